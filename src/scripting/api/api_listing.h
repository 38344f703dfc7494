// A Markdown listing of everything a Lua state registered for the scripts: each class under
// its script name with its base, constructors, static and instance methods (with their
// parameter lists), fields (read-only or assignable), the plain C functions placed in its
// table, the free functions, and the enumerations of the "Shell" and "Bases" modules.
//
// docs/script-api.md is this listing of the full registration; a test fails when the two
// differ, so a class or member that goes missing is visible in review.
#pragma once

#include <string>

struct lua_State;

namespace Shell {

std::string ScriptApiListing(lua_State* L);

}  // namespace Shell
