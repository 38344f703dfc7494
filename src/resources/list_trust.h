// ListTrust: what this data folder trusts of the CDN's lists, and the build meta that turns
// the checks on.
//
// With "listKeys" in the build meta (publisher keys, see ListSigning::ParseKeyList) the update
// flow accepts a remote list only with a valid files.txt.sig whose version is not below the
// highest this data folder has accepted, and every file fetched later in the run must be the
// accepted list's. Without it nothing changes. The packaged list is part of the application
// and is trusted as it is.
//
// The state lives in DataPath() + "files.txt.state" (replaced atomically):
//   version 12          the highest list version accepted
//   bad 5d41402abc...   the digest of a list whose scripts failed to start (rollback)
// Names starting with "files.txt" are the shell's own and are refused in a remote list.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/list_signature.h"

namespace Shell {

class ListTrust {
 public:
  static inline const std::string kStateName = "files.txt.state";

  struct State {
    std::uint64_t version = 0;
    std::vector<std::string> bad;  // list digests, oldest first

    bool isBad(std::string_view digest) const;
    void markBad(const std::string& digest);
  };

  // Whether the build meta has "listKeys" (read once; Reset forgets it).
  static bool Required();
  // The meta's keys. Throws ListSignatureError when "listKeys" holds anything but keys.
  static const std::vector<ListPublicKey>& Keys();
  // Whether the build meta has "rollback": true.
  static bool RollbackEnabled();

  // The data folder's state; a missing file is the empty state. Lines that do not read are
  // logged and skipped.
  static State Load();
  // Throws platform::IoError when the file cannot be replaced (the old one then stays).
  static void Save(const State& state);

  // Whether a list name would write over the shell's own files in the data folder.
  static bool IsReserved(std::string_view name);

  // Why bytes fetched for `name` in this run may not be written under it, or "" when they may.
  // Only with "listKeys": they must be the accepted (remote) list's file, digest and size.
  static std::string RefuseFetched(const std::string& name, std::span<const std::uint8_t> bytes);

  // Forgets the cached meta values (tests, and a fresh boot in one process).
  static void Reset();

 private:
  static inline std::optional<std::vector<ListPublicKey>> keys_;
  static inline std::optional<std::string> keyError_;
  static inline std::optional<bool> required_;
  static inline std::optional<bool> rollback_;
};

}  // namespace Shell
