// What the renderers draw with, as data: shaders found by name, materials with their
// properties, and the renderers of meshes, skinned meshes and lines. Nothing is drawn
// headless; the shell and its tests read and set these values.
//
// Shaders: the engine knows a fixed set by name (findShader). The headless model starts
// with the built-in ones listed in kBuiltInShaders and takes more with registerShader (a
// port's engine has its own table). Materials made from bundles name their shader; a shader
// a bundle carries only by reference is re-bound through findShader after the load.
//
// Materials: float, colour and texture properties by name; a texture property has an
// offset and a scale ("_MainTex" is the main one). A copy of a material is an instance: it
// starts with the same values and changes apart from the original.
//
// Renderers hold shared materials (as authored, shared by every renderer that uses them).
// material()/materials() make the renderer's own instances the first time they are asked
// for, as the engine does, and from then on hand out those.
//
// Factory names and properties: "MeshRenderer", "SkinnedMeshRenderer", "LineRenderer" and
// "SpriteRenderer" take shader (a material of that shader), sortingOrder and
// sortingLayerName; the line also startWidth, endWidth, textureMode (Stretch, Tile) and
// positions ("x,y,z;x,y,z"); the sprite renderer color, flipX and flipY.
//
// Sorting layers draw in the order of sortingLayers() ("Default" first unless set
// otherwise); a renderer naming a layer that is not in the list sorts with "Default".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math_types.h"

namespace platform {

class ComponentFactory;
class Sprite;

// The sorting layers' names in drawing order.
const std::vector<std::string>& sortingLayers();
void setSortingLayers(std::vector<std::string> names);
// The position of the layer in sortingLayers(); that of "Default" for an unknown name.
int sortingLayerIndex(const std::string& name);

class Shader {
 public:
  explicit Shader(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

inline constexpr const char* kBuiltInShaders[] = {"UI/Default",    "Sprites/Default",    "Standard",
                                                  "Unlit/Texture", "Particles/Additive", "Particles/Alpha Blended"};
// The engine's shader of that name, or null.
std::shared_ptr<Shader> findShader(const std::string& name);
// Adds a shader to the table (the same object again for a known name).
std::shared_ptr<Shader> registerShader(const std::string& name);

struct TextureProperty {
  std::string texture;  // the texture's name; "" for none
  Vector2 offset{0, 0};
  Vector2 scale{1, 1};
};

class Material {
 public:
  // A material without a shader draws nothing; shaderName() is then "".
  explicit Material(std::shared_ptr<Shader> shader = nullptr, std::string name = "");

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void setShader(std::shared_ptr<Shader> shader) { shader_ = std::move(shader); }
  std::string shaderName() const { return shader_ ? shader_->name() : std::string(); }
  // -1 takes the shader's queue.
  int renderQueue = -1;

  bool hasFloat(const std::string& property) const { return floats_.count(property) != 0; }
  float getFloat(const std::string& property) const;  // 0 when not set
  void setFloat(const std::string& property, float value) { floats_[property] = value; }
  bool hasColor(const std::string& property) const { return colors_.count(property) != 0; }
  Color getColor(const std::string& property) const;  // white when not set
  void setColor(const std::string& property, Color value) { colors_[property] = value; }
  // "_Color".
  Color color() const { return getColor("_Color"); }
  void setColor(Color value) { setColor("_Color", value); }

  const TextureProperty& texture(const std::string& property) const;
  void setTexture(const std::string& property, std::string texture) {
    textures_[property].texture = std::move(texture);
  }
  Vector2 textureOffset(const std::string& property) const { return texture(property).offset; }
  void setTextureOffset(const std::string& property, Vector2 offset);
  Vector2 textureScale(const std::string& property) const { return texture(property).scale; }
  void setTextureScale(const std::string& property, Vector2 scale) { textures_[property].scale = scale; }
  // "_MainTex".
  Vector2 mainTextureOffset() const { return textureOffset("_MainTex"); }
  void setMainTextureOffset(Vector2 offset) { setTextureOffset("_MainTex", offset); }
  Vector2 mainTextureScale() const { return textureScale("_MainTex"); }
  void setMainTextureScale(Vector2 scale) { setTextureScale("_MainTex", scale); }

  // How many times a texture offset was set: how often the picture moved.
  int offsetChanges() const { return offsetChanges_; }

 private:
  std::shared_ptr<Shader> shader_;
  std::string name_;
  std::map<std::string, float> floats_;
  std::map<std::string, Color> colors_;
  std::map<std::string, TextureProperty> textures_;
  int offsetChanges_ = 0;
};

class Renderer : public Component {
 public:
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return shared_; }
  void setSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
  std::shared_ptr<Material> sharedMaterial() const { return shared_.empty() ? nullptr : shared_.front(); }
  void setSharedMaterial(std::shared_ptr<Material> material);
  // The renderer's own copies, made on first use.
  std::shared_ptr<Material> material();
  const std::vector<std::shared_ptr<Material>>& materials();
  void setMaterial(std::shared_ptr<Material> material);
  bool hasInstancedMaterials() const { return instanced_; }

  int sortingOrder = 0;
  std::string sortingLayerName = "Default";

 protected:
  Renderer() = default;
  Renderer(const Renderer& other);

 private:
  std::vector<std::shared_ptr<Material>> shared_;
  bool instanced_ = false;
};

class MeshRenderer : public Renderer {
 public:
  std::shared_ptr<Component> clone() const override { return std::make_shared<MeshRenderer>(*this); }
};

class SkinnedMeshRenderer : public Renderer {
 public:
  std::shared_ptr<Component> clone() const override { return std::make_shared<SkinnedMeshRenderer>(*this); }
};

// A sprite in the world: its rectangle at pixelsPerUnit pixels a unit, around its pivot, in
// the object's x-y plane.
class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color = Color::white();
  bool flipX = false;
  bool flipY = false;
  std::shared_ptr<Component> clone() const override { return std::make_shared<SpriteRenderer>(*this); }
};

enum class LineTextureMode { Stretch, Tile };

class LineRenderer : public Renderer {
 public:
  float startWidth = 1;
  float endWidth = 1;
  LineTextureMode textureMode = LineTextureMode::Stretch;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  void setPositionCount(int count);  // new points are at the origin; below 0 counts as 0
  const std::vector<Vector3>& positions() const { return positions_; }
  void setPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }
  void setPosition(int index, Vector3 position);  // std::out_of_range outside the count

  std::shared_ptr<Component> clone() const override { return std::make_shared<LineRenderer>(*this); }

 private:
  std::vector<Vector3> positions_;
};

// Adds "MeshRenderer", "SkinnedMeshRenderer", "LineRenderer" and "SpriteRenderer".
void registerRenderComponents(ComponentFactory& factory);

}  // namespace platform
