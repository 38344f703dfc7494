// A stream over a byte array held in memory. The array is shared, never copied.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "json/stream.h"

namespace Bases {

class MemoryStream final : public Stream {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // std::invalid_argument when `data` is null.
  explicit MemoryStream(std::shared_ptr<const Bytes> data);
  // Takes the bytes over (moved in, not copied).
  explicit MemoryStream(Bytes data);

  std::int64_t Length() const override;
  std::int64_t Position() const override;
  void SetPosition(std::int64_t position) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
  int ReadByte() override;
  void Close() override;
  bool IsClosed() const noexcept override { return data_ == nullptr; }

  // The bytes this stream reads (null once closed).
  const std::shared_ptr<const Bytes>& Buffer() const noexcept { return data_; }

 private:
  const Bytes& bytes() const;

  std::shared_ptr<const Bytes> data_;
  std::int64_t position_ = 0;
};

}  // namespace Bases
