#include "resources/util_paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/device.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/util_files.h"

namespace Shell::Util {

namespace {

using platform::RuntimePlatform;

// AppConst::AppName is a constant, so its folder name is worked out once.
const std::string& lowerAppName() {
  static const std::string name = [] {
    std::string lower = AppConst::AppName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
  }();
  return name;
}

// A folder holding at least one entry.
bool hasEntries(const std::string& folder) {
  const platform::FileSystem& files = platform::files();
  if (!files.isDirectory(folder)) return false;
  try {
    return !files.list(folder).empty();
  } catch (const platform::IoError&) {
    return false;
  }
}

}  // namespace

void AppendDataPath(std::string& out) {
  const platform::DeviceInfo& device = platform::device();
  const RuntimePlatform p = device.platform;
  if (platform::isMobile(p)) {
    if (dataPath.empty()) dataPath = device.persistentDataPath + "/" + lowerAppName() + "/";
    out += dataPath;
    return;
  }
  if (p == RuntimePlatform::OSXEditor) {
    const std::size_t slash = device.dataPath.rfind('/');
    if (slash != std::string::npos) out.append(device.dataPath, 0, slash + 1);
    out += lowerAppName();
    out += '/';
    return;
  }
  if (AppConst::Environment() == PlatformConfig::gameroom) {
    out += device.streamingAssetsPath;
    out += '/';
    return;
  }
  if (platform::isEditor(p)) {
    out += device.dataPath;
    out += "/StreamingAssets/";
    return;
  }
  if (p == RuntimePlatform::WindowsPlayer) {
    out += "c:/";
  } else {
    // On Linux and macOS "c:/" would be a folder named "c:" under whatever the working
    // directory happens to be; keep the data beside the other per-installation files.
    out += device.persistentDataPath;
    out += '/';
  }
  out += lowerAppName();
  out += '/';
}

std::string DataPath() {
  std::string path;
  AppendDataPath(path);
  return path;
}

std::string GetRelativePath() {
  const platform::DeviceInfo& device = platform::device();
  if (platform::isEditor(device.platform)) {
    std::string cwd = device.temporaryCachePath;
    std::replace(cwd.begin(), cwd.end(), '\\', '/');
    return "file://" + cwd + "/Assets/StreamingAssets/";
  }
  if (platform::isMobile(device.platform)) return "file://" + DataPath();
  return "file://" + device.streamingAssetsPath + "/";
}

std::string AppContentPath() {
  const platform::DeviceInfo& device = platform::device();
  switch (device.platform) {
    case RuntimePlatform::IPhonePlayer:
      return device.dataPath + "/Raw/";
    case RuntimePlatform::Android:
      return "jar:file://" + device.dataPath + "!/assets/";
    default:
      return device.dataPath + "/StreamingAssets/";
  }
}

std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string GetFileText(const std::string& path) { return platform::files().readText(path); }

std::int32_t CheckRuntimeFile() {
  const platform::DeviceInfo& device = platform::device();
  if (!platform::isEditor(device.platform)) return 0;
  const std::string content = device.dataPath + "/StreamingAssets/";
  if (!hasEntries(content) || !Exists(content + "files.txt")) return -1;
  if (!hasEntries(AppConst::FrameworkRoot() + std::string(kGeneratedBindingsDir))) return -2;
  return 0;
}

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One pass over the name: forbidden bytes, ".." segments, and whether any segment names
// something other than the folder itself.
bool isSafeAsItStands(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  bool namesSomething = false;
  std::size_t segmentStart = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    const char c = i < name.size() ? name[i] : '/';
    if (c == '\\' || c == '|' || c == '\r' || c == '\n' || c == '\0') return false;
    if (c != '/') continue;
    const std::string_view segment = name.substr(segmentStart, i - segmentStart);
    if (segment == "..") return false;
    if (!segment.empty() && segment != ".") namesSomething = true;
    segmentStart = i + 1;
  }
  return namesSomething;
}

}  // namespace

bool IsSafeResourceName(std::string_view name) {
  // A leading byte-order mark would be dropped from the first line when the list is read
  // again, so the name could not come back as written.
  if (name.starts_with("\xEF\xBB\xBF")) return false;
  std::string_view trimmed = name;
  while (!trimmed.empty() && isSpace(trimmed.front())) trimmed.remove_prefix(1);
  while (!trimmed.empty() && isSpace(trimmed.back())) trimmed.remove_suffix(1);
  return isSafeAsItStands(name) && (trimmed.size() == name.size() || isSafeAsItStands(trimmed));
}

std::string PrintableName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\x{:02X}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<std::string> ResolveResourcePath(std::string_view root, std::string_view name) {
  if (!IsSafeResourceName(name)) {
    LogRefusedName(name, "");
    return std::nullopt;
  }
  std::string path(root);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

namespace {
thread_local RefusedNameSummary* currentSummary = nullptr;
}  // namespace

RefusedNameSummary::RefusedNameSummary(std::string source) : source_(std::move(source)), outer_(currentSummary) {
  if (!outer_) currentSummary = this;
}

RefusedNameSummary::~RefusedNameSummary() {
  if (outer_) return;
  currentSummary = nullptr;
  if (refused_ <= kShown) return;
  try {
    LogError(fmt::format("{}: ... {} more refused names", source_, refused_ - kShown));
  } catch (...) {
    // A destructor must not throw; the names shown already tell the story.
  }
}

bool RefusedNameSummary::Admit() {
  if (!currentSummary) return true;
  return ++currentSummary->refused_ <= kShown;
}

void LogRefusedName(std::string_view name, std::string_view where) {
  if (!RefusedNameSummary::Admit()) return;
  LogError(
      fmt::format("{}{}resource name refused: \"{}\" is absolute, has a \"..\" segment, a backslash, "
                  "NUL, \"|\", a line break or a leading byte-order mark, or names no file: it cannot stand for a file "
                  "inside the data folder "
                  "(damaged or forged resource list?)",
                  where, where.empty() ? "" : ": ", PrintableName(name)));
}

void ResetPaths() { dataPath.clear(); }

}  // namespace Shell::Util
