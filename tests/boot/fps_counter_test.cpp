/*
 * Tests the counter that measures the frame rate and draws it with memory and ping figures as one
 * overlay label. Each frame adds its unscaled time to a window, and the rate is worked out and the
 * window restarted once the sum exceeds half a second. Memory figures come from replaceable static
 * sources, which lets the tests supply known numbers, while the last test reads the real process
 * figures. The fixture attaches the counter before the test body, so every frame a test runs is
 * counted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boot/app_const.h"
#include "boot/config_fixture.h"
#include "boot/fps_counter.h"
#include "platform/overlay.h"
#include "platform/scene.h"

namespace {

using Shell::FpsCounter;

constexpr std::uint64_t MiB = 1048576;

// Frames of exactly 1/8 s, so the window sums are exact.
class FpsCounterTest : public shell_test::ConfigTest {
 protected:
  // A step of 0.125 is exact in binary, so sums of frame times carry no rounding error.
  FpsCounterTest() : ConfigTest(platform::RuntimePlatform::LinuxPlayer, 0.125) {
    counter = engine().scene().createObject("Main")->addComponent<FpsCounter>();
  }
  FpsCounter* counter = nullptr;
};

TEST_F(FpsCounterTest, MeasuresOverWindowsLongerThanHalfASecond) {
  // Each frame adds its unscaled time; the window closes once the sum exceeds 0.5 s.
  double sum = 0;
  int framesInWindow = 0;
  // Four frames add up to exactly 0.5, which does not exceed the limit, so the fifth closes the
  // window: 5 frames over 0.625 s give 8.00.
  while (sum <= 0.5) {
    engine().runFrame();
    sum += engine().time().unscaledDeltaTime;
    ++framesInWindow;
    if (sum <= 0.5) {
      EXPECT_EQ(counter->m_FPS, "");
      EXPECT_EQ(counter->m_FrameCount, framesInWindow);
    }
    // Ends the test if the clock stops advancing, as the loop would otherwise never finish.
    ASSERT_LT(framesInWindow, 20);
  }
  EXPECT_EQ(counter->m_FPS, "8.00");
  EXPECT_EQ(counter->m_FrameCount, 0);
  EXPECT_EQ(counter->timePassed, 0);

  // A stall of one second shows up in the next window.
  frames(1);
  manualClock->advance(1.0);
  frames(1);  // 0.125 + 1.125 s over two frames
  // The window holds 0.125 + 1.125 = 1.25 s, and 2 / 1.25 = 1.60.
  EXPECT_EQ(counter->m_FPS, "1.60");
}

// At a quarter of the speed scaled time would report a different rate; unscaled time keeps it at
// 8.00.
TEST_F(FpsCounterTest, GameTimeScaleDoesNotChangeTheRate) {
  engine().setTimeScale(0.25);
  frames(12);
  EXPECT_EQ(counter->m_FPS, "8.00");
}

TEST(FpsCounterText, MegabytesDropTheRemainder) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  // The division drops the fraction before the text is made, so the digit after the point is
  // always 0: 12.9 MiB reads as 12.0 and one byte short of a MiB as 0.0.
  const std::vector<Case> cases = {
      {0, "0.0"},
      {MiB - 1, "0.0"},
      {MiB, "1.0"},
      {static_cast<std::uint64_t>(12.9 * MiB), "12.0"},
      {2048 * MiB + 5, "2048.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FpsCounter::MegabytesText(c.bytes), c.text) << c.bytes;
}

TEST_F(FpsCounterTest, OverlayShowsRateMemoryAndPing) {
  FpsCounter::ProcessMemorySource = [] {
    return FpsCounter::MemoryFigures{static_cast<std::uint64_t>(12.9 * MiB), static_cast<std::uint64_t>(100.7 * MiB)};
  };
  Shell::AppConst::lantency = 37;
  // Five frames close the first window, so by the sixth the label has a rate to show.
  frames(6);
  const auto& items = engine().overlay().items();
  ASSERT_EQ(items.size(), 1u);
  // While no script heap source is set, the Mono line repeats the process figures.
  EXPECT_EQ(items[0].text, "FPS: 8.00\nMEM: 12.0/100.0\nMono: 12.0/100.0\nPING:37");
  EXPECT_EQ(items[0].rect, (platform::Rect{1334 / 2 + 200, 0, 200, 200}));
  ASSERT_TRUE(counter->bb.has_value());
  EXPECT_EQ(counter->bb->fontSize, 30);
  EXPECT_EQ(counter->bb->textColor, (platform::Color{1, 0.5f, 0, 1}));

  // The script heap, once its host reports it; odd widths divide as integers.
  FpsCounter::ScriptHeapSource = [] { return std::optional<FpsCounter::MemoryFigures>({3 * MiB + 1, 8 * MiB}); };
  // 1335 / 2 is 667 in integers, the same as 1334 / 2, so x stays at 667 + 200 = 867.
  engine().setScreenSize(1335, 750);
  frames(1);
  EXPECT_EQ(engine().overlay().items()[0].text, "FPS: 8.00\nMEM: 12.0/100.0\nMono: 3.0/8.0\nPING:37");
  EXPECT_EQ(engine().overlay().items()[0].rect.x, 867);
}

TEST_F(FpsCounterTest, ProcessMemoryIsReadAFewTimesASecond) {
  int reads = 0;
  // The source refers to the local counter, so no frame may run after the test body; the fixture
  // clears the source during teardown.
  FpsCounter::ProcessMemorySource = [&reads] {
    ++reads;
    return FpsCounter::MemoryFigures{static_cast<std::uint64_t>(reads) * MiB, 64 * MiB};
  };
  frames(1);
  EXPECT_EQ(reads, 1);
  EXPECT_NE(engine().overlay().items()[0].text.find("MEM: 1.0/64.0"), std::string::npos);
  frames(15);  // 2 s of 1/8 s frames
  // A quarter second is two frames, so 15 further frames bring 15 / 2 = 7 reads. The eighth read
  // in total reports 8 MiB, which the label then shows.
  EXPECT_EQ(reads, 1 + 15 / 2) << "a read every quarter second";
  EXPECT_NE(engine().overlay().items()[0].text.find("MEM: 8.0/64.0"), std::string::npos);
}

TEST(FpsCounterMemory, ProcessFiguresFollowAllocations) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps no C allocator statistics";
#endif
  const auto before = FpsCounter::ReadProcessMemory();
  EXPECT_LE(before.used, before.total);
  // The block has to stay alive until the second reading, or its 64 MiB would no longer count as
  // used.
  auto block = std::make_unique<char[]>(64 * MiB);
  std::memset(block.get(), 1, 64 * MiB);
  const auto during = FpsCounter::ReadProcessMemory();
  EXPECT_GE(during.used, before.used + 64 * MiB);
  EXPECT_LE(during.used, during.total);
}

}  // namespace
