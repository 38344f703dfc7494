# A purchase through the stand-in store and devserver's verification, across a killed run.
shell_add_test(purchase_e2e_tests LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/purchase_e2e_test.cpp
  LIBS test_support test_background_process)
target_compile_definitions(purchase_e2e_tests PRIVATE
  GAMESHELL_PATH="$<TARGET_FILE:gameshell>" DEVSERVER_PATH="$<TARGET_FILE:devserver>"
  SHELLPACK_PATH="$<TARGET_FILE:shellpack>" DEMO_DIR="${CMAKE_SOURCE_DIR}/examples/demo")
add_dependencies(purchase_e2e_tests gameshell devserver shellpack)
