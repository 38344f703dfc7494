// Credential storage of the desktop: one file per key in a private folder.
//
// NOT ENCRYPTED. Secrets are stored in the clear, protected only by file permissions: the
// folder has mode 0700 and every file mode 0600, so other users of the machine cannot read
// them, but anything running as this user (or root) can. A device build uses the platform's
// keystore instead.
//
// The file name is the key in hex plus ".secret", so no key can name a path outside the
// folder. Keys must be 1 to 120 bytes (std::invalid_argument otherwise). Writes replace the
// file atomically.
#pragma once

#include <string>

#include "platform/credential_store.h"

namespace platform {

class FileCredentialStore final : public CredentialStore {
 public:
  // folder is created on the first write (its parents with ordinary permissions).
  explicit FileCredentialStore(std::string folder);

  std::optional<std::string> read(const std::string& key) const override;
  void write(const std::string& key, std::string_view secret) override;
  bool remove(const std::string& key) override;

  // Where the secret of key is kept.
  std::string pathFor(const std::string& key) const;

 private:
  void ensureFolder();

  std::string folder_;
};

}  // namespace platform
