// FpsCounter: the frame-rate, memory and latency overlay of the test environments.
//
// Once a frame it counts the frame and its unscaled time; when a window of more than
// fpsMeasuringDelta seconds is full it sets m_FPS ("#0.00") and starts the next window.
// Each overlay pass draws four lines ("FPS: ", "MEM: ", "Mono: ", "PING:") in the rectangle
// (screen width / 2 + 200, 0, 200, 200).
//
// Memory figures: "MEM" is the process's allocated / reserved heap (the C allocator's bytes in
// use and bytes obtained from the system). "Mono" is the script heap: its used / total size
// when the Lua host installs ScriptHeapSource, else the same process figures. Each figure is
// whole MiB, shown with one decimal ("12.0"). The process figures are read at most every
// kMemoryReadInterval seconds of unscaled time. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/component.h"
#include "platform/math_types.h"

namespace Shell {

class FpsCounter : public platform::Component {
 public:
  struct MemoryFigures {
    std::uint64_t used = 0;
    std::uint64_t total = 0;
  };
  // The overlay's text style (no background).
  struct TextStyle {
    platform::Color textColor{1.0f, 0.5f, 0.0f, 1.0f};
    int fontSize = 30;
    bool background = false;
  };

  // Process heap figures; replaceable (tests, a port with its own allocator statistics).
  static inline std::function<MemoryFigures()> ProcessMemorySource;
  // Script heap figures, installed by the Lua host; null or nullopt: the process figures.
  static inline std::function<std::optional<MemoryFigures>()> ScriptHeapSource;

  static constexpr double kMemoryReadInterval = 0.25;

  float fpsMeasuringDelta = 0.5f;
  float timePassed = 0;
  std::int32_t m_FrameCount = 0;
  std::string m_FPS;
  std::optional<TextStyle> bb;

  // The four lines of the overlay as drawn now.
  std::string OverlayText() const;
  // Bytes as whole MiB with one decimal: 13526630 -> "12.0".
  static std::string MegabytesText(std::uint64_t bytes);
  // The allocator's figures for this process.
  static MemoryFigures ReadProcessMemory();

 protected:
  void update() override;
  void onGUI(platform::Overlay& overlay) override;

 private:
  mutable MemoryFigures processFigures_;
  mutable double processReadAt_ = 0;
  mutable bool processRead_ = false;
};

}  // namespace Shell
