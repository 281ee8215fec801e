# tarnwick: the X11 screen and the Qt 6 front end.
# The icon travels inside the program too, for a copy that was never installed.
add_executable(tarnwick main_linux.cpp command_line_linux.cpp
               ${PROJECT_SOURCE_DIR}/packaging/tarnwick.qrc)
set_target_properties(tarnwick PROPERTIES AUTORCC ON)
target_compile_definitions(tarnwick PRIVATE TARNWICK_APP_ID="${TARNWICK_APP_ID}")
target_link_libraries(tarnwick PRIVATE tarnwick_x11 tarnwick_cli tarnwick_ui_qt tarnwick_warnings)
tarnwick_export_headers(tarnwick app)
