/*
 * Checks the order in which registered actions run, by letting each append a letter to one string
 * and comparing the string after every Update. Actions are identified by handle, not by what they
 * do. The list is static, so the fixture clears it before and after each test; the recorders also
 * point into the fixture and must not outlive it.
 */
#include "scripting/tick_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

class TickManagerTest : public ::testing::Test {
 protected:
  TickManagerTest() { Shell::TickManager::Clear(); }
  ~TickManagerTest() override { Shell::TickManager::Clear(); }

  Shell::TickAction recorder(const std::string& name) {
    return Shell::MakeTickAction([this, name] { runs += name; });
  }
  std::string runs;
};

TEST_F(TickManagerTest, DuplicatesRunTwiceAndRemoveTakesTheFirstOccurrence) {
  auto a = recorder("a");
  auto b = recorder("b");
  Shell::TickManager::AddTick(a);
  Shell::TickManager::AddTick(b);
  Shell::TickManager::AddTick(a);
  Shell::TickManager::Update();
  EXPECT_EQ(runs, "aba");

  runs.clear();
  // Only the first a of a, b, a goes, so b now runs before the remaining a.
  Shell::TickManager::RemoveTick(a);
  Shell::TickManager::Update();
  EXPECT_EQ(runs, "ba");

  // An equal function behind another handle is another action.
  runs.clear();
  Shell::TickManager::RemoveTick(recorder("b"));
  Shell::TickManager::RemoveTick(nullptr);
  Shell::TickManager::Update();
  EXPECT_EQ(runs, "ba");
}

TEST_F(TickManagerTest, ChangesDuringUpdate) {
  auto late = recorder("L");
  auto victim = recorder("v");
  bool added = false;
  auto adder = Shell::MakeTickAction([&] {
    runs += "+";
    // Adds late just once; otherwise the second pass would end in two L.
    if (!added) Shell::TickManager::AddTick(late);
    added = true;
  });
  // Removes itself and the action after it; the one after that still runs once.
  Shell::TickAction self;
  // Declared first and assigned afterwards, so that the lambda can capture the handle it has to
  // remove.
  self = Shell::MakeTickAction([&] {
    runs += "s";
    Shell::TickManager::RemoveTick(self);
    Shell::TickManager::RemoveTick(victim);
  });
  auto after = recorder("a");
  Shell::TickManager::AddTick(adder);
  Shell::TickManager::AddTick(self);
  Shell::TickManager::AddTick(victim);
  Shell::TickManager::AddTick(after);
  Shell::TickManager::Update();
  EXPECT_EQ(runs, "+saL");  // the added action ran in the same pass
  runs.clear();
  Shell::TickManager::Update();
  EXPECT_EQ(runs, "+aL");
}

TEST_F(TickManagerTest, AThrowingActionDoesNotStopTheOthers) {
  // Update must catch this itself: an escaping exception would fail the test before x is checked.
  Shell::TickManager::AddTick(Shell::MakeTickAction([] { throw std::runtime_error("boom"); }));
  Shell::TickManager::AddTick(recorder("x"));
  Shell::TickManager::Update();
  EXPECT_EQ(runs, "x");
}

}  // namespace
