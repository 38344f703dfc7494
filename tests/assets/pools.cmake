# Object pools and singletons.
shell_add_test(asset_pool_tests LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/object_pools_test.cpp)
