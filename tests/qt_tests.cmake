# The Qt front end on its own Xvfb with openbox.
# Qt loads libraries that keep allocations to the end; the sanitizer preset is told about them.
set(TARNWICK_QT_LSAN "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
if(TARGET tarnwick_ui_qt)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  # One program per file on an X server of its own, saving its pictures in the build folder.
  function(tarnwick_add_qt_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBS")
    add_executable(${name} ${name}.cpp support/qt_test_main.cpp)
    target_link_libraries(${name} PRIVATE tarnwick_ui_qt tarnwick_test_support ${arg_LIBS}
                          Qt6::Test GTest::gtest tarnwick_warnings)
    add_test(NAME ${name}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --
                     $<TARGET_FILE:${name}> --gtest_color=no)
    set_tests_properties(${name} PROPERTIES
      LABELS "qt;x11"
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;TARNWICK_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR};${TARNWICK_QT_LSAN}")
  endfunction()
  tarnwick_add_qt_test(qt_window_test)
  tarnwick_add_qt_test(qt_cross_test)
  # The same window on a denser screen.
  add_test(NAME qt_window_dense_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --
                   $<TARGET_FILE:qt_window_test> --gtest_color=no
                   --gtest_filter=QtWindow.GrowsOnADenserScreen)
  set_tests_properties(qt_window_dense_test PROPERTIES
    LABELS "qt;x11"
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_ENABLE_HIGHDPI_SCALING=0;QT_FONT_DPI=144;${TARNWICK_QT_LSAN}")

  # The operator keys: real grabs on the server, pressed through XTEST.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TARNWICK_QT_TEST_XCB REQUIRED IMPORTED_TARGET xcb)
  tarnwick_add_qt_test(qt_system_keys_test LIBS PkgConfig::TARNWICK_QT_TEST_XCB)
endif()
