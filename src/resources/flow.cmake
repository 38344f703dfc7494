# First-run extraction, the update flow and the parallel downloader.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/android_extract_helper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/down_load_helper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/extract_helper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/google_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_pump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_collector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_keeper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util_atomic_file.cpp
)
