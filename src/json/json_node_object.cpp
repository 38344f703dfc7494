#include "json/json_node_object.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "json/json_errors.h"
#include "json/json_scanner.h"
#include "json/scan_obj.h"

namespace Shell {
namespace detail {
namespace {

// Keys can come from outside (socket messages), so the hash is seeded per process to keep
// crafted collisions from making lookups linear. Iteration order never depends on it.
const std::uint64_t kHashSeed = [] {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ 0x9E3779B97F4A7C15ull;
}();

std::uint64_t Mix(std::uint64_t h) noexcept {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

}  // namespace

std::uint32_t KeyIndex::Hash(std::string_view key) noexcept {
  std::uint64_t h = kHashSeed ^ (key.size() * 0x9E3779B97F4A7C15ull);
  const char* p = key.data();
  std::size_t n = key.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
    h ^= h >> 29;
  }
  if (n != 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * 0x94d049bb133111ebull;
  }
  return static_cast<std::uint32_t>(Mix(h));
}

std::size_t KeyIndex::CapacityFor(std::size_t count) noexcept {
  std::size_t capacity = 32;
  while (capacity < count * 2) capacity *= 2;
  return capacity;
}

void KeyIndex::Insert(std::uint32_t hash, std::size_t position) {
  std::size_t capacity = static_cast<std::size_t>(mask_) + 1;
  if ((position + 1) * 2 > capacity) Grow(capacity * 2);
  Place((static_cast<std::uint64_t>(hash) << 32) | (position + 1));
}

void KeyIndex::Grow(std::size_t capacity) {
  std::unique_ptr<std::uint64_t[]> old = std::move(slots_);
  std::size_t old_capacity = old ? static_cast<std::size_t>(mask_) + 1 : 0;
  slots_ = std::make_unique<std::uint64_t[]>(capacity);  // zeroed: all free
  mask_ = static_cast<std::uint32_t>(capacity - 1);
  for (std::size_t i = 0; i < old_capacity; ++i) {
    if (old[i] != 0) Place(old[i]);
  }
}

void KeyIndex::Place(std::uint64_t slot) noexcept {
  std::uint32_t i = static_cast<std::uint32_t>(slot >> 32) & mask_;
  while (slots_[i] != 0) i = (i + 1) & mask_;
  slots_[i] = slot;
}

}  // namespace detail

namespace {

void CheckObjectNode(const JsonNodePtr& node) {
  if (!node) throw std::invalid_argument("a JSON object cannot hold a null node");
}

template <class PrintValue>
void PrintIndented(std::string& sb, const JsonNode_Object::Entries& entries, int spacesub, const char* open,
                   const char* separator, char close, PrintValue print) {
  const std::size_t indent = static_cast<std::size_t>(std::max(spacesub, 0));
  sb += open;
  sb += '\n';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    sb.append(indent, ' ');
    sb += '"';
    sb += entries[i].first;
    sb += separator;
    print(*entries[i].second, spacesub + 4);
    if (i + 1 < entries.size()) sb += ',';
    sb += '\n';
  }
  sb.append(indent, ' ');
  sb += close;
}

}  // namespace

// Keys are printed as they are: they were never unescaped, so they are never escaped.
void JsonNode_Object::ConvertToString(std::string& sb) const {
  sb += '{';
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i != 0) sb += ',';
    sb += '"';
    sb += entries_[i].first;
    sb += "\":";
    entries_[i].second->ConvertToString(sb);
  }
  sb += '}';
}

void JsonNode_Object::ConvertToStringPhp(std::string& sb) const {
  sb += "Array(";
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i != 0) sb += ',';
    sb += '"';
    sb += entries_[i].first;
    sb += "\"=>";
    entries_[i].second->ConvertToStringPhp(sb);
  }
  sb += ')';
}

void JsonNode_Object::ConvertToStringWithFormat(std::string& sb, int spacesub) const {
  PrintIndented(sb, entries_, spacesub, "{", "\":", '}',
                [&sb](const IJsonNode& n, int indent) { n.ConvertToStringWithFormat(sb, indent); });
}

void JsonNode_Object::ConvertToStringPhpWithFormat(std::string& sb, int spacesub) const {
  PrintIndented(sb, entries_, spacesub, "Array(", "\"=>", ')',
                [&sb](const IJsonNode& n, int indent) { n.ConvertToStringPhpWithFormat(sb, indent); });
}

std::string JsonNode_Object::ToString() const {
  std::string s;
  ConvertToString(s);
  return s;
}

void JsonNode_Object::Scan(ScanObj& scan) {
  if (scan.seed >= scan.json.size()) {
    scan.seed = scan.json.size();
    return;
  }
  detail::Scanner scanner(scan.json);
  const char* p = scanner.begin() + scan.seed;
  std::unique_ptr<detail::KeyIndex> index;
  std::size_t base = scanner.ScanObjectMembers(p, index);
  auto& read = scanner.members();
  for (std::size_t i = base; i < read.size(); ++i) add(std::string(read[i].first), std::move(read[i].second));
  scan.seed = static_cast<std::size_t>(p - scanner.begin());
}

// Steps: leading '.' and ' ' are skipped; then [key], ["key"], "key" or a plain key that runs
// to the next '[' or '.'.
JsonNodePtr JsonNode_Object::Get(std::string_view path) const {
  if (path.empty()) return self();
  std::size_t i = path.find_first_not_of(". ");
  if (i == std::string_view::npos) {
    throw std::invalid_argument("path '" + std::string(path) + "' names no key");
  }
  auto unclosed = [&path](const char* what) {
    return std::invalid_argument("path '" + std::string(path) + "' has an unclosed " + what);
  };
  std::string_view key;
  std::string_view rest;
  if (path[i] == '[') {
    std::size_t key_start = i + 1;
    std::size_t key_end;
    if (key_start < path.size() && path[key_start] == '"') {
      ++key_start;
      key_end = path.find('"', key_start);
      if (key_end == std::string_view::npos) throw unclosed("quote");
    } else {
      key_end = path.find(']', key_start);
    }
    std::size_t close = path.find(']', key_end);
    if (close == std::string_view::npos) throw unclosed("bracket");
    key = path.substr(key_start, key_end - key_start);
    rest = path.substr(close + 1);
  } else if (path[i] == '"') {
    std::size_t key_end = path.find('"', i + 1);
    if (key_end == std::string_view::npos) throw unclosed("quote");
    key = path.substr(i + 1, key_end - i - 1);
    rest = path.substr(key_end + 1);
  } else {
    std::size_t key_end = std::min(path.find_first_of("[.", i), path.size());
    key = path.substr(i, key_end - i);
    rest = path.substr(key_end);
  }
  const JsonNodePtr* member = find(key);
  return member ? (*member)->Get(rest) : nullptr;
}

const JsonNodePtr& JsonNode_Object::GetDictItem(std::string_view key) const { return at(key); }

void JsonNode_Object::SetDictValue(std::string_view key, JsonNodePtr node) { set(key, std::move(node)); }

bool JsonNode_Object::HaveDictItem(std::string_view key) const { return contains(key); }

std::ptrdiff_t JsonNode_Object::find_position(std::string_view key) const noexcept {
  if (index_) return index_->Find(entries_.data(), key, detail::KeyIndex::Hash(key));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].first == key) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

const JsonNodePtr* JsonNode_Object::find(std::string_view key) const noexcept {
  std::ptrdiff_t position = find_position(key);
  return position < 0 ? nullptr : &entries_[static_cast<std::size_t>(position)].second;
}

const JsonNodePtr& JsonNode_Object::at(std::string_view key) const {
  const JsonNodePtr* member = find(key);
  if (!member) throw KeyNotFoundError(key);
  return *member;
}

void JsonNode_Object::add(std::string key, JsonNodePtr node) {
  CheckObjectNode(node);
  if (contains(key)) {
    throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
  }
  append(std::move(key), std::move(node));
}

void JsonNode_Object::set(std::string_view key, JsonNodePtr node) {
  CheckObjectNode(node);
  std::ptrdiff_t position = find_position(key);
  if (position >= 0) {
    entries_[static_cast<std::size_t>(position)].second = std::move(node);
  } else {
    append(std::string(key), std::move(node));
  }
}

void JsonNode_Object::append(std::string key, JsonNodePtr node) {
  std::uint32_t hash = index_ ? detail::KeyIndex::Hash(key) : 0;
  entries_.emplace_back(std::move(key), std::move(node));
  if (index_) {
    index_->Insert(hash, entries_.size() - 1);
  } else if (entries_.size() > detail::KeyIndex::kLinearLimit) {
    index_ = std::make_unique<detail::KeyIndex>();
    index_->Build(entries_.data(), entries_.size());
  }
}

}  // namespace Shell
