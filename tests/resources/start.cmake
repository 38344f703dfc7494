# Compression, the base data reader and the start of the scripts. The archives are written
# with libzip in the tests.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
shell_add_test(resources_start_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/compress_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zip_helper_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_start_test.cpp
  LIBS PkgConfig::LIBZIP test_support
)
# The demo's font set is checked as shellpack packs it.
target_compile_definitions(resources_start_tests PRIVATE SHELLPACK_PATH="$<TARGET_FILE:shellpack>"
  DEMO_DIR="${CMAKE_SOURCE_DIR}/examples/demo")
add_dependencies(resources_start_tests shellpack)
