// Protected storage for secrets such as the login token, read and written by key.
//
// On a device this is the platform's keystore or keychain: encrypted at rest and readable
// only by this application. Other implementations state what they offer instead (the desktop
// one only restricts access; see desktop/file_credential_store.h). Secrets never appear in
// logs or error messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The stored secret, or nullopt when the key has none. Throws IoError when the storage
  // cannot be read.
  virtual std::optional<std::string> read(const std::string& key) const = 0;
  // Stores or replaces the secret; throws IoError when that fails (the old secret then stays).
  virtual void write(const std::string& key, std::string_view secret) = 0;
  // Forgets the secret; false when there was none.
  virtual bool remove(const std::string& key) = 0;
};

}  // namespace platform
