// The frame loop: phase order, time, delayed calls, messages across threads, input, quit
// and pause, run limits, the overlay and error reporting.
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/core_test_support.h"

namespace platform::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Logs one line after each resumption, which shows where in the frame the engine continues a task:
// nextFrame comes back after the delayed calls and before LateUpdate, endOfFrame after the
// functions given to atEndOfFrame.
Task logAcrossFrame(Log* log) {
  co_await nextFrame();
  log->push_back("task.nextFrame");
  co_await endOfFrame();
  log->push_back("task.endOfFrame");
}

// The first frame gets r and d past their start, so that in the second one only the late component
// "new" logs a start. Everything set up between the two frames has to show up in the second at its
// place in the expected list.
TEST_F(EngineTest, OneFrameRunsItsPhasesInOrder) {
  engine->setFixedDeltaTime(0.1);  // one fixed step per frame
  GameObject* o = scene().createObject("o");
  auto* r = o->addComponent<Recorder>(&log, "r");
  auto* d = o->addComponent<Recorder>(&log, "d");
  engine->runFrame();

  o->addComponent<Recorder>(&log, "new");
  // Messages are delivered before the pending starts, so "new" logs its message ahead of its own
  // start.
  engine->postMessage("o", "Say", "m");
  engine->pressKey(KeyCode::Escape);
  engine->addFrameListener(FramePhase::FixedUpdate, [&] { log.push_back("L.fixed"); });
  engine->addFrameListener(FramePhase::Update, [&] {
    log.push_back(engine->getKeyDown(KeyCode::Escape) ? "L.update key" : "L.update");
    // A quit requested inside a frame lets that frame finish: the quit callbacks come last, after
    // the end-of-frame work and the pending destruction.
    engine->requestQuit(3);
  });
  engine->addFrameListener(FramePhase::LateUpdate, [&] { log.push_back("L.late"); });
  // A zero delay does not call at once. The function waits for the delayed-call step of the next
  // frame, after the Update listeners.
  r->invoke("i", 0, [&] { log.push_back("invoke"); });
  engine->startTask(logAcrossFrame(&log));
  engine->atEndOfFrame([&] { log.push_back("endOfFrame fn"); });
  // destroy() is deferred: d still takes part in every phase of the coming frame and gets
  // onDisable and onDestroy at its end. It is gone by the time of the quit callbacks, so no d.quit
  // is expected.
  scene().destroy(d);
  // Drops what the setup logged, so the expected list starts with the second frame's first entry.
  log.clear();

  engine->runFrame();
  EXPECT_THAT(log, ElementsAre("r.msg m", "d.msg m", "new.msg m",                               //
                               "new.start",                                                     //
                               "r.fixedUpdate", "d.fixedUpdate", "new.fixedUpdate", "L.fixed",  //
                               "r.update", "d.update", "new.update", "L.update key",            //
                               "invoke", "task.nextFrame",                                      //
                               "r.lateUpdate", "d.lateUpdate", "new.lateUpdate", "L.late",      //
                               "r.onGUI", "d.onGUI", "new.onGUI",                               //
                               "endOfFrame fn", "task.endOfFrame",                              //
                               "d.onDisable", "d.onDestroy",                                    //
                               "r.quit", "new.quit"));
  EXPECT_TRUE(engine->quitRequested());
  EXPECT_EQ(engine->exitCode(), 3);

  log.clear();
  // runFrame() still runs a whole frame after a quit request; it is run() that refuses to start
  // one. The Update listener asks for code 3 again here too.
  engine->requestQuit(4);
  engine->runFrame();
  EXPECT_EQ(engine->exitCode(), 3) << "the first exit code sticks";
  EXPECT_THAT(only(log, {"quit"}), IsEmpty()) << "quit callbacks run once";
  EXPECT_THAT(only(log, {"update key", "update"}), ElementsAre("r.update", "new.update", "L.update"))
      << "the key was down for one frame only";
}

TEST_F(EngineTest, TimeFollowsTheClockAndTheTimeScale) {
  engine->runFrame();
  engine->runFrame();
  engine->setTimeScale(0.5);
  engine->runFrame();
  clock->advance(1.0);  // a stall
  engine->runFrame();
  const Time& t = engine->time();
  EXPECT_EQ(t.frameCount, 4);
  EXPECT_NEAR(t.unscaledTime, 1.4, 1e-9);
  EXPECT_NEAR(t.unscaledDeltaTime, 1.1, 1e-9);
  EXPECT_NEAR(t.deltaTime, 0.55, 1e-9);
  EXPECT_NEAR(t.time, 0.2 + 0.05 + 0.55, 1e-9);
  EXPECT_NEAR(t.realtimeSinceStartup, 1.4, 1e-9);
  EXPECT_THROW(engine->setTimeScale(-1), std::invalid_argument);
}

TEST_F(EngineTest, FixedStepsFollowScaledTimeAndAreCappedAfterAStall) {
  int steps = 0;
  engine->addFrameListener(FramePhase::FixedUpdate, [&] { ++steps; });
  struct Case {
    const char* what;
    double scale;
    double stall;
    int frames;
    int expected;
  };
  // The rows run in order on one engine, so what is left of a fixed step carries over to the next
  // row, and the last row depends on the stall before it. At full speed a frame holds 0.1 / 0.02 =
  // 5 steps, at half speed 2.5, which makes 10 in four frames. The stalled frame lasts 10.1 s,
  // worth 505 steps, but runs 17; the frame after it is back to 5, so the other steps are not made
  // up later.
  for (const Case& c : std::vector<Case>{
           {"0.1 s frames hold five 0.02 s steps", 1, 0, 4, 20},
           {"half speed: two or three a frame", 0.5, 0, 4, 10},
           {"paused time: none", 0, 0, 3, 0},
           {"a 10 s stall runs at most a third of a second of steps", 1, 10, 1, 17},
           {"and the backlog is dropped", 1, 0, 1, 5},
       }) {
    engine->setTimeScale(c.scale);
    // The stall is added before the row's first frame and so counts in that frame's delta.
    clock->advance(c.stall);
    steps = 0;
    frames(c.frames);
    EXPECT_EQ(steps, c.expected) << c.what;
  }
}

class Plain : public Component {};

TEST(EngineInvokeTest, DelayedCallsFireOnScaledGameTime) {
  struct Case {
    double scale;
    double delay;
    long long frame;  // frame it fires in, on 0.1 s frames
  };
  // A call fires in the first frame whose scaled time reaches the delay. At scale 0.5 a frame adds
  // 0.05 s, so 1.0 s takes 20 frames; at scale 2 it adds 0.2 s and takes 5. A zero or negative
  // delay fires in frame 1.
  for (const Case& c : std::vector<Case>{{1, 1.0, 10}, {0.5, 1.0, 20}, {2, 1.0, 5}, {1, 0, 1}, {1, -3, 1}}) {
    // A fresh engine for each row, so that the frame count and the game time start from zero.
    Engine engine(std::make_unique<ManualClock>(0.1));
    engine.setTimeScale(c.scale);
    auto* owner = engine.scene().createObject("o")->addComponent<Plain>();
    long long firedAt = -1;
    int calls = 0;
    owner->invoke("go", c.delay, [&] {
      firedAt = engine.time().frameCount;
      ++calls;
    });
    EXPECT_TRUE(owner->isInvoking("go"));
    // Runs well past the latest expected frame, 20, so that a call which wrongly repeats would
    // show in the count.
    for (int i = 0; i < 30; ++i) engine.runFrame();
    EXPECT_EQ(firedAt, c.frame) << "scale " << c.scale << " delay " << c.delay;
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(owner->isInvoking());
  }
}

TEST_F(EngineTest, RepeatingCallsAndCancelling) {
  Log fired;
  GameObject* o = scene().createObject("o");
  auto* a = o->addComponent<Plain>();
  auto* b = o->addComponent<Plain>();
  // Due at 0.25, 0.55, 0.85 and 1.15 s. With 0.1 s frames the first frames to reach those times
  // are 3, 6, 9 and 12.
  a->invokeRepeating("tick", 0.25, 0.3, [&] { fired.push_back(std::to_string(engine->time().frameCount)); });
  a->invoke("cancelled", 0.5, [&] { fired.push_back("cancelled ran"); });
  b->invokeRepeating("dies", 0.1, 0.1, [&] { fired.push_back("b"); });
  a->cancelInvoke("cancelled");
  EXPECT_FALSE(a->isInvoking("cancelled"));
  EXPECT_TRUE(a->isInvoking("tick"));
  engine->runFrame();
  // b has fired once, in frame 1 at 0.1 s. Destroying the component drops its repeating call,
  // while a on the same object keeps its own.
  scene().destroyImmediate(b);  // its calls end with it
  frames(11);
  EXPECT_THAT(fired, ElementsAre("b", "3", "6", "9", "12"));
  // Without a name this cancels all of the component's calls. The next tick would be due at 1.45
  // s, in frame 15, which lies within the five frames that follow.
  a->cancelInvoke();
  frames(5);
  EXPECT_THAT(fired, SizeIs(5));
  // An interval of zero is refused when the call is made.
  EXPECT_THROW(a->invokeRepeating("bad", 0, 0, [] {}), std::invalid_argument);
}

// Counts the messages it gets and checks they arrive on the main thread.
class Counter : public Component {
 public:
  explicit Counter(std::thread::id main) : main_(main) {}
  bool onMessage(const std::string& method, const std::string& text) override {
    // Returning false says the method is not handled here. If no component of the object takes a
    // message, the engine reports it as "no receiver".
    if (method != "Count") return false;
    if (std::this_thread::get_id() != main_) offThread = true;
    texts.push_back(text);
    return true;
  }
  std::vector<std::string> texts;
  bool offThread = false;

 private:
  std::thread::id main_;
};

TEST_F(EngineTest, MessagesPostedFromAnotherThreadArriveInOrderOnTheMainThread) {
  auto* counter = scene().createObject("GameManager")->addComponent<Counter>(std::this_thread::get_id());
  constexpr int kCount = 2000;
  std::atomic<bool> posted{false};
  std::atomic<int> functionsRun{0};
  // The functions go out at i = 0, 100, ..., 1900, which makes 20, or kCount / 100, and the last
  // of them is posted before the last message.
  std::thread poster([&] {
    for (int i = 0; i < kCount; ++i) {
      engine->postMessage("GameManager", "Count", std::to_string(i));
      if (i % 100 == 0) engine->post([&] { ++functionsRun; });
    }
    posted = true;
  });
  // Runs frames while the other thread is still posting, so that posting and delivery overlap. The
  // limit on frames turns a lost message into a failed check instead of an endless loop. Reading
  // texts needs no lock, because onMessage runs within runFrame on this thread.
  for (int frame = 0; frame < 100000 && !(posted && counter->texts.size() == kCount); ++frame) engine->runFrame();
  // Must come before the ASSERTs: they return from the test on failure, and destroying a thread
  // that is still joinable ends the process.
  poster.join();

  ASSERT_EQ(counter->texts.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(counter->texts[i], std::to_string(i));
  EXPECT_FALSE(counter->offThread);
  EXPECT_EQ(functionsRun, kCount / 100);
}

TEST_F(EngineTest, UndeliveredMessagesAreReported) {
  std::vector<std::string> undelivered;
  engine->setUndeliveredMessageHandler([&](const PostedMessage& m, const std::string& reason) {
    undelivered.push_back(m.target + " " + m.method + ": " + reason);
  });
  scene().createObject("GameManager")->addComponent<Counter>(std::this_thread::get_id());
  // An inactive object cannot be found as a target, so its message is reported as "no object",
  // just as for a name that does not exist.
  scene().createObject("Sleeping")->setActive(false);
  engine->postMessage("Missing", "Count", "1");
  engine->postMessage("Sleeping", "Count", "1");
  engine->postMessage("GameManager", "Unknown", "1");
  // This one is handled and must not reach the handler, hence three reports for four messages.
  engine->postMessage("GameManager", "Count", "1");
  engine->runFrame();
  EXPECT_THAT(undelivered,
              ElementsAre("Missing Count: no object", "Sleeping Count: no object", "GameManager Unknown: no receiver"));
}

TEST_F(EngineTest, QuitAndPauseCallbacks) {
  scene().createObject("o")->addComponent<Recorder>(&log, "r");
  GameObject* off = scene().createObject("off");
  off->addComponent<Recorder>(&log, "off");
  off->setActive(false);
  log.clear();

  engine->setPaused(true);
  // Setting the same pause state again calls nobody: one pause and one resume are expected. The
  // component on the inactive object gets none of these callbacks.
  engine->setPaused(true);
  engine->setPaused(false);
  engine->requestQuit();  // outside a frame: at once
  EXPECT_THAT(log, ElementsAre("r.pause", "r.resume", "r.quit"));
  EXPECT_EQ(engine->run(100.0), RunOutcome::QuitRequested);
  EXPECT_EQ(engine->time().frameCount, 0) << "run() does not start a frame once quit was requested";
}

TEST_F(EngineTest, RunStopsOnItsConditionOrTimeLimit) {
  EXPECT_EQ(engine->run([&] { return engine->time().frameCount == 7; }), RunOutcome::ConditionMet);
  EXPECT_EQ(engine->time().frameCount, 7);
  // The limit counts game seconds from the start of this call, not from the engine's start: 1.0 s
  // is ten more frames of 0.1 s, 7 + 10 = 17.
  EXPECT_EQ(engine->run(1.0), RunOutcome::TimeLimit);
  EXPECT_EQ(engine->time().frameCount, 17);
}

// The kind of panel a test build shows: two address fields and a start button.
class Panel : public Component {
 public:
  std::string gateway = "http://gw";
  std::string cdn = "http://cdn";
  int starts = 0;

 protected:
  void onGUI(Overlay& gui) override {
    gui.label({0, 0, 100, 20}, "addresses");
    // textField returns the text after any edit. Storing it back is what keeps the edit, since the
    // next pass draws whatever the member holds.
    gateway = gui.textField({10, 30, 400, 120}, gateway);
    cdn = gui.textField({10, 160, 400, 120}, cdn);
    if (gui.button({110, 290, 200, 120}, "Start")) ++starts;
  }
};

TEST_F(EngineTest, OverlayRecordsEachPassAndTakesInjectedInput) {
  auto* panel = scene().createObject("Main")->addComponent<Panel>();
  engine->runFrame();
  const auto& items = engine->overlay().items();
  ASSERT_THAT(items, SizeIs(4));
  EXPECT_EQ(items[0].kind, OverlayItem::Kind::Label);
  EXPECT_EQ(items[1].text, "http://gw");
  EXPECT_EQ(items[3].rect, (Rect{110, 290, 200, 120}));

  // Injected input waits for the next pass. The number counts text fields, not items: field 0 is
  // items[1], because the label comes first. A field can also be picked by its rectangle, and a
  // click on a button that is never drawn does nothing.
  engine->overlay().typeInto(0, "http://127.0.0.1:8000");
  engine->overlay().typeInto(Rect{10, 160, 400, 120}, "http://127.0.0.1:9000/");
  engine->overlay().clickButton("Start");
  engine->overlay().clickButton("Nowhere");
  engine->runFrame();
  EXPECT_EQ(panel->gateway, "http://127.0.0.1:8000");
  EXPECT_EQ(panel->cdn, "http://127.0.0.1:9000/");
  EXPECT_EQ(panel->starts, 1);
  EXPECT_TRUE(engine->overlay().find(OverlayItem::Kind::Button, "Start")->clicked);
  // Finds the field by its new text; y = 30 confirms that the first field was the one edited.
  EXPECT_EQ(engine->overlay().find(OverlayItem::Kind::TextField, "http://127.0.0.1:8000")->rect.y, 30);

  engine->runFrame();
  EXPECT_EQ(panel->starts, 1) << "a click lasts one pass";
  EXPECT_EQ(panel->gateway, "http://127.0.0.1:8000") << "the edit stays in the bound value";
  EXPECT_FALSE(engine->overlay().find(OverlayItem::Kind::Button, "Start")->clicked);
}

class Faulty : public Component {
 protected:
  void awake() override { throw std::runtime_error("bad awake"); }
  void update() override { throw std::runtime_error("bad update"); }
};

TEST_F(EngineTest, CallbackExceptionsAreReportedAndTheFrameGoesOn) {
  GameObject* o = scene().createObject("Boot");
  // The exception from awake does not leave addComponent, and the component stays in use: its
  // update is still called and fails in its turn.
  o->addComponent<Faulty>();
  o->addComponent<Recorder>(&log, "r");
  engine->addFrameListener(FramePhase::LateUpdate, [] { throw std::logic_error("bad listener"); });
  engine->runFrame();
  EXPECT_THAT(errors, ElementsAre(HasSubstr("Awake of 'Boot'"), HasSubstr("Update of 'Boot'"),
                                  HasSubstr("LateUpdate listener: bad listener")));
  // A report carries the component's type name and the exception's own text as well as the
  // object's name.
  EXPECT_THAT(errors[1], HasSubstr("Faulty): bad update"));
  EXPECT_THAT(only(log, {"update", "lateUpdate", "onGUI"}), ElementsAre("r.update", "r.lateUpdate", "r.onGUI"));
}

TEST_F(EngineTest, RemovedListenersStopAndScreenSettingsAreKept) {
  int calls = 0;
  const auto id = engine->addFrameListener(FramePhase::Update, [&] { ++calls; });
  frames(2);
  engine->removeFrameListener(id);
  frames(2);
  EXPECT_EQ(calls, 2);

  engine->setScreenSize(1920, 1080);
  EXPECT_EQ(engine->screenWidth(), 1920);
  // A size with a zero side is refused with an exception.
  EXPECT_THROW(engine->setScreenSize(0, 10), std::invalid_argument);
  engine->screenSettings().sleepTimeout = ScreenSettings::kNeverSleep;
  engine->screenSettings().autorotateToPortrait = false;
  EXPECT_EQ(engine->screenSettings().sleepTimeout, ScreenSettings::kNeverSleep);
  engine->unloadUnusedAssets();
  EXPECT_EQ(engine->unloadUnusedAssetsCount(), 1);
}

TEST(ClockTest, ManualClockStepsWithoutDriftAndRealClockPaces) {
  ManualClock manual(0.1);
  // The manual clock ignores both arguments and steps by its fixed 0.1 s. Adding 0.1 a thousand
  // times in a double gives about 99.9999999999986, too far off for EXPECT_DOUBLE_EQ, so the clock
  // cannot simply keep a running sum.
  for (int i = 0; i < 1000; ++i) manual.waitForFrame(0, 0);
  EXPECT_DOUBLE_EQ(manual.now(), 100.0);
  manual.advance(0.5);
  EXPECT_DOUBLE_EQ(manual.now(), 100.5);
  EXPECT_THROW(ManualClock(0), std::invalid_argument);
  EXPECT_THROW(manual.advance(-1), std::invalid_argument);

  RealClock real;
  const double start = real.now();
  real.waitForFrame(start, 0.02);
  EXPECT_GE(real.now() - start, 0.02);
  const double late = real.now();
  real.waitForFrame(late - 1.0, 0.02);  // already past due: no wait
  // The bound is below the 0.02 s frame length, so waiting a full frame here would fail the check.
  EXPECT_LT(real.now() - late, 0.015);
}

// Unpaced frames while other threads work: the frame waits for their wake instead of spinning.
// The bounds are wide (a minute) so that a frame that returns at all returned for its wake.
TEST(FrameWakeTest, AnUnpacedFrameIdlesUntilWokenWhileWorkIsCounted) {
  // A frame rate of 0 means no pacing.
  Engine engine(std::make_unique<RealClock>(), 0);
  const auto elapsed = [start = std::chrono::steady_clock::now()] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // The arguments are the shortest and the longest time a frame may take while it idles, in
  // seconds.
  engine.setIdleWait(0, 60);
  engine.runFrame();  // no work counted: no idling
  EXPECT_LT(elapsed(), 30);

  engine.frameWake()->workBegun();
  // The ways in which another thread can hand something to the engine; any one of them has to end
  // the idle wait.
  const std::function<void(Engine&)> wakers[] = {
      [](Engine& e) { e.post([] {}); },
      [](Engine& e) { e.postMessage("nobody", "Hello", ""); },
      [](Engine& e) { e.pressKey(KeyCode::Space); },
      [](Engine& e) { e.frameWake()->notify(); },
  };
  // One of the wakers posts to an object that does not exist, so this handler swallows the report.
  engine.setUndeliveredMessageHandler([](const PostedMessage&, const std::string&) {});
  for (std::size_t i = 0; i < std::size(wakers); ++i) {
    SCOPED_TRACE(i);
    const double before = elapsed();
    std::thread waker([&] {
      // The delay gives the main thread time to get into its idle wait, so that the wake normally
      // finds it waiting.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      wakers[i](engine);
    });
    engine.runFrame();
    waker.join();
    EXPECT_LT(elapsed() - before, 30) << "the frame waited out its whole idle bound";
  }

  // No wake: the frame returns at its bound.
  engine.setIdleWait(0, 0.05);
  double before = elapsed();
  engine.runFrame();
  EXPECT_GE(elapsed() - before, 0.05);

  // The work ends (which wakes too): frames run flat out again.
  engine.setIdleWait(0, 60);
  // Joining at once makes sure the work count is back to zero before the frames below are timed.
  // If it were not, each of them could idle for up to 60 s.
  std::thread([&] { engine.frameWake()->workEnded(); }).join();
  before = elapsed();
  for (int i = 0; i < 3; ++i) engine.runFrame();
  EXPECT_LT(elapsed() - before, 30);

  EXPECT_THROW(engine.setIdleWait(-1, 1), std::invalid_argument);
  // A shortest time above the longest is refused, as is a negative one.
  EXPECT_THROW(engine.setIdleWait(0.5, 0.1), std::invalid_argument);
}

TEST(FrameWakeTest, PacedAndTestClocksNeverIdle) {
  const auto elapsed = [start = std::chrono::steady_clock::now()] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::unique_ptr<Engine> engines[] = {
      std::make_unique<Engine>(std::make_unique<RealClock>(), 20),  // 50 ms pacing: longer than minWall
      std::make_unique<Engine>(std::make_unique<ManualClock>(0.1), 10),
      std::make_unique<Engine>(std::make_unique<SimulatedClock>(0.1), 10),
  };
  // Work is counted and the idle bound is 60 s, so an engine that idled would overrun the 30 s
  // check in its first frame. The paced engine needs about 3 * 50 ms.
  for (auto& engine : engines) {
    engine->setIdleWait(0.01, 60);
    engine->frameWake()->workBegun();
    const double before = elapsed();
    for (int i = 0; i < 3; ++i) engine->runFrame();
    EXPECT_LT(elapsed() - before, 30);
  }
  EXPECT_NEAR(engines[1]->time().realtimeSinceStartup, 0.3, 1e-9) << "the manual clock still steps";
}

}  // namespace
}  // namespace platform::testing
