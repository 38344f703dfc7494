# Panels.
shell_add_test(asset_panel_tests LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_manager_test.cpp)
