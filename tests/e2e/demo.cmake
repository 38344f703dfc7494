# The demo game end to end: shellpack packs examples/demo, devserver serves it, gameshell plays
# it to the scripts' loading screen twice.
shell_add_test(demo_e2e_tests LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_e2e_test.cpp
  LIBS test_support test_background_process)
target_compile_definitions(demo_e2e_tests PRIVATE
  GAMESHELL_PATH="$<TARGET_FILE:gameshell>" DEVSERVER_PATH="$<TARGET_FILE:devserver>"
  SHELLPACK_PATH="$<TARGET_FILE:shellpack>" DEMO_DIR="${CMAKE_SOURCE_DIR}/examples/demo")
add_dependencies(demo_e2e_tests gameshell devserver shellpack)
