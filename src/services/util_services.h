// Util operations of the outside services: the self-tracked analytics events and the entry
// points the scripts may call in every build although they do nothing here.
#pragma once

#include <string>

namespace Shell::Util {

// Logs "SelfTrackEvent:" + event_id and sends it as a TapDB custom event; not in the editor
// and not in the LAN environment (socketType 1). A failure is logged as "SelfTrackEvent:" +
// its message and goes no further. The shell's events: "game_main_start",
// "game_release_res", "game_update_res", "game_lua_start", "game_lua_ok".
void SelfTrackEvent(const std::string& event_id);

// Do nothing in this build.
void SetBuglyUseId(const std::string& useId);
void ShowHeyzap();
void ClearMemory();
void StartRecording();
void StopRecording();
void Preview();
void Discard();
void ExportByteNote();
// Always "".
std::string GetiOSDeviceToken();

}  // namespace Shell::Util
