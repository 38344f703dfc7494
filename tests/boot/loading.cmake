# The loading screen, the UI controls it is made of and the runner's terminal view of it.
shell_add_test(boot_loading_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ui_controls_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_loading_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_view_test.cpp
  # The runner's pieces are not in the library: the terminal view, and the scene-file loader
  # that reads the shipped first scene.
  ${CMAKE_SOURCE_DIR}/apps/gameshell/terminal_view.cpp
  ${CMAKE_SOURCE_DIR}/apps/gameshell/scene_file.cpp
)
target_include_directories(boot_loading_tests PRIVATE ${CMAKE_SOURCE_DIR}/apps/gameshell)
target_compile_definitions(boot_loading_tests PRIVATE SHELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
