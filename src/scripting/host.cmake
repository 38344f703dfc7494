# The Lua host: the manager that owns the state, its script reader and their bindings.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/lua_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_lua_host.cpp
)
