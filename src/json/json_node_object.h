// Object node: a map from key to node that keeps insertion order and that callers may use
// directly as a map. Keys compare exactly. Small objects are searched linearly; once an
// object grows past a few members it keeps a hash index over its entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <iterator>
#include <type_traits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/ijson_node.h"

namespace Shell {

namespace detail {
class Scanner;

using JsonEntry = std::pair<std::string, JsonNodePtr>;

// Open-addressing index from key to entry position. Entries are owned elsewhere (the object,
// or the parser's scratch list while the object is being read) and only ever appended.
class KeyIndex {
 public:
  // Objects up to this many members are searched linearly.
  static constexpr std::size_t kLinearLimit = 16;

  static std::uint32_t Hash(std::string_view key) noexcept;

  // Indexes the first `count` entries (anything with a key in `first`).
  template <class Entry>
  void Build(const Entry* entries, std::size_t count) {
    Grow(CapacityFor(count));
    for (std::size_t i = 0; i < count; ++i) Place((std::uint64_t{Hash(entries[i].first)} << 32) | (i + 1));
  }
  // Position of `key` among `entries`, or -1.
  template <class Entry>
  std::ptrdiff_t Find(const Entry* entries, std::string_view key, std::uint32_t hash) const noexcept {
    for (std::uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
      std::uint64_t slot = slots_[i];
      if (slot == 0) return -1;
      if (static_cast<std::uint32_t>(slot >> 32) == hash) {
        std::size_t position = static_cast<std::uint32_t>(slot) - 1;
        if (std::string_view(entries[position].first) == key) return static_cast<std::ptrdiff_t>(position);
      }
    }
  }
  // Records that entry `position` (the last one, so count = position + 1) has `hash`.
  void Insert(std::uint32_t hash, std::size_t position);

 private:
  static std::size_t CapacityFor(std::size_t count) noexcept;
  void Grow(std::size_t capacity);
  void Place(std::uint64_t slot) noexcept;

  // Each slot is (hash << 32) | (position + 1); 0 marks a free slot.
  std::unique_ptr<std::uint64_t[]> slots_;
  std::uint32_t mask_ = 0;
};
}  // namespace detail

// Walks one member (key or value) of each entry in order.
template <class Base, auto Member>
class MemberIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using difference_type = std::ptrdiff_t;
  using value_type = std::remove_cvref_t<decltype((*std::declval<Base>()).*Member)>;
  using reference = const value_type&;
  using pointer = const value_type*;

  MemberIterator() = default;
  explicit MemberIterator(Base it) : it_(it) {}
  reference operator*() const { return (*it_).*Member; }
  pointer operator->() const { return &((*it_).*Member); }
  MemberIterator& operator++() {
    ++it_;
    return *this;
  }
  MemberIterator operator++(int) {
    MemberIterator before = *this;
    ++it_;
    return before;
  }
  bool operator==(const MemberIterator&) const = default;

 private:
  Base it_{};
};

template <class Iterator>
struct IteratorRange {
  Iterator first;
  Iterator last;
  Iterator begin() const { return first; }
  Iterator end() const { return last; }
};

class JsonNode_Object final : public IJsonNode {
 public:
  using Entry = detail::JsonEntry;
  using Entries = std::vector<Entry, detail::NodeAllocator<Entry>>;
  using const_iterator = Entries::const_iterator;

  JsonNode_Object() noexcept : IJsonNode(jsontype::Object) {}

  void ConvertToString(std::string& sb) const override;
  void ConvertToStringPhp(std::string& sb) const override;
  void ConvertToStringWithFormat(std::string& sb, int spacesub) const override;
  void ConvertToStringPhpWithFormat(std::string& sb, int spacesub) const override;
  void Scan(ScanObj& scan) override;
  JsonNodePtr Get(std::string_view path) const override;

  const JsonNodePtr& GetDictItem(std::string_view key) const override;
  using IJsonNode::SetDictValue;
  void SetDictValue(std::string_view key, JsonNodePtr node) override;
  JsonNode_Object& asDict() override { return *this; }
  using IJsonNode::asDict;
  bool HaveDictItem(std::string_view key) const override;
  std::string ToString() const override;

  // The map view. Values are never null: storing a null handle throws std::invalid_argument.
  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  bool contains(std::string_view key) const noexcept { return find_position(key) >= 0; }
  // The member's handle, or nullptr when `key` is not a member.
  const JsonNodePtr* find(std::string_view key) const noexcept;
  const JsonNodePtr& at(std::string_view key) const;  // KeyNotFoundError when absent
  // Adds a member; std::invalid_argument when the key is already there.
  void add(std::string key, JsonNodePtr node);
  // Adds a member, or replaces the value of an existing one in its place.
  void set(std::string_view key, JsonNodePtr node);
  // Entries (key, value) in insertion order.
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }
  auto keys() const {
    using It = MemberIterator<const_iterator, &Entry::first>;
    return IteratorRange<It>{It(begin()), It(end())};
  }
  auto values() const {
    using It = MemberIterator<const_iterator, &Entry::second>;
    return IteratorRange<It>{It(begin()), It(end())};
  }

 protected:
  ~JsonNode_Object() override = default;

 private:
  friend class detail::Scanner;

  std::ptrdiff_t find_position(std::string_view key) const noexcept;
  void append(std::string key, JsonNodePtr node);

  Entries entries_;
  std::unique_ptr<detail::KeyIndex> index_;
};

}  // namespace Shell
