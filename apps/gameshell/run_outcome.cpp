#include "run_outcome.h"

#include <fmt/format.h>

#include <regex>

#include "boot/client_settings.h"
#include "boot/start_loading.h"

namespace gameshell {

namespace {

// An error raised by Lua code carries its position: "Main.lua:3: ')' expected near 'end'".
const std::regex& luaPosition() {
  static const std::regex pattern(R"([A-Za-z0-9_./\-]+\.lua:[0-9]+: )");
  return pattern;
}

// What the shell logs when the scripts never start (bundle unusable after the second try,
// no Lua state).
bool scriptsCannotStart(std::string_view line) {
  for (const char* text : {"the scripts do not start", "the scripts cannot start", "the scripts failed to start"})
    if (line.find(text) != std::string_view::npos) return true;
  return false;
}

// From the first Lua position on, up to the end of the first line: the Lua message itself.
std::string scriptMessage(std::string_view line) {
  std::string text(line.substr(0, line.find('\n')));
  std::smatch match;
  if (std::regex_search(text, match, luaPosition())) return text.substr(static_cast<std::size_t>(match.position(0)));
  return text;
}

bool isStatusFailure(const std::string& status) {
  return status == "Detecting Server Fail" || status == "服务器检测失败";
}

}  // namespace

const char* exitCodeHelp() {
  return "Exit codes: 0 ready (or ran its time with the scripts running); 2 bad option or input; 3 script "
         "error; 4 status check failed; 5 maintenance or package update required; 6 blocking message; 7 "
         "--until-ready ran out of time (--seconds) before the scripts were ready; 130 interrupted. The last line on "
         "standard output says where "
         "the run stopped and why.";
}

RunMonitor::RunMonitor() : start_(std::chrono::steady_clock::now()) {}

double RunMonitor::elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string RunMonitor::stageOf(const std::string& status) {
  // The fixed texts end their name with dots; what follows is progress ("42%  3.2M ...").
  if (const auto dots = status.find("..."); dots != std::string::npos && dots > 0) return status.substr(0, dots);
  std::size_t end = status.size();
  while (end > 0 && (status[end - 1] == '.' || status[end - 1] == ' ' || status[end - 1] == '%' ||
                     std::isdigit(static_cast<unsigned char>(status[end - 1]))))
    --end;
  return end == 0 ? status : status.substr(0, end);
}

void RunMonitor::onLog(platform::LogLevel level, std::string_view line) {
  std::lock_guard lock(mutex_);
  if (line.find("/api/v1/server/status/") != std::string_view::npos && line.find("ForceLog:") == 0) ++statusAttempts_;
  if (level != platform::LogLevel::Error && level != platform::LogLevel::Exception) return;
  // "LoadServerVersion_url=<url>,<error>,网络：<reachability>"
  constexpr std::string_view kStatusError = "LoadServerVersion_url=";
  if (auto at = line.find(kStatusError); at != std::string_view::npos) {
    std::string_view rest = line.substr(at + kStatusError.size());
    const auto comma = rest.find(',');
    const auto network = rest.rfind(",网络");
    lastStatusError_ = comma != std::string_view::npos && network != std::string_view::npos && network > comma
                           ? std::string(rest.substr(comma + 1, network - comma - 1))
                           : std::string(rest);
    return;
  }
  if (line.find("loadServer failed") != std::string_view::npos ||
      line.find("LoadServerVer:") != std::string_view::npos) {
    lastStatusError_ = std::string(line.substr(0, line.find('\n')));
    return;
  }
  // A script update that failed to start was rolled back: the scripts start again on the
  // version before it, so its error is not where the run stops.
  if (line.find("rollback: the update") != std::string_view::npos) {
    scriptError_.reset();
    return;
  }
  if (luaOkSeen_ || scriptError_) return;
  const std::string text(line);
  if (scriptsCannotStart(line) || std::regex_search(text, luaPosition())) scriptError_ = scriptMessage(line);
}

bool RunMonitor::onFrame(const ScreenState& screen, bool luaOk, bool stopAtReady) {
  stopAtReady_ = stopAtReady;
  if (stop_) return true;
  if (screen.loading) {
    stage_ = stageOf(screen.status);
    percent_ = screen.percent;
  }
  std::optional<std::string> scriptError;
  std::string statusError;
  int attempts = 0;
  {
    std::lock_guard lock(mutex_);
    luaOkSeen_ = luaOk;
    scriptError = scriptError_;
    statusError = lastStatusError_;
    attempts = statusAttempts_;
  }
  if (luaOk && !readyAfter_) readyAfter_ = elapsed();
  if (!readyAfter_ && scriptError) {
    stop_ = Stop{ExitCode::ScriptError, fmt::format("stopped at {}: {}", stage_, *scriptError)};
    return true;
  }
  if (screen.loading && isStatusFailure(screen.status) && !readyAfter_) {
    stop_ =
        Stop{ExitCode::StatusCheckFailed, fmt::format("stopped at Detecting Server: {} attempts failed ({})", attempts,
                                                      statusError.empty() ? "no reply in time" : statusError)};
    return true;
  }
  if (screen.popup && !readyAfter_ && !popup_) {
    const std::string maintenance = Shell::ClientSettings::getMessageByLang("Server_Maintain", "");
    if (screen.popupText.rfind(Shell::StartLoading::APK_UPDATE, 0) == 0)
      popup_ = Stop{ExitCode::UpdateRequired, "package update required: " + screen.popupText};
    else if (screen.popupText == Shell::StartLoading::GAME_UPDATEING ||
             (!maintenance.empty() && screen.popupText == maintenance))
      popup_ = Stop{ExitCode::UpdateRequired, "maintenance: " + screen.popupText};
    else
      popup_ = Stop{ExitCode::BlockingMessage, "blocking message: " + screen.popupText};
  }
  // The popup waits for a button (keys 1 and 2); a run that waits for readiness stops here.
  if (popup_ && screen.popup && stopAtReady) return true;
  return stopAtReady && readyAfter_.has_value();
}

ExitCode RunMonitor::exitCode(bool interrupted, bool untilReady) const {
  if (stop_) return stop_->code;
  if (popup_) return popup_->code;
  if (interrupted) return ExitCode::Interrupted;
  if (readyAfter_) return ExitCode::Ready;
  // A timed run that met no stop ran its time; one that waited for readiness did not get it.
  return untilReady ? ExitCode::NotReady : ExitCode::Ready;
}

std::string RunMonitor::readyLine() const {
  return readyAfter_ ? fmt::format("ready: scripts running (LuaOK) after {:.2f} s", *readyAfter_) : std::string();
}

std::string RunMonitor::resultLine(bool interrupted, double ranSeconds) const {
  if (stop_) return stop_->line;
  if (popup_) return popup_->line;
  if (readyAfter_) {
    std::string line = readyLine();
    if (interrupted)
      line += fmt::format(", then interrupted after {:.1f} s", elapsed());
    else if (!stopAtReady_)
      line += fmt::format(", ran {:.1f} s of game time", ranSeconds);
    return line;
  }
  if (interrupted) return fmt::format("interrupted at {} ({}%) after {:.1f} s", stage_, percent_, elapsed());
  return fmt::format("not ready: ran {:.1f} s of game time and stopped at {} ({}%)", ranSeconds, stage_, percent_);
}

}  // namespace gameshell
