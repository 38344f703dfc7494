/*
 * Owns a LuaJIT state and runs scripts in it for C++ callers. The constructor opens the libraries,
 * puts the file reader into require, dofile and loadfile, and runs the start script; Close undoes
 * this in an order that finalisers depend on. Entry points that run code take their thread through
 * openThread and restore its stack with a StackGuard. Named calls find their function through a
 * table of interned path keys and keep a registry reference to it. Loading a script drops these
 * references, because the chunk may define the same functions again.
 */
#include "scripting/lua/lua_state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <variant>

#include <luajit-2.1/lua.hpp>

#include "boot/util_log.h"
#include "scripting/lua/lua_context.h"
#include "scripting/lua/lua_object.h"
#include "scripting/lua/lua_stack.h"
#include "scripting/lua/lua_start_script.h"

// Lua CJSON, linked statically; its openers are all the layer needs of it.
extern "C" int luaopen_cjson(lua_State* L);
extern "C" int luaopen_cjson_safe(lua_State* L);

namespace Shell::Lua {
namespace {

// Works only inside closures made with the LuaState pointer as their first upvalue, as
// installReader makes them.
LuaState& stateOf(lua_State* L) { return *static_cast<LuaState*>(lua_touserdata(L, lua_upvalueindex(1))); }

// The leading @ tells Lua that the name is a file name, so messages show it as a path. Both
// "ui/main" and "ui/main.lua" give "@ui/main.lua".
std::string chunkNameOf(const std::string& name) {
  std::string chunk = "@" + name;
  // The size test comes first because size() - 4 would wrap around for a shorter name.
  if (chunk.size() < 4 || chunk.compare(chunk.size() - 4, 4, ".lua") != 0) chunk += ".lua";
  return chunk;
}

// Reads `name` through the state's reader and leaves on the stack either the loaded chunk
// (returns 0) or an error text (returns 1). C++ work stays inside; nothing raises here.
int readAndLoad(lua_State* L, LuaState& state, const char* name) {
  std::optional<std::string> text;
  bool failed = false;
  try {
    // The chunk about to be loaded may replace functions that named calls have cached.
    state.ClearFunctionCache();
    text = state.reader().ReadFile(name);
    if (!text) {
      const std::string message = std::string("cannot open ") + name + state.reader().Describe(name);
      lua_pushlstring(L, message.data(), message.size());
      return 1;
    }
  } catch (const std::exception& e) {
    // The exception ends here and turns into a text, so it does not travel through the Lua frames
    // that called the loader.
    lua_pushfstring(L, "cannot read %s: %s", name, e.what());
    failed = true;
  }
  if (failed) return 1;
  if (DebugLogging) Util::Log("LuaState: read " + std::string(name) + " (" + std::to_string(text->size()) + " bytes)");
  const std::string chunk = chunkNameOf(name);
  return luaL_loadbuffer(L, text->data(), text->size(), chunk.c_str()) == 0 ? 0 : 1;
}

// package.loaders entry: require("a.b") reads "a/b" through the reader.
int readerLoader(lua_State* L) {
  LuaState& state = stateOf(L);
  std::string name = luaL_checkstring(L, 1);
  for (char& c : name)
    if (c == '.') c = '/';
  // A function returned to require is run as the module.
  if (readAndLoad(L, state, name.c_str()) == 0) return 1;
  // The searcher protocol: a text saying why, for require's message.
  lua_pushfstring(L, "\n\t%s", lua_tostring(L, -1));
  return 1;
}

// dofile(name) through the reader.
int readerDoFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  // The error is raised only here, after readAndLoad has returned and its strings are destroyed,
  // since lua_error does not come back to the function that calls it.
  if (readAndLoad(L, stateOf(L), name) != 0) return lua_error(L);
  // The chunk is on top, so its results will start in its own slot. With the name at 1 and the
  // chunk at 2, base is 1; three results make the top 4, and 4 - 1 = 3 are returned.
  const int base = lua_gettop(L) - 1;
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - base;
}

// loadfile(name) through the reader: the chunk, or nil and the error.
int readerLoadFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  if (readAndLoad(L, stateOf(L), name) == 0) return 1;
  lua_pushnil(L);
  // Puts nil below the error text, giving the order nil, message.
  lua_insert(L, -2);
  return 2;
}

// LuaBinding.TypeName(v): the registered class of an object, else Lua's type name.
int typeName(lua_State* L) {
  luaL_checkany(L, 1);
  if (ObjectBox* box = ObjectBox::from(L, 1))
    lua_pushstring(L, box->cls->name.c_str());
  else
    lua_pushstring(L, luaL_typename(L, 1));
  return 1;
}

// t[k] with metamethods, under lua_pcall.
int indexWithMeta(lua_State* L) {
  // The key is on top at index 2 and is replaced by the value found.
  lua_gettable(L, 1);
  return 1;
}

}  // namespace

LuaState::LuaState() {
  L_ = luaL_newstate();
  // Nothing has been allocated yet at this point, so there is nothing to undo.
  if (!L_) throw std::runtime_error("cannot create a Lua state: out of memory");
  context_ = new LuaContext(L_);
  life_ = context_->life();
  // The named calls' message handler, in an array slot of the registry: the cheapest
  // look-up there is, and one that nothing else can replace.
  pushMessageHandler(L_);
  handlerRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  binder_ = std::make_unique<LuaBinder>(L_);
  reader_ = std::make_shared<LuaFileReader>();
  try {
    luaL_openlibs(L_);

    // The registry field behind package.loaded.
    lua_getfield(L_, LUA_REGISTRYINDEX, "_LOADED");
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "preload");
    const struct {
      const char* name;
      lua_CFunction open;
    } modules[] = {{"cjson", luaopen_cjson}, {"cjson.safe", luaopen_cjson_safe}};
    for (const auto& m : modules) {
      // The opener is registered twice over: in package.preload, so that require can still run it
      // if a script clears the loaded entry, and by calling it now, with the module name as its
      // argument as require would do.
      lua_pushcfunction(L_, m.open);
      lua_setfield(L_, -2, m.name);
      lua_pushcfunction(L_, m.open);
      lua_pushstring(L_, m.name);
      protectedCall(L_, 1, 1);
      // The stack holds loaded, package, preload and the module, so -4 is the table of loaded
      // modules.
      lua_setfield(L_, -4, m.name);
    }
    lua_pop(L_, 3);

    installReader();
    runStartScript();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the state has to be
    // closed here.
    Close();
    throw;
  }
}

LuaState::~LuaState() { Close(); }

void LuaState::Close() {
  // Makes a second call harmless, such as the destructor's after an explicit Close.
  if (!L_) return;
  lua_State* L = L_;
  // Cleared before lua_close, so LuaGC does nothing if a finaliser comes back to this object.
  L_ = nullptr;
  // Handles must see the state as gone before the finalisers of its objects run.
  life_->L = nullptr;
  // The registry references in the keys need no release, because the registry goes away with the
  // state.
  keys_.clear();
  keySlots_.clear();
  lua_close(L);
  // Finalisers run inside lua_close, so the context is deleted only after it.
  delete context_;
  context_ = nullptr;
  binder_.reset();
}

LuaBinder& LuaState::binder() {
  if (!binder_) throw std::logic_error("the Lua state is closed");
  return *binder_;
}

void LuaState::installReader() {
  // package.loaders[2] = the reader, right after package.preload.
  lua_getglobal(L_, "table");
  lua_getfield(L_, -1, "insert");
  lua_getglobal(L_, "package");
  lua_getfield(L_, -1, "loaders");
  // Drops the package table from between, so that table.insert is followed directly by its first
  // argument, the loaders list.
  lua_remove(L_, -2);
  // Inserting at 2 moves Lua's own file searchers back by one, so the reader is asked before them.
  lua_pushinteger(L_, 2);
  // A bare pointer: the LuaState has to stay at its address for as long as these closures can run.
  lua_pushlightuserdata(L_, this);
  lua_pushcclosure(L_, readerLoader, 1);
  // Takes the function and its three arguments off the stack; the table library below them is
  // popped next.
  protectedCall(L_, 3, 0);
  lua_pop(L_, 1);

  lua_pushlightuserdata(L_, this);
  lua_pushcclosure(L_, readerDoFile, 1);
  lua_setglobal(L_, "dofile");
  lua_pushlightuserdata(L_, this);
  lua_pushcclosure(L_, readerLoadFile, 1);
  lua_setglobal(L_, "loadfile");
}

void LuaState::runStartScript() {
  lua_createtable(L_, 0, 3);
  lua_pushcfunction(L_, IsNull);
  lua_setfield(L_, -2, "IsNull");
  lua_pushcfunction(L_, typeName);
  lua_setfield(L_, -2, "TypeName");
  lua_setglobal(L_, "LuaBinding");

  const char* script = StartScript();
  // The = prefix makes messages show the chunk name as it stands, without treating it as a file.
  if (int status = luaL_loadbuffer(L_, script, std::strlen(script), "=[binding start]"); status != 0)
    throwLoadError(L_, status);
  lua_getglobal(L_, "LuaBinding");
  lua_newtable(L_);
  // luaL_ref pops the value it stores, so a second copy of the table is needed as the chunk's
  // argument. The chunk fills the same table that layerRef_ keeps.
  lua_pushvalue(L_, -1);
  layerRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  protectedCall(L_, 2, 0);
}

// The loaders ask the state for its reader on every load, so the change takes effect from the next
// one. Search paths added earlier belong to the previous reader and are not carried over.
void LuaState::SetReader(std::shared_ptr<LuaFileReader> reader) {
  if (!reader) throw std::invalid_argument("SetReader: the reader is null");
  reader_ = std::move(reader);
}

void LuaState::AddSearchPath(const std::string& path) {
  if (!L_) throw std::logic_error("AddSearchPath: the Lua state is closed");
  reader_->AddSearchPath(path);
  // Read back from the reader, so that package.path gets the entry in the form the reader keeps.
  const std::string pattern = reader_->SearchPaths().back();
  lua_getglobal(L_, "package");
  lua_getfield(L_, -1, "path");
  // package.path can be set to anything by a script; a value that is not a string or number counts
  // as empty.
  const std::string current = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "";
  // With the pattern "a/?.lua", the path "./?.lua" becomes "a/?.lua;./?.lua". Adding it again
  // finds "a/?.lua;" and changes nothing.
  if (current.find(pattern + ";") == std::string::npos) {
    const std::string updated = pattern + ";" + current;
    lua_pushlstring(L_, updated.data(), updated.size());
    lua_setfield(L_, -3, "path");
  }
  lua_pop(L_, 2);
}

namespace {

// Numbers, the usual arguments and results of named calls, cross without the general
// conversion's call; everything else takes it.
inline void pushArgument(lua_State* L, const ScriptValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value))
    lua_pushnumber(L, static_cast<lua_Number>(*i));
  else if (const auto* d = std::get_if<double>(&value))
    lua_pushnumber(L, *d);
  else
    pushScriptValue(L, value);
}

inline void appendResult(lua_State* L, int idx, std::vector<ScriptValue>& out) {
  if (lua_type(L, idx) == LUA_TNUMBER) {
    // As toScriptValue: whole numbers are integers when an int64 holds them.
    const lua_Number n = lua_tonumber(L, idx);
    // Keeps the cast defined: NaN and numbers outside int64 skip it and are stored as doubles. 7.0
    // is stored as the integer 7, and 7.5 as a double.
    if (n >= -9223372036854775808.0 && n < 9223372036854775808.0) {
      const auto i = static_cast<std::int64_t>(n);
      if (static_cast<lua_Number>(i) == n) {
        out.emplace_back(std::in_place_type<std::int64_t>, i);
        return;
      }
    }
    out.emplace_back(std::in_place_type<double>, n);
    return;
  }
  out.push_back(toScriptValue(L, idx));
}

// Appends the values above base. With base 3 and a top of 6 these are slots 4, 5 and 6, in order.
void collectInto(lua_State* L, int base, std::vector<ScriptValue>& results) {
  const int top = lua_gettop(L);
  if (top <= base) return;
  const auto n = static_cast<std::size_t>(top - base);
  // A vector reused between calls allocates only when its spare room is too small.
  if (results.capacity() - results.size() < n) results.reserve(results.size() + n);
  for (int i = base + 1; i <= top; ++i) appendResult(L, i, results);
}

std::vector<ScriptValue> collectResults(lua_State* L, int base) {
  std::vector<ScriptValue> results;
  collectInto(L, base, results);
  return results;
}

[[noreturn, gnu::noinline]] void throwClosed(const char* what) {
  throw std::logic_error(std::string(what) + ": the Lua state is closed");
}

// Close clears life->L, so this one test covers a closed state. The thread comes from current(),
// and the caller has to use that one for the whole operation.
inline lua_State* openThread(const std::shared_ptr<LuaStateLife>& life, const char* what) {
  if (!life->L) [[unlikely]]
    throwClosed(what);
  return life->current();
}

}  // namespace

std::vector<ScriptValue> LuaState::DoString(std::string_view chunk, const std::string& chunkName) {
  lua_State* L = openThread(life_, "DoString");
  ClearFunctionCache();
  StackGuard guard(L);
  const std::string name =
      (!chunkName.empty() && (chunkName[0] == '=' || chunkName[0] == '@')) ? chunkName : "=" + chunkName;
  if (int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), name.c_str()); status != 0) throwLoadError(L, status);
  protectedCall(L, 0, LUA_MULTRET);
  // Results begin right above the guard's top, because the call removed the chunk. They are copied
  // out before the guard drops them.
  return collectResults(L, guard.top);
}

std::vector<ScriptValue> LuaState::DoFile(const std::string& name) {
  lua_State* L = openThread(life_, "DoFile");
  ClearFunctionCache();
  StackGuard guard(L);
  // The name goes to the reader as it stands; turning dots into slashes is done only by the
  // require searcher.
  std::optional<std::string> text = reader_->ReadFile(name);
  if (!text) throw LuaError("cannot open " + name + reader_->Describe(name));
  if (DebugLogging) Util::Log("LuaState: read " + name + " (" + std::to_string(text->size()) + " bytes)");
  const std::string chunk = chunkNameOf(name);
  if (int status = luaL_loadbuffer(L, text->data(), text->size(), chunk.c_str()); status != 0)
    throwLoadError(L, status);
  protectedCall(L, 0, LUA_MULTRET);
  return collectResults(L, guard.top);
}

ScriptValue LuaState::Require(const std::string& name) {
  lua_State* L = openThread(life_, "Require");
  ClearFunctionCache();
  StackGuard guard(L);
  // Going through Lua's own require means that a module already loaded is not run again and its
  // stored value is returned.
  lua_getglobal(L, "require");
  lua_pushlstring(L, name.data(), name.size());
  protectedCall(L, 1, 1);
  return toScriptValue(L, -1);
}

// Leaves one value on the stack: what the dotted path leads to, or nil when a step is missing. For
// "ui.open" the first round finds the global ui, and the second looks up open in it and removes
// ui.
void LuaState::pushPath(const std::string& path) {
  lua_State* L = life_->current();
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t dot = path.find('.', start);
    const std::size_t end = dot == std::string::npos ? path.size() : dot;
    int container = LUA_TTABLE;
    if (!first) {
      container = lua_type(L, -1);
      // Only tables and user data are searched further; a number or string in the middle of a path
      // ends it with nil.
      if (container != LUA_TTABLE && container != LUA_TUSERDATA) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
      }
    }
    lua_pushlstring(L, path.data() + start, end - start);  // [t,] k
    if (container == LUA_TTABLE) {
      // rawget consumes one copy of the key; the other is kept in case a metamethod has to be
      // asked.
      lua_pushvalue(L, -1);
      lua_rawget(L, first ? LUA_GLOBALSINDEX : -3);
    } else {
      // User data has no raw fields, so nil sends it straight to its metatable.
      lua_pushnil(L);
    }  // [t,] k, v
    if (lua_isnil(L, -1) && lua_getmetatable(L, first ? LUA_GLOBALSINDEX : -3)) {
      // Only a metamethod can answer; it may fail, so ask under protection.
      lua_pop(L, 2);  // [t,] k
      // The globals are reached through a pseudo-index, so the table has to be pushed to become an
      // argument.
      if (first) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_insert(L, -2);
      }
      lua_pushcfunction(L, indexWithMeta);
      lua_insert(L, -3);  // f, t, k
      // A failing metamethod counts as a missing value, and its error text is dropped.
      if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
      }
    } else {
      lua_remove(L, -2);  // [t,] v
      if (!first) lua_remove(L, -2);
    }
    if (dot == std::string::npos) return;
    start = dot + 1;
    first = false;
  }
}

std::shared_ptr<LuaFunctionRef> LuaState::GetFunction(const std::string& path, bool logMiss) {
  lua_State* L = openThread(life_, "GetFunction");
  StackGuard guard(L);
  pushPath(path);
  // Only a real function is accepted; a table with a __call metamethod counts as missing.
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    if (logMiss) Util::LogWarning("Lua function " + path + " does not exist");
    return nullptr;
  }
  return LuaFunctionRef::fromStack(L, -1);
}

std::shared_ptr<LuaTableRef> LuaState::GetTable(const std::string& path) {
  lua_State* L = openThread(life_, "GetTable");
  StackGuard guard(L);
  pushPath(path);
  const int t = lua_type(L, -1);
  // User data is accepted too, so a bound object stored under the path can be fetched this way.
  if (t != LUA_TTABLE && t != LUA_TUSERDATA) return nullptr;
  return LuaTableRef::fromStack(L, -1);
}

namespace {

// The sizes and the end characters of both names, mixed: enough to spread the few dozen
// names a game calls, and far cheaper than hashing every byte (the slot is checked anyway).
std::size_t hashNames(std::string_view module, std::string_view func) {
  std::uint64_t h = (std::uint64_t{module.size()} << 8) ^ (std::uint64_t{func.size()} << 24);
  if (!module.empty())
    h ^= (std::uint64_t{static_cast<unsigned char>(module.front())} << 32) ^
         (std::uint64_t{static_cast<unsigned char>(module.back())} << 40);
  if (!func.empty())
    h ^= std::uint64_t{static_cast<unsigned char>(func.front())} ^
         (std::uint64_t{static_cast<unsigned char>(func[func.size() / 2])} << 48) ^
         (std::uint64_t{static_cast<unsigned char>(func.back())} << 56);
  h *= 0x9e3779b97f4a7c15ULL;
  // Multiplication carries differences upwards, so the upper half of the product is the better
  // mixed one.
  return static_cast<std::size_t>(h >> 32);
}

template <class W>
W loadWord(const char* p) {
  W w;
  // Copying avoids a misaligned read, since the names can start at any address.
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Names are a few bytes long: whole words compared (the last one overlapping the one
// before) beat a byte loop and a call to memcmp.
[[gnu::always_inline]] inline bool sameName(const std::string& a, std::string_view b) {
  const std::size_t n = b.size();
  if (a.size() != n) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n >= 8) {
    // For 11 bytes the loop compares bytes 0 to 7 and the final word bytes 3 to 10. For exactly 8
    // the loop is skipped and the final word covers everything.
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (loadWord<std::uint64_t>(p + i) != loadWord<std::uint64_t>(q + i)) return false;
    return loadWord<std::uint64_t>(p + n - 8) == loadWord<std::uint64_t>(q + n - 8);
  }
  if (n >= 4)
    return ((loadWord<std::uint32_t>(p) ^ loadWord<std::uint32_t>(q)) |
            (loadWord<std::uint32_t>(p + n - 4) ^ loadWord<std::uint32_t>(q + n - 4))) == 0;
  // First, middle and last byte cover every length up to 3: for 3 they are bytes 0, 1 and 2, and
  // for 2 they are 0, 1 and 1.
  return n == 0 || (p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1]);
}

}  // namespace

// The look-up of a name already seen, inlined into the calls; adding one is not.
inline LuaState::PathKeys& LuaState::keysOf(lua_State* L, std::string_view module, std::string_view func) {
  const std::size_t hash = hashNames(module, func);
  if (!keySlots_.empty()) {
    // The slot count is a power of two, starting at 16 and doubling, so the mask replaces a
    // division.
    const std::size_t mask = keySlots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const KeySlot& slot = keySlots_[i];
      // An empty slot proves the name is absent, because slots are never emptied one at a time.
      // The table is at most half full, so the search does reach one.
      if (!slot.keys) break;
      // Different names can share a hash, so both names are compared before the entry is used.
      if (slot.hash == hash && sameName(slot.keys->module, module) && sameName(slot.keys->func, func))
        return *slot.keys;
    }
  }
  return addKeys(L, module, func, hash);
}

LuaState::PathKeys& LuaState::addKeys(lua_State* L, std::string_view module, std::string_view func, std::size_t hash) {
  // Wraps around when there are no slots yet, but then the table is built below and this value is
  // not used.
  const std::size_t mask = keySlots_.size() - 1;
  auto keys = std::make_unique<PathKeys>();
  keys->module.assign(module);
  keys->func.assign(func);
  keys->hash = hash;
  keys->path.assign(module);
  if (!func.empty()) keys->path.append(1, '.').append(func);
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = keys->path.find('.', start);
    const std::size_t end = dot == std::string::npos ? keys->path.size() : dot;
    lua_pushlstring(L, keys->path.data() + start, end - start);
    // The string stays interned in the registry, so later look-ups do not have to create it again.
    // Module "ui.main" with function "open" gives three references: ui, main and open.
    keys->refs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // The entries are allocated one by one, so the raw pointers in the slots stay valid when this
  // vector grows.
  keys_.push_back(std::move(keys));
  // Keeps the table at most half full: the first name creates 16 slots, and the ninth, as 18 > 16,
  // makes it 32.
  if (keys_.size() * 2 > keySlots_.size()) {
    keySlots_.assign(std::max<std::size_t>(16, keySlots_.size() * 2), KeySlot{});
    // A new size changes the mask, so every entry is placed again, the new one included.
    for (const auto& k : keys_) {
      for (std::size_t i = k->hash & (keySlots_.size() - 1);; i = (i + 1) & (keySlots_.size() - 1)) {
        if (!keySlots_[i].keys) {
          keySlots_[i] = {k->hash, k.get()};
          break;
        }
      }
    }
  } else {
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      if (!keySlots_[i].keys) {
        keySlots_[i] = {hash, keys_.back().get()};
        break;
      }
    }
  }
  return *keys_.back();
}

// On success the function is the only value above base; on failure the stack is back at base.
bool LuaState::pushFunction(lua_State* L, int base, PathKeys& keys) {
  // The reference is used until ClearFunctionCache drops it, whatever the path holds by then.
  if (keys.function != LUA_NOREF) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, keys.function);
    return true;
  }
  // Raw look-ups with the interned keys; anything a metamethod would have to answer takes
  // the general path.
  const std::size_t n = keys.refs.size();
  // There is at least one key, since addKeys stores one even for an empty path.
  lua_rawgeti(L, LUA_REGISTRYINDEX, keys.refs[0]);
  lua_rawget(L, LUA_GLOBALSINDEX);
  int type = lua_type(L, -1);
  bool general = type == LUA_TNIL && lua_getmetatable(L, LUA_GLOBALSINDEX) != 0;
  for (std::size_t i = 1; i < n && !general; ++i) {
    if (type != LUA_TTABLE) {
      // User data can only answer through a metamethod; another plain value cannot be searched at
      // all.
      general = type == LUA_TUSERDATA;
      type = LUA_TNIL;  // a plain value has no fields
      break;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, keys.refs[i]);
    lua_rawget(L, -2);
    type = lua_type(L, -1);
    if (type == LUA_TNIL && lua_getmetatable(L, -2)) {
      general = true;
      break;
    }
    lua_remove(L, -2);
  }
  if (general) {
    // Drops whatever the fast path left, including a metatable pushed by the test that ended it.
    lua_settop(L, base);
    pushPath(keys.path);
    type = lua_type(L, -1);
  }
  if (type != LUA_TFUNCTION) {
    lua_settop(L, base);
    return false;
  }
  if (lua_gettop(L) > base + 1) {
    lua_replace(L, base + 1);
    lua_settop(L, base + 1);
  }
  // luaL_ref pops the copy and leaves the original in place for the call.
  lua_pushvalue(L, -1);
  keys.function = luaL_ref(L, LUA_REGISTRYINDEX);
  return true;
}

inline int LuaState::prepareCall(lua_State* L, int top, PathKeys& keys, std::size_t argc, bool logMiss) {
  // The stack is balanced between calls, so the minimum Lua guarantees covers a few values.
  if (argc > 8 && !lua_checkstack(L, static_cast<int>(argc) + 8)) throw std::runtime_error("the Lua stack is full");
  // With an empty stack the handler is at 1, the function at 2 and the arguments from 3 on. Zero
  // is never a valid index, so it can stand for a function that was not found.
  const int handler = top + 1;
  lua_rawgeti(L, LUA_REGISTRYINDEX, handlerRef_);
  if (keys.function != LUA_NOREF) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, keys.function);
    return handler;
  }
  return findFunction(L, handler, keys, logMiss);
}

int LuaState::findFunction(lua_State* L, int handler, PathKeys& keys, bool logMiss) {
  // While the count is above zero, ClearFunctionCache keeps the key entries, so the reference to
  // keys survives a metamethod that loads a script. The destructor lowers the count on an
  // exception as well.
  struct Lookup {
    int& count;
    explicit Lookup(int& c) : count(c) { ++count; }
    ~Lookup() { --count; }
  } lookup(lookups_);
  if (!pushFunction(L, handler, keys)) {
    if (logMiss) Util::LogWarning("Lua function " + keys.path + " does not exist");
    // Removes the message handler too, so the caller's stack is as it was before prepareCall.
    lua_settop(L, handler - 1);
    return 0;
  }
  return handler;
}

std::optional<std::vector<ScriptValue>> LuaState::CallFunction(const std::string& path,
                                                               const std::vector<ScriptValue>& args, bool logMiss) {
  // One result object for every return, so it is built in place: moving a vector that was
  // just written stalls on its fresh stores.
  std::optional<std::vector<ScriptValue>> results;
  lua_State* L = openThread(life_, "CallFunction");
  StackGuard guard(L);
  // The whole path is passed as the module name. The entry is not used once the function is on the
  // stack, so the called script may load others and clear the keys.
  const int handler = prepareCall(L, guard.top, keysOf(L, path, {}), args.size(), logMiss);
  // An empty optional means there was no such function; one that ran and returned nothing gives an
  // empty vector.
  if (!handler) return results;
  for (const ScriptValue& a : args) pushArgument(L, a);
  if (int status = lua_pcall(L, static_cast<int>(args.size()), LUA_MULTRET, handler); status != 0)
    throwCallError(L, status);
  // The call has replaced the function and its arguments with the results, which start right above
  // the handler.
  collectInto(L, handler, results.emplace());
  return results;
}

bool LuaState::CallMethod(std::string_view module, std::string_view func, const std::vector<ScriptValue>& args,
                          std::vector<ScriptValue>& results, bool logMiss) {
  // Cleared first, so nothing from an earlier call remains if this one fails; the capacity is kept
  // for reuse. args must be a different vector, or it would be emptied here.
  results.clear();
  lua_State* L = openThread(life_, "CallMethod");
  StackGuard guard(L);
  const int handler = prepareCall(L, guard.top, keysOf(L, module, func), args.size(), logMiss);
  if (!handler) return false;
  for (const ScriptValue& a : args) pushArgument(L, a);
  if (int status = lua_pcall(L, static_cast<int>(args.size()), LUA_MULTRET, handler); status != 0)
    throwCallError(L, status);
  collectInto(L, handler, results);
  return true;
}

void LuaState::ClearFunctionCache() {
  for (const auto& keys : keys_) {
    // Without the release, the registry would keep the old function alive after a reload.
    if (L_ && keys->function != LUA_NOREF) luaL_unref(L_, LUA_REGISTRYINDEX, keys->function);
    keys->function = LUA_NOREF;
  }
  // The keys go too, so names built at run time do not pile up between loads; not while a
  // look-up holds one (a metamethod it runs may load a script).
  if (lookups_ > 0) return;
  if (L_)
    for (const auto& keys : keys_)
      for (int ref : keys->refs) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
  // Entries and slots are cleared together, since the slots point into the entries.
  keys_.clear();
  keySlots_.clear();
}

// Runs a full collection, in which the finalisers of unreachable objects can release their C++
// side. Does nothing after Close.
void LuaState::LuaGC() {
  if (L_) lua_gc(L_, LUA_GCCOLLECT, 0);
}

}  // namespace Shell::Lua
