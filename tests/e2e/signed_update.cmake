# Signed releases of the demo game end to end: bad lists refused, a broken script update
# rolled back, kills during the rollback.
shell_add_e2e_test(signed_update_e2e_tests SOURCE signed_update_e2e_test.cpp TOOLS gameshell devserver shellpack DEMO)
