# Device services of the platform layer: their contracts' helpers and the desktop forms.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../file_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../build_meta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_log_sink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/curl_web_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_file_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_credential_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_preferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stand_in_android_host.cpp
)
