// The binding layer's call costs, each beside the bare LuaJIT C API doing the same work.
//
//   CallFunction        LuaState::CallFunction("Bench.Add", {1, 2}): dotted look-up, two
//                       ScriptValue arguments, the results as ScriptValues
//   UtilCallMethod      Util::CallMethod("Bench", "Add", {1, 2}, results) through the Lua host
//                       the shell installs (LuaManager, with every script class registered),
//                       the results written into a buffer the caller keeps
//   UtilCallMethodVector the same call returning its results as a new vector
//   BarePcall           lua_getglobal + lua_getfield + two lua_pushnumber + lua_pcall
//   BoundStaticCall     a script loop calling Shell.Bench.Add(i, 2), a static method
//                       registered with the binder (1000 calls per iteration)
//   BareCFunctionCall   the same loop calling BareBench.Add, a hand-written lua_CFunction
//   BareCFunctionCallDeep  the same through BareShell.Bench.Add, as deep as the bound one
// scripts/bench prints the ratios to the bare calls beside their goals.
#include <benchmark/benchmark.h>

#include <luajit-2.1/lua.hpp>

#include "scripting/lua/lua_state.h"
#include "scripting/lua_manager.h"
#include "scripting/script_calls.h"

namespace {

constexpr int kLoopCalls = 1000;

struct Adder {
  static double Add(double a, double b) { return a + b; }
};

int bareAdd(lua_State* L) {
  lua_pushnumber(L, luaL_checknumber(L, 1) + luaL_checknumber(L, 2));
  return 1;
}

std::unique_ptr<Shell::Lua::LuaState> makeState() {
  auto lua = std::make_unique<Shell::Lua::LuaState>();
  lua->binder().class_<Adder>("Shell", "Bench").staticMethod("Add", &Adder::Add);
  lua_State* L = lua->L();
  lua_newtable(L);
  lua_pushcfunction(L, bareAdd);
  lua_setfield(L, -2, "Add");
  lua_setglobal(L, "BareBench");
  // The same function one table deeper, as deep as the bound one sits (Shell.Bench.Add).
  lua_newtable(L);
  lua_getglobal(L, "BareBench");
  lua_setfield(L, -2, "Bench");
  lua_setglobal(L, "BareShell");
  lua->DoString(R"(
    Bench = { Add = function(a, b) return a + b end }
    function BoundLoop(n) local s = 0 for i = 1, n do s = s + Shell.Bench.Add(i, 2) end return s end
    function BareLoop(n) local s = 0 for i = 1, n do s = s + BareBench.Add(i, 2) end return s end
    function BareDeepLoop(n) local s = 0 for i = 1, n do s = s + BareShell.Bench.Add(i, 2) end return s end
  )",
                "bench");
  return lua;
}

void CallFunction(benchmark::State& state) {
  auto lua = makeState();
  const std::string path = "Bench.Add";
  const std::vector<Shell::ScriptValue> args = {std::int64_t{1}, std::int64_t{2}};
  for (auto _ : state) {
    auto results = lua->CallFunction(path, args);
    benchmark::DoNotOptimize(results);
  }
}

void UtilCallMethod(benchmark::State& state) {
  Shell::LuaManager host;
  host.state()->DoString("Bench = { Add = function(a, b) return a + b end }", "bench");
  Shell::setScriptHost(&host);
  const std::vector<Shell::ScriptValue> args = {std::int64_t{1}, std::int64_t{2}};
  std::vector<Shell::ScriptValue> results;
  for (auto _ : state) {
    if (!Shell::Util::CallMethod("Bench", "Add", args, results)) state.SkipWithError("no Bench.Add");
    benchmark::DoNotOptimize(results.data());
  }
  Shell::setScriptHost(nullptr);
}

void UtilCallMethodVector(benchmark::State& state) {
  Shell::LuaManager host;
  host.state()->DoString("Bench = { Add = function(a, b) return a + b end }", "bench");
  Shell::setScriptHost(&host);
  const std::vector<Shell::ScriptValue> args = {std::int64_t{1}, std::int64_t{2}};
  for (auto _ : state) {
    auto results = Shell::Util::CallMethod("Bench", "Add", args);
    benchmark::DoNotOptimize(results);
  }
  Shell::setScriptHost(nullptr);
}

void BarePcall(benchmark::State& state) {
  auto lua = makeState();
  lua_State* L = lua->L();
  for (auto _ : state) {
    lua_getglobal(L, "Bench");
    lua_getfield(L, -1, "Add");
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    if (lua_pcall(L, 2, 1, 0) != 0) state.SkipWithError("the script failed");
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 2);
  }
}

void RunLoop(benchmark::State& state, const char* loop) {
  auto lua = makeState();
  lua_State* L = lua->L();
  for (auto _ : state) {
    lua_getglobal(L, loop);
    lua_pushinteger(L, kLoopCalls);
    if (lua_pcall(L, 1, 1, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * kLoopCalls);
}

void BoundStaticCall(benchmark::State& state) { RunLoop(state, "BoundLoop"); }
void BareCFunctionCall(benchmark::State& state) { RunLoop(state, "BareLoop"); }
void BareCFunctionCallDeep(benchmark::State& state) { RunLoop(state, "BareDeepLoop"); }

BENCHMARK(CallFunction);
BENCHMARK(UtilCallMethod);
BENCHMARK(UtilCallMethodVector);
BENCHMARK(BarePcall);
BENCHMARK(BoundStaticCall);
BENCHMARK(BareCFunctionCall);
BENCHMARK(BareCFunctionCallDeep);

}  // namespace

BENCHMARK_MAIN();
