shell_add_test(scripting_lua_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lua_state_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua_binder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua_looper_test.cpp
)
