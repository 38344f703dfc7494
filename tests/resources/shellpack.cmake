# shellpack's builders: runs the program, reads its output back with the platform and libzip.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SHELLPACK_TEST_LIBZIP REQUIRED IMPORTED_TARGET libzip)
shell_add_test(shellpack_build_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shellpack_build_test.cpp
  LIBS test_support PkgConfig::SHELLPACK_TEST_LIBZIP)
target_compile_definitions(shellpack_build_tests PRIVATE SHELLPACK_PATH="$<TARGET_FILE:shellpack>"
  DEMO_DIR="${CMAKE_SOURCE_DIR}/examples/demo")
add_dependencies(shellpack_build_tests shellpack)
