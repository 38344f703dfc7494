/*
 * Builds, reads and checks the signature text that goes with a resource list. Check drives the
 * rest: it parses the text, finds the signing key by its id, rebuilds the signed bytes from the
 * parsed fields and lets OpenSSL verify them, then tests version and expiry. Because those bytes
 * are rebuilt and not cut from the text, parsing must accept exactly the spelling that formatting
 * produces, so the two sides have to change together. Parsing reports trouble by throwing, while
 * Check turns a parse error into a refused verdict.
 */
#include "resources/list_signature.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <charconv>
#include <ctime>
#include <memory>

namespace Shell::ListSigning {

namespace {

constexpr std::string_view kKeyPrefix = "ed25519:";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case is refused: one spelling per key keeps the signed header unique
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text, std::size_t bytes) {
  // The length test comes first: it refuses an odd count and keeps both index reads below inside
  // the text. Each pair gives one byte, so "3f" becomes 3 * 16 + 15 = 63.
  if (text.size() != bytes * 2) return std::nullopt;
  std::vector<std::uint8_t> out(bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    const int hi = hexDigit(text[2 * i]);
    const int lo = hexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The line starting at `at`, without its line feed; advances `at` past it. nullopt when no
// line feed ends it.
std::optional<std::string_view> nextLine(std::string_view text, std::size_t& at) {
  const std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(at, end - at);
  at = end + 1;
  return line;
}

[[noreturn]] void malformed(const std::string& why) { throw ListSignatureError("malformed: " + why); }

// Answers what follows the name and one space. The size test demands at least one character of
// value, so "version " (8 characters, 7 + 1) is refused and the caller may read the first
// character.
std::string_view field(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() + 1 || !line.starts_with(name) || line[name.size()] != ' ') {
    malformed(fmt::format("expected a \"{} ...\" line", name));
  }
  return line.substr(name.size() + 1);
}

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

}  // namespace

ListPublicKey ParsePublicKey(std::string_view text) {
  if (!text.starts_with(kKeyPrefix)) {
    throw ListSignatureError(
        fmt::format("\"{:.80}\" is not a list key (expected \"ed25519:\" and 64 hex digits)", text));
  }
  std::optional<std::vector<std::uint8_t>> raw = fromHex(text.substr(kKeyPrefix.size()), 32);
  if (!raw) {
    throw ListSignatureError(
        fmt::format("\"{:.80}\" is not a list key (expected \"ed25519:\" and 64 lower-case hex digits)", text));
  }
  ListPublicKey key{};
  std::copy(raw->begin(), raw->end(), key.begin());
  return key;
}

std::string FormatPublicKey(const ListPublicKey& key) { return std::string(kKeyPrefix) + toHex(key); }

std::string KeyId(const ListPublicKey& key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The id needs 8 digest bytes, which toHex turns into the 16 digits that Parse demands of a key
  // line.
  if (EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length < 8) {
    throw std::runtime_error("OpenSSL could not compute SHA-256");
  }
  return toHex({digest, 8});
}

std::vector<ListPublicKey> ParseKeyList(std::string_view text) {
  std::vector<ListPublicKey> keys;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find_first_of(", \t\r\n", at);
    const std::string_view part = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!part.empty()) keys.push_back(ParsePublicKey(part));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  if (keys.empty()) throw ListSignatureError("no list key given");
  return keys;
}

// Parse reads the lines in this same order, and Check verifies against this text, so changing even
// a space or line feed here invalidates signatures already made.
std::string Header(const ListSignature& signature) {
  std::string out = fmt::format("{}\nversion {}\n", kFirstLine, signature.version);
  if (signature.expires) out += "expires " + FormatTime(*signature.expires) + "\n";
  out += "key " + signature.keyId + "\n";
  return out;
}

std::string SignedMessage(const ListSignature& signature, std::string_view list) {
  std::string message = Header(signature);
  message.reserve(message.size() + list.size());
  message.append(list);
  return message;
}

std::string Format(const ListSignature& signature) {
  return Header(signature) + "sig " + toHex(signature.signature) + "\n";
}

ListSignature Parse(std::string_view text) {
  if (text.size() > kMaxFileSize) malformed(fmt::format("{} bytes, more than {}", text.size(), kMaxFileSize));
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\n') || c >= 0x7F) malformed("not text");
  }
  std::size_t at = 0;
  // Each call moves at on by one line, so the order of the calls below is the order the file must
  // have. malformed never returns, which is why next can be read after the test.
  const auto line = [&] {
    std::optional<std::string_view> next = nextLine(text, at);
    if (!next) malformed("cut off");
    return *next;
  };
  if (line() != kFirstLine) malformed(fmt::format("the first line is not \"{}\"", kFirstLine));
  ListSignature out;
  const std::string_view version = field(line(), "version");
  const auto [end, ec] = std::from_chars(version.data(), version.data() + version.size(), out.version);
  // Header prints the number anew, so only the spelling it would print may pass: "012" would come
  // back as "12". from_chars itself refuses a sign and a value beyond 64 bits, and the end test
  // refuses trailing characters, as in "12x".
  if (ec != std::errc() || end != version.data() + version.size() || (version.front() == '0' && version.size() > 1)) {
    malformed("the version is not a number");
  }
  std::string_view next = line();
  if (next.starts_with("expires ")) {
    out.expires = ParseTime(field(next, "expires"));
    // Formatting the parsed time must give the same text back. That refuses a date alone, which
    // ParseTime takes, and a day its month lacks: "2027-02-30T00:00:00Z" is normalised by timegm
    // and comes back as "2027-03-02T00:00:00Z".
    if (!out.expires || FormatTime(*out.expires) != field(next, "expires")) malformed("the expiry is not a UTC time");
    next = line();
  }
  out.keyId = std::string(field(next, "key"));
  // Decoded only as a test; the text itself is kept, since Check compares it with KeyId's text.
  if (!fromHex(out.keyId, 8)) malformed("the key id is not 16 hex digits");
  std::optional<std::vector<std::uint8_t>> sig = fromHex(field(line(), "sig"), 64);
  if (!sig) malformed("the signature is not 128 hex digits");
  out.signature = std::move(*sig);
  if (at != text.size()) malformed("text after the signature");
  return out;
}

bool Verify(const ListPublicKey& key, std::string_view message, std::span<const std::uint8_t> signature) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // Ed25519 does its own hashing, so no digest is named here and the message goes to
  // EVP_DigestVerify in one call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // OpenSSL answers 0 for a mismatch and may answer a negative value for other errors; comparing
  // with 1 turns both into false.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::string FormatTime(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::optional<std::int64_t> ParseTime(std::string_view text) {
  std::tm utc{};
  int fields[6] = {0, 0, 0, 0, 0, 0};
  const std::size_t widths[6] = {4, 2, 2, 2, 2, 2};
  const char separators[6] = {'-', '-', 'T', ':', ':', 'Z'};
  std::size_t at = 0;
  int count = 0;
  for (; count < 6; ++count) {
    if (at + widths[count] > text.size()) break;
    const char* begin = text.data() + at;
    const auto [end, ec] = std::from_chars(begin, begin + widths[count], fields[count]);
    if (ec != std::errc() || end != begin + widths[count]) return std::nullopt;
    at += widths[count];
    // For "2027-01-31" at is 10 and count is 2 after the day; raising count to 3 marks the date as
    // complete, and the time fields stay 0, which means midnight.
    if (at == text.size() && count == 2) {
      ++count;
      break;  // a date alone
    }
    if (at >= text.size() || text[at] != separators[count]) return std::nullopt;
    ++at;
  }
  if (at != text.size() || (count != 3 && count != 6)) return std::nullopt;
  if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31 || fields[3] > 23 || fields[4] > 59 ||
      fields[5] > 60) {
    return std::nullopt;
  }
  utc.tm_year = fields[0] - 1900;
  utc.tm_mon = fields[1] - 1;
  utc.tm_mday = fields[2];
  utc.tm_hour = fields[3];
  utc.tm_min = fields[4];
  utc.tm_sec = fields[5];
  // timegm reads the fields as UTC, whatever the local time zone; mktime would shift the result.
  return static_cast<std::int64_t>(timegm(&utc));
}

Verdict Check(std::string_view signatureText, std::string_view list, const std::vector<ListPublicKey>& keys,
              std::uint64_t minVersion, std::int64_t now) {
  Verdict verdict;
  ListSignature signature;
  try {
    signature = Parse(signatureText);
  } catch (const ListSignatureError& e) {
    verdict.failure = e.what();
    return verdict;
  }
  verdict.version = signature.version;
  const ListPublicKey* key = nullptr;
  for (const ListPublicKey& candidate : keys) {
    // The id only picks the candidate; the decision rests on the full key in Verify below.
    if (KeyId(candidate) == signature.keyId) key = &candidate;
  }
  if (!key) {
    verdict.failure = "unknown key " + signature.keyId;
    return verdict;
  }
  if (!Verify(*key, SignedMessage(signature, list), signature.signature)) {
    verdict.failure = "bad signature (key " + signature.keyId + ")";
    return verdict;
  }
  // Only a valid signature's fields are worth reporting: anyone can write a version number.
  if (signature.version < minVersion) {
    verdict.failure = fmt::format("replayed version {} < {}", signature.version, minVersion);
    return verdict;
  }
  // The expiry second itself already counts as expired: with expires 1000, now 999 passes and now
  // 1000 does not.
  if (signature.expires && *signature.expires <= now) {
    verdict.failure = "expired at " + FormatTime(*signature.expires);
    return verdict;
  }
  verdict.accepted = true;
  return verdict;
}

}  // namespace Shell::ListSigning
