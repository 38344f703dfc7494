// ServerStatus: the gateway's status reply, decoded and checked before anything is applied.
//
// The reply body is one MessagePack value: a map whose member "d" is a map of status members.
// Decode() turns the bytes into a record of those members, or says why it cannot: the body is
// not MessagePack, the root is not a map, "d" is missing, nil or not a map, one member of "d"
// has the wrong type, or a map key in "d" cannot be read by the shell's JSON reader. Every
// member is optional; a nil member counts as absent. Only the first of repeated keys counts,
// and keys that are not strings are skipped. Decode() has no side effects (no log, no
// settings), so it can take any bytes; the boot component applies the record
// (Main::LoadServerVer).
//
// Member types: "error", "r_ver", "content", "trial_ver", "ver", "cdn_dir" strings;
// "cdn_status", "abkey", "res_ver", "open_gameload" integers ("abkey" and "open_gameload" in
// the 32-bit range); "cdn_domain" an array of strings; "loading" a map, or a string holding a
// JSON object, kept as its text form.
//
// Text form: the value as JSON-style text for the log and for the shell's JSON reader, as
// MsgpackJson::Text writes it (keys as they are; a key holding '"' or '}' makes the document
// malformed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Shell {

class ServerStatus {
 public:
  enum class Fault {
    None,
    NotMessagePack,  // the body does not decode
    RootNotMap,      // the root value is not a map
    MissingD,        // the root map has no "d"
    NilD,            // "d" is nil
    DNotMap,         // "d" is something other than a map
    BadMember,       // a member of "d" has the wrong type; `member` names it
    UnreadableKey,   // a map key in "d" that the JSON model cannot read; `problem` names it
  };
  struct Decoded;

  // Containers nested deeper than this make the body undecodable.
  static constexpr std::size_t kMaxDepth = 64;
  // The most bytes a status document may have: a real one is well under a kilobyte, so 1 MiB
  // leaves room for long message tables; a longer body fails the attempt like a dead gateway.
  static constexpr std::uint64_t kMaxBytes = 1ull << 20;

  static Decoded Decode(std::string_view body);

  // The members of "d".
  std::optional<std::string> error;
  std::optional<std::string> r_ver;
  std::optional<std::string> content;
  // Text form of "loading"; unless blank it parses to a JSON object.
  std::optional<std::string> loading;
  std::optional<std::int64_t> cdn_status;
  std::optional<std::int32_t> abkey;
  std::optional<std::string> trial_ver;
  std::optional<std::string> ver;
  // Decimal text of the integer.
  std::optional<std::string> res_ver;
  std::optional<std::vector<std::string>> cdn_domain;
  std::optional<std::int32_t> open_gameload;
  std::optional<std::string> cdn_dir;

  // Text form of the whole "d" map.
  std::string text;
};

struct ServerStatus::Decoded {
  Fault fault = Fault::NotMessagePack;
  // BadMember: the member's name and what is wrong with it.
  std::string member;
  std::string problem;
  // Valid when fault is None.
  ServerStatus status;

  bool ok() const { return fault == Fault::None; }
  // One sentence naming the fault and its likely cause, for the log.
  std::string describe() const;
};

}  // namespace Shell
