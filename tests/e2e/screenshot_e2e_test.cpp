// gameshell --screenshot FILE --at SECONDS: PNGs of the frame at those game times, offscreen.
#include "support/background_process.h"
#include "support/process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/desktop/picture.h"

namespace fs = std::filesystem;
using testing_support::runProcess;

namespace {

// Runs the shell in simulated time with pictures ordered on the command line, then reads the PNG
// files back and checks their size and content. The failing cases look for a short reason on
// standard error. The last test asks for a real window and controls the display through
// environment variables, so its result does not depend on the machine's desktop.
class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_ / "content"); }
  std::vector<std::string> base() const {
    return {GAMESHELL_PATH, "--content", (root_ / "content").string(), "--data", (root_ / "data").string(),
            "--simulated"};
  }
  testing_support::TempFolder folder_{"gameshell-shots"};
  const fs::path root_ = folder_.path();
};

// Light pixels in a band of rows: where the loading screen's status line is drawn.
long lightPixels(const platform::Picture& p, int fromRow, int toRow) {
  // Counts pixels with red, green and blue all above 180. toRow is not included and must not
  // exceed the picture's height.
  long n = 0;
  for (int y = fromRow; y < toRow; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.pixel(x, y)[0] > 180 && p.pixel(x, y)[1] > 180 && p.pixel(x, y)[2] > 180) ++n;
  return n;
}

TEST_F(Screenshots, WritesEachPictureAtItsTimeAndStopsAfterTheLast) {
  auto args = base();
  // The folder "shots" does not exist yet: the shell has to create it for the late picture.
  const std::string late = (root_ / "shots" / "late.png").string(), early = (root_ / "early.png").string();
  // Out of order on the command line: taken by time.
  args.insert(args.end(), {"--screenshot", late, "--at", "2", "--screenshot", early, "--at", "0", "--screen-width",
                           "667", "--screen-height", "375"});
  auto r = runProcess(args, 60);
  // No --seconds is given, so the run ends by itself after the last picture.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(r.timedOut);
  const auto first = platform::readPng(early);
  const auto second = platform::readPng(late);
  // Both must have been read before they are dereferenced below.
  ASSERT_TRUE(first && second) << r.err;
  EXPECT_EQ(first->width, 667);
  EXPECT_EQ(first->height, 375);
  // A missing early line gives npos, the largest value, and so fails as well.
  EXPECT_LT(r.err.find("screenshot " + early), r.err.find("screenshot " + late)) << r.err;
  // By two seconds the boot has put its status line over the bar: text near the bottom.
  EXPECT_GT(lightPixels(*second, 320, 350), 50);
}

TEST_F(Screenshots, EachScreenshotNeedsItsTime) {
  auto args = base();
  args.insert(args.end(), {"--screenshot", (root_ / "a.png").string()});
  auto r = runProcess(args, 30);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--at"), std::string::npos) << r.err;
}

TEST_F(Screenshots, AnUnwritablePictureFailsTheRunNamingTheFile) {
  auto args = base();
  // Folders cannot be created under /proc, not even by root, so the write fails for every user.
  const std::string bad = "/proc/no-such-place/x.png";
  args.insert(args.end(), {"--screenshot", bad, "--at", "0"});
  auto r = runProcess(args, 30);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("no-such-place"), std::string::npos) << r.err;
}

TEST_F(Screenshots, AWindowWithoutADisplayIsAnErrorUnlessOffscreenIsAsked) {
  auto args = base();
  args.insert(args.end(), {"--window", "--seconds", "1"});
  testing_support::BackgroundProcess noDisplay(args, {"", {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}});
  // Compared with a filled optional, so an empty result fails just as a wrong code does.
  EXPECT_EQ(noDisplay.Wait(30), std::optional<int>(2));
  EXPECT_NE(noDisplay.Stderr().find("no display"), std::string::npos) << noDisplay.Stderr();
  // SDL's offscreen driver needs no display, so the same arguments now run to the end.
  testing_support::BackgroundProcess offscreen(args, {"", {"DISPLAY=", "SDL_VIDEODRIVER=offscreen"}});
  EXPECT_EQ(offscreen.Wait(30), std::optional<int>(0)) << offscreen.Stderr();
}

}  // namespace
