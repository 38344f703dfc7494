// The manager registry: facade registrations, the controller's commands and views, the
// start-up command and the diagnostic view.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/app_view.h"
#include "boot/base.h"
#include "boot/controller.h"
#include "net/network_manager.h"
#include "boot/message.h"
#include "boot/start_up_command.h"
#include "boot/thread_manager.h"
#include "boot/translate_manager.h"
#include "boot/view.h"
#include "platform/object_desc.h"
#include "platform/overlay.h"
#include "shell_fixture.h"

namespace registry_test {
namespace {

using Shell::AppFacade;
using Shell::Controller;
using Shell::IMessage;
using Shell::ManagerName;
using ::testing::ElementsAre;

// Two empty component types. They differ only in type, which lets the tests ask for a registered
// name under the wrong one.
class Plain : public platform::Component {};
class Other : public platform::Component {};

// Records every notification it receives, in order.
class RecordingView : public Shell::View {
 public:
  std::vector<std::string> received;
  void OnMessage(IMessage& message) override {
    // Each delivery becomes one "name=body" text, so a single vector comparison checks names,
    // bodies, count and order together. A notification sent without a body is recorded as
    // "Note=null".
    received.push_back(message.Name() + "=" + Shell::BodyText(message.Body()));
  }
};

// Counts the commands made and run.
struct CountingCommand : Shell::ControllerCommand {
  // Static because each notification makes a new command object; a count held in the object would
  // be lost with it.
  static inline int runs = 0;
  void Execute(IMessage&) override { ++runs; }
};

class RegistryTest : public ShellTest {
 protected:
  // The counter outlives a test, so it is set back before each one; otherwise the exact counts
  // below would depend on which tests ran earlier.
  RegistryTest() { CountingCommand::runs = 0; }
  AppFacade& facade() { return AppFacade::Instance(); }
};

TEST_F(RegistryTest, FirstRegistrationUnderANameIsKept) {
  platform::GameObject* holder = scene().createObject("holder");
  auto* first = holder->addComponent<Plain>();
  // One object may carry two components of the same type. Both exist here, so the name alone
  // decides which of them the registry returns.
  auto* second = holder->addComponent<Plain>();
  facade().AddManager("Thing", first);
  facade().AddManager("Thing", second);
  EXPECT_EQ(facade().GetManager<Plain>("Thing"), first);

  // Plain objects too; and a look-up under the wrong type yields none.
  auto one = std::make_shared<std::string>("one");
  // This overload takes shared ownership of an object that is no component. The same rule holds:
  // the second text, "two", is ignored and the look-up still gives "one".
  facade().AddManager("Text", one);
  facade().AddManager("Text", std::make_shared<std::string>("two"));
  // Asserted rather than expected, because the next line dereferences the result.
  ASSERT_NE(facade().GetManager<std::string>("Text"), nullptr);
  EXPECT_EQ(*facade().GetManager<std::string>("Text"), "one");
  EXPECT_EQ(facade().GetManager<int>("Text"), nullptr);
  EXPECT_EQ(facade().GetManager<Other>("Thing"), nullptr);
  EXPECT_EQ(facade().GetManager<Plain>("Nobody"), nullptr);
}

TEST_F(RegistryTest, AddManagerTwiceMakesOneComponentOnTheGameManagerObject) {
  auto* a = facade().AddManager<Plain>("Plain");
  auto* b = facade().AddManager<Plain>("Plain");
  // Unlike the overload that takes an instance, this one creates the component, and a repeated
  // call returns the one already registered.
  EXPECT_EQ(a, b);
  platform::GameObject* gameManager = scene().find("GameManager");
  ASSERT_NE(gameManager, nullptr);
  EXPECT_EQ(a->gameObject(), gameManager);
  // Equal pointers alone would not reveal a second component that was added and then dropped from
  // the registry, so the components on the object are counted too.
  EXPECT_EQ(gameManager->getComponents<Plain>().size(), 1u);
  // A name taken by another type is not overwritten by a new component.
  EXPECT_EQ(facade().AddManager<Other>("Plain"), nullptr);
  // The refusal must come before a component is made, or an unregistered one would be left behind
  // on the object.
  EXPECT_TRUE(gameManager->getComponents<Other>().empty());
}

TEST_F(RegistryTest, AnExistingGameManagerObjectIsUsed) {
  // The object has to exist before the facade is first asked for it. The facade then finds it by
  // name and puts managers there instead of making a second "GameManager".
  platform::GameObject* authored = scene().createObject("GameManager");
  EXPECT_EQ(facade().AppGameManager(), authored);
  EXPECT_EQ(facade().AddManager<Plain>("Plain")->gameObject(), authored);
}

TEST_F(RegistryTest, RemovedOrDestroyedManagersReadAsAbsent) {
  auto* plain = facade().AddManager<Plain>("Plain");
  facade().RemoveManager("Plain");
  // The name is free at once, while the component itself lives on until the frame ends. That is
  // why the component count is checked only after a frame has run.
  EXPECT_FALSE(facade().HasManager("Plain"));
  frames(1);  // destruction happens at the end of the frame
  EXPECT_TRUE(scene().find("GameManager")->getComponents<Plain>().empty());
  (void)plain;

  auto* other = facade().AddManager<Other>("Other");
  // This bypasses RemoveManager, so the registry is not told. The look-up must still give null and
  // not a dangling pointer, and the name must be usable again.
  scene().destroyImmediate(other);
  EXPECT_EQ(facade().GetManager<Other>("Other"), nullptr);
  auto* again = facade().AddManager<Other>("Other");
  // The new pointer is not compared with the old one, since the destroyed component's address may
  // be reused.
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(facade().GetManager<Other>("Other"), again);
}

TEST_F(RegistryTest, BaseLooksManagersUpLazilyAndAgainAfterRemoval) {
  auto* base = scene().createObject("viewer")->addComponent<RecordingView>();
  // Asking before the manager exists gives null. That answer must not be remembered, because the
  // same view has to find the manager once it is added.
  EXPECT_EQ(base->ThreadManager(), nullptr);
  auto* threads = facade().AddManager<Shell::ThreadManager>(ManagerName::Thread);
  EXPECT_EQ(base->ThreadManager(), threads);
  EXPECT_EQ(base->facade(), &facade());
  facade().RemoveManager(ManagerName::Thread);
  frames(1);
  // The view has already returned this manager once, so a pointer it kept must not be handed out
  // after the removal.
  EXPECT_EQ(base->ThreadManager(), nullptr);
}

TEST_F(RegistryTest, ViewRegisteredTwiceReceivesOnce) {
  auto* view = scene().createObject("view")->addComponent<RecordingView>();
  view->RegisterMessage(view->AsView(), {"UpdateDownload"});
  // This list overlaps the first one. Only "UpdateProgress" is new, so the view ends with two
  // names and not three, in the order they were first given.
  view->RegisterMessage(view->AsView(), {"UpdateDownload", "UpdateProgress"});
  EXPECT_THAT(Controller::Instance().ViewCommands(*view), ElementsAre("UpdateDownload", "UpdateProgress"));
  facade().SendMessageCommand("UpdateDownload", std::string("a.txt"));
  // A doubled "UpdateDownload" entry would show here as the same text twice.
  EXPECT_THAT(view->received, ElementsAre("UpdateDownload=a.txt"));

  // Removing a name keeps the view's entry; other names still arrive.
  view->RemoveMessage(*view, {"UpdateDownload"});
  facade().SendMessageCommand("UpdateDownload", std::string("b.txt"));
  // Sent after the removed name to show that the removal took away one subscription and not the
  // whole view: "b.txt" is missing from the list, the speed text is there.
  facade().SendMessageCommand("UpdateProgress", std::string("1.00 kb/s"));
  EXPECT_THAT(view->received, ElementsAre("UpdateDownload=a.txt", "UpdateProgress=1.00 kb/s"));
}

TEST_F(RegistryTest, ViewsReceiveInSubscriptionOrderAndDestroyedViewsNoLonger) {
  auto* first = scene().createObject("first")->addComponent<RecordingView>();
  auto* second = scene().createObject("second")->addComponent<RecordingView>();
  std::vector<std::string> order;
  // Views of this type write into one shared vector. Separate per-view lists, as in RecordingView,
  // could not show which view was served first.
  struct OrderView : Shell::View {
    std::vector<std::string>* order;
    std::string id;
    void OnMessage(IMessage&) override { order->push_back(id); }
  };
  auto* a = scene().createObject("a")->addComponent<OrderView>();
  auto* b = scene().createObject("b")->addComponent<OrderView>();
  // Must be set before the first notification, because OnMessage dereferences the pointer without
  // a check.
  a->order = b->order = &order;
  a->id = "a";
  b->id = "b";
  // Subscribed in the reverse of the creation order. The expected "b", "a" therefore proves that
  // subscription order decides, not the order in which the objects were made.
  b->RegisterMessage(b->AsView(), {"Note"});
  a->RegisterMessage(a->AsView(), {"Note"});
  first->RegisterMessage(first->AsView(), {"Note"});
  second->RegisterMessage(second->AsView(), {"Note"});
  // The view is destroyed while still subscribed and without calling RemoveMessage. Sending must
  // skip it and go on to the views after it; the pointer must not be used from here on.
  scene().destroyImmediate(first->gameObject());
  facade().SendMessageCommand("Note");
  EXPECT_THAT(order, ElementsAre("b", "a"));
  EXPECT_THAT(second->received, ElementsAre("Note=null"));
}

TEST_F(RegistryTest, ANameWithACommandReachesNoViews) {
  auto* view = scene().createObject("view")->addComponent<RecordingView>();
  view->RegisterMessage(view->AsView(), {"Go"});
  facade().RegisterCommand<CountingCommand>("Go");
  facade().SendMessageCommand("Go");
  facade().SendMessageCommand("Go");
  // The view is subscribed to the same name, yet a registered command takes the notification
  // alone.
  EXPECT_EQ(CountingCommand::runs, 2);  // a fresh command each time
  EXPECT_TRUE(view->received.empty());

  facade().RemoveCommand("Go");
  EXPECT_FALSE(facade().HasCommand("Go"));
  // With the command gone the same name goes to the views. The subscription made at the start was
  // kept all along, so no new RegisterMessage is needed.
  facade().SendMessageCommand("Go");
  EXPECT_EQ(CountingCommand::runs, 2);
  EXPECT_THAT(view->received, ElementsAre("Go=null"));

  // Several names for one command, and a factory that makes nothing.
  facade().RegisterMultiCommand(Shell::MakeCommandType<CountingCommand>(), {"X", "Y"});
  // Sending "Z" later must cope with a null command: nothing runs and nothing fails.
  facade().RegisterCommand("Z", [] { return std::unique_ptr<Shell::ICommand>(); });
  facade().SendMessageCommand("X");
  facade().SendMessageCommand("Y");
  facade().SendMessageCommand("Z");
  // Two runs from "Go" plus one each for "X" and "Y" make 4; "Z" adds none.
  EXPECT_EQ(CountingCommand::runs, 4);
  facade().RemoveMultiCommand({"X", "Y"});
  EXPECT_FALSE(facade().HasCommand("X") || facade().HasCommand("Y"));
}

TEST_F(RegistryTest, MessageText) {
  Shell::Message note("UpdateProgress", std::string("2.50 kb/s"), "progress");
  EXPECT_EQ(note.ToString(), "Message Name: UpdateProgress\nBody:2.50 kb/s\nType:progress");
  // An empty body and an empty type both read as "null", so the text keeps its three lines. The
  // name stays as it was constructed.
  note.Body(std::any{});
  note.Type("");
  EXPECT_EQ(note.ToString(), "Message Name: UpdateProgress\nBody:null\nType:null");
  // Booleans are written with a capital letter, unlike the lower-case form used in JSON.
  EXPECT_EQ(Shell::BodyText(std::any{true}), "True");
  EXPECT_EQ(Shell::BodyText(std::any{42}), "42");
}

// ---- start-up command ----

// Stand-ins for managers of later subsystems, known to the factory by name only.
struct RecordingManager : Shell::Manager {
  std::string id;
};
// Being a manager lets the factory attach it as a component; the second base supplies the Init
// that start-up calls once the managers are in place.
struct FakeGameManager : RecordingManager, Shell::IGameManagerEntry {
  static inline int inits = 0;
  static inline bool translateExistedAtInit = false;
  void Init() override {
    ++inits;
    // Sampled during Init because the order of the steps can no longer be seen once start-up has
    // finished.
    translateExistedAtInit = AppFacade::Instance().HasManager(ManagerName::Translate);
  }
};

class StartUpTest : public RegistryTest {
 protected:
  // The component factory is global to the process and provide() adds types to it. A copy is taken
  // first and put back by the destructor, so no fake type leaks into another test.
  StartUpTest() : savedFactory(platform::ComponentFactory::global()) {
    FakeGameManager::inits = 0;
    FakeGameManager::translateExistedAtInit = false;
  }
  ~StartUpTest() override { platform::ComponentFactory::global() = savedFactory; }
  template <class T = RecordingManager>
  void provide(const std::string& type) {
    // The initializer stamps the type name into each instance, since several names share the class
    // RecordingManager and could not be told apart otherwise. It captures the name by value
    // because it is kept after this call returns.
    platform::ComponentFactory::global().add<T>(type, [type](T& m, const platform::ComponentProps&) { m.id = type; });
  }

  platform::ComponentFactory savedFactory;
};

TEST_F(StartUpTest, RunsOnceAndCreatesTheManagersInOrder) {
  // Only some of the names in the start-up order get a type here. They are provided in nearly the
  // final order, but the order checked below is the one start-up uses.
  provide("LuaManager");
  provide("SoundManager");
  provide<FakeGameManager>("GameManager");
  provide("UIEventManager");
  Shell::NetworkManager::Register(platform::ComponentFactory::global());
  Shell::ThreadManager::Register(platform::ComponentFactory::global());
  platform::GameObject* parent = scene().createObject("Managers");
  // Placed under a parent, so the test can tell whether the translate manager becomes a sibling of
  // this object or lands at the root of the scene.
  scene().createObject("GameManager", parent);

  facade().StartUp();
  EXPECT_TRUE(AppFacade::isStarted);
  EXPECT_FALSE(facade().HasCommand("StartUp"));

  // Components sit on "GameManager" in the fixed order; all of them come from the factory.
  platform::GameObject* gameManager = scene().find("GameManager");
  std::vector<std::string> onObject;
  for (const auto& c : gameManager->components()) {
    // The fakes report their stamped id. ThreadManager is a real class without one, so its name is
    // added by hand. NetworkManager is not recorded and is checked through the registry instead.
    if (auto* m = dynamic_cast<RecordingManager*>(c.get())) onObject.push_back(m->id);
    if (dynamic_cast<Shell::ThreadManager*>(c.get())) onObject.push_back("ThreadManager");
  }
  EXPECT_THAT(onObject, ElementsAre("LuaManager", "SoundManager", "ThreadManager", "GameManager", "UIEventManager"));
  EXPECT_NE(facade().GetManager<RecordingManager>(ManagerName::Sound), nullptr);
  EXPECT_NE(facade().GetManager<Shell::ThreadManager>(ManagerName::Thread), nullptr);
  EXPECT_NE(facade().GetManager<Shell::NetworkManager>(ManagerName::Network), nullptr);

  // The translate manager on an object of its own beside "GameManager".
  auto* translate = facade().GetManager<Shell::TranslateManager>(ManagerName::Translate);
  ASSERT_NE(translate, nullptr);
  EXPECT_EQ(translate->gameObject()->name(), "TranslateManager");
  EXPECT_EQ(translate->gameObject()->parent(), parent);

  const std::vector<std::string> order{
      "LuaManager",     "SDKManager",      "PanelManager",  "SoundManager",           "TimeManager",
      "NetworkManager", "ResourceManager", "ThreadManager", "ObjectPoolManager",      "GameManager",
      "BattleManager",  "TweenManager",    "EffectManager", "SingletonObjectManager", "UIEventManager"};
  // The full order is compared separately, because the object above shows only the names that have
  // a type in this test.
  EXPECT_EQ(Shell::StartUpCommand::ManagerOrder(), order);

  EXPECT_TRUE(logged("ForceLog:StartUpCommand"));
  EXPECT_EQ(FakeGameManager::inits, 1);
  EXPECT_TRUE(FakeGameManager::translateExistedAtInit);

  // Start-up cannot run again in this process.
  facade().StartUp();
  // The command was removed after its first run, so neither the call above nor the bare
  // notification reaches it: one Init, one log line and one ThreadManager remain.
  facade().SendMessageCommand("StartUp");
  EXPECT_EQ(FakeGameManager::inits, 1);
  EXPECT_EQ(countLogged("ForceLog:StartUpCommand"), 1u);
  EXPECT_EQ(gameManager->getComponents<Shell::ThreadManager>().size(), 1u);
}

TEST_F(StartUpTest, WithoutAGameManagerTheFlowDoesNotStart) {
  // No GameManager type was provided to the factory, so there is nothing to call Init on. Start-up
  // reports this as a warning and returns normally.
  facade().StartUp();
  EXPECT_TRUE(logged("StartUpCommand: no GameManager registered, the resource flow does not start",
                     platform::LogLevel::Warning));
}

TEST_F(StartUpTest, GlobalGeneratorGetsTheDiagnosticView) {
  // Created before start-up, because the view is attached to this object while the command runs.
  platform::GameObject* generator = scene().createObject("GlobalGenerator");
  facade().StartUp();
  auto* view = generator->getComponent<Shell::AppView>();
  ASSERT_NE(view, nullptr);
  // Its list names two notifications twice; the registry keeps each once.
  EXPECT_THAT(Controller::Instance().ViewCommands(*view),
              ElementsAre("UpdateMessage", "UpdateExtract", "UpdateDownload", "UpdateProgress"));

  facade().SendMessageCommand("UpdateProgress", std::string("3.00 kb/s"));
  facade().SendMessageCommand("UpdateMessage", std::string("ready"));
  frames(2);
  // Found by its text: "ready" is the body of the last notification sent, shown once frames have
  // run.
  const platform::OverlayItem* label = engine().overlay().find(platform::OverlayItem::Kind::Label, "ready");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->rect, Shell::AppView::kLabelRect);
}

TEST_F(StartUpTest, NoDiagnosticViewWithoutGlobalGenerator) {
  facade().StartUp();
  EXPECT_TRUE(scene().findObjectsOfType<Shell::AppView>(true).empty());
}

}  // namespace
}  // namespace registry_test
