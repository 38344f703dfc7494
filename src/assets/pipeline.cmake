# The task-mode bundle load pipeline (LoadManager, LoadTask, LoadUnit) and the bundle helpers of Util.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/util_bundles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/load_unit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/load_task.cpp
  ${CMAKE_CURRENT_LIST_DIR}/load_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ostra_io.cpp
)
