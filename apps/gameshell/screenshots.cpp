/*
 * Draws the scene offscreen and writes it as PNG files at given game times. The constructor sorts
 * the requests by time, and onFrame walks them with next_, which only moves forward. Frames with
 * nothing due return before any drawing.
 */
#include "screenshots.h"

#include <algorithm>
#include <filesystem>

#include "platform/desktop/sdl_renderer.h"
#include "platform/engine.h"

namespace gameshell {

Screenshots::Screenshots(std::vector<std::string> files, std::vector<double> times, std::string fontFile,
                         std::ostream& log)
    : fontFile_(fontFile.empty() ? platform::kDefaultFontFile : std::move(fontFile)), log_(log) {
  // Extra entries in the longer list are ignored.
  for (std::size_t i = 0; i < files.size() && i < times.size(); ++i) shots_.push_back({times[i], std::move(files[i])});
  // Stable, so requests for the same moment are written in the order given.
  std::stable_sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.at < b.at; });
}

Screenshots::~Screenshots() = default;

void Screenshots::onFrame(platform::Engine& engine) {
  const double now = engine.time().time;
  // done() must be tested first, as it guards the index.
  if (done() || shots_[next_].at > now) return;
  const platform::DrawList list = platform::buildDrawList(engine.scene(), &engine.overlay());
  if (!renderer_) renderer_ = platform::SdlRenderer::offscreen(list.width, list.height, fontFile_);
  renderer_->draw(list);
  const platform::Picture picture = renderer_->readPixels();
  // One picture serves all requests that are due.
  for (; next_ < shots_.size() && shots_[next_].at <= now; ++next_) {
    const std::filesystem::path file(shots_[next_].file);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    platform::writePng(file.string(), picture);
    log_ << "gameshell: screenshot " << file.string() << " at " << now << " s\n";
  }
}

}  // namespace gameshell
