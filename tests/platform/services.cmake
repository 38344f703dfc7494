# Tests of the device services (web requests, files, preferences, credentials, Android host,
# build meta data, log, device facts).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
shell_add_test(platform_services_tests LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/android_host_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/build_meta_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/credential_store_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_copier_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_system_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/log_sink_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preferences_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/web_client_test.cpp
  LIBS PkgConfig::HTTPLIB
)
