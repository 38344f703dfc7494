# On-demand CDN loading.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cdn_load_manager.cpp
)
