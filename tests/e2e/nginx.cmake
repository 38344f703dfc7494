# The CDN tree served by nginx (skipped when nginx is not installed): a first run and an
# update against a real web server, devserver only as the gateway.
shell_add_e2e_test(nginx_cdn_e2e_tests SOURCE nginx_cdn_e2e_test.cpp TOOLS gameshell devserver shellpack)
