# The network's script classes, driven from Lua against a local game server and HTTP server.
shell_add_test(bind_net_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/bind_net_test.cpp
  LIBS PkgConfig::HTTPLIB
)
