// Fuzz target for the gateway's status reply decoder.
//
// Input: the reply body, any bytes. Properties checked:
//  - decoding never crashes, and decoding the same bytes twice gives the same outcome;
//  - a usable document has a text form that is one object and a "loading" text that reads
//    back as a JSON object (or is blank); a refused one names its member when the fault is a member's type
//    and carries no members at all;
//  - the text form of "d" goes through the shell's JSON reader without crashing it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "boot/server_status.h"
#include "json/my_json.h"

namespace {

using Shell::ServerStatus;

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "%s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

bool SameMembers(const ServerStatus& a, const ServerStatus& b) {
  return a.error == b.error && a.r_ver == b.r_ver && a.content == b.content && a.loading == b.loading &&
         a.cdn_status == b.cdn_status && a.abkey == b.abkey && a.trial_ver == b.trial_ver && a.ver == b.ver &&
         a.res_ver == b.res_ver && a.cdn_domain == b.cdn_domain && a.open_gameload == b.open_gameload &&
         a.cdn_dir == b.cdn_dir && a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const ServerStatus::Decoded first = ServerStatus::Decode(body);
  const ServerStatus::Decoded second = ServerStatus::Decode(body);
  if (first.fault != second.fault || first.member != second.member || !SameMembers(first.status, second.status))
    Fail("decoding is not deterministic", first.describe() + " / " + second.describe());
  if (first.describe().empty()) Fail("empty description");

  if (!first.ok()) {
    if ((first.fault == ServerStatus::Fault::BadMember) == first.member.empty()) Fail("member name", first.member);
    if (!SameMembers(first.status, ServerStatus{})) Fail("a refused document keeps members", first.describe());
    return 0;
  }

  const ServerStatus& s = first.status;
  if (s.text.size() < 2 || s.text.front() != '{' || s.text.back() != '}') Fail("text form of d", s.text);
  if (s.loading && !s.loading->empty()) {
    Shell::JsonNodePtr table;
    try {
      table = Shell::MyJson::Parse(*s.loading);
    } catch (const std::exception& e) {
      Fail("an accepted loading text does not parse", *s.loading);
    }
    // Blank text reads as no table, which the settings take as an empty one.
    const bool blank = s.loading->find_first_not_of(" \t\r\n") == std::string::npos;
    if (table ? table->type() != Shell::jsontype::Object : !blank)
      Fail("an accepted loading text is no object", *s.loading);
  }
  try {
    (void)Shell::MyJson::Parse(s.text);
  } catch (const std::exception&) {
    // The lenient reader may refuse odd keys; it must only not crash.
  }
  return 0;
}
