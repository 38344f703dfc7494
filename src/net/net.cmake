# Networking: the game-server socket client with its frame decoder, and the network manager.
# MessagePack comes with the JSON folder (src/json/CMakeLists.txt links msgpackc-cxx).
find_path(ASIO_INCLUDE asio.hpp REQUIRED)
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frame_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/socket_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util_net.cpp
)
target_include_directories(shell SYSTEM PUBLIC ${ASIO_INCLUDE})
target_compile_definitions(shell PUBLIC ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(shell PUBLIC Threads::Threads PRIVATE ZLIB::ZLIB)
