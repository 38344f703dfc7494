// What the binding layer keeps for one Lua state: the registered classes, the bound
// functions their closures point at, and the state's life token.
//
// The context lives as long as the lua_State: LuaState makes it right after the state and
// deletes it right after lua_close, so the raw pointers that closures carry as upvalues
// never dangle. Found from any thread of the state with LuaContext::of(L).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scripting/lua/lua_function_ref.h"

struct lua_State;

namespace Shell::Lua {

class BoundFunction;

// One registered C++ class.
struct ClassInfo {
  std::string name;  // the script name: "Shell.AppConst", "Bases.DataBuffer", "AssetBundleInfo"
  std::type_index type;
  const ClassInfo* base = nullptr;   // the registered base class, if any
  void* (*toBase)(void*) = nullptr;  // pointer as this class -> pointer as base
  // Registry refs of the class's Lua tables.
  int metatable = -2;   // instance metatable
  int methods = -2;     // name -> method closure (chained to the base's by __index)
  int getters = -2;     // name -> closure(obj)
  int setters = -2;     // name -> closure(obj, value)
  int classTable = -2;  // the table the scripts see as Shell.X
  int statics = -2;     // the same table: static methods and New are its fields
  int staticGetters = -2;
  int staticSetters = -2;
  int cache = -2;  // weak-valued: object address -> its user data (one per object)
  std::map<std::pair<int, std::string>, BoundFunction*> functions;  // (member kind, name)

  explicit ClassInfo(std::type_index t) : type(t) {}
  // The object at p (as this class) as class `target`, or null when target is not this
  // class or one of its bases.
  void* castTo(void* p, std::type_index target) const {
    for (const ClassInfo* c = this; c; c = c->base) {
      if (c->type == target) return p;
      if (!c->toBase) return nullptr;
      p = c->toBase(p);
    }
    return nullptr;
  }
};

enum class MemberKind { Method, StaticMethod, Getter, Setter, StaticGetter, StaticSetter, Constructor };

class LuaContext {
 public:
  // Installs a new context into L's registry; the caller deletes it after lua_close.
  explicit LuaContext(lua_State* L);
  ~LuaContext();
  LuaContext(const LuaContext&) = delete;
  LuaContext& operator=(const LuaContext&) = delete;

  // The context of a binding-layer state (any of its threads); throws BindError otherwise.
  static LuaContext& of(lua_State* L);

  const std::shared_ptr<LuaStateLife>& life() const { return life_; }

  const ClassInfo* findClass(std::type_index type) const;
  // The class of `type`, made (with its tables, placed at module.name) on first use.
  // Reopening under another name or base is a std::logic_error.
  ClassInfo& defineClass(lua_State* L, std::type_index type, std::string_view module, std::string_view name,
                         const ClassInfo* base, void* (*toBase)(void*));
  // Adds one overload of a member; the first one of a name creates its closure.
  void addMember(lua_State* L, ClassInfo& cls, MemberKind kind, std::string_view name,
                 std::unique_ptr<class Candidate> candidate);
  // Adds one overload of a free function module.name (module "" = global).
  void addFunction(lua_State* L, std::string_view module, std::string_view name,
                   std::unique_ptr<class Candidate> candidate);
  // Pushes the table at a dotted module path, made as needed ("" = the globals).
  static void pushModule(lua_State* L, std::string_view module);

  // Every registered class, and every bound free function keyed by (module, name), for
  // listings of what the scripts reach.
  std::vector<const ClassInfo*> classes() const {
    std::vector<const ClassInfo*> out;
    for (const auto& [type, cls] : classes_) out.push_back(cls.get());
    return out;
  }
  const std::map<std::pair<std::string, std::string>, BoundFunction*>& freeFunctions() const { return freeFunctions_; }

  // Name of a registered type for messages (the C++ name when it is not registered).
  std::string typeName(std::type_index type) const;

  // Registry refs of the layer's own metatables.
  int callableMetatable = -2;  // user data wrapping a C++ ScriptFunction

 private:
  BoundFunction* makeFunction(std::string name);

  std::shared_ptr<LuaStateLife> life_;
  std::unordered_map<std::type_index, std::unique_ptr<ClassInfo>> classes_;
  std::vector<std::unique_ptr<BoundFunction>> functions_;
  std::map<std::pair<std::string, std::string>, BoundFunction*> freeFunctions_;
};

}  // namespace Shell::Lua
