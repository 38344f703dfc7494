// Tweens as the scripts start them: the operations, real-time steps, easing numbers, the
// three callbacks and their release, kill with completion. Frames are 0.25 s of the
// manual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "scripting/api/script_api.h"
#include "scripting/easing.h"
#include "scripting/lua/lua_binder.h"
#include "lua_test_support.h"
#include "scripting/tween_manager.h"

namespace {

class TweenTest : public lua_test::LuaTest {
 protected:
  TweenTest() {
    Shell::RegisterScriptApi(lua->binder());
    manager = scene().createObject("GameManager")->addComponent<Shell::TweenManager>();
    frames(1);
    eval(
        "T = Shell.TweenManager calls = {} "
        "function rec(name) return function(target) calls[#calls + 1] = name .. ':' .. target.gameObject.name end end "
        "function trace() return table.concat(calls, ',') end "
        "box = GameObject.New('box')");
  }
  platform::GameObject& box() { return *scene().find("box"); }
  Shell::TweenManager* manager = nullptr;
};

TEST_F(TweenTest, AMoveRunsOnRealTimeWithItsCallbacksEvenWhileTheGameIsPaused) {
  engine().setTimeScale(0);
  const Shell::ScriptValue gameTime = eval("return Time.time");
  eval("T.DoMove(box.transform, Vector3.New(10, 20, 0), 1, 1, rec('start'), rec('update'), rec('done'))");
  frames(1);  // starts: the start value is read, nothing moved yet
  EXPECT_EQ(evalString("return trace()"), "start:box,update:box");
  frames(2);
  EXPECT_NEAR(box().transform().position().x, 5.0f, 1e-4);  // linear, half way
  EXPECT_NEAR(box().transform().position().y, 10.0f, 1e-4);
  frames(2);
  EXPECT_EQ(box().transform().position(), (platform::Vector3{10, 20, 0}));
  EXPECT_EQ(evalString("return trace()"), "start:box,update:box,update:box,update:box,update:box,update:box,done:box");
  EXPECT_EQ(manager->Count(), 0u);
  EXPECT_EQ(eval("return Time.time"), gameTime);  // the game's clock stood still throughout
}

TEST_F(TweenTest, CallbackReferencesAreReleasedAtStartAndCompletion) {
  const int before = lua_test::registryRefs(L());
  eval("T.DoScale(box.transform, Vector3.New(2, 2, 2), 0.5, 0, rec('s'), rec('u'), rec('c'))");
  EXPECT_EQ(lua_test::registryRefs(L()), before + 3);
  frames(1);
  EXPECT_EQ(lua_test::registryRefs(L()), before + 2);  // the start function went after its call
  frames(2);
  EXPECT_EQ(lua_test::registryRefs(L()), before);
  EXPECT_EQ(box().transform().localScale(), (platform::Vector3{2, 2, 2}));
}

TEST_F(TweenTest, OnlyACompletionFunctionGetsOnlyTheCompletion) {
  auto* rect = box().addComponent<platform::Image>();  // gives the box a layout rectangle
  (void)rect;
  eval("T.DoMoveAnchorPosX(box:GetComponent('RectTransform'), 40, 0.5, 1, nil, nil, rec('c'))");
  frames(4);
  EXPECT_EQ(evalString("return trace()"), "c:box");
  EXPECT_NEAR(box().rectTransform()->anchoredPosition().x, 40.0f, 1e-5);
}

TEST_F(TweenTest, DoKillCompletesTheTweensOfThatObjectOnce) {
  eval(
      "other = GameObject.New('other') "
      "T.DoMoveX(box.transform, 8, 10, 1, nil, nil, rec('c1')) "
      "T.DoMoveY(box.transform, 4, 10, 1, nil, nil, rec('c2')) "
      "T.DoMoveX(other.transform, 8, 10, 1, nil, nil, rec('o'))");
  frames(2);
  eval("T.DoKill(box.transform)");
  EXPECT_EQ(evalString("return trace()"), "c1:box,c2:box");
  EXPECT_EQ(box().transform().position(), (platform::Vector3{8, 4, 0}));
  frames(2);
  EXPECT_EQ(evalString("return trace()"), "c1:box,c2:box");
  EXPECT_EQ(manager->Count(), 1u);
}

TEST_F(TweenTest, FadesChangeOnlyTheAlphaAndAMissingControlDoesNothing) {
  auto* img = box().addComponent<platform::Image>();
  img->setColor({1, 0.5f, 0.25f, 1});
  auto* label = scene().createObject("label")->addComponent<platform::Text>();
  eval(
      "T.DoImgFade(box:GetComponent('Image'), 0, 0.5, 1, nil, nil, rec('img')) "
      "T.DoTxtFade(GameObject.Find('label'):GetComponent('Text'), 0.5, 0.5, 1, nil, nil, rec('txt')) "
      "T.DoImgFade(nil, 0, 0.5, 1, rec('s'), rec('u'), rec('c'))");
  EXPECT_EQ(manager->Count(), 2u);
  frames(3);
  EXPECT_EQ(img->color(), (platform::Color{1, 0.5f, 0.25f, 0}));
  EXPECT_FLOAT_EQ(label->color().a, 0.5f);
  EXPECT_EQ(evalString("return trace()"), "img:box,txt:label");
}

TEST_F(TweenTest, RotationTurnsTheShortWay) {
  box().transform().setLocalEulerAngles({0, 0, 350});
  eval("T.DoRotate(box.transform, Vector3.New(0, 0, 10), 1, 1, nil, nil, nil)");
  frames(3);  // start + half of 1 s
  EXPECT_NEAR(box().transform().localEulerAngles().z, 360.0f, 1e-3);
  frames(2);
  EXPECT_NEAR(box().transform().localEulerAngles().z, 370.0f, 1e-3);  // 20 degrees on, not 340 back
}

TEST_F(TweenTest, ADestroyedTargetEndsItsTweenQuietlyAndAFailingCallbackIsLogged) {
  eval(
      "T.DoMoveX(box.transform, 8, 1, 1, nil, nil, rec('c')) "
      "gone = GameObject.New('gone') "
      "T.DoMoveX(gone.transform, 1, 1, 1, function() error('bad start') end, nil, nil)");
  scene().destroy(&box());
  frames(2);
  EXPECT_EQ(evalString("return trace()"), "");
  EXPECT_EQ(manager->Count(), 0u);
  bool logged = false;
  for (const auto& line : logLines(platform::LogLevel::Error)) logged |= line.find("bad start") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(Easing, EveryNumberStartsAtZeroEndsAtOneAndTheNamedCurvesHaveTheirShape) {
  for (int ease = 0; ease <= 40; ++ease) {
    EXPECT_EQ(Shell::Evaluate(ease, 0), 0.0f) << ease;
    EXPECT_EQ(Shell::Evaluate(ease, 1), 1.0f) << ease;
  }
  struct Case {
    int ease;
    float t;
    float expected;
  };
  const Case cases[] = {
      {1, 0.25f, 0.25f},                     // linear
      {5, 0.5f, 0.25f},                      // in quadratic
      {6, 0.5f, 0.75f},                      // out quadratic
      {8, 0.5f, 0.125f},                     // in cubic
      {3, 0.5f, std::sin(3.14159265f / 4)},  // out sine
      {30, 1.0f / 2.75f, 1.0f},              // out bounce touches 1 at its first bounce
      {0, 0.5f, 0.75f},                      // unset: out quadratic
      {36, 0.5f, 0.75f},                     // reserved: the same
      {32, 1.0f / 3, 1.0f},                  // flash: at the end after the first leg
      {32, 2.0f / 3, 0.0f},                  // and back at the start after the second
  };
  for (const auto& c : cases) EXPECT_NEAR(Shell::Evaluate(c.ease, c.t), c.expected, 1e-4) << c.ease;
  EXPECT_LT(Shell::Evaluate(26, 0.2f), 0.0f);  // in back dips below the start
  EXPECT_GT(Shell::Evaluate(27, 0.8f), 1.0f);  // out back overshoots
}

}  // namespace
