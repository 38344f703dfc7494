// The parallel downloader and the first-run extraction beside the tools a user would compare
// them with, measured in one run: wall and CPU time of the shell's code (in this process, on
// the desktop platform with a real clock) and of curl / cp (child processes).
//
//   download_bench tree DIR [FILES] [TOTAL_MB]
//       writes DIR/<name> files from 1 KB to 4 MB (default 2000 files, 400 MB in all)
//   download_bench download WEB_URL LIST OUT [--fps N]... [--runs R]
//       WEB_URL is AppConst::WebUrl (ends in "/", holds "StreamingAssets/"), LIST the CDN's
//       files.txt; fetches every listed file with five in flight, once per frame rate, and
//       with curl --parallel --parallel-max 5 into OUT; prints minimum and median
//   download_bench extract CONTENT OUT [--fps N]... [--runs R]
//       copies the packaged tree CONTENT (its files.txt) into a data folder under OUT, with the
//       desktop copy and with the Android package reads, beside cp -r
//
// --fps 0 runs frames back to back (as the runner's --simulated does); other rates pace frames
// with the real clock, as a device does.
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/desktop/desktop_platform.h"
#include "resources/android_extract_helper.h"
#include "resources/down_load_helper.h"
#include "resources/extract_helper.h"
#include "resources/md5_manager.h"
#include "resources/update_res_info.h"
#include "resources/util_paths.h"

namespace fs = std::filesystem;

namespace {

struct Cost {
  double wall = 0;
  double cpu = 0;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double selfCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

Cost fastest(const std::vector<Cost>& runs) {
  Cost out = runs.front();
  for (const Cost& c : runs) out = {std::min(out.wall, c.wall), std::min(out.cpu, c.cpu)};
  return out;
}

Cost median(std::vector<Cost> runs) {
  auto pick = [&](auto field) {
    std::vector<double> v;
    for (const Cost& c : runs) v.push_back(field(c));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  return {pick([](const Cost& c) { return c.wall; }), pick([](const Cost& c) { return c.cpu; })};
}

// Runs argv, returns its wall time and the CPU time it used.
Cost runChild(const std::vector<std::string>& argv) {
  const auto began = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::perror(args[0]);
    _exit(127);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "download_bench: " << argv[0] << " failed (status " << status << ")\n";
    std::exit(1);
  }
  return {wall, seconds(u.ru_utime) + seconds(u.ru_stime)};
}

std::vector<std::string> listNames(const std::string& listFile) {
  std::ifstream in(listFile);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    const std::size_t bar = line.find('|');
    if (bar != std::string::npos) names.push_back(line.substr(0, bar));
  }
  return names;
}

// A desktop platform whose data folder is OUT/data/norvax/, on a real clock at fps.
std::unique_ptr<platform::DesktopPlatform> makePlatform(const std::string& out, double fps, const std::string& content,
                                                        platform::RuntimePlatform runtime, std::ostream& log) {
  Shell::AppConst::ResetToDefaults();
  Shell::Md5Manager::Reset();
  Shell::Util::ResetPaths();
  platform::DesktopPlatformConfig config;
  config.device.platform = runtime;
  config.device.appVersion = "1.0.0";
  config.device.persistentDataPath = out + "/data";
  config.device.dataPath = fs::path(content).parent_path().string();
  config.device.streamingAssetsPath = content;
  config.packagedContentFolder = content;
  config.frameRate = fps;
  config.logStream = &log;
  auto desktop = std::make_unique<platform::DesktopPlatform>(std::move(config));
  Shell::Util::EnableLog = false;
  return desktop;
}

Cost timeInProcess(const std::function<void()>& body) {
  const double cpu0 = selfCpu();
  const auto began = std::chrono::steady_clock::now();
  body();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), selfCpu() - cpu0};
}

Cost downloadOnce(const std::string& webUrl, const std::string& list, const std::string& out, double fps) {
  fs::remove_all(out + "/data");
  std::ostringstream log;
  auto desktop = makePlatform(out, fps, out + "/none/StreamingAssets", platform::RuntimePlatform::LinuxPlayer, log);
  Shell::AppConst::WebUrl = webUrl;
  const std::string data = Shell::Util::DataPath();
  fs::create_directories(data);
  std::vector<Shell::UpdateEntry> entries;
  for (const auto& line : Shell::UpdateResInfo::ParseRemoteList(
           std::string((std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(list))), {}), list)) {
    fs::create_directories(fs::path(data + line.name).parent_path());
    entries.push_back({line.name, webUrl + "StreamingAssets/" + line.name, data + line.name, line.md5, line.sizeText});
  }
  bool done = false;
  const Cost cost = timeInProcess([&] {
    Shell::DownLoadHelper* helper = Shell::DownLoadHelper::GetLoadHelper();
    helper->StartLoad(entries, {}, [&] { done = true; });
    desktop->engine().run([&] { return done; });
  });
  const std::string text = log.str();
  if (text.find("ag_update_res_complete_1.0") == std::string::npos) {
    std::cerr << "download_bench: not every file arrived whole\n" << text.substr(0, 4000);
    std::exit(1);
  }
  return cost;
}

Cost extractOnce(const std::string& content, const std::string& out, double fps, platform::RuntimePlatform runtime) {
  fs::remove_all(out + "/data");
  std::ostringstream log;
  auto desktop = makePlatform(out, fps, content, runtime, log);
  const std::string data = Shell::Util::DataPath();
  fs::create_directories(data);
  std::vector<std::string> lines;
  {
    std::ifstream in(content + "/files.txt");
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
  }
  const std::string listed = data + "files.txt";
  return timeInProcess([&] {
    if (runtime == platform::RuntimePlatform::Android) {
      Shell::AndroidExtractHelper::StartExtracter(lines);
    } else {
      Shell::ExtractHelper::StartExtracter(lines);
    }
    desktop->engine().run([&] { return fs::exists(listed); });
  });
}

std::string fpsLabel(double fps) { return fps <= 0 ? "unpaced" : std::to_string(static_cast<int>(fps)) + " fps"; }

// Minimum and median of wall and CPU time, the median ratios to the peer's medians and, with a
// goal (a ratio to the peer; 0 for none), "met" or "missed" judged on the medians.
void printRow(const std::string& label, const std::vector<Cost>& runs, const std::vector<Cost>& peerRuns,
              double wallGoal = 0, double cpuGoal = 0) {
  const Cost c = median(runs), low = fastest(runs), peer = median(peerRuns);
  const double wall = c.wall / peer.wall, cpu = c.cpu / peer.cpu;
  std::string verdict;
  if (wallGoal > 0 || cpuGoal > 0) {
    const bool met = (wallGoal <= 0 || wall <= wallGoal) && (cpuGoal <= 0 || cpu <= cpuGoal);
    verdict = std::string("  goal") + (wallGoal > 0 ? " wall <= " + fmt::format("{:.1f}", wallGoal) : "") +
              (cpuGoal > 0 ? " cpu <= " + fmt::format("{:.1f}", cpuGoal) : "") + (met ? ": met" : ": missed");
  }
  std::printf("%-34s %8.3f %8.3f %8.3f %8.3f %8.2f %8.2f%s\n", label.c_str(), low.wall, c.wall, low.cpu, c.cpu, wall,
              cpu, verdict.c_str());
}

void printHeader() {
  std::printf("%-34s %8s %8s %8s %8s %8s %8s\n", "", "min wall", "med wall", "min cpu", "med cpu", "wall/x", "cpu/x");
}

int makeTree(const std::string& dir, int files, double totalMb) {
  // Sizes 1 KB * 4096^(x^k) for x spread over [0, 1]: k is chosen so the sizes add up to the total.
  const double target = totalMb * 1024 * 1024;
  auto sizes = [&](double k) {
    std::vector<std::size_t> out;
    for (int i = 0; i < files; ++i) {
      const double x = files == 1 ? 1.0 : static_cast<double>(i) / (files - 1);
      out.push_back(static_cast<std::size_t>(std::llround(1024 * std::pow(4096.0, std::pow(x, k)))));
    }
    return out;
  };
  double lo = 0.01, hi = 100;
  for (int i = 0; i < 100; ++i) {
    const double mid = std::sqrt(lo * hi);
    const auto s = sizes(mid);
    const double sum = static_cast<double>(std::accumulate(s.begin(), s.end(), std::size_t{0}));
    (sum > target ? lo : hi) = mid;
  }
  std::vector<std::size_t> s = sizes(hi);
  std::mt19937_64 random(42);
  std::shuffle(s.begin(), s.end(), random);
  const char* folders[] = {"ui/", "3dmodel/", "effect/", "music/", "scenemap/"};
  std::vector<std::uint64_t> buffer(4u << 20 >> 3);
  std::size_t total = 0;
  for (int i = 0; i < files; ++i) {
    const std::string name = std::string(folders[i % 5]) + "f" + std::to_string(i) + ".abpk";
    fs::create_directories(fs::path(dir + "/" + name).parent_path());
    for (std::size_t w = 0; w < (s[i] + 7) / 8; ++w) buffer[w] = random();
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(s[i]));
    total += s[i];
  }
  std::printf("tree: %d files, %.1f MB, %zu .. %zu bytes\n", files, static_cast<double>(total) / 1048576,
              *std::min_element(s.begin(), s.end()), *std::max_element(s.begin(), s.end()));
  return 0;
}

struct Options {
  std::vector<double> fps;
  int runs = 3;
};

Options parseOptions(int argc, char** argv, int first) {
  Options o;
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--fps" && i + 1 < argc)
      o.fps.push_back(std::atof(argv[++i]));
    else if (a == "--runs" && i + 1 < argc)
      o.runs = std::max(1, std::atoi(argv[++i]));
  }
  if (o.fps.empty()) o.fps = {30, 1000, 0};
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "tree" && argc >= 3) {
    return makeTree(argv[2], argc > 3 ? std::atoi(argv[3]) : 2000, argc > 4 ? std::atof(argv[4]) : 400);
  }
  if (mode == "download" && argc >= 5) {
    const std::string webUrl = argv[2], list = argv[3], out = argv[4];
    const Options o = parseOptions(argc, argv, 5);
    // curl: the same URLs (with their stamps) into a folder, five at a time.
    const std::string config = out + "/curl.cfg";
    {
      std::ofstream cfg(config);
      for (const auto& line : Shell::UpdateResInfo::ParseRemoteList(
               std::string((std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(list))), {}), list)) {
        cfg << "url = \"" << webUrl << "StreamingAssets/" << line.name << "?v=" << line.md5 << "\"\n";
        cfg << "output = \"" << out << "/curl/" << line.name << "\"\n";
      }
    }
    std::vector<Cost> curlRuns;
    std::vector<std::vector<Cost>> ours(o.fps.size());
    for (int r = 0; r < o.runs; ++r) {
      fs::remove_all(out + "/curl");
      curlRuns.push_back(runChild({"curl", "--silent", "--no-progress-meter", "--fail", "--create-dirs", "--parallel",
                                   "--parallel-max", "5", "--config", config}));
      fs::remove_all(out + "/curl");
      for (std::size_t f = 0; f < o.fps.size(); ++f) ours[f].push_back(downloadOnce(webUrl, list, out, o.fps[f]));
    }
    std::printf("\ndownload of %zu files, five in flight (%d runs; seconds)\n", listNames(list).size(), o.runs);
    printHeader();
    printRow("x = curl --parallel-max 5", curlRuns, curlRuns);
    for (std::size_t f = 0; f < o.fps.size(); ++f) {
      const bool paced30 = o.fps[f] == 30, unpaced = o.fps[f] <= 0;
      printRow("DownLoadHelper, " + fpsLabel(o.fps[f]), ours[f], curlRuns, paced30 ? 1.1 : 0,
               paced30 || unpaced ? 1.0 : 0);
    }
    return 0;
  }
  if (mode == "extract" && argc >= 4) {
    const std::string content = fs::absolute(argv[2]).lexically_normal().string(), out = argv[3];
    const Options o = parseOptions(argc, argv, 4);
    std::vector<Cost> cpRuns;
    std::vector<std::vector<Cost>> desktop(o.fps.size()), android(o.fps.size());
    for (int r = 0; r < o.runs; ++r) {
      fs::remove_all(out + "/cp");
      cpRuns.push_back(runChild({"cp", "-r", content, out + "/cp"}));
      fs::remove_all(out + "/cp");
      for (std::size_t f = 0; f < o.fps.size(); ++f) {
        desktop[f].push_back(extractOnce(content, out, o.fps[f], platform::RuntimePlatform::LinuxPlayer));
        android[f].push_back(extractOnce(content, out, o.fps[f], platform::RuntimePlatform::Android));
      }
    }
    std::printf("\nfirst-run extraction of %zu files (%d runs; seconds)\n", listNames(content + "/files.txt").size(),
                o.runs);
    printHeader();
    printRow("x = cp -r", cpRuns, cpRuns);
    for (std::size_t f = 0; f < o.fps.size(); ++f) {
      const double goal = o.fps[f] == 30 ? 1.2 : 0;
      printRow("ExtractHelper, " + fpsLabel(o.fps[f]), desktop[f], cpRuns, goal);
      printRow("AndroidExtractHelper, " + fpsLabel(o.fps[f]), android[f], cpRuns, goal);
    }
    return 0;
  }
  std::cerr << "usage: download_bench tree DIR [FILES] [TOTAL_MB]\n"
               "       download_bench download WEB_URL LIST OUT [--fps N]... [--runs R]\n"
               "       download_bench extract CONTENT OUT [--fps N]... [--runs R]\n";
  return 2;
}
