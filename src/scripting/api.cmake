# The script-facing API: one registration list, one file per group of classes.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/api/script_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/api_listing.cpp
)
