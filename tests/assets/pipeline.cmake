# The task-mode bundle load pipeline and its unscramblers.
shell_add_test(load_pipeline_tests LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/load_pipeline_test.cpp)
