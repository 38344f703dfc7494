/*
 * Holds a scene's tree of objects and decides when their components get Awake, OnEnable, OnDisable
 * and OnDestroy. Ownership runs downwards: a parent's child list, or the scene's root list, holds
 * shared pointers, while parent_ is a plain back pointer. Edits that may switch an object on or
 * off compare live() before and after, then hand the subtree to activateTree or deactivateTree.
 * Destruction is queued for processPendingDestroys or done at once, through the same teardown.
 * Callbacks may change the tree during a walk, so walks that run them use copied lists and check
 * state again.
 */
#include "platform/scene.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/headless/engine_internal.h"
#include "platform/headless/scene_data.h"
#include "platform/object_desc.h"
#include "platform/transform.h"

namespace platform {

namespace {

// The numbers have gaps (3, 6 and 7 are absent), so lookups compare the layer field and must not
// use a layer as an index into the table.
struct LayerName {
  int layer;
  std::string_view name;
};

// The fixed layer table (see scene.h).
constexpr std::array<LayerName, 7> kLayers{{
    {0, "Default"},
    {1, "TransparentFX"},
    {2, "Ignore Raycast"},
    {4, "Water"},
    {5, "UI"},
    {8, "Forward"},
    {9, "Battle"},
}};

// The parts are views into `path`, so its characters must outlive them. Empty pieces are kept:
// "a//b" gives "a", "", "b", and an empty path gives one empty part, so callers may read parts[0]
// unchecked.
std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t slash = path.find('/', begin);
    parts.push_back(path.substr(begin, slash == std::string_view::npos ? std::string_view::npos : slash - begin));
    if (slash == std::string_view::npos) return parts;
    begin = slash + 1;
  }
}

// Follows `parts` from `from` through direct children (active ones only unless
// includeInactive), trying every child of a matching name.
GameObject* followPath(const GameObject& from, const std::vector<std::string_view>& parts, std::size_t index,
                       bool includeInactive) {
  // With no parts left, the object reached is itself the match; a caller that has already matched
  // parts[0] therefore starts at index 1.
  if (index == parts.size()) return const_cast<GameObject*>(&from);
  // An empty part matches nothing, so "a/" and "a//b" fail even if some child has an empty name.
  if (parts[index].empty()) return nullptr;
  for (GameObject* child : from.children()) {
    if (child->name() != parts[index] || (!includeInactive && !child->activeSelf())) continue;
    // A failed descent moves on to the next sibling: for "A/B" with two children named A, the
    // second is found when only it has a B.
    if (GameObject* hit = followPath(*child, parts, index + 1, includeInactive)) return hit;
  }
  return nullptr;
}

// Lists parents before their descendants. The shared pointers keep the nodes alive while teardown
// callbacks run and after the links between them are cut.
void collectSubtree(const std::shared_ptr<GameObject>& root, std::vector<std::shared_ptr<GameObject>>& out) {
  out.push_back(root);
  for (GameObject* child : root->children()) collectSubtree(child->weak().lock(), out);
}

}  // namespace

// The match is exact, including case. Unknown names give -1, which instantiate turns into an
// exception.
int layerFromName(std::string_view name) {
  for (const auto& l : kLayers)
    if (l.name == name) return l.layer;
  return -1;
}

// Gives an empty string for a number outside the table, such as 3, even though setLayer accepts
// it.
std::string layerToName(int layer) {
  for (const auto& l : kLayers)
    if (l.layer == layer) return std::string(l.name);
  return {};
}

// An object that was not part of the copied tree maps to itself, so a clone's reference to
// something outside the tree keeps pointing there. Null comes back as null.
GameObject* CloneMap::object(const GameObject* original) const {
  auto it = objects.find(original);
  return it == objects.end() ? const_cast<GameObject*>(original) : it->second;
}

// ---------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(Scene& scene, std::string name, Key)
    : d_(std::make_unique<Data>(*this, scene, std::move(name))) {}

// Defaulted here because deleting d_ needs Data to be a complete type.
GameObject::~GameObject() = default;

Scene& GameObject::scene() const { return *d_->scene_; }
const std::string& GameObject::name() const { return d_->name_; }
void GameObject::setName(std::string name) { d_->name_ = std::move(name); }
const std::string& GameObject::tag() const { return d_->tag_; }
void GameObject::setTag(std::string tag) { d_->tag_ = std::move(tag); }
bool GameObject::compareTag(std::string_view tag) const { return d_->tag_ == tag; }
int GameObject::layer() const { return d_->layer_; }
bool GameObject::activeSelf() const { return d_->activeSelf_; }
bool GameObject::destroyPending() const { return d_->destroyPending_; }
bool GameObject::destroyed() const { return d_->destroyed_; }
GameObject* GameObject::parent() const { return d_->parent_; }
std::size_t GameObject::childCount() const { return d_->children_.size(); }
Transform& GameObject::transform() { return d_->transform_; }
const Transform& GameObject::transform() const { return d_->transform_; }
// Null until addRectTransform has been called.
RectTransform* GameObject::rectTransform() const { return d_->rect_.get(); }
const std::vector<std::shared_ptr<Component>>& GameObject::components() const { return d_->components_; }

// Accepts 0 to 31, a wider range than the named layers.
void GameObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::invalid_argument("layer out of range: " + std::to_string(layer));
  setPlacedOn(this, d_->layer_, layer);
}

// One inactive ancestor is enough to make this false. Unlike live(), it ignores building_, so it
// can be true for a tree still being instantiated.
bool GameObject::activeInHierarchy() const {
  if (d_->destroyed_) return false;
  for (const GameObject* o = this; o; o = o->d_->parent_)
    if (!o->d_->activeSelf_) return false;
  return true;
}

// The test that decides whether lifecycle callbacks run. instantiate sets building_ on the root of
// the new tree only; walking up through the parents extends it to everything below.
bool GameObject::live() const {
  if (d_->destroyed_) return false;
  for (const GameObject* o = this; o; o = o->d_->parent_)
    if (!o->d_->activeSelf_ || o->d_->building_) return false;
  return true;
}

void GameObject::setActive(bool active) {
  if (active == d_->activeSelf_ || d_->destroyed_) return;
  // An inactive object has nothing placed, so the edit is its parent's subtree's.
  noteSubtreeEdit(d_->parent_);
  // Only a change in live() matters. Under an inactive parent both values are false, so the flag
  // is stored and no callback runs until the parent is activated.
  const bool before = live();
  d_->activeSelf_ = active;
  const bool after = live();
  if (before == after) return;
  // A callback may remove this object from its owner's list; this reference keeps it alive until
  // the walk returns.
  auto keep = shared_from_this();
  if (after)
    d_->scene_->activateTree(*this);
  else
    d_->scene_->deactivateTree(*this);
}

GameObject* GameObject::child(std::size_t index) const {
  return index < d_->children_.size() ? d_->children_[index].get() : nullptr;
}

// A snapshot: the loop over it survives changes to the child list, but the plain pointers do not
// keep the children alive.
std::vector<GameObject*> GameObject::children() const {
  std::vector<GameObject*> out;
  out.reserve(d_->children_.size());
  for (const auto& c : d_->children_) out.push_back(c.get());
  return out;
}

// An object counts as a child of itself, which is how setParent refuses to parent an object to
// itself as well as to a descendant.
bool GameObject::isChildOf(const GameObject& ancestor) const {
  for (const GameObject* o = this; o; o = o->d_->parent_)
    if (o == &ancestor) return true;
  return false;
}

// The caller must hold a shared pointer, since the erase may drop the last owner. Afterwards the
// object is in no list, not even the roots, until the caller inserts it or discards it.
void GameObject::detachFromParent() {
  notePlacementEdit();
  // Has to come before parent_ is cleared, because siblingsOf picks the list from parent_.
  auto& siblings = d_->scene_->siblingsOf(*this);
  std::erase_if(siblings, [this](const auto& p) { return p.get() == this; });
  d_->parent_ = nullptr;
}

// The checks come before any relinking, so a throw leaves the object under its old parent. Passing
// null makes it a root, and passing the current parent keeps its sibling position.
void GameObject::setParent(GameObject* parent, bool worldPositionStays) {
  notePlacementEdit();
  if (d_->destroyed_) throw std::invalid_argument("setParent on destroyed object '" + d_->name_ + "'");
  if (parent == d_->parent_) return;
  if (parent && parent->d_->destroyed_)
    throw std::invalid_argument("cannot parent '" + d_->name_ + "' to destroyed object '" + parent->d_->name_ + "'");
  if (parent && parent->isChildOf(*this))
    throw std::invalid_argument("cannot parent '" + d_->name_ + "' to its own descendant '" + parent->d_->name_ + "'");
  if (parent && parent->d_->scene_ != d_->scene_) throw std::invalid_argument("cannot parent across scenes");

  // World values and liveness are read while the old parent is still linked; after the detach they
  // would describe the object without it.
  const Vector3 worldPosition = d_->transform_.position();
  const Vector3 worldScale = d_->transform_.lossyScale();
  const bool wasLive = live();

  // Keeps the object alive between leaving the old list and entering the new one.
  auto self = shared_from_this();
  detachFromParent();
  d_->parent_ = parent;
  d_->scene_->siblingsOf(*this).push_back(self);

  if (worldPositionStays) {
    // Divides the old world scale by the new parent's: world 6 under a parent of 2 gives local 3.
    // Where the parent's scale is 0 on an axis, the local scale there stays as it was.
    const Vector3 ps = parent ? parent->d_->transform_.lossyScale() : Vector3::one();
    auto div = [](float v, float s, float fallback) { return s != 0 ? v / s : fallback; };
    d_->transform_.localScale_ = {div(worldScale.x, ps.x, d_->transform_.localScale_.x),
                                  div(worldScale.y, ps.y, d_->transform_.localScale_.y),
                                  div(worldScale.z, ps.z, d_->transform_.localScale_.z)};
    d_->transform_.setPosition(worldPosition);
  }

  // Moving between two live parents leaves the value unchanged and runs no callbacks; only
  // crossing between live and not live does.
  const bool isLive = live();
  if (wasLive != isLive) {
    if (isLive)
      d_->scene_->activateTree(*this);
    else
      d_->scene_->deactivateTree(*this);
  }
}

// The position in the parent's list, or among the roots. Gives -1 if the object is not in the
// list, as between a detach and a reinsert.
int GameObject::siblingIndex() const {
  const auto& siblings = d_->scene_->siblingsOf(*this);
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

void GameObject::setSiblingIndex(int index) {
  notePlacementEdit();
  auto& siblings = d_->scene_->siblingsOf(*this);
  const int current = siblingIndex();
  if (current < 0) return;
  // A copy of the pointer, not a reference, so the object survives the erase below.
  auto self = siblings[current];
  siblings.erase(siblings.begin() + current);
  // Clamped after the removal, so the size is that of the other siblings. With four siblings three
  // remain: 3 puts the object last, 9 becomes 3, and -1 becomes 0.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, self);
}

// The size is one past the last valid position; the clamp in setSiblingIndex brings it down.
void GameObject::setAsLastSibling() { setSiblingIndex(static_cast<int>(d_->scene_->siblingsOf(*this).size())); }

// An empty path means this object; split, it would be one empty part and match nothing. Inactive
// children are searched too, unlike in Scene::find.
GameObject* GameObject::findChild(std::string_view path) const {
  if (path.empty()) return const_cast<GameObject*>(this);
  return followPath(*this, splitPath(path), 0, true);
}

// Root name first and no leading slash. Names need not be unique, so two objects can share a path.
std::string GameObject::path() const {
  std::string out = d_->name_;
  for (const GameObject* o = d_->parent_; o; o = o->d_->parent_) out = o->d_->name_ + "/" + out;
  return out;
}

// Calling it again returns the existing rect with its values untouched.
RectTransform& GameObject::addRectTransform() {
  if (!d_->rect_) {
    notePlacementEdit();
    const Vector3 local = d_->transform_.localPosition_;
    d_->rect_.reset(new RectTransform(*this));
    // Keep the object where it was: the anchored position takes over local x and y.
    d_->rect_->anchoredPosition_ = local.xy() - d_->rect_->anchorReference();
  }
  return *d_->rect_;
}

// The object must not be destroyed or in teardown, and the component must be unowned. The attach
// callback runs at once, but Awake and OnEnable need a live object; otherwise they wait for
// activateTree.
Component* GameObject::attachComponent(std::shared_ptr<Component> component) {
  if (!component) throw std::invalid_argument("attachComponent: null component");
  if (d_->destroyed_ || d_->destroying_)
    throw std::logic_error("cannot add a component to destroyed object '" + d_->name_ + "'");
  if (component->gameObject_ || component->destroyed_) throw std::logic_error("component already belongs to an object");
  Component* raw = component.get();
  raw->gameObject_ = this;
  d_->components_.push_back(std::move(component));
  notePlacementEdit();
  Engine& engine = d_->scene_->engine();
  engine.impl_->call("attach", *raw, [&] { ComponentAccess::attached(*raw); });
  if (live()) {
    auto keep = raw->shared_from_this();
    // Set before the call, so that an activation started from inside Awake does not run Awake a
    // second time.
    raw->awoken_ = true;
    engine.impl_->call("Awake", *raw, [&] { ComponentAccess::awake(*raw); });
    // Awake may have disabled or destroyed the component or deactivated the object, so all three
    // are checked again.
    if (raw->enabled_ && !raw->destroyed_ && live())
      engine.impl_->call("OnEnable", *raw, [&] { ComponentAccess::onEnable(*raw); });
  }
  return raw;
}

// Delivers to inactive objects and disabled components as well. A receiver that throws is reported
// and the remaining ones still get the message.
bool GameObject::sendMessage(const std::string& method, const std::string& text) {
  bool handled = false;
  auto keep = shared_from_this();
  for (const auto& c : std::vector(d_->components_)) {
    if (c->destroyed_) continue;
    try {
      // The call stands on the left of || so that it runs even after an earlier component has
      // handled the message.
      handled = c->onMessage(method, text) || handled;
    } catch (...) {
      handled = true;  // it had a receiver, which failed
      d_->scene_->engine().reportCallbackError(describe(("message " + method).c_str(), *c));
    }
  }
  return handled;
}

// ---------------------------------------------------------------------------------------
// Scene

Scene::Scene(Engine& engine) : d_(std::make_unique<Data>(engine)) {}

Engine& Scene::engine() const { return *d_->engine_; }

// Walks a copy because discardTree erases from the root list.
Scene::~Scene() {
  // Whatever is left goes without callbacks; anyone still holding an object sees it destroyed.
  for (const auto& root : std::vector(d_->roots_)) discardTree(*root);
}

// The one place that maps an object to the list owning it. The answer follows the current parent_,
// so a reference fetched before a parent change names the old list.
std::vector<std::shared_ptr<GameObject>>& Scene::siblingsOf(const GameObject& object) {
  return object.d_->parent_ ? object.d_->parent_->d_->children_ : d_->roots_;
}

std::shared_ptr<GameObject> Scene::makeObject(std::string name, GameObject* parent) {
  if (parent && parent->d_->destroyed_)
    throw std::invalid_argument("cannot create '" + name + "' under destroyed object '" + parent->d_->name_ + "'");
  auto object = std::make_shared<GameObject>(*this, std::move(name), GameObject::Key{});
  // parent_ is set first because siblingsOf reads it to choose the list that will own the object.
  object->d_->parent_ = parent;
  siblingsOf(*object).push_back(object);
  notePlacementEdit();
  return object;
}

// The returned pointer does not own the object; the parent's list or the root list does. A new
// object has no components, so there is no callback to run.
GameObject* Scene::createObject(std::string name, GameObject* parent) {
  return makeObject(std::move(name), parent).get();
}

// Runs an object's own components before its children. Awake runs once per component, guarded by
// awoken_, while OnEnable runs on each activation if the component is enabled.
void Scene::activateTree(GameObject& root) {
  if (!root.live()) return;
  auto keep = root.shared_from_this();
  auto& impl = *d_->engine_->impl_;
  for (const auto& c : std::vector(root.d_->components_)) {
    // An earlier callback in this loop may have destroyed this component or switched the object
    // off.
    if (c->destroyed_ || !root.live()) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      impl.call("Awake", *c, [&] { ComponentAccess::awake(*c); });
    }
    if (c->enabled_ && !c->destroyed_ && root.live()) impl.call("OnEnable", *c, [&] { ComponentAccess::onEnable(*c); });
  }
  // Skips children that a callback has moved elsewhere or deactivated since the list was copied.
  for (const auto& child : std::vector(root.d_->children_))
    if (child->d_->parent_ == &root && child->d_->activeSelf_) activateTree(*child);
}

// Called once the subtree has stopped being live, so it cannot test live() itself. Tasks are
// stopped for disabled components too, though those get no OnDisable.
void Scene::deactivateTree(GameObject& root) {
  auto keep = root.shared_from_this();
  auto& impl = *d_->engine_->impl_;
  for (const auto& c : std::vector(root.d_->components_)) {
    if (c->destroyed_) continue;
    if (c->enabled_ && c->awoken_) impl.call("OnDisable", *c, [&] { ComponentAccess::onDisable(*c); });
    d_->engine_->stopTasks(*c);
  }
  // A child inactive in its own right was not live before either, so it must not get a second
  // OnDisable.
  for (const auto& child : std::vector(root.d_->children_))
    if (child->d_->parent_ == &root && child->d_->activeSelf_) deactivateTree(*child);
}

// Only queues the object, which stays usable until processPendingDestroys. The flag keeps it from
// being queued twice, and the weak pointer lets it go earlier by another route.
void Scene::destroy(GameObject* object) {
  if (!object || object->d_->destroyed_ || object->d_->destroyPending_ || object->d_->destroying_) return;
  object->d_->destroyPending_ = true;
  d_->pendingObjects_.push_back(object->weak());
}

void Scene::destroy(Component* component) {
  if (!component || component->destroyed_ || component->destroyPending_) return;
  component->destroyPending_ = true;
  d_->pendingComponents_.push_back(component->weak());
}

// Ignores destroyPending_, so a queued object can be destroyed early; the queue later skips it
// because destroyed_ is set.
void Scene::destroyImmediate(GameObject* object) {
  if (!object || object->d_->destroyed_ || object->d_->destroying_) return;
  destroyNow(*object);
}

void Scene::destroyImmediate(Component* component) {
  if (!component || component->destroyed_) return;
  destroyComponentNow(*component);
}

// Loops until both queues are empty, since callbacks may queue more. Each batch is moved out first
// so those additions do not disturb the iteration. Components go before objects in a round.
void Scene::processPendingDestroys() {
  while (!d_->pendingObjects_.empty() || !d_->pendingComponents_.empty()) {
    auto components = std::move(d_->pendingComponents_);
    d_->pendingComponents_.clear();
    for (const auto& weak : components)
      if (auto c = weak.lock(); c && !c->destroyed_) destroyComponentNow(*c);
    auto objects = std::move(d_->pendingObjects_);
    d_->pendingObjects_.clear();
    for (const auto& weak : objects)
      if (auto o = weak.lock(); o && !o->d_->destroyed_ && !o->d_->destroying_) destroyNow(*o);
  }
}

// Takes the front root again each time instead of iterating, so roots created by callbacks are
// removed as well.
void Scene::destroyAll() {
  while (!d_->roots_.empty()) {
    auto root = d_->roots_.front();
    if (root->d_->destroying_) {  // asked for from one of its own callbacks; drop it quietly
      discardTree(*root);
      continue;
    }
    destroyNow(*root);
  }
  d_->pendingObjects_.clear();
  d_->pendingComponents_.clear();
}

// Works in passes over the whole subtree: mark, then OnDisable, then OnDestroy, then unlink.
// During the callbacks parents and children are therefore still linked.
void Scene::destroyNow(GameObject& object) {
  std::vector<std::shared_ptr<GameObject>> nodes;
  collectSubtree(object.shared_from_this(), nodes);
  std::vector<bool> wasLive;
  for (const auto& n : nodes) {
    // Recorded up front because an OnDisable callback may change what live() returns for nodes
    // still to come.
    wasLive.push_back(n->live());
    n->d_->destroying_ = true;
  }
  auto& impl = *d_->engine_->impl_;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!wasLive[i]) continue;
    for (const auto& c : std::vector(nodes[i]->d_->components_))
      if (!c->destroyed_ && c->enabled_ && c->awoken_) {
        // Recorded before the call, so that if a callback destroys this component,
        // destroyComponentNow does not send OnDisable again.
        d_->disabledByDestroy_.insert(c.get());
        impl.call("OnDisable", *c, [&] { ComponentAccess::onDisable(*c); });
      }
  }
  for (const auto& n : nodes) {
    for (const auto& c : std::vector(n->d_->components_)) {
      if (c->destroyed_) continue;
      // Depends on awoken_ and not on liveness: a component on a now inactive object still gets
      // OnDestroy, one that never woke does not.
      if (c->awoken_) impl.call("OnDestroy", *c, [&] { ComponentAccess::onDestroy(*c); });
      d_->engine_->stopTasks(*c);
      impl.cancelInvokes(*c, nullptr);
      c->destroyed_ = true;
    }
  }
  // The set holds plain pointers; one left behind could match a later component allocated at the
  // same address.
  for (const auto& n : nodes)
    for (const auto& c : n->d_->components_) d_->disabledByDestroy_.erase(c.get());
  // A callback that calls destroyAll may already have discarded this tree.
  if (!object.d_->destroyed_) discardTree(object);
}

void Scene::destroyComponentNow(Component& component) {
  // Erasing the component from its owner's list may drop the last other reference.
  auto keep = component.shared_from_this();
  GameObject* owner = component.gameObject_;
  auto& impl = *d_->engine_->impl_;
  // A sibling destroyed while its object is being destroyed may have had its OnDisable
  // from that already.
  const bool disabled = d_->disabledByDestroy_.erase(&component) != 0;
  if (!disabled && owner && owner->live() && component.enabled_ && component.awoken_)
    impl.call("OnDisable", component, [&] { ComponentAccess::onDisable(component); });
  // OnDisable may itself have destroyed this component, in which case the nested call has done the
  // rest.
  if (component.destroyed_) return;
  if (component.awoken_) impl.call("OnDestroy", component, [&] { ComponentAccess::onDestroy(component); });
  d_->engine_->stopTasks(component);
  impl.cancelInvokes(component, nullptr);
  component.destroyed_ = true;
  if (owner) std::erase_if(owner->d_->components_, [&](const auto& c) { return c.get() == &component; });
  notePlacementEdit();
  // Cleared last, so OnDisable and OnDestroy can still reach the owner.
  component.gameObject_ = nullptr;
}

// Unlinks a tree and marks it destroyed without any callback.
void Scene::discardTree(GameObject& root) {
  // Detaching removes the list's reference to the root, so one is held here first.
  auto keep = root.shared_from_this();
  root.detachFromParent();
  std::vector<std::shared_ptr<GameObject>> nodes;
  collectSubtree(keep, nodes);
  for (const auto& n : nodes) {
    n->d_->destroyed_ = true;
    n->d_->destroying_ = false;
    for (const auto& c : n->d_->components_) {
      c->destroyed_ = true;
      c->gameObject_ = nullptr;
    }
    n->d_->components_.clear();
  }
  // `nodes` still owns the objects, so clearing the child lists frees none of them mid-loop. An
  // object held elsewhere is left with no parent, children or components.
  for (const auto& n : nodes) {
    n->d_->children_.clear();
    n->d_->parent_ = nullptr;
  }
}

// A leading slash ties the first part to a root; without it the path may start at any depth.
// Inactive objects are skipped together with everything below them.
GameObject* Scene::find(std::string_view nameOrPath) const {
  if (nameOrPath.empty()) return nullptr;
  if (nameOrPath.front() == '/') {
    const auto parts = splitPath(nameOrPath.substr(1));
    for (const auto& root : d_->roots_) {
      if (root->name() != parts[0] || !root->activeSelf()) continue;
      if (GameObject* hit = followPath(*root, parts, 1, false)) return hit;
    }
    return nullptr;
  }
  const auto parts = splitPath(nameOrPath);
  GameObject* found = nullptr;
  struct Walk {
    static bool run(const GameObject& o, const std::vector<std::string_view>& parts, GameObject*& found) {
      if (!o.activeSelf()) return false;
      if (o.name() == parts[0]) {
        // A name match whose remaining path fails does not end the search. With A/A/B and the path
        // "A/B", the outer A has no child B, so the walk goes on and succeeds at the inner A.
        if ((found = followPath(o, parts, 1, false))) return true;
      }
      for (GameObject* c : o.children())
        if (run(*c, parts, found)) return true;
      return false;
    }
  };
  for (const auto& root : d_->roots_)
    if (Walk::run(*root, parts, found)) return found;
  return nullptr;
}

// Returns the first match with parents visited before children. The walk still runs to the end;
// later matches are ignored.
GameObject* Scene::findWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  forEachObject(
      [&](const GameObject& o) {
        if (!found && o.compareTag(tag)) found = const_cast<GameObject*>(&o);
      },
      false);
  return found;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  forEachObject(
      [&](const GameObject& o) {
        if (o.compareTag(tag)) out.push_back(const_cast<GameObject*>(&o));
      },
      false);
  return out;
}

// Iterates the actual child lists, so `fn` must not add, remove or reparent objects. Without
// includeInactive, an inactive object hides its whole subtree.
void Scene::forEachObject(const std::function<void(const GameObject&)>& fn, bool includeInactive) const {
  struct Walk {
    static void run(const GameObject& o, const std::function<void(const GameObject&)>& f, bool inactive) {
      if (!inactive && !o.activeSelf()) return;
      f(o);
      for (const auto& c : o.d_->children_) run(*c, f, inactive);
    }
  };
  for (const auto& root : d_->roots_) Walk::run(*root, fn, includeInactive);
}

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  for (const auto& r : d_->roots_) out.push_back(r.get());
  return out;
}

// Stopping at inactive or building objects on the way down gives the same rule as live() without
// walking up from each object. Disabled components are included, and the shared pointers keep the
// results alive.
std::vector<std::shared_ptr<Component>> Scene::liveComponents() const {
  std::vector<std::shared_ptr<Component>> out;
  struct Walk {
    static void run(const GameObject& o, std::vector<std::shared_ptr<Component>>& out) {
      if (!o.activeSelf() || o.d_->building_) return;
      out.insert(out.end(), o.d_->components_.begin(), o.d_->components_.end());
      for (const auto& c : o.d_->children_) run(*c, out);
    }
  };
  for (const auto& r : d_->roots_) Walk::run(*r, out);
  return out;
}

// ---- instantiate ----

GameObject* Scene::instantiate(const ObjectDesc& desc, GameObject* parent, const ComponentFactory* factory) {
  if (!factory) factory = &ComponentFactory::global();

  // Creates the objects parent first and remembers which description each came from, so components
  // can be added in a second pass.
  struct Builder {
    Scene& scene;
    const ComponentFactory& factory;
    std::vector<std::pair<GameObject*, const ObjectDesc*>> made;

    GameObject* build(const ObjectDesc& d, GameObject* parent, bool root) {
      auto o = scene.makeObject(d.name, parent);
      // Keeps live() false for the whole tree, so attachComponent runs no Awake on a half-built
      // one.
      if (root) o->d_->building_ = true;
      // Recorded before the layer check can throw, so the handler below can find the root.
      made.emplace_back(o.get(), &d);
      o->d_->tag_ = d.tag;
      const int layer = layerFromName(d.layer);
      if (layer < 0) throw std::runtime_error("unknown layer '" + d.layer + "' on object '" + o->path() + "'");
      o->d_->layer_ = layer;
      o->d_->activeSelf_ = d.active;
      o->d_->transform_.localPosition_ = d.transform.localPosition;
      o->d_->transform_.localScale_ = d.transform.localScale;
      o->d_->transform_.localEuler_ = d.transform.localEulerAngles;
      if (d.rect) {
        RectTransform& r = o->addRectTransform();
        r.setAnchorMin(d.rect->anchorMin);
        r.setAnchorMax(d.rect->anchorMax);
        r.setPivot(d.rect->pivot);
        r.setSizeDelta(d.rect->sizeDelta);
        r.setAnchoredPosition(d.rect->anchoredPosition);
      }
      for (const auto& child : d.children) build(child, o.get(), false);
      return o.get();
    }
  } builder{*this, *factory, {}};

  GameObject* root = nullptr;
  try {
    root = builder.build(desc, parent, true);
    // Components after the whole tree exists, so a configure step can look up its children.
    for (auto& [object, d] : builder.made)
      for (const auto& c : d->components) factory->create(*object, c);
  } catch (...) {
    // `root` is still null if build threw, but the first recorded entry is the tree's root.
    if (!builder.made.empty()) discardTree(*builder.made.front().first);
    throw;
  }
  // Must be cleared first, since activateTree returns at once for an object that is not live.
  // Under an inactive parent it still does, and Awake waits for the parent.
  root->d_->building_ = false;
  activateTree(*root);
  return root;
}

GameObject* Scene::instantiate(const GameObject& original, GameObject* parent) {
  if (original.d_->destroyed_)
    throw std::invalid_argument("cannot instantiate destroyed object '" + original.d_->name_ + "'");
  CloneMap map;
  std::vector<std::shared_ptr<Component>> copies;

  struct Copier {
    Scene& scene;
    CloneMap& map;
    std::vector<std::shared_ptr<Component>>& copies;

    GameObject* copy(const GameObject& src, GameObject* parent, bool root) {
      const auto kids = src.d_->children_;  // before the copy can land among them
      // Only the top object is renamed: "Crate" becomes "Crate(Clone)" while its children keep
      // their names, so child paths work in the copy.
      auto o = scene.makeObject(root ? src.d_->name_ + "(Clone)" : src.d_->name_, parent);
      if (root) o->d_->building_ = true;
      // Entered before the rest of the copying, so the handler can find the new root if a later
      // step throws.
      map.objects[&src] = o.get();
      o->d_->tag_ = src.d_->tag_;
      o->d_->layer_ = src.d_->layer_;
      o->d_->activeSelf_ = src.d_->activeSelf_;
      o->d_->transform_.localPosition_ = src.d_->transform_.localPosition_;
      o->d_->transform_.localScale_ = src.d_->transform_.localScale_;
      o->d_->transform_.localEuler_ = src.d_->transform_.localEuler_;
      if (src.d_->rect_) {
        RectTransform& r = o->addRectTransform();
        r.setAnchorMin(src.d_->rect_->anchorMin());
        r.setAnchorMax(src.d_->rect_->anchorMax());
        r.setPivot(src.d_->rect_->pivot());
        r.setSizeDelta(src.d_->rect_->sizeDelta());
        r.setAnchoredPosition(src.d_->rect_->anchoredPosition());
      }
      for (const auto& c : src.d_->components_) {
        if (c->destroyed_) continue;
        auto clone = c->clone();
        // A component whose clone() returns null is left out of the copy.
        if (!clone) continue;
        o->attachComponent(clone);
        map.components[c.get()] = clone.get();
        copies.push_back(std::move(clone));
      }
      for (const auto& kid : kids) copy(*kid, o.get(), false);
      return o.get();
    }
  } copier{*this, map, copies};

  GameObject* root = nullptr;
  try {
    root = copier.copy(original, parent, true);
    // Runs after the whole tree is copied, because a component may refer to an object or component
    // copied later than itself.
    for (const auto& c : copies) c->remapAfterClone(map);
  } catch (...) {
    // `root` is assigned only when copy returns, so after a throw inside it the partial tree is
    // looked up through the map.
    if (root)
      discardTree(*root);
    else if (auto it = map.objects.find(&original); it != map.objects.end())
      discardTree(*it->second);
    throw;
  }
  root->d_->building_ = false;
  activateTree(*root);
  return root;
}

}  // namespace platform
