# The manager registry, the thread manager and the boot component.
pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
shell_add_test(boot_registry_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/registry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_test.cpp
  LIBS PkgConfig::HTTPLIB
)
