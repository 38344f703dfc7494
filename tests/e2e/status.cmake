# The runner's status check against the local gateway (devserver), end to end.
shell_add_test(status_check_e2e_tests LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_check_e2e_test.cpp
  LIBS test_support test_background_process)
target_compile_definitions(status_check_e2e_tests PRIVATE
  GAMESHELL_PATH="$<TARGET_FILE:gameshell>" DEVSERVER_PATH="$<TARGET_FILE:devserver>")
add_dependencies(status_check_e2e_tests gameshell devserver)
