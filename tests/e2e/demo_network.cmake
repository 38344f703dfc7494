# The demo's network module end to end: several requests through split, paced and joined frames.
shell_add_e2e_test(demo_network_e2e_tests SOURCE demo_network_e2e_test.cpp TOOLS gameshell devserver shellpack DEMO)
