/*
 * Opens an SDL window with a software renderer, turns queued SDL events into engine calls and puts
 * draw lists on screen. The constructor builds the SDL handles first and the drawing layer on top
 * of them, and teardown runs the other way round. pumpEvents() drains the queue and sends pointer
 * input through two small helpers, one flipping coordinates and one choosing the event system
 * call. Mouse and touch share a single pointer, and the finger state kept between calls decides
 * which of them drives it.
 */
#include "platform/desktop/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/event_system.h"
#include "platform/ui/controls.h"

namespace platform {

// Owns the raw SDL handles. The renderer goes before the window it draws on, and the video
// subsystem goes last. Either handle may still be null when the constructor throws halfway, hence
// the checks.
struct SdlWindow::Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  ~Sdl() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
};

SdlWindow::SdlWindow(const std::string& title, int width, int height, const std::string& fontFile) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  // Created as soon as SDL is initialised, so that each throw below unwinds through ~Sdl and
  // releases what exists so far. If the initialisation itself fails, there is no Sdl and nothing
  // is shut down.
  sdl_ = std::make_unique<Sdl>();
  // Without a display SDL quietly falls back to drawing nowhere; a window nobody can see is
  // an error unless that was asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  // An empty SDL_VIDEODRIVER counts as not asked for, just like an unset one.
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !(asked && *asked))
    throw std::runtime_error(
        "cannot open a window: no display (set DISPLAY, or SDL_VIDEODRIVER=offscreen to run without one)");
  sdl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                  SDL_WINDOW_RESIZABLE);
  if (!sdl_->window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  // The software renderer draws exactly what the screenshots show; it is fast enough for a
  // desktop view of a phone screen.
  sdl_->renderer = SDL_CreateRenderer(sdl_->window, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl_->renderer) throw std::runtime_error(std::string("cannot draw into the window: ") + SDL_GetError());
  // The drawing layer only borrows the SDL renderer; sdl_ keeps the ownership.
  renderer_ = SdlRenderer::onto(sdl_->renderer, fontFile);
}

SdlWindow::~SdlWindow() {
  // Must go before sdl_, which destroys the SDL renderer that this object still refers to.
  renderer_.reset();
  sdl_.reset();
}

SdlRenderer& SdlWindow::renderer() { return *renderer_; }

// The result keeps SDL's desktop coordinates, with y growing downwards; it is not flipped as
// pointer positions are.
Vector2 SdlWindow::screenPosition() const {
  int x = 0, y = 0;
  SDL_GetWindowPosition(sdl_->window, &x, &y);
  return {static_cast<float>(x), static_cast<float>(y)};
}

unsigned long SdlWindow::x11Window() const {
  SDL_SysWMinfo info;
  // SDL reads the version from the struct to learn which layout the caller was built with, so it
  // has to be filled in before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl_->window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  // The #if only tells that SDL was built with X11 support. The same build may be running on
  // another driver, so the union member is read only after this check.
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
  return 0;
}

namespace {

// Translates an SDL key for the engine. On false, out is left untouched, so a caller must test the
// result before reading it.
bool engineKey(SDL_Keycode key, KeyCode& out) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      out = KeyCode::Escape;
      return true;
    case SDLK_HOME:
      out = KeyCode::Home;
      return true;
    case SDLK_MENU:
      out = KeyCode::Menu;
      return true;
    case SDLK_RETURN:
      out = KeyCode::Return;
      return true;
    case SDLK_SPACE:
      out = KeyCode::Space;
      return true;
    case SDLK_BACKSPACE:
      out = KeyCode::Backspace;
      return true;
    case SDLK_TAB:
      out = KeyCode::Tab;
      return true;
    case SDLK_UP:
      out = KeyCode::UpArrow;
      return true;
    case SDLK_DOWN:
      out = KeyCode::DownArrow;
      return true;
    case SDLK_LEFT:
      out = KeyCode::LeftArrow;
      return true;
    case SDLK_RIGHT:
      out = KeyCode::RightArrow;
      return true;
    case SDLK_F1:
      out = KeyCode::F1;
      return true;
    default:
      return false;
  }
}

// Typed text goes to the text input that has the focus, as on a phone's keyboard.
void typeIntoFocused(Scene& scene, const std::string& text) {
  for (InputField* field : scene.findObjectsOfType<InputField>())
    if (field->isFocused()) field->type(text);
}

}  // namespace

void SdlWindow::pumpEvents(Engine& engine) {
  EventSystem& events = engine.eventSystem();
  // SDL counts pixels from the top, the engine from the bottom.
  auto at = [&](float x, float y) { return Vector2{x, static_cast<float>(engine.screenHeight()) - y}; };
  auto pointer = [&](PointerKind kind, Vector2 p) {
    switch (kind) {
      case PointerKind::Down:
        events.pointerDown(p);
        break;
      case PointerKind::Up:
        events.pointerUp(p);
        break;
      case PointerKind::Move:
        events.moveTo(p);
        break;
    }
  };
  SDL_Event e;
  // Handles all that is pending, in order of arrival. A close request does not end the loop, so
  // events queued behind it are still delivered.
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        engine.requestQuit(0);
        break;
      case SDL_WINDOWEVENT:
        // SIZE_CHANGED is sent whether the user or the program changed the size, so this one event
        // is enough. Losing the keyboard focus pauses the engine and regaining it resumes.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          engine.setScreenSize(e.window.data1, e.window.data2);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
          engine.setPaused(true);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
          engine.setPaused(false);
        break;
      case SDL_KEYDOWN: {
        KeyCode key;
        // Holding a key makes SDL repeat KEYDOWN, but the engine gets one press. The order of the
        // conditions matters too: key has no value until engineKey() returns true.
        if (!e.key.repeat && engineKey(e.key.keysym.sym, key)) engine.pressKey(key);
        // Editing keys also reach a focused text input.
        if (e.key.keysym.sym == SDLK_BACKSPACE) typeIntoFocused(engine.scene(), "\b");
        // Unlike backspace, which goes on erasing while held, a held return reaches the field
        // once.
        if (e.key.keysym.sym == SDLK_RETURN && !e.key.repeat) typeIntoFocused(engine.scene(), "\n");
        break;
      }
      case SDL_TEXTINPUT:
        typeIntoFocused(engine.scene(), e.text.text);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Touches also arrive as mouse events from SDL; the finger events below carry them.
        // The event system has one pointer: the left button's.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || finger_) break;
        pointer(e.type == SDL_MOUSEBUTTONDOWN ? PointerKind::Down : PointerKind::Up,
                at(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || finger_) break;
        pointer(PointerKind::Move, at(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        // With a flipped (natural) wheel SDL reports the opposite sign; multiplying by -1 undoes
        // that, so a reported y of -1 becomes 1.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        int x = 0, y = 0;
        // The scroll position is the mouse's place as SDL knows it now, in window pixels from the
        // top.
        SDL_GetMouseState(&x, &y);
        events.scroll(at(static_cast<float>(x), static_cast<float>(y)),
                      {flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y)});
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        // The first finger down is the pointer until it lifts; others are ignored.
        const long long id = static_cast<long long>(e.tfinger.fingerId);
        // Say finger 7 goes down and then finger 9: 9 is dropped here, and its moves and lift fail
        // the id test below. Once 7 lifts, 9 stays ignored even if still held, because a new
        // pointer starts only with a finger going down.
        if (e.type == SDL_FINGERDOWN) {
          if (finger_) break;
          finger_ = true;
          fingerId_ = id;
        } else if (!finger_ || id != fingerId_) {
          break;
        }
        const PointerKind kind = e.type == SDL_FINGERDOWN ? PointerKind::Down
                                 : e.type == SDL_FINGERUP ? PointerKind::Up
                                                          : PointerKind::Move;
        // Freed before the release is sent; kind is already settled, so the event system still
        // gets its Up.
        if (e.type == SDL_FINGERUP) finger_ = false;
        // SDL gives finger positions as fractions of the window, so they are scaled to pixels
        // before the flip. On a screen 800 high, a y of 0.25 is 200 from the top and reaches the
        // engine as 600.
        pointer(kind, at(e.tfinger.x * static_cast<float>(engine.screenWidth()),
                         e.tfinger.y * static_cast<float>(engine.screenHeight())));
        break;
      }
      default:
        break;
    }
  }
}

void SdlWindow::show(const DrawList& list) {
  renderer_->draw(list);
  renderer_->present();
}

}  // namespace platform
