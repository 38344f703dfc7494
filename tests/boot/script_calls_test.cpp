/*
 * Checks how calls into the scripts are passed on and how script values compare, without a real
 * script engine. A fake host is installed through a global pointer; Util::CallMethod joins module
 * and function into a dotted path, hands it to that host and returns its results, or null when
 * there is no host or no such function. The pointer is not owning, so it must be cleared before
 * the host goes away. The value tests use fake references and need no host.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scripting/entry_points.h"
#include "scripting/script_calls.h"
#include "scripting/script_value.h"

namespace {

using Shell::ScriptValue;

// A script table or function identified by the Lua value it stands for.
class FakeRef : public Shell::ScriptFunction {
 public:
  explicit FakeRef(int id) : id(id) {}
  // Compares ids and not addresses, so two separate objects can stand for one script value. A
  // reference of another kind fails the cast and is unequal.
  bool equals(const Shell::ScriptRef& other) const override {
    auto* o = dynamic_cast<const FakeRef*>(&other);
    return o && o->id == id;
  }
  // Returns its arguments, which lets a test see that they arrived.
  std::vector<ScriptValue> call(const std::vector<ScriptValue>& args) override { return args; }
  int id;
};

// A host with a table of global functions by dotted path.
class FakeHost : public Shell::ScriptHost {
 public:
  std::optional<std::vector<ScriptValue>> callFunction(const std::string& path,
                                                       const std::vector<ScriptValue>& args) override {
    // Recorded before the look-up, so calls to undefined functions are listed too.
    calls.push_back(path);
    auto it = functions.find(path);
    if (it == functions.end()) return std::nullopt;
    return it->second(args);
  }
  std::map<std::string, std::function<std::vector<ScriptValue>(const std::vector<ScriptValue>&)>> functions;
  std::vector<std::string> calls;
};

class ScriptCalls : public ::testing::Test {
 protected:
  // Clears the pointer even when an assertion ends a test early, so no later test sees a destroyed
  // host.
  ~ScriptCalls() override { Shell::setScriptHost(nullptr); }
};

TEST_F(ScriptCalls, NullWhileNoScriptHostExists) {
  ASSERT_EQ(Shell::scriptHost(), nullptr);
  EXPECT_FALSE(Shell::Util::CallMethod(Shell::EntryPoints::GameModule, Shell::EntryPoints::GameQuitGame));
}

TEST_F(ScriptCalls, ForwardsTheDottedPathAndTheResults) {
  FakeHost host;
  host.functions["Game.OnApplicationPause"] = [](const std::vector<ScriptValue>& args) {
    return std::vector<ScriptValue>{std::string("got"), args.at(0)};
  };
  Shell::setScriptHost(&host);

  auto result = Shell::Util::CallMethod(Shell::EntryPoints::GameModule, Shell::EntryPoints::GameOnApplicationPause,
                                        {std::string(Shell::EntryPoints::PauseTrue)});
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (std::vector<ScriptValue>{std::string("got"), std::string("True")}));

  // A function the scripts do not define: null, nothing else.
  EXPECT_FALSE(Shell::Util::CallMethod("Game", "Missing"));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"Game.OnApplicationPause", "Game.Missing"}));

  Shell::setScriptHost(nullptr);
  EXPECT_FALSE(Shell::Util::CallMethod("Game", "OnApplicationPause", {std::string("True")}));
  // Still two: the call made after the host was cleared never reached it.
  EXPECT_EQ(host.calls.size(), 2u);
}

TEST(ScriptValues, ReferencesCompareByTheScriptValueTheyStandFor) {
  ScriptValue a = std::shared_ptr<Shell::ScriptRef>(std::make_shared<FakeRef>(1));
  ScriptValue sameAsA = std::shared_ptr<Shell::ScriptRef>(std::make_shared<FakeRef>(1));
  ScriptValue b = std::shared_ptr<Shell::ScriptRef>(std::make_shared<FakeRef>(2));
  EXPECT_TRUE(Shell::sameValue(a, sameAsA));
  EXPECT_FALSE(Shell::sameValue(a, b));
  EXPECT_FALSE(Shell::sameValue(a, ScriptValue{}));
  EXPECT_TRUE(Shell::sameValue(std::int64_t{3}, std::int64_t{3}));
  // The alternatives must match as well as the numbers: integer 3 and floating 3.0 are different
  // values.
  EXPECT_FALSE(Shell::sameValue(std::int64_t{3}, 3.0));

  auto fn = Shell::asFunction(a);
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn->call({true}), std::vector<ScriptValue>{true});
  EXPECT_EQ(Shell::asFunction(std::string("text")), nullptr);
  EXPECT_TRUE(Shell::isNil(ScriptValue{}));
  // A text literal holds a string, not a bool.
  EXPECT_TRUE(std::holds_alternative<std::string>(ScriptValue("text")));
}

}  // namespace
