// The update decision over a 100 000-entry resource list, beside its floor: one size query
// per listed file. Md5Manager::CanUpdate must cost about that and no more (it never hashes).
//
//   SizeQueries     platform::files().fileSize on each of the 100 000 files (paths prebuilt)
//   CanUpdate       the decision for every entry, both lists already in memory
//   ParseLists      reading the local and the remote list text (replacing the maps held)
//   UpdateDecision  what an update run does: read the local list text, then register the
//                   remote list and decide every entry (UpdateCollector::Collect)
// scripts/bench prints CanUpdate / SizeQueries and UpdateDecision / SizeQueries.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/desktop/console_log_sink.h"
#include "platform/desktop/desktop_file_system.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "resources/md5_manager.h"
#include "resources/update_collector.h"
#include "resources/update_res_info.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 100000;

// A data folder of 100 000 small files in 100 folders, with the matching local and remote
// list texts; removed when the program ends.
struct Fixture {
  std::string root;
  platform::DesktopFileSystem files;
  platform::DeviceInfo device;
  std::ostringstream logText;
  std::unique_ptr<platform::ConsoleLogSink> log;
  std::string listText;
  std::vector<std::string> names;
  std::vector<std::string> paths;

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "update-decision-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    device.platform = platform::RuntimePlatform::LinuxPlayer;
    device.persistentDataPath = root;
    log = std::make_unique<platform::ConsoleLogSink>(logText, 0);
    platform::Services services;
    services.files = &files;
    services.device = &device;
    services.log = log.get();
    platform::install(services);

    const std::string data = Shell::Util::DataPath();
    for (const char* top : {"3dmodel", "ui"})
      for (int d = 0; d < 100; ++d) fs::create_directories(fmt::format("{}{}/d{:02}", data, top, d));
    names.reserve(kEntries);
    paths.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      const int size = i % 200;
      std::string name = fmt::format("{}/d{:02}/r{:06}.abpk", i % 3 == 0 ? "3dmodel" : "ui", i % 100, i);
      std::string path = data + name;
      std::ofstream(path, std::ios::binary) << std::string(static_cast<std::size_t>(size), 'x');
      listText += fmt::format("{}|{}|{}\n", name, Shell::Util::md5(name), size);
      names.push_back(std::move(name));
      paths.push_back(std::move(path));
    }
  }
  ~Fixture() {
    platform::install({});
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void SizeQueries(benchmark::State& state) {
  Fixture& f = fixture();
  platform::FileSystem& files = platform::files();
  for (auto _ : state) {
    std::uint64_t total = 0;
    for (const std::string& path : f.paths) total += files.fileSize(path);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void LoadLists(const Fixture& f) {
  Shell::Md5Manager::Reset();
  Shell::Md5Manager::localResDict = Shell::UpdateResInfo::ParseLocalList(f.listText, "files.txt");
  Shell::Md5Manager::AddServerList(f.listText, "remote files.txt");
}

int DecideAll(const Fixture& f) {
  int outdated = 0;
  for (const std::string& name : f.names) outdated += Shell::Md5Manager::CanUpdate(name);
  return outdated;
}

void CanUpdate(benchmark::State& state) {
  Fixture& f = fixture();
  LoadLists(f);
  for (auto _ : state) {
    const int outdated = DecideAll(f);
    if (outdated != 0) state.SkipWithError("files that are up to date were found outdated");
    benchmark::DoNotOptimize(outdated);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void ParseLists(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) LoadLists(f);
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void UpdateDecision(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string data = Shell::Util::DataPath();
  for (auto _ : state) {
    Shell::Md5Manager::Reset();
    Shell::Md5Manager::localResDict = Shell::UpdateResInfo::ParseLocalList(f.listText, "files.txt");
    const auto result = Shell::UpdateCollector::Collect(f.listText, "remote files.txt", data, false, {});
    if (!result.wanted.empty()) state.SkipWithError("files that are up to date were found outdated");
    benchmark::DoNotOptimize(result.wanted.data());
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(SizeQueries)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(CanUpdate)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(ParseLists)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(UpdateDecision)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

}  // namespace

BENCHMARK_MAIN();
