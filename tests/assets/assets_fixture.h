// Fixture of the asset tests: a desktop platform on a manual clock (0.1 s a frame) over a
// temporary folder, a ResourceManager on the "GameManager" object, helpers that write
// bundles and the manifest into the data folder, and recording stand-ins for script
// functions and the task pipeline. Every static the asset code reads is reset around each test.
#pragma once

#include "support/temp_folder.h"

#include "support/script_doubles.h"

#include "support/desktop_config.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_callbacks.h"
#include "assets/resource_manager.h"
#include "assets/task_pipeline.h"
#include "boot/app_const.h"
#include "platform/asset_bundle.h"
#include "platform/clock.h"
#include "platform/desktop/asset_bundle_file.h"
#include "platform/desktop/desktop_platform.h"
#include "resources/util_paths.h"
#include "scripting/script_calls.h"

namespace assets_test {

// A picture header that the texture reader takes for a 64 x 32 PNG.
inline std::vector<std::uint8_t> fakePng(std::uint8_t width = 64, std::uint8_t height = 32) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N',   'G', '\r', '\n', 0x1A,   '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                                   0,    0,   width, 0,   0,    0,    height, 8,    6, 0, 0, 0,  1,   2,   3,   4};
  return png;
}

// A bundle of templates, one per name, each a single object of that name.
inline std::vector<std::uint8_t> templateBundle(const std::string& bundleName, const std::vector<std::string>& assets) {
  platform::AssetBundleWriter writer(bundleName);
  for (const std::string& name : assets) {
    platform::ObjectDesc desc;
    desc.name = name;
    writer.addTemplate(name, desc);
  }
  return writer.finish();
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

struct TempFolder : testing_support::TempFolder {
  TempFolder() : testing_support::TempFolder("assets") {}
};

using testing_support::RecordingFunction;

// Answers every named call with one fixed value and records the calls.
class AnsweringScriptHost : public Shell::ScriptHost {
 public:
  std::optional<std::vector<Shell::ScriptValue>> answer;
  std::vector<std::pair<std::string, std::vector<Shell::ScriptValue>>> calls;
  std::optional<std::vector<Shell::ScriptValue>> callFunction(const std::string& path,
                                                              const std::vector<Shell::ScriptValue>& args) override {
    calls.emplace_back(path, args);
    return answer;
  }
};

// The task pipeline as the manager sees it: records what it is asked.
class RecordingPipeline : public Shell::TaskPipeline {
 public:
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, std::int32_t>> units;

  void LoadAsset(const std::string& abName, const std::vector<std::string>&, platform::AssetType, Shell::AssetsAction,
                 std::shared_ptr<Shell::ScriptFunction>) override {
    calls.push_back("LoadAsset " + abName);
  }
  void LoadAssetAsync(const std::string& abName, const std::vector<std::string>&, platform::AssetType,
                      Shell::AssetsAction, std::shared_ptr<Shell::ScriptFunction>) override {
    calls.push_back("LoadAssetAsync " + abName);
  }
  std::shared_ptr<platform::Asset> GetUnitAsset(const std::string& abName, const std::string& assetName,
                                                platform::AssetType) override {
    calls.push_back("GetUnitAsset " + abName + " " + assetName);
    return nullptr;
  }
  Shell::LoadUnit* GetUnit(const std::string& fullName) override {
    calls.push_back("GetUnit " + fullName);
    return nullptr;
  }
  void RemoveTask(const std::string& taskName, float delayTime) override {
    calls.push_back("RemoveTask " + taskName + " " + std::to_string(static_cast<int>(delayTime)));
  }
  void UnloadUnusedTask() override { calls.push_back("UnloadUnusedTask"); }
  void SetUnitForever(const std::string& fullName) override { calls.push_back("SetUnitForever " + fullName); }
  std::vector<std::pair<std::string, std::int32_t>> UnitUseCounts() const override { return units; }
};

inline void resetAssetStatics() {
  Shell::AppConst::ResetToDefaults();
  Shell::Util::ResetPaths();
  Shell::SetTaskPipeline(nullptr);
  Shell::SetScriptAssetsCaller({});
  Shell::setScriptHost(nullptr);
}

class AssetsTest : public ::testing::Test {
 protected:
  AssetsTest() {
    resetAssetStatics();
    auto config = testing_support::desktopConfig(folder.path(), console);
    desktop = std::make_unique<platform::DesktopPlatform>(std::move(config));
    manager = engine().scene().createObject("GameManager")->addComponent<Shell::ResourceManager>();
    // Script callbacks get the assets' names, so tests can read what a script would see.
    Shell::SetScriptAssetsCaller([](Shell::ScriptFunction& func, const Shell::AssetList& assets) {
      std::vector<Shell::ScriptValue> names;
      for (const auto& asset : assets) names.emplace_back(asset ? asset->name() : std::string("<null>"));
      func.call(names);
    });
  }
  ~AssetsTest() override {
    desktop.reset();
    resetAssetStatics();
  }

  platform::Engine& engine() { return desktop->engine(); }
  std::string dataFolder() const { return folder.path() + "/data/norvax/"; }
  float now() { return static_cast<float>(engine().time().time); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().runFrame();
  }
  // Runs frames until done() holds; false after `limit` frames.
  // Frames until `done`. Work on the web client's I/O thread takes real time that a manual
  // clock does not wait for, so after `frames` frames each further frame leaves a millisecond
  // of real time, up to ten real seconds in all.
  bool runUntil(const std::function<bool()>& done, int frames = 200) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; !done(); ++i) {
      if (i >= frames) {
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      engine().runFrame();
    }
    return done();
  }

  void putFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    writeFile(dataFolder() + name, bytes);
  }
  void putBundle(const std::string& fullName, const std::vector<std::string>& assets) {
    putFile(fullName, templateBundle(fullName, assets));
  }
  // The manifest bundle "StreamingAssets" listing the bundles with their direct dependencies.
  void putManifest(const std::vector<std::pair<std::string, std::vector<std::string>>>& bundles) {
    platform::AssetBundleWriter writer("StreamingAssets");
    writer.addManifest(platform::AssetBundleWriter::manifestEntries(bundles));
    putFile("StreamingAssets", writer.finish());
  }
  // Initialize with the manifest written by putManifest, run to its end, then back to
  // classic mode (the mode the counting rules are about).
  void initializeClassic() {
    bool done = false;
    manager->Initialize("StreamingAssets", [&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; })) << console.str();
    manager->newLoad = false;
  }

  // A record made as the loader makes it, for the policy tests.
  std::shared_ptr<Shell::AssetBundleInfo> addRecord(const std::string& fullName, std::int32_t count = 0,
                                                    const std::string& bundleName = "") {
    auto bundle =
        platform::loadAssetBundleFromMemory(templateBundle(bundleName.empty() ? fullName : bundleName, {"Main"}));
    auto record = std::make_shared<Shell::AssetBundleInfo>(std::move(bundle), fullName);
    record->m_ReferencedCount = count;
    manager->m_LoadedAssetBundles[fullName] = record;
    return record;
  }
  std::vector<std::string> waiting() const {
    std::vector<std::string> names;
    for (const auto& r : manager->WaitForUnLoads) names.push_back(r->m_abName);
    return names;
  }
  std::vector<std::string> loaded() const {
    std::vector<std::string> names;
    for (const auto& [name, record] : manager->m_LoadedAssetBundles) names.push_back(name);
    return names;
  }

  std::vector<std::string> lines(std::optional<platform::LogLevel> level = std::nullopt) const {
    std::vector<std::string> out;
    for (const auto& e : desktop->log().history())
      if (!level || e.level == *level) out.push_back(e.line);
    return out;
  }
  bool logged(const std::string& text, std::optional<platform::LogLevel> level = std::nullopt) const {
    for (const auto& line : lines(level))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // The full names in the order their "has been unloaded" lines were written.
  std::vector<std::string> unloadOrder() const {
    std::vector<std::string> out;
    const std::string marker = " has been unloaded successfully ";
    for (const auto& line : lines()) {
      const std::size_t at = line.find(marker);
      if (at == std::string::npos) continue;
      const std::size_t start = line.rfind(' ', at - 1);
      out.push_back(
          line.substr(start == std::string::npos ? 0 : start + 1, at - (start == std::string::npos ? 0 : start + 1)));
    }
    return out;
  }
  void clearLog() { desktop->log().clearHistory(); }

  TempFolder folder;
  std::ostringstream console;
  std::unique_ptr<platform::DesktopPlatform> desktop;
  Shell::ResourceManager* manager = nullptr;
};

}  // namespace assets_test
