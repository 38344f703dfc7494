# gameshell --screenshot: pictures of the running game without a display.
shell_add_e2e_test(screenshot_e2e_tests SOURCE screenshot_e2e_test.cpp TOOLS gameshell)
