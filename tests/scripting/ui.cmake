# The screens' script side: tweens, easing, the UI event bridge, the script component,
# the timer and the layout helpers.
shell_add_test(scripting_ui_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tween_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_event_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script_components_test.cpp
)
