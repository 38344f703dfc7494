# Music and effect sounds.
shell_add_test(asset_sound_tests LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_manager_test.cpp)
