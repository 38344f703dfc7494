/*
 * Keeps script listeners by event name in one static map of shared, read-only lists. Adding and
 * removing build a new vector and swap it into the map, while a running dispatch keeps the old one
 * alive through its shared pointer. The Add and Remove functions just forward to Register and
 * Delete.
 */
#include "widgets/event_dispatcher.h"

#include <algorithm>

namespace Bases {

namespace {

bool same(const EventDispatcher::Listener& a, const EventDispatcher::Listener& b) {
  // Settles the null cases before equals is called: two nulls are the same, a null and a function
  // are not.
  if (!a || !b) return a == b;
  return a->equals(*b);
}

}  // namespace

void EventDispatcher::AddEventListener(const std::string& type, const Listener& listener) {
  RegisterEventListener(type, listener);
}

void EventDispatcher::RegisterEventListener(const std::string& type, const Listener& listener) {
  if (!listener) return;
  if (!mEventListeners) mEventListeners.emplace();
  // Indexing creates a null list for a new name, which is why the list itself is tested below.
  ListenerList& list = (*mEventListeners)[type];
  if (list && std::any_of(list->begin(), list->end(), [&](const Listener& l) { return same(l, listener); })) return;
  // A fresh list, so a dispatch walking the old one keeps its own view.
  auto grown = list ? std::make_shared<std::vector<Listener>>(*list) : std::make_shared<std::vector<Listener>>();
  grown->push_back(listener);
  list = std::move(grown);
}

void EventDispatcher::RemoveEventListener(const std::string& type, const Listener& listener) {
  DeleteEventListener(type, listener);
}

void EventDispatcher::DeleteEventListener(const std::string& type, const Listener& listener) {
  if (!mEventListeners) return;
  auto it = mEventListeners->find(type);
  if (it == mEventListeners->end() || !it->second) return;
  auto kept = std::make_shared<std::vector<Listener>>();
  for (const Listener& l : *it->second)
    if (!same(l, listener)) kept->push_back(l);
  // Removing the last listener leaves an empty list under the name, so HasEventListener has to
  // test for emptiness as well.
  it->second = std::move(kept);
}

void EventDispatcher::RemoveEventListeners(const std::optional<std::string>& type) {
  if (type && mEventListeners) {
    mEventListeners->erase(*type);
  } else {
    mEventListeners.reset();
  }
}

void EventDispatcher::Dispatch(const std::string& type, const Shell::ScriptValue& o) {
  (void)o;
  if (!mEventListeners) return;
  // The iterator is not used once the calls begin, so a listener may erase this entry or drop the
  // whole map.
  auto it = mEventListeners->find(type);
  if (it == mEventListeners->end() || !it->second) return;
  // Hold this list: a listener may replace or drop it while we walk.
  const ListenerList list = it->second;
  const std::size_t count = list->size();
  for (std::size_t i = 0; i < count; ++i) {
    if ((*list)[i]) (*list)[i]->call({});
  }
}

bool EventDispatcher::HasEventListener(const std::string& type) {
  if (!mEventListeners) return false;
  auto it = mEventListeners->find(type);
  return it != mEventListeners->end() && it->second && !it->second->empty();
}

}  // namespace Bases
