// The script API as the scripts see it, listed from the registration tables themselves: a
// fresh Lua state gets every binding registered, then each class (its base, constructors,
// methods, fields and properties with their argument types) and each free function is
// written out as Markdown. docs/script-api.md is this listing, checked by a test so it
// cannot drift; "gameshell --api" prints it.
#pragma once

#include <string>

namespace Shell {

std::string ScriptApiListing();

}  // namespace Shell
