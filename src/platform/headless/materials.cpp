/*
 * Keeps the shader table, the materials, the sorting layers and the render component
 * registrations. Shaders live in one mutex-guarded table, and materials hold shared pointers to
 * them. A renderer keeps one material list with a flag telling whether its entries are private
 * instances; the first call to materials() replaces shared entries with copies, so later edits
 * stay with that renderer. The configure functions at the end turn description properties into a
 * new shared material and field values.
 */
#include "platform/materials.h"

#include <mutex>
#include <sstream>
#include <stdexcept>

#include "platform/object_desc.h"
#include "platform/scene.h"

namespace platform {

namespace {

// The mutex guards the map. The constructor needs no lock, because the table is built inside a
// function-local static, which C++ initialises once even when threads race.
struct ShaderTable {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Shader>> shaders;
  ShaderTable() {
    for (const char* name : kBuiltInShaders) shaders.emplace(name, std::make_shared<Shader>(name));
  }
};

ShaderTable& shaderTable() {
  static ShaderTable* table = new ShaderTable;  // never destroyed: materials may outlive statics
  return *table;
}

// Gives texture() something to refer to on a miss, so a lookup need not insert an entry.
const TextureProperty kNoTexture{};

}  // namespace

// Returns null for an unregistered name. The result is a shared pointer of its own, so it stays
// usable after the lock is released.
std::shared_ptr<Shader> findShader(const std::string& name) {
  ShaderTable& t = shaderTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.shaders.find(name);
  return it == t.shaders.end() ? nullptr : it->second;
}

// Registering a name twice returns the first object, so materials already holding that shader and
// later callers agree on one instance.
std::shared_ptr<Shader> registerShader(const std::string& name) {
  ShaderTable& t = shaderTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto& slot = t.shaders[name];
  if (!slot) slot = std::make_shared<Shader>(name);
  return slot;
}

Material::Material(std::shared_ptr<Shader> shader, std::string name)
    : shader_(std::move(shader)), name_(std::move(name)) {
  // Reads the member shader_, since the parameter was moved from above. With neither a name nor a
  // shader the name stays empty.
  if (name_.empty() && shader_) name_ = shader_->name();
}

float Material::getFloat(const std::string& property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.0f : it->second;
}

Color Material::getColor(const std::string& property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color::white() : it->second;
}

const TextureProperty& Material::texture(const std::string& property) const {
  auto it = textures_.find(property);
  return it == textures_.end() ? kNoTexture : it->second;
}

// Creates the property's entry with default values if it has none. The counter rises on each call,
// even when the offset is unchanged.
void Material::setTextureOffset(const std::string& property, Vector2 offset) {
  textures_[property].offset = offset;
  ++offsetChanges_;
}

Renderer::Renderer(const Renderer& other)
    : Component(other), sortingOrder(other.sortingOrder), sortingLayerName(other.sortingLayerName) {
  // A copy shares what the original was authored with; instances are its own business.
  shared_ = other.shared_;
  if (other.instanced_) {
    for (auto& m : shared_) m = std::make_shared<Material>(*m);
    // Keeps materials() from copying the list a second time and adding another suffix to the
    // names.
    instanced_ = true;
  }
}

// Clearing the flag makes the next materials() call copy the new list, so the caller's materials
// are not edited through this renderer.
void Renderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  shared_ = std::move(materials);
  instanced_ = false;
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) {
  if (shared_.empty()) shared_.resize(1);
  shared_.front() = std::move(material);
  instanced_ = false;
}

// Copies lazily and once: a shared "Rock" becomes "Rock (Instance)" on the first call, and later
// calls return that same copy. Even a plain read through here or material() ends the sharing.
const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  if (!instanced_) {
    for (auto& m : shared_) {
      if (!m) continue;
      auto copy = std::make_shared<Material>(*m);
      copy->setName(m->name() + " (Instance)");
      m = std::move(copy);
    }
    instanced_ = true;
  }
  return shared_;
}

std::shared_ptr<Material> Renderer::material() {
  const auto& all = materials();
  return all.empty() ? nullptr : all.front();
}

// Setting the flag means materials() hands back this very object instead of a copy of it.
void Renderer::setMaterial(std::shared_ptr<Material> material) {
  if (shared_.empty()) shared_.resize(1);
  shared_.front() = std::move(material);
  instanced_ = true;
}

void LineRenderer::setPositionCount(int count) { positions_.resize(count > 0 ? static_cast<std::size_t>(count) : 0); }

void LineRenderer::setPosition(int index, Vector3 position) {
  if (index < 0 || index >= positionCount()) throw std::out_of_range("LineRenderer.SetPosition: index out of bounds");
  positions_[static_cast<std::size_t>(index)] = position;
}

namespace {

// A template's renderer may colour the material it makes ("materialColor" is _Color,
// "tintColor" the particle shaders' _TintColor).
void setMaterialColors(Material& material, const ComponentProps& p) {
  if (p.has("materialColor")) material.setColor("_Color", p.getColor("materialColor"));
  if (p.has("tintColor")) material.setColor("_TintColor", p.getColor("tintColor"));
}

// The colour properties are read only together with "shader". Given without it, they stay unread
// and ComponentFactory::create rejects them as unknown.
template <class R>
void configureRenderer(R& r, const ComponentProps& p) {
  if (p.has("shader")) {
    const std::string name = p.getString("shader");
    std::shared_ptr<Shader> shader = findShader(name);
    if (!shader) throw std::invalid_argument("shader: no shader named '" + name + "'");
    auto material = std::make_shared<Material>(shader);
    setMaterialColors(*material, p);
    r.setSharedMaterial(std::move(material));
  }
  r.sortingOrder = p.getInt("sortingOrder", r.sortingOrder);
  r.sortingLayerName = p.getString("sortingLayerName", r.sortingLayerName);
}

// Splits on ';' and skips blank pieces, so "0,0,0; 1,2,0;" gives two points. Each piece goes
// through getVector3 as a one-entry property, so a malformed point throws.
std::vector<Vector3> parsePositions(const ComponentProps& p) {
  std::vector<Vector3> out;
  std::istringstream in(p.getString("positions"));
  std::string point;
  while (std::getline(in, point, ';')) {
    if (point.find_first_not_of(" \t") == std::string::npos) continue;
    std::map<std::string, std::string> one{{"p", point}};
    out.push_back(ComponentProps(one).getVector3("p"));
  }
  return out;
}

}  // namespace

namespace {
std::vector<std::string>& layerTable() {
  static std::vector<std::string> names{"Default"};
  return names;
}
}  // namespace

const std::vector<std::string>& sortingLayers() { return layerTable(); }
void setSortingLayers(std::vector<std::string> names) { layerTable() = std::move(names); }

// An unknown name sorts as "Default", or as index 0 if the table has no such entry. With {"Back",
// "Default", "Front"}, "Front" gives 2 and "Other" gives 1.
int sortingLayerIndex(const std::string& name) {
  const auto& names = layerTable();
  int fallback = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
    if (names[i] == "Default") fallback = static_cast<int>(i);
  }
  return fallback;
}

void registerRenderComponents(ComponentFactory& factory) {
  factory.add<MeshRenderer>("MeshRenderer", [](MeshRenderer& r, const ComponentProps& p) { configureRenderer(r, p); });
  factory.add<SkinnedMeshRenderer>("SkinnedMeshRenderer",
                                   [](SkinnedMeshRenderer& r, const ComponentProps& p) { configureRenderer(r, p); });
  factory.add<SpriteRenderer>("SpriteRenderer", [](SpriteRenderer& r, const ComponentProps& p) {
    configureRenderer(r, p);
    r.color = p.getColor("color", r.color);
    r.flipX = p.getBool("flipX", r.flipX);
    r.flipY = p.getBool("flipY", r.flipY);
  });
  factory.add<LineRenderer>("LineRenderer", [](LineRenderer& r, const ComponentProps& p) {
    configureRenderer(r, p);
    r.startWidth = p.getFloat("startWidth", r.startWidth);
    r.endWidth = p.getFloat("endWidth", r.endWidth);
    // The index found is cast directly, so the names must stay in the enum's order. A missing
    // property selects "Stretch", not the component's current mode.
    r.textureMode = static_cast<LineTextureMode>(p.getEnum("textureMode", {"Stretch", "Tile"}, 0));
    if (p.has("positions")) r.setPositions(parsePositions(p));
  });
}

}  // namespace platform
