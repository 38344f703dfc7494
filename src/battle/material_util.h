// The Util material operations: shaders re-bound by name after bundle loads, model tints,
// image glow and grey filters, and clearing a node's children.
#pragma once

#include <memory>
#include <string>

namespace platform {
class GameObject;
class Image;
class Material;
}  // namespace platform

namespace Shell::Util {

// Made on first use: "UI/Default" and the grey "NorVax/Image".
const std::shared_ptr<platform::Material>& DefaultMat();
const std::shared_ptr<platform::Material>& GrayMat();

// The engine's shader of the same name as the material's, when there is one.
void ReplaceShader(platform::Material* mat);
// Every material of the active renderers and images under the object.
void RefreshShader(platform::GameObject* kRootGO);
// The skinned meshes under the object: shaders re-bound (a missing one shown on screen),
// colour white.
void RefreshModelShader(platform::GameObject* kRootGO);
void SetModelColor(platform::GameObject* kRootGO, float r, float g, float b, float a);
// A fresh glow material ("_Glow" = quality within 0 … 3) or a fresh default one.
void SetImageGlow(platform::Image* img, bool glow, float quality);
void SetGreyFilterForImage(platform::Image* img, bool isGrey);
// Every image below parent, inactive ones too, and the parent's own.
void SetGreyFilterForChildren(platform::GameObject* parent, bool isGrey);
// Destroys the direct children, last to first, except those named exceptName.
void ClearChild(platform::GameObject* go, const std::string& exceptName);

}  // namespace Shell::Util
