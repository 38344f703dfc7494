// A desktop window that shows the game: SDL2 window and renderer, events into the engine.
//
// pumpEvents() reads what happened since the last call: a resize sets the engine's screen
// size (the canvases follow at the next frame), closing the window asks the engine to quit
// (as the phone's quit), keys press the engine's keys (Escape is the back key) and typed
// text goes to the focused text input. The left mouse button and the first finger drive the
// engine's event system (down, move, up: clicks, drags, enter and exit), the wheel scrolls
// what is under the mouse. show() draws a frame and presents it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop/sdl_renderer.h"
#include "platform/math_types.h"

namespace platform {

class Engine;

class SdlWindow {
 public:
  // Throws std::runtime_error with the reason when no window can be opened: no display (SDL
  // would fall back to drawing nowhere; SDL_VIDEODRIVER=offscreen asks for exactly that).
  SdlWindow(const std::string& title, int width, int height, const std::string& fontFile = kDefaultFontFile);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  void pumpEvents(Engine& engine);
  void show(const DrawList& list);
  SdlRenderer& renderer();
  // The window was closed (the engine was asked to quit).
  bool closed() const { return closed_; }
  // Where the window's drawing area sits on the desktop, in pixels.
  Vector2 screenPosition() const;
  // The X11 window id under an X server, 0 elsewhere (tests close it as a desktop would).
  unsigned long x11Window() const;

 private:
  enum class PointerKind { Down, Up, Move };
  struct Sdl;
  std::unique_ptr<Sdl> sdl_;
  std::unique_ptr<SdlRenderer> renderer_;
  bool closed_ = false;
  bool finger_ = false;  // a finger is the pointer
  long long fingerId_ = 0;
};

}  // namespace platform
