#include "boot/fps_counter.h"

#include <fmt/format.h>
#include <malloc.h>

#include "boot/app_const.h"
#include "platform/engine.h"
#include "platform/overlay.h"

namespace Shell {

FpsCounter::MemoryFigures FpsCounter::ReadProcessMemory() {
  const struct mallinfo2 info = mallinfo2();
  // In use: small blocks handed out plus large mapped blocks. Reserved: the arena obtained
  // from the system plus the same mapped blocks.
  return {info.uordblks + info.hblkhd, info.arena + info.hblkhd};
}

std::string FpsCounter::MegabytesText(std::uint64_t bytes) {
  return fmt::format("{:.1f}", static_cast<double>(bytes / 1048576));
}

std::string FpsCounter::OverlayText() const {
  // The allocator's statistics walk its arenas, too dear to read every frame.
  const double now = engine().time().unscaledTime;
  if (!processRead_ || now - processReadAt_ >= kMemoryReadInterval || now < processReadAt_) {
    processFigures_ = ProcessMemorySource ? ProcessMemorySource() : ReadProcessMemory();
    processReadAt_ = now;
    processRead_ = true;
  }
  const MemoryFigures process = processFigures_;
  MemoryFigures heap = process;
  if (ScriptHeapSource) {
    if (auto figures = ScriptHeapSource()) heap = *figures;
  }
  return fmt::format("FPS: {}\nMEM: {}/{}\nMono: {}/{}\nPING:{}", m_FPS, MegabytesText(process.used),
                     MegabytesText(process.total), MegabytesText(heap.used), MegabytesText(heap.total),
                     AppConst::lantency);
}

void FpsCounter::update() {
  m_FrameCount += 1;
  timePassed += static_cast<float>(engine().time().unscaledDeltaTime);
  if (timePassed > fpsMeasuringDelta) {
    m_FPS = fmt::format("{:.2f}", m_FrameCount / timePassed);
    timePassed = 0;
    m_FrameCount = 0;
  }
}

void FpsCounter::onGUI(platform::Overlay& overlay) {
  if (!bb) bb = TextStyle{};
  const float x = static_cast<float>(engine().screenWidth() / 2 + 200);
  overlay.label({x, 0, 200, 200}, OverlayText());
}

}  // namespace Shell
