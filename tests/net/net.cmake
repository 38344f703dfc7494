# The frame decoder, the socket client against a local TCP server, the network manager's queue
# and HTTP requests against a local HTTP server, and the Util network helpers.
pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
shell_add_test(net_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frame_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/socket_client_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util_net_test.cpp
  LIBS PkgConfig::HTTPLIB
)
