# Native objects handed to the scripts inside script values.
shell_add_test(scripting_native_object_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/native_object_test.cpp
)
