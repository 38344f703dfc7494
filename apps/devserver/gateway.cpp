#include "gateway.h"

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>

#include <httplib.h>

#include "json/json_node_object.h"
#include "msgpack_json.h"
#include "platform/desktop/stand_in_store.h"

namespace devserver {
namespace {

// A status path with any prefix, doubled slashes included ("/appz//api/v1/server/status/").
constexpr const char* kStatusRoute = R"((/.*)?/api/v1/server/status/?)";
constexpr const char* kVerifyRoute = R"((/.*)?/api/v1/store/verify/?)";

// 0xC1 is the one byte that MessagePack never uses, so no decoder reads past it.
const std::string kNotMsgpack = std::string("\xC1") + "devserver: injected fault not_msgpack";

// The reply map: the configured members, then "d" (absent when `d` is null).
std::string PackReply(const Shell::JsonNode_Object& members, const Shell::JsonNodePtr& d) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> packer(buffer);
  packer.pack_map(static_cast<std::uint32_t>(members.size() + (d ? 1 : 0)));
  for (const auto& [key, value] : members) {
    packer.pack_str(static_cast<std::uint32_t>(key.size()));
    packer.pack_str_body(key.data(), static_cast<std::uint32_t>(key.size()));
    PackJson(packer, *value);
  }
  if (d) {
    packer.pack_str(1);
    packer.pack_str_body("d", 1);
    PackJson(packer, *d);
  }
  return std::string(buffer.data(), buffer.size());
}

std::optional<std::string> Param(const httplib::Request& req, const char* key) {
  if (!req.has_param(key)) return std::nullopt;
  return req.get_param_value(key);
}

}  // namespace

Gateway::Gateway(const GatewayConfig& config, std::uint64_t seed, RequestLog& log)
    : log_(log), faults_(config.faults, seed), storeKey_(config.storeKey) {
  const Shell::JsonNodePtr reply = config.reply ? config.reply : Shell::make_node<Shell::JsonNode_Object>();
  const auto& members = reply->asDict();
  for (const auto& [cc, byLang] : config.status) {
    for (const auto& [lang, doc] : byLang) documents_[cc][lang] = PackReply(members, doc);
  }
  withoutD_ = PackReply(members, nullptr);
}

Gateway::~Gateway() { Stop(); }

GatewayReply Gateway::Answer(const std::optional<std::string>& cc, const std::optional<std::string>& lang) {
  GatewayReply reply;
  if (!cc || !lang) {
    reply.status = 400;
    reply.contentType = "text/plain";
    reply.body = std::string("devserver gateway: missing query parameter \"") + (cc ? "lang" : "cc") +
                 "\"; the status request is .../api/v1/server/status/?cc=<code>&lang=<language>\n";
    reply.note = "bad request";
    return reply;
  }

  const GatewayFaultDecision decision = faults_.Decide(*cc);
  reply.delaySeconds = decision.delaySeconds;
  for (const GatewayFault* f : decision.fired) {
    reply.note += (reply.note.empty() ? "fault " : ", fault ") + std::string(KindName(f->kind));
  }
  if (const GatewayFault* f = decision.answer) {
    switch (f->kind) {
      case GatewayFaultKind::HttpError:
        reply.status = f->status;
        reply.contentType = "text/plain";
        reply.body = "devserver gateway: injected fault http_error " + std::to_string(f->status) + "\n";
        return reply;
      case GatewayFaultKind::NotMsgpack:
        reply.contentType = std::string(kMsgpackType);
        reply.body = kNotMsgpack;
        return reply;
      case GatewayFaultKind::MissingD:
        reply.contentType = std::string(kMsgpackType);
        reply.body = withoutD_;
        return reply;
      case GatewayFaultKind::Delay:
        break;  // never an answer
    }
  }

  const std::string* body = FindStatusDocument(documents_, *cc, *lang);
  if (!body) {
    reply.status = 404;
    reply.contentType = "text/plain";
    reply.body = "devserver gateway: no status document for cc=" + *cc + " lang=" + *lang + "; add gateway.status[\"" +
                 *cc + "\"][\"" + *lang + "\"] or a \"*\" fallback to the config\n";
    if (reply.note.empty()) reply.note = "no document";
    return reply;
  }
  reply.contentType = std::string(kMsgpackType);
  reply.body = *body;
  return reply;
}

GatewayReply Gateway::Verify(const std::map<std::string, std::string>& fields) const {
  GatewayReply reply;
  if (!storeKey_) {
    reply.status = 404;
    reply.contentType = "text/plain";
    reply.body = "devserver gateway: no purchase verification; add gateway.store.signing_key to the config\n";
    reply.note = "no store";
    return reply;
  }
  const auto field = [&fields](const char* name) {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  };
  const std::string orderId = field("orderId");
  std::string reason;
  if (orderId.empty()) {
    reason = "no orderId";
  } else if (field("signature") !=
             platform::StandInStore::sign(*storeKey_, orderId, field("productId"), field("purchaseToken"))) {
    reason = "bad signature";
  }
  auto body = Shell::make_node<Shell::JsonNode_Object>();
  body->SetDictValue("orderId", std::string_view(orderId));
  body->SetDictValue("result", reason.empty() ? "verified" : "rejected");
  if (!reason.empty()) body->SetDictValue("reason", std::string_view(reason));
  // MessagePack, as the shell reads every HTTP reply of the scripts.
  reply.body = JsonToMsgpack(*body);
  reply.contentType = std::string(kMsgpackType);
  reply.note = reason.empty() ? "verified " + orderId : "rejected: " + reason;
  return reply;
}

void Gateway::Wait(double seconds) {
  std::unique_lock lock(waitMutex_);
  wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
}

int Gateway::Listen(const std::string& host, int port) {
  if (server_) throw std::logic_error("the gateway is already listening");
  server_ = std::make_unique<httplib::Server>();
  // httplib's default adds SO_REUSEPORT, which lets a second server bind a port in use and
  // quietly share its requests; keep only SO_REUSEADDR, so a busy port is an error.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server_->Get(kStatusRoute, [this](const httplib::Request& req, httplib::Response& res) {
    GatewayReply reply = Answer(Param(req, "cc"), Param(req, "lang"));
    if (reply.delaySeconds > 0) {
      log_.Line("gateway GET " + req.target + ": holding the answer for " + Seconds(reply.delaySeconds) + " s");
      Wait(reply.delaySeconds);
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType.c_str());
    std::string line = "gateway GET " + req.target + " -> " + std::to_string(reply.status) + ", " +
                       std::to_string(reply.body.size()) + " bytes";
    if (reply.delaySeconds > 0) line += ", after " + Seconds(reply.delaySeconds) + " s";
    if (!reply.note.empty()) line += " (" + reply.note + ")";
    log_.Line(line);
  });
  server_->Post(kVerifyRoute, [this](const httplib::Request& req, httplib::Response& res) {
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : req.params) fields.emplace(name, value);
    const GatewayReply reply = Verify(fields);
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType.c_str());
    log_.Line("gateway POST " + req.path + " -> " + std::to_string(reply.status) + " (" + reply.note + ")");
  });
  server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    res.status = 404;
    res.set_content("devserver gateway: nothing is served at " + req.path +
                        "; the status request is .../api/v1/server/status/?cc=<code>&lang=<language>\n",
                    "text/plain");
    log_.Line("gateway GET " + req.target + " -> 404 (unknown path)");
  });

  const int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    server_.reset();
    throw std::runtime_error("gateway: cannot listen on " + host + ":" + std::to_string(port) +
                             " (port in use, or not an address of this machine?)");
  }
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listenEnded_ = true;
  });
  // stop() is a no-op until the accept loop runs, so report ready only once it does.
  while (!server_->is_running()) {
    if (listenEnded_)
      throw std::runtime_error("gateway: the server on " + host + ":" + std::to_string(bound) + " did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return bound;
}

void Gateway::Stop() {
  {
    std::lock_guard lock(waitMutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace devserver
