// The network as the scripts see it: Shell.NetworkManager, Shell.Protocal and the network
// functions of Shell.Util, driven from Lua on a real state, with "Network.OnSocket" written in
// Lua and reached through a script host over that state.
#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frames.h"
#include "net_fixture.h"
#include "scripting/api/bind_engine.h"
#include "scripting/api/bind_net.h"
#include "scripting/api/bind_registry.h"
#include "scripting/lua/lua_state.h"
#include "support/http_test_server.h"
#include "test_game_server.h"

namespace net_test {
namespace {

using Shell::AppConst;
using Shell::ScriptValue;

// Named calls go to the functions of one Lua state.
class LuaScriptHost : public Shell::ScriptHost {
 public:
  // Keeps only a reference, so the state must outlive the host.
  explicit LuaScriptHost(Shell::Lua::LuaState& state) : state_(state) {}
  // The state's answer is passed on unchanged, including the empty optional, so the caller can
  // still tell no result from an empty list of results.
  std::optional<std::vector<ScriptValue>> callFunction(const std::string& path,
                                                       const std::vector<ScriptValue>& args) override {
    return state_.CallFunction(path, args, false);
  }

 private:
  Shell::Lua::LuaState& state_;
};

// Lua text of a byte string ("\ddd" escapes).
std::string luaBytes(const Bytes& bytes) {
  // Every byte is escaped, printable or not, so quotes, backslashes and zeros need no special
  // case. Unpadded numbers are unambiguous because a backslash or the closing quote always
  // follows: bytes 1 and 50 become "\1\50".
  std::string out = "\"";
  for (std::uint8_t b : bytes) out += "\\" + std::to_string(b);
  return out + "\"";
}

// The scripts' side: check() collects failures, Network.OnSocket records every event as
// "code:text" in Network.events.
constexpr const char* kPrelude = R"lua(
failures = {}
function check(ok, what) if not ok then failures[#failures + 1] = what end end
function failed() local text = table.concat(failures, "; "); failures = {}; return text end
Network = { events = {} }
function Network.OnSocket(code, text) Network.events[#Network.events + 1] = code .. ":" .. text end
)lua";

// Each test gets a fresh Lua state with the engine, registry and network functions bound, and a
// script host that sends the shell's named calls back into that same state.
class BindNetTest : public NetTest {
 protected:
  // The functions are bound and the host is set before any test chunk runs, and the prelude
  // defines the Network table up front so that the first event already has somewhere to go.
  BindNetTest() : host(lua) {
    Shell::Lua::LuaBinder& bind = lua.binder();
    Shell::BindEngineApi(bind);
    Shell::BindRegistryApi(bind);
    Shell::BindNetApi(bind);
    Shell::setScriptHost(&host);
    lua.DoString(kPrelude, "prelude");
  }
  ~BindNetTest() override {
    // The manager goes while the state still exists: it holds script functions.
    desktop.reset();
    // The host is a member and is destroyed after this body, so the shell must stop pointing at it
    // now.
    Shell::setScriptHost(nullptr);
  }

  // Runs a chunk and returns its first result as text ("" when it returns nothing).
  std::string run(const std::string& chunk) {
    // Only the first result counts. A result that is not text becomes a fixed phrase rather than
    // "", so it cannot pass for the empty string that means no failed checks.
    std::vector<ScriptValue> results = lua.DoString(chunk, "test");
    if (results.empty()) return "";
    if (auto* text = std::get_if<std::string>(&results.front())) return *text;
    return "(not a string)";
  }
  // Returns the message of the error the chunk raises, or a fixed phrase when it runs through.
  // Only LuaError is caught; any other exception escapes and fails the test.
  std::string luaError(const std::string& chunk) {
    try {
      lua.DoString(chunk, "test");
    } catch (const Shell::Lua::LuaError& e) {
      return e.what();
    }
    return "(no error)";
  }
  // Copies the events recorded so far out of Lua, oldest first. Nothing is cleared, so a later
  // call returns the same events plus the new ones.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    const auto n = std::get<std::int64_t>(lua.DoString("return #Network.events").front());
    // Lua arrays start at 1, so the count itself is the last index.
    for (std::int64_t i = 1; i <= n; ++i)
      out.push_back(std::get<std::string>(lua.DoString("return Network.events[" + std::to_string(i) + "]").front()));
    return out;
  }

  // Declared before host, which is built with a reference to it; members are destroyed in reverse,
  // so the state also goes last.
  Shell::Lua::LuaState lua;
  LuaScriptHost host;
};

TEST_F(BindNetTest, NamesStatisticsAndReadOnlyMembers) {
  // The manager has to exist before the chunk runs, because the script expects Instance to be set.
  Shell::NetworkManager& nm = manager();
  // The chunk returns failed(), the joined descriptions of the checks that did not hold, so a
  // mismatch with "" prints which ones broke. The byte total comes from two calls for one code: 30
  // + 12 = 42.
  EXPECT_EQ(run(R"lua(
    local NM = Shell.NetworkManager
    check(Shell.Protocal.Connect == 101 and Shell.Protocal.Exception == 102 and Shell.Protocal.Disconnect == 103,
          "Protocal codes")
    check(NM.Instance ~= nil, "Instance is the live manager")
    check(NM.GetIPv6("game.example") == "game.example&&ipv4", "GetIPv6")

    NM.DoWriteCmdLen(1001, 30); NM.DoWriteCmdLen(1001, 12); NM.DoWriteCmdLen(0, 5)
    NM.DoWriteCmdCount(1001); NM.DoWriteCmdCount(1001); NM.DoWriteCmdCount(0)
    check(NM.CMD_BYTE_LEN[1001] == 42, "byte total adds up")
    check(NM.CMD_CALL_COUNT[1001] == 2, "call count adds up")
    check(NM.CMD_BYTE_LEN[0] == nil and NM.CMD_CALL_COUNT[0] == nil, "key 0 is ignored")

    local ok, err = pcall(function() NM.CMD_BYTE_LEN = {} end)
    check(not ok and tostring(err):find("read%-only") ~= nil, "CMD_BYTE_LEN is read-only: " .. tostring(err))
    ok, err = pcall(function() NM.Instance.SendMsgPack = print end)
    check(not ok, "methods cannot be replaced on the object")

    -- Any number of arguments reach Network.<func>; its results come back as a table.
    function Network.Echo(...) return select("#", ...), ... end
    local r = NM.Instance:CallMethod("Echo", 7, "x", true)
    check(r ~= nil and r[1] == 3 and r[2] == 7 and r[3] == "x" and r[4] == true, "CallMethod passes its arguments")
    check(NM.Instance:CallMethod("NoSuchFunction") == nil, "CallMethod of a missing function is nil")
    check(NM.Instance:GetUnBackMsgs() == nil, "nothing pending reads as nil")
    NM.Instance:SendMessage("\1\2\3")
    NM.Instance:SendMessage({})
    return failed()
  )lua"),
            "");
  // Reads the total on the C++ side too, which shows that the script's calls changed the manager's
  // own table and not a copy held in Lua.
  EXPECT_EQ(Shell::NetworkManager::CMD_BYTE_LEN().at(1001), 42);
  EXPECT_EQ(Shell::NetworkManager::Instance, &nm);
}

// Follows one request all the way: the script sends it from its connect callback, the server
// echoes it, and the reply returns to Network.OnSocket as the second event.
TEST_F(BindNetTest, ARoundTripFromLua) {
  TestGameServer server(TestGameServer::Reply::Echo);
  AppConst::SocketAddress = "127.0.0.1";
  AppConst::SocketPort = server.port();
  manager();
  // The connect callback runs once the connection is up; the request it sends is not dropped.
  run(R"lua(
    local nm = Shell.NetworkManager.Instance
    nm:SetConnectCall(function() Network.connected = true; nm:SendMsgPack('{"c":1001,"a":{"b":2}}') end)
    nm:SendConnect()
  )lua");
  // Two events are awaited, the connection and the reply. The assertion ends the test on a
  // timeout, before the events are read by position.
  ASSERT_TRUE(framesUntil([&] { return events().size() >= 2; })) << "events: " << events().size();
  const std::vector<std::string> got = events();
  // Code 101 is Protocal.Connect, and its event carries no text after the colon.
  EXPECT_EQ(got.at(0), "101:");
  // The reply to 1001 arrives under 1002. The echo shows what went over the wire: the code as
  // text, and the nested object under "a" as a string of JSON.
  EXPECT_EQ(got.at(1), R"(1002:{"m":1002,"echo":{"c":"1001","a":"{\"b\":2}"}})");
  EXPECT_EQ(run("return tostring(Network.connected)"), "true");
  EXPECT_EQ(run("return tostring(Shell.NetworkManager.Instance:GetUnBackMsgs())"), "nil");
}

// A silent server makes the pending list observable: a request stays in it until the test itself
// sends the reply.
TEST_F(BindNetTest, PendingRequestsAndBadRequests) {
  TestGameServer server;  // answers nothing: the request stays pending
  AppConst::SocketAddress = "127.0.0.1";
  AppConst::SocketPort = server.port();
  manager();
  run("Shell.NetworkManager.Instance:SendConnect()");
  // The requests below are sent only once the connection is ready for them, so the pending list
  // reflects the requests and not the timing of the connect.
  ASSERT_TRUE(framesUntil([&] { return AppConst::loggedIn; }));

  // The two rejected requests are called through pcall with nm passed by hand as the object, since
  // a plain function value carries no receiver. Only the first request may be listed, in exactly
  // the text the script gave.
  EXPECT_EQ(run(R"lua(
    local nm = Shell.NetworkManager.Instance
    nm:SendMsgPack('{"c":2001,"x":1}')
    nm:SendMsgPack('{"c":"10229"}')   -- the keep-alive is never pending
    local pending = nm:GetUnBackMsgs()
    check(pending ~= nil and #pending == 1 and pending[1] == '{"c":2001,"x":1}', "one request pending")
    local ok, err = pcall(nm.SendMsgPack, nm, '[1,2]')
    check(not ok and tostring(err):find("JSON object") ~= nil, "a request that is not an object: " .. tostring(err))
    ok, err = pcall(nm.SendMsgPack, nm, '{"x":1}')
    check(not ok and tostring(err):find('no code "c"', 1, true) ~= nil, "a request without c: " .. tostring(err))
    return failed()
  )lua"),
            "");

  // Its reply clears it.
  server.send(frame(message(2002)));
  // The connection was the first event, so the second one must be the reply just sent.
  ASSERT_TRUE(framesUntil([&] { return events().size() >= 2; }));
  EXPECT_EQ(events().back(), R"(2002:{"m":2002,"d":"ok"})");
  EXPECT_EQ(run("return tostring(Shell.NetworkManager.Instance:GetUnBackMsgs())"), "nil");
}

// Two requests go to a real local HTTP server that answers with MessagePack. One has cmd 0 and
// must leave no event; the other must arrive as JSON under its cmd, 7.
TEST_F(BindNetTest, ReqHttpFromLua) {
  testing_support::HttpTestServer server;
  std::mutex lock;
  std::vector<std::string> targets;  // guarded by lock
  // Each connection serves one request and then closes, so no idle connection is left open when
  // the server is stopped.
  server.set_keep_alive_max_count(1);
  server.Get("/api/echo", [&](const httplib::Request& req, httplib::Response& res) {
    {
      // The handler runs on the server's threads, possibly two at once, while the test thread
      // reads the list later.
      std::lock_guard guard(lock);
      targets.push_back(req.target);
    }
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> pk(buffer);
    pk.pack_map(1);
    pk.pack(std::string("ok"));
    pk.pack(1);
    res.set_content(buffer.data(), buffer.size(), "application/octet-stream");
  });
  server.Start();
  AppConst::HttpAddress = server.url("");
  manager();

  // A relative address is prefixed with the gateway; the members become the query; cmd 0
  // queues nothing.
  run(R"lua(
    local nm = Shell.NetworkManager.Instance
    nm:ReqHttp("/api/echo", 0, '{"z":0}', true)
    nm:ReqHttp("/api/echo", 7, '{"a":1,"b":"y"}', true)
  )lua");
  // Waiting for the event alone would not be enough: the cmd 0 request leaves none, so only the
  // task count tells that it has finished as well.
  const bool replied = framesUntil([&] { return !events().empty() && engine().taskCount() == 0; });
  EXPECT_NE(luaError(R"(Shell.NetworkManager.Instance:ReqHttp("/api/echo", 8, "[1]", true))").find("JSON object"),
            std::string::npos);
  // The server is stopped before the assertion, which would otherwise leave the test early on a
  // failure with the server still running.
  server.Stop();
  ASSERT_TRUE(replied);
  EXPECT_EQ(events(), std::vector<std::string>{R"(7:{"ok":1})"});
  // The two requests run side by side: either may reach the server first.
  std::lock_guard guard(lock);
  std::sort(targets.begin(), targets.end());
  // Both relative addresses reached the server with their JSON members turned into a query. The
  // expected list is in sorted order, so "a" stands before "z".
  EXPECT_EQ(targets, (std::vector<std::string>{"/api/echo?a=1&b=y", "/api/echo?z=0"}));
}

// One MessagePack map goes through both conversions, to JSON text and to a Lua table. It mixes an
// integer, an array of three kinds and raw bytes, so each has to survive both ways.
TEST_F(BindNetTest, UtilFunctions) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  pk.pack_map(3);
  pk.pack(std::string("m"));
  pk.pack(1002);
  pk.pack(std::string("list"));
  pk.pack_array(3);
  pk.pack(1.5);
  pk.pack(std::string("x"));
  pk.pack(true);
  pk.pack(std::string("raw"));
  pk.pack_bin(2);
  // The length is given explicitly because the first byte is zero and would end an ordinary C
  // string.
  pk.pack_bin_body("\0\1", 2);
  const std::string bytes = luaBytes(toBytes(buffer));

  // The expected text is joined from pieces for the same reason: the middle piece states its
  // length of 2, so the zero byte stays in the comparison.
  EXPECT_EQ(run("return Shell.Util.GetJsonFromMsgpackBytes(" + bytes + ")"),
            std::string(R"({"m":1002,"list":[1.5,"x",true],"raw":")") + std::string("\0\1", 2) + "\"}");
  EXPECT_EQ(run("local v = Shell.Util.GetFromMsgpackBytes(" + bytes + R"lua()
    check(v.m == 1002, "integer member")
    check(#v.list == 3 and v.list[1] == 1.5 and v.list[2] == "x" and v.list[3] == true, "array")
    check(v.raw == "\0\1", "bytes as a string")
    check(Shell.Util.GetHostAddresses("localhost") == "127.0.0.1", "GetHostAddresses")
    check(type(Shell.Util.GetUserIp()) == "string", "GetUserIp")
    return failed()
  )lua"),
            "");
  // Bytes that are not MessagePack reach the script as an error.
  EXPECT_NE(luaError(R"(Shell.Util.GetJsonFromMsgpackBytes("\193"))"), "(no error)");
  // Empty input holds no value at all and must raise an error too, instead of quietly reading as
  // nil.
  EXPECT_NE(luaError(R"(Shell.Util.GetFromMsgpackBytes(""))"), "(no error)");
}

}  // namespace
}  // namespace net_test
