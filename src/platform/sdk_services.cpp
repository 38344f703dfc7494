/*
 * Keeps one process-wide set of SDK pointers and hands each out as a reference, throwing
 * std::logic_error when it is null.
 */
#include "platform/sdk_services.h"

#include <stdexcept>

namespace platform {
namespace {
SdkServices g_sdk;
bool g_sdkInstalled = false;

template <typename T>
T& require(T* p, const char* what) {
  if (!p)
    throw std::logic_error(std::string("SDK not installed: ") + what +
                           " (install the device's SDKs, or platform::DesktopSdk on the desktop, before the boot)");
  return *p;
}
}  // namespace

void installSdk(const SdkServices& services) {
  // Replaces the whole set and copies only pointers, so the SDK objects must outlive their use.
  g_sdk = services;
  // One SDK is enough, so sdk() may return a set with null members; installing an all-null set
  // makes it throw again.
  g_sdkInstalled = services.crashReporter || services.tapdb || services.attribution;
}

bool sdkInstalled() { return g_sdkInstalled; }

const SdkServices& sdk() {
  if (!g_sdkInstalled)
    throw std::logic_error("no SDKs are installed (install the device's SDKs, or platform::DesktopSdk on the desktop)");
  return g_sdk;
}

CrashReporter& crashReporter() { return require(g_sdk.crashReporter, "crash reporter"); }
TapDB& tapdb() { return require(g_sdk.tapdb, "TapDB"); }
AttributionSdk& attribution() { return require(g_sdk.attribution, "attribution SDK"); }

}  // namespace platform
