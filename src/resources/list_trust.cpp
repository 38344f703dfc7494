/*
 * Keeps the record of the highest accepted version and the failed lists, and decides whether
 * fetched bytes may be stored. Build meta values are read on first use and cached in static
 * optionals, where an empty optional means not read yet, so a changed meta is seen only after
 * Reset. The record goes through Load and Save as text lines. RefuseFetched compares with the
 * remote list in Md5Manager, which must be filled before files are fetched.
 */
#include "resources/list_trust.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/md5_manager.h"
#include "resources/update_res_info.h"
#include "resources/util_atomic_file.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"

namespace Shell {

namespace {

// Enough for every failed release a team could publish in a row; older entries are dropped
// first, since the CDN no longer serves those lists.
constexpr std::size_t kMaxBad = 32;

}  // namespace

bool ListTrust::State::isBad(std::string_view digest) const {
  return std::find(bad.begin(), bad.end(), digest) != bad.end();
}

void ListTrust::State::markBad(const std::string& digest) {
  if (isBad(digest)) return;
  bad.push_back(digest);
  // Entries over the limit are dropped from the front: with 33 entries, 33 - 32 = 1 is erased, the
  // oldest.
  if (bad.size() > kMaxBad) bad.erase(bad.begin(), bad.begin() + static_cast<std::ptrdiff_t>(bad.size() - kMaxBad));
}

bool ListTrust::Required() {
  if (!required_) required_ = !AppConst::GetMetaValueString("listKeys").empty();
  return *required_;
}

const std::vector<ListPublicKey>& ListTrust::Keys() {
  // A failed parse is cached as well, so later calls throw the same message without parsing again.
  // The returned reference is good until Reset destroys the vector.
  if (!keys_ && !keyError_) {
    try {
      keys_ = ListSigning::ParseKeyList(AppConst::GetMetaValueString("listKeys"));
    } catch (const ListSignatureError& e) {
      keyError_ = std::string("the build meta's \"listKeys\": ") + e.what();
    }
  }
  if (keyError_) throw ListSignatureError(*keyError_);
  return *keys_;
}

bool ListTrust::RollbackEnabled() {
  if (!rollback_) {
    const std::string value = AppConst::GetMetaValueString("rollback");
    rollback_ = value == "true" || value == "1";
  }
  return *rollback_;
}

ListTrust::State ListTrust::Load() {
  State state;
  const std::string path = Util::DataPath() + kStateName;
  platform::FileSystem& files = platform::files();
  if (!files.exists(path)) return state;
  std::string text;
  try {
    text = files.readText(path);
  } catch (const std::exception& e) {
    Util::LogError(fmt::format("ListTrust: {} cannot be read: {}", path, e.what()));
    return state;
  }
  for (std::string_view line : UpdateResInfo::SplitLines(text)) {
    if (line.empty()) continue;
    if (line.starts_with("version ")) {
      const std::string_view number = line.substr(8);
      std::uint64_t value = 0;
      const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
      if (ec == std::errc() && end == number.data() + number.size()) {
        // With several version lines the highest stands, in whatever order they come: 12 and 9
        // give 12. A number that does not parse falls through to the log line below.
        state.version = std::max(state.version, value);
        continue;
      }
    } else if (line.starts_with("bad ") && line.size() > 4) {
      // Going through markBad applies the duplicate test and the limit to the file's entries too.
      state.markBad(std::string(line.substr(4)));
      continue;
    }
    Util::LogError(fmt::format("ListTrust: {}: the line \"{}\" is skipped", path, Util::PrintableName(line)));
  }
  return state;
}

void ListTrust::Save(const State& state) {
  std::string text = fmt::format("version {}\n", state.version);
  for (const std::string& digest : state.bad) text += "bad " + digest + "\n";
  platform::files().createDirectories(Util::DataPath());
  Util::WriteTextAtomic(Util::DataPath() + kStateName, text);
}

bool ListTrust::IsReserved(std::string_view name) {
  return UpdateResInfo::Trim(name).starts_with(Md5Manager::kListName);
}

std::string ListTrust::RefuseFetched(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (!Required()) return "";
  if (IsReserved(name)) return name + " is a file of the shell's own; it is not saved";
  const UpdateResInfoPtr listed = Md5Manager::GetServerRes(name);
  if (!listed) return name + " is not in the accepted resource list; it is not saved";
  const std::string md5 = Util::md5file(bytes);
  // The sign test precedes the cast: a listed size of -1 would otherwise become a huge unsigned
  // number.
  if (md5 == listed->md5 && listed->size >= 0 && bytes.size() == static_cast<std::size_t>(listed->size)) return "";
  return fmt::format("the fetched {} ({} bytes, md5 {}) is not the accepted list's ({} bytes, md5 {}); it is not saved",
                     name, bytes.size(), md5, listed->size, listed->md5);
}

void ListTrust::Reset() {
  // Keys parses only when both keys_ and keyError_ are empty, so the two are cleared together.
  keys_.reset();
  keyError_.reset();
  required_.reset();
  rollback_.reset();
}

}  // namespace Shell
