// Facts about the device and the installed application, as an engine reports them.
//
// Plain data: the runner (or a test) fills it before the boot starts, and the shell reads it.
#pragma once

#include <array>
#include <utility>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The engine's platform codes. The shell tells apart Android, iOS, desktop players and the
// editor; use the helpers below rather than listing values.
enum class RuntimePlatform {
  Android,
  IPhonePlayer,
  LinuxPlayer,
  WindowsPlayer,
  OSXPlayer,
  LinuxEditor,
  WindowsEditor,
  OSXEditor,
};

bool isEditor(RuntimePlatform p);
bool isMobile(RuntimePlatform p);  // Android or iOS

// The engine's device languages. The numbers are the engine's language numbers, which the
// shell reports as they are (Unknown is 42).
enum class SystemLanguage : int {
  Afrikaans = 0,
  Arabic = 1,
  Basque = 2,
  Belarusian = 3,
  Bulgarian = 4,
  Catalan = 5,
  Chinese = 6,
  Czech = 7,
  Danish = 8,
  Dutch = 9,
  English = 10,
  Estonian = 11,
  Faroese = 12,
  Finnish = 13,
  French = 14,
  German = 15,
  Greek = 16,
  Hebrew = 17,
  Hungarian = 18,
  Icelandic = 19,
  Indonesian = 20,
  Italian = 21,
  Japanese = 22,
  Korean = 23,
  Latvian = 24,
  Lithuanian = 25,
  Norwegian = 26,
  Polish = 27,
  Portuguese = 28,
  Romanian = 29,
  Russian = 30,
  SerboCroatian = 31,
  Slovak = 32,
  Slovenian = 33,
  Spanish = 34,
  Swedish = 35,
  Thai = 36,
  Turkish = 37,
  Ukrainian = 38,
  Vietnamese = 39,
  ChineseSimplified = 40,
  ChineseTraditional = 41,
  Unknown = 42,
};

enum class NetworkReachability {
  NotReachable,
  ViaCarrierDataNetwork,
  ViaLocalAreaNetwork,
};

// Enum names as the engine spells them ("ChineseSimplified", "IPhonePlayer",
// "ViaLocalAreaNetwork"). fromString ignores letter case and answers false (leaving out
// unchanged) for an unknown name.
std::string_view toString(SystemLanguage language);
std::string_view toString(RuntimePlatform platform);
std::string_view toString(NetworkReachability reachability);
bool fromString(std::string_view text, SystemLanguage& out);
bool fromString(std::string_view text, RuntimePlatform& out);
bool fromString(std::string_view text, NetworkReachability& out);
// ASCII letters compared without case (the comparison fromString uses).
bool equalsIgnoringCase(std::string_view a, std::string_view b);

struct DeviceInfo {
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  SystemLanguage language = SystemLanguage::English;
  NetworkReachability reachability = NetworkReachability::ViaLocalAreaNetwork;

  int screenWidth = 1334;
  int screenHeight = 750;
  float screenDpi = 96;

  std::string appVersion;     // e.g. "1.0.3"
  std::string appIdentifier;  // e.g. "com.example.game"
  std::string productName;

  // The four base folders, without a trailing "/".
  std::string persistentDataPath;   // writable, survives updates
  std::string dataPath;             // installation data (on Android the package file)
  std::string streamingAssetsPath;  // packaged content; on Android "jar:file://<apk>!/assets"
  std::string temporaryCachePath;   // the working directory

  std::string deviceModel;
  std::string deviceUniqueIdentifier;
  std::string operatingSystem;  // e.g. "Android OS 13 / API-33"
  int systemMemorySizeMb = 0;
};

// ---- definitions (header-only: a port keeps them as they are) ----

namespace detail {

template <typename E, std::size_t N>
using NameTable = std::array<std::pair<E, std::string_view>, N>;

inline constexpr NameTable<SystemLanguage, 43> kLanguages{{
    {SystemLanguage::Afrikaans, "Afrikaans"},
    {SystemLanguage::Arabic, "Arabic"},
    {SystemLanguage::Basque, "Basque"},
    {SystemLanguage::Belarusian, "Belarusian"},
    {SystemLanguage::Bulgarian, "Bulgarian"},
    {SystemLanguage::Catalan, "Catalan"},
    {SystemLanguage::Chinese, "Chinese"},
    {SystemLanguage::Czech, "Czech"},
    {SystemLanguage::Danish, "Danish"},
    {SystemLanguage::Dutch, "Dutch"},
    {SystemLanguage::English, "English"},
    {SystemLanguage::Estonian, "Estonian"},
    {SystemLanguage::Faroese, "Faroese"},
    {SystemLanguage::Finnish, "Finnish"},
    {SystemLanguage::French, "French"},
    {SystemLanguage::German, "German"},
    {SystemLanguage::Greek, "Greek"},
    {SystemLanguage::Hebrew, "Hebrew"},
    {SystemLanguage::Hungarian, "Hungarian"},
    {SystemLanguage::Icelandic, "Icelandic"},
    {SystemLanguage::Indonesian, "Indonesian"},
    {SystemLanguage::Italian, "Italian"},
    {SystemLanguage::Japanese, "Japanese"},
    {SystemLanguage::Korean, "Korean"},
    {SystemLanguage::Latvian, "Latvian"},
    {SystemLanguage::Lithuanian, "Lithuanian"},
    {SystemLanguage::Norwegian, "Norwegian"},
    {SystemLanguage::Polish, "Polish"},
    {SystemLanguage::Portuguese, "Portuguese"},
    {SystemLanguage::Romanian, "Romanian"},
    {SystemLanguage::Russian, "Russian"},
    {SystemLanguage::SerboCroatian, "SerboCroatian"},
    {SystemLanguage::Slovak, "Slovak"},
    {SystemLanguage::Slovenian, "Slovenian"},
    {SystemLanguage::Spanish, "Spanish"},
    {SystemLanguage::Swedish, "Swedish"},
    {SystemLanguage::Thai, "Thai"},
    {SystemLanguage::Turkish, "Turkish"},
    {SystemLanguage::Ukrainian, "Ukrainian"},
    {SystemLanguage::Vietnamese, "Vietnamese"},
    {SystemLanguage::ChineseSimplified, "ChineseSimplified"},
    {SystemLanguage::ChineseTraditional, "ChineseTraditional"},
    {SystemLanguage::Unknown, "Unknown"},
}};

inline constexpr NameTable<RuntimePlatform, 8> kPlatforms{{
    {RuntimePlatform::Android, "Android"},
    {RuntimePlatform::IPhonePlayer, "IPhonePlayer"},
    {RuntimePlatform::LinuxPlayer, "LinuxPlayer"},
    {RuntimePlatform::WindowsPlayer, "WindowsPlayer"},
    {RuntimePlatform::OSXPlayer, "OSXPlayer"},
    {RuntimePlatform::LinuxEditor, "LinuxEditor"},
    {RuntimePlatform::WindowsEditor, "WindowsEditor"},
    {RuntimePlatform::OSXEditor, "OSXEditor"},
}};

inline constexpr NameTable<NetworkReachability, 3> kReachability{{
    {NetworkReachability::NotReachable, "NotReachable"},
    {NetworkReachability::ViaCarrierDataNetwork, "ViaCarrierDataNetwork"},
    {NetworkReachability::ViaLocalAreaNetwork, "ViaLocalAreaNetwork"},
}};

template <typename E, std::size_t N>
inline std::string_view nameIn(const NameTable<E, N>& table, E value) {
  for (const auto& [v, n] : table)
    if (v == value) return n;
  return {};
}

template <typename E, std::size_t N>
inline bool parseIn(const NameTable<E, N>& table, std::string_view text, E& out) {
  for (const auto& [v, n] : table) {
    if (equalsIgnoringCase(n, text)) {
      out = v;
      return true;
    }
  }
  return false;
}

}  // namespace detail

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

inline bool isEditor(RuntimePlatform p) {
  return p == RuntimePlatform::LinuxEditor || p == RuntimePlatform::WindowsEditor || p == RuntimePlatform::OSXEditor;
}

inline bool isMobile(RuntimePlatform p) { return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer; }

inline std::string_view toString(SystemLanguage language) { return detail::nameIn(detail::kLanguages, language); }
inline std::string_view toString(RuntimePlatform platform) { return detail::nameIn(detail::kPlatforms, platform); }
inline std::string_view toString(NetworkReachability reachability) {
  return detail::nameIn(detail::kReachability, reachability);
}

inline bool fromString(std::string_view text, SystemLanguage& out) {
  return detail::parseIn(detail::kLanguages, text, out);
}
inline bool fromString(std::string_view text, RuntimePlatform& out) {
  return detail::parseIn(detail::kPlatforms, text, out);
}
inline bool fromString(std::string_view text, NetworkReachability& out) {
  return detail::parseIn(detail::kReachability, text, out);
}

}  // namespace platform
