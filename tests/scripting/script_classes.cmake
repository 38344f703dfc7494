shell_add_test(scripting_script_classes_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/api_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api_widgets_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_api_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byte_buffer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua_helper_test.cpp
)
