# The desktop stand-in of the in-game log viewer.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/log_viewer.cpp
)
