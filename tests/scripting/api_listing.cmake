# The checked-in listing of the script API (docs/script-api.md) against the registration.
shell_add_test(scripting_api_listing_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/api_listing_test.cpp
)
target_compile_definitions(scripting_api_listing_tests PRIVATE SHELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
