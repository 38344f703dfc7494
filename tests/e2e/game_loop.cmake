# The game team's loop: shellpack init writes a game, gameshell run packs, serves and plays it,
# --watch reloads it, and every kind of bad input ends with its one line and exit code.
shell_add_e2e_test(game_loop_e2e_tests SOURCE game_loop_e2e_test.cpp TOOLS gameshell shellpack NEEDS devserver)
