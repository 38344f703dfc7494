# The first run end to end: extraction, update and download against devserver's gateway and
# CDN, with faults, repeated runs and kills during the download.
shell_add_e2e_test(update_e2e_tests SOURCE update_e2e_test.cpp TOOLS gameshell devserver shellpack)
