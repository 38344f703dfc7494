# The loading screen and the UI controls of the platform layer it is built from.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/start_loading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/desktop/ui/application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/desktop/ui/button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/desktop/ui/image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/desktop/ui/slider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/desktop/ui/sprite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/desktop/ui/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/desktop/ui/texture2d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/desktop/ui/ui_components.cpp
)
