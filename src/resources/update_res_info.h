// UpdateResInfo: one entry of a resource list, and the list file "files.txt" itself.
//
// A list is lines of name|md5|size. The name is relative to the data folder (and to the
// CDN's "StreamingAssets/"), "/"-separated; md5 is an opaque version tag compared as text;
// size is a 32-bit decimal. Readers drop a leading UTF-8 byte-order mark, accept LF, CR LF
// and lone CR line ends and ignore fields after the third; lines with fewer than three fields are skipped, and so are
// names that would leave the data folder (logged as errors, see IsSafeResourceName).
//
// Entries are shared: a map hands out the same object to every holder, and updating an
// entry in place is seen by all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <functional>
#include <utility>
#include <vector>

namespace Shell {

class UpdateResInfo;
using UpdateResInfoPtr = std::shared_ptr<UpdateResInfo>;

// A list that cannot be read: a repeated name or a size that is not a 32-bit decimal.
// The message names the source and the line.
class ResourceListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Map from name to entry that enumerates in insertion order (the order a list is written).
// An entry's name must not change while it is in a map (the index refers to it).
class ResInfoDict {
 public:
  using Entries = std::vector<UpdateResInfoPtr>;

  // The entry, or null.
  UpdateResInfoPtr find(std::string_view name) const;
  bool contains(std::string_view name) const { return slotOf(name) != kNone; }
  // Adds at the end; false (and nothing changes) when the name is already present.
  bool add(UpdateResInfoPtr entry);
  // The entry for name and true when it was created now (at the end, with md5 and size), or
  // the entry already held, unchanged, and false.
  std::pair<UpdateResInfoPtr, bool> emplace(std::string_view name, std::string_view md5, std::int32_t size);
  // The same, answering the entry's position instead (no reference count touched).
  std::pair<std::size_t, bool> emplaceAt(std::string_view name, std::string_view md5, std::int32_t size);
  // The entry, or null, without a reference of its own: valid until the map changes.
  const UpdateResInfo* get(std::string_view name) const {
    const std::size_t slot = slotOf(name);
    return slot == kNone ? nullptr : entries_[slots_[slot].index].get();
  }
  // Drops the entry; false when there was none. Costs a pass over the map.
  bool erase(std::string_view name);
  // Drops every entry drop() answers true for, in one pass; answers how many went.
  std::size_t eraseIf(const std::function<bool(const UpdateResInfo&)>& drop);
  // The position of name in the map's order, or npos.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t indexOf(std::string_view name) const;
  // The same, trying position hint first: a walk over a list in the map's own order finds
  // each name without hashing it.
  std::size_t indexOf(std::string_view name, std::size_t hint) const;
  // The entry at a position (below size()).
  const UpdateResInfoPtr& at(std::size_t index) const { return entries_[index]; }
  void clear();
  void reserve(std::size_t n);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  Entries::const_iterator begin() const { return entries_.begin(); }
  Entries::const_iterator end() const { return entries_.end(); }

 private:
  // Open addressing with linear probing over positions in entries_: one probe touches a
  // small slot array instead of a chain of separately allocated nodes, which keeps a look-up
  // in a 100 000-entry list well below the cost of the size query it decides about.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t index = kNone;  // position in entries_, kNone when empty
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  static std::uint32_t hashOf(std::string_view name);
  // The slot that holds name, or kNone.
  std::size_t slotOf(std::string_view name) const;
  // The slot that holds name, or the empty slot where it would go.
  std::size_t probe(std::string_view name, std::uint32_t hash) const;
  void rebuild(std::size_t capacity);
  void place(std::uint32_t hash, std::uint32_t index);

  // Entries made here live in blocks of many, each block freed with its last holder: one
  // allocation per block instead of one per entry, and neighbours in the list stay
  // neighbours in memory. A copy of the map starts a block of its own.
  using Block = std::vector<UpdateResInfo>;
  // The block new entries go to, with room for one more.
  Block& fillingBlock();
  struct Filling {
    std::shared_ptr<Block> block;
    Filling() = default;
    Filling(const Filling&) {}
    Filling(Filling&&) noexcept = default;
    Filling& operator=(const Filling&) {
      block.reset();
      return *this;
    }
    Filling& operator=(Filling&&) noexcept = default;
  };

  Entries entries_;
  std::vector<Slot> slots_;  // capacity a power of two, at most half full
  Filling filling_;
  std::size_t expected_ = 0;  // entries reserve() announced, sizes the next block
};

// One line of a remote list as the update flow reads it: name and md5 trimmed.
struct RemoteResLine {
  std::string name;
  std::string md5;
  std::int32_t size = 0;
  std::string sizeText;  // the size field as it stood, trimmed
};
// The same, viewing the list text (valid during the callback only).
struct RemoteResLineView {
  std::string_view name;
  std::string_view md5;
  std::int32_t size = 0;
  std::string_view sizeText;
};

class UpdateResInfo {
 public:
  std::string name;
  std::string md5;
  std::int32_t size = 0;

  UpdateResInfo(std::string name, std::string md5, std::int32_t size);

  // Reads a list file into a new map; a missing file gives an empty map. A repeated name or
  // a bad size throws ResourceListError; an unreadable file throws platform::IoError.
  static ResInfoDict GetAllResInfoDict(const std::string& filePath);
  // Writes the map as a list, in its order, replacing the file atomically: the lines go to a
  // temporary file in the same folder, which is then renamed over the target, so a reader
  // sees the old list or the new one, never a part. The temporary name is the list's name +
  // ".tmp", with "~" added while that is a resource of the folder (named in the map, or
  // listed answers true): a list naming "files.txt.tmp" must not lose that file to its own
  // save. Logs "save file:" + path on screen. A failure is logged as an error (with the
  // platform's text, e.g. "Disk full") and answered with false; the old list then stays.
  static bool SavePath(const std::string& path, const ResInfoDict& fileDicts,
                       const std::function<bool(const std::string& name)>& listed = {});
  // The temporary file SavePath writes the list at path through.
  static std::string TempPathOf(const std::string& path, const ResInfoDict& fileDicts,
                                const std::function<bool(const std::string& name)>& listed = {});
  // "name = {0} md5 = {1} size = {2}".
  std::string ToString() const;

  // The list text as it would be written.
  static std::string Format(const ResInfoDict& fileDicts);
  // The local-list reading of a text (fields as they stand, size may carry white space).
  // source names the list in error messages.
  static ResInfoDict ParseLocalList(std::string_view text, std::string_view source);
  // The remote-list reading of a downloaded text: lines split at line feeds, name and md5
  // trimmed, list order kept, repeated names kept (the caller's AddServer overwrites). A bad
  // size throws ResourceListError.
  static std::vector<RemoteResLine> ParseRemoteList(std::string_view text, std::string_view source);
  // The same reading, handing each kept line to fn in list order without copying it.
  static void ReadRemoteList(std::string_view text, std::string_view source,
                             const std::function<void(const RemoteResLineView&)>& fn);
  // Throws the ResourceListError that ReadRemoteList would throw, without reading the lines
  // any further (nothing logged); answers the number of lines.
  static std::size_t CheckRemoteList(std::string_view text, std::string_view source);
  // Lines of a text split at LF, CR LF or a lone CR (as a line reader sees them: a leading
  // UTF-8 byte-order mark is dropped); a final line end does not start another line.
  static std::vector<std::string_view> SplitLines(std::string_view text);
  // A decimal 32-bit signed integer with optional sign and surrounding white space.
  static bool ParseSize(std::string_view text, std::int32_t& out);
  // A list field without the white space around it, as the lists compare names.
  // Inline: every field of every line passes here.
  static std::string_view Trim(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
  }
};

}  // namespace Shell
