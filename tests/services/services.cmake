# Sign-in, ads and analytics adapters and the Android host bridge.
shell_add_test(services_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ads_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sign_in_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/android_bridge_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_test.cpp
)
