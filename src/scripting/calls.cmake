# Script values, entry-point names and the named calls into the scripts.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/script_calls.cpp
)
