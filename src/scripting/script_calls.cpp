#include "scripting/script_calls.h"

#include <atomic>

namespace Shell {

namespace {
// Atomic only so that a stray read off the main thread is not a data race; the host itself
// is used on the main thread.
std::atomic<ScriptHost*> g_host{nullptr};
}  // namespace

void setScriptHost(ScriptHost* host) { g_host.store(host, std::memory_order_release); }

ScriptHost* scriptHost() { return g_host.load(std::memory_order_acquire); }

namespace Util {

std::optional<std::vector<ScriptValue>> CallMethod(const std::string& module, const std::string& func,
                                                   const std::vector<ScriptValue>& args) {
  ScriptHost* host = scriptHost();
  if (!host) return std::nullopt;
  return host->callMethod(module, func, args);
}

bool CallMethod(std::string_view module, std::string_view func, const std::vector<ScriptValue>& args,
                std::vector<ScriptValue>& results) {
  ScriptHost* host = scriptHost();
  if (!host) {
    results.clear();
    return false;
  }
  return host->callMethodInto(module, func, args, results);
}

}  // namespace Util
}  // namespace Shell
