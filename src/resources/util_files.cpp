#include "resources/util_files.h"

#include <openssl/evp.h>

#include <exception>
#include <stdexcept>

#include "boot/util_log.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace Shell::Util {

namespace {

// The MD5 implementation, fetched from the default provider once for the whole process
// (fetching per digest costs more than hashing a short text).
const EVP_MD* md5Algorithm() {
  static EVP_MD* algorithm = [] {
    EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    if (!md) throw std::runtime_error("OpenSSL has no MD5 (is the default provider loaded?)");
    return md;
  }();
  return algorithm;
}

// One running digest.
class Md5 {
 public:
  Md5() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex2(ctx_, md5Algorithm(), nullptr) != 1) {
      EVP_MD_CTX_free(ctx_);
      throw std::runtime_error("OpenSSL could not start an MD5 digest");
    }
  }
  ~Md5() { EVP_MD_CTX_free(ctx_); }
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void add(const void* data, std::size_t n) {
    if (n > 0 && EVP_DigestUpdate(ctx_, data, n) != 1) throw std::runtime_error("OpenSSL MD5 update failed");
  }
  std::string hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_, digest, &length) != 1) throw std::runtime_error("OpenSSL MD5 final failed");
    return BytesToString({digest, length});
  }

 private:
  EVP_MD_CTX* ctx_;
};

struct StreamDigest {
  std::string digest;
  std::uint64_t bytes = 0;
};

// Hashes the rest of a stream in chunks; throws what the reads throw.
StreamDigest hashStream(platform::FileReader& reader) {
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kHashChunkSize]);
  Md5 md5;
  StreamDigest out;
  for (;;) {
    const std::size_t got = reader.read(buffer.get(), kHashChunkSize);
    if (got == 0) break;
    md5.add(buffer.get(), got);
    out.bytes += got;
  }
  out.digest = md5.hex();
  return out;
}

}  // namespace

std::string BytesToString(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string md5file(std::span<const std::uint8_t> bytes) {
  Md5 md5;
  md5.add(bytes.data(), bytes.size());
  return md5.hex();
}

std::string md5(std::string_view source) {
  return md5file({reinterpret_cast<const std::uint8_t*>(source.data()), source.size()});
}

std::string convertToMd5(std::string_view sourceStr) { return md5(sourceStr); }

std::string md5file(std::unique_ptr<platform::FileReader> stream) {
  if (!stream) return "";
  try {
    return hashStream(*stream).digest;
  } catch (const platform::IoError&) {
    return "";
  }
}

std::string md5file(const std::string& file) {
  try {
    return md5file(platform::files().openRead(file));
  } catch (const platform::IoError&) {
    return "";
  }
}

std::string md5fileFromPath(const std::string& path) { return md5file(path); }

std::int64_t sizefile(const std::string& file) {
  const std::optional<std::uint64_t> size = RegularFileSize(file);
  return size ? static_cast<std::int64_t>(*size) : 0;
}

std::string md5andSize(const std::string& file, std::int64_t& size) {
  try {
    std::unique_ptr<platform::FileReader> reader = platform::files().openRead(file);
    StreamDigest result = hashStream(*reader);
    size = static_cast<std::int64_t>(result.bytes);
    return result.digest;
  } catch (const std::exception& e) {
    LogError(std::string("> fail, error:") + e.what());
    return "";
  }
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  // fileSize refuses folders and missing files alike, so one query answers both questions.
  try {
    return platform::files().fileSize(path);
  } catch (const platform::IoError&) {
    return std::nullopt;
  }
}

bool Exists(const std::string& path) {
  const platform::FileSystem& files = platform::files();
  return files.exists(path) && !files.isDirectory(path);
}

}  // namespace Shell::Util
