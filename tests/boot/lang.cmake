# Languages, translation, Arabic shaping, text colours and the client settings.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
shell_add_test(boot_lang_tests LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/util_lang_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/arabic_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lang_manager_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/translate_manager_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_setting_test.cpp
  LIBS PkgConfig::HTTPLIB
)
