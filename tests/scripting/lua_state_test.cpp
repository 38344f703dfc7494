// The Lua state: calls both ways with every kind of value, errors both ways, script
// reading, references and the bundled JSON modules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "lua_test_support.h"
#include "scripting/lua/lua_function_ref.h"

namespace {

using Shell::ScriptValue;
using Shell::Lua::LuaError;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The names follow the order of the variant's alternatives, since the index picks one directly; an
// alternative added to ScriptValue needs a name here too or the read runs past the array. A
// reference that is a function becomes "function", so a table stays "ref".
std::string kindOf(const ScriptValue& v) {
  static const char* names[] = {"nil", "bool", "int", "double", "string", "ref"};
  std::string kind = names[v.index()];
  if (auto fn = Shell::asFunction(v)) kind = "function";
  return kind;
}

// A C++ callable handed to Lua; records what it was called with.
class Recorder : public Shell::ScriptFunction {
 public:
  // One entry per call, holding that call's arguments in order: calls[0][1] is the second argument
  // of the first call.
  std::vector<std::vector<ScriptValue>> calls;
  std::vector<ScriptValue> call(const std::vector<ScriptValue>& args) override {
    calls.push_back(args);
    // Two results, so a test can check both that multiple values reach the script and how many
    // arguments arrived: cb(1, 'two', true) gives 3 and "from C++".
    return {std::int64_t{static_cast<std::int64_t>(args.size())}, std::string("from C++")};
  }
  bool equals(const Shell::ScriptRef& other) const override { return this == &other; }
};

class LuaStateTest : public lua_test::LuaTest {};

// Serves scripts from memory under their exact names. Tests keep their own shared pointer to it,
// so they can look at what was asked after the state has used it.
class MapReader : public Shell::Lua::LuaFileReader {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
  std::optional<std::string> ReadFile(const std::string& name) override {
    // Recorded before the look-up, so names that are not found are listed too and a repeated
    // request shows up as a second entry.
    asked.push_back(name);
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  // The state puts this text straight after "cannot open <name>", hence the leading newline and
  // tab; a later test compares the joined message in full.
  std::string Describe(const std::string& name) const override { return "\n\tno asset '" + name + "' in the bundle"; }
};

TEST_F(LuaStateTest, ValuesOfEveryKindRoundTripThroughAScriptFunction) {
  lua->DoString("function Echo(...) return ... end\nT = {}\nfunction F() end", "test");
  auto table = lua->GetTable("T");
  auto fn = lua->GetFunction("F");
  ASSERT_TRUE(table && fn);
  // Nil comes first, so a dropped argument would shift the rest. The explicit length 3 keeps the
  // zero byte inside the string, which a plain literal would cut to "a". Table and function are
  // cast to ScriptRef, the type the variant holds.
  const std::vector<ScriptValue> args = {ScriptValue{},
                                         true,
                                         std::int64_t{-42},
                                         2.5,
                                         std::string("a\0b", 3),
                                         std::shared_ptr<Shell::ScriptRef>(table),
                                         std::shared_ptr<Shell::ScriptRef>(fn)};
  auto results = lua->CallFunction("Echo", args);
  ASSERT_TRUE(results);
  // An ASSERT, because the loop below indexes the results by the number of arguments.
  ASSERT_EQ(results->size(), args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Comparing the kind by name makes an integer that came back as a double fail with "int"
    // against "double" in the report.
    EXPECT_EQ(kindOf((*results)[i]), kindOf(args[i])) << i;
    EXPECT_TRUE(Shell::sameValue((*results)[i], args[i])) << i;
  }
}

TEST_F(LuaStateTest, WholeNumbersComeBackAsIntegersAndOthersAsDoubles) {
  // Lua scripts here see one number type, so 3 and 3.0 are the same value and the result's type
  // has to follow from the value. 2^53 + 2 is even and so still exact as a double; 1e300 is whole
  // but far beyond int64 and stays a double. The string '7' is not turned into a number. NaN is
  // tested inside Lua, as it equals nothing, itself included.
  const struct {
    const char* expr;
    ScriptValue expected;
  } cases[] = {
      {"3", std::int64_t{3}},
      {"3.0", std::int64_t{3}},
      {"-0.5", -0.5},
      {"2^53 + 2", std::int64_t{9007199254740994}},
      {"1e300", 1e300},
      {"0/0 ~= 0/0", true},
      {"'7'", std::string("7")},
      {"nil", ScriptValue{}},
  };
  for (const auto& c : cases) {
    ScriptValue v = eval(std::string("return ") + c.expr);
    EXPECT_EQ(v, c.expected) << c.expr;
  }
}

TEST_F(LuaStateTest, ScriptsCanCallACppScriptFunctionHandedToThem) {
  auto recorder = std::make_shared<Recorder>();
  lua->DoString("function Use(cb) local n, text = cb(1, 'two', true) return n, text end", "test");
  // The call goes from C++ into Use and from there back into the recorder; its two results land in
  // n and text and are then returned to C++.
  auto results = lua->CallFunction("Use", {std::shared_ptr<Shell::ScriptRef>(recorder)});
  ASSERT_TRUE(results);
  EXPECT_EQ((*results)[0], ScriptValue{std::int64_t{3}});
  EXPECT_EQ((*results)[1], ScriptValue{std::string("from C++")});
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_EQ(recorder->calls[0][1], ScriptValue{std::string("two")});
}

TEST_F(LuaStateTest, DottedPathsFindFunctionsAndMissesAreLoggedNotRaised) {
  lua->DoString("Game = { Start = function(a, b) return a + b end, Sub = { Deep = function() return 'deep' end } }",
                "test");
  auto sum = lua->CallFunction("Game.Start", {std::int64_t{2}, 3.5});
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->front(), ScriptValue{5.5});
  EXPECT_EQ(lua->CallFunction("Game.Sub.Deep", {})->front(), ScriptValue{std::string("deep")});

  // Four ways to miss: the last name is absent, the first table is absent, the path goes on
  // through a function, and the path ends at a table instead of a function.
  for (const char* missing : {"Game.Nope", "Nope.Start", "Game.Start.Inner", "Game.Sub"}) {
    EXPECT_FALSE(lua->CallFunction(missing, {})) << missing;
    EXPECT_FALSE(lua->GetFunction(missing, false)) << missing;
  }
  EXPECT_THAT(logLines(platform::LogLevel::Warning),
              testing::Contains(HasSubstr("Lua function Game.Nope does not exist")));
}

TEST_F(LuaStateTest, AFunctionRedefinedByALaterScriptIsCalledAfterwards) {
  auto reader = std::make_shared<MapReader>();
  // Only a file for now: nothing defines version 3 until Load runs dofile on it, which goes
  // through this reader.
  reader->files["V3"] = "function Version() return 3 end";
  lua->SetReader(reader);
  lua->DoString("function Version() return 1 end", "test");
  EXPECT_EQ(lua->CallFunction("Version", {})->front(), ScriptValue{std::int64_t{1}});
  lua->DoString("function Version() return 2 end", "test");
  EXPECT_EQ(lua->CallFunction("Version", {})->front(), ScriptValue{std::int64_t{2}});
  lua->DoString("function Load() dofile('V3') end", "test");
  // This redefinition happens inside a running call, not in a DoString from C++, so a function
  // kept from the earlier calls must be dropped on this route as well.
  lua->CallFunction("Load", {});
  EXPECT_EQ(lua->CallFunction("Version", {})->front(), ScriptValue{std::int64_t{3}});
  // Removal counts as a change too: the call must miss and not run the function found before.
  lua->DoString("Version = nil", "test");
  EXPECT_FALSE(lua->CallFunction("Version", {}, false));
}

// The (module, function) form writes into the caller's buffer and keeps the function it
// found until script text runs through the state.
TEST_F(LuaStateTest, MethodCallsSeeRedefinitionsAndLeaveTheBufferHoldingOnlyTheirResults) {
  auto reader = std::make_shared<MapReader>();
  reader->files["V3"] = "function Game.Version() return 3 end";
  lua->SetReader(reader);
  lua->DoString("Game = { Version = function() return 1, 'one' end }", "test");
  // Three old entries against two results, so a buffer that was only overwritten from the front
  // would still show a "stale" at the end.
  std::vector<ScriptValue> results = {std::string("stale"), std::string("stale"), std::string("stale")};
  ASSERT_TRUE(lua->CallMethod("Game", "Version", {}, results));
  EXPECT_EQ(results, (std::vector<ScriptValue>{std::int64_t{1}, std::string("one")}));

  lua->DoString("function Game.Version() return 2 end", "test");
  ASSERT_TRUE(lua->CallMethod("Game", "Version", {}, results));
  EXPECT_EQ(results, std::vector<ScriptValue>{std::int64_t{2}});
  // Loaded by a script, and a whole new module table.
  lua->DoString("function Load() require('V3') end", "test");
  // The file is loaded by require in the middle of a call; it changes a field of the existing Game
  // table, whereas the next step replaces the table itself.
  lua->CallFunction("Load", {});
  ASSERT_TRUE(lua->CallMethod("Game", "Version", {}, results));
  EXPECT_EQ(results, std::vector<ScriptValue>{std::int64_t{3}});
  lua->DoString("Game = { Version = function() return 4 end }", "test");
  ASSERT_TRUE(lua->CallMethod("Game", "Version", {}, results));
  EXPECT_EQ(results, std::vector<ScriptValue>{std::int64_t{4}});
  // Reassigned from inside a call: seen once the cache is cleared, as hot reload does.
  lua->DoString("function Game.Swap() Game.Version = function() return 5 end end", "test");
  lua->CallFunction("Game.Swap", {});
  // Swap is already compiled when it is called, so its assignment runs no new script text and
  // gives the state no sign that Version changed.
  lua->ClearFunctionCache();
  ASSERT_TRUE(lua->CallMethod("Game", "Version", {}, results));
  EXPECT_EQ(results, std::vector<ScriptValue>{std::int64_t{5}});

  // Misses leave the buffer empty; a metamethod-backed module is still found.
  lua->DoString("Proxy = setmetatable({}, { __index = { Run = function(a) return a * 2 end } })", "test");
  // Proxy has no Run field of its own, so a raw table read would miss it; the look-up has to
  // honour __index. 21 * 2 gives 42.
  ASSERT_TRUE(lua->CallMethod("Proxy", "Run", {std::int64_t{21}}, results));
  EXPECT_EQ(results, std::vector<ScriptValue>{std::int64_t{42}});
  for (auto [module, func] : std::vector<std::pair<const char*, const char*>>{
           {"Game", "Nope"}, {"Nope", "Version"}, {"Proxy", "Nope"}, {"Game", ""}}) {
    // Refilled for each case, because the miss before has emptied the buffer and the check below
    // would otherwise prove nothing.
    results = {std::string("stale")};
    EXPECT_FALSE(lua->CallMethod(module, func, {}, results, false)) << module << "." << func;
    EXPECT_TRUE(results.empty()) << module << "." << func;
  }
  lua->DoString("Game.Version = nil", "test");
  EXPECT_FALSE(lua->CallMethod("Game", "Version", {}, results, false));
}

// A look-up that runs a script (a lazy module's __index requiring its file) forgets what was
// kept while the look-up is still using its entry.
TEST_F(LuaStateTest, ALookUpThatLoadsAScriptFindsTheFunctionItLoaded) {
  auto reader = std::make_shared<MapReader>();
  reader->files["Lazy"] = "function Lazy.Run() return 'loaded' end";
  lua->SetReader(reader);
  // __index runs only while the key is absent. The required file stores Run as a plain field of
  // Lazy, and rawget then reads it without entering __index again, which would recurse for a name
  // the file does not define.
  lua->DoString("Lazy = setmetatable({}, { __index = function(t, k) require('Lazy') return rawget(t, k) end })",
                "test");
  std::vector<ScriptValue> results;
  ASSERT_TRUE(lua->CallMethod("Lazy", "Run", {}, results));
  EXPECT_EQ(results, std::vector<ScriptValue>{std::string("loaded")});
  // By now Run is a real field, so this call reaches it without __index or a second load.
  ASSERT_TRUE(lua->CallMethod("Lazy", "Run", {}, results));
  EXPECT_EQ(results, std::vector<ScriptValue>{std::string("loaded")});
}

// Many distinct names: the key table grows and every name still reaches its own function.
TEST_F(LuaStateTest, ManyMethodNamesEachReachTheirOwnFunction) {
  // Lua makes a new i for each turn of the loop, so each closure returns its own number and a
  // mix-up of names shows as a wrong result.
  lua->DoString("M = {} for i = 1, 200 do M['F' .. i] = function() return i end end", "test");
  std::vector<ScriptValue> results;
  // The first round looks up each name for the first time; the second meets names that have been
  // looked up already and must give the same answers.
  for (int round = 0; round < 2; ++round) {
    for (int i = 1; i <= 200; ++i) {
      ASSERT_TRUE(lua->CallMethod("M", "F" + std::to_string(i), {}, results));
      ASSERT_EQ(results, std::vector<ScriptValue>{std::int64_t{i}});
    }
  }
}

// Names of one length that share their first, middle and last bytes differ only inside,
// where a cheap look-up might not look: each must still reach its own function.
TEST_F(LuaStateTest, NamesDifferingOnlyInsideReachTheirOwnFunctions) {
  std::vector<std::string> names;
  // For each length, one name of only x and one more for each inner position that may hold a y.
  // Length 4 gives xxxx and xyxx, length 5 gives xxxxx, xyxxx and xxxyx; up to length 3 there is
  // no such position.
  for (std::size_t len = 1; len <= 20; ++len) {
    names.push_back(std::string(len, 'x'));
    for (std::size_t at = 1; at + 1 < len; ++at) {
      // A y in the middle would break the rule that names of one length agree in their first,
      // middle and last bytes.
      if (at == len / 2) continue;
      names.push_back(std::string(len, 'x'));
      names.back()[at] = 'y';
    }
  }
  std::string script = "M = {}\n";
  // Each function returns its own name, so a wrong match reports which function was reached
  // instead.
  for (const std::string& name : names) script += "M['" + name + "'] = function() return '" + name + "' end\n";
  lua->DoString(script, "test");
  std::vector<ScriptValue> results;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : names) {
      ASSERT_TRUE(lua->CallMethod("M", name, {}, results)) << name;
      ASSERT_EQ(results, std::vector<ScriptValue>{name}) << name;
      // The dotted form must reach the same function as the module and name form, whichever was
      // used first.
      ASSERT_EQ(lua->CallFunction("M." + name, {}), std::vector<ScriptValue>{name}) << name;
    }
  }
  // xzxx has the length and the first, middle and last bytes of the stored xxxx and xyxx, so a
  // match on those alone would wrongly succeed. The next name is longer than the longest one
  // defined, which has 20 bytes.
  EXPECT_FALSE(lua->CallMethod("M", "xzxx", {}, results, false));
  EXPECT_FALSE(lua->CallMethod("M", "xxxxxxxxxxxxxxxxxxxxx", {}, results, false));
}

TEST_F(LuaStateTest, APathThroughATableWithAFailingIndexMetamethodIsAMiss) {
  // The error is raised during the look-up, before there is a function to call. It has to end as
  // an ordinary miss: a LuaError escaping from CallFunction would fail the test.
  lua->DoString("Strict = setmetatable({}, { __index = function(_, k) error('no field ' .. k) end })", "test");
  EXPECT_FALSE(lua->CallFunction("Strict.Start", {}, false));
  lua->DoString("Proxy = setmetatable({}, { __index = { Run = function() return 1 end } })", "test");
  EXPECT_TRUE(lua->CallFunction("Proxy.Run", {}));
}

TEST_F(LuaStateTest, ScriptErrorsReachCppWithTheLuaMessageAndTraceback) {
  // Fails calls inner as a plain statement. With "return inner()" it would be a tail call, its
  // frame would be gone, and the traceback could lose the name checked below.
  lua->DoString("local function inner() error('boom') end\nfunction Fails() inner() end", "logic");
  try {
    lua->CallFunction("Fails", {});
    FAIL() << "no error";
  } catch (const LuaError& e) {
    EXPECT_EQ(e.message(), "logic:1: boom");
    EXPECT_THAT(e.traceback(), StartsWith("stack traceback:"));
    EXPECT_THAT(e.traceback(), HasSubstr("inner"));
    EXPECT_THAT(std::string(e.what()), HasSubstr("boom"));
  }
  // Stack left balanced after the failure.
  EXPECT_EQ(lua_gettop(L()), 0);

  // A table without __tostring has no text, so a fixed phrase stands in for it; with __tostring
  // its result is used. Level 0 leaves out the position. The last two are an index error while
  // running and a syntax error found before anything runs.
  const struct {
    const char* chunk;
    const char* message;
  } cases[] = {
      {"error({})", "(error object is a table value)"},
      {"error(setmetatable({}, { __tostring = function() return 'custom' end }))", "custom"},
      {"error('plain', 0)", "plain"},
      {"local x = nil; return x.field", "attempt to index local 'x'"},
      {"return 1 +", "unexpected symbol"},
  };
  for (const auto& c : cases) {
    try {
      lua->DoString(c.chunk, "case");
      ADD_FAILURE() << "no error: " << c.chunk;
    } catch (const LuaError& e) {
      // A substring match, since some of these messages begin with a chunk position and others do
      // not.
      EXPECT_THAT(e.message(), HasSubstr(c.message)) << c.chunk;
    }
  }
}

TEST_F(LuaStateTest, FilesAndModulesAreReadThroughTheReader) {
  auto reader = std::make_shared<MapReader>();
  // Game.loaded counts how often the file has run: 1 after the DoFile below, then 2 when Main.lua
  // runs dofile on it. Neither way keeps the result, unlike require.
  reader->files["Logic/Game"] = "Game = { loaded = (Game and Game.loaded or 0) + 1 } return 'ran'";
  reader->files["Logic/Util"] = "return { twice = function(x) return 2 * x end }";
  // The dots of a module name become slashes before the reader is asked, so Logic.Util is found
  // under Logic/Util. The returned list is twice(21), that is 42, followed by 'ran'.
  reader->files["Main.lua"] = "local util = require('Logic.Util') return util.twice(21), dofile('Logic/Game')";
  lua->SetReader(reader);

  EXPECT_EQ(lua->DoFile("Logic/Game"), std::vector<ScriptValue>{std::string("ran")});
  auto main = lua->DoFile("Main.lua");
  EXPECT_EQ(main, (std::vector<ScriptValue>{std::int64_t{42}, std::string("ran")}));
  EXPECT_EQ(eval("return Game.loaded"), ScriptValue{std::int64_t{2}});
  EXPECT_THAT(reader->asked, testing::Contains("Logic/Util"));
  // Loaded once: a second require takes the cached module.
  lua->DoString("require('Logic.Util')", "test");
  EXPECT_EQ(std::count(reader->asked.begin(), reader->asked.end(), "Logic/Util"), 1);

  try {
    lua->DoFile("Logic/Missing");
    FAIL() << "no error";
  } catch (const LuaError& e) {
    EXPECT_EQ(e.message(), "cannot open Logic/Missing\n\tno asset 'Logic/Missing' in the bundle");
  }
  // Through require the reader's description is still part of the message, and it names the file
  // with a slash although the script wrote a dot.
  EXPECT_THAT(luaError("require('Logic.Missing')"), HasSubstr("no asset 'Logic/Missing' in the bundle"));
  EXPECT_THAT(luaError("dofile('Nope')"), HasSubstr("cannot open Nope"));
}

TEST_F(LuaStateTest, TheDefaultReaderSearchesThePathsInOrder) {
  std::filesystem::create_directories(folder() + "/first");
  std::filesystem::create_directories(folder() + "/second/Logic");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // state reads it.
  std::ofstream(folder() + "/second/Logic/Game.lua") << "return 'second'";
  std::ofstream(folder() + "/first/Main.lua") << "return require('Logic.Game')";
  lua->AddSearchPath(folder() + "/first");
  // The trailing slash must not be doubled: the expected message and package.path below have a
  // single one after "second".
  lua->AddSearchPath(folder() + "/second/");

  // Main.lua is found in the first folder, while the Logic.Game it requires exists only in the
  // second, so the search has to go on after a miss. Names work with the extension, as here, and
  // without it, as in the next check.
  EXPECT_EQ(lua->DoFile("Main.lua"), std::vector<ScriptValue>{std::string("second")});
  EXPECT_EQ(lua->DoFile("Logic/Game"), std::vector<ScriptValue>{std::string("second")});
  try {
    lua->DoFile("Absent");
    FAIL() << "no error";
  } catch (const LuaError& e) {
    EXPECT_EQ(e.message(), "cannot open Absent\n\tno file '" + folder() + "/first/Absent.lua'\n\tno file '" + folder() +
                               "/second/Absent.lua'");
  }
  // In package.path the folder added last stands first, the reverse of the order in which the
  // message above lists them.
  EXPECT_THAT(evalString("return package.path"), StartsWith(folder() + "/second/?.lua;" + folder() + "/first/?.lua;"));
}

TEST_F(LuaStateTest, FunctionReferencesAreEqualForTheSameFunctionAndReleaseTheirSlot) {
  lua->DoString("function A() return 'a' end\nB = A\nfunction C() end\nT = {}\nU = T", "test");
  // Counted after the script has run, so whatever loading it leaves in the registry is part of the
  // base.
  const int before = lua_test::registryRefs(L());
  {
    auto a = lua->GetFunction("A");
    auto b = lua->GetFunction("B");
    auto c = lua->GetFunction("C");
    auto t = lua->GetTable("T");
    auto u = lua->GetTable("U");
    // Five handles take five slots, although A and B are one function and T and U one table.
    // Equality therefore cannot rest on slot numbers and has to compare the Lua values.
    EXPECT_EQ(lua_test::registryRefs(L()), before + 5);
    EXPECT_TRUE(a->equals(*b));
    EXPECT_TRUE(b->equals(*a));
    EXPECT_FALSE(a->equals(*c));
    EXPECT_TRUE(t->equals(*u));
    EXPECT_FALSE(t->equals(*a));
    EXPECT_EQ(a->call({}), std::vector<ScriptValue>{std::string("a")});
  }
  // The handles went out of scope with the block, and each must have given its slot back.
  EXPECT_EQ(lua_test::registryRefs(L()), before);
}

TEST_F(LuaStateTest, ReferencesOutlivingTheStateAreInert) {
  lua->DoString("function A() return 1 end\nT = {}", "test");
  auto fn = lua->GetFunction("A");
  auto table = lua->GetTable("T");
  // A second handle to the same function, taken while the state is open: the two would be equal
  // then, but must not be once it is closed.
  auto other = lua->GetFunction("A");
  lua->Close();
  lua->Close();  // twice is harmless
  EXPECT_FALSE(lua->IsOpen());
  EXPECT_FALSE(fn->alive());
  EXPECT_THROW(fn->call({}), std::logic_error);
  EXPECT_FALSE(fn->equals(*other));
  EXPECT_THROW(lua->DoString("return 1"), std::logic_error);
  // Dropped here on purpose while the LuaState object still exists but is closed, the case in
  // which a release would touch freed memory.
  fn.reset();
  table.reset();  // no unref into the closed state (ASan would see it)
}

TEST_F(LuaStateTest, BothJsonModulesAreAvailable) {
  // One key only, because the order in which a Lua table's keys are encoded is not fixed.
  EXPECT_EQ(evalString("local cjson = require('cjson') return cjson.encode({ a = { 1, 2 } })"), "{\"a\":[1,2]}");
  EXPECT_EQ(eval("return require('cjson').decode('{\"n\": 5}').n"), ScriptValue{std::int64_t{5}});
  EXPECT_THAT(luaError("require('cjson').decode('{bad')"), HasSubstr("Expected"));
  // The safe variant returns nil and the message instead of raising.
  EXPECT_THAT(evalString("local v, err = require('cjson.safe').decode('{bad') assert(v == nil) return err"),
              HasSubstr("Expected"));
  // Both modules are loaded by the requires above. They must be separate tables, or the safe
  // variant would change how plain cjson reports errors.
  EXPECT_EQ(eval("return package.loaded['cjson.safe'] ~= package.loaded.cjson"), ScriptValue{true});
}

TEST_F(LuaStateTest, StandardLibrariesAndLayerNamesAreThere) {
  EXPECT_EQ(eval("return type(string.format) == 'function' and type(table.concat) == 'function' and "
                 "type(math.floor) == 'function' and type(os.time) == 'function' and type(io.open) == 'function' "
                 "and type(debug.traceback) == 'function' and type(jit) == 'table'"),
            ScriptValue{true});
  // A missing global is nil, so its type is 'nil' and the chain yields false; a missing LuaBinding
  // would raise an error instead.
  EXPECT_EQ(eval("return type(UpdateBeat) == 'table' and type(LateUpdateBeat) == 'table' and "
                 "type(FixedUpdateBeat) == 'table' and type(StartCoroutine) == 'function' and "
                 "type(LuaBinding.IsNull) == 'function'"),
            ScriptValue{true});
  // In Lua "and" returns its last operand when the earlier ones hold, so the text "number" comes
  // back only if both IsNull checks passed; otherwise the result is false.
  EXPECT_EQ(eval("return LuaBinding.IsNull(nil) and not LuaBinding.IsNull({}) and LuaBinding.TypeName(1)"),
            ScriptValue{std::string("number")});
}

}  // namespace
