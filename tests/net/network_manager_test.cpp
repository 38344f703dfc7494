// The network manager: the event queue and its delivery to "Network.OnSocket", HTTP requests
// against a local server, the statistics tables, the reconnect tick, and its life on the
// "GameManager" object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "boot/app_const.h"
#include "frames.h"
#include "net/network_manager.h"
#include "net_fixture.h"
#include "support/http_test_server.h"
#include "test_game_server.h"

namespace net_test {
namespace {

using platform::LogLevel;
using Shell::AppConst;
using Shell::NetworkManager;
using ::testing::ElementsAre;
using ::testing::Pair;

using Event = std::pair<std::int64_t, std::string>;

// ---- the queue ----

TEST_F(NetTest, EventsFromTwoThreadsAreDeliveredInQueueOrder) {
  manager();
  std::mutex orderLock;
  // The lock spans both the AddEvent and the push below. Were it released in between, the other
  // thread could queue its event first and this list would no longer show the queue's order.
  std::vector<Event> queued;  // guarded by orderLock: the order the queue received them in
  std::atomic<int> running{2};
  auto producer = [&](int base) {
    for (int i = 0; i < 300; ++i) {
      std::lock_guard guard(orderLock);
      NetworkManager::AddEvent(base + i, "t" + std::to_string(base));
      queued.emplace_back(base + i, "t" + std::to_string(base));
    }
    // Counted down after the producer's last event, so once running reads 0 all 600 events are in
    // the queue.
    --running;
  };
  // The code ranges do not overlap, so each event is unique. The first range includes 10230, which
  // is left out of the log but still delivered.
  std::thread a(producer, 10000), b(producer, 20000);
  // Frames go on meanwhile: every pass takes whatever is queued at that moment.
  while (running > 0) engine().runFrame();
  a.join();
  b.join();
  // Picks up events that were queued after the last pass in the loop had finished.
  frames(1);
  EXPECT_EQ(scripts.events(), queued);
  EXPECT_EQ(NetworkManager::PendingEvents(), 0u);
}

TEST_F(NetTest, AnEventQueuedByTheHandlerArrivesInTheSamePass) {
  manager();
  std::vector<long long> frameOf;
  scripts.onCall = [&](const std::string&, const std::vector<Shell::ScriptValue>& args) {
    frameOf.push_back(engine().time().frameCount);
    const std::int64_t code = std::get<std::int64_t>(args.at(0));
    // The new event goes to the tail: while 1 is handled the queue holds 10, and 2 lands behind
    // it. Handling 2 then adds 3, so the pass must go on until the queue is empty, not stop after
    // the two events it started with.
    if (code == 1) NetworkManager::AddEvent(2, "from the handler");
    if (code == 2) NetworkManager::AddEvent(3, "and again");
  };
  NetworkManager::AddEvent(1, "a");
  NetworkManager::AddEvent(10, "b");
  frames(1);
  EXPECT_THAT(scripts.events(),
              ElementsAre(Pair(1, "a"), Pair(10, "b"), Pair(2, "from the handler"), Pair(3, "and again")));
  EXPECT_THAT(frameOf, ElementsAre(frameOf[0], frameOf[0], frameOf[0], frameOf[0]));
}

TEST_F(NetTest, DeliveryLogsEachCodeButTheKeepAliveReply) {
  manager();
  NetworkManager::AddEvent(1002, "{}");
  NetworkManager::AddEvent(10230, "{}");
  frames(1);
  // Only the end of the line is compared, so whatever the log puts in front does not matter. The
  // check for 10230 searches whole lines at any level, since it must not appear at all.
  EXPECT_TRUE(loggedEnding(" 接收消息 <<----- 1002"));
  EXPECT_FALSE(loggedContaining("<<----- 10230"));
  EXPECT_EQ(scripts.events().size(), 2u);
}

TEST_F(NetTest, EventsWithoutAHandlerAreTakenAndDropped) {
  manager();
  // The recorder now returns nullopt before recording the call, as a host does for a function that
  // is not defined. Further down the host itself is removed; in both cases the event must leave
  // the queue and not wait for a handler.
  scripts.defineOnSocket = false;
  NetworkManager::AddEvent(5, "x");
  frames(1);
  EXPECT_EQ(NetworkManager::PendingEvents(), 0u);
  Shell::setScriptHost(nullptr);
  NetworkManager::AddEvent(6, "y");
  frames(1);
  EXPECT_EQ(NetworkManager::PendingEvents(), 0u);
  EXPECT_TRUE(scripts.events().empty());
}

TEST_F(NetTest, AFailingHandlerDoesNotHoldUpTheRest) {
  manager();
  scripts.onCall = [](const std::string&, const std::vector<Shell::ScriptValue>& args) {
    // The recorder stores the call before it runs onCall, so the call that throws is counted too
    // and two events are expected.
    if (std::get<std::int64_t>(args.at(0)) == 1) throw std::runtime_error("attempt to index a nil value");
  };
  NetworkManager::AddEvent(1, "");
  NetworkManager::AddEvent(2, "");
  frames(1);
  EXPECT_EQ(scripts.events().size(), 2u);
  EXPECT_TRUE(logged(LogLevel::Error, "Network.OnSocket failed on event 1: attempt to index a nil value"));
}

// ---- life on the "GameManager" object ----

TEST_F(NetTest, TheManagerCallsTheNetworkScriptsAndTakesTheHostsEvents) {
  NetworkManager& nm = manager();
  EXPECT_EQ(NetworkManager::Instance, &nm);
  nm.OnInit();
  nm.CallMethod("Send", {Shell::ScriptValue(std::int64_t{3})});
  nm.Unload();
  // The list is exact: adding and starting the manager calls no script, and the first call comes
  // from OnInit. CallMethod puts "Network." in front of the name it is given.
  EXPECT_THAT(scripts.paths(), ElementsAre("Network.Start", "Network.Send", "Network.Unload"));
  EXPECT_EQ(std::get<std::int64_t>(scripts.calls[1].args.at(0)), 3);

  // The Android host's JSON events go through the same queue.
  ASSERT_TRUE(Shell::HostMessageReceiver::QueueSocketEvent);
  // The "event" member becomes the code, and the text is passed on unchanged, spaces included.
  Shell::HostMessageReceiver::AndroidJsonData(R"({"event": 301, "v": 1})");
  frames(1);
  EXPECT_THAT(scripts.events(), ElementsAre(Pair(301, R"({"event": 301, "v": 1})")));

  // Other managers reach it by name.
  struct Probe : Shell::Manager {};
  Probe* probe = scene().createObject("Probe")->addComponent<Probe>();
  EXPECT_EQ(probe->NetManager(), &nm);
}

TEST_F(NetTest, DestroyingTheManagerClosesTheSocket) {
  TestGameServer server;
  NetworkManager& nm = manager();
  nm.socket().ConnectServer("127.0.0.1", server.port());
  // The login flag and the server's count are set on different sides of the connection, so both
  // are awaited before the destroy.
  ASSERT_TRUE(framesUntil([&] { return AppConst::loggedIn && server.accepted() == 1; }));
  scene().destroy(&nm);
  frames(1);
  EXPECT_TRUE(loggedEnding(" ~NetworkManager was destroy"));
  EXPECT_FALSE(AppConst::loggedIn);
  EXPECT_EQ(NetworkManager::Instance, nullptr);
  // The hook has to go with the manager, or a later host event would call into an object that no
  // longer exists.
  EXPECT_FALSE(Shell::HostMessageReceiver::QueueSocketEvent);
  // The server notices the close on its own schedule, so this waits in real time instead of
  // checking once.
  EXPECT_TRUE(framesUntil([&] { return server.clientClosed(); }));
}

// Requests sent after the connection went bad (the server reset it, closed it so the kernel
// answers with a reset, or sent bytes that are no frame, so reading stopped) must not hold up
// or break the shutdown that follows, and the socket error reported before it reaches the
// scripts.
enum class Gone { Reset, Closed, Corrupt };

class PeerGone : public NetTest, public ::testing::WithParamInterface<Gone> {};

TEST_P(PeerGone, RequestsAfterItDoNotHoldUpTheDestroy) {
  const Gone gone = GetParam();
  TestGameServer server;
  NetworkManager& nm = manager();
  nm.socket().ConnectServer("127.0.0.1", server.port());
  ASSERT_TRUE(framesUntil([&] { return AppConst::loggedIn && server.accepted() == 1; }));
  // Counts the socket errors that have reached the scripts, not those still queued, so waiting on
  // it also shows that the delivery took place.
  const auto errors = [&] {
    const auto events = scripts.events();
    return std::count_if(events.begin(), events.end(), [](const auto& e) { return e.first == 102; });
  };
  switch (gone) {
    case Gone::Reset:
      server.resetClient();
      // Waits for the delivery before destroying the manager, so that the count at the end does
      // not depend on which came first.
      ASSERT_TRUE(framesUntil([&] { return errors() == 1; }));
      break;
    case Gone::Closed:
      server.dropClient();
      ASSERT_TRUE(framesUntil([&] { return server.clientClosed(); }));
      break;
    case Gone::Corrupt: {
      // An HTTP answer where a frame belongs, then the server hangs up.
      const std::string http = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
      // Read as a frame header, "H" is the flag and "TTP/" the length 0x5454502F, about 1.4
      // billion. That is over the limit, so the decoder fails on the first five bytes.
      server.send(Bytes(http.begin(), http.end()));
      // The error must arrive while the server still holds the connection, which ties it to the
      // bad bytes and not to the hang-up that follows.
      ASSERT_TRUE(framesUntil([&] { return errors() == 1; }));
      server.dropClient();
      break;
    }
  }
  // The first may still be taken by the kernel; the later ones meet the dead socket, and the
  // destroy races their failed writes on the I/O thread.
  for (int i = 0; i < 3; ++i) nm.SendMsgPack(R"({"c":2001})");
  scene().destroy(&nm);
  frames(1);
  EXPECT_TRUE(loggedEnding(" ~NetworkManager was destroy"));
  EXPECT_FALSE(AppConst::loggedIn);
  // Still exactly one for Reset and Corrupt: the failed writes and the shutdown add no second
  // report. Closed expects none at all.
  EXPECT_EQ(errors(), gone == Gone::Closed ? 0 : 1);
}

// The lambda gives each value a readable name in the test's title, such as Reset, instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Ways, PeerGone, ::testing::Values(Gone::Reset, Gone::Closed, Gone::Corrupt),
                         [](const auto& info) -> std::string {
                           switch (info.param) {
                             case Gone::Reset:
                               return "Reset";
                             case Gone::Closed:
                               return "Closed";
                             case Gone::Corrupt:
                               return "Corrupt";
                           }
                           // Reached only by a value outside the enum. GoogleTest accepts letters,
                           // digits and underscores in such names, so "?" would be refused at
                           // registration.
                           return "?";
                         });

// ---- statistics, pending requests, the tick ----

TEST_F(NetTest, StatisticsTablesIgnoreKeyZeroAndClearOnConnect) {
  NetworkManager& nm = manager();
  NetworkManager::DoWriteCmdLen(7, 10);
  NetworkManager::DoWriteCmdLen(7, 5);
  NetworkManager::DoWriteCmdLen(0, 3);
  NetworkManager::DoWriteCmdCount(7);
  NetworkManager::DoWriteCmdCount(7);
  NetworkManager::DoWriteCmdCount(8);
  NetworkManager::DoWriteCmdCount(0);
  // 10 + 5 for key 7, and no entry for key 0. Key 8 was only counted, so it is missing here: the
  // two tables fill independently.
  EXPECT_THAT(NetworkManager::CMD_BYTE_LEN(), ElementsAre(Pair(7, 15)));
  EXPECT_THAT(NetworkManager::CMD_CALL_COUNT(), ElementsAre(Pair(7, 2), Pair(8, 1)));
  // Totals wrap like the scripts' integers instead of overflowing.
  NetworkManager::DoWriteCmdLen(9, 2147483647);
  NetworkManager::DoWriteCmdLen(9, 1);
  // The sum 2147483647 + 1 wraps to -2147483648. It is written as a subtraction because 2147483648
  // does not fit an int literal.
  EXPECT_EQ(NetworkManager::CMD_BYTE_LEN().at(9), -2147483647 - 1);

  TestGameServer server;
  AppConst::SocketAddress = "127.0.0.1";
  AppConst::SocketPort = server.port();
  // No frame runs before the checks, so the tables have to be cleared inside SendConnect itself
  // and not when the connection is up.
  nm.SendConnect();
  EXPECT_TRUE(NetworkManager::CMD_BYTE_LEN().empty());
  EXPECT_TRUE(NetworkManager::CMD_CALL_COUNT().empty());
}

TEST_F(NetTest, NoPendingRequestsReadsAsNull) {
  NetworkManager& nm = manager();
  // With nothing pending the result holds no value, which is different from holding an empty text
  // or list.
  EXPECT_FALSE(nm.GetUnBackMsgs().has_value());
}

TEST_F(NetTest, TheReconnectTickRepeatsEveryTwoSecondsOfGameTime) {
  NetworkManager& nm = manager();
  auto ticks = [&] {
    std::vector<std::string> out;
    for (const std::string& line : lines(LogLevel::Log))
      if (line.starts_with("Timer3 is up !!! time=$")) out.push_back(line);
    return out;
  };
  nm.ReConnectTick();
  frames(19);  // 1.9 s at 0.1 s a frame
  EXPECT_TRUE(ticks().empty());
  frames(2);
  ASSERT_EQ(ticks().size(), 1u);
  // Strips the fixed prefix and reads the rest as seconds. A window is checked, not one value, as
  // time moves in steps of 0.1 s and manager() has already run a frame.
  const double at = std::stod(ticks()[0].substr(std::string("Timer3 is up !!! time=$").size()));
  EXPECT_GE(at, 2.0);
  EXPECT_LT(at, 2.4);
  frames(40);
  // 61 frames are 6.1 s since the tick was set up: ticks at about 2, 4 and 6 s, hence three.
  EXPECT_EQ(ticks().size(), 3u);
  EXPECT_FALSE(nm.socket().HasClient());  // the tick never touches the connection
}

// ---- HTTP ----

class HttpTest : public NetTest {
 protected:
  HttpTest() {
    // Answers with the request it saw, as MessagePack.
    auto echo = [this](const httplib::Request& req, httplib::Response& res) {
      // The parameters are copied first because a MessagePack map needs its count before its
      // entries. httplib keeps them sorted by name and puts form fields among them, so GET and
      // POST replies look alike.
      std::vector<std::pair<std::string, std::string>> params(req.params.begin(), req.params.end());
      {
        // The handler runs on a server thread while the tests read seen from the main thread.
        std::lock_guard guard(lock);
        seen.push_back(req.method + " " + req.target);
      }
      msgpack::sbuffer buffer;
      msgpack::packer<msgpack::sbuffer> pk(buffer);
      pk.pack_map(2);
      pk.pack(std::string("target"));
      pk.pack(req.target);
      pk.pack(std::string("params"));
      pk.pack_map(static_cast<std::uint32_t>(params.size()));
      for (const auto& [k, v] : params) {
        pk.pack(k);
        pk.pack(v);
      }
      res.set_content(buffer.data(), buffer.size(), "application/octet-stream");
    };
    server.Get("/api/echo", echo);
    server.Post("/api/echo", echo);
    // 0xC1 is the one byte MessagePack never uses, so reading fails at the start even though the
    // HTTP status is a success.
    server.Get("/api/garbage", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("\xC1 not MessagePack", "application/octet-stream");
    });
    // Each connection serves one request, so no request in these tests reuses an earlier one's
    // connection.
    server.set_keep_alive_max_count(1);
    server.Start();
    AppConst::HttpAddress = base();
  }
  // The handlers use lock and seen, which are declared after server and so are destroyed before
  // it. Stopping here, before any member goes, keeps a late request from touching them.
  ~HttpTest() override { server.Stop(); }
  std::string base() const { return server.url(""); }
  std::vector<std::string> requests() const {
    std::lock_guard guard(lock);
    return seen;
  }
  bool hasEvent(std::int64_t code) const {
    for (const auto& e : scripts.events())
      if (e.first == code) return true;
    return false;
  }

  testing_support::HttpTestServer server;
  mutable std::mutex lock;
  std::vector<std::string> seen;  // guarded by lock
};

TEST_F(HttpTest, GetAddressesAndQueries) {
  NetworkManager& nm = manager();
  struct Case {
    std::string address;
    std::string params;
    std::string target;
  };
  // Plain values are sent as text and an object as its compact JSON, here {"k":1}. Reserved
  // characters are percent-encoded, so & becomes %26 and a space %20. Without parameters no
  // question mark is added.
  const std::vector<Case> cases = {
      {"/api/echo", R"({"a":1,"b":"y"})", "/api/echo?a=1&b=y"},
      {"/api/echo", "", "/api/echo"},
      {base() + "/api/echo", R"({"x":"1"})", "/api/echo?x=1"},  // already a URL: not prefixed
      // A value cannot add a parameter or end the query.
      {"/api/echo", R"({"q":"a&b=c d#e","n":{"k":1}})", "/api/echo?q=a%26b%3Dc%20d%23e&n=%7B%22k%22%3A1%7D"},
  };
  std::int32_t cmd = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address + " " + c.params);
    // A new number per case, from 101 up; with a repeated one hasEvent would be satisfied by the
    // previous reply.
    ++cmd;
    nm.ReqHttp(c.address, cmd, c.params, true);
    // Checked before any frame has run, so the address must be logged by the call itself and not
    // when the reply comes in.
    EXPECT_TRUE(loggedEnding(" http_get:" + base() + c.target));
    ASSERT_TRUE(framesUntil([&] { return hasEvent(cmd); }));
    EXPECT_EQ(requests().back(), "GET " + c.target);
  }
  // The reply reaches the scripts as compact JSON, under the command number.
  EXPECT_EQ(scripts.events().at(0).second, R"({"target":"/api/echo?a=1&b=y","params":{"a":"1","b":"y"}})");
}

TEST_F(HttpTest, PostSendsTheMembersAsFormFields) {
  NetworkManager& nm = manager();
  nm.ReqHttp("/api/echo", 7, R"({"a":1,"s":"x y&z","t":true})", false);
  EXPECT_TRUE(loggedEnding(" http_pos:" + base() + "/api/echo"));
  ASSERT_TRUE(framesUntil([&] { return hasEvent(7); }));
  EXPECT_EQ(requests().back(), "POST /api/echo");
  // The target has no query, so the parameters can only have come from the request's body. "x y&z"
  // arrives in one piece, and the number and the boolean arrive as text.
  EXPECT_EQ(scripts.events().back().second, R"({"target":"/api/echo","params":{"a":"1","s":"x y&z","t":"true"}})");
}

TEST_F(HttpTest, CommandZeroAndFailuresQueueNothing) {
  NetworkManager& nm = manager();
  nm.ReqHttp("/api/echo", 0, R"({"a":1})", true);
  nm.ReqHttp("/api/missing", 8, "", true);
  nm.ReqHttp("/api/garbage", 9, "", true);
  // None of the three leaves an event to wait for, so the end of the engine's tasks shows that
  // they are done.
  ASSERT_TRUE(framesUntil([&] { return engine().taskCount() == 0; }));
  // Command 0 still sends its request; only the reply is dropped. The other two addresses do not
  // record what they were asked, so this is the sole entry.
  EXPECT_EQ(requests().front(), "GET /api/echo?a=1");
  EXPECT_TRUE(scripts.events().empty());
  EXPECT_TRUE(logged(LogLevel::Error, "8 _ HTTP/1.1 404 Not Found"));
  EXPECT_TRUE(
      loggedContaining("9 _ reply from " + base() + "/api/garbage is unreadable: not MessagePack", LogLevel::Error));
}

// The reply's "params" map has the query's names as keys.
TEST_F(HttpTest, ReplyKeysArriveAsTheyAreOrTheReplyIsRefused) {
  NetworkManager& nm = manager();
  // The query is already part of the address, and the server decodes %5C to a backslash and %7D to
  // a closing brace. The first key is kept as it is; the second makes the whole reply refused, "y"
  // included.
  nm.ReqHttp("/api/echo?a%5Cb=1", 11, "", true);
  nm.ReqHttp("/api/echo?x%7D=2&y=3", 12, "", true);
  ASSERT_TRUE(framesUntil([&] { return engine().taskCount() == 0; }));
  frames(1);  // queued events are delivered on the next frame
  EXPECT_THAT(scripts.events(), ElementsAre(Pair(11, R"({"target":"/api/echo?a%5Cb=1","params":{"a\b":"1"}})")));
  EXPECT_TRUE(loggedContaining("12 _ reply from " + base() + "/api/echo?x%7D=2&y=3 is unreadable: the map key \"x}\"",
                               LogLevel::Error));
}

TEST_F(HttpTest, ParametersThatAreNotAnObjectReachTheCaller) {
  NetworkManager& nm = manager();
  // The error comes straight out of ReqHttp, for GET and POST alike, and before anything is sent,
  // as the empty request list confirms. A JSON string is refused even when its text looks like a
  // query.
  EXPECT_THROW(nm.ReqHttp("/api/echo", 1, "[1,2]", true), std::invalid_argument);
  EXPECT_THROW(nm.ReqHttp("/api/echo", 1, "\"a=1\"", false), std::invalid_argument);
  EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace net_test
