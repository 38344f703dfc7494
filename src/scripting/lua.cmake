# The Lua binding layer over LuaJIT, with Lua CJSON linked in statically. CJSON's
# pkg-config file is not used: it would bring in a second Lua.
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
find_library(LUA_CJSON_STATIC NAMES liblua5.1-cjson.a REQUIRED)
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/lua/lua_binder.h
  ${CMAKE_CURRENT_LIST_DIR}/lua/lua_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua/lua_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua/lua_file_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua/lua_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua/lua_function_ref.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua/lua_looper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua/lua_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua/lua_start_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua/lua_state.cpp
)
target_link_libraries(shell PUBLIC PkgConfig::LUAJIT PRIVATE ${LUA_CJSON_STATIC})
