// A real window under an X server: open it, click a button with real X pointer events (the
// XTest extension, as a user's mouse), see the button's handler run, close it as a desktop
// does. Run under xvfb-run; without an X server the test says so and skips.
#include "render_fixture.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <functional>
#include <thread>

#include "platform/desktop/sdl_window.h"
#include "platform/event_system.h"
#include "platform/ui/button.h"
#include "support/background_process.h"
#include "support/temp_folder.h"

namespace render_test {
namespace {

// Counts the pointer events of one kind set it takes.
class Events : public platform::Component, public platform::PointerHandler {
 public:
  explicit Events(std::vector<platform::PointerEventType> types) : types_(std::move(types)) {}
  bool handlesPointerEvent(platform::PointerEventType type) const override {
    return std::find(types_.begin(), types_.end(), type) != types_.end();
  }
  void onPointerEvent(platform::PointerEventType type, platform::PointerEventData&) override { seen.push_back(type); }
  int count(platform::PointerEventType type) const {
    return static_cast<int>(std::count(seen.begin(), seen.end(), type));
  }
  std::vector<platform::PointerEventType> seen;

 private:
  std::vector<platform::PointerEventType> types_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (DISPLAY is unset): install xvfb to run the window test";
    display_ = XOpenDisplay(nullptr);
    if (!display_) GTEST_SKIP() << "no X server could be reached at DISPLAY=" << std::getenv("DISPLAY");
    int ev, err, major, minor;
    if (!XTestQueryExtension(display_, &ev, &err, &major, &minor)) GTEST_SKIP() << "the X server has no XTest";
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  // Frames until `done`, with real time for the X server to deliver (at most about 10 s).
  bool pumpUntil(platform::SdlWindow& window, Stage& stage, const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
      stage.engine.runFrame();
      window.pumpEvents(stage.engine);
      window.show(stage.draw());
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void click(platform::SdlWindow& window, int x, int y) {
    const platform::Vector2 at = window.screenPosition();
    XTestFakeMotionEvent(display_, -1, static_cast<int>(at.x) + x, static_cast<int>(at.y) + y, 0);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XTestFakeButtonEvent(display_, 1, False, 0);
    XFlush(display_);
  }

  // Press at one window point, move in steps to another, release there.
  void drag(platform::SdlWindow& window, Stage& stage, int fromX, int toX, int y) {
    const platform::Vector2 at = window.screenPosition();
    const int x0 = static_cast<int>(at.x), y0 = static_cast<int>(at.y) + y;
    XTestFakeMotionEvent(display_, -1, x0 + fromX, y0, 0);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XFlush(display_);
    for (int step = 1; step <= 8; ++step) {
      int frames = 0;
      pumpUntil(window, stage, [&] { return ++frames == 2; });
      XTestFakeMotionEvent(display_, -1, x0 + fromX + (toX - fromX) * step / 8, y0, 0);
      XFlush(display_);
    }
    XTestFakeButtonEvent(display_, 1, False, 0);
    XFlush(display_);
  }

  void closeAsADesktopWould(platform::SdlWindow& window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window.x11Window();
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window.x11Window(), False, NoEventMask, &e);
    XFlush(display_);
  }

  Display* display_ = nullptr;
};

TEST_F(WindowTest, OpensClicksAndDragsThroughRealMouseEventsAndQuitsWhenClosed) {
  Stage stage(400, 300);
  platform::GameObject* canvas = stage.canvas("Canvas");
  // 1334 x 750 design on 400 x 300, matching the height: 0.4 px a unit. The button is
  // 250 x 125 units (100 x 50 px) with its centre 250 units (100 px) right of the middle.
  platform::Image* image = stage.image(canvas, "Button", platform::Color{0, 0.5f, 1, 1}, {250, 125}, {250, 0});
  auto* button = image->gameObject()->addComponent<platform::Button>();
  int clicked = 0;
  button->onClick.addListener([&] { ++clicked; });

  platform::SdlWindow window("gameshell window test", 400, 300);
  ASSERT_NE(window.x11Window(), 0u);
  // Mapped and drawn: the button's colour at its centre.
  ASSERT_TRUE(pumpUntil(window, stage, [&] {
    const platform::Picture p = window.renderer().readPixels();
    return p.width == 400 && p.pixel(300, 150)[2] > 200;
  }));

  click(window, 50, 150);  // empty screen
  int frames = 0;
  pumpUntil(window, stage, [&] { return ++frames == 30; });
  EXPECT_EQ(clicked, 0);
  click(window, 300, 150);
  EXPECT_TRUE(pumpUntil(window, stage, [&] { return clicked > 0; })) << "the click did not reach the button";
  EXPECT_EQ(clicked, 1);

  // A drag from the button to the slot: the drag sequence through real motion events, a
  // drop on the slot, and no click.
  using T = platform::PointerEventType;
  auto* dragged = image->gameObject()->addComponent<Events>(std::vector<T>{T::BeginDrag, T::Drag, T::EndDrag});
  platform::Image* slotImage = stage.image(canvas, "Slot", platform::Color{1, 0.5f, 0, 1}, {250, 125}, {-250, 0});
  auto* slot = slotImage->gameObject()->addComponent<Events>(std::vector<T>{T::Drop, T::PointerEnter, T::PointerExit, T::Scroll});
  drag(window, stage, 300, 100, 150);
  EXPECT_TRUE(pumpUntil(window, stage, [&] { return dragged->count(T::EndDrag) > 0; })) << "the drag did not end";
  EXPECT_EQ(dragged->count(T::BeginDrag), 1);
  EXPECT_GE(dragged->count(T::Drag), 2);
  EXPECT_EQ(slot->count(T::Drop), 1);
  EXPECT_EQ(slot->count(T::PointerEnter), 1);  // the pointer came over it
  EXPECT_EQ(clicked, 1) << "a drag is not a click";
  // The wheel (X buttons 4 and 5) scrolls what is under the mouse.
  XTestFakeButtonEvent(display_, 4, True, 0);
  XTestFakeButtonEvent(display_, 4, False, 0);
  XFlush(display_);
  EXPECT_TRUE(pumpUntil(window, stage, [&] { return slot->count(T::Scroll) > 0; })) << "the wheel did not scroll";

  // The keyboard's Escape is the phone's back key.
  const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
  XTestFakeKeyEvent(display_, escape, True, 0);
  XTestFakeKeyEvent(display_, escape, False, 0);
  XFlush(display_);
  EXPECT_TRUE(pumpUntil(window, stage, [&] { return stage.engine.getKeyDown(platform::KeyCode::Escape); }));

  closeAsADesktopWould(window);
  EXPECT_TRUE(pumpUntil(window, stage, [&] { return window.closed(); }));
  EXPECT_TRUE(stage.engine.quitRequested());
}

// The runner itself: gameshell --window shows the no-network popup, a real click on "Sure"
// runs the popup's handler, which quits the game.
Window findWindowNamed(Display* display, Window under, const std::string& name) {
  char* title = nullptr;
  if (XFetchName(display, under, &title) && title) {
    const bool match = name == title;
    XFree(title);
    if (match) return under;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = findWindowNamed(display, children[i], name);
  if (children) XFree(children);
  return found;
}

TEST_F(WindowTest, GameshellShowsThePopupInAWindowAndAClickOnItsButtonQuits) {
  testing_support::TempFolder folder("window-e2e");
  std::filesystem::create_directories(folder.path() + "/content");
  testing_support::BackgroundProcess shell({GAMESHELL_PATH, "--content", folder.path() + "/content", "--data",
                                            folder.path() + "/data", "--platform", "android", "--network", "none",
                                            "--window", "--screen-width", "667", "--screen-height", "375", "--seconds",
                                            "120"});
  shell.WaitForLine("[popup] No networks detected", 60);
  Window window = 0;
  for (int i = 0; i < 500 && !window; ++i) {
    window = findWindowNamed(display_, DefaultRootWindow(display_), "gameshell");
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(window, 0u) << "no window named gameshell";
  EXPECT_FALSE(shell.Poll()) << "the popup waits for its button";
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  // "Sure": 220 x 72 design units, 150 left of the centre, 30 % up the 400-unit popup: at
  // half scale around (258, 257) of the 667 x 375 window.
  XTestFakeMotionEvent(display_, -1, x + 258, y + 257, 0);
  XTestFakeButtonEvent(display_, 1, True, 0);
  XTestFakeButtonEvent(display_, 1, False, 0);
  XFlush(display_);
  const std::optional<int> status = shell.Wait(30);
  ASSERT_TRUE(status) << "the click did not quit the game; stderr:\n" << shell.Stderr();
  // The run ended at a blocking message (no network), which its exit code says.
  EXPECT_EQ(*status, 6);
  EXPECT_NE(shell.Stdout().find("the game quit"), std::string::npos) << shell.Stdout();
}

}  // namespace
}  // namespace render_test
