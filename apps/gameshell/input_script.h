// --input FILE: timed pointer and key input for the runner, one command a line.
//
//   # comment
//   <seconds> click X Y              press and release at screen pixels (origin lower left)
//   <seconds> tap PATH               the same at the centre of the object at PATH
//   <seconds> drag X1 Y1 X2 Y2       press, move in four steps, release
//   <seconds> drag-to PATH1 PATH2    the same between the centres of two objects
//   <seconds> type PATH TEXT         focus the text input at PATH (a click) and type TEXT;
//                                    "\n" in TEXT ends the edit, "\b" deletes
//   <seconds> key NAME               a key press (Escape, Return, Space, ...)
//   <seconds> wait PATH              hold the commands after it until an active object is
//                                    at PATH (a panel that opens at a time no one knows)
//   <seconds> popup 1|2              press button 1 or 2 of the loading screen's blocking
//                                    popup, as a click on it would; waits for the popup
//
// Seconds are game time; "+S" means S seconds after the command before it ran (or after the
// start). Commands run in file order once their time has come, between frames. A line that
// does not parse stops the runner at start with its line number; a path that finds no
// active object at run time is reported on stderr and skipped.
#pragma once

#include <string>
#include <vector>

namespace platform {
class Engine;
class Scene;
}  // namespace platform

namespace gameshell {

class InputScript {
 public:
  // Throws std::runtime_error naming the file and line of the first bad line.
  static InputScript load(const std::string& path);

  // Runs every command that is due at the engine's game time.
  void update(platform::Engine& engine);
  bool done() const { return next_ >= commands_.size(); }
  // The popup button the script pressed last ('1' or '2'), or 0.
  char popupPressed() const { return popupPressed_; }

 private:
  struct Command {
    double time = 0;
    bool relative = false;
    std::string verb;
    std::vector<std::string> args;
    int line = 0;
  };
  void run(platform::Engine& engine, const Command& c);
  bool ready(platform::Engine& engine, const Command& c) const;
  std::vector<Command> commands_;
  std::size_t next_ = 0;
  double lastRan_ = 0;  // game time the previous command ran at
  char popupPressed_ = 0;
};

// Presses button '1' or '2' of the blocking popup ("ForwardRoot/SystemTips"); false when no
// popup is up.
bool popupShown(platform::Scene& scene);
bool pressPopupButton(platform::Scene& scene, char button);

}  // namespace gameshell
