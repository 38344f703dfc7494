// The desktop renderer: draw lists through SDL2's renderer, on a window or offscreen.
//
// Both targets share one path: every quad is two textured triangles through
// SDL_RenderGeometry with alpha blending, clips are the renderer's clip rectangle and texts
// are SDL_ttf runs (white glyphs, tinted as they are copied pixel for pixel). The offscreen
// target is SDL's software renderer over a memory surface, and the window uses the same
// software renderer, so a screenshot is exactly what the window shows.
//
// Pictures are decoded (SDL_image) once per texture and kept while the texture lives;
// text runs are laid out and rasterised once per (text, size, box width) and kept, so an
// unchanged label costs no shaping. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop/picture.h"
#include "platform/render.h"

struct SDL_Renderer;

namespace platform {

// The font drawn when a text names none: DejaVu Sans from fonts-dejavu-core.
inline constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Fonts for the characters the main font lacks, used when installed: WenQuanYi Micro Hei
// (fonts-wqy-microhei) for Chinese.
inline constexpr const char* kFallbackFontFiles[] = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};

struct RendererStats {
  long textLayouts = 0;  // texts laid out (cache misses)
  long textRuns = 0;     // runs rasterised
  long texturesDecoded = 0;
  long tintedCopies = 0;  // tinted copies of upright textured quads made (cache misses)
};

class SdlRenderer : public DrawTarget {
 public:
  // A software renderer over a width x height memory surface. Throws std::runtime_error
  // when SDL cannot make it or the font cannot be opened.
  static std::unique_ptr<SdlRenderer> offscreen(int width, int height, const std::string& fontFile = kDefaultFontFile);
  // Draws on an existing renderer (a window's), which the caller keeps and frees after this.
  static std::unique_ptr<SdlRenderer> onto(SDL_Renderer* renderer, const std::string& fontFile = kDefaultFontFile);
  ~SdlRenderer() override;

  void draw(const DrawList& list) override;
  void present() override;

  // The last frame's pixels (offscreen: the surface; a window: read back).
  Picture readPixels() const;
  // Offscreen only: a new size; the next draw fills it.
  void resize(int width, int height);
  const RendererStats& stats() const;

  class Impl;

 private:
  explicit SdlRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Draws the scene's frame offscreen and writes it as a PNG.
void writeScreenshot(const Scene& scene, const Overlay* overlay, const std::string& path,
                     const std::string& fontFile = kDefaultFontFile);

}  // namespace platform
