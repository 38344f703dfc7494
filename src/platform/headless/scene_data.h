// The headless model's state of a scene object and of the scene (private to the model).
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/scene.h"

namespace platform {

struct GameObject::Data {
  Data(GameObject& self, Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(self) {}

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool building_ = false;  // inside a tree still being built: no callbacks yet
  bool destroyPending_ = false;
  bool destroying_ = false;
  bool destroyed_ = false;
  GameObject* parent_ = nullptr;
  std::vector<std::shared_ptr<GameObject>> children_;
  std::vector<std::shared_ptr<Component>> components_;
  Transform transform_;
  std::unique_ptr<RectTransform> rect_;
};

struct Scene::Data {
  explicit Data(Engine& engine) : engine_(&engine) {}

  Engine* engine_;
  std::vector<std::shared_ptr<GameObject>> roots_;
  std::vector<std::weak_ptr<GameObject>> pendingObjects_;
  std::vector<std::weak_ptr<Component>> pendingComponents_;
  // Components whose OnDisable ran in an object destruction still under way.
  std::unordered_set<const Component*> disabledByDestroy_;
};

}  // namespace platform
