# The demo's main menu: gameshell run plays the demo with its input script and writes what
# was heard; the menu's log lines and the sound are checked.
shell_add_test(demo_menu_e2e_tests LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_menu_e2e_test.cpp
  LIBS test_support)
target_compile_definitions(demo_menu_e2e_tests PRIVATE
  GAMESHELL_PATH="$<TARGET_FILE:gameshell>" DEMO_DIR="${CMAKE_SOURCE_DIR}/examples/demo")
add_dependencies(demo_menu_e2e_tests gameshell devserver shellpack)
