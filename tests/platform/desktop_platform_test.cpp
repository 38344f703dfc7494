// The assembled desktop platform: installation of the services and host messages reaching
// scene objects on the main thread.
#include "platform/desktop/desktop_platform.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct Receiver : platform::Component {
  std::vector<std::string> got;
  std::thread::id thread;
  bool onMessage(const std::string& method, const std::string& text) override {
    got.push_back(method + ":" + text);
    thread = std::this_thread::get_id();
    return true;
  }
};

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
  EXPECT_FALSE(platform::installed());
  EXPECT_THROW(platform::engine(), std::logic_error);
  fs::remove_all(root);
}

TEST(DesktopPlatform, HostMessagesFromAnyThreadArriveOnTheMainThreadNextFrame) {
  const fs::path root = fs::temp_directory_path() / ("desktop-platform-msg-" + std::to_string(::getpid()));
  std::ostringstream log;
  platform::DesktopPlatform desktop(config(root, log));
  auto* receiver = desktop.engine().scene().createObject("GameManager")->addComponent<Receiver>();
  std::thread([&] { desktop.android().sendMessage("GameManager", "AndroidMessage", "hello"); }).join();
  desktop.android().sendMessage("Nobody", "AndroidMessage", "lost");
  EXPECT_TRUE(receiver->got.empty()) << "nothing is delivered outside a frame";
  desktop.engine().runFrame();
  ASSERT_EQ(receiver->got, std::vector<std::string>{"AndroidMessage:hello"});
  EXPECT_EQ(receiver->thread, std::this_thread::get_id());
  EXPECT_NE(log.str().find("to 'Nobody' not delivered"), std::string::npos) << log.str();
  fs::remove_all(root);
}

}  // namespace
