# The bundle container, the asset bundle manager and its classic loader.
shell_add_test(asset_bundle_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/asset_bundle_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/classic_loader_test.cpp
)
