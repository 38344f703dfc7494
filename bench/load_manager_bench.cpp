// The task-mode load pipeline on a desktop platform: 500 bundles, each depending on 3 of 50
// shared dependency bundles, requested at once from the data folder and driven frame by
// frame (file reads on the web client's I/O thread) until every task has answered; then all
// are released and flushed, outside the timing. Reports the time per bundle.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assets/load_manager.h"
#include "assets/resource_manager.h"
#include "platform/asset_bundle.h"
#include "platform/clock.h"
#include "platform/desktop/asset_bundle_file.h"
#include "platform/desktop/desktop_platform.h"
#include "resources/util_paths.h"
#include "scripting/tick_manager.h"

namespace {

constexpr int kShared = 50;
constexpr int kBundles = 500;

// Bundle names contain a folder, as in shared/dep0.abpk, so the parent folders are created first.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Packs a bundle in memory; its assets are named after it with a running number, such as
// ui/panel3.abpk_0 and ui/panel3.abpk_1.
std::vector<std::uint8_t> bundle(const std::string& name, int assets) {
  platform::AssetBundleWriter writer(name);
  for (int i = 0; i < assets; ++i) {
    platform::ObjectDesc desc;
    desc.name = name + "_" + std::to_string(i);
    writer.addTemplate(desc.name, desc);
  }
  return writer.finish();
}

void BM_LoadBundlesWithSharedDependencies(benchmark::State& state) {
  std::string root = (std::filesystem::temp_directory_path() / "load-bench-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so root holds the real folder name from here
  // on and must be a writable string.
  if (!mkdtemp(root.data())) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  // Declared outside the block below because the platform keeps a pointer to it and has to be
  // destroyed first.
  std::ostringstream log;
  platform::DesktopPlatformConfig config;
  config.device.platform = platform::RuntimePlatform::LinuxPlayer;
  config.device.persistentDataPath = root + "/data";
  config.device.streamingAssetsPath = root + "/content";
  config.device.dataPath = root + "/install";
  config.packagedContentFolder = root + "/content";
  config.clock = std::make_unique<platform::ManualClock>(1.0 / 30);
  config.frameRate = 0;
  config.logStream = &log;
  {
    // The block ends the platform's life before the folder it reads from is deleted.
    platform::DesktopPlatform desktop(std::move(config));
    const std::string data = root + "/data/norvax/";

    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
    for (int i = 0; i < kShared; ++i) {
      const std::string name = "shared/dep" + std::to_string(i) + ".abpk";
      writeFile(data + name, bundle(name, 4));
      entries.push_back({name, {}});
    }
    std::vector<std::string> names;
    for (int i = 0; i < kBundles; ++i) {
      const std::string name = "ui/panel" + std::to_string(i) + ".abpk";
      writeFile(data + name, bundle(name, 2));
      // For i = 1 the dependencies are dep1, dep8 and dep15. The pattern repeats every 50 bundles,
      // so panel1 and panel51 name the same ones and loads overlap on shared files.
      entries.push_back({name,
                         {"shared/dep" + std::to_string(i % kShared) + ".abpk",
                          "shared/dep" + std::to_string((i * 7 + 1) % kShared) + ".abpk",
                          "shared/dep" + std::to_string((i * 13 + 2) % kShared) + ".abpk"}});
      // Tasks are requested by the bare name, panel1, while the manifest lists ui/panel1.abpk.
      names.push_back("panel" + std::to_string(i));
    }
    platform::AssetBundleWriter manifest("StreamingAssets");
    manifest.addManifest(platform::AssetBundleWriter::manifestEntries(entries));
    writeFile(data + "StreamingAssets", manifest.finish());

    auto* manager = desktop.engine().scene().createObject("GameManager")->addComponent<Shell::ResourceManager>();
    bool ready = false;
    manager->Initialize("StreamingAssets", [&] { ready = true; });
    // run drives frames until the callback has set ready or its limit is reached, so ready has to
    // be tested again afterwards.
    desktop.engine().run([&] { return ready; }, 30);
    if (!ready) {
      state.SkipWithError("the manifest did not load");
      return;
    }
    Shell::LoadManager::Init();
    // Added once, before the timed loop, so that each runFrame call also updates TickManager;
    // adding it inside the loop would stack up listeners.
    desktop.engine().addFrameListener(platform::FramePhase::Update, [] { Shell::TickManager::Update(); });

    long long frames = 0;
    for (auto _ : state) {
      // The callbacks capture done by reference, so the frame loop below must collect all 500
      // answers before this variable goes out of scope.
      int done = 0;
      for (const std::string& name : names)
        Shell::LoadManager::CreateTask(
            name, [&] { ++done; }, nullptr);
      while (done < kBundles) {
        desktop.engine().runFrame();
        ++frames;
      }
      state.PauseTiming();
      // Each task created above is removed under the same name before the flush. An empty unitDict
      // then shows that the next iteration starts with no units held over.
      for (const std::string& name : names) Shell::LoadManager::RemoveTask(name, 10);
      Shell::LoadManager::UnloadUnusedTask();
      if (!Shell::LoadManager::unitDict.empty()) state.SkipWithError("units left after the flush");
      state.ResumeTiming();
    }
    // The rate is bundles times iterations over elapsed time, and kInvert turns it into seconds
    // per bundle: 500 bundles in 0.25 s are 2000 per second, shown as 0.0005 s.
    state.counters["per_bundle"] =
        benchmark::Counter(kBundles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    // This state is static and outlives the function, which the benchmark library may call several
    // times with growing iteration counts, so it is cleared for the next call.
    Shell::LoadManager::Reset();
    Shell::TickManager::Clear();
    Shell::Util::ResetPaths();
  }
  std::filesystem::remove_all(root);
}

}  // namespace

// Wall time is used because files are read on another thread; the main thread's CPU time would
// leave out that work and the waiting for it.
BENCHMARK(BM_LoadBundlesWithSharedDependencies)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
