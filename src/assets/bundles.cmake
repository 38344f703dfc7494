# The bundle container of the platform layer (its desktop format), the asset bundle manager
# and its classic loader.
target_sources(shell PRIVATE
  ${CMAKE_SOURCE_DIR}/src/platform/desktop/asset_bundle_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asset_bundle_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asset_callbacks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/classic_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource_manager.cpp
)
