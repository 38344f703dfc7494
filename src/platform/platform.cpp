/*
 * Holds one process-wide set of service pointers that install() overwrites and the accessors read
 * afresh on each call, throwing std::logic_error when the requested pointer is null.
 */
#include "platform/platform.h"

namespace platform {
namespace {
Services g_services;
bool g_installed = false;

template <typename T>
T& require(T* p, const char* what) {
  if (!p) throw std::logic_error(std::string("platform service not installed: ") + what);
  return *p;
}
}  // namespace

// Replaces the whole set without merging: installing only web after engine leaves engine null.
// Only pointers are copied, so the caller keeps ownership.
void install(const Services& s) {
  g_services = s;
  // One non-null pointer here is enough: with just log set, services() returns while engine()
  // still throws.
  g_installed = s.engine || s.web || s.files || s.device || s.prefs || s.credentials || s.android ||
                s.meta || s.log;
}

const Services& services() {
  if (!g_installed) throw std::logic_error("platform services are not installed");
  return g_services;
}

bool installed() { return g_installed; }

Engine& engine() { return require(g_services.engine, "engine"); }
WebClient& web() { return require(g_services.web, "web client"); }
FileSystem& files() { return require(g_services.files, "file system"); }
DeviceInfo& device() { return require(g_services.device, "device info"); }
Preferences& prefs() { return require(g_services.prefs, "preferences"); }
CredentialStore& credentials() { return require(g_services.credentials, "credential store"); }
AndroidHost& android() { return require(g_services.android, "android host"); }
BuildMeta& meta() { return require(g_services.meta, "build meta data"); }
LogSink& log() { return require(g_services.log, "log sink"); }

}  // namespace platform
