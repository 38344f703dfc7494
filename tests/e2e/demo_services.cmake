# The demo's shop (a purchase through the stand-in store and devserver's verification, across a
# killed run) and its on-demand CDN batch.
shell_add_test(demo_services_e2e_tests LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_services_e2e_test.cpp
  LIBS test_support test_background_process)
target_compile_definitions(demo_services_e2e_tests PRIVATE
  GAMESHELL_PATH="$<TARGET_FILE:gameshell>" DEVSERVER_PATH="$<TARGET_FILE:devserver>"
  SHELLPACK_PATH="$<TARGET_FILE:shellpack>" DEMO_DIR="${CMAKE_SOURCE_DIR}/examples/demo")
add_dependencies(demo_services_e2e_tests gameshell devserver shellpack)
