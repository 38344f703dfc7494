# gameshell --screenshot: pictures of the running game without a display.
shell_add_test(screenshot_e2e_tests LABEL e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenshot_e2e_test.cpp LIBS test_support test_background_process)
target_compile_definitions(screenshot_e2e_tests PRIVATE GAMESHELL_PATH="$<TARGET_FILE:gameshell>")
add_dependencies(screenshot_e2e_tests gameshell)
