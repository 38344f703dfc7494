// NetworkManager: the scripts' way to the network, registered as "NetworkManager".
//
// It owns the socket client and carries every event bound for the scripts (socket messages,
// 101/102, HTTP replies, and the codes of other subsystems) through one queue, mEvents, which
// any thread may add to with AddEvent. Once a frame, on the main thread, update() takes the
// queue's lock and hands each event in queue order to "Network.OnSocket"(code, text). The lock
// is re-entrant and held while the scripts run, so an event the handler itself queues arrives
// in the same pass; another thread's AddEvent waits for the pass to end. Events are taken and
// dropped when no script host or no "Network.OnSocket" exists.
//
// ReqHttp sends a GET or form POST through the platform's web client and queues the reply,
// rendered as socket messages are, under the request's command number (none for 0).
//
// While it lives it also receives the Android host's JSON events (HostMessageReceiver).
// Everything except AddEvent is for the main thread. The game manager calls "Network.Unload"
// by name when it is destroyed, before the Lua host closes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "boot/base.h"
#include "net/socket_client.h"
#include "platform/task.h"
#include "platform/web_request.h"
#include "scripting/script_value.h"

namespace platform {
class ComponentFactory;
}

namespace Shell {

class NetworkManager : public Manager {
 public:
  // The live manager (set when it is created, cleared when it is destroyed). Main thread.
  static inline NetworkManager* Instance = nullptr;
  // Adds the component type "NetworkManager" to the factory.
  static void Register(platform::ComponentFactory& factory);

  NetworkManager();
  ~NetworkManager() override;

  // Run at creation: sets Instance, prepares the socket, takes the host's JSON events.
  void Init();
  // "Network.Start"().
  void OnInit();
  // "Network.Unload"().
  void Unload();
  // Util::CallMethod("Network", func, args).
  std::optional<std::vector<ScriptValue>> CallMethod(const std::string& func,
                                                     const std::vector<ScriptValue>& args = {});

  // Any thread.
  static void AddEvent(std::int32_t code, std::string data);

  // Connects to AppConst::SocketAddress:SocketPort and clears both statistics tables.
  void SendConnect();
  void SendMessage(const std::vector<std::uint8_t>& buffer);
  // Throws std::invalid_argument for a text that is not a JSON object with "c".
  void SendMsgPack(const std::string& jsonStr);
  // The texts of the pending requests in order, or nullopt when none is pending.
  std::optional<std::vector<std::string>> GetUnBackMsgs() const;
  void CloseConnect();
  // Called on the main thread once a connection completes; a script function is called with
  // no arguments (its errors are logged).
  void SetConnectCall(std::function<void()> callback);
  void SetConnectCall(std::shared_ptr<ScriptFunction> callback);

  // GET (Get true) or form POST of Address, prefixed with AppConst::HttpAddress unless it is
  // already an http:// or https:// URL. paramJson (empty, or a JSON object) gives the query or
  // the form fields, each value as the member's text form, names and values percent-encoded.
  // Throws std::invalid_argument when paramJson is not a JSON object. A failure is logged as
  // an error (cmd + " _ " + reason) and queues nothing.
  void ReqHttp(const std::string& Address, std::int32_t cmd, const std::string& paramJson, bool Get);
  // The most bytes of a ReqHttp reply; a longer one fails the request (logged, nothing queued).
  static constexpr std::uint64_t kReplyMaxBytes = 16ull << 20;

  // ReConnect() in 2 seconds of game time; ReConnect logs and calls this again, so the tick
  // repeats while the manager lives. It does not touch the connection.
  void ReConnectTick();
  void ReConnect();

  // host + "&&ipv4": the socket client reads the part after "&&" as the address family.
  static std::string GetIPv6(const std::string& host);

  // Statistics the scripts keep per command code; key 0 is ignored. Main thread.
  static void DoWriteCmdLen(std::int32_t key, std::int32_t len);
  static void DoWriteCmdCount(std::int32_t key);
  static std::map<std::int32_t, std::int32_t>& CMD_BYTE_LEN() { return cmdByteLenDict; }
  static std::map<std::int32_t, std::int32_t>& CMD_CALL_COUNT() { return cmdCallCountDict; }

  SocketClient& socket();

  // What update() does once a frame: hands every queued event, in order, to
  // "Network.OnSocket" under the queue's lock. Main thread; public for loops that run the
  // manager's delivery without an engine frame (the round-trip benchmark).
  static void DeliverEvents();

  // Events waiting (tests, diagnostics) and a fresh start within one process (tests).
  static std::size_t PendingEvents();
  static void ResetStatics();

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  static platform::Task send(std::shared_ptr<platform::WebRequest> request, std::int32_t cmd);
  void OnDestroy();

  std::unique_ptr<SocketClient> socket_;

  static std::recursive_mutex m_lockObject;
  static std::deque<std::pair<std::int32_t, std::string>> mEvents;  // guarded by m_lockObject
  static std::map<std::int32_t, std::int32_t> cmdByteLenDict;       // main thread only
  static std::map<std::int32_t, std::int32_t> cmdCallCountDict;     // main thread only
};

}  // namespace Shell
