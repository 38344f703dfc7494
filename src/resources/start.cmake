# Base data, compression and the start of the scripts (the game manager itself is listed with
# the resource flow).
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(ZLIB REQUIRED)
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/util_compress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zip_helper.cpp
)
target_link_libraries(shell PUBLIC OpenSSL::Crypto PRIVATE PkgConfig::LIBZIP ZLIB::ZLIB)
