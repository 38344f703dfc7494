// Fuzz target for the resource list readers (the local list, the remote list as the update
// reads it) and the resource name check.
//
// Properties checked:
//  - both readers either succeed or throw ResourceListError, nothing else;
//  - every name they keep stays inside the folder it is appended to (its normal form lies
//    strictly below the root);
//  - a local list written back and read again gives the same entries in the same order;
//  - the remote reader gives the same result for CR LF line ends as for LF ones.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/update_res_info.h"
#include "resources/util_paths.h"

namespace {

using Shell::RemoteResLine;
using Shell::ResInfoDict;
using Shell::ResourceListError;
using Shell::UpdateResInfo;

[[noreturn]] void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void CheckInside(const std::string& name) {
  constexpr std::string_view kRoot = "/root/data/";
  const std::optional<std::string> path = Shell::Util::ResolveResourcePath(kRoot, name);
  if (!path) Fail("a kept name is refused by the path check", name);
  const std::string normal = std::filesystem::path(*path).lexically_normal().generic_string();
  if (normal.size() <= kRoot.size() || normal.compare(0, kRoot.size(), kRoot) != 0) Fail("name leaves the root", name);
}

std::optional<ResInfoDict> ReadLocal(std::string_view text) {
  try {
    return UpdateResInfo::ParseLocalList(text, "fuzz");
  } catch (const ResourceListError&) {
    return std::nullopt;
  }
}

std::optional<std::vector<RemoteResLine>> ReadRemote(std::string_view text) {
  try {
    return UpdateResInfo::ParseRemoteList(text, "fuzz");
  } catch (const ResourceListError&) {
    return std::nullopt;
  }
}

std::string Flatten(const std::vector<RemoteResLine>& lines) {
  std::string out;
  for (const RemoteResLine& l : lines) {
    out += l.name + '\x01' + l.md5 + '\x01' + std::to_string(l.size) + '\x01' + l.sizeText + '\x02';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (std::optional<ResInfoDict> local = ReadLocal(text)) {
    for (const auto& entry : *local) CheckInside(entry->name);
    const std::string written = UpdateResInfo::Format(*local);
    std::optional<ResInfoDict> again = ReadLocal(written);
    if (!again) Fail("a written list does not read back", written);
    if (UpdateResInfo::Format(*again) != written) Fail("a written list reads back differently", written);
  }

  const std::optional<std::vector<RemoteResLine>> remote = ReadRemote(text);
  if (remote) {
    for (const RemoteResLine& line : *remote) CheckInside(line.name);
  }
  // The update flow checks a list before it registers a line of it: the check must refuse
  // exactly the lists the reading refuses.
  bool checked = true;
  try {
    UpdateResInfo::CheckRemoteList(text, "fuzz");
  } catch (const ResourceListError&) {
    checked = false;
  }
  if (checked != remote.has_value()) Fail("the list check and the list reading disagree", text);
  std::string lf;
  lf.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf += text[i];
  }
  const std::optional<std::vector<RemoteResLine>> remoteLf = ReadRemote(lf);
  if (remote.has_value() != remoteLf.has_value() || (remote && Flatten(*remote) != Flatten(*remoteLf))) {
    Fail("CR LF and LF line ends read differently", text);
  }
  return 0;
}
