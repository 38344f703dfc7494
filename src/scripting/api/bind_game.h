// The game manager and the compression functions for the scripts: Shell.GameManager (the
// operations of the start the scripts may call, updateMaxSize, isExtractRes and Instance)
// and Shell.Util.Decompress, GZipCompressString, GZipDecompressString (bytes as Lua strings).
// Registered after the registry's base classes, which GameManager derives from.
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindGameApi(Lua::LuaBinder& bind);

}  // namespace Shell
