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
  // Through callMethodInto (which defaults to callMethod), with the results filled where
  // they are returned: moving a vector that was just written stalls on its fresh stores.
  std::optional<std::vector<ScriptValue>> results;
  ScriptHost* host = scriptHost();
  if (!host) return results;
  if (!host->callMethodInto(module, func, args, results.emplace())) results.reset();
  return results;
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
