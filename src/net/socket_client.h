// SocketClient: the one TCP connection to the game server.
//
// Requests go out as a MessagePack map of strings followed by the bytes 0D 0D 0A; every frame
// that comes back is decoded (see frame_decoder.h) on the connection's reader thread and
// handed to the event queue as (code, compact JSON text). Event 101 (`Protocal::Connect`)
// reports a completed connection, 102 (`Protocal::Exception`) a read or decoding failure,
// after which the connection reads no more.
//
// Threads: every public operation is for the main thread. The client's asio I/O thread
// resolves, connects, writes what the main thread could not send at once, and closes. Each
// connection has a reader thread that waits in a blocking receive, decodes, queues that
// read's events and then wakes the main loop once (the engine's frame wake), so an idling
// frame loop takes a reply at once; a reply costs that one thread hand-over and no readiness
// round between. A request goes out straight from the main thread with a non-blocking send
// when nothing is queued; what the kernel does not take at once is written by the I/O thread
// (retried every millisecond while the kernel takes nothing), which keeps the order. A
// completed connection is taken over on the main thread (through the engine's posted
// functions): that is where AppConst::loggedIn turns true, event 101 is queued and
// `connectCall` runs, and only then does the reader start, so 101 always precedes the
// connection's first message and a request sent from the 101 handler is not dropped. The
// pending-request table is shared with the reader under its own lock. Closing shuts the
// socket down, which ends the reader's wait; the I/O thread joins it before the descriptor is
// closed.
//
// A failed connect (unresolvable name, refused, unreachable) is logged and raises no event;
// the scripts' own time-out handles it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Engine;
class FrameWake;
}  // namespace platform

namespace Shell {

struct SocketMessage;

// Event codes of the socket.
struct Protocal {
  static constexpr std::int32_t Connect = 101;
  static constexpr std::int32_t Exception = 102;
  static constexpr std::int32_t Disconnect = 103;  // reserved, never raised
};

class SocketClient {
 public:
  static constexpr int MAX_READ = 8192;
  // Requests with this code are neither logged nor tracked as pending.
  static inline const std::string kUntrackedRequest = "10229";

  enum class AddressFamily { InterNetwork, InterNetworkV6 };

  // Where the client reaches the rest of the shell; every member has a default.
  struct Hooks {
    // The "address&&family" text for a host (default NetworkManager::GetIPv6).
    std::function<std::string(const std::string& host)> getIPv6;
    // Queues an event for the scripts; called on any thread (default NetworkManager::AddEvent).
    std::function<void(std::int32_t code, std::string data)> addEvent;
    // Runs fn on the main thread later; called on the I/O thread (default: the installed
    // engine's post(), the engine being taken when the client connects).
    std::function<void(std::function<void()> fn)> toMainThread;
    // Tells the main loop that events are queued; called on the reader thread once per read
    // that queued any (default: notify the installed engine's frame wake, taken when the client
    // connects; nothing when no engine is installed).
    std::function<void()> wake;
  };

  SocketClient();
  explicit SocketClient(Hooks hooks);
  // Closes the connection and joins the I/O thread.
  ~SocketClient();
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;

  // Starts the I/O thread.
  void OnRegister();
  // ConnectServer(AppConst::SocketAddress, AppConst::SocketPort).
  void SendConnect();
  // Drops any current connection and starts connecting; AppConst::loggedIn is false until the
  // connection completes. A port outside 0..65535 fails at once: "Socket Error:..." is logged.
  void ConnectServer(const std::string& host, int port);
  // Sends one request (a JSON object with "c") when logged in; otherwise does nothing. Throws
  // std::invalid_argument when the text is not a JSON object or has no "c".
  void SendMsgPack(const std::string& jsonStr);
  // Accepts raw bytes and sends nothing (the game only speaks SendMsgPack).
  void SendMessage(const std::vector<std::uint8_t>& buffer);
  // Closes the connection; the next one starts with a fresh receive buffer and state. The
  // pending requests stay, so the scripts can send them again after reconnecting.
  void Close();
  // Close(), and the I/O thread stops (a later connect starts it again).
  void OnRemove();

  // Splits getIPv6(serverIp): "addr&&ipv6" means addr over IPv6; anything else, or a lookup
  // that throws (logged as "GetIPv6 error: ..."), means serverIp over IPv4.
  void GetIPType(const std::string& serverIp, std::string& newServerIp, AddressFamily& family) const;

  // Called on the main thread once a connection completes (after event 101 is queued).
  void SetConnectCall(std::function<void()> callback);

  // The JSON texts of the pending requests, in the order their codes were first sent.
  std::vector<std::string> UnBackMsgs() const;
  // A connection is being made or is up.
  bool HasClient() const { return client != nullptr; }

  // The bytes SendMsgPack writes for a request: each member of the object, in order, as a
  // string key and the member's text form as a string value, then 0D 0D 0A. `code` receives
  // the text of "c". Throws std::invalid_argument like SendMsgPack.
  static std::vector<std::uint8_t> PackRequest(const std::string& jsonStr, std::string& code);

 private:
  struct Connection;
  struct Io;

  void StartIo();
  void StopIo();
  void BeginConnect(const std::shared_ptr<Connection>& connection, const std::string& address, int port,
                    AddressFamily family);
  // Closes and forgets the current connection, without a log line.
  void DropClient();
  void PostToMain(std::function<void()> fn);
  // I/O thread: takes the connected descriptor from asio, made blocking for the reader.
  void OnConnected(const std::shared_ptr<Connection>& connection);
  void ReportConnectFailure(const Connection& connection, const std::string& message);
  // I/O thread: sends the queue out in order, then hands the writer back.
  void StartWrite(const std::shared_ptr<Connection>& connection);
  // The connection's reader thread.
  void ReadLoop(const std::shared_ptr<Connection>& connection);
  // Reader thread: decodes `count` bytes of the buffer and queues the messages (`queued` tells
  // whether there were any; the caller wakes the main loop for them). False once reading must
  // stop, after waking the main loop for the events queued so far.
  bool OnRead(const std::shared_ptr<Connection>& connection, std::size_t count, bool& queued);
  void WakeMain();
  // Main thread: sends at once when the writer is idle, otherwise queues behind it.
  void SendNow(const std::shared_ptr<Connection>& connection, std::vector<std::uint8_t> bytes);
  void QueueMessages(std::vector<SocketMessage>& messages);
  // Main thread, once the I/O thread reports the connection complete.
  void TakeOverConnection(const std::shared_ptr<Connection>& connection);

  Hooks hooks;
  std::unique_ptr<Io> io;

  // Main thread only.
  std::shared_ptr<Connection> client;
  std::function<void()> connectCall;
  // Set once on the main thread before the first connect is handed to the I/O thread; the
  // other threads then only read them.
  platform::Engine* engine = nullptr;
  std::shared_ptr<platform::FrameWake> frameWake;
  // Functions posted to the main thread check this before touching the client.
  std::shared_ptr<int> alive = std::make_shared<int>(0);

  // Pending requests: code text -> request text, in first-sent order. Written by the main
  // thread when sending, entries removed by the reader thread when replies arrive.
  mutable std::mutex unBackMsgLock;
  std::vector<std::pair<std::string, std::string>> unBackMsg;  // guarded by unBackMsgLock
};

}  // namespace Shell
