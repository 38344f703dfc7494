# The demo game end to end: shellpack packs examples/demo, devserver serves it, gameshell plays
# it to the scripts' loading screen twice.
shell_add_e2e_test(demo_e2e_tests SOURCE demo_e2e_test.cpp TOOLS gameshell devserver shellpack DEMO)
