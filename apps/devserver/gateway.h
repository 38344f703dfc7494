// The gateway half: answers the shell's status request
//   GET <anything>/api/v1/server/status/?cc=<environment code>&lang=<language>
// with a MessagePack map whose member "d" is the status document configured for that code and
// language (see FindStatusDocument for the lookup order), plus the configured other members.
// Faults (delay, http_error, not_msgpack, missing_d) are decided per request from the seed.
// Any path prefix is accepted because the shell's gateway address may carry one ("/appz/").
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "config.h"
#include "faults.h"
#include "request_log.h"

namespace httplib {
class Server;
}

namespace devserver {

// The fallback key on both levels of the status table.
inline const std::string kAnyKey = "*";

// The entry for (cc, lang), trying in this order: [cc][lang], [cc]["*"], ["*"][lang],
// ["*"]["*"]. Null when none of them exists.
template <class Table>
const typename Table::mapped_type::mapped_type* FindStatusDocument(const Table& table, const std::string& cc,
                                                                   const std::string& lang) {
  for (const std::string* c : {&cc, &kAnyKey}) {
    auto byCc = table.find(*c);
    if (byCc == table.end()) continue;
    for (const std::string* l : {&lang, &kAnyKey}) {
      auto doc = byCc->second.find(*l);
      if (doc != byCc->second.end()) return &doc->second;
    }
  }
  return nullptr;
}
struct GatewayReply {
  int status = 200;
  std::string contentType;
  std::string body;
  double delaySeconds = 0;  // to wait before answering
  std::string note;         // why, for the request log ("fault http_error", ...)
};

class Gateway {
 public:
  static constexpr std::string_view kMsgpackType = "application/x-msgpack";

  Gateway(const GatewayConfig& config, std::uint64_t seed, RequestLog& log);
  ~Gateway();  // stops serving
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  // The answer to one status request (the query parameters; nullopt when absent). Rolls the
  // faults, so each call counts as one request. Does not wait out the delay.
  GatewayReply Answer(const std::optional<std::string>& cc, const std::optional<std::string>& lang);

  // A purchase verification (form fields orderId, productId, purchaseToken, signature): a
  // MessagePack map {"orderId", "result": "verified" | "rejected", "reason" when rejected}. The
  // signature must be the store's HMAC-SHA256 of the purchase under gateway.store's key.
  // 404 when the config has no store.
  GatewayReply Verify(const std::map<std::string, std::string>& fields) const;

  // Binds host:port (0: any free port) and serves on a thread of its own. Returns the bound
  // port once the server accepts connections. Throws std::runtime_error when it cannot bind.
  int Listen(const std::string& host, int port);

  // Stops serving; cuts short any delay in progress. Safe to call more than once.
  void Stop();

 private:
  // Waits out a delay unless Stop comes first.
  void Wait(double seconds);

  RequestLog& log_;
  GatewayFaults faults_;
  std::map<std::string, std::map<std::string, std::string>> documents_;  // packed replies
  std::string withoutD_;                                                 // the reply members without "d"
  std::optional<std::string> storeKey_;

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> listenEnded_ = false;
  std::mutex waitMutex_;  // guards stopping_
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace devserver
