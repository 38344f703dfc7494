shell_add_test(scripting_tick_tests LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tick_manager_test.cpp)
