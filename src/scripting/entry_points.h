// Every name by which the shell calls into the game's Lua scripts, in one place.
//
// Module functions go through Util::CallMethod(module, function, args); global paths
// (already dotted) through the host's callFunction. The scripts must define these names; a
// missing one simply yields no result.
#pragma once

#include <array>

namespace Shell::EntryPoints {

// Start of the scripts.
inline constexpr const char* MainFile = "Main.lua";
inline constexpr const char* MainFunction = "Main";    // global, after the state starts
inline constexpr const char* GameFile = "Logic/Game";  // run as a file; defines the table "Game"

// The "Game" table.
inline constexpr const char* GameModule = "Game";
inline constexpr const char* GameStart = "Start";
inline constexpr const char* GameShowLoad = "ShowLoad";
inline constexpr const char* GamePrepareLoad = "PrepareLoad";
// Arguments: table name (base-data entry name less BaseDataSuffix) and the entry's DataBuffer.
inline constexpr const char* GameCreateTable = "CreateTable";
inline constexpr const char* BaseDataSuffix = ".dat";
inline constexpr const char* GameQuitGame = "QuitGame";
// Argument: the pause flag as text, PauseTrue or PauseFalse.
inline constexpr const char* GameOnApplicationPause = "OnApplicationPause";
inline constexpr const char* PauseTrue = "True";
inline constexpr const char* PauseFalse = "False";

// Messages of the Android host.
inline constexpr const char* AndroidManagerModule = "AndroidManager";
inline constexpr const char* AndroidReceiveMsg = "ReceiveMsg";

// Script-side switches; the first result's text parses as an integer.
inline constexpr const char* GlobalDataModule = "GlobalData";
inline constexpr const char* GlobalDataGetValue = "GetValue";
inline constexpr const char* RemoteCdnOpenKey = "remoteCdnOpen";

// Network: queued events (code, text) go to the global path NetworkOnSocket.
inline constexpr const char* NetworkOnSocket = "Network.OnSocket";
inline constexpr const char* NetworkModule = "Network";
inline constexpr const char* NetworkStart = "Start";
inline constexpr const char* NetworkUnload = "Unload";

// Script components: functions of the table named after the object.
inline constexpr const char* OnClick = "OnClick";
inline constexpr const char* Destroy = "Destroy";
inline constexpr const char* OnDestroy = "OnDestroy";

// Drag and drop: functions of the drag table; AcceptDrag of the drop target's table.
inline constexpr const char* StartDrag = "StartDrag";
inline constexpr const char* EndDrag = "EndDrag";
inline constexpr const char* AcceptDrag = "AcceptDrag";

// Animation events of a character table (each called with the table).
inline constexpr const char* AttackTrigger = "AttackTrigger";
inline constexpr const char* AttackStart = "AttackStart";
inline constexpr const char* AttackEnd = "AttackEnd";
inline constexpr const char* DeadEnd = "DeadEnd";
inline constexpr const char* DeadEnd1 = "DeadEnd1";
inline constexpr const char* BeAttackEnd = "BeAttackEnd";
inline constexpr const char* SkillTrigger = "SkillTrigger";
inline constexpr const char* SkillEnd = "SkillEnd";
inline constexpr const char* ClimbupEnd = "ClimbupEnd";
inline constexpr const char* Story1End = "Story1End";
inline constexpr const char* Story2End = "Story2End";
inline constexpr const char* Story3End = "Story3End";
inline constexpr const char* Story4End = "Story4End";
inline constexpr const char* Story5End = "Story5End";
inline constexpr const char* Story6End = "Story6End";
inline constexpr std::array<const char*, 15> CharacterEvents = {
    AttackTrigger, AttackStart, AttackEnd, DeadEnd,   DeadEnd1,  BeAttackEnd, SkillTrigger, SkillEnd,
    ClimbupEnd,    Story1End,   Story2End, Story3End, Story4End, Story5End,   Story6End,
};

// Per-frame events raised by the binding layer's start scripts, with the frame times.
inline constexpr const char* UpdateBeat = "UpdateBeat";
inline constexpr const char* LateUpdateBeat = "LateUpdateBeat";
inline constexpr const char* FixedUpdateBeat = "FixedUpdateBeat";

}  // namespace Shell::EntryPoints
