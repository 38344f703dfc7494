# The CDN tree served by nginx (skipped when nginx is not installed): a first run and an
# update against a real web server, devserver only as the gateway.
shell_add_test(nginx_cdn_e2e_tests LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nginx_cdn_e2e_test.cpp
  LIBS test_support test_background_process)
target_compile_definitions(nginx_cdn_e2e_tests PRIVATE
  GAMESHELL_PATH="$<TARGET_FILE:gameshell>" DEVSERVER_PATH="$<TARGET_FILE:devserver>"
  SHELLPACK_PATH="$<TARGET_FILE:shellpack>")
add_dependencies(nginx_cdn_e2e_tests gameshell devserver shellpack)
