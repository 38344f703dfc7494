/*
 * Turns registered C++ types into Lua tables and C++ objects into user data holding an ObjectBox.
 * defineClass builds a class's tables and keeps them as registry refs in its ClassInfo; addMember
 * fills them with closures, which the metamethods look up when a script reads, assigns or calls.
 * In the other direction, pushNativeObject picks a class through resolveClass, and pushBox wraps
 * the pointer or reuses the user data from that class's cache. A base class must be defined before
 * its derived ones, because their tables chain to its refs.
 */
#include "scripting/lua/lua_context.h"

#include <cxxabi.h>

#include <cstdlib>
#include <new>
#include <stdexcept>

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_error.h"
#include "scripting/lua/lua_function.h"
#include "scripting/lua/lua_object.h"

namespace Shell::Lua {
namespace {

// Only the address is used: as a light user data key in the registry it cannot collide with string
// keys or luaL_ref numbers.
char contextKey;

// ---- instance metamethods ----
// Plain C-style functions: no C++ object lives in them, so a Lua error may leave them.

// upvalues: methods, getters
int instanceIndex(lua_State* L) {
  // lua_gettable, not a raw read, so the look-up follows the __index chain into base classes. The
  // whole methods chain is searched before any getter, so even an inherited method hides a getter
  // of the same name.
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  if (!lua_isnil(L, -1)) return 1;
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(2));
  if (lua_isnil(L, -1)) return 1;
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

// upvalues: setters, getters, methods, class name
int instanceNewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  if (!lua_isnil(L, -1)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
  }
  const char* cls = lua_tostring(L, lua_upvalueindex(4));
  // A key that is neither string nor number is named by its type: obj[true] = 1 reports 'boolean'.
  const char* key = lua_isstring(L, 2) ? lua_tostring(L, 2) : luaL_typename(L, 2);
  // No setter was found. Upvalues 2 and 3 are the getters and the methods: a hit in either means
  // the name exists but cannot be assigned, a miss in both means it is unknown.
  for (int table = 2; table <= 3; ++table) {
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(table));
    if (!lua_isnil(L, -1)) return luaL_error(L, "%s.%s is read-only", cls, key);
    lua_pop(L, 1);
  }
  return luaL_error(L, "%s has no member '%s'", cls, key);
}

int boxCollect(lua_State* L) {
  // Lua frees only the memory block. The box was built by placement new, so its destructor has to
  // be run here for its owning reference to be released.
  if (ObjectBox* box = ObjectBox::from(L, 1)) box->~ObjectBox();
  return 0;
}

int boxToString(lua_State* L) {
  ObjectBox* box = ObjectBox::from(L, 1);
  if (!box) return 0;
  if (box->alive())
    lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->ptr);
  else
    lua_pushfstring(L, "%s: destroyed", box->cls->name.c_str());
  return 1;
}

// ---- class table metamethods ----

// __index of the class table; upvalue: static getters
int staticIndex(lua_State* L) {
  // Raw access suffices, as the static tables have no base chain: a derived class table does not
  // show its base's statics. Lua comes here only for keys absent from the class table, so static
  // method calls skip this function.
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_isnil(L, -1)) return 1;
  lua_call(L, 0, 1);
  return 1;
}

// __newindex of the class table; upvalues: static setters, static getters, statics, name
int staticNewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (!lua_isnil(L, -1)) {
    lua_pushvalue(L, 3);
    lua_call(L, 1, 0);
    return 0;
  }
  const char* cls = lua_tostring(L, lua_upvalueindex(4));
  const char* key = lua_isstring(L, 2) ? lua_tostring(L, 2) : luaL_typename(L, 2);
  for (int table = 2; table <= 3; ++table) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(table));
    if (!lua_isnil(L, -1)) return luaL_error(L, "%s.%s is read-only", cls, key);
    lua_pop(L, 1);
  }
  return luaL_error(L, "%s has no static member '%s'", cls, key);
}

// __call of a constructible class table: Shell.X(...) is Shell.X.New(...).
// upvalue: statics
int classCall(lua_State* L) {
  lua_getfield(L, lua_upvalueindex(1), "New");
  if (lua_isnil(L, -1)) return luaL_error(L, "%s cannot be created from scripts", lua_tostring(L, lua_upvalueindex(2)));
  // __call passes the class table as argument 1; New takes its place, below the real arguments.
  // X(1, 2) arrives as X, 1, 2, becomes New, 1, 2, and 3 - 1 = 2 arguments are passed. Afterwards
  // the stack holds nothing but the results.
  lua_replace(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int classToString(lua_State* L) {
  lua_pushfstring(L, "class %s", lua_tostring(L, lua_upvalueindex(1)));
  return 1;
}

// Pops the value on top of the stack; callers that still need it push a copy first.
int newRef(lua_State* L) { return luaL_ref(L, LUA_REGISTRYINDEX); }

// A new table whose metatable's __index is the table behind baseRef (when there is one).
int newChainedTable(lua_State* L, const ClassInfo* base, int ClassInfo::*table) {
  lua_newtable(L);
  if (base) {
    lua_createtable(L, 0, 1);
    // The base's table itself is linked, not a copy, so members added to the base later also reach
    // derived classes, and its own chain leads on to further bases.
    lua_rawgeti(L, LUA_REGISTRYINDEX, base->*table);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
  }
  return newRef(L);
}

std::string demangle(const char* name) {
  int status = 0;
  // The returned buffer comes from malloc, so it is copied into the string before being freed.
  // When demangling fails the raw name is used; freeing null does nothing.
  char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = status == 0 && out ? out : name;
  std::free(out);
  return result;
}

std::string joinName(std::string_view module, std::string_view name) {
  return module.empty() ? std::string(name) : std::string(module) + "." + std::string(name);
}

}  // namespace

LuaContext::LuaContext(lua_State* L) : life_(std::make_shared<LuaStateLife>()) {
  life_->L = L;
  lua_pushlightuserdata(L, &contextKey);
  lua_pushlightuserdata(L, this);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Holders of the life token may outlive the context; from here on they read a null L instead of a
// pointer to a closed state.
LuaContext::~LuaContext() { life_->L = nullptr; }

LuaContext& LuaContext::of(lua_State* L) {
  lua_pushlightuserdata(L, &contextKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  void* p = lua_touserdata(L, -1);
  lua_pop(L, 1);
  if (!p) throw BindError("this Lua state was not made by Shell::Lua::LuaState");
  return *static_cast<LuaContext*>(p);
}

const ClassInfo* LuaContext::findClass(std::type_index type) const {
  auto it = classes_.find(type);
  return it == classes_.end() ? nullptr : it->second.get();
}

std::string LuaContext::typeName(std::type_index type) const {
  if (const ClassInfo* c = findClass(type)) return c->name;
  return demangle(type.name());
}

void LuaContext::pushModule(lua_State* L, std::string_view module) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  // Only the current table stays on the stack between rounds. For "A.B" the first round takes "A"
  // and leaves "B"; the second finds no dot, takes "B" and leaves the path empty. Raw access keeps
  // a class table's metamethods out of it when the path runs through one.
  while (!module.empty()) {
    const std::size_t dot = module.find('.');
    const std::string_view part = module.substr(0, dot);
    module = dot == std::string_view::npos ? std::string_view{} : module.substr(dot + 1);
    lua_pushlstring(L, part.data(), part.size());
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      // The stack is parent, new table, key, new table, so -4 is the parent; the new table remains
      // on top.
      lua_rawset(L, -4);
    } else if (!lua_istable(L, -1)) {
      // Drops the value and its parent, so the stack is level again before the throw.
      lua_pop(L, 2);
      throw std::logic_error("cannot register under '" + std::string(part) + "': that name holds a " +
                             "value that is not a table");
    }
    lua_remove(L, -2);
  }
}

ClassInfo& LuaContext::defineClass(lua_State* L, std::type_index type, std::string_view module, std::string_view name,
                                   const ClassInfo* base, void* (*toBase)(void*)) {
  const std::string full = joinName(module, name);
  if (auto it = classes_.find(type); it != classes_.end()) {
    ClassInfo& existing = *it->second;
    // Reopening without naming a base is accepted even if the class has one; a different name or a
    // different base is refused.
    if (existing.name != full || (base && existing.base != base))
      throw std::logic_error("the C++ type of " + full + " is already registered as " + existing.name);
    return existing;
  }
  auto owned = std::make_unique<ClassInfo>(type);
  ClassInfo& cls = *owned;
  cls.name = full;
  cls.base = base;
  cls.toBase = toBase;

  cls.methods = newChainedTable(L, base, &ClassInfo::methods);
  cls.getters = newChainedTable(L, base, &ClassInfo::getters);
  cls.setters = newChainedTable(L, base, &ClassInfo::setters);

  // Instance metatable.
  lua_createtable(L, 0, 5);
  // The push order fixes the upvalue numbers that the metamethods read: here methods 1, getters 2;
  // for __newindex setters 1, getters 2, methods 3, name 4.
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.methods);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.getters);
  lua_pushcclosure(L, instanceIndex, 2);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.setters);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.getters);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.methods);
  lua_pushstring(L, full.c_str());
  lua_pushcclosure(L, instanceNewIndex, 4);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, boxCollect);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, boxToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushstring(L, full.c_str());
  lua_setfield(L, -2, "__name");
  cls.metatable = newRef(L);

  // Object cache: weak values, so it never keeps an object's user data alive.
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  cls.cache = newRef(L);

  // Class side: static methods and New are plain fields of the class table, so calls
  // through it cost one table look-up; static fields and properties live behind its
  // metatable, where reads and every assignment reach the getters and setters.
  lua_newtable(L);
  cls.staticGetters = newRef(L);
  lua_newtable(L);
  cls.staticSetters = newRef(L);
  lua_newtable(L);  // the class table
  // newRef pops what it stores, hence the copy. The same table ends up under two refs, statics and
  // classTable.
  lua_pushvalue(L, -1);
  cls.statics = newRef(L);
  lua_createtable(L, 0, 4);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticGetters);
  lua_pushcclosure(L, staticIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticSetters);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticGetters);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.statics);
  lua_pushstring(L, full.c_str());
  lua_pushcclosure(L, staticNewIndex, 4);
  lua_setfield(L, -2, "__newindex");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.statics);
  lua_pushstring(L, full.c_str());
  lua_pushcclosure(L, classCall, 2);
  lua_setfield(L, -2, "__call");
  lua_pushstring(L, full.c_str());
  lua_pushcclosure(L, classToString, 1);
  lua_setfield(L, -2, "__tostring");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  cls.classTable = newRef(L);

  // Place it: module.name = class table.
  pushModule(L, module);
  lua_pushlstring(L, name.data(), name.size());
  // The stack is class table, module table, name, so -3 is the class table. The final pop removes
  // both tables.
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);

  // The map takes over the pointer, not the object, so cls stays valid, as do the ClassInfo
  // pointers held by boxes and derived classes when the map grows.
  classes_.emplace(type, std::move(owned));
  return cls;
}

BoundFunction* LuaContext::makeFunction(std::string name) {
  // Each function is allocated on its own, so its address holds when the vector grows; closures
  // and the name maps keep that raw pointer.
  functions_.push_back(std::make_unique<BoundFunction>(std::move(name), life_.get()));
  return functions_.back().get();
}

void LuaContext::addMember(lua_State* L, ClassInfo& cls, MemberKind kind, std::string_view name,
                           std::unique_ptr<Candidate> candidate) {
  // The kind is part of the key, so the getter and the setter of one property are separate
  // overload sets.
  const auto key = std::make_pair(static_cast<int>(kind), std::string(name));
  BoundFunction* fn = nullptr;
  if (auto it = cls.functions.find(key); it != cls.functions.end()) {
    fn = it->second;
    fn->add(std::move(candidate));
    // The closure of a lone overload calls it directly; from the second on it must dispatch.
    if (fn->overloadCount() > 2) return;
  } else {
    fn = makeFunction(cls.name + "." + std::string(name));
    fn->add(std::move(candidate));
    cls.functions.emplace(key, fn);
  }
  int table = 0;
  switch (kind) {
    case MemberKind::Method:
      table = cls.methods;
      break;
    case MemberKind::Getter:
      table = cls.getters;
      break;
    case MemberKind::Setter:
      table = cls.setters;
      break;
    case MemberKind::StaticMethod:
    // Constructors share the table with static methods, where classCall looks for New.
    case MemberKind::Constructor:
      table = cls.statics;
      break;
    case MemberKind::StaticGetter:
      table = cls.staticGetters;
      break;
    case MemberKind::StaticSetter:
      table = cls.staticSetters;
      break;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, table);
  lua_pushlstring(L, name.data(), name.size());
  // Runs for the first overload and again for the second, when the new closure overwrites the
  // direct one. The third and later ones return early above.
  fn->push(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void LuaContext::addFunction(lua_State* L, std::string_view module, std::string_view name,
                             std::unique_ptr<Candidate> candidate) {
  const auto key = std::make_pair(std::string(module), std::string(name));
  BoundFunction* fn = nullptr;
  if (auto it = freeFunctions_.find(key); it != freeFunctions_.end()) {
    fn = it->second;
    fn->add(std::move(candidate));
    if (fn->overloadCount() > 2) return;  // already dispatching (see addMember)
  } else {
    fn = makeFunction(joinName(module, name));
    fn->add(std::move(candidate));
    freeFunctions_.emplace(key, fn);
  }
  pushModule(L, module);
  lua_pushlstring(L, name.data(), name.size());
  fn->push(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// ---- boxes ----

ObjectBox* ObjectBox::from(lua_State* L, int idx) {
  // The size is compared before magic is read, so smaller foreign user data is never read past its
  // end.
  if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) != sizeof(ObjectBox)) return nullptr;
  auto* box = static_cast<ObjectBox*>(lua_touserdata(L, idx));
  return box->magic == kMagic ? box : nullptr;
}

void pushBox(lua_State* L, ObjectBox&& box, bool cached) {
  // Four slots cover the deepest point: cache table, user data, key and value.
  if (!lua_checkstack(L, 4)) throw std::runtime_error("the Lua stack is full");
  const ClassInfo& cls = *box.cls;
  if (cached) {
    // Each class has its own cache, so two objects of different classes at one address do not get
    // mixed up.
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.cache);
    lua_pushlightuserdata(L, box.ptr);
    lua_rawget(L, -2);
    // A live hit returns the same user data, which keeps == and table keys working for scripts. A
    // dead box may share its address with a new object that reuses the memory; it is passed over
    // and its entry replaced below.
    if (ObjectBox* old = ObjectBox::from(L, -1); old && old->alive()) {
      lua_remove(L, -2);
      return;
    }
    lua_pop(L, 1);
  }
  void* mem = lua_newuserdata(L, sizeof(ObjectBox));
  // The box is built before the metatable is attached, so __gc cannot run on raw memory. After
  // this move the pointer is read from the new box, not from the argument.
  new (mem) ObjectBox(std::move(box));
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
  lua_setmetatable(L, -2);
  if (cached) {
    lua_pushlightuserdata(L, static_cast<ObjectBox*>(mem)->ptr);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
  }
}

std::pair<const ClassInfo*, void*> resolveClass(lua_State* L, const std::type_info& type, void* p,
                                                const std::type_info& dynamicType, void* dynamicP) {
  const LuaContext& ctx = LuaContext::of(L);
  // The dynamic type is tried first, so an object handed over as its base still shows its derived
  // members; dynamicP is the pointer that goes with that class. If the derived type is
  // unregistered, the declared type and p are used.
  if (dynamicType != type) {
    if (const ClassInfo* c = ctx.findClass(dynamicType)) return {c, dynamicP};
  }
  if (const ClassInfo* c = ctx.findClass(type)) return {c, p};
  throw BindError("the type " + ctx.typeName(type) + " is not registered with the Lua binding");
}

void pushNativeObject(lua_State* L, const ScriptObject& object) {
  if (!object.get()) {
    lua_pushnil(L);
    return;
  }
  auto [cls, ptr] = resolveClass(L, object.type(), object.get(), object.dynamicType(), object.dynamicObject());
  ObjectBox box;
  box.cls = cls;
  box.ptr = ptr;
  box.strong = object.owner();
  pushBox(L, std::move(box), true);
}

int IsNull(lua_State* L) {
  // True for nil, for a missing argument and for a box whose object is gone; false for other
  // values, such as 0 or "".
  if (lua_isnoneornil(L, 1)) {
    lua_pushboolean(L, 1);
  } else {
    ObjectBox* box = ObjectBox::from(L, 1);
    lua_pushboolean(L, box && !box->alive());
  }
  return 1;
}

// Builds the error without throwing it, for example "bad argument #2 (number expected, got
// Shell.ByteBuffer (destroyed))".
BindError argError(lua_State* L, int idx, const std::string& expected) {
  std::string got = lua_type(L, idx) == LUA_TNONE ? std::string("no value") : describeValue(L, idx);
  if (ObjectBox* box = ObjectBox::from(L, idx); box && !box->alive()) got += " (destroyed)";
  return BindError("bad argument #" + std::to_string(idx) + " (" + expected + " expected, got " + got + ")");
}

}  // namespace Shell::Lua
