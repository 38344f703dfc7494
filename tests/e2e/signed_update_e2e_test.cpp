// Signed releases end to end: shellpack makes a key and packs the demo game as signed
// releases, devserver serves one of them as the CDN, and gameshell (an Android build with
// "listKeys" and "rollback" in its meta) runs on one data folder: the first run, a signed
// update, then every kind of bad list (each refused with its line, the folder untouched), a
// release whose Main.lua does not compile (rolled back to the previous release, which reaches
// ready, and skipped by the next run), runs killed while that happens, a fixed release, and
// releases whose Game.Start raises an error or whose script bundle does not open.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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

namespace fs = std::filesystem;
using testing_support::BackgroundProcess;
using testing_support::ReadyAddress;

namespace {

constexpr const char* kReady = "Game ready: LuaOK = true";

using e2e::readAll;

void writeAll(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every file below dir with its content.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    if (item.is_regular_file()) out[fs::relative(item.path(), dir).string()] = readAll(item.path());
  }
  return out;
}

class SignedUpdateE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("signed-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    const auto keys = testing_support::runProcess({SHELLPACK_PATH, "keygen", (root_ / "keys").string()});
    ASSERT_EQ(keys.exitCode, 0) << keys.err;
    EXPECT_EQ(keys.out.find("PRIVATE"), std::string::npos) << "the private key is never printed";
    EXPECT_EQ(fs::status(root_ / "keys/list.key").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    publicKey_ = readAll(root_ / "keys/list.pub");
    publicKey_.pop_back();
    const auto other = testing_support::runProcess({SHELLPACK_PATH, "keygen", (root_ / "stranger").string()});
    ASSERT_EQ(other.exitCode, 0) << other.err;

    fs::copy(DEMO_DIR, root_ / "game", fs::copy_options::recursive);
    mainLua_ = readAll(root_ / "game/scripts/Main.lua");
    serve(pack(1));

    const fs::path config = root_ / "devserver.json";
    std::ofstream(config) << R"({"seed": 7,
      "gateway": {"status": {"*": {"*": {"r_ver": "10001", "ver": "1.0.0", "res_ver": 1, "cdn_dir": "Norvax"}}}},
      "cdn": {"hosts": [{"name": "main", "root": ")"
                          << (root_ / "serve").string() << R"("}]}})";
    server_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{DEVSERVER_PATH, "--config", config.string(), "--host", "127.0.0.1", "--port", "0"});
    const std::string ready = server_->WaitForLine("devserver ready", 20);
    std::ofstream(root_ / "meta.json") << R"({"address": "http://)" << ReadyAddress(ready, "gateway")
                                       << R"(/", "web": "http://)" << ReadyAddress(ready, "cdn")
                                       << R"(/assets/Norvax/", "enableLog": 1, "rollback": true, "listKeys": ")"
                                       << publicKey_ << "\"}";
  }
  void TearDown() override {
    server_.reset();
    if (!HasFailure()) fs::remove_all(root_);
  }

  // Packs the game as signed release `version` (Main.lua says which release it is, or does
  // not compile); answers its CDN tree.
  fs::path pack(int version, bool broken = false, const std::string& expires = "") {
    std::string main = mainLua_ + "\nlocal release = require(\"Logic/Say\")\nrelease(\"release " +
                       std::to_string(version) + " running\")\n";
    // shellpack refuses a script that does not compile, so the broken release is made as a
    // faulty build tool would make it: one byte of the packed script changed afterwards.
    if (broken) main += "local broken_marker = 1\n";
    writeAll(root_ / "game/scripts/Main.lua", main);
    const fs::path out = root_ / ("v" + std::to_string(version) + (expires.empty() ? "" : "x"));
    std::vector<std::string> args{SHELLPACK_PATH,
                                  "game",
                                  (root_ / "game").string(),
                                  out.string(),
                                  "--sign-key",
                                  (root_ / "keys/list.key").string(),
                                  "--list-version",
                                  std::to_string(version)};
    if (!expires.empty()) {
      args.push_back("--expires");
      args.push_back(expires);
    }
    const auto packed = testing_support::runProcess(args);
    EXPECT_EQ(packed.exitCode, 0) << packed.err;
    if (broken) {
      const fs::path bundle = out / "release/lua/game_lua.abpk";
      std::string bytes = readAll(bundle);
      const std::size_t at = bytes.find("local broken_marker = 1");
      EXPECT_NE(at, std::string::npos) << "the script is not stored as text";
      if (at != std::string::npos) bytes[at + 20] = '(';
      writeAll(bundle, bytes);
      const auto relisted =
          testing_support::runProcess({SHELLPACK_PATH, "cdn", (out / "release").string(), out.string(), "--sign-key",
                                       (root_ / "keys/list.key").string(), "--list-version", std::to_string(version)});
      EXPECT_EQ(relisted.exitCode, 0) << relisted.err;
    }
    if (!expires.empty()) return out / "cdn/StreamingAssets";
    const auto verified = testing_support::runProcess(
        {SHELLPACK_PATH, "verify", (out / "cdn/StreamingAssets").string(), "--key", publicKey_});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    return out / "cdn/StreamingAssets";
  }
  void serve(const fs::path& tree) {
    fs::remove_all(root_ / "serve");
    fs::create_directories(root_ / "serve");
    fs::copy(tree, root_ / "serve/StreamingAssets", fs::copy_options::recursive);
  }
  fs::path served() const { return root_ / "serve/StreamingAssets"; }

  std::unique_ptr<BackgroundProcess> startShell() {
    return std::make_unique<BackgroundProcess>(
        std::vector<std::string>{GAMESHELL_PATH, "--content", (root_ / "v1/packaged/StreamingAssets").string(),
                                 "--data", (root_ / "data").string(), "--platform", "android", "--meta",
                                 (root_ / "meta.json").string(), "--speed", "10", "--frame-rate", "100"});
  }
  // Runs the shell until `text` shows (or 60 seconds pass); answers its log and output.
  std::string runUntil(const std::string& text) {
    auto shell = startShell();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline && !shell->Poll()) {
      seen = (shell->Stderr() + shell->Stdout()).find(text) != std::string::npos;
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    shell->Stop();
    const std::string all = shell->Stderr() + "\n--- standard output ---\n" + shell->Stdout();
    EXPECT_NE(all.find(text), std::string::npos) << "\"" << text << "\" never showed\n" << tail(all);
    return all;
  }
  static std::string tail(const std::string& text) {
    return text.size() > 20000 ? text.substr(text.size() - 20000) : text;
  }

  fs::path folder() const { return root_ / "data/norvax"; }
  // Whether the data folder holds exactly one release: its list is that release's and every
  // listed file is that release's file.
  void expectRelease(const fs::path& tree) {
    const auto lines = [](const std::string& text) {
      std::set<std::string> out;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);) out.insert(line);
      return out;
    };
    EXPECT_EQ(lines(readAll(folder() / "files.txt")), lines(readAll(tree / "files.txt")));
    for (const std::string& line : lines(readAll(tree / "files.txt"))) {
      const std::string name = line.substr(0, line.find('|'));
      EXPECT_EQ(readAll(folder() / name), readAll(tree / name)) << name << " is not the release's";
    }
    EXPECT_FALSE(fs::exists(folder() / "files.txt.keep")) << "kept files left behind";
  }

  fs::path root_;
  std::string publicKey_;
  std::string mainLua_;
  std::unique_ptr<BackgroundProcess> server_;
};

TEST_F(SignedUpdateE2E, SignedReleasesBadListsARollbackAndAFix) {
  // The first run and a signed update.
  const fs::path v1 = root_ / "v1/cdn/StreamingAssets";
  std::string log = runUntil(kReady);
  EXPECT_NE(log.find("files.txt accepted: signed version 1"), std::string::npos) << tail(log);
  EXPECT_NE(log.find("release 1 running"), std::string::npos);
  const fs::path v2 = pack(2);
  serve(v2);
  log = runUntil(kReady);
  EXPECT_NE(log.find("files.txt accepted: signed version 2"), std::string::npos) << tail(log);
  EXPECT_NE(log.find("release 2 running"), std::string::npos);
  EXPECT_EQ(testing_support::downloadedNames(log), std::set<std::string>{"lua/game_lua.abpk"});
  expectRelease(v2);

  // Every bad list: its line, and nothing of the folder changes.
  const std::string v2List = readAll(v2 / "files.txt");
  const std::string v2Sig = readAll(v2 / "files.txt.sig");
  ASSERT_FALSE(v2List.empty());
  ASSERT_FALSE(v2Sig.empty());
  std::string changedList = v2List;
  changedList[changedList.find('|') + 3] ^= 1;
  std::string changedSig = v2Sig;
  changedSig[changedSig.size() - 10] = changedSig[changedSig.size() - 10] == '0' ? '1' : '0';
  const auto stranger = testing_support::runProcess({SHELLPACK_PATH, "cdn", (root_ / "v2/release").string(),
                                                     (root_ / "strangers").string(), "--sign-key",
                                                     (root_ / "stranger/list.key").string(), "--list-version", "9"});
  ASSERT_EQ(stranger.exitCode, 0) << stranger.err;
  const fs::path expired = pack(3, false, "2020-01-01");
  struct Case {
    const char* what;
    std::string list;
    std::optional<std::string> sig;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"one byte of files.txt", changedList, v2Sig, "files.txt refused: bad signature"},
      {"one byte of the signature", v2List, changedSig, "files.txt refused: bad signature"},
      {"an unknown key", v2List, readAll(root_ / "strangers/cdn/StreamingAssets/files.txt.sig"),
       "files.txt refused: unknown key"},
      {"an older list replayed", readAll(v1 / "files.txt"), readAll(v1 / "files.txt.sig"),
       "files.txt refused: replayed version 1 < 2"},
      {"an expired signature", readAll(expired / "files.txt"), readAll(expired / "files.txt.sig"),
       "files.txt refused: expired at 2020-01-01T00:00:00Z"},
      {"no files.txt.sig", v2List, std::nullopt, "files.txt refused: missing"},
      {"a 10 MB signature", v2List, std::string(10 * 1024 * 1024, 'x'),
       "files.txt refused: malformed: Response body too large"},
      {"a binary signature", v2List,
       std::string("\x7f"
                   "ELF\x02\x01\x01\x00",
                   8),
       "files.txt refused: malformed: not text"},
      {"a signature of another list", v2List, readAll(v1 / "files.txt.sig"), "files.txt refused: bad signature"},
  };
  serve(v2);
  for (const Case& c : cases) {
    const auto before = snapshot(folder());
    writeAll(served() / "files.txt", c.list);
    if (c.sig) {
      writeAll(served() / "files.txt.sig", *c.sig);
    } else {
      fs::remove(served() / "files.txt.sig");
    }
    log = runUntil(c.line);
    EXPECT_TRUE(testing_support::downloadedNames(log).empty()) << c.what;
    EXPECT_EQ(log.find(kReady), std::string::npos) << c.what;
    EXPECT_TRUE(snapshot(folder()) == before) << c.what << ": the data folder changed";
  }
  // The old release still starts once the CDN serves it again.
  serve(v2);
  log = runUntil(kReady);
  EXPECT_NE(log.find("release 2 running"), std::string::npos);

  // A release whose Main.lua does not compile goes back to release 2, which reaches ready.
  const fs::path v4 = pack(4, true);
  serve(v4);
  log = runUntil(kReady);
  EXPECT_NE(log.find("rollback: the update to list md5"), std::string::npos) << tail(log);
  EXPECT_NE(log.find("(version 4) failed to start (the main script failed: Main.lua"), std::string::npos) << tail(log);
  EXPECT_NE(log.find("release 2 running"), std::string::npos) << tail(log);
  expectRelease(v2);
  // The next run does not apply it again.
  log = runUntil(kReady);
  EXPECT_NE(log.find("files.txt skipped: the scripts of this list"), std::string::npos) << tail(log);
  EXPECT_TRUE(testing_support::downloadedNames(log).empty());
  EXPECT_EQ(log.find("rollback:"), std::string::npos);
  expectRelease(v2);

  // Runs killed while another broken release is kept, restored and recorded: each killed
  // run starts from this same folder, and the next run repairs it into release 2.
  const fs::path v5 = pack(5, true);
  serve(v5);
  const fs::path base = root_ / "data-base";
  fs::copy(root_ / "data", base, fs::copy_options::recursive);
  int cutWhileKept = 0;
  for (const char* moment : {"DoUpdateLoad", "LoadLuaBundle", "rollback: the update"}) {
    for (int extraUs : {0, 300, 1000, 3000}) {
      fs::remove_all(root_ / "data");
      fs::copy(base, root_ / "data", fs::copy_options::recursive);
      {
        auto shell = startShell();
        ASSERT_TRUE(shell->WaitForStderr(moment, 30)) << moment << "\n" << tail(shell->Stderr());
        std::this_thread::sleep_for(std::chrono::microseconds(extraUs));
        ::kill(shell->pid(), SIGKILL);
        while (!shell->Poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (fs::exists(folder() / "files.txt.keep/pending")) ++cutWhileKept;
      log = runUntil(kReady);
      EXPECT_NE(log.find("release 2 running"), std::string::npos) << moment << " +" << extraUs << "us\n" << tail(log);
      expectRelease(v2);
    }
  }
  EXPECT_GT(cutWhileKept, 0) << "no kill landed while the update's files were kept";

  // The fixed release is taken.
  const fs::path v6 = pack(6);
  serve(v6);
  log = runUntil(kReady);
  EXPECT_NE(log.find("release 6 running"), std::string::npos) << tail(log);
  expectRelease(v6);

  // The other two ways an update's scripts fail to start roll back the same way: an error
  // raised in Game.Start, and a script bundle that does not open (fetched again once from the
  // CDN, which serves the same bytes).
  const std::string game = readAll(root_ / "game/scripts/Logic/Game.lua");
  writeAll(root_ / "game/scripts/Logic/Game.lua",
           game + "\nfunction Game.Start() error(\"release 7 cannot start\") end\n");
  const fs::path v7 = pack(7);
  writeAll(root_ / "game/scripts/Logic/Game.lua", game);
  serve(v7);
  log = runUntil(kReady);
  EXPECT_NE(log.find("(version 7) failed to start ("), std::string::npos) << tail(log);
  EXPECT_NE(log.find("release 7 cannot start"), std::string::npos) << tail(log);
  expectRelease(v6);

  fs::create_directories(root_ / "v8");
  fs::copy(root_ / "v6/release", root_ / "v8/release", fs::copy_options::recursive);
  writeAll(root_ / "v8/release/lua/game_lua.abpk", "not a bundle at all");
  const auto packed =
      testing_support::runProcess({SHELLPACK_PATH, "cdn", (root_ / "v8/release").string(), (root_ / "v8").string(),
                                   "--sign-key", (root_ / "keys/list.key").string(), "--list-version", "8"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  serve(root_ / "v8/cdn/StreamingAssets");
  log = runUntil(kReady);
  EXPECT_NE(log.find("(version 8) failed to start (the script bundle does not open)"), std::string::npos) << tail(log);
  EXPECT_NE(log.find("release 6 running"), std::string::npos) << tail(log);
  expectRelease(v6);
}

}  // namespace
