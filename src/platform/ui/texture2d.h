// A picture as the engine holds it: its size and its bytes.
//
// Nothing is drawn headless, so a texture loaded from a file keeps the encoded file bytes
// and reads only its size, from the PNG or JPEG header. A blank texture made with a size
// holds RGBA32 pixels (four bytes per pixel, all zero).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ImageSize {
  int width = 0;
  int height = 0;
  bool operator==(const ImageSize&) const = default;
};

// Width and height from a PNG or JPEG header; nullopt for any other format, a damaged or
// cut-off header, or a zero size.
std::optional<ImageSize> readImageSize(const std::uint8_t* data, std::size_t size);
inline std::optional<ImageSize> readImageSize(const std::vector<std::uint8_t>& bytes) {
  return readImageSize(bytes.data(), bytes.size());
}

class Texture2D {
 public:
  // A blank texture; negative sizes count as 0.
  Texture2D(int width, int height);

  // A texture of the picture in `bytes`; null when it is neither a PNG nor a JPEG.
  static std::shared_ptr<Texture2D> fromEncoded(std::vector<std::uint8_t> bytes);

  // The engine's LoadImage: replaces the size and contents with the picture's. Returns
  // false, leaving the texture as it was, when the bytes are not a PNG or JPEG.
  bool loadImage(std::vector<std::uint8_t> bytes);

  int width() const { return width_; }
  int height() const { return height_; }
  std::string name;

  // The file bytes of a loaded picture; empty for a blank texture.
  const std::vector<std::uint8_t>& encodedBytes() const { return encoded_; }
  // RGBA32 pixels of a blank texture; empty once a picture was loaded (it is not decoded).
  // Rows run from the bottom up, as the engine stores them.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // New contents (a video frame): width * height * 4 bytes, rows from the bottom up.
  // Throws std::invalid_argument for a size that does not match; drops a loaded picture.
  void setPixels(int width, int height, std::vector<std::uint8_t> rgba);
  // Grows by one with every change of contents, so a renderer knows to upload again.
  std::uint64_t version() const { return version_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> encoded_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t version_ = 0;
};

// A texture something draws into (a video player, a camera), with the depth buffer it was
// made with. Headless it is a blank texture of its size.
class RenderTexture : public Texture2D {
 public:
  RenderTexture(int width, int height, int depthBits) : Texture2D(width, height), depth(depthBits) {}
  int depth = 0;
};

}  // namespace platform
