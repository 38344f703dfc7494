// Registration: names, overloads, access rules, constructors, enumerations, callbacks,
// exceptions across the boundary and the lifetime of objects handed to the scripts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lua_test_support.h"
#include "platform/component.h"
#include "platform/scene.h"

namespace {

using Shell::ScriptValue;
using Shell::Lua::LuaError;
using ::testing::HasSubstr;

// Registers small C++ types with the binder and drives them from Lua chunks, checking results,
// error texts and object lifetimes. The types carry static counters, so a test can tell from C++
// whether an object was made, destroyed or unwound. One fixture binds the plain types and a
// derived one adds scene objects, which the scene and not Lua owns. Some tests add functions to
// the running state, and chunks see them at once. Later tests cover script functions held by C++,
// and exceptions crossing between the languages in both directions.
enum class Color { Red = 1, Green = 2, Blue = 4 };

// The three constructors count in created and the destructor in destroyed. The implicit copy
// constructor does not count, so a stray copy would show as more destroyed than created. The
// virtual members make the type polymorphic, so the real class of an object can be found through a
// Counter pointer.
class Counter {
 public:
  // Stands apart from the two counts below: no constructor touches it, and it serves as the static
  // field that scripts read and write.
  static inline int instances = 0;
  static inline int created = 0;
  static inline int destroyed = 0;
  static constexpr int MAX = 99;

  Counter() { ++created; }
  explicit Counter(int start) : value(start) { ++created; }
  Counter(std::string name, int start) : value(start), label(std::move(name)) { ++created; }
  virtual ~Counter() { ++destroyed; }

  int value = 0;
  std::string label;
  // Being const, it is registered with the same field call as value but is read-only to the
  // scripts.
  const int id = 7;
  Color color = Color::Red;

  int Add(int n) { return value += n; }
  int Add(int a, int b) { return value += a + b; }
  int Size() const { return value * 2; }
  const std::string& Label() const { return label; }
  // The brackets reveal which path set the label: assignment from a script gives '<a>', while the
  // constructor stores the text as it is.
  void SetLabel(std::string text) { label = "<" + text + ">"; }
  virtual std::string Kind() const { return "counter"; }
};

// Inherits all of Counter's constructors, though the fixture offers scripts just the one taking a
// number.
class Special : public Counter {
 public:
  using Counter::Counter;
  std::string Kind() const override { return "special"; }
  int Twice() const { return value * 2; }
};

// The plain value type of these tests: Lua gets a copy of it, where a Counter held by a shared_ptr
// is shared.
struct Point {
  double x = 0;
  double y = 0;
};

// Throws after making an object whose destructor must run.
struct Guard {
  // Back at 0 after a throw means the C++ stack was unwound. A Lua error that jumped over the
  // frame would leave it at 1.
  static inline int alive = 0;
  Guard() { ++alive; }
  ~Guard() { --alive; }
};

class LuaBinderTest : public lua_test::LuaTest {
 protected:
  LuaBinderTest() {
    // The counters are static and outlive a test, so each test starts them from zero.
    Counter::created = Counter::destroyed = 0;
    Counter::instances = 0;
    auto& bind = lua->binder();
    // Registering Add twice under one name makes an overload set, and the casts say which member
    // function each entry means. The same property call gives a read-only property with a getter
    // alone and a writable one when a setter follows.
    bind.class_<Counter>("Shell", "Counter")
        .constructor<>()
        .constructor<int>()
        .constructor<std::string, int>()
        .field("value", &Counter::value)
        .field("id", &Counter::id)
        .field("color", &Counter::color)
        .method("Add", static_cast<int (Counter::*)(int)>(&Counter::Add))
        .method("Add", static_cast<int (Counter::*)(int, int)>(&Counter::Add))
        .method("Kind", &Counter::Kind)
        .property("Size", &Counter::Size)
        .property("Label", &Counter::Label, &Counter::SetLabel)
        .staticField("instances", &Counter::instances)
        .constant("MAX", Counter::MAX)
        .staticMethod("Sum", [](int a, int b) { return a + b; });
    // Naming Counter as the base is what gives Special objects Add, value and the rest in Lua.
    bind.class_<Special, Counter>("Shell", "Special").constructor<int>().method("Twice", &Special::Twice);
    bind.class_<Point>("Bases", "Point").constructor<>().field("x", &Point::x).field("y", &Point::y);
    bind.enum_<Color>("Shell", "Color", {{"Red", Color::Red}, {"Green", Color::Green}, {"Blue", Color::Blue}});
  }
};

TEST_F(LuaBinderTest, NamesFollowTheModules) {
  // An empty module name puts the class among the globals, and a dotted one such as 'Shell.Util'
  // makes nested tables.
  lua->binder().class_<Guard>("", "GlobalThing");
  lua->binder().function("Shell.Util", "Hello", [] { return std::string("hi"); });
  EXPECT_EQ(
      evalString("return tostring(Shell.Counter) .. ' ' .. tostring(Bases.Point) .. ' ' .. tostring(GlobalThing)"),
      "class Shell.Counter class Bases.Point class GlobalThing");
  EXPECT_EQ(evalString("return Shell.Util.Hello()"), "hi");
  EXPECT_EQ(eval("return Shell.Counter.Sum(2, 3)"), ScriptValue{std::int64_t{5}});
  // Reopening a class adds members to it; registering a type under a second name is refused.
  lua->binder().class_<Counter>("Shell", "Counter").method("Reset", [](Counter& c) { c.value = 0; });
  EXPECT_EQ(eval("local c = Shell.Counter(4) c:Reset() return c.value"), ScriptValue{std::int64_t{0}});
  // The type is already known as Shell.Counter, and one C++ type has one script name.
  EXPECT_THROW(lua->binder().class_<Counter>("Bases", "Counter"), std::logic_error);
}

TEST_F(LuaBinderTest, ConstructorsPickTheirOverload) {
  EXPECT_EQ(eval("return Shell.Counter.New().value"), ScriptValue{std::int64_t{0}});
  EXPECT_EQ(eval("return Shell.Counter(5).value"), ScriptValue{std::int64_t{5}});
  EXPECT_EQ(evalString("local c = Shell.Counter.New('x', 3) return c.Label .. c.value"), "x3");
  // The message lists the argument types given and then the signatures in the order they were
  // registered.
  EXPECT_THAT(luaError("Shell.Counter.New(1, 2, 3)"),
              HasSubstr("Shell.Counter.New: no overload takes (number, number, number); there are (), (number), "
                        "(string, number)"));
  // With no constructor registered, New is absent and reads as nil, while calling the class itself
  // raises an error that says why.
  lua->binder().class_<Guard>("Shell", "Fixed");
  EXPECT_THAT(luaError("Shell.Fixed()"), HasSubstr("Shell.Fixed cannot be created from scripts"));
  EXPECT_EQ(eval("return Shell.Fixed.New"), ScriptValue{});
}

TEST_F(LuaBinderTest, OverloadsResolveByCountAndLuaTypes) {
  auto& bind = lua->binder();
  // The order of these registrations matters, since the first of two equal matches is taken: (int,
  // int) precedes (double, string), and no whole-number test separates them.
  bind.function("", "Pick", [](int) { return std::string("int"); });
  bind.function("", "Pick", [](const std::string&) { return std::string("string"); });
  bind.function("", "Pick", [](bool) { return std::string("bool"); });
  bind.function("", "Pick", [](int, int) { return std::string("int,int"); });
  bind.function("", "Pick", [](Counter&) { return std::string("Counter"); });
  bind.function("", "Pick", [](std::function<void()>) { return std::string("function"); });
  bind.function("", "Pick", [](const std::vector<int>&) { return std::string("list"); });
  bind.function("", "Pick", [](double, const std::string&) { return std::string("double,string"); });
  const struct {
    const char* args;
    const char* picked;
  } cases[] = {
      {"1", "int"},
      {"'a'", "string"},
      {"true", "bool"},
      {"1, 2", "int,int"},
      {"Shell.Counter()", "Counter"},
      {"Shell.Special(1)", "Counter"},
      {"function() end", "function"},
      {"{1, 2}", "list"},
      {"1, 'x'", "double,string"},
      {"1, 2.5", "int,int"},  // a number fits both; the first registered wins the tie
  };
  for (const auto& c : cases) {
    // Special(1) reaches the Counter overload through its registered base. A Point has no such
    // link, so below it matches nothing.
    EXPECT_EQ(evalString(std::string("return Pick(") + c.args + ")"), c.picked) << c.args;
  }
  EXPECT_THAT(luaError("Pick(1, 2, 3)"), HasSubstr("Pick: no overload takes (number, number, number)"));
  EXPECT_THAT(luaError("Pick(Bases.Point())"), HasSubstr("no overload takes (Bases.Point)"));
  // A single overload converts directly and names the bad argument.
  EXPECT_THAT(luaError("Shell.Counter.Sum(1, 'two')"),
              HasSubstr("Shell.Counter.Sum: bad argument #2 (number expected, got string)"));
  EXPECT_THAT(luaError("Shell.Counter.Sum(1)"),
              HasSubstr("Shell.Counter.Sum: bad argument #2 (number expected, got no value)"));
  // A lone function ignores surplus arguments. An overloaded one chooses by their count, which is
  // why Pick(1, 2, 3) is refused above.
  EXPECT_EQ(eval("return Shell.Counter.Sum(1, 2, 'ignored')"), ScriptValue{std::int64_t{3}});
  // Methods count self first; a '.' call instead of ':' is caught.
  EXPECT_EQ(eval("local c = Shell.Counter(1) c:Add(2) return c:Add(3, 4)"), ScriptValue{std::int64_t{10}});
  // With '.', the number 2 lands where self belongs, so neither Add matches. In the correct calls
  // above, 1 + 2 gives 3 and 3 + 3 + 4 gives 10.
  EXPECT_THAT(luaError("local c = Shell.Counter(1) c.Add(2)"),
              HasSubstr("Shell.Counter.Add: no overload takes (number)"));
}

// Lone overloads get C functions of their own from a fixed pool; past it they fall back to
// closures. Both kinds must call the right function and report errors alike, and a name
// that gains a second overload after being called must dispatch from then on.
TEST_F(LuaBinderTest, EveryLoneFunctionCallsItsOwnTargetPastThePoolOfEntryPoints) {
  // Has to stay above the pool's size, or the closures go untested. The Lua loop below repeats the
  // limit as 4999, so the two change together.
  constexpr int kFunctions = 5000;
  // Each function mixes its own index into the result: F4999(7) is 70000 + 4999. An index below
  // 10000 cannot be confused with the argument's share, so a wrong target shows up, and the chunk
  // returns the first index that fails, or -1.
  for (int i = 0; i < kFunctions; ++i)
    lua->binder().function("Many", "F" + std::to_string(i), [i](int x) { return x * 10000 + i; });
  EXPECT_EQ(eval(R"(
    for i = 0, 4999 do
      local got = Many["F" .. i](7)
      if got ~= 70000 + i then return i end
    end
    return -1)"),
            ScriptValue{std::int64_t{-1}});
  EXPECT_THAT(luaError("Many.F4999('x')"), HasSubstr("Many.F4999: bad argument #1 (number expected, got string)"));
  EXPECT_THAT(luaError("Many.F0('x')"), HasSubstr("Many.F0: bad argument #1 (number expected, got string)"));

  // Calling F1 before the second overload is added matters: the name has already been used as a
  // lone function and must switch to choosing by type. Afterwards 'abc' gives its length 3 and the
  // number 1 still gives 10001.
  EXPECT_EQ(eval("return Many.F1(1)"), ScriptValue{std::int64_t{10001}});
  lua->binder().function("Many", "F1", [](const std::string& s) { return static_cast<int>(s.size()); });
  EXPECT_EQ(eval("return Many.F1('abc') + Many.F1(1)"), ScriptValue{std::int64_t{3 + 10001}});
}

TEST_F(LuaBinderTest, MissingTrailingArgumentsThatTakeNilReadAsNil) {
  // Leaving out the title is the same as passing nil, because an optional can hold it. A missing
  // int, as in Sum(1), stays an error.
  lua->binder().function("", "Greet", [](const std::string& name, std::optional<std::string> title) {
    return title ? *title + " " + name : name;
  });
  EXPECT_EQ(evalString("return Greet('Ada')"), "Ada");
  EXPECT_EQ(evalString("return Greet('Ada', nil)"), "Ada");
  EXPECT_EQ(evalString("return Greet('Ada', 'Dr')"), "Dr Ada");
}

TEST_F(LuaBinderTest, ScriptValuesOfEveryKindReachCpp) {
  std::vector<ScriptValue> got;
  lua->binder().function("", "Take", [&](const ScriptValue& v) { got.push_back(v); });
  lua->DoString(R"(
    t = {} f = function() end
    Take(nil) Take(false) Take(12) Take(0.5) Take('txt') Take(t) Take(f) Take(Shell.Counter(1))
  )",
                "test");
  // Stops the test here if a call was lost, since the checks below index up to 7.
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[0], ScriptValue{});
  EXPECT_EQ(got[1], ScriptValue{false});
  // The number's kind survives the crossing: 12 arrives as an integer, 0.5 as a double.
  EXPECT_EQ(got[2], ScriptValue{std::int64_t{12}});
  EXPECT_EQ(got[3], ScriptValue{0.5});
  EXPECT_EQ(got[4], ScriptValue{std::string("txt")});
  // Tables and functions arrive as references, so they are compared by identity with the globals t
  // and f, not by contents.
  EXPECT_TRUE(Shell::sameValue(got[5], ScriptValue{std::shared_ptr<Shell::ScriptRef>(lua->GetTable("t"))}));
  auto fn = Shell::asFunction(got[6]);
  ASSERT_TRUE(fn);
  EXPECT_TRUE(fn->equals(*lua->GetFunction("f")));
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<Shell::ScriptRef>>(got[7]));
  // And back: the same user data, not a copy.
  lua->binder().function("", "Give", [&] { return got[7]; });
  // The object was made with 1 and held by C++ in between; adding 4 gives 5.
  EXPECT_EQ(eval("local c = Give() c:Add(4) return c.value"), ScriptValue{std::int64_t{5}});
}

TEST_F(LuaBinderTest, ReadOnlyMembersRefuseAssignmentByName) {
  // A message names the class of the object used, not the one that declared the member: id belongs
  // to Counter, yet on a Special it is reported as Shell.Special.id. Assigning to an unknown name
  // is an error, although reading one below just gives nil.
  const struct {
    const char* statement;
    const char* error;
  } refused[] = {
      {"Shell.Counter.MAX = 1", "Shell.Counter.MAX is read-only"},
      {"Shell.Counter.nothing = 1", "Shell.Counter has no static member 'nothing'"},
      {"local c = Shell.Counter() c.id = 1", "Shell.Counter.id is read-only"},
      {"local c = Shell.Counter() c.Size = 3", "Shell.Counter.Size is read-only"},
      {"local c = Shell.Counter() c.Add = nil", "Shell.Counter.Add is read-only"},
      {"local c = Shell.Counter() c.nothing = 1", "Shell.Counter has no member 'nothing'"},
      {"local c = Shell.Special(1) c.id = 2", "Shell.Special.id is read-only"},
  };
  for (const auto& r : refused) EXPECT_THAT(luaError(r.statement), HasSubstr(r.error)) << r.statement;

  EXPECT_EQ(eval("return Shell.Counter.MAX"), ScriptValue{std::int64_t{99}});
  EXPECT_EQ(eval("return Shell.Counter().nothing"), ScriptValue{});
  // The static field is tied to the C++ variable itself, so a change on either side is seen on the
  // other. MAX was handed over as a constant and cannot be assigned.
  lua->DoString("Shell.Counter.instances = 12", "test");
  EXPECT_EQ(Counter::instances, 12);
  Counter::instances = 13;
  EXPECT_EQ(eval("return Shell.Counter.instances"), ScriptValue{std::int64_t{13}});
  EXPECT_EQ(evalString("local c = Shell.Counter() c.value = 5 c.Label = 'a' return c.Label .. c.Size"), "<a>10");
  // Assigning a member counts as a call with the object first and the value second, hence argument
  // #2.
  EXPECT_THAT(luaError("local c = Shell.Counter() c.value = 'x'"),
              HasSubstr("Shell.Counter.value: bad argument #2 (number expected, got string)"));
}

TEST_F(LuaBinderTest, EnumerationsAreTablesOfNamedNumbers) {
  // The enumeration crosses as its plain number: Green goes in and c.color comes back as 2.
  lua->binder().function("", "Paint", [](Counter& c, Color color) { c.color = color; });
  lua->binder().function("", "Favourite", [] { return Color::Blue; });
  EXPECT_EQ(eval("return Shell.Color.Red + Shell.Color.Green + Shell.Color.Blue"), ScriptValue{std::int64_t{7}});
  EXPECT_EQ(eval("return Favourite() == Shell.Color.Blue"), ScriptValue{true});
  EXPECT_EQ(eval("local c = Shell.Counter() Paint(c, Shell.Color.Green) return c.color"), ScriptValue{std::int64_t{2}});
  // Going over the table finds just the three names, so scripts can list an enumeration without
  // skipping helper entries.
  EXPECT_EQ(eval("local n = 0 for _ in pairs(Shell.Color) do n = n + 1 end return n"), ScriptValue{std::int64_t{3}});
}

TEST_F(LuaBinderTest, DerivedObjectsShowTheirClassAndHaveTheBaseMembers) {
  // The static type is Counter and the object a Special, so the binder has to look at the real
  // type for Twice to be there at all. 3 plus 1 is 4, doubled is 8.
  std::shared_ptr<Counter> held = std::make_shared<Special>(3);
  lua->binder().function("", "Held", [&] { return held; });
  EXPECT_EQ(evalString("return LuaBinding.TypeName(Held())"), "Shell.Special");
  EXPECT_EQ(eval("local s = Held() s:Add(1) return s:Twice()"), ScriptValue{std::int64_t{8}});
  EXPECT_EQ(evalString("return Held():Kind()"), "special");
  // Two returns of the same pointer compare equal, so scripts can use == to ask whether they hold
  // the same object.
  EXPECT_EQ(eval("return Held() == Held()"), ScriptValue{true});
  EXPECT_EQ(held->value, 4);
}

TEST_F(LuaBinderTest, SharedObjectsLiveWhileLuaHoldsThemAndValuesAreCopies) {
  auto shared = std::make_shared<Counter>(1);
  std::weak_ptr<Counter> watch = shared;
  Point origin{1, 2};
  // The exchange empties the C++ pointer, leaving Lua with the last strong reference; watch is
  // weak and does not keep the object alive.
  lua->binder().function("", "Take", [&] { return std::exchange(shared, nullptr); });
  lua->binder().function("", "Origin", [&]() -> const Point& { return origin; });
  lua->binder().function("", "Length2", [](const Point& p) { return p.x * p.x + p.y * p.y; });

  lua->DoString("kept = Take()", "test");
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(eval("kept:Add(1) return kept.value"), ScriptValue{std::int64_t{2}});
  lua->DoString("kept = nil", "test");
  // Dropping the variable does not free the object by itself. The collection runs the release, and
  // only then can watch expire.
  lua->LuaGC();
  EXPECT_TRUE(watch.expired());

  // Although the function returns a reference, the script works on a copy: 10 * 10 + 2 * 2 is 104
  // and origin.x stays 1. For the same reason two calls give two unequal objects.
  EXPECT_EQ(eval("local p = Origin() p.x = 10 return Length2(p)"), ScriptValue{std::int64_t{104}});
  EXPECT_EQ(origin.x, 1);
  EXPECT_EQ(eval("return Origin() == Origin()"), ScriptValue{false});
}

TEST_F(LuaBinderTest, ObjectsMadeByScriptsAreFreedWithTheState) {
  lua->DoString("a = Shell.Counter(1) b = Shell.Special(2) local t = Shell.Counter()", "test");
  // Close must free all three, including the unnamed local, which was garbage that no collection
  // had been asked to take.
  lua->Close();
  EXPECT_EQ(Counter::created, 3);
  EXPECT_EQ(Counter::destroyed, 3);
}

struct Marker : platform::Component {
  std::string note = "fresh";
};

// Adds scene types, handed to Lua as plain pointers. The scene decides when they die, so a script
// may hold one that is already gone, and that is what this fixture is for.
class LuaSceneTest : public LuaBinderTest {
 protected:
  LuaSceneTest() {
    auto& bind = lua->binder();
    bind.class_<platform::GameObject>("", "GameObject")
        .property("name", [](platform::GameObject& o) { return o.name(); })
        .method("GetMarker", [](platform::GameObject& o) { return o.getComponent<Marker>(); })
        .method("Components", [](platform::GameObject& o) {
          // The list is typed as the base class, yet the test expects its first entry to be a
          // Shell.Marker and the same object GetMarker returned.
          std::vector<platform::Component*> out;
          for (const auto& c : o.components()) out.push_back(c.get());
          return out;
        });
    bind.class_<platform::Component>("", "Component").property("gameObject", [](platform::Component& c) {
      return c.gameObject();
    });
    bind.class_<Marker, platform::Component>("Shell", "Marker").field("note", &Marker::note);
    // An unknown name gives a null pointer, which the scripts see as nil.
    bind.function("", "Find", [this](const std::string& name) { return scene().find(name); });
  }
};

TEST_F(LuaSceneTest, ADestroyedSceneObjectReadsAsDestroyed) {
  platform::GameObject* hero = scene().createObject("Hero");
  hero->addComponent<Marker>();
  lua->DoString("hero = Find('Hero') marker = hero:GetMarker() first = hero:Components()[1]", "test");
  EXPECT_EQ(evalString("return hero.name .. ' ' .. marker.note .. ' ' .. marker.gameObject.name"), "Hero fresh Hero");
  EXPECT_EQ(eval("return Find('Hero') == hero and first == marker"), ScriptValue{true});
  EXPECT_EQ(evalString("return LuaBinding.TypeName(first)"), "Shell.Marker");
  EXPECT_EQ(eval("return LuaBinding.IsNull(hero) or LuaBinding.IsNull(marker)"), ScriptValue{false});

  // Destroying is deferred, so the frame run below is needed before the script's handles go dead.
  // The marker goes with its object.
  scene().destroy(hero);
  EXPECT_EQ(evalString("return hero.name"), "Hero");  // still there until the end of the frame
  frames(1);

  EXPECT_EQ(eval("return LuaBinding.IsNull(hero) and LuaBinding.IsNull(marker)"), ScriptValue{true});
  // Guard merely stands in as the C++ type here, so that Shell.Util is a class and the raw
  // function joins its members.
  lua->binder().class_<Guard>("Shell", "Util");
  lua->binder().cfunction("Shell.Util", "IsNull", &Shell::Lua::IsNull);
  // A live value that is not a bound object, here an empty table, does not count as null.
  EXPECT_EQ(eval("return Shell.Util.IsNull(hero) and not Shell.Util.IsNull(Find('Nobody') or {})"), ScriptValue{true});
  EXPECT_THAT(luaError("return hero.name"), HasSubstr("GameObject.name: the object has been destroyed"));
  EXPECT_THAT(luaError("return marker.note"), HasSubstr("Shell.Marker.note: the object has been destroyed"));
  EXPECT_THAT(luaError("marker.note = 'x'"), HasSubstr("the object has been destroyed"));
  EXPECT_THAT(luaError("return hero:GetMarker()"), HasSubstr("the object has been destroyed"));
  // Printing a destroyed object works and says so, whereas using its members raises an error.
  EXPECT_THAT(evalString("return tostring(hero)"), HasSubstr("destroyed"));
  EXPECT_EQ(eval("return Find('Hero')"), ScriptValue{});

  // A new object, possibly at the same address, is a new user data.
  scene().createObject("Hero");
  // The old handle must not come back to life: the script's hero stays unequal to the new object
  // even though name and perhaps address match.
  EXPECT_EQ(eval("local again = Find('Hero') return again ~= hero and again.name == 'Hero'"), ScriptValue{true});
}

TEST_F(LuaBinderTest, CallbacksFromScriptFunctionsWorkForEachSignature) {
  std::function<void()> onDone;
  std::function<void(int)> onCount;
  std::function<void(const std::string&)> onText;
  std::function<bool(int)> accept;
  auto& bind = lua->binder();
  bind.function("", "Listen",
                [&](std::function<void()> a, std::function<void(int)> b, std::function<void(const std::string&)> c,
                    std::function<bool(int)> d) {
                  onDone = std::move(a);
                  onCount = std::move(b);
                  onText = std::move(c);
                  accept = std::move(d);
                });
  // Each script function held by C++ takes one registry reference, so the count is noted before
  // any exist: four more after Listen, and the same as before once all four are cleared. A
  // leftover would keep the Lua function alive for good.
  const int before = lua_test::registryRefs(L());
  lua->DoString(R"(
    log = {}
    Listen(function() log[#log + 1] = 'done' end,
           function(n) log[#log + 1] = 'count ' .. n end,
           function(s) log[#log + 1] = 'text ' .. s end,
           function(n) return n % 2 == 0 end)
  )",
                "test");
  EXPECT_EQ(lua_test::registryRefs(L()), before + 4);
  onDone();
  onCount(3);
  onText("hello");
  EXPECT_TRUE(accept(4));
  EXPECT_FALSE(accept(5));
  EXPECT_EQ(evalString("return table.concat(log, ', ')"), "done, count 3, text hello");

  onDone = nullptr;
  onCount = nullptr;
  onText = nullptr;
  accept = nullptr;
  EXPECT_EQ(lua_test::registryRefs(L()), before);

  // nil stands for "no callback".
  lua->DoString("Listen(nil, nil, nil, nil)", "test");
  // nil arrives as an empty std::function, so C++ code can test it before calling.
  EXPECT_FALSE(onDone);
}

TEST_F(LuaBinderTest, ACallbackThatFailsThrowsLuaErrorAndOneHeldPastCloseThrowsLogicError) {
  std::function<bool(int)> check;
  lua->binder().function("", "Set", [&](std::function<bool(int)> f) { check = std::move(f); });
  // The function covers two failures: a negative number raises an error inside Lua, while any
  // other returns text where a bool is expected.
  lua->DoString("Set(function(n) if n < 0 then error('negative ' .. n) end return 'not a bool' end)", "cb");
  try {
    check(-1);
    FAIL() << "no error";
  } catch (const LuaError& e) {
    EXPECT_EQ(e.message(), "cb:1: negative -1");
  }
  // A result of the wrong type is a conversion error, not a crash.
  EXPECT_THROW(check(1), Shell::Lua::BindError);
  // Both failures must leave the stack as they found it, or repeated callbacks would slowly fill
  // it.
  EXPECT_EQ(lua_gettop(L()), 0);
  // The std::function outlives the state it came from. Calling it now has to be refused, as there
  // is no Lua left to run it, and its own destruction also comes after this point.
  lua->Close();
  EXPECT_THROW(check(1), std::logic_error);
}

TEST_F(LuaBinderTest, CppExceptionsBecomeLuaErrorsAfterDestructorsRan) {
  auto& bind = lua->binder();
  bind.function("", "Explode", [](const std::string& why) {
    Guard g;
    throw std::runtime_error(why);
  });
  bind.function("", "Unknown", [] {
    Guard g;
    // An int is not a std::exception and has no text, so the message falls back to the function's
    // name.
    throw 42;
  });
  bind.function("", "Forward", [](std::function<void()> f) {
    Guard g;
    f();
  });
  // The error carries the position of the Lua line that made the call, as an error raised in Lua
  // would.
  EXPECT_EQ(luaError("Explode('Disk full')"), "test:1: Disk full");
  EXPECT_EQ(Guard::alive, 0);
  EXPECT_THAT(luaError("Unknown()"), HasSubstr("Unknown: unknown C++ exception"));
  EXPECT_EQ(Guard::alive, 0);
  // A Lua error inside a callback comes back out with its own message, through C++.
  EXPECT_EQ(luaError("Forward(function() error('inner') end)"), "test:1: inner");
  EXPECT_EQ(Guard::alive, 0);
  // Straight from C++, the Lua message of a bound function's exception.
  try {
    lua->DoString("Explode('no space')", "chunk");
    FAIL() << "no error";
  } catch (const LuaError& e) {
    EXPECT_EQ(e.message(), "chunk:1: no space");
  }
  // An exception leaving DoString must not leave values on the stack either.
  EXPECT_EQ(lua_gettop(L()), 0);
}

// Throws the kind of exception numbered `kind`, after making a Guard.
void throwKind(std::int64_t kind) {
  // Made before the throw, so that each kind has a destructor to run on its way out.
  Guard g;
  switch (kind) {
    case 0:
      throw std::runtime_error("Disk full");
    case 1:
      throw Shell::Lua::BindError("bad value");
    case 2:
      // The second text is a traceback, and the test checks that it does not get into the message
      // a script sees.
      throw LuaError("inner:1: from Lua", "stack traceback:\n\t[C]: in ?");
    default:
      throw 42;
  }
}

// Lets a C++ object be called from Lua like a function. throwKind throws for every number, so the
// return is there for the signature alone.
class ThrowingFunction : public Shell::ScriptFunction {
 public:
  std::vector<ScriptValue> call(const std::vector<ScriptValue>& args) override {
    throwKind(std::get<std::int64_t>(args.at(0)));
    return {};
  }
  bool equals(const Shell::ScriptRef& other) const override { return this == &other; }
};

TEST_F(LuaBinderTest, EveryWayIntoCppTurnsExceptionsIntoTheSameLuaErrors) {
  // A bound function (named in its messages), a C++ ScriptFunction handed to the scripts, and
  // a hand-written lua_CFunction.
  lua->binder().function("", "Bound", [](std::int64_t kind) { throwKind(kind); });
  // A C++ function object can be passed as an argument to a script function, so Keep is called
  // once just to store it in the global Callable.
  lua->DoString("function Keep(f) Callable = f end", "test");
  lua->CallFunction("Keep", {std::shared_ptr<Shell::ScriptRef>(std::make_shared<ThrowingFunction>())});
  // The outer lambda captures nothing, since it must convert to a plain lua_CFunction. guardedCall
  // gets no name, so its messages have none, and the 0 returned inside is the number of Lua
  // results.
  lua_pushcfunction(L(), [](lua_State* L) {
    return Shell::Lua::guardedCall(L, nullptr, [L] {
      throwKind(lua_tointeger(L, 1));
      return 0;
    });
  });
  lua_setglobal(L(), "Raw");

  // The name is added just where the text needs it: a BindError and an unknown exception gain
  // 'Bound: ', while a runtime_error keeps its own words on every route.
  const struct {
    int kind;
    const char* bound;
    const char* unnamed;
  } cases[] = {
      {0, "test:1: Disk full", "test:1: Disk full"},
      {1, "test:1: Bound: bad value", "test:1: bad value"},
      // A Lua error keeps its own message (no second position, no traceback).
      {2, "inner:1: from Lua", "inner:1: from Lua"},
      {3, "test:1: Bound: unknown C++ exception", "test:1: unknown C++ exception"},
  };
  for (const auto& c : cases) {
    // A number in parentheses after the function's name makes the whole call, so the same argument
    // goes down all three routes. Kind 3 reaches throwKind's default case.
    const std::string arg = "(" + std::to_string(c.kind) + ")";
    EXPECT_EQ(luaError("Bound" + arg), c.bound) << c.kind;
    EXPECT_EQ(luaError("Callable" + arg), c.unnamed) << c.kind;
    EXPECT_EQ(luaError("Raw" + arg), c.unnamed) << c.kind;
    EXPECT_EQ(Guard::alive, 0) << c.kind;
  }
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaBinderTest, CallbacksRunOnTheCoroutineThatCalledIntoCpp) {
  // Each calls back into Lua while its own caller, a coroutine, is still running. The yield
  // between the two calls shows that the coroutine can still be suspended and resumed after C++
  // has run callbacks on it: the first resume adds 10, 20 and 30, the second adds 4 and ends it,
  // hence 'dead'.
  lua->binder().function("", "Each", [](const std::vector<int>& items, std::function<void(int)> f) {
    for (int i : items) f(i);
  });
  EXPECT_EQ(eval(R"(
    local seen = {}
    local co = coroutine.create(function()
      Each({1, 2, 3}, function(i) seen[#seen + 1] = i * 10 end)
      coroutine.yield()
      Each({4}, function(i) seen[#seen + 1] = i end)
    end)
    coroutine.resume(co)
    coroutine.resume(co)
    return table.concat(seen, ',') .. ' ' .. coroutine.status(co))"),
            ScriptValue{std::string("10,20,30,4 dead")});
}

}  // namespace
