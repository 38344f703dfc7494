# Object pools, singletons, the bundle-releasing component and the panels.
target_sources(shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/object_pools.cpp ${CMAKE_CURRENT_LIST_DIR}/panel_manager.cpp)
