# Script classes of boot, languages, services, assets and the byte readers.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_boot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_assets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_bases.cpp
)
