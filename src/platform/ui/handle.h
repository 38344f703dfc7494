// A handle to a scene object or component that reads as null once it was destroyed.
//
// Long-lived holders (controllers that outlive a frame) keep their objects and controls
// through this instead of raw pointers: the scene may destroy them at any time, and get()
// then answers null instead of a dangling pointer. The pointer get() returns is good for
// the current frame.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/component.h"
#include "platform/scene.h"

namespace platform {

template <class T>
class Handle {
  static_assert(std::is_base_of_v<Component, T> || std::is_same_v<GameObject, T>,
                "Handle holds a GameObject or a Component type");

 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) { reset(target); }

  void reset(T* target = nullptr) {
    raw_ = target;
    if (target)
      weak_ = target->weak();
    else
      weak_.reset();
  }
  T* get() const {
    if (!raw_ || weak_.expired() || raw_->destroyed()) return nullptr;
    return raw_;
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  T* raw_ = nullptr;
  std::weak_ptr<void> weak_;
};

}  // namespace platform
