# The manager registry, the start-up command, the thread manager and the boot component.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_facade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/facade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_up_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view.cpp
)
