# The engine's classes for the scripts, the registry base classes and the classes that
# exist only for the scripts (LuaHelper, ByteBuffer, LuaDebugTool).
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_widgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_script_classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byte_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua_debug_tool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua_helper.cpp
)
