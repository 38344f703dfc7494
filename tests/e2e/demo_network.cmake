# The demo's network module end to end: several requests through split, paced and joined frames.
shell_add_test(demo_network_e2e_tests LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_network_e2e_test.cpp
  LIBS test_support test_background_process)
target_compile_definitions(demo_network_e2e_tests PRIVATE
  GAMESHELL_PATH="$<TARGET_FILE:gameshell>" DEVSERVER_PATH="$<TARGET_FILE:devserver>"
  SHELLPACK_PATH="$<TARGET_FILE:shellpack>" DEMO_DIR="${CMAKE_SOURCE_DIR}/examples/demo")
add_dependencies(demo_network_e2e_tests gameshell devserver shellpack)
