#include "scripting/api/api_listing.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "scripting/api/script_api.h"
#include "scripting/lua/lua_context.h"
#include "scripting/lua/lua_function.h"
#include "scripting/lua/lua_state.h"

namespace Shell {

namespace {

using Lua::ClassInfo;
using Lua::MemberKind;

// Methods are listed without their object: "(AppFacade, string)" -> "(string)".
std::string withoutSelf(const std::string& signature) {
  const auto comma = signature.find(", ");
  if (comma != std::string::npos) return "(" + signature.substr(comma + 2);
  return "()";
}

std::string joinSignatures(std::vector<std::string> signatures, bool method = false) {
  std::string out;
  for (const std::string& s : signatures) {
    if (!out.empty()) out += " or ";
    out += '`';
    out += method ? withoutSelf(s) : s;
    out += '`';
  }
  return out;
}

}  // namespace

std::string ScriptApiListing() {
  Lua::LuaState lua;
  RegisterScriptApi(lua.binder());
  lua_State* L = lua.L();
  Lua::LuaContext& context = Lua::LuaContext::of(L);

  std::vector<const ClassInfo*> classes = context.classes();
  std::sort(classes.begin(), classes.end(), [](const ClassInfo* a, const ClassInfo* b) { return a->name < b->name; });

  std::ostringstream out;
  out << "# Script API reference\n\n"
         "Generated from the shell's registration tables (`gameshell --api > docs/script-api.md`); a test "
         "compares this file with a fresh listing. How to use the API: docs/scripting.md.\n\n"
         "Argument types are the binding's names: `number`, `string`, `boolean`, `table`, `function`, or a "
         "registered class. Methods are called with `:` (`obj:Method(...)`), static methods and constructors "
         "with `.` (`Shell.X.New(...)`). Functions written by hand against the Lua API and the named-number "
         "tables (enumerations) are not listed.\n\n";

  out << "## Classes\n\n";
  for (const ClassInfo* cls : classes) {
    out << "### " << cls->name << "\n\n";
    if (cls->base) out << "Derives from " << cls->base->name << ".\n\n";
    std::map<std::string, std::vector<std::string>> constructors, methods, statics;
    std::map<std::string, std::pair<bool, bool>> fields, staticFields;  // name -> (read, write)
    for (const auto& [key, fn] : cls->functions) {
      const auto kind = static_cast<MemberKind>(key.first);
      const std::string& name = key.second;
      switch (kind) {
        case MemberKind::Constructor:
          constructors[name] = fn->signatures(L);
          break;
        case MemberKind::Method:
          methods[name] = fn->signatures(L);
          break;
        case MemberKind::StaticMethod:
          statics[name] = fn->signatures(L);
          break;
        case MemberKind::Getter:
          fields[name].first = true;
          break;
        case MemberKind::Setter:
          fields[name].second = true;
          break;
        case MemberKind::StaticGetter:
          staticFields[name].first = true;
          break;
        case MemberKind::StaticSetter:
          staticFields[name].second = true;
          break;
      }
    }
    if (cls->functions.empty()) out << "No members of its own.\n\n";
    for (const auto& [name, signatures] : constructors)
      out << "- constructor `" << cls->name << ".New` " << joinSignatures(signatures) << "\n";
    for (const auto& [name, signatures] : statics)
      out << "- static `" << name << "` " << joinSignatures(signatures) << "\n";
    for (const auto& [name, access] : staticFields)
      out << "- static field `" << name << "` (" << (access.second ? "read-write" : "read-only") << ")\n";
    for (const auto& [name, signatures] : methods)
      out << "- method `" << name << "` " << joinSignatures(signatures, true) << "\n";
    for (const auto& [name, access] : fields)
      out << "- field `" << name << "` ("
          << (access.second ? (access.first ? "read-write" : "write-only") : "read-only") << ")\n";
    if (!cls->functions.empty()) out << "\n";
  }

  out << "## Functions\n\n";
  for (const auto& [key, fn] : context.freeFunctions()) {
    const std::string name = key.first.empty() ? key.second : key.first + "." + key.second;
    out << "- `" << name << "` " << joinSignatures(fn->signatures(L)) << "\n";
  }
  return out.str();
}

}  // namespace Shell
