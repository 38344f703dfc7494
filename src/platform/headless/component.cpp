/*
 * Gives components their way into the engine: switching on and off, delayed calls and tasks.
 * Requests travel from the owning object through its scene to the engine, which keeps the actual
 * records. Scheduling a call or starting a task without an object throws, while cancelling,
 * stopping and querying then quietly do nothing or answer false.
 */
#include "platform/component.h"

#include <stdexcept>

#include "platform/headless/engine_internal.h"
#include "platform/transform.h"

namespace platform {

Component::~Component() = default;

Transform& Component::transform() const {
  if (!gameObject_) throw std::logic_error("component has no object (destroyed)");
  return gameObject_->transform();
}

Engine& Component::engine() const {
  if (!gameObject_) throw std::logic_error("component has no object (destroyed)");
  return gameObject_->scene().engine();
}

void Component::setEnabled(bool enabled) {
  // Setting the same value again returns here, so the callbacks fire on real changes only.
  if (enabled == enabled_ || destroyed_) return;
  enabled_ = enabled;
  noteSubtreeEdit(gameObject_);
  if (!gameObject_ || !gameObject_->live() || !awoken_) return;
  // The callback may drop the last outside reference to this component, and describe() still needs
  // it afterwards.
  auto keep = shared_from_this();
  // Fetched before the callback, because engine() throws once the component has lost its object.
  Engine& e = engine();
  try {
    if (enabled)
      onEnable();
    else
      onDisable();
  } catch (...) {
    e.reportCallbackError(describe(enabled ? "OnEnable" : "OnDisable", *this));
  }
}

bool Component::isActiveAndEnabled() const { return ComponentAccess::canRun(*this); }

void Component::invoke(const std::string& name, double delaySeconds, std::function<void()> fn) {
  engine().impl_->addInvoke(*this, name, delaySeconds, 0, std::move(fn));
}

void Component::invokeRepeating(const std::string& name, double delaySeconds, double rateSeconds,
                                std::function<void()> fn) {
  // addInvoke() takes a rate of 0 to mean a single call, so a repeating one must have a positive
  // rate.
  if (!(rateSeconds > 0)) throw std::invalid_argument("invokeRepeating: the rate must be positive");
  engine().impl_->addInvoke(*this, name, delaySeconds, rateSeconds, std::move(fn));
}

void Component::cancelInvoke(const std::string& name) {
  if (gameObject_) engine().impl_->cancelInvokes(*this, &name);
}

void Component::cancelInvoke() {
  // A null name matches this component's calls under every name.
  if (gameObject_) engine().impl_->cancelInvokes(*this, nullptr);
}

bool Component::isInvoking(const std::string& name) const {
  return gameObject_ && engine().impl_->hasInvoke(*this, &name);
}

bool Component::isInvoking() const { return gameObject_ && engine().impl_->hasInvoke(*this, nullptr); }

TaskHandle Component::startTask(Task task) { return engine().startTask(std::move(task), this); }

void Component::stopAllTasks() {
  if (gameObject_) engine().stopTasks(*this);
}

}  // namespace platform
