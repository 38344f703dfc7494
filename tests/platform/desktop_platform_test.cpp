// The assembled desktop platform: installation of the services and host messages reaching
// scene objects on the main thread.
#include "platform/desktop/desktop_platform.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Keeps each message as "method:text" along with the thread that delivered the last one. Returning
// true marks the message as handled.
struct Receiver : platform::Component {
  std::vector<std::string> got;
  std::thread::id thread;
  bool onMessage(const std::string& method, const std::string& text) override {
    got.push_back(method + ":" + text);
    thread = std::this_thread::get_id();
    return true;
  }
};

// Puts the data and content folders under one root that each test removes, and uses a manual
// clock, so that frame time does not depend on the machine. The log is held by pointer, so the
// stream must outlive the platform; the tests declare it first.
platform::DesktopPlatformConfig config(const fs::path& root, std::ostream& log) {
  platform::DesktopPlatformConfig c;
  c.device.persistentDataPath = (root / "data").string();
  c.device.streamingAssetsPath = (root / "content").string();
  c.packagedContentFolder = (root / "content").string();
  c.clock = std::make_unique<platform::ManualClock>(1.0 / 30);
  c.logStream = &log;
  return c;
}

TEST(DesktopPlatform, InstallsEveryServiceAndUninstallsOnDestruction) {
  // The process id keeps test processes that run at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("desktop-platform-" + std::to_string(::getpid()));
  std::ostringstream log;
  {
    platform::DesktopPlatform desktop(config(root, log));
    const auto& s = platform::services();
    EXPECT_EQ(s.engine, &desktop.engine());
    EXPECT_TRUE(s.web && s.files && s.device && s.prefs && s.credentials && s.android && s.meta && s.log);
    EXPECT_TRUE(fs::is_directory(root / "data"));
    platform::prefs().setString("Language", "en");
    platform::prefs().save();
  }
  // The inner scope has destroyed the platform, so the global access must be gone as well:
  // engine() throws instead of returning a dangling reference.
  EXPECT_FALSE(platform::installed());
  EXPECT_THROW(platform::engine(), std::logic_error);
  fs::remove_all(root);
}

TEST(DesktopPlatform, HostMessagesFromAnyThreadArriveOnTheMainThreadNextFrame) {
  const fs::path root = fs::temp_directory_path() / ("desktop-platform-msg-" + std::to_string(::getpid()));
  std::ostringstream log;
  platform::DesktopPlatform desktop(config(root, log));
  auto* receiver = desktop.engine().scene().createObject("GameManager")->addComponent<Receiver>();
  // Joined before the frame runs, so the message is certainly queued by then and the empty check
  // below cannot pass just because the thread was late.
  std::thread([&] { desktop.android().sendMessage("GameManager", "AndroidMessage", "hello"); }).join();
  desktop.android().sendMessage("Nobody", "AndroidMessage", "lost");
  EXPECT_TRUE(receiver->got.empty()) << "nothing is delivered outside a frame";
  desktop.engine().runFrame();
  ASSERT_EQ(receiver->got, std::vector<std::string>{"AndroidMessage:hello"});
  // The message was sent from another thread, so equal ids here prove that delivery moved to the
  // thread running the frame.
  EXPECT_EQ(receiver->thread, std::this_thread::get_id());
  EXPECT_NE(log.str().find("to 'Nobody' not delivered"), std::string::npos) << log.str();
  fs::remove_all(root);
}

// The copier and the web client count their work on the engine's frame wake, so an unpaced
// loop idles exactly while they work, and they wake it as pieces end.
TEST(DesktopPlatform, CopiesAndRequestsCountOnTheFrameWake) {
  const fs::path root = fs::temp_directory_path() / ("desktop-platform-wake-" + std::to_string(::getpid()));
  fs::create_directories(root / "content");
  { std::ofstream(root / "content" / "a.txt") << std::string(4096, 'a'); }
  std::ostringstream log;
  {
    platform::DesktopPlatform desktop(config(root, log));
    platform::FrameWake& wake = *desktop.engine().frameWake();
    EXPECT_FALSE(wake.working());
    // Polls a condition that another thread makes true. Each wait ends at a wake or after 0.05 s,
    // so 600 rounds give up after about 30 s, and the final call returns the state as it is then.
    const auto eventually = [&wake](const auto& done) {
      for (int i = 0; i < 600 && !done(); ++i) wake.wait(0.05);
      return done();
    };

    // Holding the copier keeps the work unfinished, so that the count can be seen; otherwise the
    // 4096 bytes might be copied before the check.
    desktop.copier().holdAfter(0);
    const std::string target = (root / "data" / "a.txt").string();
    auto batch = desktop.copier().copy({{(root / "content" / "a.txt").string(), target, target + ".tmp"}});
    EXPECT_TRUE(wake.working());
    while (!desktop.copier().holding()) std::this_thread::yield();
    // Without this, a wake left from before the hold could end the long wait below at once, and
    // the test would pass without the copy's own wake.
    wake.wait(0);  // forget the wakes so far
    desktop.copier().release();
    EXPECT_TRUE(wake.wait(60)) << "the copy's end wakes the loop";
    ASSERT_TRUE(eventually([&] { return batch->isDone(); }));
    // Polled separately from isDone(), since the count may drop a moment after the batch reports
    // that it is done.
    EXPECT_TRUE(eventually([&] { return !wake.working(); }));

    auto request = desktop.web().get("file://" + (root / "content" / "a.txt").string());
    ASSERT_TRUE(eventually([&] { return request->isDone(); }));
    EXPECT_EQ(request->error(), "");
    EXPECT_TRUE(eventually([&] { return !wake.working(); })) << "the count drops just after done is set";

    // A batch dropped while held still ends its count.
    desktop.copier().holdAfter(0);
    auto dropped = desktop.copier().copy({{(root / "content" / "a.txt").string(), target, target + ".tmp"}});
    while (!desktop.copier().holding()) std::this_thread::yield();
    // Gives up the test's handle while the copy is still held, so nobody is left to ask for the
    // result. The count must still return to zero, or the loop would go on idling for work that no
    // longer exists.
    dropped.reset();
    desktop.copier().release();
    EXPECT_TRUE(eventually([&] { return !wake.working(); }));
  }
  fs::remove_all(root);
}

}  // namespace
