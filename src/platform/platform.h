// The one place the shell reaches its platform services.
//
// The shell's static records (AppConst, Util, ...) need the device and the engine without
// being handed them, as in a real engine where they are global. A platform implementation
// (the desktop one, or a test fixture) installs its services here before the boot starts and
// clears them when it shuts down. Every pointer stays valid while installed.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class Engine;
class WebClient;
class FileSystem;
struct DeviceInfo;
class Preferences;
class CredentialStore;
class AndroidHost;
class BuildMeta;
class LogSink;
class CrashReporter;
class TapDB;
class AttributionSdk;
class BundleFormat;
class ArabicShaper;
class FileCopier;
class AudioDecoder;
class VideoPlayerFactory;

struct Services {
  Engine* engine = nullptr;
  WebClient* web = nullptr;
  FileSystem* files = nullptr;
  DeviceInfo* device = nullptr;
  Preferences* prefs = nullptr;
  CredentialStore* credentials = nullptr;
  AndroidHost* android = nullptr;
  BuildMeta* meta = nullptr;
  LogSink* log = nullptr;
  // The outside SDKs (sdk_services.h).
  CrashReporter* crashReporter = nullptr;
  TapDB* tapdb = nullptr;
  AttributionSdk* attribution = nullptr;
  // The bundle file format (asset_bundle.h) and the Arabic text shaper (arabic_text.h).
  BundleFormat* bundles = nullptr;
  ArabicShaper* arabic = nullptr;
  // Bulk file copies off the main thread (file_copier.h).
  FileCopier* copier = nullptr;
  // Optional: decodes encoded audio clips (audio.h); without it they play as silence.
  AudioDecoder* audio = nullptr;
  // Optional: makes video players (video.h); without it nothing plays video.
  VideoPlayerFactory* video = nullptr;
};

// Installs (or, with an empty Services, clears) the current services.
void install(const Services& services);
// The installed services; throws std::logic_error when none are installed.
const Services& services();
bool installed();

// Shorthands for the common look-ups; each throws when its service is missing.
Engine& engine();
WebClient& web();
FileSystem& files();
DeviceInfo& device();
Preferences& prefs();
CredentialStore& credentials();
AndroidHost& android();
BuildMeta& meta();
LogSink& log();
CrashReporter& crashReporter();
TapDB& tapdb();
AttributionSdk& attribution();
BundleFormat& bundleFormat();
ArabicShaper& arabicShaper();
FileCopier& copier();

// ---- definitions (header-only: a port keeps them as they are) ----

namespace detail {
inline Services g_services;
inline bool g_installed = false;

template <typename T>
T& require(T* p, const char* what) {
  if (!p) throw std::logic_error(std::string("platform service not installed: ") + what);
  return *p;
}
}  // namespace detail

inline void install(const Services& s) {
  detail::g_services = s;
  detail::g_installed = s.engine || s.web || s.files || s.device || s.prefs || s.credentials || s.android || s.meta ||
                        s.log || s.crashReporter || s.tapdb || s.attribution || s.bundles || s.arabic || s.copier;
}

inline const Services& services() {
  if (!detail::g_installed) throw std::logic_error("platform services are not installed");
  return detail::g_services;
}

inline bool installed() { return detail::g_installed; }

inline Engine& engine() { return detail::require(detail::g_services.engine, "engine"); }
inline WebClient& web() { return detail::require(detail::g_services.web, "web client"); }
inline FileSystem& files() { return detail::require(detail::g_services.files, "file system"); }
inline DeviceInfo& device() { return detail::require(detail::g_services.device, "device info"); }
inline Preferences& prefs() { return detail::require(detail::g_services.prefs, "preferences"); }
inline CredentialStore& credentials() { return detail::require(detail::g_services.credentials, "credential store"); }
inline AndroidHost& android() { return detail::require(detail::g_services.android, "android host"); }
inline BuildMeta& meta() { return detail::require(detail::g_services.meta, "build meta data"); }
inline LogSink& log() { return detail::require(detail::g_services.log, "log sink"); }
inline CrashReporter& crashReporter() {
  return detail::require(detail::g_services.crashReporter, "crash reporter SDK");
}
inline TapDB& tapdb() { return detail::require(detail::g_services.tapdb, "TapDB SDK"); }
inline AttributionSdk& attribution() { return detail::require(detail::g_services.attribution, "attribution SDK"); }
inline BundleFormat& bundleFormat() { return detail::require(detail::g_services.bundles, "bundle format"); }
inline ArabicShaper& arabicShaper() { return detail::require(detail::g_services.arabic, "Arabic shaper"); }
inline FileCopier& copier() { return detail::require(detail::g_services.copier, "file copier"); }
// Null when none is installed (the service is optional).
inline AudioDecoder* audioDecoder() { return detail::g_installed ? detail::g_services.audio : nullptr; }
inline VideoPlayerFactory* videoPlayers() { return detail::g_installed ? detail::g_services.video : nullptr; }

}  // namespace platform
