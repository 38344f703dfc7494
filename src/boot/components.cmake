target_sources(shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/shell_components.cpp)
