# Languages and translation, text settings and the client settings.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/util_lang.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lang_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/translate_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_setting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client_settings.cpp
)
