# tarnwick: the X11 screen and the Qt 6 front end. Built once both are there.
if(TARGET tarnwick_x11 AND TARGET tarnwick_ui_qt)
  add_executable(tarnwick main_linux.cpp)
  target_compile_definitions(tarnwick PRIVATE TARNWICK_APP_ID="${TARNWICK_APP_ID}")
  target_link_libraries(tarnwick PRIVATE tarnwick_x11 tarnwick_ui_qt tarnwick_warnings)
endif()
