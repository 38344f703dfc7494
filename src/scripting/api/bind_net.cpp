/*
 * Exposes the network manager, its event codes and the address and MessagePack helpers to Lua.
 * MessagePack bytes are decoded into an object handle that travels to the binder inside
 * MsgpackValue; its Stack specialisation then walks the decoded tree and builds the Lua values.
 * Statistics take a similar path, as a map copied into CmdTable and pushed as a table. In the
 * other direction, separate script arguments are gathered into the list that
 * NetworkManager::CallMethod takes.
 */
#include "scripting/api/bind_net.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <luajit-2.1/lua.hpp>

#include "boot/base.h"
#include "json/msgpack_json.h"
#include "net/network_manager.h"
#include "net/socket_client.h"
#include "net/util_net.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"

namespace Shell::ScriptApi {

// A statistics table as the scripts read it: a snapshot {code = value}.
struct CmdTable {
  std::map<std::int32_t, std::int32_t> entries;
};

// One decoded MessagePack value, pushed as plain Lua values.
struct MsgpackValue {
  // The handle owns the memory zone of the decoded objects, so it must live until the push is
  // over. An object_handle can be moved but not copied; the shared pointer makes this struct
  // copyable.
  std::shared_ptr<msgpack::object_handle> handle;
};

namespace {

// Pushes exactly one Lua value for one decoded object and calls itself for array elements and map
// members. depth is 0 at the root and grows by one per container, so in [[7]] the number is pushed
// at depth 2. Each case must leave one value, since the caller stores whatever is on top.
void pushMsgpack(lua_State* L, const msgpack::object& o, std::size_t depth) {
  // The Lua stack grows by two per level of nesting (a table and its key).
  if (depth > MsgpackJson::kMaxDepth || !lua_checkstack(L, 4)) {
    // A depth equal to kMaxDepth still passes. The same message also covers a Lua stack that
    // cannot grow by four more slots.
    throw std::runtime_error("GetFromMsgpackBytes: the value nests deeper than " +
                             std::to_string(MsgpackJson::kMaxDepth) + " levels");
  }
  switch (o.type) {
    case msgpack::type::BOOLEAN:
      lua_pushboolean(L, o.via.boolean);
      return;
    case msgpack::type::POSITIVE_INTEGER:
      // Lua numbers are doubles, so integers beyond 2^53 are rounded: 9007199254740993 arrives as
      // 9007199254740992.
      lua_pushnumber(L, static_cast<lua_Number>(o.via.u64));
      return;
    case msgpack::type::NEGATIVE_INTEGER:
      lua_pushnumber(L, static_cast<lua_Number>(o.via.i64));
      return;
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
      // The library keeps a 32-bit float already widened in via.f64, so both float types are read
      // from the same member.
      lua_pushnumber(L, static_cast<lua_Number>(o.via.f64));
      return;
    case msgpack::type::STR:
      // The length is passed explicitly, so zero bytes inside the text survive. Lua makes its own
      // copy, and the string no longer depends on the handle.
      lua_pushlstring(L, o.via.str.ptr, o.via.str.size);
      return;
    case msgpack::type::BIN:
      lua_pushlstring(L, o.via.bin.ptr, o.via.bin.size);
      return;
    case msgpack::type::ARRAY:
      lua_createtable(L, static_cast<int>(o.via.array.size), 0);
      for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
        pushMsgpack(L, o.via.array.ptr[i], depth + 1);
        // Lua arrays start at 1, so element 0 goes to index 1. A nil element leaves a hole but
        // does not shift the others: [1, nil, 3] still has 3 at index 3.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
      }
      return;
    case msgpack::type::MAP:
      lua_createtable(L, 0, static_cast<int>(o.via.map.size));
      for (std::uint32_t i = 0; i < o.via.map.size; ++i) {
        // The key is pushed and checked before its value, so a skipped member needs only one pop
        // to bring the table back on top. NaN is recognised as the number that differs from
        // itself. For example, {nil: 1, "a": 2} becomes {a = 2}.
        pushMsgpack(L, o.via.map.ptr[i].key, depth + 1);
        // Lua tables take neither nil nor NaN as a key: such members are left out.
        if (lua_isnil(L, -1) || (lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) != lua_tonumber(L, -1))) {
          lua_pop(L, 1);
          continue;
        }
        pushMsgpack(L, o.via.map.ptr[i].val, depth + 1);
        // The table is at -3 under key and value. A nil value leaves the key absent, and a
        // repeated key keeps its last value: {1: "a", 1: "b"} ends as {[1] = "b"}.
        lua_rawset(L, -3);
      }
      return;
    default:  // nil, extension values
      lua_pushnil(L);
      return;
  }
}

// Every overload of NetworkManager.CallMethod: the scripts pass the arguments one by one.
using Results = std::optional<std::vector<ScriptValue>>;

}  // namespace
}  // namespace Shell::ScriptApi

namespace Shell::Lua {

// With a push but no match or get, this type serves for results and not for arguments.
template <>
struct Stack<ScriptApi::CmdTable> {
  static constexpr bool kValue = true;
  static int push(lua_State* L, const ScriptApi::CmdTable& v) {
    lua_createtable(L, 0, static_cast<int>(v.entries.size()));
    for (const auto& [key, value] : v.entries) {
      // Codes and values are 32-bit integers, which a double holds exactly. The codes become
      // ordinary number keys, so the table need not be a gapless array.
      lua_pushnumber(L, key);
      lua_pushnumber(L, value);
      lua_rawset(L, -3);
    }
    return 1;
  }
  static std::string name(lua_State*) { return "table"; }
};

template <>
struct Stack<ScriptApi::MsgpackValue> {
  static constexpr bool kValue = true;
  static int push(lua_State* L, const ScriptApi::MsgpackValue& v) {
    // The walk starts at depth 0. The handle is dereferenced without a test, so a MsgpackValue
    // must be built with one, as GetFromMsgpackBytes does.
    ScriptApi::pushMsgpack(L, v.handle->get(), 0);
    return 1;
  }
  static std::string name(lua_State*) { return "any"; }
};

}  // namespace Shell::Lua

namespace Shell {

void BindNetApi(Lua::LuaBinder& bind) {
  using ScriptApi::Results;

  bind.enum_<std::int32_t>(
      "Shell", "Protocal",
      {{"Connect", Protocal::Connect}, {"Exception", Protocal::Exception}, {"Disconnect", Protocal::Disconnect}});

  // CallMethod takes a name and up to four values, with one overload for each count. A script call
  // net:CallMethod("f", 1, 2) reaches the manager as CallMethod("f", {1, 2}). Passing more values
  // from scripts needs a further overload here.
  bind.class_<NetworkManager, Manager>("Shell", "NetworkManager")
      .staticField("Instance", &NetworkManager::Instance)
      .method("OnInit", &NetworkManager::OnInit)
      .method("Unload", &NetworkManager::Unload)
      .method("CallMethod", [](NetworkManager& self, std::string func) -> Results { return self.CallMethod(func); })
      .method("CallMethod",
              [](NetworkManager& self, std::string func, ScriptValue a) -> Results {
                return self.CallMethod(func, {std::move(a)});
              })
      .method("CallMethod",
              [](NetworkManager& self, std::string func, ScriptValue a, ScriptValue b) -> Results {
                return self.CallMethod(func, {std::move(a), std::move(b)});
              })
      .method("CallMethod",
              [](NetworkManager& self, std::string func, ScriptValue a, ScriptValue b, ScriptValue c) -> Results {
                return self.CallMethod(func, {std::move(a), std::move(b), std::move(c)});
              })
      .method("CallMethod",
              [](NetworkManager& self, std::string func, ScriptValue a, ScriptValue b, ScriptValue c,
                 ScriptValue d) -> Results {
                return self.CallMethod(func, {std::move(a), std::move(b), std::move(c), std::move(d)});
              })
      .staticMethod("AddEvent",
                    [](std::int32_t code, std::string data) { NetworkManager::AddEvent(code, std::move(data)); })
      .method("SendConnect", &NetworkManager::SendConnect)
      // Nothing is sent either way; a byte string or any other buffer object is accepted.
      .method("SendMessage", [](NetworkManager& self, std::vector<std::uint8_t> buffer) { self.SendMessage(buffer); })
      .method("SendMessage", [](NetworkManager& self, ScriptValue) { self.SendMessage({}); })
      .method("SendMsgPack", &NetworkManager::SendMsgPack)
      .method("GetUnBackMsgs", &NetworkManager::GetUnBackMsgs)
      .method("CloseConnect", &NetworkManager::CloseConnect)
      .method("SetConnectCall",
              [](NetworkManager& self, std::shared_ptr<ScriptFunction> callback) {
                // The shared pointer is moved on, so this binding keeps no reference of its own to
                // the script function.
                self.SetConnectCall(std::move(callback));
              })
      .method("ReqHttp", &NetworkManager::ReqHttp)
      .method("ReConnectTick", &NetworkManager::ReConnectTick)
      .method("ReConnect", &NetworkManager::ReConnect)
      .staticMethod("GetIPv6", &NetworkManager::GetIPv6)
      .staticMethod("DoWriteCmdLen", &NetworkManager::DoWriteCmdLen)
      .staticMethod("DoWriteCmdCount", &NetworkManager::DoWriteCmdCount)
      .staticProperty("CMD_BYTE_LEN", [] { return ScriptApi::CmdTable{NetworkManager::CMD_BYTE_LEN()}; })
      .staticProperty("CMD_CALL_COUNT", [] { return ScriptApi::CmdTable{NetworkManager::CMD_CALL_COUNT()}; });

  bind.class_<ScriptApi::UtilClass>("Shell", "Util")
      .staticMethod("GetUserIp", &Util::GetUserIp)
      .staticMethod("GetHostAddresses", &Util::GetHostAddresses)
      .staticMethod(
          "GetJsonFromMsgpackBytes",
          [](std::string_view bytes) {
            // The view is reread as unsigned bytes without a copy. It only refers to the
            // argument's memory, so the pointer must not be kept past the call.
            return Util::GetJsonFromMsgpackBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
          })
      .staticMethod("GetFromMsgpackBytes", [](std::string_view bytes) {
        // The conversion to Lua values happens after this lambda has returned, when the binder
        // pushes the result. The decoded handle is therefore moved to the heap and carried along
        // in the return value.
        auto handle = std::make_shared<msgpack::object_handle>(
            Util::GetFromMsgpackBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
        return ScriptApi::MsgpackValue{std::move(handle)};
      });
}

}  // namespace Shell
