# Resource list, file hashing and data paths.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/list_signature.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_trust.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua_const.cpp
  ${CMAKE_CURRENT_LIST_DIR}/md5_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_res_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util_paths.cpp
)
target_link_libraries(shell PUBLIC OpenSSL::Crypto)
