# The loading screen, the UI controls it is made of and the runner's terminal view of it.
shell_add_test(boot_loading_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ui_controls_test.cpp
)
