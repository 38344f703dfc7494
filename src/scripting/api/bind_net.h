// Script classes of the network: Shell.NetworkManager, the event codes Shell.Protocal
// (Connect 101, Exception 102, Disconnect 103) and the network functions of Shell.Util
// (GetUserIp, GetHostAddresses, GetJsonFromMsgpackBytes, GetFromMsgpackBytes).
//
// NetworkManager derives from Manager, so the registry's classes must be registered first
// (BindRegistryApi). Bytes cross as Lua strings. CMD_BYTE_LEN and CMD_CALL_COUNT read as a
// fresh table {code = value} on every read; the scripts change them through DoWriteCmdLen
// and DoWriteCmdCount. GetFromMsgpackBytes gives the decoded value as Lua values (maps and
// arrays as tables, byte arrays as strings, extension values as nil).
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindNetApi(Lua::LuaBinder& bind);

}  // namespace Shell
