#include "platform/desktop/sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/asset_bundle.h"
#include "platform/engine.h"
#include "platform/log_sink.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "platform/utf8.h"

namespace platform {

namespace {

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
SDL_Color sdlColor(Color c) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

// The software renderer's blitters and fills have their fast paths for this layout.
constexpr Uint32 kTargetFormat = SDL_PIXELFORMAT_ARGB8888;

std::string sdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// SDL_ttf is set up once for every renderer alive.
struct TtfUse {
  TtfUse() {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) throw std::runtime_error(sdlError("TTF_Init"));
    ++users();
  }
  ~TtfUse() {
    if (--users() == 0) TTF_Quit();
  }
  TtfUse(const TtfUse&) = delete;
  TtfUse& operator=(const TtfUse&) = delete;
  static int& users() {
    static int n = 0;
    return n;
  }
};

// ---- rich text ----

struct Run {
  std::string text;
  bool hasColor = false;
  Color color;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rgb", "#rrggbb", "#rrggbbaa" or one of the colour names rich text knows.
bool parseTagColor(const std::string& value, Color& out) {
  static const std::map<std::string, Color> names = {
      {"black", {0, 0, 0, 1}},         {"white", {1, 1, 1, 1}},
      {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
      {"lime", {0, 1, 0, 1}},          {"blue", {0, 0, 1, 1}},
      {"yellow", {1, 1, 0, 1}},        {"cyan", {0, 1, 1, 1}},
      {"aqua", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},
      {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
      {"orange", {1, 0.65f, 0, 1}},    {"brown", {0.65f, 0.16f, 0.16f, 1}},
      {"purple", {0.5f, 0, 0.5f, 1}},  {"navy", {0, 0, 0.5f, 1}},
      {"olive", {0.5f, 0.5f, 0, 1}},   {"teal", {0, 0.5f, 0.5f, 1}},
      {"maroon", {0.5f, 0, 0, 1}},     {"silver", {0.75f, 0.75f, 0.75f, 1}},
  };
  if (value.empty()) return false;
  if (value[0] != '#') {
    auto it = names.find(value);
    if (it == names.end()) return false;
    out = it->second;
    return true;
  }
  const std::string hex = value.substr(1);
  std::vector<int> d;
  for (char c : hex) {
    const int v = hexDigit(c);
    if (v < 0) return false;
    d.push_back(v);
  }
  auto pair = [&](std::size_t i) { return (d[i] * 16 + d[i + 1]) / 255.0f; };
  if (d.size() == 3) {
    out = {d[0] * 17 / 255.0f, d[1] * 17 / 255.0f, d[2] * 17 / 255.0f, 1};
  } else if (d.size() == 6 || d.size() == 8) {
    out = {pair(0), pair(2), pair(4), d.size() == 8 ? pair(6) : 1.0f};
  } else {
    return false;
  }
  return true;
}

// Splits rich text into runs of one colour. Known tags that change nothing drawn here (bold,
// italic, size) are dropped; anything else that looks like a tag stays as text, as the
// engine shows a tag it cannot read.
std::vector<Run> parseRich(const std::string& text, bool rich) {
  std::vector<Run> runs(1);
  if (!rich) {
    runs[0].text = text;
    return runs;
  }
  std::vector<Color> stack;
  auto start = [&] {
    Run r;
    if (!stack.empty()) {
      r.hasColor = true;
      r.color = stack.back();
    }
    runs.push_back(std::move(r));
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const std::size_t end = text.find('>', i);
      if (end != std::string::npos) {
        const std::string tag = text.substr(i + 1, end - i - 1);
        Color c;
        bool known = true;
        if (tag.rfind("color=", 0) == 0 && parseTagColor(tag.substr(6), c)) {
          stack.push_back(c);
          start();
        } else if (tag == "/color") {
          if (!stack.empty()) stack.pop_back();
          start();
        } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/size" ||
                   (tag.rfind("size=", 0) == 0 && tag.size() > 5)) {
        } else {
          known = false;
        }
        if (known) {
          i = end + 1;
          continue;
        }
      }
    }
    runs.back().text += text[i++];
  }
  runs.erase(std::remove_if(runs.begin(), runs.end(), [](const Run& r) { return r.text.empty(); }), runs.end());
  return runs;
}

}  // namespace

// ---- the renderer ----

class SdlRenderer::Impl {
 public:
  Impl(SDL_Renderer* renderer, SDL_Surface* surface, const std::string& fontFile)
      : renderer_(renderer), surface_(surface), fontFiles_{fontFile} {
    for (const char* fallback : kFallbackFontFiles)
      if (std::FILE* f = std::fopen(fallback, "rb")) {
        std::fclose(f);
        fontFiles_.push_back(fallback);
      }
    // Fail now, not at the first text, when the font is missing.
    font(14);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  }
  ~Impl() {
    dropBaked();
    for (auto& [key, t] : runTextures_) SDL_DestroyTexture(t.texture);
    for (auto& [key, t] : textures_) SDL_DestroyTexture(t.texture);
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    if (surface_) {
      SDL_DestroyRenderer(renderer_);
      SDL_FreeSurface(surface_);
    }
  }

  void draw(const DrawList& list);
  Picture readPixels() const;
  void resize(int width, int height);
  void present() { SDL_RenderPresent(renderer_); }
  RendererStats stats;

 private:
  struct Segment {
    SDL_Texture* texture = nullptr;
    int x = 0, width = 0, height = 0;
    bool hasColor = false;
    Color color;
  };
  struct Line {
    std::vector<Segment> segments;
    int width = 0;
  };
  struct Layout {
    std::vector<Line> lines;
    int lineSkip = 0;
  };
  struct RunTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };
  // A font from a bundle. Its bytes are copied: SDL_ttf reads them as long as a size of
  // it is open, and the asset's own bytes go when its bundle is unloaded.
  struct Face {
    std::weak_ptr<const Font> owner;
    std::shared_ptr<std::vector<std::uint8_t>> bytes;
    bool usable = false;
  };
  struct CachedTexture {
    std::weak_ptr<Texture2D> owner;
    SDL_Texture* texture = nullptr;
    const void* bytes = nullptr;
    std::size_t size = 0;
    int width = 0, height = 0;
    std::uint64_t version = 0;
  };

  // Font 0 is the main one (the current text's face, or the default file), the others fill
  // in glyphs it lacks (Chinese).
  TTF_Font* font(int size, std::size_t index = 0);
  // Makes the text's font the current face; a missing or broken one leaves the default.
  void selectFace(const DrawText& text);
  void warnOnce(const std::string& fontName, const std::string& why);
  void dropTextCaches();
  // The first font that has the character; 0 when none has it (it shows as a box).
  std::size_t fontFor(char32_t c, int size);
  const Layout& layout(const DrawText& text);
  const Layout& fittedLayout(const DrawText& text);
  RunTexture runTexture(TTF_Font* font, int size, const std::string& text);
  SDL_Texture* texture(const std::shared_ptr<Texture2D>& tex);
  void drawQuad(const DrawQuad& q);
  bool drawBaked(SDL_Texture* source, const DrawQuad& q);
  bool drawFlipped(SDL_Texture* source, const DrawQuad& q);
  void dropBaked();
  void dropBakedOf(SDL_Texture* source);
  void drawRun(SDL_Texture* texture, const DrawQuad& q);
  void drawMesh(const DrawMesh& m);
  void drawTriangles(const std::shared_ptr<Texture2D>& texture, const DrawVertex* vertices, std::size_t count);
  void drawText(const DrawText& t);
  void setClip(const std::optional<ScreenRect>& clip);
  void beginMask(const DrawCommand& c);
  void endMask();
  void trimCaches();

  SDL_Renderer* renderer_;
  SDL_Surface* surface_;  // offscreen only; owned with the renderer
  std::vector<std::string> fontFiles_;
  TtfUse ttf_;
  // (face or null for the files, file index, size) -> the open font.
  std::map<std::tuple<const Face*, std::size_t, int>, TTF_Font*> fonts_;
  std::unordered_map<const Font*, Face> faces_;
  const Face* face_ = nullptr;
  std::set<std::string> warned_;
  std::unordered_map<std::string, RunTexture> runTextures_;
  std::unordered_map<std::string, Layout> layouts_;
  std::unordered_map<const Texture2D*, CachedTexture> textures_;
  std::vector<SDL_Vertex> vertexBuffer_;  // reused between draws

  // An alpha mask being drawn: what is inside it goes to a picture of the mask's box, which
  // is cut by the mask's alpha and put back on the target below when the mask ends.
  struct MaskLayer {
    SDL_Texture* target = nullptr;  // null: the box is empty, nothing inside shows
    SDL_Rect box{};                 // screen pixels
    DrawMesh shape;
  };
  std::vector<MaskLayer> masks_;
  // The alpha of a mask's picture over its box, kept while the mask stays where it is.
  struct Coverage {
    std::weak_ptr<Texture2D> texture;
    std::uint64_t version = 0;
    SDL_Rect box{};
    std::vector<DrawVertex> shape;
    std::vector<std::uint8_t> alpha;
    std::uint64_t lastFrame = 0;
  };
  std::vector<Coverage> coverage_;
  const std::vector<std::uint8_t>& coverageOf(const MaskLayer& layer);
  // Where the current target's top left lies on the screen.
  Vector2 origin_{};
  std::optional<ScreenRect> clip_;  // the last clip set, to set again after a change of target

  // Upright textured quads, as SDL's software path copies them: the picture scaled to the
  // quad's pixel size with its tint applied, made when the same copy comes again in a later
  // frame. Copying one is SDL's fast blend, where a tinted scaled copy takes the slow
  // general blitter (it was 40 % of a frame of 500 controls).
  struct Baked {
    SDL_Texture* texture = nullptr;  // null: seen once, not made yet
    std::uint64_t lastFrame = 0;
    long pixels = 0;
  };
  std::map<std::tuple<SDL_Texture*, int, int, int, int, int, int, Uint32>, Baked> baked_;
  long bakedPixels_ = 0;
  std::uint64_t frame_ = 0;
};

TTF_Font* SdlRenderer::Impl::font(int size, std::size_t index) {
  size = std::clamp(size, 1, 512);
  const Face* face = index == 0 ? face_ : nullptr;
  const auto key = std::make_tuple(face, index, size);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = nullptr;
  if (face) {
    SDL_RWops* rw = SDL_RWFromConstMem(face->bytes->data(), static_cast<int>(face->bytes->size()));
    f = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
    // It opened at the first size tried; another size failing is SDL_ttf out of memory.
    if (!f) throw std::runtime_error(sdlError("cannot open a bundle font"));
  } else {
    f = TTF_OpenFont(fontFiles_[index].c_str(), size);
    if (!f) throw std::runtime_error(sdlError(("cannot open the font " + fontFiles_[index]).c_str()));
  }
  fonts_[key] = f;
  return f;
}

void SdlRenderer::Impl::warnOnce(const std::string& fontName, const std::string& why) {
  if (!warned_.insert(fontName).second) return;
  const std::string line = "the font " + fontName + " " + why + "; its texts are drawn in the default font";
  if (installed() && services().log)
    log().write(LogLevel::Warning, line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

void SdlRenderer::Impl::selectFace(const DrawText& t) {
  face_ = nullptr;
  if (t.fontName.empty()) return;
  if (!t.font || t.font->destroyed()) return warnOnce(t.fontName, "is in no bundle open now");
  auto it = faces_.find(t.font.get());
  if (it == faces_.end() || it->second.owner.lock() != t.font) {
    if (it != faces_.end()) dropTextCaches();
    Face face;
    face.owner = t.font;
    face.bytes = std::make_shared<std::vector<std::uint8_t>>(t.font->data());
    SDL_RWops* rw =
        face.bytes->empty() ? nullptr : SDL_RWFromConstMem(face.bytes->data(), static_cast<int>(face.bytes->size()));
    if (TTF_Font* probe = rw ? TTF_OpenFontRW(rw, 1, 14) : nullptr) {
      face.usable = true;
      TTF_CloseFont(probe);
    }
    it = faces_.insert_or_assign(t.font.get(), std::move(face)).first;
  }
  if (!it->second.usable) return warnOnce(t.fontName, "has no font data SDL_ttf can read");
  face_ = &it->second;
}

// Layouts and runs name fonts by address; a face that goes may leave its address to another.
void SdlRenderer::Impl::dropTextCaches() {
  layouts_.clear();
  for (auto& [key, t] : runTextures_) SDL_DestroyTexture(t.texture);
  runTextures_.clear();
  for (auto it = fonts_.begin(); it != fonts_.end();) {
    if (std::get<0>(it->first)) {
      TTF_CloseFont(it->second);
      it = fonts_.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t SdlRenderer::Impl::fontFor(char32_t c, int size) {
  if (c < 0x80 || fontFiles_.size() == 1) return 0;
  for (std::size_t i = 0; i < fontFiles_.size(); ++i)
    if (TTF_GlyphIsProvided32(font(size, i), static_cast<Uint32>(c))) return i;
  return 0;
}

SdlRenderer::Impl::RunTexture SdlRenderer::Impl::runTexture(TTF_Font* f, int size, const std::string& text) {
  std::string key = std::to_string(size) + ':' + std::to_string(reinterpret_cast<std::uintptr_t>(f)) + '\n' + text;
  auto it = runTextures_.find(key);
  if (it != runTextures_.end()) return it->second;
  RunTexture out;
  // White glyphs: the colour comes from the vertices, so one texture serves every colour.
  if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255})) {
    out.texture = SDL_CreateTextureFromSurface(renderer_, s);
    out.width = s->w;
    out.height = s->h;
    SDL_FreeSurface(s);
    if (out.texture) SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
  }
  ++stats.textRuns;
  runTextures_.emplace(std::move(key), out);
  return out;
}

const SdlRenderer::Impl::Layout& SdlRenderer::Impl::layout(const DrawText& t) {
  const int size = std::max(1, static_cast<int>(std::lround(t.fontSize)));
  const int boxWidth = static_cast<int>(std::lround(t.box.width));
  std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(face_)) + ',' + std::to_string(size) + ',' +
                    std::to_string(t.wrap ? boxWidth : -1) + ',' + (t.richText ? '1' : '0') + '\n' + t.text;
  auto it = layouts_.find(key);
  if (it != layouts_.end()) return it->second;
  ++stats.textLayouts;

  Layout out;
  out.lineSkip = TTF_FontLineSkip(font(size));
  auto measure = [&](const std::string& s, std::size_t fontIndex) {
    int w = 0, h = 0;
    if (!s.empty()) TTF_SizeUTF8(font(size, fontIndex), s.c_str(), &w, &h);
    return w;
  };

  // Words and spaces keep their run's colour and their font; lines break at '\n' and,
  // wrapping, before a word that would cross the box's right edge. Chinese and Japanese
  // characters are words of their own: such text breaks between any two of them.
  struct Piece {
    std::string text;
    std::size_t run;
    std::size_t font;
    bool space, newline;
    bool ideograph = false;
  };
  const std::vector<Run> runs = parseRich(t.text, t.richText);
  std::vector<Piece> pieces;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    bool open = false;  // the last piece may still grow
    for (char32_t c : utf8ToUtf32(runs[r].text)) {
      if (c == U'\n') {
        pieces.push_back({"", r, 0, false, true});
        open = false;
        continue;
      }
      const bool space = c == U' ';
      const bool ideograph = c >= 0x2E80 && c < 0xFFEF;
      const std::size_t f = space ? 0 : fontFor(c, size);
      const std::string bytes = utf32ToUtf8(std::u32string(1, c));
      Piece* last = pieces.empty() ? nullptr : &pieces.back();
      if (open && !ideograph && last && last->run == r && last->space == space && last->font == f) {
        last->text += bytes;
      } else {
        pieces.push_back({bytes, r, f, space, false, ideograph});
      }
      open = !ideograph;
    }
  }
  std::vector<std::vector<const Piece*>> lines(1);
  int x = 0;
  bool wrapped = false;  // the current line began where a long line was broken
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (p.newline) {
      lines.emplace_back();
      x = 0;
      wrapped = false;
      continue;
    }
    // A word in several fonts or colours still moves to the next line as a whole: its
    // first piece decides for all of them.
    auto joins = [](const Piece& a, const Piece& b) {
      return !a.space && !a.newline && !a.ideograph && !b.space && !b.newline && !b.ideograph;
    };
    const bool continues = i > 0 && joins(pieces[i - 1], p);
    int w = measure(p.text, p.font);
    for (std::size_t j = i + 1; !continues && j < pieces.size() && joins(pieces[j - 1], pieces[j]); ++j)
      w += measure(pieces[j].text, pieces[j].font);
    if (t.wrap && !p.space && !continues && x > 0 && x + w > boxWidth) {
      lines.emplace_back();
      x = 0;
      wrapped = true;
    }
    // A wrapped line does not start with the spaces it was broken at.
    if (p.space && wrapped && lines.back().empty()) continue;
    lines.back().push_back(&p);
    x += measure(p.text, p.font);
  }
  for (const auto& pieceLine : lines) {
    Line line;
    // Trailing spaces do not count towards the width used for alignment.
    std::size_t end = pieceLine.size();
    while (end > 0 && pieceLine[end - 1]->space) --end;
    std::string text;
    std::size_t run = 0, fontIndex = 0;
    int lineX = 0;
    auto flush = [&] {
      if (text.empty()) return;
      Segment seg;
      const RunTexture rt = runTexture(font(size, fontIndex), size, text);
      seg.texture = rt.texture;
      seg.width = rt.width;
      seg.height = rt.height;
      seg.x = lineX;
      seg.hasColor = runs[run].hasColor;
      seg.color = runs[run].color;
      lineX += measure(text, fontIndex);
      line.segments.push_back(seg);
      text.clear();
    };
    for (std::size_t i = 0; i < end; ++i) {
      // Spaces go with whatever font surrounds them.
      const std::size_t f = pieceLine[i]->space ? fontIndex : pieceLine[i]->font;
      if (pieceLine[i]->run != run || f != fontIndex) flush();
      run = pieceLine[i]->run;
      fontIndex = f;
      text += pieceLine[i]->text;
    }
    flush();
    line.width = lineX;
    out.lines.push_back(std::move(line));
  }
  return layouts_.emplace(std::move(key), std::move(out)).first->second;
}

SDL_Texture* SdlRenderer::Impl::texture(const std::shared_ptr<Texture2D>& tex) {
  const void* bytes = tex->encodedBytes().empty() ? static_cast<const void*>(tex->pixels().data())
                                                  : static_cast<const void*>(tex->encodedBytes().data());
  const std::size_t size = tex->encodedBytes().empty() ? tex->pixels().size() : tex->encodedBytes().size();
  auto it = textures_.find(tex.get());
  if (it != textures_.end()) {
    CachedTexture& c = it->second;
    if (!c.owner.expired() && c.owner.lock() == tex && c.bytes == bytes && c.size == size && c.width == tex->width() &&
        c.height == tex->height() && c.version == tex->version())
      return c.texture;
    dropBakedOf(c.texture);
    SDL_DestroyTexture(c.texture);
    textures_.erase(it);
  }
  SDL_Surface* surface = nullptr;
  if (!tex->encodedBytes().empty()) {
    SDL_RWops* rw = SDL_RWFromConstMem(tex->encodedBytes().data(), static_cast<int>(tex->encodedBytes().size()));
    surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
  } else if (tex->width() > 0 && tex->height() > 0 &&
             tex->pixels().size() >= static_cast<std::size_t>(tex->width()) * tex->height() * 4) {
    // A blank texture's rows run from the bottom up, as the engine stores them.
    surface = SDL_CreateRGBSurfaceWithFormat(0, tex->width(), tex->height(), 32, SDL_PIXELFORMAT_RGBA32);
    if (surface) {
      const int row = tex->width() * 4;
      for (int y = 0; y < tex->height(); ++y)
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch,
                    tex->pixels().data() + static_cast<std::size_t>(tex->height() - 1 - y) * row, row);
    }
  }
  CachedTexture c{tex, nullptr, bytes, size, tex->width(), tex->height(), tex->version()};
  if (surface) {
    c.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (c.texture) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
  }
  ++stats.texturesDecoded;
  textures_.emplace(tex.get(), c);
  return c.texture;
}

void SdlRenderer::Impl::setClip(const std::optional<ScreenRect>& clip) {
  clip_ = clip;
  if (!clip) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  if (!masks_.empty() && !masks_.back().target) return;
  const float cx = clip->x - origin_.x, cy = clip->y - origin_.y;
  const int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
  const int x1 = static_cast<int>(std::ceil(cx + clip->width)), y1 = static_cast<int>(std::ceil(cy + clip->height));
  SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderer::Impl::dropBaked() {
  for (auto& [key, b] : baked_)
    if (b.texture) SDL_DestroyTexture(b.texture);
  baked_.clear();
  bakedPixels_ = 0;
}

// Only the copies of one picture: a video changes its texture every frame, and dropping every
// copy then put the whole screen on the slow path. The copies go before their source, so a
// new texture at the same address cannot find them.
void SdlRenderer::Impl::dropBakedOf(SDL_Texture* source) {
  if (!source) return;
  constexpr int kLow = std::numeric_limits<int>::min();
  for (auto it = baked_.lower_bound(std::make_tuple(source, kLow, kLow, kLow, kLow, kLow, kLow, Uint32{0}));
       it != baked_.end() && std::get<0>(it->first) == source;) {
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    bakedPixels_ -= it->second.pixels;
    it = baked_.erase(it);
  }
}

bool SdlRenderer::Impl::drawBaked(SDL_Texture* source, const DrawQuad& q) {
  const auto& c = q.corners;
  if (c[0].y != c[1].y || c[2].y != c[3].y || c[0].x != c[3].x || c[1].x != c[2].x) return false;
  if (c[1].x <= c[0].x || c[3].y <= c[0].y) return false;
  if (q.uv[0].x != q.uv[3].x || q.uv[1].x != q.uv[2].x || q.uv[0].y != q.uv[1].y || q.uv[2].y != q.uv[3].y)
    return false;
  if (q.uv[1].x <= q.uv[0].x || q.uv[3].y <= q.uv[0].y) return false;
  int tw = 1, th = 1;
  SDL_QueryTexture(source, nullptr, nullptr, &tw, &th);
  // The source rectangle and destination as SDL's software path works them out from the two
  // triangles (texel coordinates cut down, with the same nudge as drawTriangles).
  const float du = 1e-3f / static_cast<float>(tw), dv = 1e-3f / static_cast<float>(th);
  const float u0 = std::clamp(q.uv[0].x + du, 0.0f, 1.0f), v0 = std::clamp(q.uv[0].y + dv, 0.0f, 1.0f);
  const float u1 = std::clamp(q.uv[2].x + du, 0.0f, 1.0f), v1 = std::clamp(q.uv[2].y + dv, 0.0f, 1.0f);
  SDL_Rect src;
  src.x = static_cast<int>(u0 * static_cast<float>(tw));
  src.y = static_cast<int>(v0 * static_cast<float>(th));
  src.w = static_cast<int>(u1 * static_cast<float>(tw) - static_cast<float>(src.x));
  src.h = static_cast<int>(v1 * static_cast<float>(th) - static_cast<float>(src.y));
  const SDL_FRect dst{c[0].x - origin_.x, c[0].y - origin_.y, c[1].x - c[0].x, c[3].y - c[0].y};
  const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
  // SDL picks the texels of a scaled copy cut by the clip a little differently; a quad the
  // clip cuts keeps the ordinary path so that it looks the same in every frame.
  if (clip_ &&
      (c[0].x < clip_->x || c[0].y < clip_->y || c[2].x > clip_->x + clip_->width || c[2].y > clip_->y + clip_->height))
    return false;
  if (src.w <= 0 || src.h <= 0 || w <= 0 || h <= 0 || static_cast<long>(w) * h > 512 * 512) return false;
  const SDL_Color k = sdlColor(q.color);
  const Uint32 tint = (Uint32{k.r} << 24) | (Uint32{k.g} << 16) | (Uint32{k.b} << 8) | k.a;
  Baked& b = baked_[std::make_tuple(source, src.x, src.y, src.w, src.h, w, h, tint)];
  const bool seenBefore = b.lastFrame != 0 && b.lastFrame != frame_;
  b.lastFrame = frame_;
  if (!b.texture) {
    if (!seenBefore) return false;
    b.texture = SDL_CreateTexture(renderer_, kTargetFormat, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!b.texture) return false;
    b.pixels = static_cast<long>(w) * h;
    bakedPixels_ += b.pixels;
    ++stats.tintedCopies;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, b.texture);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, k.r, k.g, k.b);
    SDL_SetTextureAlphaMod(source, k.a);
    SDL_RenderCopy(renderer_, source, &src, nullptr);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_BLEND);
    setClip(clip_);
  }
  SDL_RenderCopyF(renderer_, b.texture, nullptr, &dst);
  return true;
}

// SDL's software path copies an upright rectangle of two triangles without reading a
// mirrored texture order (u or v running backwards, as a raw image's negative uvRect gives):
// it stretched one texel column over the whole quad. Such quads are copied with flip flags.
bool SdlRenderer::Impl::drawFlipped(SDL_Texture* source, const DrawQuad& q) {
  const auto& c = q.corners;
  if (c[0].y != c[1].y || c[2].y != c[3].y || c[0].x != c[3].x || c[1].x != c[2].x) return false;
  if (c[1].x <= c[0].x || c[3].y <= c[0].y) return false;
  if (q.uv[0].x != q.uv[3].x || q.uv[1].x != q.uv[2].x || q.uv[0].y != q.uv[1].y || q.uv[2].y != q.uv[3].y)
    return false;
  const bool flipX = q.uv[1].x < q.uv[0].x, flipY = q.uv[3].y < q.uv[0].y;
  if (!flipX && !flipY) return false;
  int tw = 1, th = 1;
  SDL_QueryTexture(source, nullptr, nullptr, &tw, &th);
  auto texel = [](float t, int size) {
    return static_cast<int>(std::lround(std::clamp(t, 0.0f, 1.0f) * static_cast<float>(size)));
  };
  const int x0 = texel(std::min(q.uv[0].x, q.uv[1].x), tw), x1 = texel(std::max(q.uv[0].x, q.uv[1].x), tw);
  const int y0 = texel(std::min(q.uv[0].y, q.uv[3].y), th), y1 = texel(std::max(q.uv[0].y, q.uv[3].y), th);
  if (x1 <= x0 || y1 <= y0) return false;
  const SDL_Rect src{x0, y0, x1 - x0, y1 - y0};
  const SDL_FRect dst{c[0].x - origin_.x, c[0].y - origin_.y, c[1].x - c[0].x, c[3].y - c[0].y};
  const SDL_Color k = sdlColor(q.color);
  SDL_SetTextureColorMod(source, k.r, k.g, k.b);
  SDL_SetTextureAlphaMod(source, k.a);
  const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  SDL_RenderCopyExF(renderer_, source, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
  SDL_SetTextureColorMod(source, 255, 255, 255);
  SDL_SetTextureAlphaMod(source, 255);
  return true;
}

namespace {

// SDL's software path copies an upright rectangle of two triangles, cutting its place and
// its size down to whole pixels each on their own: two rectangles meeting at x = 166.75 left
// a dark seam between them. Snapping the corners first makes neighbours meet exactly.
bool upright(const Vector2& tl, const Vector2& tr, const Vector2& br, const Vector2& bl) {
  return tl.y == tr.y && tr.x == br.x && br.y == bl.y && bl.x == tl.x;
}
Vector2 snapped(Vector2 p) { return {std::round(p.x), std::round(p.y)}; }

}  // namespace

void SdlRenderer::Impl::drawQuad(const DrawQuad& quad) {
  if (quad.color.a <= 0) return;
  DrawQuad q = quad;
  if (upright(q.corners[0], q.corners[1], q.corners[2], q.corners[3]))
    for (Vector2& p : q.corners) p = snapped(p);
  if (q.texture) {
    SDL_Texture* tex = texture(q.texture);
    if (tex && (drawBaked(tex, q) || drawFlipped(tex, q))) return;
  }
  const DrawVertex v[6] = {{q.corners[0], q.color, q.uv[0]}, {q.corners[1], q.color, q.uv[1]},
                           {q.corners[2], q.color, q.uv[2]}, {q.corners[2], q.color, q.uv[2]},
                           {q.corners[3], q.color, q.uv[3]}, {q.corners[0], q.color, q.uv[0]}};
  drawTriangles(q.texture, v, 6);
}

void SdlRenderer::Impl::drawMesh(const DrawMesh& m) {
  // The meshes' rectangles come as top-left, top-right, bottom-right, bottom-right,
  // bottom-left, top-left: those that are upright are snapped like quads.
  const auto& v = m.vertices;
  bool any = false;
  for (std::size_t i = 0; i + 5 < v.size() && !any; i += 6)
    any = v[i].position == v[i + 5].position && v[i + 2].position == v[i + 3].position &&
          upright(v[i].position, v[i + 1].position, v[i + 2].position, v[i + 4].position);
  if (!any) return drawTriangles(m.texture, v.data(), v.size());
  std::vector<DrawVertex> copy = v;
  for (std::size_t i = 0; i + 5 < copy.size(); i += 6)
    if (copy[i].position == copy[i + 5].position && copy[i + 2].position == copy[i + 3].position &&
        upright(copy[i].position, copy[i + 1].position, copy[i + 2].position, copy[i + 4].position))
      for (std::size_t k = i; k < i + 6; ++k) copy[k].position = snapped(copy[k].position);
  drawTriangles(m.texture, copy.data(), copy.size());
}

void SdlRenderer::Impl::drawTriangles(const std::shared_ptr<Texture2D>& texture2d, const DrawVertex* vertices,
                                      std::size_t count) {
  count = count / 3 * 3;  // whole triangles only
  if (count == 0) return;
  SDL_Texture* tex = texture2d ? texture(texture2d) : nullptr;
  int tw = 1, th = 1;
  if (tex) SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  // SDL's software path turns rectangle pairs into copies, cutting texel coordinates down to
  // whole numbers: a coordinate a rounding error below a texel edge would lose that texel.
  // SDL refuses a whole call with any coordinate outside 0..1, hence the clamp.
  const float du = 1e-3f / static_cast<float>(tw), dv = 1e-3f / static_cast<float>(th);
  vertexBuffer_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const DrawVertex& d = vertices[i];
    vertexBuffer_[i] = {{d.position.x - origin_.x, d.position.y - origin_.y},
                        sdlColor(d.color),
                        {std::clamp(d.uv.x + du, 0.0f, 1.0f), std::clamp(d.uv.y + dv, 0.0f, 1.0f)}};
  }
  SDL_RenderGeometry(renderer_, tex, vertexBuffer_.data(), static_cast<int>(count), nullptr, 0);
}

// A text run is copied pixel for pixel (its box is its texture's size on whole pixels), so
// glyphs stay as sharp as the font engine made them.
void SdlRenderer::Impl::drawRun(SDL_Texture* tex, const DrawQuad& q) {
  const SDL_Color color = sdlColor(q.color);
  const SDL_FRect dst{q.corners[0].x - origin_.x, q.corners[0].y - origin_.y, q.corners[1].x - q.corners[0].x,
                      q.corners[3].y - q.corners[0].y};
  SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(tex, color.a);
  SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
}

// Best fit: the largest whole size from the minimum up whose layout fits the box, by halving
// the range (each size tried is laid out once and kept like any other).
const SdlRenderer::Impl::Layout& SdlRenderer::Impl::fittedLayout(const DrawText& t) {
  if (t.minFontSize <= 0 || t.minFontSize >= t.fontSize) return layout(t);
  auto fits = [&](const Layout& l) {
    if (static_cast<float>(l.lines.size()) * static_cast<float>(l.lineSkip) > t.box.height) return false;
    for (const Line& line : l.lines)
      if (static_cast<float>(line.width) > t.box.width) return false;
    return true;
  };
  DrawText probe = t;
  int lo = std::max(1, static_cast<int>(std::lround(t.minFontSize))), hi = static_cast<int>(std::lround(t.fontSize));
  probe.fontSize = static_cast<float>(hi);
  if (fits(layout(probe))) return layout(probe);
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    probe.fontSize = static_cast<float>(mid);
    if (fits(layout(probe)))
      lo = mid;
    else
      hi = mid - 1;
  }
  probe.fontSize = static_cast<float>(lo);
  return layout(probe);
}

void SdlRenderer::Impl::drawText(const DrawText& t) {
  selectFace(t);
  const Layout& l = fittedLayout(t);
  const int h = static_cast<int>(l.lines.size()) * l.lineSkip;
  const int column = static_cast<int>(t.alignment) % 3;  // left, centre, right
  const int row = static_cast<int>(t.alignment) / 3;     // upper, middle, lower
  float y = t.box.y;
  if (row == 1)
    y += (t.box.height - h) / 2;
  else if (row == 2)
    y += t.box.height - h;
  // Effects first, the text itself last (on top).
  const std::size_t passes = t.effects.size() + 1;
  for (std::size_t pass = 0; pass < passes; ++pass) {
    const bool effect = pass < t.effects.size();
    const Vector2 shift = effect ? t.effects[pass].offset : Vector2{};
    float ly0 = y;
    for (const Line& line : l.lines) {
      float x = t.box.x;
      if (column == 1)
        x += (t.box.width - line.width) / 2;
      else if (column == 2)
        x += t.box.width - line.width;
      // Whole pixels keep glyphs sharp.
      const float lx = std::round(x + shift.x), ly = std::round(ly0 + shift.y);
      for (const Segment& s : line.segments) {
        if (!s.texture) continue;
        DrawQuad q;
        const float x0 = lx + s.x, x1 = x0 + s.width, y1 = ly + s.height;
        q.corners = {Vector2{x0, ly}, Vector2{x1, ly}, Vector2{x1, y1}, Vector2{x0, y1}};
        if (effect)
          q.color = {t.effects[pass].color.r, t.effects[pass].color.g, t.effects[pass].color.b,
                     t.effects[pass].color.a * t.color.a};
        else
          q.color = s.hasColor ? Color{s.color.r, s.color.g, s.color.b, s.color.a * t.color.a} : t.color;
        drawRun(s.texture, q);
      }
      ly0 += l.lineSkip;
    }
  }
}

void SdlRenderer::Impl::trimCaches() {
  ++frame_;
  // Copies not drawn for a second go; all of them past a bound, or when a picture goes (a
  // new texture could take the address of the one a copy was made from).
  for (auto it = baked_.begin(); it != baked_.end();) {
    if (frame_ - it->second.lastFrame > 60) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      bakedPixels_ -= it->second.pixels;
      it = baked_.erase(it);
    } else {
      ++it;
    }
  }
  if (bakedPixels_ > 16 * 1024 * 1024) dropBaked();
  std::erase_if(coverage_, [&](const Coverage& c) { return frame_ - c.lastFrame > 60; });
  // Textures of controls that are gone; text that changes every frame (timers, counters)
  // would otherwise pile up, so the text caches start over past a bound.
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.owner.expired()) {
      dropBakedOf(it->second.texture);
      SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  // Fonts whose bundle went with its assets: their open sizes close before their bytes go.
  const bool facesGone = std::any_of(faces_.begin(), faces_.end(), [](const auto& f) {
    const auto owner = f.second.owner.lock();
    return !owner || owner->destroyed();
  });
  if (facesGone || runTextures_.size() > 4096 || layouts_.size() > 4096) dropTextCaches();
  std::erase_if(faces_, [](const auto& f) {
    const auto owner = f.second.owner.lock();
    return !owner || owner->destroyed();
  });
}

void SdlRenderer::Impl::beginMask(const DrawCommand& c) {
  MaskLayer layer;
  layer.shape = c.mesh;
  // The box: the mask's clip on whole pixels, inside the screen and the mask it lies in.
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (!masks_.empty()) w = masks_.back().box.x + masks_.back().box.w, h = masks_.back().box.y + masks_.back().box.h;
  int x0 = masks_.empty() ? 0 : masks_.back().box.x, y0 = masks_.empty() ? 0 : masks_.back().box.y, x1 = w, y1 = h;
  if (c.clip) {
    x0 = std::max(x0, static_cast<int>(std::floor(c.clip->x)));
    y0 = std::max(y0, static_cast<int>(std::floor(c.clip->y)));
    x1 = std::min(x1, static_cast<int>(std::ceil(c.clip->x + c.clip->width)));
    y1 = std::min(y1, static_cast<int>(std::ceil(c.clip->y + c.clip->height)));
  }
  const bool outerShows = masks_.empty() || masks_.back().target;
  if (outerShows && x1 > x0 && y1 > y0) {
    layer.box = {x0, y0, x1 - x0, y1 - y0};
    layer.target = SDL_CreateTexture(renderer_, kTargetFormat, SDL_TEXTUREACCESS_TARGET, layer.box.w, layer.box.h);
  }
  if (layer.target) {
    SDL_SetTextureBlendMode(layer.target, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, layer.target);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    origin_ = {static_cast<float>(layer.box.x), static_cast<float>(layer.box.y)};
  }
  masks_.push_back(std::move(layer));
}

const std::vector<std::uint8_t>& SdlRenderer::Impl::coverageOf(const MaskLayer& layer) {
  auto same = [&](const Coverage& c) {
    const auto tex = c.texture.lock();
    if (tex != layer.shape.texture || !tex || c.version != tex->version()) return false;
    if (c.box.x != layer.box.x || c.box.y != layer.box.y || c.box.w != layer.box.w || c.box.h != layer.box.h)
      return false;
    if (c.shape.size() != layer.shape.vertices.size()) return false;
    for (std::size_t i = 0; i < c.shape.size(); ++i) {
      const DrawVertex &a = c.shape[i], &b = layer.shape.vertices[i];
      if (a.position.x != b.position.x || a.position.y != b.position.y || a.uv.x != b.uv.x || a.uv.y != b.uv.y)
        return false;
    }
    return true;
  };
  for (Coverage& c : coverage_)
    if (same(c)) {
      c.lastFrame = frame_;
      return c.alpha;
    }
  // The mask's picture, opaque white where it is opaque, on a clear picture of the box.
  const int w = layer.box.w, h = layer.box.h;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  drawMesh(layer.shape);
  SDL_RenderReadPixels(renderer_, nullptr, kTargetFormat, pixels.data(), w * 4);
  Coverage c;
  c.texture = layer.shape.texture;
  c.version = layer.shape.texture ? layer.shape.texture->version() : 0;
  c.box = layer.box;
  c.shape = layer.shape.vertices;
  c.alpha.resize(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < c.alpha.size(); ++i) c.alpha[i] = pixels[i * 4 + 3];
  c.lastFrame = frame_;
  coverage_.push_back(std::move(c));
  return coverage_.back().alpha;
}

void SdlRenderer::Impl::endMask() {
  if (masks_.empty()) return;
  MaskLayer layer = std::move(masks_.back());
  masks_.pop_back();
  SDL_Texture* below = masks_.empty() ? nullptr : masks_.back().target;
  const Vector2 belowOrigin =
      masks_.empty() ? Vector2{}
                     : Vector2{static_cast<float>(masks_.back().box.x), static_cast<float>(masks_.back().box.y)};
  if (!layer.target) {
    origin_ = belowOrigin;
    return;
  }
  const int w = layer.box.w, h = layer.box.h;
  // The target's own format all the way: no conversions, and SDL's fast blend at the end.
  // The channels are treated alike, so their order does not matter; alpha is the fourth byte.
  std::vector<std::uint8_t> contents(static_cast<std::size_t>(w) * h * 4);
  SDL_RenderReadPixels(renderer_, nullptr, kTargetFormat, contents.data(), w * 4);
  const std::vector<std::uint8_t>& coverage = coverageOf(layer);
  // Blending onto a clear picture leaves colours multiplied by their alpha; they are divided
  // back so that the ordinary blend below puts them on the screen as they were drawn.
  static const auto kInverse = [] {
    std::array<unsigned, 256> t{};
    for (unsigned a = 1; a < 256; ++a) t[a] = ((255u << 16) + a / 2) / a;
    return t;
  }();
  for (std::size_t i = 0; i < contents.size(); i += 4) {
    const unsigned a = contents[i + 3];
    const unsigned m = coverage[i / 4];
    if (a == 0 || m == 0) {
      contents[i + 3] = 0;
      continue;
    }
    if (a != 255) {
      const unsigned inv = kInverse[a];
      for (int k = 0; k < 3; ++k)
        contents[i + k] = static_cast<std::uint8_t>(std::min(255u, (contents[i + k] * inv + (1u << 15)) >> 16));
    }
    contents[i + 3] = static_cast<std::uint8_t>((a * m + 127) / 255);
  }
  SDL_SetRenderTarget(renderer_, below);
  origin_ = belowOrigin;
  SDL_DestroyTexture(layer.target);
  SDL_Texture* cut = SDL_CreateTexture(renderer_, kTargetFormat, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!cut) return;
  SDL_UpdateTexture(cut, nullptr, contents.data(), w * 4);
  SDL_SetTextureBlendMode(cut, SDL_BLENDMODE_BLEND);
  SDL_RenderSetClipRect(renderer_, nullptr);
  const SDL_Rect dst{layer.box.x - static_cast<int>(origin_.x), layer.box.y - static_cast<int>(origin_.y), w, h};
  SDL_RenderCopy(renderer_, cut, nullptr, &dst);
  SDL_DestroyTexture(cut);
}

void SdlRenderer::Impl::draw(const DrawList& list) {
  trimCaches();
  for (const DrawCommand& c : list.commands) {
    // Inside a mask with nothing to show, only the mask's own end matters.
    if (!masks_.empty() && !masks_.back().target && c.kind != DrawCommand::Kind::BeginMask &&
        c.kind != DrawCommand::Kind::EndMask)
      continue;
    switch (c.kind) {
      case DrawCommand::Kind::Clear: {
        const SDL_Color k = sdlColor(c.clearColor);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, k.r, k.g, k.b, k.a);
        SDL_RenderClear(renderer_);
        break;
      }
      case DrawCommand::Kind::Quad:
        setClip(c.clip);
        drawQuad(c.quad);
        break;
      case DrawCommand::Kind::Mesh:
        setClip(c.clip);
        drawMesh(c.mesh);
        break;
      case DrawCommand::Kind::Text:
        setClip(c.clip);
        drawText(c.text);
        break;
      case DrawCommand::Kind::BeginMask:
        beginMask(c);
        break;
      case DrawCommand::Kind::EndMask:
        endMask();
        break;
    }
  }
  // A list that leaves masks open still ends on the screen.
  while (!masks_.empty()) endMask();
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderFlush(renderer_);
}

Picture SdlRenderer::Impl::readPixels() const {
  Picture p;
  if (surface_) {
    p.width = surface_->w;
    p.height = surface_->h;
    p.rgba.resize(static_cast<std::size_t>(p.width) * p.height * 4);
    SDL_ConvertPixels(p.width, p.height, surface_->format->format, surface_->pixels, surface_->pitch,
                      SDL_PIXELFORMAT_RGBA32, p.rgba.data(), p.width * 4);
    return p;
  }
  if (SDL_GetRendererOutputSize(renderer_, &p.width, &p.height) != 0) return p;
  p.rgba.resize(static_cast<std::size_t>(p.width) * p.height * 4);
  SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, p.rgba.data(), p.width * 4);
  return p;
}

void SdlRenderer::Impl::resize(int width, int height) {
  if (!surface_ || (surface_->w == width && surface_->h == height)) return;
  SDL_Surface* next = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kTargetFormat);
  SDL_Renderer* renderer = next ? SDL_CreateSoftwareRenderer(next) : nullptr;
  if (!renderer) {
    if (next) SDL_FreeSurface(next);
    throw std::runtime_error(sdlError("offscreen renderer"));
  }
  // Textures belong to their renderer.
  dropBaked();
  for (auto& [key, t] : runTextures_) SDL_DestroyTexture(t.texture);
  for (auto& [key, t] : textures_) SDL_DestroyTexture(t.texture);
  runTextures_.clear();
  textures_.clear();
  layouts_.clear();
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
  renderer_ = renderer;
  surface_ = next;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// ---- the public face ----

SdlRenderer::SdlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlRenderer::~SdlRenderer() = default;

std::unique_ptr<SdlRenderer> SdlRenderer::offscreen(int width, int height, const std::string& fontFile) {
  if (width <= 0 || height <= 0) throw std::runtime_error("offscreen renderer: empty size");
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kTargetFormat);
  if (!surface) throw std::runtime_error(sdlError("offscreen surface"));
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    SDL_FreeSurface(surface);
    throw std::runtime_error(sdlError("offscreen renderer"));
  }
  std::unique_ptr<Impl> impl;
  try {
    impl = std::make_unique<Impl>(renderer, surface, fontFile);
  } catch (...) {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    throw;
  }
  return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

std::unique_ptr<SdlRenderer> SdlRenderer::onto(SDL_Renderer* renderer, const std::string& fontFile) {
  if (!renderer) throw std::invalid_argument("SdlRenderer::onto: no renderer");
  return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::make_unique<Impl>(renderer, nullptr, fontFile)));
}

void SdlRenderer::draw(const DrawList& list) {
  impl_->resize(list.width, list.height);
  impl_->draw(list);
}
void SdlRenderer::present() { impl_->present(); }
Picture SdlRenderer::readPixels() const { return impl_->readPixels(); }
void SdlRenderer::resize(int width, int height) { impl_->resize(width, height); }
const RendererStats& SdlRenderer::stats() const { return impl_->stats; }

void writeScreenshot(const Scene& scene, const Overlay* overlay, const std::string& path, const std::string& fontFile) {
  const DrawList list = buildDrawList(scene, overlay);
  auto renderer = SdlRenderer::offscreen(list.width, list.height, fontFile);
  renderer->draw(list);
  writePng(path, renderer->readPixels());
}

}  // namespace platform
