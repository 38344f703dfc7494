// ListSigner: the publisher's side of list signing (keys, files.txt.sig) and the check of a
// CDN tree before upload.
//
//   keygen(dir)            dir/list.key (PKCS#8 PEM, mode 0600, never printed) and
//                          dir/list.pub ("ed25519:" + hex, the value for "listKeys")
//   sign(tree, options)    tree/files.txt.sig over tree/files.txt
//   verify(tree, key)      one line per problem: a listed file missing or with another digest
//                          or size, a file the list does not name, a bad signature
//
// Failures throw PackError naming the file at fault.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shellpack {

struct SignOptions {
  std::string keyFile;
  std::uint64_t version = 0;
  std::optional<std::int64_t> expires;  // seconds since 1970
};

class ListSigner {
 public:
  static constexpr const char* kPrivateName = "list.key";
  static constexpr const char* kPublicName = "list.pub";

  // Refuses to overwrite an existing key. Answers the public key text.
  static std::string keygen(const std::string& dir);
  // Writes tree/files.txt.sig; answers the key id.
  static std::string sign(const std::string& tree, const SignOptions& options);
  // The problems found (none: the tree may be uploaded). keyText: a public key, its file, or
  // empty to skip the signature.
  static std::vector<std::string> verify(const std::string& tree, const std::string& keyText);
};

}  // namespace shellpack
