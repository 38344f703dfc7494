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
// Rich-text tags are dropped and line breaks become spaces.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <string>

namespace platform {
class Overlay;
class Scene;
}

namespace gameshell {

class TerminalView {
 public:
  TerminalView(std::ostream& out, bool interactive);
  void onFrame(platform::Scene& scene);
  void onOverlay(const platform::Overlay& overlay);
  // Ends a line left open and flushes.
  void finish();

  // Whether the stream behind `file` is a terminal (for the interactive flag).
  static bool isTerminal(std::FILE* file);

  static constexpr int kBarWidth = 24;

 private:
  void showProgress(const std::string& status, int percent);
  void endLine();

  std::ostream& out_;
  bool interactive_;
  bool lineOpen_ = false;   // interactive: a progress line is drawn and not ended
  std::string lastLine_;    // interactive: what the line shows
  bool reported_ = false;   // plain: a progress line was printed
  std::string lastStatus_;  // plain: the last printed status and percentage
  int lastPercent_ = -1;
  bool popupShown_ = false;
  std::string lastOverlay_;
};

}  // namespace gameshell
