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
  ${CMAKE_CURRENT_LIST_DIR}/lua/lua_state.cpp
)
target_link_libraries(shell PUBLIC PkgConfig::LUAJIT PRIVATE ${LUA_CJSON_STATIC})

# The binding layer's start script is a Lua file of its own, turned into a C++ string at
# build time; the generated source stays in the build tree.
set(_lua_start_script ${CMAKE_CURRENT_LIST_DIR}/lua/start_script.lua)
set(_lua_start_script_cpp ${CMAKE_CURRENT_BINARY_DIR}/generated/lua_start_script.cpp)
add_custom_command(
  OUTPUT ${_lua_start_script_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${_lua_start_script} -DOUTPUT=${_lua_start_script_cpp}
          -DHEADER=scripting/lua/lua_start_script.h -DNAMESPACE=Shell::Lua -DFUNCTION=StartScript
          -P ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
  DEPENDS ${_lua_start_script} ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
  COMMENT "Embedding the Lua start script"
  VERBATIM)
# shell is defined in another folder, which sees the rule only through a target of this one.
add_custom_target(lua_start_script DEPENDS ${_lua_start_script_cpp})
add_dependencies(shell lua_start_script)
target_sources(shell PRIVATE ${_lua_start_script_cpp})
# Its own translation unit: an edit of the script recompiles only it.
set_source_files_properties(${_lua_start_script_cpp} TARGET_DIRECTORY shell PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
