# Object pools, singletons and the bundle-releasing component.
target_sources(shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/object_pools.cpp)
