# The Linux program end to end, on its own Xvfb with openbox.
if(TARGET tarnwick)
  find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
  add_executable(app_end_to_end_test app_end_to_end_test.cpp)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TARNWICK_APP_TEST_XCB REQUIRED IMPORTED_TARGET xcb)
  target_include_directories(app_end_to_end_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(app_end_to_end_test PRIVATE Qt6::Widgets Qt6::Test GTest::gtest
                        PkgConfig::TARNWICK_APP_TEST_XCB tarnwick_ui tarnwick_test_support
                        tarnwick_warnings)
  set(foreground_cases Keys.TheWindowClickedLastIsRead:Program.LogsAnEmptyLineForTheBareDesktop)
  add_test(NAME app_end_to_end_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --
                   $<TARGET_FILE:app_end_to_end_test> --gtest_color=no
                   --gtest_filter=-${foreground_cases} $<TARGET_FILE:tarnwick>)
  set_tests_properties(app_end_to_end_test PROPERTIES LABELS "app;x11" ENVIRONMENT "${TARNWICK_QT_LSAN}")
  # Which window the program reads, under window managers that keep their focus differently.
  foreach(wm openbox fluxbox none)
    if(wm STREQUAL "none")
      set(wm_arguments)
    else()
      set(wm_arguments --wm-name ${wm})
    endif()
    add_test(NAME app_foreground_${wm}_test
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh ${wm_arguments} --
                     $<TARGET_FILE:app_end_to_end_test> --gtest_color=no
                     --gtest_filter=${foreground_cases} $<TARGET_FILE:tarnwick>)
    set_tests_properties(app_foreground_${wm}_test PROPERTIES LABELS "app;x11"
                         ENVIRONMENT "${TARNWICK_QT_LSAN}")
  endforeach()
endif()

# The program on an 8-bit PseudoColor display with openbox, where the readings go through the
# palette (it would skip, and so fail, elsewhere), and under Qt's scale variables.
if(TARGET tarnwick AND TARGET tarnwick_x11_test_support)
  find_package(Qt6 REQUIRED COMPONENTS Core Test)
  add_executable(app_display_test app_display_test.cpp)
  target_link_libraries(app_display_test PRIVATE tarnwick_x11_test_support Qt6::Core Qt6::Test
                        GTest::gtest tarnwick_warnings)
  add_test(NAME app_eight_bit_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --screen 1600x1200x8 --
                   $<TARGET_FILE:app_display_test> --gtest_color=no
                   --gtest_filter=EightBitDisplay.* $<TARGET_FILE:tarnwick>)
  add_test(NAME app_scale_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --
                   $<TARGET_FILE:app_display_test> --gtest_color=no
                   --gtest_filter=ScaleVariables.* $<TARGET_FILE:tarnwick>)
  set_tests_properties(app_eight_bit_test app_scale_test PROPERTIES
                       LABELS "app;x11" ENVIRONMENT "${TARNWICK_QT_LSAN}"
                       FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endif()

# The operator session that tarnwick.exe goes through under wine, with the Linux program.
if(TARGET tarnwick AND TARGET x11_fixture_window)
  add_test(NAME app_operator_session
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --
                   ${CMAKE_CURRENT_SOURCE_DIR}/support/linux_end_to_end.sh $<TARGET_FILE:tarnwick>
                   $<TARGET_FILE:x11_fixture_window>)
  set_tests_properties(app_operator_session PROPERTIES LABELS "app;x11")
endif()
