// Pointer input: raycasts against UI rectangles and the pointer events they lead to.
//
// The event system finds what is under a screen point (pixels, origin at the lower left as
// the engine's Input.mousePosition) by testing the rectangles of raycast targets (images
// and raw images whose raycastTarget is on) on every active root canvas. A screen-space
// root canvas covers the screen (its rectangle is the screen size over its scale factor,
// transform.h), so a point maps to canvas units as point / scale factor. Hits are sorted
// front first: higher canvas sorting order first (a nested canvas with overrideSorting
// sorts by its own order), then later in drawing order (later siblings and children draw
// over earlier ones). A canvas group with blocksRaycasts off hides its subtree from
// raycasts; one with interactable off lets hits through but its controls refuse input.
//
// A world-space root canvas takes the point through its event camera (eventCamera): the
// camera's ray through the point meets the canvas's plane (world positions have no
// rotation, so the plane faces along z), and the rectangles are tested there. Its hits come
// after every screen-space hit, by sorting order, then nearest to the camera, then drawing
// order.
//
// Raycasts reuse the rectangles they placed while placementEdits (transform.h), the screen
// size and the root canvases' scale factors stay the same; the flags that are plain fields
// (a canvas group's blocksRaycasts, a raw image's raycastTarget, sorting orders, cameras)
// are read at each raycast. Moves (moveEdits) stamp the moved transform and those above it,
// and the next raycast places again only the subtrees under a moved transform, so what
// handlers move between the raycasts of one drag is where the next one looks. Activity,
// enabled components, layers and image raycast flags stamp their object's subtree the same
// way, and the next raycast visits that subtree again (or everything, for a root canvas or
// what is above one).
//
// Events go to the nearest object, from the hit upwards, with an active and enabled
// component that handles the event (PointerHandler), as the engine's ExecuteEvents does:
//  - pointerDown: PointerDown to the down handler, InitializePotentialDrag to the drag
//    handler; the click handler under the point is remembered;
//  - moveTo: PointerExit / PointerEnter as the hovered object changes; while pressed, a
//    move of more than dragThreshold pixels begins a drag (BeginDrag, then Drag on every
//    move) and the press no longer counts as a click;
//  - pointerUp: PointerUp to the down handler; PointerClick when the click handler under
//    the point is the one pressed and no drag began; after a drag, Drop to the drop
//    handler under the point, then EndDrag;
//  - scroll: Scroll to the scroll handler under the point.
// click() and drag() are the usual sequences of those. Input at a destroyed or inactive
// object does nothing. Main thread only; tests and the runner call these between frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math_types.h"
#include "platform/ui/handle.h"

namespace platform {

class Engine;
class GameObject;
class Camera;
class Canvas;

// The engine's EventTriggerType codes, which the scripts pass as numbers.
enum class PointerEventType {
  PointerEnter = 0,
  PointerExit = 1,
  PointerDown = 2,
  PointerUp = 3,
  PointerClick = 4,
  Drag = 5,
  Drop = 6,
  Scroll = 7,
  UpdateSelected = 8,
  Select = 9,
  Deselect = 10,
  Move = 11,
  InitializePotentialDrag = 12,
  BeginDrag = 13,
  EndDrag = 14,
  Submit = 15,
  Cancel = 16,
};

struct PointerEventData {
  Vector2 position;       // screen pixels
  Vector2 delta;          // since the last event of this pointer
  Vector2 pressPosition;  // where the press began
  Vector2 scrollDelta;
  int button = 0;  // 0 left
  int clickCount = 0;
  bool dragging = false;
  bool eligibleForClick = false;
  GameObject* pointerEnter = nullptr;  // the object under the pointer (raw hit)
  GameObject* pointerPress = nullptr;  // the down (or click) handler of the press
  GameObject* pointerDrag = nullptr;   // the drag handler of the press
  GameObject* pointerCurrentRaycast = nullptr;
};

// A component that takes pointer events.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual bool handlesPointerEvent(PointerEventType type) const = 0;
  virtual void onPointerEvent(PointerEventType type, PointerEventData& data) = 0;
};

struct RaycastResult {
  GameObject* gameObject = nullptr;
  int sortingOrder = 0;
  int depth = 0;  // drawing order within the canvas: higher draws later
  bool worldSpace = false;
  float distance = 0;  // from the camera along its ray, for hits on world-space canvases
};

class EventSystem {
 public:
  explicit EventSystem(Engine& engine);
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  float dragThreshold = 10;

  // Everything under the point, front first.
  std::vector<RaycastResult> raycastAll(Vector2 screenPoint) const;
  GameObject* raycast(Vector2 screenPoint) const;
  // The point in the canvas's own units (relative to its pivot), for tests and drag copies.
  // A screen-space root canvas only: use canvasPoint for any root canvas.
  static Vector2 screenToCanvas(const Canvas& rootCanvas, Vector2 screenPoint);
  // The point in a root canvas's units: through the scale factor for a screen-space one,
  // where the camera's ray through it meets the canvas's plane for a world-space one (false
  // when no camera sees the canvas or the ray misses its plane).
  static bool canvasPoint(const Canvas& rootCanvas, Vector2 screenPoint, Vector2& out, float* distance = nullptr);
  // The camera that takes pointer input for a world-space canvas: of the enabled cameras
  // that see its layer, the one drawn last (highest depth). Null when none does.
  static const Camera* eventCamera(const Canvas& rootCanvas);
  // Whether a rectangle contains a screen point, through its root canvas.
  static bool rectangleContainsScreenPoint(const GameObject& object, Vector2 screenPoint);
  // The screen point at the centre of an object's rectangle (for input by object path);
  // false when it has no rectangle, no root canvas, or its world-space canvas has no camera
  // in front of it.
  static bool screenPointOf(const GameObject& object, Vector2& out);

  void pointerDown(Vector2 screenPoint);
  void pointerUp(Vector2 screenPoint);
  void moveTo(Vector2 screenPoint);
  void scroll(Vector2 screenPoint, Vector2 delta);
  // Down and up at one point.
  void click(Vector2 screenPoint);
  // Down at `from`, `steps` moves to `to`, up at `to`.
  void drag(Vector2 from, Vector2 to, int steps = 4);

  bool pressed() const { return pressed_; }
  GameObject* hovered() const { return hovered_.get(); }

  // The nearest object from `object` upwards with a handler of `type` (null when none).
  static GameObject* handlerFor(GameObject* object, PointerEventType type);
  // Runs `type` on every handling component of `object`; false when it had none.
  static bool execute(GameObject* object, PointerEventType type, PointerEventData& data);

 private:
  struct Placed;
  Engine& engine_;
  // The placed rectangles of the last raycast, kept while nothing that places them changed.
  std::unique_ptr<Placed> placed_;
  PointerEventData data_;
  bool pressed_ = false;
  Handle<GameObject> hovered_;
  Handle<GameObject> press_;
  Handle<GameObject> clickHandler_;
  Handle<GameObject> dragHandler_;
  Vector2 last_;
};

}  // namespace platform
