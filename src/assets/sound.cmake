# Music and effect sounds.
target_sources(shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sound_manager.cpp)
