# The server status check: the reply's decoder (the boot component Main applies it).
find_package(msgpack 4.1 CONFIG REQUIRED)
target_sources(shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/server_status.cpp)
target_link_libraries(shell PUBLIC msgpackc-cxx)
target_compile_definitions(shell PUBLIC MSGPACK_NO_BOOST)
