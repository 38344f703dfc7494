// Facts about the device and the installed application, as an engine reports them.
//
// Plain data: the runner (or a test) fills it before the boot starts, and the shell reads it.
#pragma once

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

  std::string appVersion;      // e.g. "1.0.3"
  std::string appIdentifier;   // e.g. "com.example.game"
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

}  // namespace platform
