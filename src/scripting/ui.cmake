# The screens' script side: tweens and their easing curves (tweeny, header-only), and the
# UI event bridge, the script component, the timer and the layout helpers.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/easing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tween_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_event_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua_behaviour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_helper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pointer_behaviours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_ui.cpp
)
