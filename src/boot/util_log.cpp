#include "boot/util_log.h"

#include <fmt/format.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "boot/app_const.h"
#include "boot/error_log.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log_sink.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "services/log_viewer.h"

namespace Shell::Util {

namespace {

using platform::LogLevel;

// The engine's time belongs to the main thread (the one that runs the frames, which is the
// thread that started the process). Lines logged there read the frame number directly and
// leave it here, so lines from other threads carry the latest frame number the main thread
// saw instead of racing with the frame loop.
const std::thread::id g_mainThread = std::this_thread::get_id();
std::atomic<long long> g_lastFrame{0};

long long currentFrame() {
  if (std::this_thread::get_id() != g_mainThread) return g_lastFrame.load(std::memory_order_relaxed);
  long long frame = 0;
  if (platform::installed() && platform::services().engine) frame = platform::engine().time().frameCount;
  g_lastFrame.store(frame, std::memory_order_relaxed);
  return frame;
}

void write(LogLevel level, std::string_view line) {
  if (!platform::installed()) return;
  platform::LogSink* sink = platform::services().log;
  if (sink) sink->write(level, line);
}

void writeFormatted(LogLevel level, std::string_view format, const std::vector<std::string>& args) {
  std::string text;
  try {
    text = FormatComposite(format, args);
  } catch (const std::invalid_argument& e) {
    // A bad format must not take the caller down with it; keep the text and say why.
    text = fmt::format("{} [{}]", format, e.what());
  }
  write(level, text);
}

}  // namespace

std::string FormatComposite(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  const std::size_t n = format.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = format[i];
    if (c == '}') {
      if (i + 1 < n && format[i + 1] == '}') {
        out += '}';
        ++i;
        continue;
      }
      throw std::invalid_argument(fmt::format("format error: unmatched '}}' at {}", i));
    }
    if (c != '{') {
      out += c;
      continue;
    }
    if (i + 1 < n && format[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    // {index[,alignment][:formatString]}
    const std::size_t close = format.find('}', i + 1);
    if (close == std::string_view::npos) {
      throw std::invalid_argument(fmt::format("format error: unclosed '{{' at {}", i));
    }
    std::string_view item = format.substr(i + 1, close - i - 1);
    if (auto colon = item.find(':'); colon != std::string_view::npos) item = item.substr(0, colon);  // texts ignore it
    std::string_view indexText = item;
    long long alignment = 0;
    if (auto comma = item.find(','); comma != std::string_view::npos) {
      indexText = item.substr(0, comma);
      std::string alignText(item.substr(comma + 1));
      std::size_t used = 0;
      try {
        alignment = std::stoll(alignText, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used == 0 || used != alignText.size()) {
        throw std::invalid_argument(fmt::format("format error: bad alignment in '{{{}}}'", item));
      }
    }
    while (!indexText.empty() && indexText.back() == ' ') indexText.remove_suffix(1);
    if (indexText.empty() || indexText.find_first_not_of("0123456789") != std::string_view::npos ||
        indexText.size() > 9) {
      throw std::invalid_argument(fmt::format("format error: '{{{}}}' is not a numbered placeholder", item));
    }
    const std::size_t index = std::stoul(std::string(indexText));
    if (index >= args.size()) {
      throw std::invalid_argument(
          fmt::format("format error: placeholder {{{}}} but only {} argument(s) given", index, args.size()));
    }
    const std::string& arg = args[index];
    const std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
    const std::size_t pad = width > arg.size() ? width - arg.size() : 0;
    if (alignment > 0) out.append(pad, ' ');
    out += arg;
    if (alignment < 0) out.append(pad, ' ');
    i = close;
  }
  return out;
}

void Log(std::string_view str) {
  if (!EnableLog.load(std::memory_order_relaxed)) return;
  write(LogLevel::Log, fmt::format("{} {}", currentFrame(), str));
}

void LogWarning(std::string_view str) {
  if (!EnableLogWarning.load(std::memory_order_relaxed)) return;
  write(LogLevel::Warning, str);
}

void LogError(std::string_view str) {
  if (!EnableLogError.load(std::memory_order_relaxed)) return;
  write(LogLevel::Error, str);
}

void LogFormat(std::string_view format, const std::vector<std::string>& args) {
  if (!EnableLogWarning.load(std::memory_order_relaxed)) return;
  writeFormatted(LogLevel::Log, format, args);
}

void LogWarningFormat(std::string_view format, const std::vector<std::string>& args) {
  if (!EnableLogWarning.load(std::memory_order_relaxed)) return;
  writeFormatted(LogLevel::Warning, format, args);
}

void LogErrorFormat(std::string_view format, const std::vector<std::string>& args) {
  if (!EnableLogError.load(std::memory_order_relaxed)) return;
  writeFormatted(LogLevel::Error, format, args);
}

void ForceLog(std::string_view str) {
  std::string line;
  line.reserve(9 + str.size());
  line += "ForceLog:";
  line += str;
  write(LogLevel::Log, line);
}

void LogOnScreen(std::string_view mes) {
  std::string line;
  line.reserve(12 + mes.size());
  line += "LogOnScreen:";
  line += mes;
  ForceLog(line);
}

}  // namespace Shell::Util

// ---- on-screen aids ----

namespace Shell::Util {

namespace {
std::weak_ptr<platform::GameObject> g_reporter;  // main thread only
}  // namespace

void LogEnable(bool b) {
  if (ErrorLog::Instance) ErrorLog::Instance->SetEnable(b);
}

platform::GameObject* ReporterObject() {
  auto reporter = g_reporter.lock();
  if (!reporter || reporter->destroyed()) return nullptr;
  return reporter.get();
}

void CheckShowReport() {
  Log("in CheckShowReport");
  if (ReporterObject()) return;
  const bool editor =
      platform::installed() && platform::services().device && platform::isEditor(platform::device().platform);
  if (AppConst::GetMetaValueInt("enableReporter") != 1 && !AppConst::enableReporter && !editor) return;
  std::optional<platform::ObjectDesc> desc = LogViewer::LoadTemplate();
  if (!desc) {
    ForceLog("load reporter failed.");
    return;
  }
  ForceLog("load reporter success.");
  platform::GameObject* reporter = platform::engine().scene().instantiate(*desc);
  reporter->setName(desc->name);
  for (LogViewer* viewer : reporter->getComponentsInChildren<LogViewer>(true)) viewer->dontDestroyOnLoad = true;
  reporter->setActive(true);
  g_reporter = reporter->weak();
}

}  // namespace Shell::Util
