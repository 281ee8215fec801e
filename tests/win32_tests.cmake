# The Windows layers against the real calls, under wine with an X display.
tarnwick_add_test(win32_screen_test SOURCES win32_screen_test.cpp
                  LIBS tarnwick_win32 tarnwick_test_support LABELS win32)
tarnwick_add_test(win32_window_test SOURCES win32_window_test.cpp LIBS tarnwick_ui_win32
                  LABELS win32)
# Each brings its own window to the foreground of the one display, and reads it from there.
set_tests_properties(win32_screen_test win32_window_test PROPERTIES
                     RESOURCE_LOCK win32_foreground_window)
