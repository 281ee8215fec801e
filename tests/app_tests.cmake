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
  add_test(NAME app_end_to_end_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --
                   $<TARGET_FILE:app_end_to_end_test> --gtest_color=no $<TARGET_FILE:tarnwick>)
  set_tests_properties(app_end_to_end_test PROPERTIES LABELS "app;x11" ENVIRONMENT "${TARNWICK_QT_LSAN}")
endif()
