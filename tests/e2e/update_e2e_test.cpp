// The first run of an Android build end to end: devserver as gateway and CDN, gameshell
// fast-forwarded ten times (real transfers keep real time, so no watchdog outruns them),
// trees built by shellpack. The runner extracts the packaged content, fetches
// the CDN's list and downloads what changed, through a host that is down and one that cuts
// bodies short; a second run with the faults gone downloads what the first could not finish,
// a third nothing. Another run is killed several times during the download: the data folder
// must stay consistent at every kill and end complete.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/cdn_tree.h"
#include "support/background_process.h"
#include "support/devserver_ready.h"
#include "support/process.h"
#include "support/run_log.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using testing_support::BackgroundProcess;
using testing_support::ReadyAddress;
using testing_support::ReadyAddresses;

namespace {

using e2e::List;
using e2e::parseList;
using e2e::resourceName;
using e2e::writeBytes;

using testing_support::downloadedNames;

class UpdateE2E : public ::testing::Test {
 protected:
  static constexpr int kPackaged = 50;
  static constexpr int kChanged = 10;  // packaged files the CDN holds in a newer version
  static constexpr int kNew = 30;      // files only the CDN has: 80 in all

  void SetUp() override {
    // Release 1 is packaged; release 2 is on the CDN.
    for (int i = 0; i < kPackaged; ++i) {
      const std::string name = resourceName(i);
      const std::size_t size = 1024 + static_cast<std::size_t>(i) * 2400;
      writeBytes(root_ / "release1" / name, size, 1000 + i);
      if (i < kChanged) {
        writeBytes(root_ / "release2" / name, size + 1500, 5000 + i);  // a new version, another size
      } else {
        fs::create_directories((root_ / "release2" / name).parent_path());
        fs::copy_file(root_ / "release1" / name, root_ / "release2" / name);
      }
    }
    for (int i = 0; i < kNew; ++i)
      writeBytes(root_ / "release2" / ("ui/new_" + std::to_string(i) + ".abpk"), 2048 + i * 3000, 9000 + i);

    const auto packed =
        testing_support::runProcess({SHELLPACK_PATH, "cdn", (root_ / "release2").string(), (root_ / "out").string(),
                                     "--packaged-src", (root_ / "release1").string()});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    cdnList_ = parseList(root_ / "out/cdn/StreamingAssets/files.txt");
    packagedList_ = parseList(root_ / "out/packaged/StreamingAssets/files.txt");
    ASSERT_EQ(cdnList_.size(), 80u);
    ASSERT_EQ(packagedList_.size(), 50u);
  }
  void TearDown() override {
    gateway_.reset();
    cdn_.reset();
  }

  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name) << text;
    return (root_ / name).string();
  }

  // Starts the CDN (hosts "dead", "cut" and "good", in the order the status names them) with
  // these faults, then the gateway pointing at it.
  void startServers(const std::string& faults) {
    gateway_.reset();
    cdn_.reset();
    const std::string cdnConfig = write("cdn.json", R"({"seed": 11, "cdn": {"hosts": [
        {"name": "dead", "root": "out/cdn", "down": true},
        {"name": "cut", "root": "out/cdn"},
        {"name": "good", "root": "out/cdn"}], "faults": )" +
                                                        faults + "}}");
    cdn_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{DEVSERVER_PATH, "--config", cdnConfig});
    const std::string cdnReady = cdn_->WaitForLine("devserver ready", 20);
    std::string domains;
    for (const std::string& host : ReadyAddresses(cdnReady, "cdn"))
      domains += (domains.empty() ? "\"" : ",\"") + ("http://" + host) + "\"";

    const std::string gatewayConfig = write("gateway.json", R"({"seed": 3, "gateway": {"status": {"*": {"*":
        {"r_ver": "10005", "ver": "1.0.0", "res_ver": 31, "cdn_dir": "Norvax", "cdn_domain": [)" +
                                                                domains + "]}}}}}");
    gateway_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{DEVSERVER_PATH, "--config", gatewayConfig});
    const std::string gatewayReady = gateway_->WaitForLine("devserver ready", 20);
    gatewayUrl_ = "http://" + ReadyAddress(gatewayReady, "gateway");
  }

  std::unique_ptr<BackgroundProcess> startShell() {
    // "enableLog" lets the ordinary log lines (each transfer's URL among them) through.
    const std::string meta = write("meta.json", "{\"address\": \"" + gatewayUrl_ + "\", \"enableLog\": 1}");
    return std::make_unique<BackgroundProcess>(std::vector<std::string>{
        GAMESHELL_PATH, "--content", (root_ / "out/packaged/StreamingAssets").string(), "--data", data().string(),
        "--platform", "android", "--app-version", "1.0.0", "--meta", meta, "--speed", "10", "--frame-rate", "100"});
  }

  // Runs the shell until the resource flow hands over; returns its log (and, when asked, what
  // it showed of the loading screen).
  std::string runToHandOver(std::string* screen = nullptr) {
    auto shell = startShell();
    const bool done = shell->WaitForStderr("ForceLog:LogOnScreen:OnResourceInited", 90);
    shell->Stop();
    EXPECT_TRUE(done) << "no hand-over\n" << shell->Stderr().substr(0, 20000);
    if (screen) *screen = shell->Stdout();
    return shell->Stderr();
  }

  fs::path data() const { return root_ / "data"; }
  fs::path folder() const { return root_ / "data/norvax"; }
  List localList() const { return parseList(folder() / "files.txt"); }

  // What holds at any moment: a list line names a file of exactly that size; a file under a
  // resource name is the packaged version or the CDN's, never a part of one.
  void expectConsistent(bool finished) {
    for (const auto& [name, entry] : localList()) {
      const fs::path path = folder() / name;
      ASSERT_TRUE(fs::exists(path)) << name << " is listed but missing";
      EXPECT_EQ(static_cast<long long>(fs::file_size(path)), entry.size) << name << ": the list claims another size";
      EXPECT_EQ(entry.size, cdnList_.at(name).size) << name;
    }
    for (const auto& [name, entry] : cdnList_) {
      const fs::path path = folder() / name;
      if (!fs::exists(path)) continue;
      const long long size = static_cast<long long>(fs::file_size(path));
      const auto packaged = packagedList_.find(name);
      EXPECT_TRUE(size == entry.size || (packaged != packagedList_.end() && size == packaged->second.size))
          << name << " is torn: " << size << " bytes";
    }
    if (!finished) return;
    for (const auto& item : fs::recursive_directory_iterator(folder()))
      EXPECT_NE(item.path().extension(), ".tmp") << item.path() << " left behind";
  }

  // The names a run must fetch: not recorded, or recorded with a stamp other than the CDN's.
  std::set<std::string> outdated() const {
    const List local = localList();
    std::set<std::string> names;
    for (const auto& [name, entry] : cdnList_) {
      auto it = local.find(name);
      if (it == local.end() || it->second.md5 != entry.md5) names.insert(name);
    }
    return names;
  }

  testing_support::TempFolder folder_{"update-e2e"};
  const fs::path root_ = folder_.path();
  List cdnList_;
  List packagedList_;
  std::string gatewayUrl_;
  std::unique_ptr<BackgroundProcess> cdn_;
  std::unique_ptr<BackgroundProcess> gateway_;
};

TEST_F(UpdateE2E, AFaultyFirstRunEndsConsistentAndLaterRunsFetchOnlyWhatIsLeft) {
  // One file answers short once, so its retry carries the altered stamp.
  startServers(R"([{"kind": "wrong_size", "bytes": 100, "path": "ui/new_7.abpk", "times": 1},
                   {"kind": "truncate", "bytes": 700, "host": "cut", "probability": 0.1}])");
  std::string screen;
  const std::string first = runToHandOver(&screen);
  EXPECT_NE(screen.find("[loading] Releasing resources...... 100%\n"), std::string::npos) << screen.substr(0, 4000);
  EXPECT_TRUE(
      std::regex_search(screen, std::regex(R"(\[loading\] Update resources\.\.\.\.\.\.\d+\.\d\d%  1\.43M    \d+KB/S)")))
      << screen.substr(0, 4000);
  EXPECT_NE(first.find("ForceLog:LogOnScreen:开始释放资源.."), std::string::npos) << "a fresh folder is extracted";
  EXPECT_NE(first.find("切换域名："), std::string::npos) << "the failures moved the download to another host";
  EXPECT_NE(first.find("更新资源版本size不匹配"), std::string::npos);
  EXPECT_NE(first.find("ForceLog:LogOnScreen:更新完成:ag_update_res_complete_"), std::string::npos);
  std::set<std::string> expectedFirst;
  for (const auto& [name, entry] : cdnList_) {
    auto packaged = packagedList_.find(name);
    if (packaged == packagedList_.end() || packaged->second.md5 != entry.md5) expectedFirst.insert(name);
  }
  EXPECT_EQ(downloadedNames(first), expectedFirst) << "the 10 changed and the 30 new files";
  expectConsistent(true);

  const std::set<std::string> left = outdated();
  startServers("[]");
  const std::string second = runToHandOver();
  EXPECT_EQ(second.find("开始释放资源"), std::string::npos) << "no second extraction";
  EXPECT_EQ(downloadedNames(second), left);
  expectConsistent(true);
  EXPECT_TRUE(outdated().empty());
  for (const auto& [name, entry] : cdnList_) {
    ASSERT_TRUE(fs::exists(folder() / name)) << name;
    EXPECT_EQ(static_cast<long long>(fs::file_size(folder() / name)), entry.size) << name;
  }

  const std::string third = runToHandOver();
  EXPECT_TRUE(downloadedNames(third).empty());
  EXPECT_EQ(third.find("DoUpdateLoad"), std::string::npos);
}

TEST_F(UpdateE2E, AKilledDownloadLeavesTheFolderConsistentAndTheNextStartCompletesIt) {
  // Paced bodies keep the download going long enough to be cut at several points.
  startServers(R"([{"kind": "slow", "bytes_per_second": 150000}])");
  for (const int delayMs : {150, 500, 900}) {
    SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms into the download");
    auto shell = startShell();
    ASSERT_TRUE(shell->WaitForStderr("allLoadInfos:", 60)) << shell->Stderr().substr(0, 20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    shell->Signal(SIGKILL);
    shell->Wait(10);
    expectConsistent(false);
  }
  EXPECT_FALSE(outdated().empty()) << "the kills came before the end";

  startServers("[]");
  runToHandOver();
  expectConsistent(true);
  EXPECT_TRUE(outdated().empty());
}

}  // namespace
