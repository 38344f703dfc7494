// LogViewer: the desktop stand-in for the in-game log viewer.
//
// A component that keeps the latest log lines it hears through a listener on the platform's
// log sink (from its creation to its destruction), for a tester to page through. The shell
// attaches it from its built-in template "Reporter" (Util::CheckShowReport); the template
// holds one object of that name with a "LogViewer" component. The lines may arrive on any
// thread; lines() copies them under the lock.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/log_sink.h"
#include "platform/object_desc.h"

namespace platform {
class ComponentFactory;
}

namespace Shell {

class LogViewer : public platform::Component {
 public:
  struct Line {
    platform::LogLevel level;
    std::string text;
    bool operator==(const Line&) const = default;
  };

  static inline const std::string TemplateName = "Reporter";
  static inline const std::string ComponentType = "LogViewer";
  static constexpr std::size_t kDefaultMaxLines = 1000;

  // Kept alive across scene loads; the scene model has no scene loading, so this only
  // records the request.
  bool dontDestroyOnLoad = false;
  // The oldest lines go once there are more than this (property "maxLines"); set it
  // before the component wakes.
  std::size_t maxLines = kDefaultMaxLines;

  ~LogViewer() override;

  std::vector<Line> lines() const;
  void clear();

  // Adds the "LogViewer" type (property "maxLines") to the factory.
  static void Register(platform::ComponentFactory& factory);
  // The built-in template, or nullopt when the build has none. Registers the component
  // type in the global factory first.
  static std::optional<platform::ObjectDesc> LoadTemplate();
  // Replaces the built-in template; nullopt removes it (a build without the viewer).
  static void SetTemplate(std::optional<platform::ObjectDesc> desc);
  // The template the shell ships: "Reporter" with one LogViewer.
  static platform::ObjectDesc DefaultTemplate();

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  void stopListening();

  mutable std::mutex mutex_;  // guards lines_ (the listener runs on the logging thread)
  std::deque<Line> lines_;
  platform::LogSink* sink_ = nullptr;
  platform::LogSink::ListenerId listener_ = 0;
};

}  // namespace Shell
