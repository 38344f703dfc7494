/*
 * Registers the classes that other managers build on: messages, the facade, the common bases, and
 * the thread manager with its job and report types. Facade calls go through an empty handle and
 * ask for the registry anew each time, so the handle holds no pointer that could go stale. Classes
 * are registered in order of derivation, from Base to Manager and View and then to ThreadManager.
 * Worker reports pass through MainThreadCallback, which posts them to the engine before the script
 * function runs.
 */
#include "scripting/api/bind_registry.h"

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/base.h"
#include "boot/message.h"
#include "boot/noti_data.h"
#include "boot/thread_event.h"
#include "boot/thread_manager.h"
#include "boot/view.h"
#include "platform/engine.h"
#include "platform/platform.h"
#include "scripting/lua/lua_binder.h"

namespace Shell {
namespace {

using ScriptApi::FacadeHandle;

// The look-up is made anew at each property read, so a manager that was removed or replaced in the
// registry is not served from a stored pointer here.
Manager* managerNamed(const std::string& name) { return AppFacade::Instance().GetManager<Manager>(name); }

// A script callback for the worker thread's reports: each report is posted to the main
// thread, and the function itself is let go there too, since Lua may only be touched on
// the thread that runs the frames.
class MainThreadCallback {
 public:
  // Must be called on the main thread, because the calling thread's id is recorded as the main
  // one; AddEvent does so from a script call. An empty function gives an empty event, so no report
  // is posted for it.
  static ThreadManager::SyncEvent wrap(std::function<void(NotiData)> fn) {
    if (!fn) return {};
    const std::thread::id main = std::this_thread::get_id();
    // The deleter runs on whichever thread drops the last reference. If that is the worker, the
    // delete is posted, because destroying fn_ may release a Lua function. On the main thread, or
    // with no platform installed to take the post, the object is deleted at once.
    std::shared_ptr<MainThreadCallback> holder(new MainThreadCallback(std::move(fn)), [main](MainThreadCallback* p) {
      if (std::this_thread::get_id() == main || !platform::installed())
        delete p;
      else
        platform::engine().post([p] { delete p; });
    });
    // The report is captured by value, since the reference may end before the posted job runs. The
    // captured holder keeps the function alive until then, even if the thread manager has already
    // dropped the event.
    return [holder](const NotiData& data) { platform::engine().post([holder, data] { holder->fn_(data); }); };
  }

 private:
  // Private, so that objects are made through wrap and get its deleter; std::make_shared could not
  // supply one.
  explicit MainThreadCallback(std::function<void(NotiData)> fn) : fn_(std::move(fn)) {}
  std::function<void(NotiData)> fn_;
};

std::string paramText(const std::any& v) { return BodyText(v); }

}  // namespace

void BindRegistryApi(Lua::LuaBinder& bind) {
  bind.class_<IMessage>("", "IMessage")
      .property("Name", [](IMessage& m) { return m.Name(); })
      .property("Body", [](IMessage& m) { return BodyText(m.Body()); })
      .property("Type", [](IMessage& m) { return m.Type(); })
      .method("ToString", &IMessage::ToString);

  // The second form of SendMessageCommand stores the body as a std::string inside std::any, so a
  // C++ receiver has to cast it to exactly that type.
  bind.class_<FacadeHandle>("", "AppFacade")
      .staticProperty("Instance", [] { return FacadeHandle{}; })
      .staticProperty("isStarted", [] { return AppFacade::isStarted; })
      .method(
          "GetManager",
          [](FacadeHandle&, std::string name) { return AppFacade::Instance().GetManager<platform::Component>(name); })
      .method("HasManager", [](FacadeHandle&, std::string name) { return AppFacade::Instance().HasManager(name); })
      .method("RemoveManager", [](FacadeHandle&, std::string name) { AppFacade::Instance().RemoveManager(name); })
      .method("HasCommand", [](FacadeHandle&, std::string name) { return AppFacade::Instance().HasCommand(name); })
      .method("RemoveCommand", [](FacadeHandle&, std::string name) { AppFacade::Instance().RemoveCommand(name); })
      .method("SendMessageCommand",
              [](FacadeHandle&, std::string name) { AppFacade::Instance().SendMessageCommand(name); })
      .method("SendMessageCommand",
              [](FacadeHandle&, std::string name, std::string body) {
                AppFacade::Instance().SendMessageCommand(name, std::any(std::move(body)));
              })
      .property("AppGameManager", [](FacadeHandle&) { return AppFacade::Instance().AppGameManager(); });

  // The manager accessors answer as Manager so that a manager whose own class is not
  // registered still crosses; a registered one shows its own class.
  bind.class_<Base, platform::Component>("", "Base")
      .property("facade", [](Base&) { return FacadeHandle{}; })
      .property("LuaManager", [](Base&) { return managerNamed(ManagerName::Lua); })
      .property("ResManager", [](Base&) { return managerNamed(ManagerName::Resource); })
      .property("NetManager", [](Base&) { return managerNamed(ManagerName::Network); })
      .property("SoundManager", [](Base&) { return managerNamed(ManagerName::Sound); })
      .property("TimerManager", [](Base&) { return managerNamed(ManagerName::Timer); })
      .property("ThreadManager", [](Base& b) { return b.ThreadManager(); })
      .property("ObjPoolManager", [](Base&) { return managerNamed(ManagerName::ObjectPool); })
      .property("PanelManager", [](Base&) { return managerNamed(ManagerName::Panel); })
      .property("BattleManager", [](Base&) { return managerNamed(ManagerName::Battle); })
      .property("SingletonManager", [](Base&) { return managerNamed(ManagerName::Singleton); })
      .property("SDKManager", [](Base&) { return managerNamed(ManagerName::SDK); })
      .property("UIEventManager", [](Base&) { return managerNamed(ManagerName::UIEvent); })
      .method("RegisterMessage",
              [](Base& b, View* view, std::vector<std::string> names) {
                // A null view is ignored here and in RemoveMessage, as both would dereference it.
                if (view) b.RegisterMessage(view->AsView(), names);
              })
      .method("RemoveMessage", [](Base& b, View* view, std::vector<std::string> names) {
        if (view) b.RemoveMessage(*view, names);
      });
  // Adds no members of its own, but gives derived managers a registered base and the accessors
  // above a class to answer with.
  bind.class_<Manager, Base>("", "Manager");
  bind.class_<View, Base>("", "View").method("OnMessage", [](View& v, IMessage& m) { v.OnMessage(m); });

  bind.class_<ThreadEvent>("Shell", "ThreadEvent")
      .constructor<>()
      .field("Key", &ThreadEvent::Key)
      .property("evParams",
                [](ThreadEvent& ev) {
                  // Builds a new list of texts in parameter order on every read. Editing that list
                  // does not alter the event; AddParam is the way to append to it.
                  std::vector<std::string> out;
                  for (const auto& p : ev.evParams) out.push_back(paramText(p));
                  return out;
                })
      .method("AddParam", [](ThreadEvent& ev, std::string p) { ev.evParams.emplace_back(std::move(p)); });
  bind.class_<NotiData>("Shell", "NotiData")
      .constructor<std::string>()
      .readonlyField("evName", &NotiData::evName)
      .property("evParam", [](NotiData& d) { return paramText(d.evParam); });

  bind.class_<ThreadManager, Manager>("Shell", "ThreadManager")
      .method("AddEvent", [](ThreadManager& tm, ThreadEvent ev, std::function<void(NotiData)> func) {
        // The event is taken by value, so an AddParam the script makes afterwards on its own event
        // does not change the job already queued. The function is wrapped before it is handed
        // over, so the worker never holds the bare script callback.
        tm.AddEvent(std::move(ev), MainThreadCallback::wrap(std::move(func)));
      });
}

}  // namespace Shell
