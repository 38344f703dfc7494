# Configuration, environments, logging and the on-screen aids.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_const.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fps_counter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util_url.cpp
)
