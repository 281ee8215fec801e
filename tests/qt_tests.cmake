# The Qt front end on its own Xvfb with openbox.
# Qt loads libraries that keep allocations to the end; the sanitizer preset is told about them.
set(TARNWICK_QT_LSAN "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
if(TARGET tarnwick_ui_qt)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TARNWICK_QT_TEST_XCB REQUIRED IMPORTED_TARGET xcb)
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
  tarnwick_add_qt_test(qt_window_test LIBS PkgConfig::TARNWICK_QT_TEST_XCB)
  tarnwick_add_qt_test(qt_cross_test)
  # The same window on a denser screen. The case skips itself on any other screen, and a filter
  # that matched nothing would pass as quietly; either fails here.
  add_test(NAME qt_window_dense_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --
                   $<TARGET_FILE:qt_window_test> --gtest_color=no
                   --gtest_filter=QtWindow.GrowsOnADenserScreen)
  set_tests_properties(qt_window_dense_test PROPERTIES
    LABELS "qt;x11"
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_ENABLE_HIGHDPI_SCALING=0;QT_FONT_DPI=144;${TARNWICK_QT_LSAN}"
    FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\];\\[  PASSED  \\] 0 tests")
  # Every caption whole at the other densities the window is made for.
  foreach(dpi 120 144)
    add_test(NAME qt_window_fonts_${dpi}_test
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --
                     $<TARGET_FILE:qt_window_test> --gtest_color=no
                     --gtest_filter=QtWindow.ShowsEveryTextWhole)
    set_tests_properties(qt_window_fonts_${dpi}_test PROPERTIES
      LABELS "qt;x11"
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_FONT_DPI=${dpi};${TARNWICK_QT_LSAN}")
  endforeach()
  # Whatever Qt's scale variables say, one Qt pixel is one X pixel; a denser screen still gives
  # fewer twips per pixel.
  set(tarnwick_qt_scales
      "scale_factor\;QT_SCALE_FACTOR=2"
      "screen_factors\;QT_SCREEN_SCALE_FACTORS=1.5"
      "auto_factor\;QT_AUTO_SCREEN_SCALE_FACTOR=1\;QT_ENABLE_HIGHDPI_SCALING=1"
      "dense_scale_factor\;QT_SCALE_FACTOR=1.5\;QT_ENABLE_HIGHDPI_SCALING=1\;QT_FONT_DPI=144")
  foreach(row ${tarnwick_qt_scales})
    list(POP_FRONT row name)
    add_test(NAME qt_window_${name}_test
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --
                     $<TARGET_FILE:qt_window_test> --gtest_color=no
                     --gtest_filter=QtWindow.KeepsOneXPixelPerQtPixel:QtWindow.ShowsEveryTextWhole)
    set_tests_properties(qt_window_${name}_test PROPERTIES
      LABELS "qt;x11" ENVIRONMENT "QT_QPA_PLATFORM=xcb;${row};${TARNWICK_QT_LSAN}")
  endforeach()

  # The cross window under the window managers that activate new windows in their own ways, on a
  # screen of the size where its frame once ended off the bottom.
  add_executable(qt_cross_wm_test qt_cross_wm_test.cpp support/qt_test_main.cpp)
  target_link_libraries(qt_cross_wm_test PRIVATE tarnwick_ui_qt tarnwick_x11_test_support
                        Qt6::Test GTest::gtest tarnwick_warnings)
  foreach(wm openbox icewm fluxbox)
    add_test(NAME qt_cross_${wm}_test
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm-name ${wm}
                     --screen 1600x1200x24 -- $<TARGET_FILE:qt_cross_wm_test> --gtest_color=no)
    set_tests_properties(qt_cross_${wm}_test PROPERTIES
      LABELS "qt;x11" ENVIRONMENT "QT_QPA_PLATFORM=xcb;${TARNWICK_QT_LSAN}")
  endforeach()

  # The operator keys: real grabs on the server, pressed through XTEST.
  tarnwick_add_qt_test(qt_system_keys_test LIBS PkgConfig::TARNWICK_QT_TEST_XCB)
endif()
