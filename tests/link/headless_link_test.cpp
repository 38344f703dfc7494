// The shell on the headless engine and services written here, as a port would write its own:
// files in memory, a network that refuses every connection, a bundle format of its own, a
// log that keeps its lines. The script host starts from a bundle in that format and its
// script reaches the log, the preferences and the file system through the shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "platform/android_host.h"
#include "platform/arabic_text.h"
#include "platform/asset_bundle.h"
#include "platform/build_meta.h"
#include "platform/credential_store.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/file_copier.h"
#include "platform/file_system.h"
#include "platform/log_sink.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/sdk_services.h"
#include "platform/web_request.h"
#include "resources/md5_manager.h"
#include "resources/util_paths.h"
#include "scripting/lua_manager.h"
#include "scripting/script_calls.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Files live in one map from full path to bytes, and directories are not stored at all: a
// directory exists only as the prefix of some file's path. Reads of a missing path go through
// file() and throw, while writes create the entry they need.
class MemoryFiles final : public platform::FileSystem {
 public:
  // A path counts as existing when it is a stored file or when some stored file lies below it.
  bool exists(const std::string& path) const override { return files_.count(path) || isDirectory(path); }
  // The slash is added before comparing so that "/a" is not taken for a directory because of a
  // file "/ab/x". An empty directory cannot be represented and reads as absent.
  bool isDirectory(const std::string& path) const override {
    const std::string prefix = path.ends_with('/') ? path : path + "/";
    return std::any_of(files_.begin(), files_.end(), [&](const auto& f) { return f.first.starts_with(prefix); });
  }
  std::uint64_t fileSize(const std::string& path) const override { return file(path).size(); }
  Bytes readAll(const std::string& path) const override { return file(path); }
  std::string readText(const std::string& path) const override {
    const Bytes& b = file(path);
    return std::string(b.begin(), b.end());
  }
  void writeAll(const std::string& path, std::span<const std::uint8_t> bytes) override {
    files_[path].assign(bytes.begin(), bytes.end());
  }
  // The index operator creates an empty entry for a new path, so appending to a missing file
  // starts it instead of failing.
  void appendText(const std::string& path, std::string_view text) override {
    files_[path].insert(files_[path].end(), text.begin(), text.end());
  }
  bool remove(const std::string& path) override { return files_.erase(path) != 0; }
  // Removes the file at the path itself and everything below it, and returns the number of files
  // erased. The added slash keeps siblings: removing "/d/lua" takes "/d/lua/x" but leaves
  // "/d/lua2".
  std::uint64_t removeAll(const std::string& path) override {
    std::uint64_t n = 0;
    // The loop has no increment of its own because erase already returns the next element;
    // stepping again after an erase would skip one.
    for (auto it = files_.begin(); it != files_.end();)
      if (it->first == path || it->first.starts_with(path + "/"))
        it = files_.erase(it), ++n;
      else
        ++it;
    return n;
  }
  // The right side of the assignment is evaluated first, so a missing source throws before an
  // entry for the target is created. An existing target is replaced.
  void rename(const std::string& from, const std::string& to) override {
    files_[to] = file(from);
    files_.erase(from);
  }
  // Nothing to do: a directory appears as soon as a file is written below it.
  void createDirectories(const std::string&) override {}
  // Names come back relative to the directory, in the map's sorted order. The flag is ignored and
  // files at every depth are listed: with "/d/lua/a" stored, listing "/d" yields "lua/a".
  std::vector<std::string> list(const std::string& dir, bool) const override {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : files_)
      if (name.starts_with(dir + "/")) out.push_back(name.substr(dir.size() + 1));
    return out;
  }
  std::unique_ptr<platform::FileReader> openRead(const std::string& path) const override {
    // The reader owns a copy of the bytes, so writing or removing the file while it is being read
    // does not disturb it.
    struct Reader final : platform::FileReader {
      Bytes bytes;
      std::size_t at = 0;
      std::size_t read(void* buffer, std::size_t n) override {
        // The request is cut to what is left, so at never passes the end and a read there returns
        // 0. With 10 bytes and at 8, asking for 4 returns 2.
        n = std::min(n, bytes.size() - at);
        std::copy_n(bytes.data() + at, n, static_cast<std::uint8_t*>(buffer));
        at += n;
        return n;
      }
      std::uint64_t size() const override { return bytes.size(); }
    };
    auto reader = std::make_unique<Reader>();
    reader->bytes = file(path);
    return reader;
  }
  std::unique_ptr<platform::FileWriter> openWrite(const std::string& path) override {
    struct Writer final : platform::FileWriter {
      // Points straight at the bytes held in the map. Map elements keep their address when others
      // are added or erased, so the pointer stays good until this very file is removed.
      Bytes* target;
      void write(const void* data, std::size_t n) override {
        auto* p = static_cast<const std::uint8_t*>(data);
        target->insert(target->end(), p, p + n);
      }
      void close() override {}
    };
    auto writer = std::make_unique<Writer>();
    writer->target = &files_[path];
    // Opening for writing truncates: an old file loses its content here, and a new one exists,
    // empty, before the first write.
    writer->target->clear();
    return writer;
  }
  // Empty means that the source is missing; otherwise the result is the number of bytes copied.
  // The whole file is copied in one step, so proceed is asked at most once, with 0 bytes done.
  std::optional<std::uint64_t> copyFile(const std::string& from, const std::string& to,
                                        const CopyProceed& proceed) override {
    auto source = files_.find(from);
    if (source == files_.end()) return std::nullopt;
    // Adding the target to the map leaves the source iterator valid, which is why the lookup can
    // come first.
    Bytes& target = files_[to];
    target.clear();
    // A refusal leaves the target present but empty and reports 0 bytes, which differs from the
    // empty optional of a missing source.
    if (proceed && !proceed(0)) return 0;
    target = source->second;
    return target.size();
  }

 private:
  // The single lookup behind reading, sizing, renaming and opening, so that they all fail on a
  // missing path with the same IoError.
  const Bytes& file(const std::string& path) const {
    auto it = files_.find(path);
    if (it == files_.end()) throw platform::IoError("No such file or directory: " + path, 2);
    return it->second;
  }
  std::map<std::string, Bytes> files_;
};

// Every request ends at once, refused, as with no network.
class RefusingWeb final : public platform::WebClient {
  // Finished from the moment it is created: there is an error text, no response code, no data, and
  // -1 for the length since no header was received.
  struct Refused final : platform::WebRequest {
    std::string address;
    Bytes none;
    const std::string& url() const override { return address; }
    bool isDone() const override { return true; }
    std::string error() const override { return "Cannot connect to destination host"; }
    long responseCode() const override { return 0; }
    float progress() const override { return 0; }
    std::uint64_t bytesReceived() const override { return 0; }
    std::int64_t contentLength() const override { return -1; }
    const Bytes& data() const override { return none; }
    void abort() override {}
  };

 public:
  // The address is recorded before the refused request is handed back, so a test can see what was
  // asked for even though nothing is ever delivered.
  std::shared_ptr<platform::WebRequest> get(const std::string& url, const platform::WebRequestOptions&) override {
    requested.push_back(url);
    auto r = std::make_shared<Refused>();
    r->address = url;
    return r;
  }
  // The form fields are dropped and the call goes through get(), so posts land in the same record
  // as plain requests.
  std::shared_ptr<platform::WebRequest> postForm(const std::string& url, const platform::FormFields&,
                                                 const platform::WebRequestOptions& options) override {
    return get(url, options);
  }
  std::vector<std::string> requested;
};

// Every value is kept as text, whichever setter stored it, and the getters convert on the way out.
// A number read from text that does not start with one throws from the standard conversion.
class MemoryPrefs final : public platform::Preferences {
 public:
  // The default is used only for a missing key. A stored float "2.700000" read as an int gives 2,
  // since the conversion stops at the point.
  int getInt(const std::string& k, int d) const override { return has(k) ? std::stoi(values_.at(k)) : d; }
  float getFloat(const std::string& k, float d) const override { return has(k) ? std::stof(values_.at(k)) : d; }
  std::string getString(const std::string& k, const std::string& d) const override {
    return has(k) ? values_.at(k) : d;
  }
  void setInt(const std::string& k, int v) override { values_[k] = std::to_string(v); }
  // The text form has six decimals, so finer parts of a float are lost: 0.1234567 is stored as
  // "0.123457".
  void setFloat(const std::string& k, float v) override { values_[k] = std::to_string(v); }
  void setString(const std::string& k, const std::string& v) override { values_[k] = v; }
  bool hasKey(const std::string& k) const override { return has(k); }
  void deleteKey(const std::string& k) override { values_.erase(k); }
  void deleteAll() override { values_.clear(); }
  void save() override {}

 private:
  bool has(const std::string& k) const { return values_.count(k) != 0; }
  std::map<std::string, std::string> values_;
};

// Writes are discarded, so a read finds nothing even right after a write, and a removal reports
// that nothing was there.
class NoSecrets final : public platform::CredentialStore {
 public:
  std::optional<std::string> read(const std::string&) const override { return std::nullopt; }
  void write(const std::string&, std::string_view) override {}
  bool remove(const std::string&) override { return false; }
};

// Calls and fields answer with empty text and every permission is already granted, so code that
// asks first has no reason to wait for a permission reply.
class NoHost final : public platform::AndroidHost {
 public:
  std::string call(const std::string&, const std::vector<std::string>&) override { return ""; }
  std::string callStatic(const std::string&, const std::string&, const std::vector<std::string>&) override {
    return "";
  }
  std::string getField(const std::string&) override { return ""; }
  bool hasPermission(const std::string&) override { return true; }
  void requestPermission(const std::string&, int) override {}
  int versionCode() override { return 1; }
};

// Lines are appended and searched under one lock, so a write from another thread cannot move the
// vector while has() walks it.
class KeptLog final : public platform::LogSink {
 public:
  void write(platform::LogLevel, std::string_view line) override {
    std::lock_guard lock(lock_);
    lines.emplace_back(line);
  }
  // Listeners are not kept: each gets the id 0, is never called, and needs no removal.
  ListenerId addListener(Listener) override { return 0; }
  void removeListener(ListenerId) override {}
  // Looks for the part anywhere in a line, so a test need not know what the shell puts before or
  // after its message.
  bool has(const std::string& part) {
    std::lock_guard lock(lock_);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
  }

  std::mutex lock_;
  std::vector<std::string> lines;  // guarded by lock_
};

// One object stands in for three services, which is why the fixture passes the same address for
// the crash reporter, TapDB and attribution.
class QuietSdks final : public platform::CrashReporter, public platform::TapDB, public platform::AttributionSdk {
 public:
  void start(const std::string&) override {}
  void enableExceptionCapture() override {}
  void onStart(const std::string&, const std::string&, const std::string&, bool) override {}
  void onStop() override {}
  void onResume() override {}
  void trackEvent(const std::string&, const std::string&) override {}
  void setUser(const std::string&, int, int, int, const std::string&) override {}
  void setLevel(int) override {}
  void setServer(const std::string&) override {}
  void onChargeRequest(const std::string&, const std::string&, std::int64_t, const std::string&, std::int64_t,
                       const std::string&) override {}
  void onChargeSuccess(const std::string&) override {}
  void onChargeFail(const std::string&, const std::string&) override {}
  void onChargeOnlySuccess(const std::string&, const std::string&, std::int64_t, const std::string&, std::int64_t,
                           const std::string&) override {}
  void attachCallbackReceiver(platform::GameObject&) override {}
};

// A port's own bundle format: 0x55, then "<asset>\n<length>\n<bytes>" per text asset.
class LineBundles final : public platform::BundleFormat {
  // infos and loaded run in parallel: the entry at one index in both describes the same asset, and
  // open() fills them together.
  class Bundle final : public platform::AssetBundle {
   public:
    std::string bundleName = "lua/game_lua.abpk";
    std::vector<platform::AssetInfo> infos;
    std::vector<std::shared_ptr<platform::Asset>> loaded;
    bool closed = false;
    const std::string& name() const override { return bundleName; }
    const std::vector<platform::AssetInfo>& assets() const override { return infos; }
    // Matches by exact name and ignores the requested type. The closed flag is part of the loop
    // condition, so after unload() every lookup falls through to null.
    std::shared_ptr<platform::Asset> loadAsset(std::string_view asset, platform::AssetType) override {
      for (std::size_t i = 0; i < infos.size() && !closed; ++i)
        if (infos[i].name == asset) return loaded[i];
      return nullptr;
    }
    std::vector<std::shared_ptr<platform::Asset>> loadAllAssets(platform::AssetType) override { return loaded; }
    // With all set, the loaded assets are destroyed as well; without it, only the bundle closes
    // and assets already handed out stay usable.
    void unload(bool all) override {
      closed = true;
      if (all)
        for (auto& a : loaded) destroyAsset(*a);
    }
    bool unloaded() const override { return closed; }
  };

 public:
  // The length in front of each text lets the text hold line feeds of its own; only the asset name
  // must not contain one. A name "a" with the text "hi" packs to the marker followed by
  // "a\n2\nhi".
  static Bytes pack(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::string out = "\x55";
    for (const auto& [name, text] : texts) out += name + "\n" + std::to_string(text.size()) + "\n" + text;
    return Bytes(out.begin(), out.end());
  }
  std::shared_ptr<platform::AssetBundle> open(std::span<const std::uint8_t> bytes) override {
    // The emptiness test must come first, since the marker byte is read right after it. The thrown
    // BundleFormatError is how a caller learns that the bytes are not in this format.
    if (bytes.empty() || bytes[0] != 0x55) throw platform::BundleFormatError("not a line bundle");
    // The marker is left out of the copy, so the offsets below count from the first asset name.
    std::string s(bytes.begin() + 1, bytes.end());
    auto bundle = std::make_shared<Bundle>();
    // Each pass reads one asset and moves to the next. For "a\n2\nhi" the line feeds are at 1 and
    // 3, the text starts at 4, and at becomes 6, the size, which ends the loop. A bundle of the
    // marker alone opens with no assets.
    for (std::size_t at = 0; at < s.size();) {
      // When the first search fails, a + 1 wraps round to 0 and the second search is meaningless
      // but harmless, because the next line tests a first.
      const std::size_t a = s.find('\n', at), b = s.find('\n', a + 1);
      if (a == s.npos || b == s.npos) throw platform::BundleFormatError("cut off");
      const std::string name = s.substr(at, a - at);
      const std::size_t length = std::stoul(s.substr(a + 1, b - a - 1));
      const std::string text = s.substr(b + 1, length);
      bundle->infos.push_back({name, platform::AssetType::TextAsset});
      bundle->loaded.push_back(std::make_shared<platform::TextAsset>(name, Bytes(text.begin(), text.end())));
      at = b + 1 + length;
    }
    return bundle;
  }
};

// Returns the text unchanged with an identity map: source[i] is i, so each shaped character points
// back to the same position in the logical text.
class KeepAsWritten final : public platform::ArabicShaper {
 public:
  platform::ArabicShaping shape(std::u32string_view logical, const platform::ArabicShapeOptions&) override {
    platform::ArabicShaping out{std::u32string(logical), {}};
    for (std::size_t i = 0; i < logical.size(); ++i) out.source.push_back(i);
    return out;
  }
};

// Copies the whole batch at once, on the calling thread.
class CopyAtOnce final : public platform::FileCopier {
  // The batch is handed out only after every order has been dealt with, so the number finished is
  // simply the number of results.
  struct Done final : platform::FileCopyBatch {
    std::vector<platform::FileCopyResult> results;
    std::size_t finished() const override { return results.size(); }
    const platform::FileCopyResult& result(std::size_t i) const override { return results.at(i); }
    bool isDone() const override { return true; }
  };

 public:
  explicit CopyAtOnce(platform::FileSystem& files) : files_(files) {}
  // Results come in the order of the orders, one for each. A missing source is marked in its own
  // result and does not stop the rest.
  std::shared_ptr<platform::FileCopyBatch> copy(std::vector<platform::FileCopyOrder> orders) override {
    auto batch = std::make_shared<Done>();
    for (const auto& order : orders) {
      // The result is added before the source is checked, which keeps the indexes aligned with the
      // orders. The reference is used only within this pass, because the next emplace_back may
      // move the vector.
      platform::FileCopyResult& result = batch->results.emplace_back();
      if (!files_.exists(order.source)) {
        result.outcome = platform::FileCopyResult::Outcome::Missing;
        continue;
      }
      const Bytes bytes = files_.readAll(order.source);
      files_.writeAll(order.target, bytes);
      result.bytes = bytes.size();
    }
    return batch;
  }

 private:
  platform::FileSystem& files_;
};

// Owns one of each service and installs them for the length of a test, then takes them out again.
// Tests reach them as members to prepare files and inspect what the shell did.
class ShellOnHeadless : public ::testing::Test {
 protected:
  ShellOnHeadless() {
    device.platform = platform::RuntimePlatform::LinuxPlayer;
    device.persistentDataPath = "/port/data";
    device.dataPath = "/port/app";
    device.streamingAssetsPath = "/port/app/StreamingAssets";
    device.temporaryCachePath = "/port/cache";
    engine = std::make_unique<platform::Engine>(std::make_unique<platform::ManualClock>(1.0 / 30));
    // The services are handed over as bare addresses, so the fixture keeps ownership and its
    // members must outlive every use by the shell.
    platform::install(platform::Services{.engine = engine.get(),
                                         .web = &web,
                                         .files = &files,
                                         .device = &device,
                                         .prefs = &prefs,
                                         .credentials = &secrets,
                                         .android = &host,
                                         .meta = &meta,
                                         .log = &log,
                                         .crashReporter = &sdks,
                                         .tapdb = &sdks,
                                         .attribution = &sdks,
                                         .bundles = &bundles,
                                         .arabic = &shaper,
                                         .copier = &copier});
    // These settings are static and outlast a single fixture, so they are reset here to keep one
    // test from seeing what another left behind.
    Shell::AppConst::ResetToDefaults();
    // Set after the reset, which could otherwise overwrite it. The tests need scripts to come from
    // the bundle.
    Shell::AppConst::LuaBundleMode = true;
    Shell::Util::ResetPaths();
    Shell::Md5Manager::Reset();
    Shell::AppFacade::Reset();
  }
  ~ShellOnHeadless() override {
    // The engine goes first, while the services are still installed, so that anything its scene
    // calls during teardown still finds them. Left to member destruction, it would go only after
    // the services had been taken out.
    engine.reset();
    Shell::setScriptHost(nullptr);
    Shell::AppFacade::Reset();
    // Installs an empty set last, so no address of a member about to be destroyed stays behind.
    platform::install(platform::Services{});
  }

  platform::DeviceInfo device;
  // Declared before copier, which keeps a reference to it from construction on.
  MemoryFiles files;
  CopyAtOnce copier{files};
  RefusingWeb web;
  MemoryPrefs prefs;
  NoSecrets secrets;
  NoHost host;
  platform::BuildMeta meta;
  KeptLog log;
  QuietSdks sdks;
  LineBundles bundles;
  KeepAsWritten shaper;
  std::unique_ptr<platform::Engine> engine;
};

// Nothing here calls Main directly: the log line and the stored preference can only appear if
// starting the manager opened the bundle, loaded the script and ran its Main.
TEST_F(ShellOnHeadless, ScriptsStartFromThePortsBundleAndReachItsServices) {
  const std::string script =
      "function Main()\n"
      "  Shell.Util.LogError('scripts run on the headless engine')\n"
      "  PlayerPrefs.SetString('seen', 'yes')\n"
      "end\n";
  const Bytes bundle = LineBundles::pack({{"Main.lua.bytes", script}});
  // The bundle has to be in place before InitStart, which looks for it under the data path.
  files.writeAll(Shell::Util::DataPath() + "lua/game_lua.abpk", bundle);

  platform::GameObject* object = engine->scene().createObject("GameManager");
  auto* manager = object->addComponent<Shell::LuaManager>();
  bool started = false;
  manager->InitStart([&] { started = true; });
  // The start is spread over frames, so the engine is run a few times before the results are
  // checked.
  for (int i = 0; i < 3; ++i) engine->runFrame();

  EXPECT_TRUE(started);
  EXPECT_TRUE(log.has("scripts run on the headless engine"));
  EXPECT_EQ(prefs.getString("seen", ""), "yes");
}

// The first byte 'x' is not the format's marker, so open() throws. The manager must then drop the
// file, log the reason and request a new copy, and it must not report a start.
TEST_F(ShellOnHeadless, ABundleThePortCannotOpenIsRemovedAndFetchedAgainFromTheRefusingCdn) {
  files.writeAll(Shell::Util::DataPath() + "lua/game_lua.abpk", Bytes{'x', 'y'});
  platform::GameObject* object = engine->scene().createObject("GameManager");
  auto* manager = object->addComponent<Shell::LuaManager>();
  bool started = false;
  manager->InitStart([&] { started = true; });
  for (int i = 0; i < 5; ++i) engine->runFrame();

  EXPECT_FALSE(started);
  // The file stays gone because the refused download brings nothing to write in its place.
  EXPECT_FALSE(files.exists(Shell::Util::DataPath() + "lua/game_lua.abpk"));
  EXPECT_TRUE(log.has("not a script bundle"));
  // Must stop the test when it fails, since back() on an empty vector below is undefined.
  ASSERT_FALSE(web.requested.empty());
  // Only the end of the address is compared, so the check does not depend on the configured host
  // or on what precedes the bundle's path.
  EXPECT_TRUE(web.requested.back().ends_with("lua/game_lua.abpk")) << web.requested.back();
}

}  // namespace
