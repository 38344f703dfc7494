/*
 * Holds a picture as encoded file bytes or as RGBA pixels, and learns the size of an encoded one
 * from its PNG or JPEG headers without decoding it. loadImage and setPixels each drop the other
 * form, update the size and raise version_, so a changed version marks replaced content.
 */
#include "platform/ui/texture2d.h"

#include <stdexcept>
#include <string>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

std::uint32_t readBigEndian(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  // Most significant byte first: 0x01 0x40 gives 1 * 256 + 64 = 320.
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

std::optional<ImageSize> pngSize(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Signature, then the IHDR chunk: length, type, width, height.
  if (size < 24 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return std::nullopt;
  const std::uint32_t w = readBigEndian(data + 16, 4);
  const std::uint32_t h = readBigEndian(data + 20, 4);
  // The format caps both at 2^31 - 1.
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return std::nullopt;
  return ImageSize{static_cast<int>(w), static_cast<int>(h)};
}

bool isStartOfFrame(std::uint8_t marker) {
  // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks from marker to marker until a start-of-frame segment gives the size; data that ends or
// stops making sense before that yields nullopt.
std::optional<ImageSize> jpegSize(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  std::size_t pos = 2;
  while (pos + 1 < size) {
    if (data[pos] != 0xFF) return std::nullopt;
    std::uint8_t marker = data[pos + 1];
    if (marker == 0xFF) {  // fill byte before a marker
      ++pos;
      continue;
    }
    pos += 2;
    // Markers without a length field.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end of image or scan before any frame
    if (pos + 2 > size) return std::nullopt;
    // The length counts its own two bytes, so with pos still on the field, adding 16 skips it and
    // 14 bytes of payload.
    const std::size_t length = readBigEndian(data + pos, 2);
    if (length < 2 || pos + length > size) return std::nullopt;
    if (isStartOfFrame(marker)) {
      // precision (1), height (2), width (2)
      if (length < 7) return std::nullopt;
      const std::uint32_t h = readBigEndian(data + pos + 3, 2);
      const std::uint32_t w = readBigEndian(data + pos + 5, 2);
      if (w == 0 || h == 0) return std::nullopt;
      return ImageSize{static_cast<int>(w), static_cast<int>(h)};
    }
    pos += length;
  }
  return std::nullopt;
}

}  // namespace

// JPEG is tried only when the PNG check fails; null data gives nullopt.
std::optional<ImageSize> readImageSize(const std::uint8_t* data, std::size_t size) {
  if (!data) return std::nullopt;
  if (auto png = pngSize(data, size)) return png;
  return jpegSize(data, size);
}

// Negative sizes become 0. The buffer size uses the clamped members, so width_ and height_ must be
// declared before pixels_.
Texture2D::Texture2D(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {}

std::shared_ptr<Texture2D> Texture2D::fromEncoded(std::vector<std::uint8_t> bytes) {
  auto texture = std::make_shared<Texture2D>(0, 0);
  if (!texture->loadImage(std::move(bytes))) return nullptr;
  return texture;
}

// The size is read before any member changes, so a failed load leaves the old picture in place.
bool Texture2D::loadImage(std::vector<std::uint8_t> bytes) {
  const auto size = readImageSize(bytes);
  if (!size) return false;
  width_ = size->width;
  height_ = size->height;
  encoded_ = std::move(bytes);
  pixels_.clear();
  pixels_.shrink_to_fit();
  ++version_;
  return true;
}

// Takes four bytes per pixel, so 2 x 2 needs 16; a mismatch throws before any member changes.
// Negative sizes are tested first because the cast would turn them into huge values.
void Texture2D::setPixels(int width, int height, std::vector<std::uint8_t> rgba) {
  if (width < 0 || height < 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    throw std::invalid_argument("Texture2D::setPixels: " + std::to_string(rgba.size()) + " bytes for " +
                                std::to_string(width) + " x " + std::to_string(height));
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  encoded_.clear();
  ++version_;
}

}  // namespace platform
