// Script classes of the module "Bases" that read bytes: Bases.DataBuffer (the form in which
// the base data tables reach the scripts), Bases.BinaryReader2 and the memory stream under
// them, Bases.MemoryStream.
//
// Bytes cross as Lua strings. Both readers and buffers are constructible from a byte
// string (Bases.DataBuffer(bytes), Bases.BinaryReader2(bytes) or over a MemoryStream). A
// read past the end raises "Unable to read beyond the end of the stream."; use after Close
// raises "Cannot access a closed stream.". ArrayReverse cannot reverse a Lua string in
// place, so it returns the reversed bytes instead.
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindBasesApi(Lua::LuaBinder& bind);

}  // namespace Shell
