# The command line: rule lines and the argument parser toolkit-free on every platform, then the
# real program against real windows (an X server of its own, or wine).
tarnwick_add_test(reading_rule_line_test SOURCES reading_rule_line_test.cpp
                  LIBS tarnwick_cli tarnwick_test_support LABELS cli)
tarnwick_add_test(reading_off_screen_test SOURCES reading_off_screen_test.cpp
                  LIBS tarnwick_engine LABELS cli)
tarnwick_add_test(cli_command_line_test SOURCES cli_command_line_test.cpp
                  LIBS tarnwick_cli tarnwick_test_support LABELS cli)
target_compile_definitions(cli_command_line_test PRIVATE TARNWICK_VERSION="${PROJECT_VERSION}")
if(NOT CMAKE_CROSSCOMPILING)
  target_compile_definitions(cli_command_line_test PRIVATE
                             TARNWICK_README="${PROJECT_SOURCE_DIR}/README.md")
endif()

# The Linux program on X servers of its own, with fixture windows of known pixels.
if(TARGET tarnwick AND TARGET tarnwick_x11_test_support)
  tarnwick_add_test(cli_x11_test SOURCES cli_x11_test.cpp
                    LIBS tarnwick_cli tarnwick_ui tarnwick_x11 tarnwick_x11_test_support
                    LABELS "cli;x11")
  target_compile_definitions(cli_x11_test PRIVATE TARNWICK_PROGRAM="$<TARGET_FILE:tarnwick>")
  # X-Resource, to tell when the program under test has connected.
  pkg_check_modules(TARNWICK_TEST_XCB_RES REQUIRED IMPORTED_TARGET xcb-res)
  target_link_libraries(cli_x11_test PRIVATE PkgConfig::TARNWICK_TEST_XCB_RES)
  add_dependencies(cli_x11_test tarnwick)
endif()

# tarnwick.exe and tarnwick.com under wine: through pipes and consoles from a Windows test program,
# and started by wine from a Unix shell and from batch files as scripts start them, against a
# separate Windows fixture program.
if(WIN32 AND TARGET tarnwick AND TARGET win32_fixture_window)
  tarnwick_add_test(cli_win32_test SOURCES cli_win32_test.cpp LIBS tarnwick_win32
                    tarnwick_test_support LABELS "cli;win32")
  target_compile_definitions(cli_win32_test PRIVATE TARNWICK_EXE="$<TARGET_FILE:tarnwick>"
                             TARNWICK_COM="$<TARGET_FILE:tarnwick_console>")
  add_dependencies(cli_win32_test tarnwick tarnwick_console)
  set_tests_properties(cli_win32_test PROPERTIES RESOURCE_LOCK win32_foreground_window)

  add_test(NAME wine_cli
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/wine_cli.sh ${tarnwick_wine_run}
                   ${PROJECT_BINARY_DIR}/wine $<TARGET_FILE:tarnwick>
                   $<TARGET_FILE:tarnwick_console> $<TARGET_FILE:win32_fixture_window>)
  set_tests_properties(wine_cli PROPERTIES LABELS "cli;win32" RESOURCE_LOCK win32_foreground_window)
endif()
