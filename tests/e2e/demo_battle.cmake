# The demo's battle: gameshell run plays a copy of examples/demo against the local game server
# and the log shows the serial loads, the animation events, the numbers' motion and the pools.
shell_add_test(demo_battle_e2e_tests LABEL e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_battle_e2e_test.cpp
  LIBS test_support)
target_compile_definitions(demo_battle_e2e_tests PRIVATE
  GAMESHELL_PATH="$<TARGET_FILE:gameshell>" DEMO_DIR="${CMAKE_SOURCE_DIR}/examples/demo")
add_dependencies(demo_battle_e2e_tests gameshell devserver shellpack)
