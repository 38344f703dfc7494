# First-run extraction, the parallel downloader and the update flow: unit tests on the manual
# clock (a fake web client) and transfer tests against a local HTTP server.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
shell_add_test(resources_flow_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cdn_load_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/down_load_helper_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/extraction_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_signing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_name_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_flow_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_keeper_test.cpp
  LIBS PkgConfig::HTTPLIB Threads::Threads OpenSSL::Crypto
)
