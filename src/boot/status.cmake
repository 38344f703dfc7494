# The server status check: the reply's decoder (the boot component Main applies it).
# MessagePack comes with the JSON folder's renderer (src/json/CMakeLists.txt).
target_sources(shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/server_status.cpp)
