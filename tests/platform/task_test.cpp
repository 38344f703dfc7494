// Resumable tasks: when each wait resumes, nesting, ownership, stopping and failures.
#include <gmock/gmock.h>

#include <atomic>

#include "platform/web_request.h"
#include "platform/core_test_support.h"

namespace platform::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sets a flag when the frame holding it is released.
struct Sentinel {
  // Written when the frame is destroyed, which can be long after the call that started the task,
  // so the flag has to outlive the frame.
  bool* released;
  ~Sentinel() { *released = true; }
};

// The name is taken by value so that it lives in the coroutine frame; a reference to a caller's
// temporary would dangle by the time the body resumes. The wait arrives as a function, so it is
// created only when the body reaches it.
Task waitThenLog(Log* log, std::string name, WaitFor (*wait)()) {
  log->push_back(name + " begins");
  co_await wait();
  log->push_back(name + " resumed");
}

TEST_F(EngineTest, TaskBodyRunsAtOnceAndResumesAfterTheUpdates) {
  scene().createObject("o")->addComponent<Recorder>(&log, "r");
  engine->setFixedDeltaTime(1);  // keep fixed steps out of the log
  engine->runFrame();
  log.clear();

  auto handle = engine->startTask(waitThenLog(&log, "t", nextFrame));
  EXPECT_THAT(log, ElementsAre("t begins"));
  EXPECT_FALSE(handle.done());
  engine->runFrame();
  // The order fixes the resume point: after every update() of the frame and before lateUpdate().
  EXPECT_THAT(log, ElementsAre("t begins", "r.update", "t resumed", "r.lateUpdate", "r.onGUI"));
  EXPECT_TRUE(handle.done());
  EXPECT_EQ(engine->taskCount(), 0u);
}

// Starts a task from update(), where the frame's resume point is still ahead.
class Starter : public Component {
 public:
  explicit Starter(Log* log) : log_(log) {}

 protected:
  void update() override {
    // update() runs again in the second frame; without this flag a second task would start there
    // and add another "late begins".
    if (started_) return;
    started_ = true;
    startTask(waitThenLog(log_, "late", nextFrame));
  }

 private:
  Log* log_;
  bool started_ = false;
};

// The task starts inside update() of frame 1, before that frame's resume point. Had nextFrame()
// meant the next resume point, "late resumed" would already be in the log after one frame.
TEST_F(EngineTest, NextFrameMeansTheNextFrameEvenWhenStartedBeforeTheResumePoint) {
  scene().createObject("o")->addComponent<Starter>(&log);
  engine->runFrame();
  EXPECT_THAT(log, ElementsAre("late begins"));
  engine->runFrame();
  EXPECT_THAT(log, ElementsAre("late begins", "late resumed"));
}

// Records the frame in which the wait ended. The caller presets the result to -1, which stays if
// the task is still waiting when the frames run out.
Task waitFor(long long* resumedAt, Engine* engine, bool realtime, double seconds) {
  if (realtime)
    co_await waitSecondsRealtime(seconds);
  else
    co_await waitSeconds(seconds);
  *resumedAt = engine->time().frameCount;
}

TEST_F(EngineTest, TimedWaitsCountGameOrClockSeconds) {
  struct Case {
    bool realtime;
    double scale;
    double seconds;
    long long frame;  // on 0.1 s frames; -1: not within 40 frames
  };
  // At scale 0.5 a 0.1 s frame adds 0.05 game seconds, so 1 s takes 20 frames; at scale 0 game
  // time stands still and the wait does not end. Real-time waits ignore the scale: 0.3 s is 3
  // frames even at 0. Zero and negative waits still suspend, until frame 1.
  for (const Case& c : std::vector<Case>{{false, 1, 1.0, 10},
                                         {false, 0.5, 1.0, 20},
                                         {false, 0, 1.0, -1},
                                         {true, 0.5, 1.0, 10},
                                         {true, 0, 0.3, 3},
                                         {false, 1, 0, 1},
                                         {false, 1, -2, 1}}) {
    // A new engine for each case starts the frame count at 0, so the frame recorded equals the
    // number of frames waited.
    Engine e(std::make_unique<ManualClock>(0.1));
    e.setTimeScale(c.scale);
    long long resumedAt = -1;
    e.startTask(waitFor(&resumedAt, &e, c.realtime, c.seconds));
    for (int i = 0; i < 40; ++i) e.runFrame();
    EXPECT_EQ(resumedAt, c.frame) << (c.realtime ? "realtime " : "game ") << c.seconds << " s at scale " << c.scale;
  }
}

Task twiceAtEndOfFrame(Log* log, Engine* engine) {
  co_await endOfFrame();
  log->push_back("end " + std::to_string(engine->time().frameCount));
  co_await endOfFrame();
  log->push_back("end " + std::to_string(engine->time().frameCount));
}

TEST_F(EngineTest, EndOfFrameResumesAfterTheOverlayOfThisFrameThenTheNext) {
  auto* r = scene().createObject("o")->addComponent<Recorder>(&log, "r");
  engine->setFixedDeltaTime(1);
  engine->runFrame();
  log.clear();
  // Starting through invoke() puts the task's beginning inside frame 2, so its first wait ends
  // with that same frame. The second wait begins during the end-of-frame pass and must not be
  // served by it again, hence "end 3".
  r->invoke("start", 0, [&] { engine->startTask(twiceAtEndOfFrame(&log, engine.get())); });
  engine->runFrame();
  engine->runFrame();
  EXPECT_THAT(log, ElementsAre("r.update", "r.lateUpdate", "r.onGUI", "end 2",  //
                               "r.update", "r.lateUpdate", "r.onGUI", "end 3"));
}

Task fixedWaiter(Log* log) {
  co_await nextFixedUpdate();
  log->push_back("task.fixed");
}

TEST_F(EngineTest, NextFixedUpdateResumesAfterTheNextFixedStep) {
  scene().createObject("o")->addComponent<Recorder>(&log, "r");
  engine->setFixedDeltaTime(0.05);  // two steps a frame
  engine->runFrame();
  log.clear();
  engine->startTask(fixedWaiter(&log));
  engine->runFrame();
  // With two steps in the frame, the task has to come between them: after the components'
  // fixedUpdate() of the first step, not after both.
  EXPECT_THAT(only(log, {"fixedUpdate", "fixed", "update"}),
              ElementsAre("r.fixedUpdate", "task.fixed", "r.fixedUpdate", "r.update"));
}

// ---- nesting ----

Task inner(Log* log, int frames, bool fail) {
  log->push_back("inner begins");
  // With frames at 0 the loop does not suspend, so the task finishes, or throws, before
  // startTask() returns.
  for (int i = 0; i < frames; ++i) co_await nextFrame();
  if (fail) throw std::runtime_error("inner failed");
  log->push_back("inner ends");
}

Task outer(Log* log, Engine* engine, int frames, bool fail) {
  try {
    // An error from the inner task is rethrown by this co_await, so it can be caught here like one
    // from a plain call and the outer task goes on.
    co_await inner(log, frames, fail);
  } catch (const std::exception& e) {
    log->push_back(std::string("caught ") + e.what());
  }
  log->push_back("outer continues in frame " + std::to_string(engine->time().frameCount));
}

TEST_F(EngineTest, AwaitingATaskContinuesWhenItEndsAndRethrowsItsError) {
  struct Case {
    int frames;
    bool fail;
    Log expected;
  };
  // The frame numbers show that no frame is lost in the handover: an inner task of 2 frames lets
  // the outer one continue in frame 2, and one that does not wait lets it continue in frame 0,
  // before any frame has run.
  for (const Case& c : std::vector<Case>{
           {2, false, {"inner begins", "inner ends", "outer continues in frame 2"}},
           {0, false, {"inner begins", "inner ends", "outer continues in frame 0"}},
           {1, true, {"inner begins", "caught inner failed", "outer continues in frame 1"}},
       }) {
    Engine e(std::make_unique<ManualClock>(0.1));
    log.clear();
    auto handle = e.startTask(outer(&log, &e, c.frames, c.fail));
    for (int i = 0; i < 4; ++i) e.runFrame();
    EXPECT_EQ(log, c.expected);
    EXPECT_TRUE(handle.done());
  }
}

// ---- predicates and requests ----

Task until(Log* log, std::function<bool()> predicate) {
  co_await waitUntil(std::move(predicate));
  log->push_back("condition met");
}

TEST_F(EngineTest, WaitUntilPollsOnceAFrameAndAThrowingPredicateFailsTheTask) {
  int polls = 0;
  bool ready = true;
  // Polled in frames 1, 2 and 3; the third poll succeeds and ends the polling, so frames 4 and 5
  // leave the count at 3.
  engine->startTask(until(&log, [&] {
    ++polls;
    return ready && engine->time().frameCount >= 3;
  }));
  EXPECT_EQ(polls, 0) << "first checked in the next frame";
  frames(5);
  EXPECT_EQ(polls, 3);
  EXPECT_THAT(log, ElementsAre("condition met"));

  // The predicate is not called by startTask(), so its exception surfaces in the next frame, where
  // it ends the task and is reported instead of leaving runFrame().
  auto failing = engine->startTask(until(&log, []() -> bool { throw std::runtime_error("bad predicate"); }));
  engine->runFrame();
  EXPECT_TRUE(failing.done());
  EXPECT_THAT(errors, ElementsAre("task: bad predicate"));
}

// A request with no transfer behind it: completion, response code and progress all follow from one
// flag, so the test decides between which two frames it ends.
class FakeRequest : public WebRequest {
 public:
  std::atomic<bool> finished{false};
  const std::string& url() const override { return url_; }
  bool isDone() const override { return finished; }
  std::string error() const override { return {}; }
  long responseCode() const override { return finished ? 200 : 0; }
  float progress() const override { return finished ? 1 : 0; }
  std::uint64_t bytesReceived() const override { return 0; }
  std::int64_t contentLength() const override { return -1; }
  const std::vector<std::uint8_t>& data() const override { return data_; }
  void abort() override { finished = true; }

 private:
  std::string url_ = "http://127.0.0.1/status";
  std::vector<std::uint8_t> data_;
};

// The shared pointer is a by-value parameter and so lives in the coroutine frame, keeping the
// request alive while the task is suspended.
Task fetch(Log* log, std::shared_ptr<WebRequest> request, Engine* engine) {
  co_await awaitRequest(request);
  log->push_back("done in frame " + std::to_string(engine->time().frameCount));
}

TEST_F(EngineTest, AwaitRequestResumesInTheFirstFrameAfterItIsDone) {
  auto request = std::make_shared<FakeRequest>();
  engine->startTask(fetch(&log, request, engine.get()));
  frames(3);
  EXPECT_THAT(log, IsEmpty());
  // Set between frames 3 and 4, so frame 4 is the first that can see it.
  request->finished = true;
  frames(2);
  EXPECT_THAT(log, ElementsAre("done in frame 4"));
}

// ---- ownership and stopping ----

Task guarded(bool* outerReleased, bool* innerReleased, Log* log) {
  Sentinel s{outerReleased};
  // The pointers are passed as parameters, which are copied into the lambda's coroutine frame;
  // captures would stay in the closure object instead.
  co_await [](bool* released, Log* log) -> Task {
    Sentinel inner{released};
    // The loop has no exit, so both sentinels can fire only if the suspended frames are destroyed,
    // the awaited inner one along with the outer.
    for (;;) {
      co_await nextFrame();
      log->push_back("tick");
    }
  }(innerReleased, log);
  log->push_back("never");
}

TEST_F(EngineTest, OwnedTasksEndWithTheirOwnerAndReleaseEveryFrame) {
  struct Case {
    const char* what;
    std::function<void(GameObject*, Component*, TaskHandle&)> end;
    int ticks;  // a deferred destroy leaves the task one more frame
  };
  // Two frames give two ticks before each ending. Deactivating and stopping take effect at once
  // and leave it at 2; destroy() is deferred, so the task still ticks in frame 3.
  for (const Case& c : std::vector<Case>{
           {"owner destroyed", [this](GameObject*, Component*owner, TaskHandle&) { scene().destroy(owner); }, 3},
           {"object destroyed", [this](GameObject*o, Component*, TaskHandle&) { scene().destroy(o); }, 3},
           {"object deactivated", [](GameObject*o, Component*, TaskHandle&) { o->setActive(false); }, 2},
           {"handle stopped", [](GameObject*, Component*, TaskHandle&h) { h.stop(); }, 2},
       }) {
    bool outerReleased = false, innerReleased = false;
    log.clear();
    GameObject* o = scene().createObject("owner");
    Component* owner = o->addComponent<Recorder>(&log, "r");
    // A weak reference, because some endings destroy the object and the raw pointer must not be
    // used after them.
    auto object = o->weak();
    TaskHandle handle = owner->startTask(guarded(&outerReleased, &innerReleased, &log));
    frames(2);
    c.end(o, owner, handle);
    frames(2);
    EXPECT_TRUE(handle.done()) << c.what;
    EXPECT_TRUE(outerReleased && innerReleased) << c.what;
    EXPECT_EQ(std::count(log.begin(), log.end(), "tick"), c.ticks) << c.what;
    EXPECT_EQ(engine->taskCount(), 0u) << c.what;
    // Endings that spare the object would otherwise leave it in the scene for the next case.
    if (auto left = object.lock()) scene().destroyImmediate(left.get());
  }
}

TEST_F(EngineTest, StartingOnAnInactiveOwnerIsReportedAndDoesNothing) {
  GameObject* o = scene().createObject("Hidden");
  auto* owner = o->addComponent<Recorder>(&log, "r");
  o->setActive(false);
  auto handle = owner->startTask(waitThenLog(&log, "t", nextFrame));
  EXPECT_TRUE(handle.done());
  EXPECT_THAT(only(log, {"t begins"}), IsEmpty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::HasSubstr("'Hidden' is inactive"));
}

Task stopsItself(Log* log, TaskHandle* self) {
  // This wait also lets startTask() return first, so that the caller has stored the handle that
  // self points to.
  co_await nextFrame();
  // Stopping from inside cannot destroy a frame that is still executing: the body runs on and ends
  // at its next co_await.
  self->stop();
  log->push_back("runs on to its next wait");
  co_await nextFrame();
  log->push_back("never");
}

TEST_F(EngineTest, ATaskCanStopItself) {
  TaskHandle self;
  self = engine->startTask(stopsItself(&log, &self));
  frames(3);
  EXPECT_THAT(log, ElementsAre("runs on to its next wait"));
  EXPECT_TRUE(self.done());
}

// ---- failures ----

class TaskOwner : public Component {};

Task failsAfter(int frames, bool* released) {
  Sentinel s{released};
  for (int i = 0; i < frames; ++i) co_await nextFrame();
  throw std::runtime_error("boom");
}

TEST_F(EngineTest, AnExceptionEndsOnlyItsTaskAndIsReported) {
  bool r1 = false, r2 = false, r3 = false;
  // Throws while startTask() is still running; the error goes to the report, not to the caller,
  // and the handle comes back already done.
  auto atOnce = engine->startTask(failsAfter(0, &r1));
  GameObject* o = scene().createObject("Loader");
  auto later = o->addComponent<TaskOwner>()->startTask(failsAfter(2, &r2));
  auto survivor = engine->startTask(failsAfter(100, &r3));
  EXPECT_TRUE(atOnce.done());
  frames(3);
  EXPECT_TRUE(later.done());
  EXPECT_FALSE(survivor.done());
  // Reported in the order of failure. A task started on a component is named after its object, one
  // started on the engine is not.
  EXPECT_THAT(errors, ElementsAre("task: boom", "task of 'Loader': boom"));
  EXPECT_TRUE(r1 && r2);
  EXPECT_FALSE(r3);
  // Needed for more than the check below: the frame points at r3, a local that is gone before the
  // fixture's engine is.
  survivor.stop();
  EXPECT_TRUE(r3);
  EXPECT_THROW(engine->startTask(Task()), std::invalid_argument);
}

TEST(TaskShutdownTest, DestroyingTheEngineReleasesWaitingTasks) {
  // Declared outside the engine's scope, as the engine's destructor releases the frame and thereby
  // writes the flag.
  bool released = false;
  TaskHandle handle;
  {
    Engine e(std::make_unique<ManualClock>(0.1));
    handle = e.startTask(failsAfter(1000, &released));
    e.runFrame();
  }
  EXPECT_TRUE(released);
  EXPECT_TRUE(handle.done());
  handle.stop();  // harmless once the engine is gone
}

}  // namespace
}  // namespace platform::testing
