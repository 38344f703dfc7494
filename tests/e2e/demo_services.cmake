# The demo's shop (a purchase through the stand-in store and devserver's verification, across a
# killed run) and its on-demand CDN batch.
shell_add_e2e_test(demo_services_e2e_tests SOURCE demo_services_e2e_test.cpp TOOLS gameshell devserver shellpack DEMO)
