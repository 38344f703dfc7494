# The checked-in script API reference against a fresh listing of the registration tables.
shell_add_test(script_api_listing_tests LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/api_listing_test.cpp)
target_compile_definitions(script_api_listing_tests PRIVATE SHELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
