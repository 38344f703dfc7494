# The demo's battle: gameshell run plays a copy of examples/demo against the local game server
# and the log shows the serial loads, the animation events, the numbers' motion and the pools.
shell_add_e2e_test(demo_battle_e2e_tests SOURCE demo_battle_e2e_test.cpp TOOLS gameshell NEEDS devserver shellpack DEMO)
