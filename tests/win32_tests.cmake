# The Windows layers against the real calls, under wine with an X display.
tarnwick_add_test(win32_screen_test SOURCES win32_screen_test.cpp
                  LIBS tarnwick_win32 tarnwick_test_support LABELS win32)
