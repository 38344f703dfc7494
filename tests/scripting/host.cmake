shell_add_test(scripting_host_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lua_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bind_lua_host_test.cpp
)
