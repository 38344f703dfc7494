// A control's event: a list of listeners called in the order they were added.
//
// invoke() calls the listeners present when it began, so a listener may add or remove
// listeners (of this event too) without disturbing the call in progress; the change takes
// effect from the next invoke(). An exception thrown by a listener ends the call and
// reaches the caller of invoke().
// Copying a control does not copy its listeners: they belong to whoever added them, so a
// copy starts with none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = std::uint64_t;

  Event() = default;
  Event(const Event&) {}
  Event& operator=(const Event&) { return *this; }
  Event(Event&&) noexcept = default;
  Event& operator=(Event&&) noexcept = default;

  // An empty function is ignored (id 0).
  ListenerId addListener(Listener listener) {
    if (!listener) return 0;
    const ListenerId id = ++lastId_;
    listeners_.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return id;
  }
  // False when no listener has that id.
  bool removeListener(ListenerId id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
      if (it->first == id) {
        listeners_.erase(it);
        return true;
      }
    }
    return false;
  }
  void removeAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  void invoke(Args... args) const {
    const auto snapshot = listeners_;
    for (const auto& entry : snapshot) (*entry.second)(args...);
  }

 private:
  std::vector<std::pair<ListenerId, std::shared_ptr<Listener>>> listeners_;
  ListenerId lastId_ = 0;
};

}  // namespace platform
