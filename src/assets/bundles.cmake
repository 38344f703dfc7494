# The asset bundle manager and its classic loader.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/asset_bundle_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asset_callbacks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/classic_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource_manager_images.cpp
)
