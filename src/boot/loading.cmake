# The loading screen.
target_sources(shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/start_loading.cpp)
