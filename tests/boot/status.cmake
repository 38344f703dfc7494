# The server status check: the reply decoder and the boot's check on the manual clock.
find_package(msgpack 4.1 CONFIG REQUIRED)
shell_add_test(boot_status_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/server_status_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_check_test.cpp
)
