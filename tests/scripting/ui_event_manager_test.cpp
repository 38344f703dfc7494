// The UI event bridge as the scripts use it: clicks through the event system and the shared
// throttle, the click sound, value events, pointer-event handlers and the end-of-frame
// release of removed functions. Frames are 0.25 s of game time.
#include <gtest/gtest.h>

#include "assets/sound_manager.h"
#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "lua_test_support.h"
#include "platform/asset_bundle.h"
#include "platform/audio.h"
#include "platform/canvas.h"
#include "platform/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/ui_event_manager.h"
#include "assets/panel_manager.h"
#include "platform/camera.h"
#include "scripting/pointer_behaviours.h"

namespace {

using platform::Vector2;

class UIEventTest : public lua_test::LuaTest {
 protected:
  UIEventTest() {
    Shell::Facade::ResetRegistry();
    // Set to the length of one frame, so a single frame at normal speed is enough to let the next
    // click through.
    Shell::AppConst::clickInterval = 0.25f;
    Shell::RegisterScriptApi(lua->binder());
    canvas = scene().createObject("Canvas");
    canvas->addComponent<platform::Canvas>();
    events = Shell::AppFacade::Instance().AddManager<Shell::UIEventManager>(Shell::ManagerName::UIEvent);
    sounds = Shell::AppFacade::Instance().AddManager<Shell::SoundManager>(Shell::ManagerName::Sound);
    // A tenth of a second of constant 0.5, which makes the click easy to recognise as a peak level
    // in the captured sound.
    click = std::make_shared<platform::AudioClip>(Shell::UIEventManager::kDefaultClickSound, 48000, 1,
                                                  std::vector<float>(4800, 0.5f));
    sounds->Add(Shell::UIEventManager::kDefaultClickSound, click);
    // Capture has to run before the first tap, or the click would be missing from the samples that
    // are checked.
    engine().audio().startCapture();
    frames(1);
    // rec(name) builds a handler that writes down its name and all its arguments: objects and
    // components by object name, other user data as "data", tables as "tbl", the rest through
    // tostring. A toggle handler with a table gives "t tbl toggle true". trace() returns the
    // entries and starts a new list.
    eval(
        "ui = Shell.LuaHelper.GetUIEventManager() calls = {} "
        "function rec(name) return function(...) local parts = { name } "
        "  for i = 1, select('#', ...) do local v = select(i, ...) "
        "    if type(v) == 'userdata' and v.gameObject then v = v.gameObject.name "
        "    elseif type(v) == 'userdata' then v = 'data' elseif type(v) == 'table' then v = 'tbl' end "
        "    parts[#parts + 1] = tostring(v) end "
        "  calls[#calls + 1] = table.concat(parts, ' ') end end "
        "function trace() local t = table.concat(calls, ','); calls = {} return t end");
  }
  ~UIEventTest() override { Shell::Facade::ResetRegistry(); }

  // A control on an image at canvas position (x, 0); its screen point is at().
  template <class C>
  C* control(const std::string& name, float x) {
    platform::GameObject* o = scene().createObject(name, canvas);
    // The image comes first because it gives the object the rectangle that the next lines place
    // and size.
    o->addComponent<platform::Image>();
    o->rectTransform()->setAnchoredPosition({x, 0});
    o->rectTransform()->setSizeDelta({100, 100});
    return o->addComponent<C>();
  }
  // Canvas x = 0 lies at screen (667, 375), so the button at -200 is tapped at (467, 375).
  static Vector2 at(float x) { return {667 + x, 375}; }
  void tap(float x) { engine().eventSystem().click(at(x)); }
  std::string trace() { return evalString("return trace()"); }

  platform::GameObject* canvas = nullptr;
  Shell::UIEventManager* events = nullptr;
  Shell::SoundManager* sounds = nullptr;
  std::shared_ptr<platform::AudioClip> click;
};

TEST_F(UIEventTest, ClicksShareOneThrottleOnGameTime) {
  control<platform::Button>("a", -200);
  control<platform::Button>("b", 200);
  eval("ui:AddClick(GameObject.Find('a'), rec('a')) ui:AddClick(GameObject.Find('b'), rec('b'))");
  tap(-200);
  tap(200);  // same moment, other button: ignored
  // The first a is the handler's name, the second the object it was given.
  EXPECT_EQ(trace(), "a a");
  // The throttle of 0.25 s is measured in game time. One slowed frame makes 0.1 s, so b is still
  // refused; two more make 0.3 s and it gets through.
  engine().setTimeScale(0.4);  // a frame is 0.1 s of game time
  frames(1);
  tap(200);
  EXPECT_EQ(trace(), "");
  frames(2);
  tap(200);
  EXPECT_EQ(trace(), "b b");
  // With the game paused every click gets through.
  engine().setTimeScale(0);
  frames(1);
  tap(-200);
  tap(-200);
  // Six clicks in all would be two more than needed; these three at one frozen moment, two of them
  // on the same button, must all arrive.
  tap(200);
  EXPECT_EQ(trace(), "a a,a a,b b");
}

TEST_F(UIEventTest, AClickPlaysItsSoundBeforeTheHandlersAndUnregisteredButtonsStaySilent) {
  control<platform::Button>("silent", 200);
  control<platform::Button>("btn", -200);
  // This comes before any registered click, while nothing else can have started the audio source.
  tap(200);
  EXPECT_FALSE(sounds->sound_audio()->isPlaying());
  EXPECT_FALSE(events->HasEventListener(scene().find("silent")->getComponent<platform::Button>()));
  // The handler reads the audio source while it runs. "true" with the default clip's name proves
  // that the sound had been started before the handler was called.
  eval(
      "ui:AddClick(GameObject.Find('btn'), function() "
      "  local s = Shell.LuaHelper.GetSoundManager().sound_audio "
      "  calls[#calls + 1] = tostring(s.isPlaying) .. ' ' .. s.clip.name end)");
  tap(-200);
  EXPECT_EQ(trace(), std::string("true ") + Shell::UIEventManager::kDefaultClickSound);
  frames(1);  // the mixer renders that frame: the click is in what was heard
  EXPECT_FLOAT_EQ(platform::peakLevel(engine().audio().captured(), 2, 48000, 0, 0, 100), 0.5f);

  // A button's own sound is looked up under "common/"; an empty name is refused.
  auto own = std::make_shared<platform::AudioClip>("common/pop", 48000, 1, std::vector<float>(10, 0.1f));
  sounds->Add("common/pop", own);
  // The second call is refused with the warning checked below and leaves "pop" in place, so the
  // next tap still plays the button's own clip.
  eval(
      "ui:SetButtonSound(GameObject.Find('btn'):GetComponent('Button'), 'pop') "
      "ui:SetButtonSound(GameObject.Find('btn'):GetComponent('Button'), '')");
  tap(-200);
  EXPECT_EQ(sounds->sound_audio()->clip(), own);
  bool warned = false;
  for (const auto& line : logLines(platform::LogLevel::Warning)) warned |= line == "sound must not be empty!";
  EXPECT_TRUE(warned);
}

TEST_F(UIEventTest, ASecondRegistrationKeepsOneEntryAndRemovalDuringAClickIsReleasedAtTheEndOfTheFrame) {
  control<platform::Button>("btn", 0);
  // f is registered twice but is expected once per click. AddClick2 passes its table first and
  // then the button, and its handler removes f while the click is being delivered.
  eval(
      "f = rec('f') ui:AddClick(GameObject.Find('btn'), f) ui:AddClick(GameObject.Find('btn'), f) "
      "ui:AddClick2(GameObject.Find('btn'), function(t, b) calls[#calls + 1] = t.name .. ' ' .. b.gameObject.name "
      "  ui:RemoveEventListener(b, f) end, { name = 'tbl' }) "
      "ui:AddClick(GameObject.Find('btn'), rec('after'))");
  frames(1);  // the duplicate's reference goes at the end of this frame
  // Taken after the duplicate's reference has gone, so the later difference of one belongs to f
  // alone.
  const int refs = lua_test::registryRefs(L());
  tap(0);
  EXPECT_EQ(trace(), "f btn,tbl btn,after btn");  // f still ran: the click walks a copy
  // The removed function is only queued here. Its registry reference goes at the end of the frame,
  // when the click that might still use it is over.
  EXPECT_EQ(events->pendingReleases(), 1u);
  frames(1);
  EXPECT_EQ(events->pendingReleases(), 0u);
  EXPECT_EQ(lua_test::registryRefs(L()), refs - 1);
  // The handler asks to remove f again although it is no longer listed, and the other two still
  // run as before.
  tap(0);
  EXPECT_EQ(trace(), "tbl btn,after btn");
}

TEST_F(UIEventTest, AFailingHandlerIsLoggedWithItsTracebackAndTheOthersRun) {
  control<platform::Button>("btn", 0);
  eval(
      "ui:AddClick(GameObject.Find('btn'), function() error('handler broke') end) "
      "ui:AddClick(GameObject.Find('btn'), rec('second'))");
  tap(0);
  EXPECT_EQ(trace(), "second btn");
  bool logged = false;
  for (const auto& line : logLines(platform::LogLevel::Error))
    logged |= line.find("handler broke") != std::string::npos && line.find("stack traceback") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(UIEventTest, ValueEventsPassTheNewValueAndTextInputsReportAsRegistered) {
  auto* toggle = control<platform::Toggle>("toggle", -300);
  auto* dropdown = control<platform::Dropdown>("dropdown", -100);
  dropdown->options = {"x", "y", "z"};
  auto* endOnly = control<platform::InputField>("end", 100);
  auto* every = control<platform::InputField>("every", 300);
  eval(
      "local c = function(n) return GameObject.Find(n) end "
      "ui:AddEventListener(c('toggle'):GetComponent('Toggle'), rec('t'), { }) "
      "ui:AddEventListener(c('dropdown'):GetComponent('Dropdown'), rec('d')) "
      "ui:AddEventListener(c('end'):GetComponent('InputField'), rec('e')) "
      "ui:AddInputListener(c('every'):GetComponent('InputField'), rec('i'))");
  // The tap turns the toggle on and setIsOn(false) turns it off in code; both are reported, with
  // the table ahead of the control.
  tap(-300);
  toggle->setIsOn(false);
  // The handler gets the index counted from 0, not the option's text.
  dropdown->setValue(2);
  endOnly->activate();
  // AddEventListener on an input field reports once, when the newline ends the edit.
  // AddInputListener reports after each character, hence "h" and then "hi".
  endOnly->type("ok\n");
  every->activate();
  every->type("hi");
  EXPECT_EQ(trace(), "t tbl toggle true,t tbl toggle false,d dropdown 2,e end ok,i every h,i every hi");
  // No subscription once the last function is gone.
  eval(
      "ui:RemoveEventListener(GameObject.Find('dropdown'):GetComponent('Dropdown'), nil) "
      "ui:RemoveEventListener(GameObject.Find('dropdown'):GetComponent('Dropdown'))");
  dropdown->setValue(0);
  EXPECT_EQ(trace(), "");
  EXPECT_EQ(dropdown->onValueChanged.listenerCount(), 0u);
}

TEST_F(UIEventTest, PointerDownHasItsOwnThrottleAndPointerUpHasNone) {
  platform::GameObject* a = control<platform::Image>("a", -200)->gameObject();
  platform::GameObject* b = control<platform::Image>("b", 200)->gameObject();
  // An image alone has no trigger component, and the listeners are attached to one, so it is added
  // first.
  a->addComponent<platform::EventTrigger>();
  b->addComponent<platform::EventTrigger>();
  eval(
      "local code = EventTriggerType "
      "ui:AddEventTriggerListener(GameObject.Find('a'), code.PointerDown, rec('downA')) "
      "ui:AddEventTriggerListenerEx(GameObject.Find('b'), code.PointerDown, rec('downB'), { }) "
      "ui:AddEventTriggerListener(GameObject.Find('b'), code.PointerUp, rec('upB'))");
  tap(-200);
  tap(200);  // down throttled (any trigger of the manager), up delivered
  // The handler gets the object, the number of the event type and the event data. Pointer down is
  // 2 and pointer up is 3. The Ex form adds its table after them, as the next trace shows.
  EXPECT_EQ(trace(), "downA a 2 data,upB b 3 data");
  frames(1);
  tap(200);
  EXPECT_EQ(trace(), "downB b 2 data tbl,upB b 3 data");
  // While the game is paused game time stands still: the next downs all wait.
  engine().setTimeScale(0);
  frames(2);
  tap(-200);
  EXPECT_EQ(trace(), "");
  // Replacing and removing handlers.
  engine().setTimeScale(1);
  frames(1);
  // A second handler for the same object and event type replaces the first: downA is not called
  // again, and the object keeps a single trigger entry.
  eval(
      "ui:AddEventTriggerListener(GameObject.Find('a'), EventTriggerType.PointerDown, rec('again')) "
      "ui:RemoveEventTriggerListener(GameObject.Find('b'), EventTriggerType.PointerUp)");
  tap(-200);
  // Lets the throttle of the manager run out, which the tap on a has just started for b as well.
  frames(1);
  tap(200);
  EXPECT_EQ(trace(), "again a 2 data,downB b 2 data tbl");
  EXPECT_EQ(a->getComponent<platform::EventTrigger>()->triggers().size(), 1u);
}

TEST_F(UIEventTest, AClickStormIsThrottledWithoutGrowingAnything) {
  control<platform::Button>("btn", 0);
  eval("count = 0 ui:AddClick(GameObject.Find('btn'), function() count = count + 1 end)");
  frames(1);
  const int refs = lua_test::registryRefs(L());
  // A thousand taps in four frames. The interval equals one frame, so just the first tap of each
  // frame counts, which gives 4.
  for (int frame = 0; frame < 4; ++frame) {  // one second
    for (int i = 0; i < 250; ++i) tap(0);
    frames(1);
  }
  EXPECT_EQ(eval("return count"), Shell::ScriptValue(std::int64_t{4}));
  EXPECT_EQ(events->subscribedControls(), 1u);
  EXPECT_EQ(events->pendingReleases(), 0u);
  EXPECT_EQ(lua_test::registryRefs(L()), refs);
  // Sounds reuse the existing sources; one source per click would show here.
  EXPECT_EQ(scene().findObjectsOfType<platform::AudioSource>().size(), 2u);  // the manager's two, no more
}

TEST_F(UIEventTest, InputAtADestroyedOrInactiveControlDoesNothingAndRemoveAllUnsubscribes) {
  auto* gone = control<platform::Button>("gone", -200);
  auto* hidden = control<platform::Button>("hidden", 200);
  auto* toggle = control<platform::Toggle>("toggle", 0);
  eval(
      "ui:AddClick(GameObject.Find('gone'), rec('gone')) ui:AddClick(GameObject.Find('hidden'), rec('hidden')) "
      "ui:AddEventListener(GameObject.Find('toggle'):GetComponent('Toggle'), rec('t'))");
  scene().destroy(gone->gameObject());
  hidden->gameObject()->setActive(false);
  // Lets the destruction finish before the taps, so they meet a removed button and an inactive
  // one.
  frames(1);
  tap(-200);
  tap(200);
  EXPECT_EQ(trace(), "");
  events->RemoveAllListener();
  EXPECT_EQ(events->subscribedControls(), 0u);
  // A toggle also reports changes made in code, so the empty trace proves that the subscription is
  // gone.
  toggle->setIsOn(true);
  EXPECT_EQ(trace(), "");
  EXPECT_EQ(toggle->onValueChanged.listenerCount(), 0u);
}

TEST_F(UIEventTest, AnEventTriggerBehaviourThrottlesItsOwnPointerDowns) {
  platform::GameObject* a = control<platform::Image>("a", -200)->gameObject();
  platform::GameObject* b = control<platform::Image>("b", 200)->gameObject();
  a->addComponent<Shell::EventTriggerBehaviour>();
  b->addComponent<Shell::EventTriggerBehaviour>();
  ASSERT_NE(a->getComponent<platform::EventTrigger>(), nullptr);  // added at creation
  // This handler gets the data first and the object second, the reverse of the manager's order.
  eval(
      "for _, n in ipairs({'a', 'b'}) do local t = GameObject.Find(n):GetComponent('EventTriggerBehaviour') "
      "  t:AddEventTriggerHandler(EventTriggerType.PointerDown, function(data, go) "
      "    calls[#calls + 1] = 'down ' .. go.name .. ' ' .. tostring(data.position.x) end) end");
  tap(-200);
  tap(-200);  // throttled: the same component
  tap(200);   // another component has its own throttle
  // The positions are screen coordinates: 667 - 200 = 467 and 667 + 200 = 867.
  EXPECT_EQ(trace(), "down a 467,down b 867");
  frames(1);
  tap(-200);
  EXPECT_EQ(trace(), "down a 467");
  auto* behaviour = a->getComponent<Shell::EventTriggerBehaviour>();
  behaviour->RemoveEventTriggerHandler(static_cast<int>(platform::PointerEventType::PointerDown));
  EXPECT_TRUE(a->getComponent<platform::EventTrigger>()->triggers().empty());
  // Destroys only the behaviour. The EventTrigger stays on the object, and its list must be empty
  // afterwards, or the tap would reach a handler whose owner is gone.
  scene().destroy(b->getComponent<Shell::EventTriggerBehaviour>());
  frames(2);
  tap(200);
  EXPECT_EQ(trace(), "");
  EXPECT_TRUE(b->getComponent<platform::EventTrigger>()->triggers().empty());
}

TEST_F(UIEventTest, ADraggedCopyIsAcceptedByTheElementUnderThePointerAndEveryMissReportsEndDrag) {
  platform::GameObject* root = scene().createObject("UIRoot", canvas);
  root->setTag("UIRoot");
  root->addRectTransform().stretchToParent();
  canvas->addComponent<platform::Camera>();
  Shell::AppFacade::Instance().AddManager<Shell::PanelManager>(Shell::ManagerName::Panel);
  // Builds an image of 100 by 100 below the root, on the UI layer, with a DragBehaviour. Its
  // argument x is a canvas position, as in control().
  auto element = [&](const char* name, float x) {
    platform::GameObject* o = scene().createObject(name, root);
    o->addComponent<platform::Image>();
    o->rectTransform()->setAnchoredPosition({x, 0});
    o->rectTransform()->setSizeDelta({100, 100});
    o->setLayer(platform::layerFromName("UI"));
    return o->addComponent<Shell::DragBehaviour>();
  };
  element("item", -300)->isOpen = 1;
  element("slotA", 300);
  // Moved up to y = 250, so it spans 200 to 300 and is off the pointer's path along y = 0. Its
  // AcceptDrag records "wrong" if it is asked all the same.
  element("slotB", 0)->gameObject()->rectTransform()->setAnchoredPosition({0, 250});
  // Each behaviour calls the functions of its luat table with that table as the first argument.
  // AcceptDrag also gets the dragged element's table, from which the name "item" comes.
  eval(
      "local function d(n) return GameObject.Find('Canvas/UIRoot/' .. n):GetComponent('DragBehaviour') end "
      "d('item').luat = { name = 'item', StartDrag = function(t) calls[#calls + 1] = 'start ' .. t.name end, "
      "  EndDrag = function(t) calls[#calls + 1] = 'end ' .. t.name end } "
      "d('slotA').luat = { name = 'slotA', AcceptDrag = function(t, dragged) "
      "  calls[#calls + 1] = 'accept ' .. t.name .. ' ' .. dragged.name end } "
      "d('slotB').luat = { name = 'slotB', AcceptDrag = function() calls[#calls + 1] = 'wrong' end }");
  engine().eventSystem().pointerDown(at(-300));
  engine().eventSystem().moveTo(at(0));
  platform::GameObject* copy = scene().find("Canvas/UIRoot/item(Clone)");
  ASSERT_NE(copy, nullptr);
  // The pointer is at canvas (0, 0), so the copy sits 50 to the left of it and 50 above, at depth
  // 10.
  EXPECT_EQ(copy->rectTransform()->anchoredPosition3D(), (platform::Vector3{-50, 50, 10}));
  engine().eventSystem().moveTo(at(300));
  engine().eventSystem().pointerUp(at(300));
  // The accepting element hears of the drop before the dragged one gets EndDrag, and EndDrag
  // follows an accepted drop too.
  EXPECT_EQ(trace(), "start item,start item,accept slotA item,end item");
  frames(1);
  // The copy exists only for the drag and is gone one frame after the release.
  EXPECT_EQ(scene().find("Canvas/UIRoot/item(Clone)"), nullptr);

  // Closed: nothing moves.
  eval("GameObject.Find('Canvas/UIRoot/item'):GetComponent('DragBehaviour').isOpen = 0");
  engine().eventSystem().drag(at(-300), at(300));
  EXPECT_EQ(trace(), "");
}

}  // namespace
