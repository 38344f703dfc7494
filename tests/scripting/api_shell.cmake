# The script classes of boot, services, assets and the byte readers, through Lua.
shell_add_test(scripting_api_shell_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/api_shell_test.cpp
)
