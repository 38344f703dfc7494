# Languages and translation, Arabic shaping, text colours and the client settings.
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/util_lang.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lang_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/translate_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_setting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/desktop/arabic_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../widgets/colors.cpp
)
target_link_libraries(shell PUBLIC PkgConfig::FRIBIDI)
