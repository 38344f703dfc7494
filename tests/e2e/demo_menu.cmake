# The demo's main menu: gameshell run plays the demo with its input script and writes what
# was heard; the menu's log lines and the sound are checked.
shell_add_e2e_test(demo_menu_e2e_tests SOURCE demo_menu_e2e_test.cpp TOOLS gameshell NEEDS devserver shellpack DEMO)
