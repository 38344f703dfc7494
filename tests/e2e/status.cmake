# The runner's status check against the local gateway (devserver), end to end.
shell_add_e2e_test(status_check_e2e_tests SOURCE status_check_e2e_test.cpp TOOLS gameshell devserver)
