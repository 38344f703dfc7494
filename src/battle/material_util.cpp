/*
 * Points materials at shaders looked up by name and swaps image materials for the glow and grey
 * looks. The walks over an object's children end in rebind, which changes a material only when a
 * shader of its name is found. Materials created here get their shader from gameShader, which
 * registers the name on a miss. Grey images share one material, while each glow call makes its
 * own.
 */
#include "battle/material_util.h"

#include <algorithm>

#include "boot/util_log.h"
#include "platform/materials.h"
#include "platform/scene.h"
#include "platform/ui/image.h"

namespace Shell::Util {

namespace {

// The game's own image shaders, part of its build as the engine's built-in ones are.
std::shared_ptr<platform::Shader> gameShader(const char* name) {
  if (auto s = platform::findShader(name)) return s;
  return platform::registerShader(name);
}

// False means the material was left as it was, either because it has no shader or because no
// shader of that name was found.
bool rebind(platform::Material& mat) {
  if (!mat.shader()) return false;
  std::shared_ptr<platform::Shader> found = platform::findShader(mat.shaderName());
  if (!found) return false;
  mat.setShader(std::move(found));
  return true;
}

}  // namespace

const std::shared_ptr<platform::Material>& DefaultMat() {
  // The pointer is never deleted, so the returned reference stays valid even while other statics
  // are destroyed at exit.
  static const auto* mat =
      new std::shared_ptr<platform::Material>(std::make_shared<platform::Material>(gameShader("UI/Default")));
  return *mat;
}

const std::shared_ptr<platform::Material>& GrayMat() {
  static const auto* mat =
      new std::shared_ptr<platform::Material>(std::make_shared<platform::Material>(gameShader("NorVax/Image")));
  return *mat;
}

void ReplaceShader(platform::Material* mat) {
  if (mat) rebind(*mat);
}

void RefreshShader(platform::GameObject* kRootGO) {
  if (!kRootGO) return;
  for (platform::Renderer* r : kRootGO->getComponentsInChildren<platform::Renderer>()) {
    // A disabled or inactive renderer keeps its old shader until a refresh runs while it is
    // active.
    if (!r->isActiveAndEnabled()) continue;
    for (const auto& m : r->sharedMaterials()) ReplaceShader(m.get());
  }
  for (platform::Image* img : kRootGO->getComponentsInChildren<platform::Image>()) {
    if (img->isActiveAndEnabled()) ReplaceShader(img->material().get());
  }
}

void RefreshModelShader(platform::GameObject* kRootGO) {
  if (!kRootGO) return;
  for (platform::SkinnedMeshRenderer* r : kRootGO->getComponentsInChildren<platform::SkinnedMeshRenderer>()) {
    for (const auto& m : r->sharedMaterials()) {
      if (!m) continue;
      // A failed rebind is only reported; the colour is reset to white either way.
      if (!rebind(*m)) LogOnScreen("没有找到shader:" + m->shaderName());
      m->setColor(platform::Color::white());
    }
  }
}

void SetModelColor(platform::GameObject* kRootGO, float r, float g, float b, float a) {
  if (!kRootGO) return;
  for (platform::SkinnedMeshRenderer* smr : kRootGO->getComponentsInChildren<platform::SkinnedMeshRenderer>())
    for (const auto& m : smr->sharedMaterials())
      if (m) m->setColor(platform::Color{r, g, b, a});
}

void SetImageGlow(platform::Image* img, bool glow, float quality) {
  if (!img) return;
  if (glow) {
    // A new material per call keeps one image's "_Glow" from changing another's. The clamp turns a
    // quality of 5 into 3 and −1 into 0.
    auto mat = std::make_shared<platform::Material>(gameShader("NorVax/ImageGlow"));
    mat->setFloat("_Glow", std::clamp(quality, 0.0f, 3.0f));
    img->setMaterial(std::move(mat));
  } else {
    img->setMaterial(std::make_shared<platform::Material>(gameShader("UI/Default")));
  }
}

void SetGreyFilterForImage(platform::Image* img, bool isGrey) {
  // Grey images all hold the same GrayMat(), so a property changed on it would affect each of
  // them.
  if (img) img->setMaterial(isGrey ? GrayMat() : nullptr);
}

void SetGreyFilterForChildren(platform::GameObject* parent, bool isGrey) {
  if (!parent) return;
  // getComponentsInChildren includes the parent's own image.
  for (platform::Image* img : parent->getComponentsInChildren<platform::Image>(true))
    SetGreyFilterForImage(img, isGrey);
}

}  // namespace Shell::Util
