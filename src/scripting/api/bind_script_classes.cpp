/*
 * Registers a handful of C++ classes with the Lua binder so that scripts can reach managers, byte
 * buffers and a debug tool. BindScriptClassesApi fills the binder class by class, and the bound
 * functions run later, when a script calls them. Two wrappers need more than converted arguments:
 * the one for GetType hands back work that waits for a Lua state, and the one for getUserDataInfo
 * receives its argument as an untouched stack slot, by way of AnyLuaValue and its Stack
 * specialisation.
 */
#include "scripting/api/bind_script_classes.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "scripting/api/bind_engine.h"
#include "scripting/byte_buffer.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua_debug_tool.h"
#include "scripting/lua_helper.h"

namespace Shell::ScriptApi {

// Any Lua value, left where it is on the stack for the call.
struct AnyLuaValue {
  lua_State* L;
  // The index means this value only during the call, so the pair must not be kept after it
  // returns.
  int idx;
};

}  // namespace Shell::ScriptApi

namespace Shell::Lua {

// Must stay above BindScriptClassesApi, whose getUserDataInfo wrapper uses it: C++ requires a
// specialisation to be declared before its first use.
template <>
struct Stack<ScriptApi::AnyLuaValue> {
  static constexpr bool kValue = true;
  // Accepts whatever is in the slot, nil included, without looking at it.
  static int match(lua_State*, int) { return 1; }
  // Converts nothing: an argument in slot 1 becomes {L, 1}, and the callee reads the value itself.
  static ScriptApi::AnyLuaValue get(lua_State* L, int idx) { return {L, idx}; }
  static std::string name(lua_State*) { return "any"; }
};

}  // namespace Shell::Lua

namespace Shell {

void BindScriptClassesApi(Lua::LuaBinder& bind) {
  bind.class_<LuaHelper>("Shell", "LuaHelper")
      .staticMethod("GetGameManager", &LuaHelper::GetGameManager)
      .staticMethod("GetPanelManager", &LuaHelper::GetPanelManager)
      .staticMethod("GetResManager", &LuaHelper::GetResManager)
      .staticMethod("GetNetManager", &LuaHelper::GetNetManager)
      .staticMethod("GetSoundManager", &LuaHelper::GetSoundManager)
      .staticMethod("GetBattleManager", &LuaHelper::GetBattleManager)
      .staticMethod("GetTweenManager", &LuaHelper::GetTweenManager)
      .staticMethod("GetObjectPoolManager", &LuaHelper::GetObjectPoolManager)
      .staticMethod("GetEffectManager", &LuaHelper::GetEffectManager)
      .staticMethod("GetSingletonManager", &LuaHelper::GetSingletonManager)
      .staticMethod("GetSDKManager", &LuaHelper::GetSDKManager)
      .staticMethod("GetTranslateManager", &LuaHelper::GetTranslateManager)
      .staticMethod("GetAppsFlyerManager", &LuaHelper::GetAppsFlyerManager)
      .staticMethod("GetUIEventManager", &LuaHelper::GetUIEventManager)
      .staticMethod("GetType",
                    [](std::string classname) {
                      // LuaHelper::GetType needs the Lua state, which this wrapper is not given,
                      // so it returns a function to be run with one. The name is captured by copy
                      // because the parameter is gone by then.
                      return ScriptApi::Pushed{[classname](lua_State* L) { LuaHelper::GetType(L, classname); }};
                    })
      .staticMethod("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
      .staticMethod("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc);

  // Each typed write has a read of the same name.
  bind.class_<ByteBuffer>("Shell", "ByteBuffer")
      .constructor<>()
      .constructor<std::vector<std::uint8_t>>()
      .method("Close", &ByteBuffer::Close)
      .method("Flush", &ByteBuffer::Flush)
      .method("WriteByte", &ByteBuffer::WriteByte)
      .method("WriteShort", &ByteBuffer::WriteShort)
      .method("WriteInt", &ByteBuffer::WriteInt)
      .method("WriteLong", &ByteBuffer::WriteLong)
      .method("WriteFloat", &ByteBuffer::WriteFloat)
      .method("WriteDouble", &ByteBuffer::WriteDouble)
      .method("WriteString", &ByteBuffer::WriteString)
      .method("WriteBytes", &ByteBuffer::WriteBytes)
      .method("WriteBuffer", &ByteBuffer::WriteBuffer)
      .method("ReadByte", &ByteBuffer::ReadByte)
      .method("ReadShort", &ByteBuffer::ReadShort)
      .method("ReadInt", &ByteBuffer::ReadInt)
      .method("ReadLong", &ByteBuffer::ReadLong)
      .method("ReadFloat", &ByteBuffer::ReadFloat)
      .method("ReadDouble", &ByteBuffer::ReadDouble)
      .method("ReadString", &ByteBuffer::ReadString)
      .method("ReadBytes", &ByteBuffer::ReadBytes)
      .method("ReadBuffer", &ByteBuffer::ReadBuffer)
      .method("ToBytes", &ByteBuffer::ToBytes);

  bind.class_<LuaValueInfo>("", "LuaValueInfo")
      .constructor<>()
      .field("name", &LuaValueInfo::name)
      .field("valueType", &LuaValueInfo::valueType)
      .field("valueStr", &LuaValueInfo::valueStr)
      .field("isValue", &LuaValueInfo::isValue);
  // getUserDataInfo wants a state and an index, so the wrapper unpacks them from AnyLuaValue.
  bind.class_<LuaDebugTool>("", "LuaDebugTool")
      .constructor<>()
      .staticMethod("getUserDataInfo",
                    [](ScriptApi::AnyLuaValue v) { return LuaDebugTool::getUserDataInfo(v.L, v.idx); })
      .staticMethod("checkIsValue", &LuaDebugTool::checkIsValue);
}

}  // namespace Shell
