// A native object carried in a ScriptValue: it reaches Lua as user data of its registered
// class, shares ownership with Lua, compares by object, and an unregistered type is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lua_test_support.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua/native_object_ref.h"

namespace {

using Shell::ScriptValue;
namespace Lua = Shell::Lua;

struct Payload {
  int value = 0;
  int Twice() const { return value * 2; }
};
struct Unregistered {};

class NativeObjectRefTest : public lua_test::LuaTest {
 protected:
  NativeObjectRefTest() {
    lua->binder().class_<Payload>("Bases", "Payload").field("value", &Payload::value).method("Twice", &Payload::Twice);
    lua->DoString("function keep(p) kept = p return p:Twice() end function same(a, b) return rawequal(a, b) end", "test");
  }
};

TEST_F(NativeObjectRefTest, TheScriptsGetTheRegisteredClassAndShareTheObject) {
  auto payload = std::make_shared<Payload>();
  payload->value = 21;
  std::weak_ptr<Payload> watch = payload;
  auto results = lua->CallFunction("keep", {Lua::nativeValue(payload)});
  ASSERT_TRUE(results && !results->empty());
  EXPECT_EQ(std::get<std::int64_t>(results->front()), 42);
  payload.reset();
  // Lua still holds it, and writes reach the C++ object.
  EXPECT_FALSE(watch.expired());
  lua->DoString("kept.value = 5", "test");
  EXPECT_EQ(watch.lock()->value, 5);
  lua->DoString("kept = nil collectgarbage() collectgarbage()", "test");
  EXPECT_TRUE(watch.expired());
}

TEST_F(NativeObjectRefTest, HandlesCompareByObjectAndGiveTheObjectBack) {
  auto a = std::make_shared<Payload>();
  const ScriptValue first = Lua::nativeValue(a);
  EXPECT_TRUE(Shell::sameValue(first, Lua::nativeValue(a)));
  EXPECT_FALSE(Shell::sameValue(first, Lua::nativeValue(std::make_shared<Payload>())));
  EXPECT_EQ(Lua::nativeObject<Payload>(first), a);
  EXPECT_EQ(Lua::nativeObject<Unregistered>(first), nullptr);
  EXPECT_EQ(Lua::nativeObject<Payload>(ScriptValue(std::string("text"))), nullptr);
  // The same object pushed twice is the same user data.
  auto results = lua->CallFunction("same", {first, Lua::nativeValue(a)});
  ASSERT_TRUE(results && !results->empty());
  EXPECT_EQ(results->front(), ScriptValue(true));
}

TEST_F(NativeObjectRefTest, AnUnregisteredTypeIsRefusedWithItsName) {
  try {
    lua->CallFunction("keep", {Lua::nativeValue(std::make_shared<Unregistered>())});
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("is not registered with the Lua binding"), std::string::npos) << e.what();
  }
}

}  // namespace
