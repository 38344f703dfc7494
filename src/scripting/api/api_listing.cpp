#include "scripting/api/api_listing.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_context.h"
#include "scripting/lua/lua_function.h"

namespace Shell {

namespace {

using Lua::ClassInfo;
using Lua::MemberKind;

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : separator) + p;
  return out;
}

// The string keys of a registry table whose values have the Lua type, sorted.
std::vector<std::string> keysOf(lua_State* L, int ref, int luaType) {
  std::vector<std::string> keys;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == luaType) keys.emplace_back(lua_tostring(L, -2));
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  std::sort(keys.begin(), keys.end());
  return keys;
}

struct Members {
  std::map<std::string, std::vector<std::string>> byKind[7];  // name -> signatures
};

std::string fieldLine(const std::string& name, bool readable, bool writable) {
  return "`" + name + "`" + (writable ? (readable ? "" : " (write-only)") : " (read-only)");
}

void listClass(lua_State* L, const ClassInfo& cls, std::string& out) {
  Members m;
  for (const auto& [key, fn] : cls.functions) m.byKind[key.first][key.second] = fn->signatures(L);
  const auto& ctors = m.byKind[static_cast<int>(MemberKind::Constructor)];
  const auto& statics = m.byKind[static_cast<int>(MemberKind::StaticMethod)];
  const auto& methods = m.byKind[static_cast<int>(MemberKind::Method)];
  const auto& getters = m.byKind[static_cast<int>(MemberKind::Getter)];
  const auto& setters = m.byKind[static_cast<int>(MemberKind::Setter)];
  const auto& staticGetters = m.byKind[static_cast<int>(MemberKind::StaticGetter)];
  const auto& staticSetters = m.byKind[static_cast<int>(MemberKind::StaticSetter)];

  out += "## " + cls.name + "\n\n";
  if (cls.base) out += "Derives from " + cls.base->name + ".\n\n";
  const auto section = [&out](const char* title, const std::vector<std::string>& items) {
    if (items.empty()) return;
    out += std::string(title) + ":\n";
    for (const auto& item : items) out += "- " + item + "\n";
    out += "\n";
  };
  // Methods name their object as the first parameter; the listing leaves it out.
  const auto signatures = [](const std::string& name, const std::vector<std::string>& sigs, bool dropSelf) {
    std::vector<std::string> items;
    for (std::string sig : sigs) {
      if (dropSelf) {
        const std::size_t comma = sig.find(", ");
        sig = comma == std::string::npos ? "()" : "(" + sig.substr(comma + 2);
      }
      items.push_back("`" + name + sig + "`");
    }
    return items;
  };
  const auto functions = [&](const std::map<std::string, std::vector<std::string>>& fns, bool dropSelf) {
    std::vector<std::string> items;
    for (const auto& [name, sigs] : fns) {
      auto each = signatures(name, sigs, dropSelf);
      items.insert(items.end(), each.begin(), each.end());
    }
    return items;
  };
  const auto fields = [](const std::map<std::string, std::vector<std::string>>& get,
                         const std::map<std::string, std::vector<std::string>>& set) {
    std::set<std::string> names;
    for (const auto& [name, sigs] : get) names.insert(name);
    for (const auto& [name, sigs] : set) names.insert(name);
    std::vector<std::string> items;
    for (const auto& name : names) items.push_back(fieldLine(name, get.count(name) != 0, set.count(name) != 0));
    return items;
  };
  std::vector<std::string> ctorItems;
  for (const auto& [name, sigs] : ctors) {
    auto each = signatures(cls.name, sigs, false);
    ctorItems.insert(ctorItems.end(), each.begin(), each.end());
  }
  section("Constructors", ctorItems);
  std::vector<std::string> staticItems = functions(statics, false);
  // Functions placed in the class table directly (lua_CFunctions) rather than bound overloads.
  for (const auto& name : keysOf(L, cls.statics, LUA_TFUNCTION)) {
    if (!statics.count(name) && !ctors.count(name)) staticItems.push_back("`" + name + "(...)`");
  }
  std::sort(staticItems.begin(), staticItems.end());
  section("Static methods", staticItems);
  section("Static fields", fields(staticGetters, staticSetters));
  section("Methods", functions(methods, true));
  section("Fields", fields(getters, setters));
}

}  // namespace

std::string ScriptApiListing(lua_State* L) {
  const Lua::LuaContext& context = Lua::LuaContext::of(L);
  std::vector<const ClassInfo*> classes = context.classes();
  std::sort(classes.begin(), classes.end(), [](const ClassInfo* a, const ClassInfo* b) { return a->name < b->name; });

  std::string out =
      "# The script API\n\n"
      "Generated from the shell's registration (`ScriptApiListing`); do not edit by hand. The test\n"
      "`ScriptApiListingTest` fails when this file differs from the registration and rewrites it when\n"
      "run with `GAMESHELL_UPDATE_API=1`. Parameter lists name the Lua types the binding accepts.\n\n";
  out += std::to_string(classes.size()) + " classes.\n\n";

  // The tables of the classes, to tell enumerations apart in the modules.
  std::set<const void*> classTables;
  for (const ClassInfo* cls : classes) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classTable);
    classTables.insert(lua_topointer(L, -1));
    lua_pop(L, 1);
  }

  for (const ClassInfo* cls : classes) listClass(L, *cls, out);

  if (!context.freeFunctions().empty()) {
    out += "## Free functions\n\n";
    for (const auto& [key, fn] : context.freeFunctions()) {
      std::vector<std::string> each;
      for (const auto& sig : fn->signatures(L))
        each.push_back("`" + (key.first.empty() ? "" : key.first + ".") + key.second + sig + "`");
      out += "- " + joined(each, " ") + "\n";
    }
    out += "\n";
  }

  std::string enums;
  for (const char* module : {"Bases", "Shell"}) {
    lua_getglobal(L, module);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      continue;
    }
    std::map<std::string, std::vector<std::string>> found;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1) && !classTables.count(lua_topointer(L, -1))) {
        std::vector<std::string> names;
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
          if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER)
            names.push_back(std::string(lua_tostring(L, -2)) + " = " + std::to_string(lua_tointeger(L, -1)));
          lua_pop(L, 1);
        }
        std::sort(names.begin(), names.end());
        if (!names.empty()) found[std::string(module) + "." + lua_tostring(L, -2)] = names;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    for (const auto& [name, values] : found) enums += "- " + name + ": " + joined(values, ", ") + "\n";
  }
  if (!enums.empty()) out += "## Enumerations\n\n" + enums + "\n";
  out.pop_back();  // one line end at the end of the file
  return out;
}

}  // namespace Shell
