/*
 * Runs a scene's object tree: parenting, activation, component callbacks, lookup by path or tag,
 * building, cloning and destruction. The lists of roots and children own the objects through
 * shared pointers; the link to the parent is a raw pointer. When an object's live state changes,
 * activateTree or deactivateTree carries the change down the tree. Component callbacks may alter
 * the tree they run in, so the walks that run them copy the lists first and test flags again.
 * Deferred destroys wait in two queues until processPendingDestroys.
 */
#include "platform/scene.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/desktop/engine_internal.h"
#include "platform/object_desc.h"

namespace platform {

namespace {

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

// Empty parts are kept, and there is at least one part even for an empty path: "a/b" gives "a" and
// "b", "a/" gives "a" and "". The parts are views into the caller's string, which must outlive
// them.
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
  if (index == parts.size()) return const_cast<GameObject*>(&from);
  // An empty part matches nothing, so "a//b" and "a/" find no object.
  if (parts[index].empty()) return nullptr;
  for (GameObject* child : from.children()) {
    if (child->name() != parts[index] || (!includeInactive && !child->activeSelf())) continue;
    // A miss below one child does not end the search. With two children named "a" of which the
    // second holds "b", "a/b" is still found.
    if (GameObject* hit = followPath(*child, parts, index + 1, includeInactive)) return hit;
  }
  return nullptr;
}

// Lists a parent before its children. The shared pointers keep every listed node alive while
// callbacks or unlinking take the tree apart.
void collectSubtree(const std::shared_ptr<GameObject>& root, std::vector<std::shared_ptr<GameObject>>& out) {
  out.push_back(root);
  for (GameObject* child : root->children()) collectSubtree(child->weak().lock(), out);
}

}  // namespace

int layerFromName(std::string_view name) {
  for (const auto& l : kLayers)
    if (l.name == name) return l.layer;
  // No entry has a negative number, so -1 is free to mean an unknown name; instantiate turns it
  // into an error.
  return -1;
}

std::string layerToName(int layer) {
  for (const auto& l : kLayers)
    if (l.layer == layer) return std::string(l.name);
  // Numbers the table skips, such as 3, give an empty string.
  return {};
}

// Maps an original to its copy. An object outside the cloned tree is not in the map and comes back
// unchanged, so a reference to it stays shared between original and clone.
GameObject* CloneMap::object(const GameObject* original) const {
  auto it = objects.find(original);
  return it == objects.end() ? const_cast<GameObject*>(original) : it->second;
}

// ---------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(Scene& scene, std::string name, Key) : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
  // Any number from 0 to 31 is accepted here, including those without a name in kLayers.
  if (layer < 0 || layer > 31) throw std::invalid_argument("layer out of range: " + std::to_string(layer));
  layer_ = layer;
}

bool GameObject::activeInHierarchy() const {
  if (destroyed_) return false;
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

// Stricter than activeInHierarchy: an object under a root still being built is not live. Callbacks
// go by this test, so a half-built tree does not wake up.
bool GameObject::live() const {
  if (destroyed_) return false;
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_ || o->building_) return false;
  return true;
}

void GameObject::setActive(bool active) {
  if (active == activeSelf_ || destroyed_) return;
  const bool before = live();
  activeSelf_ = active;
  const bool after = live();
  // Under an inactive parent the flag changes but the live state does not, so no callback runs;
  // the change takes effect when the parent becomes active.
  if (before == after) return;
  auto keep = shared_from_this();
  if (after) scene_->activateTree(*this);
  else scene_->deactivateTree(*this);
}

GameObject* GameObject::child(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

std::vector<GameObject*> GameObject::children() const {
  std::vector<GameObject*> out;
  out.reserve(children_.size());
  for (const auto& c : children_) out.push_back(c.get());
  return out;
}

// An object counts as its own child here, which lets setParent reject both the object itself and
// its descendants with one test.
bool GameObject::isChildOf(const GameObject& ancestor) const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

// Removes the owning pointer from the sibling list, so the caller must hold another one.
// Afterwards the object is in no list, although siblingsOf would answer with the roots because
// parent_ is null.
void GameObject::detachFromParent() {
  auto& siblings = scene_->siblingsOf(*this);
  std::erase_if(siblings, [this](const auto& p) { return p.get() == this; });
  parent_ = nullptr;
}

void GameObject::setParent(GameObject* parent, bool worldPositionStays) {
  if (destroyed_) throw std::invalid_argument("setParent on destroyed object '" + name_ + "'");
  if (parent == parent_) return;
  if (parent && parent->destroyed_)
    throw std::invalid_argument("cannot parent '" + name_ + "' to destroyed object '" + parent->name_ + "'");
  if (parent && parent->isChildOf(*this))
    throw std::invalid_argument("cannot parent '" + name_ + "' to its own descendant '" + parent->name_ + "'");
  if (parent && parent->scene_ != scene_) throw std::invalid_argument("cannot parent across scenes");

  // World position, world scale and live state depend on the parent chain, so they are read before
  // the object is unlinked.
  const Vector3 worldPosition = transform_.position();
  const Vector3 worldScale = transform_.lossyScale();
  const bool wasLive = live();

  auto self = shared_from_this();
  // siblingsOf goes by parent_, so the old list must be left before parent_ changes and the new
  // list looked up after it.
  detachFromParent();
  parent_ = parent;
  scene_->siblingsOf(*this).push_back(self);

  if (worldPositionStays) {
    const Vector3 ps = parent ? parent->transform_.lossyScale() : Vector3::one();
    // Local scale is the old world scale divided by the new parent's: world 6 under a parent of 2
    // gives 3. Where the parent's scale is 0 no value would do, and the axis keeps its local
    // scale.
    auto div = [](float v, float s, float fallback) { return s != 0 ? v / s : fallback; };
    transform_.localScale_ = {div(worldScale.x, ps.x, transform_.localScale_.x),
                              div(worldScale.y, ps.y, transform_.localScale_.y),
                              div(worldScale.z, ps.z, transform_.localScale_.z)};
    transform_.setPosition(worldPosition);
  }

  const bool isLive = live();
  // Moving between two live parents, or between two that are not live, runs no callbacks.
  if (wasLive != isLive) {
    if (isLive) scene_->activateTree(*this);
    else scene_->deactivateTree(*this);
  }
}

int GameObject::siblingIndex() const {
  const auto& siblings = scene_->siblingsOf(*this);
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

void GameObject::setSiblingIndex(int index) {
  auto& siblings = scene_->siblingsOf(*this);
  const int current = siblingIndex();
  if (current < 0) return;
  auto self = siblings[current];
  siblings.erase(siblings.begin() + current);
  // The range is taken after the object has left the list. With three siblings, index 5 is cut to
  // 2, which is the last place again; setAsLastSibling relies on this.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, self);
}

void GameObject::setAsLastSibling() { setSiblingIndex(static_cast<int>(scene_->siblingsOf(*this).size())); }

// Inactive children are searched too, unlike in Scene::find. An empty path gives the object
// itself.
GameObject* GameObject::findChild(std::string_view path) const {
  if (path.empty()) return const_cast<GameObject*>(this);
  return followPath(*this, splitPath(path), 0, true);
}

std::string GameObject::path() const {
  std::string out = name_;
  for (const GameObject* o = parent_; o; o = o->parent_) out = o->name_ + "/" + out;
  return out;
}

RectTransform& GameObject::addRectTransform() {
  // An object that already has a rect keeps it, with its anchored position untouched.
  if (!rect_) {
    const Vector3 local = transform_.localPosition_;
    rect_.reset(new RectTransform(*this));
    // Keep the object where it was: the anchored position takes over local x and y.
    rect_->anchoredPosition_ = local.xy() - rect_->anchorReference();
  }
  return *rect_;
}

// Takes a component that has no owner yet and binds it before any callback runs, so the callbacks
// can reach their object. On an object that is not live, Awake and OnEnable are left to
// activateTree.
Component* GameObject::attachComponent(std::shared_ptr<Component> component) {
  if (!component) throw std::invalid_argument("attachComponent: null component");
  if (destroyed_ || destroying_) throw std::logic_error("cannot add a component to destroyed object '" + name_ + "'");
  if (component->gameObject_ || component->destroyed_)
    throw std::logic_error("component already belongs to an object");
  Component* raw = component.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(component));
  Engine& engine = scene_->engine();
  engine.impl_->call("attach", *raw, [&] { ComponentAccess::attached(*raw); });
  if (live()) {
    auto keep = raw->shared_from_this();
    // Set before the call, so that an activation started from inside Awake does not run Awake a
    // second time.
    raw->awoken_ = true;
    engine.impl_->call("Awake", *raw, [&] { ComponentAccess::awake(*raw); });
    // Awake may have disabled or destroyed the component or switched its object off, so all three
    // are tested again before OnEnable.
    if (raw->enabled_ && !raw->destroyed_ && live())
      engine.impl_->call("OnEnable", *raw, [&] { ComponentAccess::onEnable(*raw); });
  }
  return raw;
}

bool GameObject::sendMessage(const std::string& method, const std::string& text) {
  bool handled = false;
  auto keep = shared_from_this();
  // Works on a copy of the list, since a handler may add or remove components; those destroyed on
  // the way are skipped by their flag.
  for (const auto& c : std::vector(components_)) {
    if (c->destroyed_) continue;
    try {
      // The call stands on the left of the || so that it is made even after an earlier component
      // has handled the message.
      handled = c->onMessage(method, text) || handled;
    } catch (...) {
      handled = true;  // it had a receiver, which failed
      scene_->engine().reportCallbackError(describe(("message " + method).c_str(), *c));
    }
  }
  return handled;
}

// ---------------------------------------------------------------------------------------
// Scene

Scene::Scene(Engine& engine) : engine_(&engine) {}

// The roots are copied because discardTree takes each one out of roots_ while the loop runs.
Scene::~Scene() {
  // Whatever is left goes without callbacks; anyone still holding an object sees it destroyed.
  for (const auto& root : std::vector(roots_)) discardTree(*root);
}

// Gives the list that owns the object, by reference, so erasing from it or adding to it changes
// ownership. The answer depends on parent_ at the time of the call.
std::vector<std::shared_ptr<GameObject>>& Scene::siblingsOf(const GameObject& object) {
  return object.parent_ ? object.parent_->children_ : roots_;
}

// Creates and links an object without running callbacks. The scene holds the owning pointer
// through the sibling list; createObject hands out a raw one.
std::shared_ptr<GameObject> Scene::makeObject(std::string name, GameObject* parent) {
  if (parent && parent->destroyed_)
    throw std::invalid_argument("cannot create '" + name + "' under destroyed object '" + parent->name_ + "'");
  auto object = std::make_shared<GameObject>(*this, std::move(name), GameObject::Key{});
  object->parent_ = parent;
  siblingsOf(*object).push_back(object);
  return object;
}

GameObject* Scene::createObject(std::string name, GameObject* parent) {
  return makeObject(std::move(name), parent).get();
}

// Wakes an object's own components first, then its active children. Awake runs once in a
// component's life, OnEnable at each activation if the component is enabled. A component added by
// a callback is not in the copied list, but attachComponent wakes it itself while the object is
// live.
void Scene::activateTree(GameObject& root) {
  if (!root.live()) return;
  auto keep = root.shared_from_this();
  auto& impl = *engine_->impl_;
  for (const auto& c : std::vector(root.components_)) {
    // An earlier callback may have destroyed this component or switched the object off, which ends
    // the work for the rest.
    if (c->destroyed_ || !root.live()) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      impl.call("Awake", *c, [&] { ComponentAccess::awake(*c); });
    }
    if (c->enabled_ && !c->destroyed_ && root.live())
      impl.call("OnEnable", *c, [&] { ComponentAccess::onEnable(*c); });
  }
  for (const auto& child : std::vector(root.children_))
    if (child->parent_ == &root && child->activeSelf_) activateTree(*child);
}

// Expects the flag or parent that ended the live state to be changed already, so OnDisable sees
// the object as inactive. Tasks stop for disabled components too. Children switched off by their
// own flag were not live before and are skipped.
void Scene::deactivateTree(GameObject& root) {
  auto keep = root.shared_from_this();
  auto& impl = *engine_->impl_;
  for (const auto& c : std::vector(root.components_)) {
    if (c->destroyed_) continue;
    if (c->enabled_ && c->awoken_) impl.call("OnDisable", *c, [&] { ComponentAccess::onDisable(*c); });
    engine_->stopTasks(*c);
  }
  for (const auto& child : std::vector(root.children_))
    if (child->parent_ == &root && child->activeSelf_) deactivateTree(*child);
}

// Queues the object and leaves it working until processPendingDestroys. The pending flag keeps a
// second request out of the queue, and the weak pointer does no harm if the object goes earlier by
// another way.
void Scene::destroy(GameObject* object) {
  if (!object || object->destroyed_ || object->destroyPending_ || object->destroying_) return;
  object->destroyPending_ = true;
  pendingObjects_.push_back(object->weak());
}

void Scene::destroy(Component* component) {
  if (!component || component->destroyed_ || component->destroyPending_) return;
  component->destroyPending_ = true;
  pendingComponents_.push_back(component->weak());
}

void Scene::destroyImmediate(GameObject* object) {
  if (!object || object->destroyed_ || object->destroying_) return;
  destroyNow(*object);
}

void Scene::destroyImmediate(Component* component) {
  if (!component || component->destroyed_) return;
  destroyComponentNow(*component);
}

void Scene::processPendingDestroys() {
  // Callbacks may ask for more destroys, so the queues are drained until both are empty. Each
  // round moves a queue out first, because a callback may add to it while the round runs.
  while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
    auto components = std::move(pendingComponents_);
    pendingComponents_.clear();
    for (const auto& weak : components)
      if (auto c = weak.lock(); c && !c->destroyed_) destroyComponentNow(*c);
    auto objects = std::move(pendingObjects_);
    pendingObjects_.clear();
    for (const auto& weak : objects)
      if (auto o = weak.lock(); o && !o->destroyed_ && !o->destroying_) destroyNow(*o);
  }
}

// Callbacks run for each root in turn, and a root they create meanwhile is taken by the same loop.
// The queues are cleared last, since what they name is gone by then.
void Scene::destroyAll() {
  while (!roots_.empty()) {
    auto root = roots_.front();
    if (root->destroying_) {  // asked for from one of its own callbacks; drop it quietly
      discardTree(*root);
      continue;
    }
    destroyNow(*root);
  }
  pendingObjects_.clear();
  pendingComponents_.clear();
}

// Runs in passes over the whole subtree: mark, OnDisable, OnDestroy, then unlink. Every OnDisable
// of the pass thus comes before the first OnDestroy, while parents and children are still linked.
void Scene::destroyNow(GameObject& object) {
  std::vector<std::shared_ptr<GameObject>> nodes;
  collectSubtree(object.shared_from_this(), nodes);
  std::vector<bool> wasLive;
  for (const auto& n : nodes) {
    // The live state is noted for all nodes before any callback can change it. The destroying_
    // mark then makes attachComponent refuse new components and further destroy requests return at
    // once.
    wasLive.push_back(n->live());
    n->destroying_ = true;
  }
  auto& impl = *engine_->impl_;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!wasLive[i]) continue;
    for (const auto& c : std::vector(nodes[i]->components_))
      if (!c->destroyed_ && c->enabled_ && c->awoken_)
        impl.call("OnDisable", *c, [&] { ComponentAccess::onDisable(*c); });
  }
  for (const auto& n : nodes) {
    for (const auto& c : std::vector(n->components_)) {
      if (c->destroyed_) continue;
      // A component that was never awake gets no OnDestroy, but its tasks and invokes are still
      // ended.
      if (c->awoken_) impl.call("OnDestroy", *c, [&] { ComponentAccess::onDestroy(*c); });
      engine_->stopTasks(*c);
      impl.cancelInvokes(*c, nullptr);
      c->destroyed_ = true;
    }
  }
  // destroyAll, called from one of the callbacks above, may already have discarded this tree.
  // Otherwise discardTree collects the subtree afresh, so children added by callbacks go as well,
  // without callbacks of their own.
  if (!object.destroyed_) discardTree(object);
}

void Scene::destroyComponentNow(Component& component) {
  auto keep = component.shared_from_this();
  GameObject* owner = component.gameObject_;
  auto& impl = *engine_->impl_;
  if (owner && owner->live() && component.enabled_ && component.awoken_)
    impl.call("OnDisable", component, [&] { ComponentAccess::onDisable(component); });
  // OnDisable may itself have destroyed the component; going on would run OnDestroy twice.
  if (component.destroyed_) return;
  if (component.awoken_) impl.call("OnDestroy", component, [&] { ComponentAccess::onDestroy(component); });
  engine_->stopTasks(component);
  impl.cancelInvokes(component, nullptr);
  component.destroyed_ = true;
  if (owner) std::erase_if(owner->components_, [&](const auto& c) { return c.get() == &component; });
  // Cleared last, so that both callbacks can still reach the object they belong to.
  component.gameObject_ = nullptr;
}

// Unlinks a tree and marks it destroyed without any callback.
void Scene::discardTree(GameObject& root) {
  // Detaching drops the pointer by which the tree owned this object, so another must be held
  // first.
  auto keep = root.shared_from_this();
  root.detachFromParent();
  std::vector<std::shared_ptr<GameObject>> nodes;
  collectSubtree(keep, nodes);
  for (const auto& n : nodes) {
    n->destroyed_ = true;
    n->destroying_ = false;
    for (const auto& c : n->components_) {
      c->destroyed_ = true;
      c->gameObject_ = nullptr;
    }
    n->components_.clear();
  }
  // Links are cut after the whole subtree has been collected and marked. Anyone still holding a
  // node then finds it destroyed, without parent, children or components.
  for (const auto& n : nodes) {
    n->children_.clear();
    n->parent_ = nullptr;
  }
}

// Finds active objects by name or path. A leading '/' starts at the roots, so "/A/B" needs a root
// named A; "A/B" accepts an A at any depth. The first match in tree order wins, a parent before
// its children.
GameObject* Scene::find(std::string_view nameOrPath) const {
  if (nameOrPath.empty()) return nullptr;
  if (nameOrPath.front() == '/') {
    const auto parts = splitPath(nameOrPath.substr(1));
    for (const auto& root : roots_) {
      if (root->name() != parts[0] || !root->activeSelf()) continue;
      if (GameObject* hit = followPath(*root, parts, 1, false)) return hit;
    }
    return nullptr;
  }
  const auto parts = splitPath(nameOrPath);
  GameObject* found = nullptr;
  struct Walk {
    static bool run(const GameObject& o, const std::vector<std::string_view>& parts, GameObject*& found) {
      // An inactive object hides its whole subtree from the search.
      if (!o.activeSelf()) return false;
      if (o.name() == parts[0]) {
        // A matching name whose remaining path fails does not stop the walk: if A has no child B
        // but holds another A that has one, "A/B" is still found deeper down.
        if ((found = followPath(o, parts, 1, false))) return true;
      }
      for (GameObject* c : o.children())
        if (run(*c, parts, found)) return true;
      return false;
    }
  };
  for (const auto& root : roots_)
    if (Walk::run(*root, parts, found)) return found;
  return nullptr;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  forEachObject(
      [&](const GameObject& o) {
        // The visitor cannot stop the walk, so the test of found keeps the first match.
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

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  for (const auto& r : roots_) out.push_back(r.get());
  return out;
}

// Returns shared pointers in tree order, so the list stays valid if components are destroyed while
// a caller goes through it. Disabled components are included.
std::vector<std::shared_ptr<Component>> Scene::liveComponents() const {
  std::vector<std::shared_ptr<Component>> out;
  struct Walk {
    static void run(const GameObject& o, std::vector<std::shared_ptr<Component>>& out) {
      // Tests the same flags as live(), but from the roots down, so one test here leaves out
      // everything below.
      if (!o.activeSelf() || o.building_) return;
      out.insert(out.end(), o.components_.begin(), o.components_.end());
      for (const auto& c : o.children_) run(*c, out);
    }
  };
  for (const auto& r : roots_) Walk::run(*r, out);
  return out;
}

// ---- instantiate ----

GameObject* Scene::instantiate(const ObjectDesc& desc, GameObject* parent, const ComponentFactory* factory) {
  if (!factory) factory = &ComponentFactory::global();

  struct Builder {
    Scene& scene;
    const ComponentFactory& factory;
    std::vector<std::pair<GameObject*, const ObjectDesc*>> made;

    GameObject* build(const ObjectDesc& d, GameObject* parent, bool root) {
      auto o = scene.makeObject(d.name, parent);
      // Marking the root is enough to keep the whole tree from being live, since live() looks at
      // every ancestor. Components attached during the build therefore wait for activateTree.
      if (root) o->building_ = true;
      // Recorded before anything below can throw, so the first entry is the root and the cleanup
      // can find it even when its layer is unknown.
      made.emplace_back(o.get(), &d);
      o->tag_ = d.tag;
      const int layer = layerFromName(d.layer);
      if (layer < 0) throw std::runtime_error("unknown layer '" + d.layer + "' on object '" + o->path() + "'");
      o->layer_ = layer;
      o->activeSelf_ = d.active;
      o->transform_.localPosition_ = d.transform.localPosition;
      o->transform_.localScale_ = d.transform.localScale;
      o->transform_.localEuler_ = d.transform.localEulerAngles;
      if (d.rect) {
        // addRectTransform works out an anchored position from local x and y; the description's
        // own value is set last and replaces it.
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
    if (!builder.made.empty()) discardTree(*builder.made.front().first);
    throw;
  }
  // From here the tree can be live. If the object or a parent is inactive, activateTree returns at
  // once and Awake waits for a later activation.
  root->building_ = false;
  activateTree(*root);
  return root;
}

// Copies the tree first, then lets each copied component remap its references, and wakes the
// result last. The copy's root gets "(Clone)" added to its name; the objects below keep theirs.
GameObject* Scene::instantiate(const GameObject& original, GameObject* parent) {
  if (original.destroyed_) throw std::invalid_argument("cannot instantiate destroyed object '" + original.name_ + "'");
  CloneMap map;
  std::vector<std::shared_ptr<Component>> copies;

  struct Copier {
    Scene& scene;
    CloneMap& map;
    std::vector<std::shared_ptr<Component>>& copies;

    GameObject* copy(const GameObject& src, GameObject* parent, bool root) {
      // Cloning an object under itself adds the copy to the list being read; without this snapshot
      // the copy would be copied in turn, without end.
      const auto kids = src.children_;  // before the copy can land among them
      auto o = scene.makeObject(root ? src.name_ + "(Clone)" : src.name_, parent);
      if (root) o->building_ = true;
      map.objects[&src] = o.get();
      o->tag_ = src.tag_;
      o->layer_ = src.layer_;
      o->activeSelf_ = src.activeSelf_;
      o->transform_.localPosition_ = src.transform_.localPosition_;
      o->transform_.localScale_ = src.transform_.localScale_;
      o->transform_.localEuler_ = src.transform_.localEuler_;
      if (src.rect_) {
        RectTransform& r = o->addRectTransform();
        r.setAnchorMin(src.rect_->anchorMin());
        r.setAnchorMax(src.rect_->anchorMax());
        r.setPivot(src.rect_->pivot());
        r.setSizeDelta(src.rect_->sizeDelta());
        r.setAnchoredPosition(src.rect_->anchoredPosition());
      }
      for (const auto& c : src.components_) {
        if (c->destroyed_) continue;
        auto clone = c->clone();
        // A component that returns no clone is left out of the copy and of the map.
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
    // Done after the whole tree is copied, so that a component can refer to an object or component
    // copied later than itself.
    for (const auto& c : copies) c->remapAfterClone(map);
  } catch (...) {
    // root is still null when the copying itself threw. The map then gives the copy's root, which
    // was entered right after it was created.
    if (root) discardTree(*root);
    else if (auto it = map.objects.find(&original); it != map.objects.end()) discardTree(*it->second);
    throw;
  }
  root->building_ = false;
  activateTree(*root);
  return root;
}

}  // namespace platform
