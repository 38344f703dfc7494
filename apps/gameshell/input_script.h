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
//
// Seconds are game time; commands run in file order once their time has come, between
// frames. A line that does not parse stops the runner at start with its line number; a
// path that finds no active object at run time is reported on stderr and skipped.
#pragma once

#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace gameshell {

class InputScript {
 public:
  // Throws std::runtime_error naming the file and line of the first bad line.
  static InputScript load(const std::string& path);

  // Runs every command that is due at the engine's game time.
  void update(platform::Engine& engine);
  bool done() const { return next_ >= commands_.size(); }

 private:
  struct Command {
    double time = 0;
    std::string verb;
    std::vector<std::string> args;
    int line = 0;
  };
  void run(platform::Engine& engine, const Command& c);
  std::vector<Command> commands_;
  std::size_t next_ = 0;
};

}  // namespace gameshell
