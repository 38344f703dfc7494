shell_add_test(boot_config_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/app_const_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environments_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util_log_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_log_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fps_counter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util_device_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script_calls_test.cpp
)
# The shipped settings file is read by its test.
target_compile_definitions(boot_config_tests PRIVATE SHELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
