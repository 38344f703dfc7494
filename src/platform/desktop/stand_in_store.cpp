/*
 * Plays a shop's part by answering host calls from a list of purchases kept in memory and mirrored
 * in a JSON file. The constructor reads that file and then installs lambdas on the host. A buy
 * request goes through pay(), which either sends a refusal or appends a record, saves it and sends
 * a signed message; consume() later flags that record as used. Used records stay in the list, so
 * it serves as history as well as the source for redelivery. The lambdas hold this and the
 * destructor calls the host, so the host must outlive the store.
 */
#include "platform/desktop/stand_in_store.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/desktop/atomic_file.h"
#include "platform/desktop/stand_in_android_host.h"

namespace platform {

namespace {

using nlohmann::json;

// An absent member gives the fallback, but a present one must be a text: {"signingKey": null}
// throws instead of taking the default.
std::string textMember(const json& object, const char* name, const std::string& fallback) {
  if (!object.contains(name)) return fallback;
  if (!object[name].is_string())
    throw std::invalid_argument(std::string("store scenario: \"") + name + "\" must be a text");
  return object[name].get<std::string>();
}

}  // namespace

StoreScenario StoreScenario::parse(const std::string& text) {
  // With exceptions turned off, malformed text yields a discarded value. That is not an object, so
  // the next check refuses bad syntax and a top-level array alike.
  const json root = json::parse(text, nullptr, false);
  if (!root.is_object()) throw std::invalid_argument("store scenario: not a JSON object");
  StoreScenario scenario;
  // Unknown names are refused so that a misspelling such as "outcome" fails at once instead of
  // quietly leaving the default in force.
  for (const auto& [key, value] : root.items()) {
    if (key != "products" && key != "outcomes" && key != "signingKey" && key != "orderPrefix")
      throw std::invalid_argument("store scenario: unknown member \"" + key + "\"");
  }
  if (root.contains("products")) {
    if (!root["products"].is_array())
      throw std::invalid_argument("store scenario: \"products\" must be a list of texts");
    for (const auto& sku : root["products"]) {
      if (!sku.is_string()) throw std::invalid_argument("store scenario: \"products\" must be a list of texts");
      scenario.products.push_back(sku.get<std::string>());
    }
  }
  if (root.contains("outcomes")) {
    if (!root["outcomes"].is_object()) throw std::invalid_argument("store scenario: \"outcomes\" must be an object");
    for (const auto& [sku, outcome] : root["outcomes"].items()) {
      const std::string o = outcome.is_string() ? outcome.get<std::string>() : "";
      if (o != "verify" && o != "cancel" && o != "pending")
        throw std::invalid_argument("store scenario: outcomes." + sku +
                                    " must be \"verify\", \"cancel\" or \"pending\"");
      // The sku is not compared with "products". When that list is not empty, an outcome for an
      // unlisted sku parses but has no effect, because pay() checks the list first.
      scenario.outcomes[sku] = o;
    }
  }
  // Passing the field's present value as fallback keeps the defaults in one place, the struct
  // itself.
  scenario.signingKey = textMember(root, "signingKey", scenario.signingKey);
  scenario.orderPrefix = textMember(root, "orderPrefix", scenario.orderPrefix);
  return scenario;
}

StandInStore::StandInStore(StandInAndroidHost& host, std::string stateFile, StoreScenario scenario)
    : host_(host), stateFile_(std::move(stateFile)), scenario_(std::move(scenario)) {
  // Comes before the first onCall: a damaged file throws here, and the destructor does not run for
  // a half-built object, so replies installed earlier would stay on the host with a dangling this.
  load();
  host_.onCall("GoogleIabSetup", [this](const HostCall&) {
    // Set before the redelivery, so whoever receives those messages already finds the field true.
    host_.setField("IabSetupSuccess", "true");
    for (const StorePurchase& p : purchases_)
      if (!p.consumed) send(verifyMessage(p));
    return std::string();
  });
  for (const char* method : {"InitUseData", "InitProductList", "InitSubsList"}) {
    // The name is captured by value; it points to a string literal, so it stays valid after the
    // loop. A repeated call overwrites the text kept under that name.
    host_.onCall(method, [this, method](const HostCall& call) {
      init_[method] = call.args.empty() ? "" : call.args.front();
      return std::string();
    });
  }
  // Both kinds of purchase share pay(), so a subscription also counts as owned until it is
  // consumed.
  for (const char* method : {"PayForProduct", "PayForSubscription"}) {
    host_.onCall(method, [this](const HostCall& call) {
      pay(call.args.size() > 0 ? call.args[0] : "", call.args.size() > 1 ? call.args[1] : "");
      return std::string();
    });
  }
  // Play Games sign-in: always succeeds with the stand-in player.
  host_.onCall("loginInit", [](const HostCall&) { return std::string(); });
  host_.onCall("signIn", [this](const HostCall&) {
    host_.sendMessage("GameManager", "GoogleLoginBack", "stand-in-player");
    return std::string();
  });
  host_.onCall("PaySuccessfulForItem", [this](const HostCall& call) {
    consume(call.args.empty() ? "" : call.args.front());
    return std::string();
  });
}

StandInStore::~StandInStore() {
  // An empty handler replaces each reply. A method newly answered in the constructor must be added
  // to kMethods too, or its lambda would outlive the store.
  for (const char* method : kMethods) host_.onCall(method, {});
}

std::string StandInStore::sign(const std::string& key, const std::string& orderId, const std::string& productId,
                               const std::string& purchaseToken) {
  // Field order and separator are part of the signature: a checker that joins the same fields
  // differently gets another digest.
  const std::string data = orderId + "|" + productId + "|" + purchaseToken;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), digest, &length))
    throw std::runtime_error("stand-in store: HMAC failed");
  std::string hex;
  // Two hex digits and the terminating null. The padding in the format keeps a byte of 10 as "0a",
  // so the 32 bytes of SHA-256 give 64 characters.
  char byte[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}

// The checks run in a fixed order: owned, then not sold, then the scripted outcome. An unconsumed
// purchase from an earlier run is therefore reported as owned even if the scenario now says
// "cancel" for it. Only the "verify" path changes the list or uses up an order number.
void StandInStore::pay(const std::string& sku, const std::string& payload) {
  for (const StorePurchase& p : purchases_) {
    if (p.productId == sku && !p.consumed) {
      send(json{{"cmd", "ANDROID_MESSAGE_OWNED"}, {"productId", sku}, {"orderId", p.orderId}}.dump());
      return;
    }
  }
  if (!scenario_.products.empty() &&
      std::find(scenario_.products.begin(), scenario_.products.end(), sku) == scenario_.products.end()) {
    send(json{{"cmd", "ANDROID_MESSAGE_UNAVAILABLE"}, {"productId", sku}, {"developerPayload", payload}}.dump());
    return;
  }
  const auto it = scenario_.outcomes.find(sku);
  const std::string outcome = it == scenario_.outcomes.end() ? "verify" : it->second;
  if (outcome != "verify") {
    const std::string cmd = outcome == "cancel" ? "ANDROID_MESSAGE_CANCEL" : "ANDROID_MESSAGE_PENDING";
    send(json{{"cmd", cmd}, {"productId", sku}, {"developerPayload", payload}}.dump());
    return;
  }
  char number[16];
  // With nextOrder_ at 1 this gives "0001", hence order "GPA.0001" under the default prefix and
  // token "token-0001". Four digits is a minimum width: 10000 is written in full.
  std::snprintf(number, sizeof number, "%04d", nextOrder_++);
  StorePurchase purchase{scenario_.orderPrefix + number, sku, payload, "token-" + std::string(number), false};
  purchases_.push_back(purchase);
  save();  // bought before the game hears of it, as with the real store
  send(verifyMessage(purchase));
}

// Takes the first open record in purchase order. Since pay() refuses a sku that is still open, it
// adds no second one. Consuming the same purchase twice ends in the failure message.
void StandInStore::consume(const std::string& sku) {
  for (StorePurchase& p : purchases_) {
    if (p.productId == sku && !p.consumed) {
      p.consumed = true;
      save();
      send(json{{"cmd", "ANDROID_MESSAGE_CONSUMED"}, {"productId", sku}, {"orderId", p.orderId}}.dump());
      return;
    }
  }
  send(json{{"cmd", "ANDROID_MESSAGE_CONSUME_FAILED"}, {"productId", sku}}.dump());
}

std::string StandInStore::verifyMessage(const StorePurchase& p) const {
  // The signature is computed for each message and not stored, so a purchase redelivered from an
  // older state file is signed with the present scenario's key.
  return json{{"cmd", "ANDROID_MESSAGE_VERIFY"},
              {"orderId", p.orderId},
              {"productId", p.productId},
              {"developerPayload", p.developerPayload},
              {"purchaseToken", p.purchaseToken},
              {"signature", sign(scenario_.signingKey, p.orderId, p.productId, p.purchaseToken)}}
      .dump();
}

void StandInStore::send(const std::string& text) { host_.sendMessage("GameManager", "AndroidToLua", text); }

void StandInStore::load() {
  std::ifstream in(stateFile_, std::ios::binary);
  // A file that cannot be opened counts as a first run: no purchases, numbering from 1. One that
  // opens but is empty is refused below.
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  const json root = json::parse(text.str(), nullptr, false);
  if (!root.is_object() || !root.contains("purchases") || !root["purchases"].is_array() ||
      !root.contains("nextOrder") || !root["nextOrder"].is_number_integer())
    throw std::runtime_error("stand-in store: " + stateFile_ + " is damaged");
  nextOrder_ = root["nextOrder"].get<int>();
  for (const json& p : root["purchases"]) {
    // Absent members take these defaults; without "consumed" a purchase counts as open and is
    // delivered again.
    purchases_.push_back({p.value("orderId", ""), p.value("productId", ""), p.value("developerPayload", ""),
                          p.value("purchaseToken", ""), p.value("consumed", false)});
  }
}

// Rewrites the whole list after each change. The counter is stored with it so that order ids go on
// across runs: after orders 1 and 2 the file holds 3.
void StandInStore::save() const {
  json list = json::array();
  for (const StorePurchase& p : purchases_) {
    list.push_back({{"orderId", p.orderId},
                    {"productId", p.productId},
                    {"developerPayload", p.developerPayload},
                    {"purchaseToken", p.purchaseToken},
                    {"consumed", p.consumed}});
  }
  // Mode 0600 lets only the file's owner read and write it.
  writeFileAtomically(stateFile_, json{{"nextOrder", nextOrder_}, {"purchases", list}}.dump(1), 0600);
}

}  // namespace platform
