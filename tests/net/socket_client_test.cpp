// The socket client: the bytes of a request, the address family rule, and real TCP round
// trips against the test game server (connect, send, replies, pending requests, frames that
// arrive in pieces, Close, decoding errors, connect failures, IPv6).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "boot/app_const.h"
#include "frames.h"
#include "net/frame_decoder.h"
#include "net/socket_client.h"
#include "platform/clock.h"
#include "net_fixture.h"
#include "test_game_server.h"

namespace net_test {
namespace {

using platform::LogLevel;
using Shell::AppConst;
using Shell::SocketClient;
using ::testing::ElementsAre;
using ::testing::Pair;

Request unpackRequest(const Bytes& bytes) {
  EXPECT_GE(bytes.size(), 3u);
  EXPECT_EQ(Bytes(bytes.end() - 3, bytes.end()), (Bytes{0x0D, 0x0D, 0x0A}));
  msgpack::object_handle h = msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size() - 3);
  const msgpack::object& map = h.get();
  EXPECT_EQ(map.type, msgpack::type::MAP);
  Request out;
  for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
    // Both sides are strings on the wire.
    EXPECT_EQ(map.via.map.ptr[i].key.type, msgpack::type::STR);
    EXPECT_EQ(map.via.map.ptr[i].val.type, msgpack::type::STR);
    out.emplace_back(map.via.map.ptr[i].key.as<std::string>(), map.via.map.ptr[i].val.as<std::string>());
  }
  return out;
}

// ---- the request bytes ----

TEST(SocketRequest, TheUntrackedCodeIsAOneEntryMapOfStrings) {
  std::string code;
  const Bytes bytes = SocketClient::PackRequest(R"({"c":"10229"})", code);
  EXPECT_EQ(code, "10229");
  EXPECT_EQ(bytes, (Bytes{0x81, 0xA1, 'c', 0xA5, '1', '0', '2', '2', '9', 0x0D, 0x0D, 0x0A}));
}

TEST(SocketRequest, EveryMemberGoesAsItsTextFormInOrder) {
  std::string code;
  EXPECT_THAT(unpackRequest(SocketClient::PackRequest(R"({"c":1001,"a":{"b":2}})", code)),
              ElementsAre(Pair("c", "1001"), Pair("a", R"({"b":2})")));
  EXPECT_EQ(code, "1001");
  EXPECT_THAT(unpackRequest(SocketClient::PackRequest(
                  R"({"z":"x y","c":7,"t":true,"n":null,"f":1.5,"l":[1,"a"],"q":"say \"hi\""})", code)),
              ElementsAre(Pair("z", "x y"), Pair("c", "7"), Pair("t", "true"), Pair("n", "null"), Pair("f", "1.5"),
                          Pair("l", R"([1,"a"])"), Pair("q", R"(say "hi")")));
  // A long value takes a longer string form; the server reads the standard ones.
  EXPECT_THAT(unpackRequest(SocketClient::PackRequest(R"({"c":1,"s":")" + std::string(300, 'k') + "\"}", code)),
              ElementsAre(Pair("c", "1"), Pair("s", std::string(300, 'k'))));
}

TEST(SocketRequest, TextsThatAreNotAnObjectWithCAreRefused) {
  for (const char* text : {"", "   ", "[1,2]", "\"c\"", "12", R"({"a":1})"}) {
    SCOPED_TRACE(text);
    std::string code;
    EXPECT_THROW(SocketClient::PackRequest(text, code), std::invalid_argument);
  }
}

// ---- the address family ----

TEST_F(NetTest, GetIPTypeReadsTheFamilyAfterTheDoubleAmpersand) {
  struct Case {
    std::string lookup;
    std::string address;
    SocketClient::AddressFamily family;
  };
  using F = SocketClient::AddressFamily;
  const std::vector<Case> cases = {
      {"game.example&&ipv4", "game.example", F::InterNetwork},
      {"::1&&ipv6", "::1", F::InterNetworkV6},
      {"64:ff9b::1&&ipv6&&extra", "64:ff9b::1", F::InterNetworkV6},
      {"no family here", "game.example", F::InterNetwork},
      {"h&&IPV6", "game.example", F::InterNetwork},
      {"&&ipv6", "", F::InterNetworkV6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lookup);
    SocketClient::Hooks hooks;
    hooks.getIPv6 = [&](const std::string&) { return c.lookup; };
    SocketClient client(hooks);
    std::string address;
    F family{};
    client.GetIPType("game.example", address, family);
    EXPECT_EQ(address, c.address);
    EXPECT_EQ(family, c.family);
  }
  // The manager's own lookup always says IPv4.
  SocketClient plain;
  std::string address;
  F family{};
  plain.GetIPType("10.0.0.7", address, family);
  EXPECT_EQ(address, "10.0.0.7");
  EXPECT_EQ(family, F::InterNetwork);

  SocketClient::Hooks failing;
  failing.getIPv6 = [](const std::string&) -> std::string { throw std::runtime_error("no resolver"); };
  SocketClient client(failing);
  client.GetIPType("game.example", address, family);
  EXPECT_EQ(address, "game.example");
  EXPECT_EQ(family, F::InterNetwork);
  EXPECT_TRUE(logged(LogLevel::Error, "GetIPv6 error: no resolver"));
}

// ---- over TCP ----

class SocketTest : public NetTest {
 protected:
  void connectTo(TestGameServer& server) {
    AppConst::SocketAddress = "127.0.0.1";
    AppConst::SocketPort = server.port();
    const std::size_t before = connects();
    const int accepted = server.accepted();
    net().SendConnect();
    ASSERT_TRUE(framesUntil([&] { return connects() > before; })) << "no event 101";
    // The client may hear of the connection before the server's accept ran; what the server
    // sends goes to the connection it accepted.
    ASSERT_TRUE(framesUntil([&] { return server.accepted() > accepted; }));
  }
  Shell::NetworkManager& net() {
    if (!nm) nm = &manager();
    return *nm;
  }
  std::size_t connects() const {
    std::size_t n = 0;
    for (const auto& e : scripts.events()) n += e.first == 101;
    return n;
  }
  bool hasEvent(std::int64_t code) const {
    for (const auto& e : scripts.events())
      if (e.first == code) return true;
    return false;
  }
  std::vector<std::int64_t> codes() const {
    std::vector<std::int64_t> out;
    for (const auto& e : scripts.events()) out.push_back(e.first);
    return out;
  }

  Shell::NetworkManager* nm = nullptr;
};

class SocketRoundTrip : public SocketTest, public ::testing::WithParamInterface<TestGameServer::Reply> {};

TEST_P(SocketRoundTrip, ARequestIsSentTrackedAndAnswered) {
  TestGameServer server(GetParam());
  connectTo(server);
  EXPECT_TRUE(AppConst::loggedIn);
  EXPECT_TRUE(loggedEnding(" convertedFamily:127.0.0.1__" + std::to_string(server.port())));
  EXPECT_EQ(scripts.events().at(0), std::make_pair(std::int64_t{101}, std::string()));

  const std::string request = R"({"c":1001,"a":{"b":2}})";
  // The echo may come back before the next line runs (the reader removes the pending entry
  // on its own thread), so the tracking itself is checked against a silent server below.
  net().SendMsgPack(request);
  EXPECT_TRUE(loggedEnding(" 发送消息 ----->> 1001"));
  ASSERT_TRUE(framesUntil([&] { return hasEvent(1002); }));
  EXPECT_EQ(scripts.events().back().second, R"({"m":1002,"echo":{"c":"1001","a":"{\"b\":2}"}})");
  EXPECT_FALSE(net().GetUnBackMsgs().has_value());
  EXPECT_TRUE(loggedEnding(" 接收消息 <<----- 1002"));
  EXPECT_THAT(server.requests(), ElementsAre(ElementsAre(Pair("c", "1001"), Pair("a", R"({"b":2})"))));

  // The keep-alive request is neither logged nor tracked, nor is its reply logged.
  net().SendMsgPack(R"({"c":"10229"})");
  EXPECT_FALSE(net().GetUnBackMsgs().has_value());
  ASSERT_TRUE(framesUntil([&] { return hasEvent(10230); }));
  EXPECT_FALSE(loggedContaining("----->> 10229"));
  EXPECT_FALSE(loggedContaining("<<----- 10230"));
  EXPECT_THAT(codes(), ElementsAre(101, 1002, 10230));
}

INSTANTIATE_TEST_SUITE_P(PlainAndGzip, SocketRoundTrip,
                         ::testing::Values(TestGameServer::Reply::Echo, TestGameServer::Reply::GzipEcho));

TEST_F(SocketTest, ARequestFromTheConnectHandlerIsNotDropped) {
  TestGameServer server(TestGameServer::Reply::Echo);
  std::vector<std::string> order;
  net().SetConnectCall([&] {
    order.push_back(AppConst::loggedIn ? "call, logged in" : "call, logged out");
    order.push_back(Shell::NetworkManager::PendingEvents() == 1 ? "101 queued" : "101 missing");
  });
  scripts.onCall = [&](const std::string&, const std::vector<Shell::ScriptValue>& args) {
    if (std::get<std::int64_t>(args.at(0)) == 101) net().SendMsgPack(R"({"c":2001})");
  };
  connectTo(server);
  EXPECT_THAT(order, ElementsAre("call, logged in", "101 queued"));
  ASSERT_TRUE(framesUntil([&] { return hasEvent(2002); }));
  EXPECT_THAT(codes(), ElementsAre(101, 2002));
}

TEST_F(SocketTest, ALaterRequestReplacesThePendingOneAndAReplyClearsOnlyItsOwn) {
  TestGameServer server;
  connectTo(server);
  net().SendMsgPack(R"({"c":1001,"v":"first"})");
  net().SendMsgPack(R"({"c":2001})");
  net().SendMsgPack(R"({"c":1001,"v":"second"})");
  EXPECT_THAT(*net().GetUnBackMsgs(), ElementsAre(R"({"c":1001,"v":"second"})", R"({"c":2001})"));
  ASSERT_TRUE(framesUntil([&] { return server.requests().size() == 3; }));

  server.send(frame(message(1002)));
  ASSERT_TRUE(framesUntil([&] { return hasEvent(1002); }));
  EXPECT_THAT(*net().GetUnBackMsgs(), ElementsAre(R"({"c":2001})"));
  // A message that answers nothing pending changes nothing.
  server.send(frame(message(5000)));
  ASSERT_TRUE(framesUntil([&] { return hasEvent(5000); }));
  EXPECT_THAT(*net().GetUnBackMsgs(), ElementsAre(R"({"c":2001})"));
}

// Requests go out from the main thread while nothing is queued; once the kernel takes no
// more, the rest waits for the I/O thread. Neither may reorder, lose or block.
TEST_F(SocketTest, RequestsBeyondWhatTheKernelTakesAtOnceArriveWholeAndInOrder) {
  TestGameServer server;
  server.pauseReading();
  connectTo(server);
  const std::string filler(64 * 1024, 'x');
  constexpr int kRequests = 256;  // 16 MB, more than loopback buffers hold
  for (int i = 0; i < kRequests; ++i)
    net().SendMsgPack(R"({"c":)" + std::to_string(3000 + i) + R"(,"f":")" + filler + R"("})");
  server.resumeReading();
  ASSERT_TRUE(framesUntil([&] { return server.requestCount() == kRequests; }));
  const auto requests = server.requests();
  for (int i = 0; i < kRequests; ++i) {
    ASSERT_THAT(requests[i], ElementsAre(Pair("c", std::to_string(3000 + i)), Pair("f", filler))) << i;
  }
  // The writer is idle again: the next request goes straight out.
  net().SendMsgPack(R"({"c":9000})");
  ASSERT_TRUE(framesUntil([&] { return server.requestCount() == kRequests + 1; }));
}

TEST_F(SocketTest, WithoutAConnectionRequestsAreDroppedSilently) {
  net().SendMsgPack(R"({"c":1001})");
  net().SendMsgPack("not even JSON");  // dropped before it is read
  EXPECT_FALSE(net().GetUnBackMsgs().has_value());
  EXPECT_FALSE(loggedContaining("发送消息"));

  TestGameServer server;
  connectTo(server);
  EXPECT_THROW(net().SendMsgPack(R"({"a":1})"), std::invalid_argument);
  EXPECT_FALSE(net().GetUnBackMsgs().has_value());
  framesFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(server.received().empty());
}

TEST_F(SocketTest, AFrameInPiecesIsDeliveredOnceWhenComplete) {
  TestGameServer server;
  connectTo(server);
  const Bytes body = message(3002, std::string(20000, 'w'));
  const Bytes whole = frame(body);
  server.send(Bytes(whole.begin(), whole.begin() + 3));  // part of the header
  server.send(Bytes(whole.begin() + 3, whole.begin() + 9000));
  const std::string partial = "消息包....................." + std::to_string(body.size()) + "_";
  ASSERT_TRUE(framesUntil([&] { return loggedContaining(partial); }));
  EXPECT_FALSE(hasEvent(3002));
  server.send(Bytes(whole.begin() + 9000, whole.end()));
  ASSERT_TRUE(framesUntil([&] { return hasEvent(3002); }));
  framesFor(std::chrono::milliseconds(30));
  EXPECT_THAT(codes(), ElementsAre(101, 3002));
}

TEST_F(SocketTest, CloseResetsTheReceiveStateButKeepsPendingRequests) {
  TestGameServer server;
  connectTo(server);
  net().SendMsgPack(R"({"c":4001})");
  // Half a frame: its header is read and the body is awaited.
  const Bytes stale = frame(message(9999, std::string(500, 's')));
  server.send(Bytes(stale.begin(), stale.begin() + 100));
  ASSERT_TRUE(framesUntil([&] { return loggedContaining("消息包....................."); }));

  net().CloseConnect();
  EXPECT_FALSE(AppConst::loggedIn);
  EXPECT_TRUE(loggedEnding(".............................close"));
  EXPECT_THAT(*net().GetUnBackMsgs(), ElementsAre(R"({"c":4001})"));
  ASSERT_TRUE(framesUntil([&] { return server.clientClosed(); }));

  connectTo(server);
  EXPECT_EQ(server.accepted(), 2);
  // The new connection starts clean: the frame is not taken for the old body's rest.
  server.send(frame(message(4002, "fresh")));
  ASSERT_TRUE(framesUntil([&] { return hasEvent(4002); }));
  EXPECT_EQ(scripts.events().back().second, R"({"m":4002,"d":"fresh"})");
  EXPECT_FALSE(net().GetUnBackMsgs().has_value());
  EXPECT_THAT(codes(), ElementsAre(101, 101, 4002));
}

TEST_F(SocketTest, ADecodingErrorRaises102AndReadingStops) {
  TestGameServer server;
  connectTo(server);
  server.send(concat({frame(message(6001)), header(0, 0xFFFFFFFF), frame(message(6003))}));
  ASSERT_TRUE(framesUntil([&] { return hasEvent(102); }));
  EXPECT_TRUE(loggedContaining("frame length -1", LogLevel::Error));
  server.send(frame(message(6005)));
  framesFor(std::chrono::milliseconds(100));
  EXPECT_THAT(codes(), ElementsAre(101, 6001, 102));
  EXPECT_EQ(scripts.events().at(2).second, "");
}

TEST_F(SocketTest, AKeyTheJsonModelCannotReadRaises102NamingTheKey) {
  TestGameServer server;
  connectTo(server);
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  pk.pack_map(3);
  pk.pack(std::string("m"));
  pk.pack(6001);
  pk.pack(std::string("a}b"));
  pk.pack(1);
  pk.pack(std::string("c"));
  pk.pack(2);
  server.send(frame(toBytes(buffer)));
  ASSERT_TRUE(framesUntil([&] { return hasEvent(102); }));
  EXPECT_TRUE(loggedContaining("map key \"a}b\"", LogLevel::Error));
  EXPECT_THAT(codes(), ElementsAre(101, 102));
}

// An unpaced frame loop with work in flight sleeps on the engine's frame wake: a read that
// queues events must ring it once they are queued, or a reply waits out the whole idle.
TEST_F(SocketTest, AReadThatQueuesEventsWakesTheFrameLoop) {
  struct Case {
    const char* name;
    std::function<void(TestGameServer&)> serverDoes;
    std::int64_t code;
  };
  const std::vector<Case> cases = {
      {"two frames in one write",
       [](TestGameServer& s) {
         s.send(concat({frame(message(7002)), frame(message(7004))}));
       },
       7002},
      {"a frame that cannot be decoded", [](TestGameServer& s) { s.send(header(0, 0xFFFFFFFF)); }, 102},
      {"a reset connection", [](TestGameServer& s) { s.resetClient(); }, 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGameServer server;
    connectTo(server);
    platform::FrameWake& wake = *engine().frameWake();
    wake.wait(0);  // what the connection's hand-over rang
    const std::size_t before = Shell::NetworkManager::PendingEvents();
    c.serverDoes(server);
    // No frame runs here, so nothing takes the events off the queue.
    ASSERT_TRUE(wake.wait(5.0)) << "the frame wake was not rung";
    EXPECT_GT(Shell::NetworkManager::PendingEvents(), before);
    ASSERT_TRUE(framesUntil([&] { return hasEvent(c.code); }));
    net().CloseConnect();
  }
}

TEST_F(SocketTest, TheServerClosingTheStreamRaisesNoEvent) {
  TestGameServer server;
  connectTo(server);
  server.dropClient();
  framesFor(std::chrono::milliseconds(100));
  EXPECT_THAT(codes(), ElementsAre(101));
  EXPECT_TRUE(lines(LogLevel::Error).empty());
}

TEST_F(SocketTest, ConnectFailuresAreLoggedWithoutAnEvent) {
  int closedPort = 0;
  {
    TestGameServer gone;
    closedPort = gone.port();
  }
  AppConst::SocketAddress = "127.0.0.1";
  AppConst::SocketPort = closedPort;
  net().SendConnect();
  const std::string refused = "_2 ip=127.0.0.1,port=" + std::to_string(closedPort);
  ASSERT_TRUE(framesUntil([&] { return loggedContaining(refused, LogLevel::Error); }));
  EXPECT_TRUE(loggedContaining("Socket Error:", LogLevel::Error));
  EXPECT_FALSE(AppConst::loggedIn);

  // A port that cannot exist fails while preparing: the client is closed first.
  clearLog();
  net().socket().ConnectServer("127.0.0.1", 70000);
  const std::vector<std::string> after = allLines();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_TRUE(after[0].ends_with(" convertedFamily:127.0.0.1__70000"));
  EXPECT_TRUE(after[1].ends_with(" .............................close"));
  EXPECT_EQ(after[2], "Socket Error:port 70000 is outside 0..65535_2 ip=127.0.0.1,port=70000");
  EXPECT_FALSE(net().socket().HasClient());
  framesFor(std::chrono::milliseconds(30));
  EXPECT_TRUE(scripts.events().empty());
}

// The client on its own, over IPv6 when the lookup says so; the connect callback runs on the
// main thread once 101 is queued.
TEST_F(NetTest, AnIpv6LookupConnectsOverIpv6) {
  std::unique_ptr<TestGameServer> server;
  try {
    server = std::make_unique<TestGameServer>(TestGameServer::Reply::Echo, "::1");
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no IPv6 loopback here: " << e.what();
  }
  std::mutex lock;
  std::vector<std::pair<std::int32_t, std::string>> events;  // guarded by lock
  auto recorded = [&] {
    std::lock_guard guard(lock);
    return events;
  };
  SocketClient::Hooks hooks;
  hooks.getIPv6 = [](const std::string& host) { return host == "game.local" ? "::1&&ipv6" : host + "&&ipv4"; };
  hooks.addEvent = [&](std::int32_t code, std::string data) {
    std::lock_guard guard(lock);
    events.emplace_back(code, std::move(data));
  };
  SocketClient client(hooks);
  client.OnRegister();
  std::thread::id calledOn;
  std::size_t eventsAtCall = 0;
  client.SetConnectCall([&] {
    calledOn = std::this_thread::get_id();
    eventsAtCall = recorded().size();
  });
  client.ConnectServer("game.local", server->port());
  EXPECT_TRUE(loggedEnding(" convertedFamily:::1__" + std::to_string(server->port())));
  ASSERT_TRUE(framesUntil([&] { return AppConst::loggedIn; }));
  EXPECT_EQ(calledOn, std::this_thread::get_id());
  EXPECT_EQ(eventsAtCall, 1u);
  client.SendMsgPack(R"({"c":"7"})");
  ASSERT_TRUE(framesUntil([&] { return recorded().size() == 2; }));
  EXPECT_THAT(recorded(), ElementsAre(Pair(101, ""), Pair(8, R"({"m":8,"echo":{"c":"7"}})")));
}

}  // namespace
}  // namespace net_test
