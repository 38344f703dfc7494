// A publisher key for tests: makes an Ed25519 key with OpenSSL and signs lists the way
// shellpack does, so the tests can forge every kind of bad signature file.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "resources/list_signature.h"

namespace signing_test {

// Generates a fresh key pair in the constructor and keeps the private half in key_ and the raw
// public half in publicKey_, so two objects act as two unrelated publishers. signature() fills in
// version, expiry and key id, has ListSigning::SignedMessage build the bytes to sign from them and
// the list, and signs with key_; sign() formats that result as file text. An OpenSSL failure while
// making the key or signing is thrown as std::runtime_error.
class TestKey {
 public:
  TestKey() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
      throw std::runtime_error("no Ed25519 key");
    }
    key_.reset(raw);
    // OpenSSL reads length as the room in the buffer and then writes back the number of bytes
    // stored.
    std::size_t length = publicKey_.size();
    EVP_PKEY_get_raw_public_key(key_.get(), publicKey_.data(), &length);
  }

  const Shell::ListPublicKey& publicKey() const { return publicKey_; }
  std::string publicText() const { return Shell::ListSigning::FormatPublicKey(publicKey_); }
  std::string id() const { return Shell::ListSigning::KeyId(publicKey_); }

  Shell::ListSignature signature(const std::string& list, std::uint64_t version,
                                 std::optional<std::int64_t> expires = std::nullopt) const {
    Shell::ListSignature out;
    out.version = version;
    out.expires = expires;
    out.keyId = id();
    // The header fields must be set by now, because SignedMessage gets them through out; the
    // signature itself is still empty.
    const std::string message = Shell::ListSigning::SignedMessage(out, list);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    out.signature.resize(64);
    std::size_t length = 64;
    // Ed25519 takes no separate digest, so the digest argument is null and the whole message is
    // signed in a single call.
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), out.signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      throw std::runtime_error("cannot sign");
    }
    return out;
  }
  // The text of files.txt.sig for list.
  std::string sign(const std::string& list, std::uint64_t version,
                   std::optional<std::int64_t> expires = std::nullopt) const {
    return Shell::ListSigning::Format(signature(list, version, expires));
  }

 private:
  struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  };
  std::unique_ptr<EVP_PKEY, Free> key_;
  Shell::ListPublicKey publicKey_{};
};

}  // namespace signing_test
