# The engine core's tests: frame loop and time, scene graph and templates, tasks.
shell_add_test(platform_core_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/task_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp
)
