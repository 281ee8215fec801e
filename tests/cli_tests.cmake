# The command line: rule lines and the argument parser toolkit-free on every platform, then the
# real program against real windows (an X server of its own, or wine).
tarnwick_add_test(reading_rule_line_test SOURCES reading_rule_line_test.cpp
                  LIBS tarnwick_test_support LABELS cli)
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
                    LIBS tarnwick_cli tarnwick_x11 tarnwick_x11_test_support LABELS "cli;x11")
  target_compile_definitions(cli_x11_test PRIVATE TARNWICK_PROGRAM="$<TARGET_FILE:tarnwick>")
  add_dependencies(cli_x11_test tarnwick)
endif()

