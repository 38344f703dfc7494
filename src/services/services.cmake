# Sign-in, ads and analytics adapters and the Android host bridge (the outside SDKs they
# reach are interfaces in platform/).
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ad_mob_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/android_bridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/apps_flyer_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fb_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_center_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heyzap_ads_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/play_games.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util_services.cpp
)
# The SDK facade and the store classes.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/google_play.cpp
  ${CMAKE_CURRENT_LIST_DIR}/onestore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/purchaser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdk_manager.cpp
)
