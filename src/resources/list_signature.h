// ListSignature: the publisher's signature of a resource list ("files.txt.sig" beside
// "files.txt"), and the check the update flow makes before it trusts a downloaded list.
//
// The file is a few lines of text, in this order and nothing else:
//   gameshell list signature 1
//   version 12                      raised by the publisher with every release
//   expires 2027-01-31T00:00:00Z    optional, UTC
//   key 3f2a9c01d4e5b6a7            the signing key's id (ListKeyId)
//   sig <128 hex digits>            Ed25519 over the lines above and the list's exact bytes
// The version and the expiry are inside what is signed, so an older release cannot be served
// again as new and a client cannot be held on one list for ever.
//
// Public keys are written "ed25519:" + 64 hex digits (the raw key). Verification goes through
// OpenSSL's EVP interface. Main thread only (no shared state).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Shell {

using ListPublicKey = std::array<std::uint8_t, 32>;

// A signature file that cannot be read, or a key text that is not a key.
class ListSignatureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ListSignature {
  std::uint64_t version = 0;
  // Seconds since 1970 (UTC); absent: the signature does not expire.
  std::optional<std::int64_t> expires;
  std::string keyId;
  std::vector<std::uint8_t> signature;  // 64 bytes
};

namespace ListSigning {

inline constexpr const char* kFileSuffix = ".sig";
inline constexpr const char* kFirstLine = "gameshell list signature 1";
// A real signature file is under 300 bytes; anything much larger is not one.
inline constexpr std::size_t kMaxFileSize = 4096;

// "ed25519:" + hex -> the raw key. Throws ListSignatureError naming what is wrong.
ListPublicKey ParsePublicKey(std::string_view text);
std::string FormatPublicKey(const ListPublicKey& key);
// The first 8 bytes of the key's SHA-256, in hex: short enough for a log line, long enough
// that two keys of one team never share it.
std::string KeyId(const ListPublicKey& key);
// Keys separated by commas or white space (the build meta's "listKeys"). Throws
// ListSignatureError for a part that is not a key, or for no key at all.
std::vector<ListPublicKey> ParseKeyList(std::string_view text);

// The signature lines before "sig", as signed.
std::string Header(const ListSignature& signature);
// Header + list: the bytes the signature covers.
std::string SignedMessage(const ListSignature& signature, std::string_view list);
// The whole file text.
std::string Format(const ListSignature& signature);
// Reads a file text. Throws ListSignatureError ("malformed: ...") for anything but the exact
// layout above (too large, binary, a missing or extra line, a bad number).
ListSignature Parse(std::string_view text);

// Whether signature is a valid Ed25519 signature of message by key.
bool Verify(const ListPublicKey& key, std::string_view message, std::span<const std::uint8_t> signature);

// "2027-01-31T00:00:00Z" <-> seconds since 1970. ParseTime also takes "2027-01-31" (midnight);
// nullopt for anything else.
std::string FormatTime(std::int64_t seconds);
std::optional<std::int64_t> ParseTime(std::string_view text);

// The update flow's check of a downloaded list and its signature file: accepted only when the
// signature is valid for one of keys over exactly these list bytes, its version is not lower
// than minVersion, and it has not expired at now (seconds since 1970). failure names the check
// that refused it: "missing", "malformed: ...", "unknown key ...", "bad signature ...",
// "replayed version N < M", "expired at T".
struct Verdict {
  bool accepted = false;
  std::string failure;
  std::uint64_t version = 0;
};
Verdict Check(std::string_view signatureText, std::string_view list, const std::vector<ListPublicKey>& keys,
              std::uint64_t minVersion, std::int64_t now);

}  // namespace ListSigning
}  // namespace Shell
