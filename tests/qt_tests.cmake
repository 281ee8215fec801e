# The Qt front end on its own Xvfb with openbox.
# Qt loads libraries that keep allocations to the end; the sanitizer preset is told about them.
set(TARNWICK_QT_LSAN "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
if(TARGET tarnwick_ui_qt)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TARNWICK_QT_TEST_XCB REQUIRED IMPORTED_TARGET xcb)
  add_executable(qt_window_test qt_window_test.cpp support/qt_test_main.cpp)
  target_link_libraries(qt_window_test PRIVATE tarnwick_ui_qt tarnwick_test_support Qt6::Test
                        PkgConfig::TARNWICK_QT_TEST_XCB GTest::gtest tarnwick_warnings)
  add_test(NAME qt_window_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --
                   $<TARGET_FILE:qt_window_test> --gtest_color=no)
  set_tests_properties(qt_window_test PROPERTIES
    LABELS "qt;x11"
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;TARNWICK_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR};${TARNWICK_QT_LSAN}")
  # The same window on a denser screen.
  add_test(NAME qt_window_dense_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --
                   $<TARGET_FILE:qt_window_test> --gtest_color=no
                   --gtest_filter=QtWindow.GrowsOnADenserScreen)
  set_tests_properties(qt_window_dense_test PROPERTIES
    LABELS "qt;x11"
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_ENABLE_HIGHDPI_SCALING=0;QT_FONT_DPI=144;${TARNWICK_QT_LSAN}")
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

  # The operator keys: real grabs on the server, pressed through XTEST.
  add_executable(qt_system_keys_test qt_system_keys_test.cpp support/qt_test_main.cpp)
  target_link_libraries(qt_system_keys_test PRIVATE tarnwick_ui_qt tarnwick_test_support
                        PkgConfig::TARNWICK_QT_TEST_XCB Qt6::Test GTest::gtest tarnwick_warnings)
  add_test(NAME qt_system_keys_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --
                   $<TARGET_FILE:qt_system_keys_test> --gtest_color=no)
  set_tests_properties(qt_system_keys_test PROPERTIES
    LABELS "qt;x11"
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;${TARNWICK_QT_LSAN}")
endif()
