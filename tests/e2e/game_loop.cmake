# The game team's loop: shellpack init writes a game, gameshell run packs, serves and plays it,
# --watch reloads it, and every kind of bad input ends with its one line and exit code.
shell_add_test(game_loop_e2e_tests LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_loop_e2e_test.cpp
  LIBS test_support test_background_process)
target_compile_definitions(game_loop_e2e_tests PRIVATE
  GAMESHELL_PATH="$<TARGET_FILE:gameshell>" SHELLPACK_PATH="$<TARGET_FILE:shellpack>")
add_dependencies(game_loop_e2e_tests gameshell devserver shellpack)
