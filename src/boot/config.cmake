# Configuration, environments, logging and the on-screen aids.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/util_log.cpp
)
