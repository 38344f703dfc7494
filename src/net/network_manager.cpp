/*
 * Joins the socket client, HTTP requests and host events to the scripts through one locked queue.
 * Producers call AddEvent; update drains the queue once a frame through DeliverEvents, which calls
 * the script handler for each event. ReqHttp builds a request and starts the coroutine send, which
 * waits for the reply, converts it to JSON and queues it like any other event. The queue and the
 * statistics tables are static, so they outlast a single manager, while Instance and the host hook
 * are set in Init and withdrawn in OnDestroy.
 */
#include "net/network_manager.h"

#include <fmt/format.h>

#include <stdexcept>

#include "boot/app_const.h"
#include "boot/util_log.h"
#include "boot/util_url.h"
#include "json/msgpack_json.h"
#include "json/my_json.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "scripting/entry_points.h"
#include "scripting/script_calls.h"
#include "services/android_bridge.h"

namespace Shell {

// Recursive because DeliverEvents holds it while a script handler may call AddEvent on the same
// thread; a plain mutex would be locked twice there.
std::recursive_mutex NetworkManager::m_lockObject;
std::deque<std::pair<std::int32_t, std::string>> NetworkManager::mEvents;
std::map<std::int32_t, std::int32_t> NetworkManager::cmdByteLenDict;
std::map<std::int32_t, std::int32_t> NetworkManager::cmdCallCountDict;

namespace {

// The reply to the untracked request "10229": not logged.
constexpr std::int32_t kUnloggedReply = 10230;

// The members of paramJson in order as (name, text form); none for an empty text.
platform::FormFields paramFields(const std::string& paramJson) {
  platform::FormFields fields;
  JsonNodePtr root;
  try {
    root = MyJson::Parse(paramJson);
  } catch (const JsonParseError& e) {
    throw std::invalid_argument("ReqHttp: paramJson does not parse as JSON (" + e.cause_message() + ")");
  }
  if (!root) return fields;
  // An empty or blank text has already returned no fields; an array, number or string at the root
  // is refused here.
  if (root->type() != jsontype::Object) throw std::invalid_argument("ReqHttp: paramJson must be a JSON object");
  for (const auto& [name, value] : root->asDict()) fields.emplace_back(name, value->ToString());
  return fields;
}

}  // namespace

Shell::NetworkManager* Base::NetManager() { return cached<Shell::NetworkManager>(m_NetMgr, ManagerName::Network); }

void NetworkManager::Register(platform::ComponentFactory& factory) { factory.add<NetworkManager>("NetworkManager"); }

NetworkManager::NetworkManager() = default;

NetworkManager::~NetworkManager() {
  // Clears the pointer only if it is still this one, so destroying an older manager does not hide
  // a newer one.
  if (Instance == this) Instance = nullptr;
}

void NetworkManager::awake() { Init(); }

void NetworkManager::Init() {
  Instance = this;
  socket().OnRegister();
  // The lambda captures nothing, since AddEvent and the queue are static; a late host event cannot
  // reach a destroyed manager through it.
  HostMessageReceiver::QueueSocketEvent = [](int event, const std::string& text) { AddEvent(event, text); };
}

void NetworkManager::OnInit() { Util::CallMethod(EntryPoints::NetworkModule, EntryPoints::NetworkStart); }

void NetworkManager::Unload() { Util::CallMethod(EntryPoints::NetworkModule, EntryPoints::NetworkUnload); }

std::optional<std::vector<ScriptValue>> NetworkManager::CallMethod(const std::string& func,
                                                                   const std::vector<ScriptValue>& args) {
  return Util::CallMethod(EntryPoints::NetworkModule, func, args);
}

// Creates the client on first use. GetUnBackMsgs and OnDestroy test socket_ directly instead, so
// that asking or tearing down does not create one.
SocketClient& NetworkManager::socket() {
  if (!socket_) socket_ = std::make_unique<SocketClient>();
  return *socket_;
}

void NetworkManager::AddEvent(std::int32_t code, std::string data) {
  std::lock_guard lock(m_lockObject);
  mEvents.emplace_back(code, std::move(data));
}

std::size_t NetworkManager::PendingEvents() {
  std::lock_guard lock(m_lockObject);
  return mEvents.size();
}

void NetworkManager::ResetStatics() {
  {
    std::lock_guard lock(m_lockObject);
    mEvents.clear();
  }
  // Outside the lock on purpose: the tables belong to the main thread, and the mutex guards only
  // mEvents.
  cmdByteLenDict.clear();
  cmdCallCountDict.clear();
}

void NetworkManager::update() { DeliverEvents(); }

void NetworkManager::DeliverEvents() {
  // Held while the scripts run: the handler may queue more (re-entrant), and those arrive in
  // this same pass.
  std::lock_guard lock(m_lockObject);
  while (!mEvents.empty()) {
    // Taken out and popped before the handler runs. An event whose handler throws is therefore not
    // delivered twice, and a nested DeliverEvents starts at the following event.
    auto [code, data] = std::move(mEvents.front());
    mEvents.pop_front();
    // The line is only built when logging is on: this runs for every reply.
    if (code != kUnloggedReply && Util::EnableLog.load(std::memory_order_relaxed))
      Util::Log("接收消息 <<----- " + std::to_string(code));
    ScriptHost* host = scriptHost();
    // The event is already off the queue, so without a host it is dropped and the loop still ends.
    if (!host) continue;
    // Caught per event, so one failing handler does not hold back the events behind it.
    try {
      host->callFunction(EntryPoints::NetworkOnSocket, {ScriptValue(std::int64_t{code}), ScriptValue(std::move(data))});
    } catch (const std::exception& e) {
      Util::LogError(fmt::format("{} failed on event {}: {}", EntryPoints::NetworkOnSocket, code, e.what()));
    }
  }
}

void NetworkManager::SendConnect() {
  socket().SendConnect();
  // Cleared after the call, so the tables keep their counts if SendConnect throws.
  cmdByteLenDict.clear();
  cmdCallCountDict.clear();
}

void NetworkManager::SendMessage(const std::vector<std::uint8_t>& buffer) { socket().SendMessage(buffer); }

void NetworkManager::SendMsgPack(const std::string& jsonStr) { socket().SendMsgPack(jsonStr); }

std::optional<std::vector<std::string>> NetworkManager::GetUnBackMsgs() const {
  if (!socket_) return std::nullopt;
  std::vector<std::string> texts = socket_->UnBackMsgs();
  if (texts.empty()) return std::nullopt;
  return texts;
}

void NetworkManager::CloseConnect() { socket().Close(); }

void NetworkManager::SetConnectCall(std::function<void()> callback) { socket().SetConnectCall(std::move(callback)); }

void NetworkManager::SetConnectCall(std::shared_ptr<ScriptFunction> callback) {
  // A null function clears the callback; wrapping it would leave a lambda that dereferences null
  // once connected.
  if (!callback) {
    socket().SetConnectCall(nullptr);
    return;
  }
  // The captured shared_ptr keeps the script function alive as long as the client holds the
  // callback.
  socket().SetConnectCall([callback = std::move(callback)] { callback->call({}); });
}

void NetworkManager::ReqHttp(const std::string& Address, std::int32_t cmd, const std::string& paramJson, bool Get) {
  std::string address = Address;
  if (!address.starts_with("http://") && !address.starts_with("https://")) address = AppConst::HttpAddress + address;
  // Parsed before a request is made, so a bad paramJson throws with nothing sent.
  const platform::FormFields fields = paramFields(paramJson);

  std::shared_ptr<platform::WebRequest> request;
  platform::WebRequestOptions options;
  options.maxBodyBytes = kReplyMaxBytes;
  if (Get) {
    if (!fields.empty()) {
      address += '?';
      for (const auto& [name, value] : fields)
        address += Util::PercentEncode(name) + "=" + Util::PercentEncode(value) + "&";
      // Each field adds a trailing &, and the last one is removed here: a=1 and b=2 give ?a=1&b=2&
      // and then ?a=1&b=2. The check for empty fields above also keeps this from cutting the
      // address itself.
      address.pop_back();
    }
    Util::Log("http_get:" + address);
    request = platform::web().get(address, options);
  } else {
    request = platform::web().postForm(address, fields, options);
    Util::Log("http_pos:" + address);
  }
  startTask(send(std::move(request), cmd));
}

// Static, with both parameters taken by value: they live in the coroutine frame across the wait,
// and no member of the manager is touched after it.
platform::Task NetworkManager::send(std::shared_ptr<platform::WebRequest> request, std::int32_t cmd) {
  co_await platform::awaitRequest(request);
  std::string error = request->error();
  std::string json;
  if (error.empty()) {
    try {
      // A reference into the request, which must therefore stay alive until Compact has finished.
      // The URL in the error text below needs it too.
      const std::vector<std::uint8_t>& body = request->data();
      msgpack::object_handle reply = MsgpackJson::Unpack(body);
      json = MsgpackJson::Compact(reply.get());
    } catch (const MsgpackDecodeError& e) {
      error = std::string("reply from ") + request->url() + " is unreadable: " + e.what();
    }
  }
  // The JSON text and the error are copies of their own by now, so the reply body can be released
  // before the event is queued.
  request.reset();
  if (!error.empty()) {
    // Transport and decoding failures share this exit; neither queues an event, so the scripts get
    // no answer under cmd.
    Util::LogError(fmt::format("{} _ {}", cmd, error));
    co_return;
  }
  if (cmd != 0) AddEvent(cmd, std::move(json));
}

void NetworkManager::ReConnectTick() {
  invoke("ReConnect", 2.0, [this] { ReConnect(); });
}

void NetworkManager::ReConnect() {
  // The g format keeps six significant digits: 1234.5678 is logged as 1234.57.
  Util::LogFormat("Timer3 is up !!! time=${0}", {fmt::format("{:g}", engine().realtimeSinceStartup())});
  ReConnectTick();
}

std::string NetworkManager::GetIPv6(const std::string& host) { return host + "&&ipv4"; }

void NetworkManager::DoWriteCmdLen(std::int32_t key, std::int32_t len) {
  if (key == 0) return;
  // try_emplace stores len for a new key and leaves an existing total alone, which is then added
  // to below.
  auto [it, added] = cmdByteLenDict.try_emplace(key, len);
  // Wraps like the scripts' 32-bit integers rather than overflowing.
  if (!added) {
    // Unsigned addition is defined on overflow where signed is not: 2147483647 plus 1 becomes
    // -2147483648.
    it->second = static_cast<std::int32_t>(static_cast<std::uint32_t>(it->second) + static_cast<std::uint32_t>(len));
  }
}

void NetworkManager::DoWriteCmdCount(std::int32_t key) {
  if (key == 0) return;
  // The first call for a key stores 1, and only later calls increment, so the third call leaves 3.
  auto [it, added] = cmdCallCountDict.try_emplace(key, 1);
  if (!added) it->second += 1;
}

void NetworkManager::onDestroy() { OnDestroy(); }

void NetworkManager::OnDestroy() {
  if (socket_) socket_->OnRemove();
  // The host hook is shared by all managers, so it is removed only by the one that is still
  // current; a replaced manager leaves its successor's hook in place.
  if (Instance == this) {
    Instance = nullptr;
    HostMessageReceiver::QueueSocketEvent = nullptr;
  }
  Util::Log("~NetworkManager was destroy");
}

}  // namespace Shell
