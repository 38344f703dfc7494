# Script classes of boot, languages, services, assets, the load pipeline, the game manager
# and the byte readers.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_game.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_load_pipeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_boot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_assets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_bases.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_cdn.cpp
)
