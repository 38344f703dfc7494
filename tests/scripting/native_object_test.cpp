// A native object carried in a ScriptValue: it reaches Lua as user data of its registered
// class, shares ownership with Lua, compares by object, and an unregistered type is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lua_test_support.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/script_value.h"

namespace {

using Shell::nativeObject;
using Shell::nativeValue;
using Shell::ScriptValue;

struct Payload {
  int value = 0;
  int Twice() const { return value * 2; }
};
struct Unregistered {};

// The virtual destructor makes Shape polymorphic, so the real class of an object can be found at
// run time through a Shape pointer. The dynamic class test depends on that.
struct Shape {
  virtual ~Shape() = default;
  int sides = 0;
};
struct Square : Shape {
  int Side() const { return 7; }
};
struct Blob : Shape {};  // not registered: shows as Shape

class NativeObjectTest : public lua_test::LuaTest {
 protected:
  NativeObjectTest() {
    // Payload must be registered before a test hands one over, because a type unknown to the
    // binder is refused, as the last test shows.
    lua->binder().class_<Payload>("Bases", "Payload").field("value", &Payload::value).method("Twice", &Payload::Twice);
    // keep stores its argument in a global, so Lua goes on owning the object after the call. same
    // uses rawequal, which compares identity and ignores any __eq metamethod.
    lua->DoString("function keep(p) kept = p return p:Twice() end function same(a, b) return rawequal(a, b) end",
                  "test");
  }
};

TEST_F(NativeObjectTest, TheScriptsGetTheRegisteredClassAndShareTheObject) {
  auto payload = std::make_shared<Payload>();
  payload->value = 21;
  // A weak pointer adds no ownership, so expired() tells whether Lua has let go once payload is
  // reset.
  std::weak_ptr<Payload> watch = payload;
  auto results = lua->CallFunction("keep", {nativeValue(payload)});
  ASSERT_TRUE(results && !results->empty());
  EXPECT_EQ(std::get<std::int64_t>(results->front()), 42);
  payload.reset();
  // Lua still holds it, and writes reach the C++ object.
  EXPECT_FALSE(watch.expired());
  lua->DoString("kept.value = 5", "test");
  EXPECT_EQ(watch.lock()->value, 5);
  // Clearing the global only makes the user data unreachable. The forced full collections finalize
  // it now, so the expiry check does not depend on when the collector would have run.
  lua->DoString("kept = nil collectgarbage() collectgarbage()", "test");
  EXPECT_TRUE(watch.expired());
}

TEST_F(NativeObjectTest, HandlesCompareByObjectAndGiveTheObjectBack) {
  auto a = std::make_shared<Payload>();
  const ScriptValue first = nativeValue(a);
  EXPECT_TRUE(Shell::sameValue(first, nativeValue(a)));
  EXPECT_FALSE(Shell::sameValue(first, nativeValue(std::make_shared<Payload>())));
  EXPECT_EQ(nativeObject<Payload>(first), a);
  // Asking for another type than the handle was made from gives null instead of a wrong cast, and
  // so does a value that holds no object.
  EXPECT_EQ(nativeObject<Unregistered>(first), nullptr);
  EXPECT_EQ(nativeObject<Payload>(ScriptValue(std::string("text"))), nullptr);
  // The same object pushed twice is the same user data.
  auto results = lua->CallFunction("same", {first, nativeValue(a)});
  ASSERT_TRUE(results && !results->empty());
  EXPECT_EQ(results->front(), ScriptValue(true));
}

TEST_F(NativeObjectTest, APolymorphicObjectShowsItsRegisteredDynamicClass) {
  lua->binder().class_<Shape>("Bases", "Shape").field("sides", &Shape::sides);
  lua->binder().class_<Square, Shape>("Bases", "Square").method("Side", &Square::Side);
  // Side is registered on Square alone, so for the Blob s.Side is nil and the expression falls
  // through to 0. The write to sides goes through the Shape field in both cases.
  lua->DoString("function describe(s) s.sides = 4 return LuaBinding.TypeName(s), s.Side and s:Side() or 0 end", "test");
  const struct {
    std::shared_ptr<Shape> object;
    const char* typeName;
    std::int64_t side;
  } cases[] = {{std::make_shared<Square>(), "Bases.Square", 7}, {std::make_shared<Blob>(), "Bases.Shape", 0}};
  // Both objects are handed over as shared_ptr<Shape>. The Square shows as Bases.Square, while the
  // Blob, which has no registration, falls back to its base and shows as Bases.Shape.
  for (const auto& c : cases) {
    const ScriptValue value = nativeValue(c.object);
    auto results = lua->CallFunction("describe", {value});
    ASSERT_TRUE(results && results->size() == 2) << c.typeName;
    EXPECT_EQ(results->at(0), ScriptValue(std::string(c.typeName)));
    EXPECT_EQ(results->at(1), ScriptValue(c.side)) << c.typeName;
    EXPECT_EQ(c.object->sides, 4) << c.typeName;
    // Read back as the type it was handed over as only.
    EXPECT_EQ(nativeObject<Shape>(value), c.object);
    EXPECT_EQ(nativeObject<Square>(value), nullptr);
  }
}

TEST_F(NativeObjectTest, AnUnregisteredTypeIsRefusedWithItsName) {
  try {
    lua->CallFunction("keep", {nativeValue(std::make_shared<Unregistered>())});
    // Reached only if the call did not throw, so a silently accepted type fails the test.
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("is not registered with the Lua binding"), std::string::npos) << e.what();
  }
}

}  // namespace
