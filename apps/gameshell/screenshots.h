// Offscreen pictures of the running game: each file is written once game time reaches its
// moment, from the frame that got there first.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace platform {
class Engine;
class SdlRenderer;
}  // namespace platform

namespace gameshell {

class Screenshots {
 public:
  // files[i] is taken at times[i] seconds of game time (the lists have one size).
  Screenshots(std::vector<std::string> files, std::vector<double> times, std::string fontFile, std::ostream& log);
  ~Screenshots();

  // After each frame. Throws std::runtime_error when a picture cannot be written.
  void onFrame(platform::Engine& engine);
  bool done() const { return next_ == shots_.size(); }

 private:
  struct Shot {
    double at;
    std::string file;
  };
  std::vector<Shot> shots_;
  std::size_t next_ = 0;
  std::string fontFile_;
  std::ostream& log_;
  std::unique_ptr<platform::SdlRenderer> renderer_;
};

}  // namespace gameshell
