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

}  // namespace platform
