// Drawing the scene: the engine model turns a frame into a draw list, a renderer puts the
// list on a screen or into a picture.
//
// buildDrawList walks the scene in the engine's order: cameras by depth (each clears as its
// flags say, then draws the screen-space-camera canvases on layers it sees), then the
// screen-space-overlay canvases, then the immediate-mode overlay. Canvases of one pass go by
// sorting order, ties in hierarchy order; inside a canvas objects draw depth first in
// sibling order, so later siblings draw on top. A canvas nested in another one draws inline,
// unless it overrides the sorting: then it takes its own turn by its order in the pass of
// the canvas it sits in (a popup over its screen). Only objects active in the hierarchy and
// enabled controls draw.
//
// Everything in the list is in screen pixels with y growing downwards, the canvas scale
// factor already applied. Quads carry their four corners (they may be rotated or scaled);
// texts carry their box and what a text engine needs to lay them out, since only the
// renderer knows the font.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math_types.h"
#include "platform/ui/text.h"
#include "platform/ui/texture2d.h"

namespace platform {

class Font;
class GameObject;
class Scene;
class Overlay;

// A screen-pixel rectangle, y downwards (the same type as the layout one).
using ScreenRect = Rect;

struct DrawQuad {
  // Corners in screen pixels: top-left, top-right, bottom-right, bottom-left.
  std::array<Vector2, 4> corners;
  // Texture coordinates of those corners, 0..1 with v = 0 at the top of the picture.
  std::array<Vector2, 4> uv{Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 1}, Vector2{0, 1}};
  // Null: a plain colour.
  std::shared_ptr<Texture2D> texture;
  Color color = Color::white();
};

struct DrawText {
  ScreenRect box;
  std::string text;
  // Pixels, the canvas scale already applied.
  float fontSize = 14;
  Color color = Color::white();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  // Break lines to fit the box's width (besides the explicit '\n').
  bool wrap = true;
  // Best fit: the largest size in [minFontSize, fontSize] (pixels) at which the text fits
  // the box; 0 for a fixed size.
  float minFontSize = 0;
  // Copies drawn first, behind the text (shadows, outlines): pixel offset and colour.
  struct Effect {
    Vector2 offset;
    Color color;
  };
  std::vector<Effect> effects;
  // The Text's font by name ("" for the default one) and, when a bundle open now has it,
  // the font itself; a named font that is not there draws in the default font.
  std::string fontName;
  std::shared_ptr<const Font> font;
};

struct DrawVertex {
  Vector2 position;  // screen pixels
  Color color = Color::white();
  Vector2 uv;
};

// A triangle stream (three vertices a triangle), as custom graphics and modified meshes draw.
struct DrawMesh {
  std::vector<DrawVertex> vertices;
  std::shared_ptr<Texture2D> texture;
};

// A mask with a picture (a round portrait frame, say) shapes what is drawn between its
// BeginMask and EndMask by the alpha of that picture: BeginMask's mesh is the mask's graphic
// as it lies on the screen, and what is drawn inside shows only where that mesh's texture is
// opaque, in proportion to its alpha. Masks nest. Plain or turned rectangles need none of
// this: the draw list cuts to them itself (clip rectangles, geometry cut to the shape).
struct DrawCommand {
  enum class Kind { Clear, Quad, Mesh, Text, BeginMask, EndMask };
  Kind kind = Kind::Quad;
  Color clearColor{};  // Clear
  DrawQuad quad;       // Quad
  DrawMesh mesh;       // Mesh, BeginMask
  DrawText text;       // Text
  // Drawing is cut to this rectangle; none: the whole screen.
  std::optional<ScreenRect> clip;
  // The object that drew it, and whether pointer hits stop at it (a graphic's raycast
  // target): what raycast() reads. An invisible quad can still be a target.
  const GameObject* source = nullptr;
  bool raycastTarget = false;
  // The source's layout space into screen pixels, (x, y) -> (a x + c y + e, b x + d y + f):
  // how raycast() finds the local point a hit-test filter asks about.
  std::array<float, 6> localToScreen{1, 0, 0, 1, 0, 0};
  // Hits count over the source's whole layout rectangle, not only where it drew (a partly
  // filled image still takes presses on its empty part, as in the engine).
  bool hitWholeRect = false;
};

struct DrawList {
  int width = 0;
  int height = 0;
  std::vector<DrawCommand> commands;

  void clear(Color color);
  void quad(DrawQuad quad, std::optional<ScreenRect> clip = std::nullopt);
  void mesh(DrawMesh mesh, std::optional<ScreenRect> clip = std::nullopt);
  void text(DrawText text, std::optional<ScreenRect> clip = std::nullopt);
  // `clip`: the box around the mask (and any clip it lies in), where its contents may draw.
  void beginMask(DrawMesh shape, std::optional<ScreenRect> clip);
  void endMask();
};

// The frame of `scene` on a screen of its engine's size (screenWidth x screenHeight).
DrawList buildDrawList(const Scene& scene, const Overlay* overlay = nullptr);

// The objects whose raycast-target graphics lie under a screen point (pixels, y down),
// frontmost first, as drawn in `list`. A graphic whose object has HitTestFilter components
// counts only where all of them accept the point.
std::vector<const GameObject*> raycast(const DrawList& list, Vector2 screenPoint);

// Puts draw lists on a device. Main thread only.
class DrawTarget {
 public:
  virtual ~DrawTarget() = default;
  // Draws one frame; the previous one is gone.
  virtual void draw(const DrawList& list) = 0;
  // Shows the frame drawn last (a window presents it; an offscreen target keeps it).
  virtual void present() = 0;
};

}  // namespace platform
