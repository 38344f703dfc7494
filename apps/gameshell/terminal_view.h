// The runner's view of the loading screen on the terminal.
//
// Each frame it reads the live scene, not the loading-screen controller: the status text
// "Slider/LoadTips" and the bar's value and maximum under "ForwardRoot/Load", and the
// "ForwardRoot/SystemTips" popup.
//  - interactive (a terminal): one line redrawn in place with "\r" when it changes: status,
//    a bar of '#' and '-', the percentage; the rest of the line is cleared. The line is
//    ended when the screen goes away, before a popup and in finish().
//  - otherwise: a plain "[loading] <status> <n>%" line each time the status text or the
//    whole percentage changes.
// A popup becoming active is printed once: "[popup] <text>  [1: <label>] [2: <label>]".
// The overlay's text fields and buttons (the test panel) are printed whenever that set
// changes: "[overlay] field: <text> | button: <label>"; labels are left out, since the
// frame-rate display changes them every half second.
// Rich-text tags are dropped and line breaks become spaces; a percentage that ends the status
// text is left out, since the bar shows it. While the update downloads (its bar counts
// bytes), the interactive line adds the files done of all, the bytes, the speed and the time
// left at the rate seen so far.
// Log lines printed through printLog() never break the bar: the bar line is cleared, the log
// line written to the log stream, and the bar drawn again. done() ends the bar with a 100%
// "done" line; nothing of the loading screen is drawn after it.
// onFrame, printLog, done and finish may be called from different threads.
#pragma once

#include <chrono>
#include <cstdio>
#include <iosfwd>
#include <mutex>
#include <string>

namespace platform {
class Overlay;
class Scene;
}  // namespace platform

namespace gameshell {

// What the loading screen shows this frame, read from the live scene.
struct ScreenState {
  bool loading = false;  // the loading screen and its status line are up
  std::string status;    // the status line, plain text
  double value = 0;      // the bar's value and maximum
  double maxValue = 0;
  int percent = 0;  // value / maxValue, 0..100
  // The update's downloader, when one runs (filled by the runner from the shell's state):
  // files done and total, bytes received, kilobytes per second.
  int filesDone = 0, filesTotal = 0;
  double bytes = 0;
  int speedKBs = 0;
  bool popup = false;  // the system popup is up
  std::string popupText;
  std::string button1, button2;
};
ScreenState readScreen(platform::Scene& scene);

class TerminalView {
 public:
  TerminalView(std::ostream& out, bool interactive);
  void onFrame(platform::Scene& scene);
  void onFrame(const ScreenState& screen);
  void onOverlay(const platform::Overlay& overlay);
  // Writes one log line to `log` without breaking a bar drawn on the terminal.
  void printLog(std::ostream& log, std::string_view line, bool logIsTerminal);
  // The bar reaches 100% and says done; the loading screen is not drawn any more.
  void done();
  // Ends a line left open and flushes.
  void finish();

  // Whether the stream behind `file` is a terminal (for the interactive flag).
  static bool isTerminal(std::FILE* file);

  static constexpr int kBarWidth = 24;

 private:
  void showProgress(const ScreenState& screen, const std::string& status);
  void endLine();
  std::string timeLeft(const ScreenState& screen);

  std::ostream& out_;
  bool interactive_;
  bool lineOpen_ = false;   // interactive: a progress line is drawn and not ended
  std::string lastLine_;    // interactive: what the line shows
  bool reported_ = false;   // plain: a progress line was printed
  std::string lastStatus_;  // plain: the last printed status and percentage
  int lastPercent_ = -1;
  bool popupShown_ = false;
  std::string lastOverlay_;
  bool done_ = false;
  std::string lastStatusShown_;  // interactive: the status of the drawn line (for done())
  // Download rate: the bar value and the time it was first seen in this stage.
  double rateStartValue_ = -1;
  std::chrono::steady_clock::time_point rateStart_;
  std::recursive_mutex mutex_;
};

}  // namespace gameshell
