/*
 * Collects log lines into a bounded queue and hands out the object template that carries the
 * collector. The listener hooked up in awake appends under mutex_, the lock that lines() and
 * clear() also take. The template is shared by the whole process under a lock of its own.
 */
#include "services/log_viewer.h"

#include <stdexcept>

#include "platform/platform.h"

namespace Shell {

namespace {

std::mutex g_templateMutex;  // guards builtinTemplate()
// Callers hold g_templateMutex for as long as they use the returned reference, because it points
// at the shared value itself.
std::optional<platform::ObjectDesc>& builtinTemplate() {
  static std::optional<platform::ObjectDesc> desc = LogViewer::DefaultTemplate();
  return desc;
}

}  // namespace

LogViewer::~LogViewer() { stopListening(); }

std::vector<LogViewer::Line> LogViewer::lines() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

void LogViewer::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

void LogViewer::awake() {
  if (!platform::installed() || !platform::services().log) return;
  sink_ = platform::services().log;
  listener_ = sink_->addListener([this](platform::LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    // With maxLines 3, a fourth line pushes out the first.
    lines_.push_back({level, std::string(line)});
    while (lines_.size() > maxLines) lines_.pop_front();
  });
}

void LogViewer::onDestroy() { stopListening(); }

// Runs from both onDestroy and the destructor; the cleared fields make the second run do nothing.
// Don't hold mutex_ here: removeListener waits for a running listener, which may itself be waiting
// for that lock.
void LogViewer::stopListening() {
  // Once removeListener returns the listener no longer runs, so `this` is safe to free.
  if (sink_ && listener_) sink_->removeListener(listener_);
  sink_ = nullptr;
  listener_ = 0;
}

void LogViewer::Register(platform::ComponentFactory& factory) {
  factory.add<LogViewer>(ComponentType, [](LogViewer& viewer, const platform::ComponentProps& props) {
    const int max = props.getInt("maxLines", static_cast<int>(kDefaultMaxLines));
    // Checked before the cast, since -1 would become a huge size_t and the queue would never be
    // trimmed.
    if (max <= 0) throw std::invalid_argument("LogViewer: \"maxLines\" must be above 0");
    viewer.maxLines = static_cast<std::size_t>(max);
  });
}

platform::ObjectDesc LogViewer::DefaultTemplate() {
  platform::ObjectDesc desc;
  desc.name = TemplateName;
  desc.components.push_back({ComponentType, {}});
  return desc;
}

std::optional<platform::ObjectDesc> LogViewer::LoadTemplate() {
  platform::ComponentFactory& factory = platform::ComponentFactory::global();
  // The check keeps repeated loads from adding the type twice.
  if (!factory.contains(ComponentType)) Register(factory);
  std::lock_guard lock(g_templateMutex);
  return builtinTemplate();
}

void LogViewer::SetTemplate(std::optional<platform::ObjectDesc> desc) {
  std::lock_guard lock(g_templateMutex);
  builtinTemplate() = std::move(desc);
}

}  // namespace Shell
