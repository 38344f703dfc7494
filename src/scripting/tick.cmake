# The per-frame tick list.
target_sources(shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tick_manager.cpp)
