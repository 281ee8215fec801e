# The command line: rule lines and the argument parser toolkit-free on every platform, then the
# real program against real windows (an X server of its own, or wine).
tarnwick_add_test(reading_rule_line_test SOURCES reading_rule_line_test.cpp
                  LIBS tarnwick_test_support LABELS cli)
