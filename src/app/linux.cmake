# tarnwick: the command line on the X11 screen, linking no toolkit; with no command it becomes
# tarnwick-window, the Qt 6 front end, which lies in the library-executable folder beside it as
# installed and at the same relative place in the build tree.
include(GNUInstallDirs)
set(TARNWICK_WINDOW_DIR ${CMAKE_INSTALL_LIBEXECDIR}/tarnwick)
file(RELATIVE_PATH tarnwick_window_relative ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${TARNWICK_WINDOW_DIR})

add_executable(tarnwick main_command_linux.cpp command_line_linux.cpp standard_descriptors_linux.cpp)
target_compile_definitions(
  tarnwick PRIVATE TARNWICK_WINDOW_PROGRAM="${tarnwick_window_relative}/tarnwick-window")
target_link_libraries(tarnwick PRIVATE tarnwick_x11 tarnwick_cli tarnwick_warnings)
tarnwick_export_headers(tarnwick app)
# Each shared library costs the loader time at every start, and a command starts often. The
# sanitizers' runtimes want the shared C++ runtime.
if(NOT TARNWICK_SANITIZE)
  target_link_options(tarnwick PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed)
endif()

# The icon travels inside the program too, for a copy that was never installed.
add_executable(tarnwick_window main_linux.cpp command_line_linux.cpp standard_descriptors_linux.cpp
               ${PROJECT_SOURCE_DIR}/packaging/tarnwick.qrc)
set_target_properties(
  tarnwick_window PROPERTIES AUTORCC ON OUTPUT_NAME tarnwick-window RUNTIME_OUTPUT_DIRECTORY
  ${CMAKE_CURRENT_BINARY_DIR}/${tarnwick_window_relative})
target_compile_definitions(tarnwick_window PRIVATE TARNWICK_APP_ID="${TARNWICK_APP_ID}")
target_link_libraries(tarnwick_window PRIVATE tarnwick_x11 tarnwick_cli tarnwick_ui_qt
                      tarnwick_warnings)
tarnwick_export_headers(tarnwick_window app)
# Building the program builds the window it starts.
add_dependencies(tarnwick tarnwick_window)
