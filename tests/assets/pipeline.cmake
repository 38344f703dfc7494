# The task-mode bundle load pipeline, its unscramblers and its script classes.
shell_add_test(load_pipeline_tests LABEL unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/load_pipeline_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/load_pipeline_bind_test.cpp
)
