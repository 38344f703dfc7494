/*
 * Reads resource lists, whose lines have the form name|md5|size, and writes them back. ResInfoDict
 * keeps the entries in a vector in insertion order and finds them through an open-addressing table
 * whose slots hold a hash and an index into that vector; whatever shifts the vector must therefore
 * rebuild the table. A local list is parsed into such a dictionary, while a remote list is handed
 * line by line to a callback. Saving formats a dictionary as text and swaps it in through a
 * temporary file.
 */
#include "resources/update_res_info.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "boot/util_log.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/util_paths.h"

namespace Shell {

namespace {


// The first three "|"-separated fields; false when the line has fewer.
bool splitFields(std::string_view line, std::string_view (&fields)[3]) {
  // Anything after a third bar is ignored: "a.lua|abc|12|x" gives "a.lua", "abc" and "12". Fields
  // may be empty. On false the first fields may already be set, so callers must not use them.
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t bar = line.find('|', start);
    if (i < 2) {
      if (bar == std::string_view::npos) return false;
      fields[i] = line.substr(start, bar - start);
      start = bar + 1;
    } else {
      fields[i] = line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    }
  }
  return true;
}

// Logged once per refused line; the line itself is never used.
bool refuseUnsafe(std::string_view name, std::string_view source, std::size_t lineNumber) {
  // True tells the caller to skip the line; the rest of the list is still read.
  if (Util::IsSafeResourceName(name)) return false;
  Util::LogRefusedName(name, fmt::format("{} line {}", source, lineNumber));
  return true;
}

}  // namespace

// ---- ResInfoDict ----

std::uint32_t ResInfoDict::hashOf(std::string_view name) {
  // Folds the upper half into the lower, so that all 64 bits have a say in the 32 a slot stores.
  const std::uint64_t h = std::hash<std::string_view>{}(name);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Answers the slot holding name, or the free slot where it belongs. The table must not be empty,
// its size must be a power of two for the mask to work, and at least one slot must be free or the
// search for an absent name would not end. In 16 slots, hash 31 starts at slot 15 and goes on at
// slot 0. The stored hash is compared first, which spares most lookups a visit to the wrong entry.
std::size_t ResInfoDict::probe(std::string_view name, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.index == kNone || (slot.hash == hash && entries_[slot.index]->name == name)) return i;
  }
}

std::size_t ResInfoDict::slotOf(std::string_view name) const {
  // probe cannot run on a table with no slots, as in a dictionary just cleared.
  if (slots_.empty()) return kNone;
  const std::size_t i = probe(name, hashOf(name));
  return slots_[i].index == kNone ? kNone : i;
}

UpdateResInfoPtr ResInfoDict::find(std::string_view name) const {
  const std::size_t slot = slotOf(name);
  return slot == kNone ? nullptr : entries_[slots_[slot].index];
}

// Takes the first free slot without comparing names, so the caller must know that the name is not
// in the table and that a slot is free.
void ResInfoDict::place(std::uint32_t hash, std::uint32_t index) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].index != kNone) i = (i + 1) & mask;
  slots_[i] = {hash, index};
}

// Sizes the table to the first power of two, from 16 up, that is at least twice the capacity: 20
// entries need 40 slots and get 64. Indexes are taken afresh from the entries' present places,
// which is also how the table is put right after an erase. The capacity must not be below the
// number of entries.
void ResInfoDict::rebuild(std::size_t capacity) {
  std::size_t n = 16;
  while (n < capacity * 2) n *= 2;
  slots_.assign(n, Slot{});
  for (std::uint32_t i = 0; i < entries_.size(); ++i) place(hashOf(entries_[i]->name), i);
}

// Refuses a null entry and a name already held, leaving the dictionary as it was.
bool ResInfoDict::add(UpdateResInfoPtr entry) {
  if (!entry) return false;
  if (slotOf(entry->name) != kNone) return false;
  // kNone marks a free slot, so no entry's index may reach it.
  if (entries_.size() >= kNone - 1) throw std::length_error("resource list: too many entries");
  // Keeps the table at most half full. The ninth entry in 16 slots needs 18, so rebuild is asked
  // for a capacity of 16 and makes 32 slots; the first entry of an empty dictionary gets 16.
  if ((entries_.size() + 1) * 2 > slots_.size()) rebuild(std::max<std::size_t>(entries_.size() + 1, slots_.size()));
  place(hashOf(entry->name), static_cast<std::uint32_t>(entries_.size()));
  entries_.push_back(std::move(entry));
  return true;
}

// For a name already held this is the existing entry, unchanged; the md5 and size passed in are
// dropped.
std::pair<UpdateResInfoPtr, bool> ResInfoDict::emplace(std::string_view name, std::string_view md5, std::int32_t size) {
  const auto [index, created] = emplaceAt(name, md5, size);
  return {entries_[index], created};
}

// Answers the entry's position and whether it is new. A held name keeps its old md5 and size, and
// a caller that wants the new values must write them itself.
std::pair<std::size_t, bool> ResInfoDict::emplaceAt(std::string_view name, std::string_view md5, std::int32_t size) {
  if (entries_.size() >= kNone - 1) throw std::length_error("resource list: too many entries");
  // Any growth comes before the slot is looked up, since a rebuild moves the slots.
  if ((entries_.size() + 1) * 2 > slots_.size()) rebuild(std::max<std::size_t>(entries_.size() + 1, slots_.size()));
  const std::uint32_t hash = hashOf(name);
  // In a long list the slot is rarely in the cache: the entry is made while it comes, and
  // dropped again in the rare case that the name is held already.
  __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  Block& block = fillingBlock();
  block.emplace_back(std::string(name), std::string(md5), size);
  const std::size_t i = probe(name, hash);
  if (slots_[i].index != kNone) {
    // The entry just made is the block's last, so removing it touches no other entry.
    block.pop_back();
    return {slots_[i].index, false};
  }
  try {
    // The pointer shares ownership of the whole block while pointing at one entry, so an entry
    // held elsewhere stays valid after the dictionary is gone.
    entries_.push_back(UpdateResInfoPtr(filling_.block, &block.back()));
  } catch (...) {
    // Keeps the block free of an entry that no pointer refers to.
    block.pop_back();
    throw;
  }
  // The slot is filled only after the vector has the entry, so a failed push leaves the table as
  // it was.
  slots_[i] = {hash, static_cast<std::uint32_t>(entries_.size() - 1)};
  return {entries_.size() - 1, true};
}

// Later entries move down by one, so positions and hints taken earlier no longer fit. Each call
// rebuilds the table; use eraseIf to drop several entries.
bool ResInfoDict::erase(std::string_view name) {
  const std::size_t slot = slotOf(name);
  if (slot == kNone) return false;
  entries_.erase(entries_.begin() + slots_[slot].index);
  rebuild(entries_.size());
  return true;
}

// Removes all matches in one pass and rebuilds the table at most once. The remaining entries keep
// their order but not their positions.
std::size_t ResInfoDict::eraseIf(const std::function<bool(const UpdateResInfo&)>& drop) {
  const std::size_t before = entries_.size();
  std::erase_if(entries_, [&](const UpdateResInfoPtr& entry) { return drop(*entry); });
  if (entries_.size() != before) rebuild(entries_.size());
  return before - entries_.size();
}

std::size_t ResInfoDict::indexOf(std::string_view name) const {
  const std::size_t slot = slotOf(name);
  return slot == kNone ? npos : slots_[slot].index;
}

// The hint is only a guess: a wrong or out-of-range one costs a comparison and falls back to the
// hash lookup. Walking two lists of the same order with the last position plus one avoids hashing
// altogether.
std::size_t ResInfoDict::indexOf(std::string_view name, std::size_t hint) const {
  if (hint < entries_.size() && entries_[hint]->name == name) return hint;
  return indexOf(name);
}

ResInfoDict::Block& ResInfoDict::fillingBlock() {
  // Large enough that a long list needs few blocks, small enough that one entry held after
  // its map is gone keeps little else alive.
  constexpr std::size_t kMinBlock = 16;
  constexpr std::size_t kMaxBlock = 4096;
  Block* block = filling_.block.get();
  // A full block is replaced rather than grown, because growing would move entries that are
  // already pointed to.
  if (!block || block->size() == block->capacity()) {
    // Sized by what reserve announced and is still to come: after reserve(10000) the blocks ask
    // for 4096, 4096 and 1808 entries, and further ones for 16 each.
    const std::size_t wanted = expected_ > entries_.size() ? expected_ - entries_.size() : 0;
    auto fresh = std::make_shared<Block>();
    fresh->reserve(std::clamp(wanted, kMinBlock, kMaxBlock));
    // The previous block lives on through the entries that point into it.
    filling_.block = std::move(fresh);
    block = filling_.block.get();
  }
  // Within its capacity a block never moves an entry, so the pointers into it stay valid.
  return *block;
}

// Entries still held by others survive with their block. The next insert builds the table and a
// block anew.
void ResInfoDict::clear() {
  entries_.clear();
  slots_.clear();
  filling_.block.reset();
  expected_ = 0;
}

// n is the total number of entries expected, not the number to add. A smaller later value does not
// lower the expectation.
void ResInfoDict::reserve(std::size_t n) {
  entries_.reserve(n);
  expected_ = std::max(expected_, n);
  if (n * 2 > slots_.size()) rebuild(n);
}

// ---- UpdateResInfo ----

UpdateResInfo::UpdateResInfo(std::string name, std::string md5, std::int32_t size)
    : name(std::move(name)), md5(std::move(md5)), size(size) {}

std::string UpdateResInfo::ToString() const { return fmt::format("name = {} md5 = {} size = {}", name, md5, size); }

// Reads a signed 32-bit decimal and leaves out untouched on failure. Negative numbers are
// accepted.
bool UpdateResInfo::ParseSize(std::string_view text, std::int32_t& out) {
  text = UpdateResInfo::Trim(text);
  // from_chars takes no plus sign, so one is removed here. The check after it refuses "+-5", which
  // would otherwise read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return false;
  }
  if (text.empty()) return false;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the field and fit: "12k" and "2147483648" are both refused.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

namespace {

// A list saved by an editor that marks UTF-8 starts with a byte-order mark; it belongs to no
// name, as a text reader drops it.
std::string_view withoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (text.starts_with(kMark)) text.remove_prefix(kMark.size());
  return text;
}

// Calls fn(line, lineNumber) for each line, split at LF, CR LF or a lone CR.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
  // Empty lines are passed on and counted, so line numbers match the text as an editor shows it. A
  // line end at the very end of the text adds no empty line after it.
  text = withoutByteOrderMark(text);
  const char* p = text.data();
  const char* const end = p + text.size();
  std::size_t lineNumber = 0;
  while (p < end) {
    // The line feed first, then a carriage return before it: both searches run over whole
    // words, where a loop over the bytes would cost more than the rest of the line's reading.
    const char* stop = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!stop) stop = end;
    if (const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(stop - p))) stop = static_cast<const char*>(cr);
    fn(std::string_view(p, static_cast<std::size_t>(stop - p)), ++lineNumber);
    // CR LF counts as one line end: in "a\r\nb" the line stops at the CR, and the LF is stepped
    // over here so that it does not yield an empty second line.
    if (stop < end && *stop == '\r' && stop + 1 < end && stop[1] == '\n') ++stop;
    p = stop + 1;
  }
}

[[noreturn]] void throwBadSize(std::string_view source, std::size_t lineNumber, std::string_view field) {
  throw ResourceListError(fmt::format("{} line {}: size \"{}\" is not a 32-bit decimal number (damaged list?)", source,
                                      lineNumber, Util::PrintableName(field)));
}

}  // namespace

// The views point into text, which must outlive them.
std::vector<std::string_view> UpdateResInfo::SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  forEachLine(text, [&](std::string_view line, std::size_t) { lines.push_back(line); });
  return lines;
}

// Stricter than the remote reader: a name listed twice throws. Names and md5 are taken as they
// stand, untrimmed, and lines with fewer than three fields are skipped.
ResInfoDict UpdateResInfo::ParseLocalList(std::string_view text, std::string_view source) {
  const Util::RefusedNameSummary summary{std::string(source)};
  ResInfoDict dict;
  // Counting line feeds is only an estimate for the reservation; a list split by lone CRs simply
  // grows as it is read.
  dict.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  forEachLine(text, [&](std::string_view line, std::size_t lineNumber) {
    if (line.empty()) return;
    std::string_view fields[3];
    if (!splitFields(line, fields)) return;
    std::int32_t size = 0;
    // The size is checked before the name, so a damaged size throws even on a line whose name
    // would be refused.
    if (!ParseSize(fields[2], size)) throwBadSize(source, lineNumber, fields[2]);
    if (refuseUnsafe(fields[0], source, lineNumber)) return;
    if (!dict.emplaceAt(fields[0], fields[1], size).second) {
      throw ResourceListError(fmt::format("{} line {}: \"{}\" is listed twice (damaged list?)", source, lineNumber,
                                          Util::PrintableName(fields[0])));
    }
  });
  return dict;
}

// Hands usable lines to fn in list order, repeated names included. Lines are split at LF only, so
// a CR stays in its line. The views passed to fn point into text. A bad size throws midway, when
// fn has already received the lines before it.
void UpdateResInfo::ReadRemoteList(std::string_view text, std::string_view source,
                                   const std::function<void(const RemoteResLineView&)>& fn) {
  const Util::RefusedNameSummary summary{std::string(source)};
  text = withoutByteOrderMark(text);
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (line.empty()) continue;
    std::string_view fields[3];
    if (!splitFields(line, fields)) continue;
    RemoteResLineView entry;
    if (!ParseSize(fields[2], entry.size)) throwBadSize(source, lineNumber, fields[2]);
    entry.name = UpdateResInfo::Trim(fields[0]);
    if (refuseUnsafe(entry.name, source, lineNumber)) continue;
    entry.md5 = UpdateResInfo::Trim(fields[1]);
    entry.sizeText = UpdateResInfo::Trim(fields[2]);
    fn(entry);
  }
}

// Walks the text just as ReadRemoteList does, with the same splitting and size check, so a list
// that passes here does not throw there over a size; a change to one loop belongs in the other.
// Names are not checked. The answer counts every line, empty and skipped ones too.
std::size_t UpdateResInfo::CheckRemoteList(std::string_view text, std::string_view source) {
  text = withoutByteOrderMark(text);
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    std::string_view fields[3];
    std::int32_t size = 0;
    if (line.empty() || !splitFields(line, fields)) continue;
    if (!ParseSize(fields[2], size)) throwBadSize(source, lineNumber, fields[2]);
  }
  return lineNumber;
}

// Copies each field, so the result does not depend on text. The size is kept both as a number and
// as written.
std::vector<RemoteResLine> UpdateResInfo::ParseRemoteList(std::string_view text, std::string_view source) {
  std::vector<RemoteResLine> out;
  ReadRemoteList(text, source, [&](const RemoteResLineView& line) {
    out.push_back({std::string(line.name), std::string(line.md5), line.size, std::string(line.sizeText)});
  });
  return out;
}

ResInfoDict UpdateResInfo::GetAllResInfoDict(const std::string& filePath) {
  platform::FileSystem& files = platform::files();
  // A missing file reads as an empty list, while a damaged one throws from ParseLocalList.
  if (!files.exists(filePath)) return {};
  return ParseLocalList(files.readText(filePath), filePath);
}

std::string UpdateResInfo::Format(const ResInfoDict& fileDicts) {
  std::string text;
  // 64 bytes an entry is only a starting guess; the string grows if the names are longer.
  text.reserve(fileDicts.size() * 64);
  for (const UpdateResInfoPtr& entry : fileDicts) {
    text += entry->name;
    text += '|';
    text += entry->md5;
    text += '|';
    text += fmt::format_int(entry->size).str();
    text += '\n';
  }
  return text;
}

// Picks a temporary name that no listed resource uses, so that saving cannot overwrite one. For
// "data/files.txt" this is "data/files.txt.tmp", or "data/files.txt.tmp~" when "files.txt.tmp" is
// itself listed. listed may be left empty; it adds names that fileDicts does not hold.
std::string UpdateResInfo::TempPathOf(const std::string& path, const ResInfoDict& fileDicts,
                                      const std::function<bool(const std::string& name)>& listed) {
  // List names are relative to the folder the list sits in.
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string suffix = ".tmp";
  while (fileDicts.contains(name + suffix) || (listed && listed(name + suffix))) suffix += '~';
  return path + suffix;
}

// Answers false, after logging, when the write or the rename fails.
bool UpdateResInfo::SavePath(const std::string& path, const ResInfoDict& fileDicts,
                             const std::function<bool(const std::string& name)>& listed) {
  const std::string text = Format(fileDicts);
  Util::LogOnScreen("save file:" + path);
  platform::FileSystem& files = platform::files();
  const std::string temp = TempPathOf(path, fileDicts, listed);
  try {
    files.writeText(temp, text);
    // The old list is replaced only here, once the new text has been written in full under the
    // other name.
    files.rename(temp, path);
    return true;
  } catch (const std::exception& e) {
    Util::LogError(fmt::format("save file:{} failed, the old list is kept: {}", path, e.what()));
    try {
      files.remove(temp);
    } catch (const std::exception&) {
      // A leftover temporary file is overwritten by the next save.
    }
    return false;
  }
}

}  // namespace Shell
