/*
 * Makes Ed25519 key pairs, signs a tree's resource list and compares a tree with its list. keygen
 * writes the private key as PEM and the public half as text; sign reads such a private key, and
 * verify takes the public text or a file holding it. keygen and sign derive the public half
 * through the same helper, so the published text and the key id in a signature rest on the same
 * raw bytes. All three operations use platform::files(), so the platform services must be
 * installed before any of them is called.
 */
#include "list_signer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>

#include "content_packer.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/list_signature.h"
#include "resources/update_res_info.h"
#include "resources/util_files.h"

namespace shellpack {

namespace {

// Lets unique_ptr release the key through OpenSSL, so each throw below frees it too.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

Shell::ListPublicKey publicKeyOf(EVP_PKEY* pkey) {
  Shell::ListPublicKey key{};
  // Goes in as the room in the buffer and comes back as the bytes written. A key of any other
  // length is refused, so the array is never returned partly filled.
  std::size_t length = key.size();
  if (EVP_PKEY_get_raw_public_key(pkey, key.data(), &length) != 1 || length != key.size()) {
    throw PackError("OpenSSL could not read the public half of the key");
  }
  return key;
}

Pkey readPrivateKey(const std::string& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) throw PackError(fmt::format("{}: cannot open the signing key: {}", file, std::strerror(errno)));
  // The stream is closed before the result is tested, so a file that does not parse leaves no open
  // handle. The type check then turns away keys that are valid PEM but of another kind, such as
  // RSA.
  Pkey pkey(PEM_read_PrivateKey(in, nullptr, nullptr, nullptr));
  std::fclose(in);
  if (!pkey || EVP_PKEY_get_id(pkey.get()) != EVP_PKEY_ED25519) {
    throw PackError(fmt::format("{}: not an Ed25519 private key (make one with shellpack keygen)", file));
  }
  return pkey;
}

// Turns the platform's IoError into the PackError that callers of this class expect; `what` says
// which input was being read.
std::string readText(const std::string& path, const char* what) {
  try {
    return platform::files().readText(path);
  } catch (const platform::IoError& e) {
    throw PackError(fmt::format("cannot read {}: {}", what, e.what()));
  }
}

// Cuts the end first, then skips the start: " ab\n" becomes " ab", start stops at 1 and "ab" is
// returned. Text of nothing but white space comes back empty. The casts matter because isspace is
// undefined for negative char values.
std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

}  // namespace

std::string ListSigner::keygen(const std::string& dir) {
  platform::FileSystem& files = platform::files();
  const std::string privatePath = JoinPath(dir, kPrivateName);
  const std::string publicPath = JoinPath(dir, kPublicName);
  // Either file is enough to refuse, so a leftover public key is never paired with a new private
  // one.
  if (files.exists(privatePath) || files.exists(publicPath)) {
    throw PackError(
        fmt::format("{} already holds a key; a new key would orphan every list signed with it (remove "
                    "it yourself if that is meant)",
                    dir));
  }
  try {
    files.createDirectories(dir);
  } catch (const platform::IoError& e) {
    throw PackError(fmt::format("cannot create {}: {}", dir, e.what()));
  }
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                  &EVP_PKEY_CTX_free);
  // Must be null on entry: EVP_PKEY_keygen then allocates the key itself, and the Pkey below takes
  // ownership of it.
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
    throw PackError("OpenSSL could not make an Ed25519 key");
  }
  Pkey pkey(raw);

  // Created with 0600 from the start: no moment where another user could read it.
  const int fd = ::open(privatePath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  // O_EXCL makes open fail if the file has appeared since the check above, so an existing key is
  // not overwritten even then.
  if (fd < 0) throw PackError(fmt::format("{}: cannot create: {}", privatePath, std::strerror(errno)));
  // From here the stream owns the descriptor and fclose closes it. Only when fdopen fails must it
  // be closed by hand.
  std::FILE* out = ::fdopen(fd, "wb");
  if (!out) {
    ::close(fd);
    throw PackError(fmt::format("{}: cannot open: {}", privatePath, std::strerror(errno)));
  }
  // No cipher and no passphrase are given, so the PEM is not encrypted and the file mode is what
  // guards it.
  const bool written = PEM_write_PKCS8PrivateKey(out, pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // Buffered bytes may reach the disk only here, so a full disk can show up as a failed close. It
  // runs even after a failed write, so the stream is released either way.
  const bool closed = std::fclose(out) == 0;
  // The partial file is removed, otherwise the check at the top would refuse the next attempt.
  if (!written || !closed) {
    ::unlink(privatePath.c_str());
    throw PackError(fmt::format("{}: the key could not be written", privatePath));
  }
  const std::string publicText = Shell::ListSigning::FormatPublicKey(publicKeyOf(pkey.get()));
  try {
    files.writeAll(publicPath, {reinterpret_cast<const std::uint8_t*>(publicText.data()), publicText.size()});
    // The newline is only in the file; the returned text has none, and verify trims it when it
    // reads the key back.
    files.appendText(publicPath, "\n");
  } catch (const platform::IoError& e) {
    throw PackError(fmt::format("{}: {}", publicPath, e.what()));
  }
  return publicText;
}

std::string ListSigner::sign(const std::string& tree, const SignOptions& options) {
  // Read before anything else, so a wrong key file fails with the tree untouched.
  Pkey pkey = readPrivateKey(options.keyFile);
  const std::string listPath = JoinPath(tree, ContentPacker::kListName);
  const std::string list = readText(listPath, "the list to sign");
  Shell::ListSignature signature;
  // Version, expiry and key id are filled in before SignedMessage is called, because it builds the
  // message from this record together with the list text.
  signature.version = options.version;
  signature.expires = options.expires;
  signature.keyId = Shell::ListSigning::KeyId(publicKeyOf(pkey.get()));
  const std::string message = Shell::ListSigning::SignedMessage(signature, list);

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  signature.signature.resize(64);
  std::size_t length = signature.signature.size();
  // Ed25519 does its own hashing, so no digest is named, and OpenSSL offers it only through the
  // one-shot EVP_DigestSign. The result is 64 bytes, which is why the buffer is sized first and
  // the length checked afterwards.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature.signature.data(), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
      length != 64) {
    throw PackError(fmt::format("OpenSSL could not sign {}", listPath));
  }
  const std::string sigPath = listPath + Shell::ListSigning::kFileSuffix;
  try {
    // Replaced whole, so an upload never picks up half a signature.
    const std::string text = Shell::ListSigning::Format(signature);
    // The temporary file sits in the same folder as the target, so the rename stays within one
    // file system.
    platform::files().writeAll(sigPath + ".tmp", {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    platform::files().rename(sigPath + ".tmp", sigPath);
  } catch (const platform::IoError& e) {
    throw PackError(fmt::format("{}: {}", sigPath, e.what()));
  }
  return signature.keyId;
}

std::vector<std::string> ListSigner::verify(const std::string& tree, const std::string& keyText) {
  platform::FileSystem& files = platform::files();
  if (!files.isDirectory(tree)) throw PackError(fmt::format("{}: no such folder", tree));
  const std::string listPath = JoinPath(tree, ContentPacker::kListName);
  // With no list there is nothing to compare against, so this is the only problem reported.
  if (!files.exists(listPath)) return {listPath + ": missing"};
  const std::string list = readText(listPath, "the list");
  std::vector<std::string> problems;

  std::set<std::string> listed;
  try {
    for (const Shell::RemoteResLine& line : Shell::UpdateResInfo::ParseRemoteList(list, listPath)) {
      // The set serves twice: a failed insert reveals a duplicate, and the stray-file pass below
      // looks names up in it. A duplicate is hashed only on its first appearance.
      if (!listed.insert(line.name).second) {
        problems.push_back(fmt::format("{}: listed twice", line.name));
        continue;
      }
      const std::string path = JoinPath(tree, line.name);
      if (!files.exists(path)) {
        problems.push_back(fmt::format("{}: listed but missing", line.name));
        continue;
      }
      std::int64_t size = 0;
      const std::string digest = Shell::Util::md5andSize(path, size);
      // Either difference counts, and the message gives both pairs so a stale list can be told
      // from a damaged file.
      if (digest != line.md5 || size != line.size) {
        problems.push_back(fmt::format("{}: the list says md5 {} size {}, the file has md5 {} size {}", line.name,
                                       line.md5, line.size, digest, size));
      }
    }
  } catch (const Shell::ResourceListError& e) {
    // A list that cannot be parsed is a finding about the tree, not a failure of the check, so the
    // later passes still run. If parsing fails before the loop starts, `listed` is empty and the
    // files in the tree are reported as strays as well.
    problems.push_back(e.what());
  }
  const std::string sigName = std::string(ContentPacker::kListName) + Shell::ListSigning::kFileSuffix;
  for (const std::string& name : files.list(tree, true)) {
    // The list cannot name itself or its signature, so both are exempt, as are entries ending in a
    // slash.
    if (name.empty() || name.back() == '/' || name == ContentPacker::kListName || name == sigName) continue;
    if (!listed.count(name)) problems.push_back(fmt::format("{}: not in the list (a stray file)", name));
  }

  if (!keyText.empty()) {
    std::string key = keyText;
    // Text without the prefix is taken as a path to a key file.
    if (!key.starts_with("ed25519:")) key = trimmed(readText(keyText, "the public key"));
    std::vector<Shell::ListPublicKey> keys;
    try {
      // An unusable key is the caller's mistake, so it throws instead of joining the problems of
      // the tree.
      keys = Shell::ListSigning::ParseKeyList(key);
    } catch (const Shell::ListSignatureError& e) {
      throw PackError(fmt::format("{}: {}", keyText, e.what()));
    }
    const std::string sigPath = JoinPath(tree, sigName);
    if (!files.exists(sigPath)) {
      problems.push_back(sigName + ": missing");
    } else {
      const std::uint64_t size = files.fileSize(sigPath);
      // The size is checked before the content is read, so an oversized file is never loaded. A
      // file of exactly the maximum still goes on to Check.
      if (size > Shell::ListSigning::kMaxFileSize) {
        problems.push_back(
            fmt::format("{}: malformed: {} bytes, more than {}", sigName, size, Shell::ListSigning::kMaxFileSize));
      } else {
        // Checks the same list text that was compared with the files above. The clock gives
        // seconds since 1970, the unit SignOptions uses for the expiry.
        const Shell::ListSigning::Verdict verdict = Shell::ListSigning::Check(
            readText(sigPath, "the signature"), list, keys, 0, static_cast<std::int64_t>(std::time(nullptr)));
        if (!verdict.accepted) problems.push_back(sigName + ": " + verdict.failure);
      }
    }
  }
  return problems;
}

}  // namespace shellpack
