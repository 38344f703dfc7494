/*
 * Turns the platform's purchase result into a script event queued through NetworkManager. The
 * order id must be in the preferences under the product id before the result arrives; otherwise a
 * successful purchase raises neither event.
 */
#include "services/purchaser.h"

#include <exception>

#include "boot/util_log.h"
#include "json/my_json.h"
#include "net/network_manager.h"
#include "platform/platform.h"
#include "platform/preferences.h"

namespace Shell {

PurchaserNew::~PurchaserNew() {
  // An older component destroyed after a newer one was created must not clear the newer one's
  // entry.
  if (Instance == this) Instance = nullptr;
}

bool PurchaserNew::onMessage(const std::string& method, const std::string& text) {
  if (method != "PurchasingCall") return false;
  PurchasingCall(text);
  return true;
}

void PurchaserNew::PurchasingCall(const std::string& jsonStr) {
  // Stays null when parsing throws, so bad text ends in the failed event below.
  JsonNodePtr root;
  try {
    root = MyJson::Parse(jsonStr);
  } catch (const std::exception& e) {
    Util::LogError(std::string("PurchasingCall: ") + e.what());
  }
  const bool isObject = root && root->type() == jsontype::Object;
  const JsonNodePtr result = isObject && root->HaveDictItem("result") ? root->GetDictItem("result") : JsonNodePtr();
  if (!result || result->type() != jsontype::Value_String || result->AsString() != "success") {
    NetworkManager::AddEvent(kEventFailed, "{}");
    return;
  }
  const JsonNodePtr product = root->HaveDictItem("productId") ? root->GetDictItem("productId") : JsonNodePtr();
  const std::string productId = product && product->type() == jsontype::Value_String ? product->AsString() : "";
  const std::string orderId = platform::prefs().getString(productId);
  Util::Log("PurchasingCall:" + productId + "_" + orderId);
  if (orderId.empty()) return;
  // With "A7" stored under "p1", a success for "p1" goes out as the same JSON plus "orderId":"A7".
  root->SetDictValue("orderId", std::string_view(orderId));
  std::string text;
  root->ConvertToString(text);
  NetworkManager::AddEvent(kEventSucceeded, text);
}

}  // namespace Shell
