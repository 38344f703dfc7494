# The first run end to end: extraction, update and download against devserver's gateway and
# CDN, with faults, repeated runs and kills during the download.
shell_add_test(update_e2e_tests LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_e2e_test.cpp
  LIBS test_support test_background_process)
target_compile_definitions(update_e2e_tests PRIVATE
  GAMESHELL_PATH="$<TARGET_FILE:gameshell>" DEVSERVER_PATH="$<TARGET_FILE:devserver>"
  SHELLPACK_PATH="$<TARGET_FILE:shellpack>")
add_dependencies(update_e2e_tests gameshell devserver shellpack)
