# The screens' script side: tweens and easing.
shell_add_test(scripting_ui_tests LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tween_manager_test.cpp)
