# Signed releases of the demo game end to end: bad lists refused, a broken script update
# rolled back, kills during the rollback.
shell_add_test(signed_update_e2e_tests LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/signed_update_e2e_test.cpp
  LIBS test_support test_background_process)
target_compile_definitions(signed_update_e2e_tests PRIVATE
  GAMESHELL_PATH="$<TARGET_FILE:gameshell>" DEVSERVER_PATH="$<TARGET_FILE:devserver>"
  SHELLPACK_PATH="$<TARGET_FILE:shellpack>" DEMO_DIR="${CMAKE_SOURCE_DIR}/examples/demo")
add_dependencies(signed_update_e2e_tests gameshell devserver shellpack)
