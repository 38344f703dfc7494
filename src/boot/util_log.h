// Logging operations of Util. Everything the shell reports goes through these.
//
// Three switches gate them; each operation tests its switch before building any text, so
// disabled logging costs one test. Ordinary lines start with the frame number. Safe from
// any thread: they only format and hand the line to the platform's log sink (and drop it
// when no sink is installed). The frame number is read on the main thread (the one that
// started the process and runs the frames); lines from other threads carry the latest
// frame number that a main-thread line carried.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class GameObject;
}

namespace Shell::Util {

inline std::atomic<bool> EnableLog{true};
inline std::atomic<bool> EnableLogWarning{true};
inline std::atomic<bool> EnableLogError{true};

// A development run's own choice of what to log (the desktop runner's --log-level): the boot
// applies it after the build's switches, so the scripts' own lines show whatever the build
// meta data say. None (the default) leaves the build's switches alone.
enum class DeveloperLogLevel { None, Debug, Info, Warning, Error };
inline std::atomic<DeveloperLogLevel> DeveloperLog{DeveloperLogLevel::None};

void Log(std::string_view str);
void LogWarning(std::string_view str);
void LogError(std::string_view str);

// Composite format: "{0}", "{1}", ... replaced by the arguments' text. LogFormat is gated by
// EnableLogWarning, not EnableLog.
void LogFormat(std::string_view format, const std::vector<std::string>& args);
void LogWarningFormat(std::string_view format, const std::vector<std::string>& args);
void LogErrorFormat(std::string_view format, const std::vector<std::string>& args);
// Fills a composite format (exposed for callers that build texts the same way).
std::string FormatComposite(std::string_view format, const std::vector<std::string>& args);

// A boolean as log lines print it: "True" or "False".
inline const char* BoolText(bool b) { return b ? "True" : "False"; }

// Always written: "ForceLog:" + str.
void ForceLog(std::string_view str);
// ForceLog of "LogOnScreen:" + mes (it writes to the log, not the screen).
void LogOnScreen(std::string_view mes);
// Enables or disables the on-screen ErrorLog component's drawing.
void LogEnable(bool b);
// Attaches the in-game log viewer when the build or AppConst::enableReporter asks for it
// (or in the editor): instantiates the built-in "Reporter" template once. Main thread.
void CheckShowReport();
// The viewer object CheckShowReport attached, or null (none yet, or it was destroyed).
platform::GameObject* ReporterObject();

}  // namespace Shell::Util
