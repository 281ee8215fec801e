# FormTarnwick and its text forms: toolkit-free, so they run on every platform.
tarnwick_add_test(ui_texts_test SOURCES ui_texts_test.cpp LIBS tarnwick_ui tarnwick_test_support
                  LABELS ui)
tarnwick_add_test(ui_form_test SOURCES ui_form_test.cpp LIBS tarnwick_ui tarnwick_test_support
                  LABELS ui)
