#include "json/json_scanner.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "json/json_node_array.h"
#include "json/json_node_value_number.h"
#include "json/json_node_value_string.h"
#include "json/json_number.h"
#include "json/my_json.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Shell::detail {

// Scratch lists reused by every scan on a thread, so a parse allocates only its nodes.
struct ScanScratch {
  std::vector<JsonNodePtr> items;
  std::vector<PendingMember> members;
  bool busy = false;
};

namespace {

thread_local ScanScratch tls_scratch;

// Lists that grew past this are given back after the scan instead of being kept.
constexpr std::size_t kKeepScratch = 1 << 16;

enum : std::uint8_t { kPlain = 0, kTerminator = 1, kLineFeed = 2 };

// Bare tokens end at a space, ',', ']' or '}'; line feeds inside them are dropped.
constexpr auto kTokenClass = [] {
  struct Table {
    std::uint8_t v[256] = {};
  } t;
  t.v[static_cast<unsigned char>(' ')] = kTerminator;
  t.v[static_cast<unsigned char>(',')] = kTerminator;
  t.v[static_cast<unsigned char>(']')] = kTerminator;
  t.v[static_cast<unsigned char>('}')] = kTerminator;
  t.v[static_cast<unsigned char>('\n')] = kLineFeed;
  return t;
}();

constexpr char ToLowerAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool EqualsLower(std::string_view token, std::string_view word) noexcept {
  if (token.size() != word.size()) return false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (ToLowerAscii(token[i]) != word[i]) return false;
  }
  return true;
}

// Keys of one object often share a length; most differ in their first byte.
inline bool SameKey(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}

template <std::size_t N>
inline bool LiteralAt(const char* p, const char* end, const char (&word)[N]) noexcept {
  return static_cast<std::size_t>(end - p) >= N - 1 && std::memcmp(p, word, N - 1) == 0;
}

// A bit per key of a small object, from its length and outer bytes. Keys with different bits
// are different, so the duplicate check looks at earlier keys only on a (rare) shared bit.
inline std::uint64_t KeyBit(std::string_view key) noexcept {
  if (key.empty()) return 1;
  const auto first = static_cast<unsigned char>(key.front());
  const auto last = static_cast<unsigned char>(key.back());
  return std::uint64_t{1} << ((key.size() + first * 7u + last * 31u) & 63u);
}

[[noreturn]] void ThrowDuplicate(std::string_view key) {
  throw std::invalid_argument("An item with the same key has already been added. Key: " + std::string(key));
}

[[noreturn]] void ThrowPastEnd() { throw std::out_of_range("Index was outside the bounds of the array."); }

void SetFromToken(std::string_view token, JsonNode_ValueNumber& into) {
  into.isBool = false;
  into.isNull = false;
  if (TryFastDouble(token, into.value)) return;
  // The literal words are compared without surrounding white space, as numbers are read, so
  // "true\r" from a CR LF text reads as true.
  std::string_view word = token;
  while (!word.empty() && IsNumberSpace(word.front())) word.remove_prefix(1);
  while (!word.empty() && IsNumberSpace(word.back())) word.remove_suffix(1);
  if (word.size() == 4 || word.size() == 5) {
    if (EqualsLower(word, "true")) {
      into.value = 1;
      into.isBool = true;
      return;
    }
    if (EqualsLower(word, "false")) {
      into.value = 0;
      into.isBool = true;
      return;
    }
    if (EqualsLower(word, "null")) {
      into.value = 0;
      into.isNull = true;
      return;
    }
  }
  into.value = ParseDouble(token);
}

// Most tokens are plain numbers or lower-case literals right before their terminator: this
// reads them in one pass and answers false for anything else, leaving `p` as it was.
[[gnu::always_inline]] inline bool QuickToken(const char*& p, const char* end, JsonNode_ValueNumber& into) noexcept {
  double number = 0;
  bool is_bool = false;
  bool is_null = false;
  const char* stop = nullptr;
  switch (*p) {
    case 't':
      if (LiteralAt(p, end, "true")) {
        stop = p + 4;
        number = 1;
        is_bool = true;
      }
      break;
    case 'f':
      if (LiteralAt(p, end, "false")) {
        stop = p + 5;
        is_bool = true;
      }
      break;
    case 'n':
      if (LiteralAt(p, end, "null")) {
        stop = p + 4;
        is_null = true;
      }
      break;
    default:
      stop = ScanPlainNumber(p, end, number);
      break;
  }
  if (stop) {
    while (stop != end && *stop == '\n') ++stop;  // dropped from tokens
    if (stop == end || kTokenClass.v[static_cast<unsigned char>(*stop)] == kTerminator) {
      into.value = number;
      into.isBool = is_bool;
      into.isNull = is_null;
      p = stop;
      return true;
    }
  }
  return false;
}

}  // namespace

const char* FindEither(const char* p, const char* end, char a, char b) noexcept {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  while (end - p >= 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && *p != a && *p != b) ++p;
  return p;
}

class Scanner::Nest {
 public:
  explicit Nest(Scanner& scanner) : scanner_(scanner) {
    if (++scanner_.depth_ > MyJson::kMaxDepth) {
      --scanner_.depth_;
      throw std::length_error("JSON nested deeper than " + std::to_string(MyJson::kMaxDepth) + " levels");
    }
  }
  ~Nest() { --scanner_.depth_; }
  Nest(const Nest&) = delete;
  Nest& operator=(const Nest&) = delete;

 private:
  Scanner& scanner_;
};

Scanner::Scanner(std::string_view text) : begin_(text.data()), end_(text.data() + text.size()) {
  ScanScratch& shared = tls_scratch;
  if (!shared.busy) {
    shared.busy = true;
    scratch_ = &shared;
    owns_scratch_ = false;
  } else {
    scratch_ = new ScanScratch;
    owns_scratch_ = true;
  }
  items_ = &scratch_->items;
  members_ = &scratch_->members;
}

Scanner::~Scanner() {
  if (owns_scratch_) {
    delete scratch_;
    return;
  }
  // Left over only when the scan failed part-way.
  items_->clear();
  members_->clear();
  if (items_->capacity() > kKeepScratch) std::vector<JsonNodePtr>().swap(*items_);
  if (members_->capacity() > kKeepScratch) std::vector<PendingMember>().swap(*members_);
  scratch_->busy = false;
}

JsonNodePtr Scanner::ScanValue(const char*& p) { return ScanChild(p); }

// Containers read their children through this copy of ScanValue, numbers inlined: most
// children are numbers, and the calls would cost about as much as reading them.
[[gnu::always_inline]] inline JsonNodePtr Scanner::ScanChild(const char*& p) {
  switch (*p) {
    case '"':
      return ScanString(p);
    case '[':
      return ScanArray(p);
    case '{':
      return ScanObject(p);
    default: {
      auto node = make_node<JsonNode_ValueNumber>();
      if (!QuickToken(p, end_, *node)) ScanAnyToken(p, *node);
      return node;
    }
  }
}

// A backslash takes the next character as it is; nothing else is translated.
std::string Scanner::ScanStringText(const char*& p) {
  const char* q = p + 1;
  const char* run = FindEither(q, end_, '"', '\\');
  std::string text(q, run);
  q = run;
  for (;;) {
    if (q == end_) {
      p = end_;  // unterminated: keep what was read
      return text;
    }
    if (*q == '"') {
      p = q + 1;
      return text;
    }
    if (q + 1 == end_) ThrowPastEnd();
    text += q[1];
    q += 2;
    run = FindEither(q, end_, '"', '\\');
    text.append(q, run);
    q = run;
  }
}

JsonPtr<JsonNode_ValueString> Scanner::ScanString(const char*& p) {
  const char* q = p + 1;
  const char* run = FindEither(q, end_, '"', '\\');
  if (run == end_ || *run == '"') {
    // No escapes: build the value straight from the text.
    auto node = make_node<JsonNode_ValueString>(std::string_view(q, static_cast<std::size_t>(run - q)));
    p = run == end_ ? end_ : run + 1;
    return node;
  }
  return make_node<JsonNode_ValueString>(ScanStringText(p));
}

void Scanner::ScanNumberToken(const char*& p, JsonNode_ValueNumber& into) {
  if (!QuickToken(p, end_, into)) ScanAnyToken(p, into);
}

// The token runs to the next terminator, without its line feeds, and is read as a number or a
// literal word in any letter case, with surrounding white space.
void Scanner::ScanAnyToken(const char*& p, JsonNode_ValueNumber& into) {
  const char* q = p;
  bool line_feeds = false;
  for (; q < end_; ++q) {
    std::uint8_t kind = kTokenClass.v[static_cast<unsigned char>(*q)];
    if (kind == kPlain) continue;
    if (kind == kTerminator) break;
    line_feeds = true;
  }
  std::string_view token(p, static_cast<std::size_t>(q - p));
  p = q;
  if (!line_feeds) {
    SetFromToken(token, into);
    return;
  }
  std::string joined;
  joined.reserve(token.size());
  for (char c : token) {
    if (c != '\n') joined += c;
  }
  SetFromToken(joined, into);
}

std::size_t Scanner::ScanArrayItems(const char*& p) {
  Nest nest(*this);
  std::size_t base = items_->size();
  const char* q = p + 1;
  while (q < end_) {
    char c = *q;
    if (c == ',' || IsScanSpace(c)) {
      ++q;
      continue;
    }
    if (c == ']') {
      ++q;
      break;
    }
    JsonNodePtr item = ScanChild(q);
    items_->push_back(std::move(item));
  }
  p = q;
  return base;
}

JsonPtr<JsonNode_Array> Scanner::ScanArray(const char*& p) {
  std::size_t base = ScanArrayItems(p);
  auto node = make_node<JsonNode_Array>();
  auto first = items_->begin() + static_cast<std::ptrdiff_t>(base);
  node->items_.assign(std::make_move_iterator(first), std::make_move_iterator(items_->end()));
  items_->erase(first, items_->end());
  return node;
}

// Three states: expecting a key (only '"' and '}' matter), inside a key (no escapes; '}'
// ends the whole object), expecting a value (',', ':' and white space are passed over).
std::size_t Scanner::ScanObjectMembers(const char*& p, std::unique_ptr<KeyIndex>& index) {
  Nest nest(*this);
  std::vector<PendingMember>& m = *members_;
  const std::size_t base = m.size();
  std::uint64_t seen = 0;  // KeyBit of every key so far, while the object is small
  const char* q = p + 1;
  for (;;) {
    // Expect key: everything but '}' and the opening quote is passed over. Compact text has
    // the quote right here.
    if (q == end_ || *q != '"') {
      q = FindEither(q, end_, '"', '}');
      if (q == end_) goto done;
      if (*q == '}') {
        ++q;
        goto done;
      }
    }
    ++q;
    // In key: no escapes; a '}' ends the whole object.
    const char* key_start = q;
    q = FindEither(q, end_, '"', '}');
    if (q == end_) goto done;
    if (*q == '}') {
      ++q;
      goto done;
    }
    std::string_view key(key_start, static_cast<std::size_t>(q - key_start));
    ++q;
    // Expect value.
    for (;;) {
      if (q == end_) goto done;
      char c = *q;
      if (c == ',' || c == ':' || IsScanSpace(c)) {
        ++q;
        continue;
      }
      if (c == '}') {
        ++q;
        goto done;
      }
      break;
    }
    {
      JsonNodePtr value = ScanChild(q);
      const std::size_t count = m.size() - base;
      if (!index) {
        const std::uint64_t bit = KeyBit(key);
        if (seen & bit) {
          for (std::size_t i = base; i < m.size(); ++i) {
            if (SameKey(m[i].first, key)) ThrowDuplicate(key);
          }
        }
        seen |= bit;
        m.push_back({key, std::move(value)});
        if (count + 1 > KeyIndex::kLinearLimit) {
          index = std::make_unique<KeyIndex>();
          index->Build(m.data() + base, count + 1);
        }
      } else {
        std::uint32_t hash = KeyIndex::Hash(key);
        if (index->Find(m.data() + base, key, hash) >= 0) ThrowDuplicate(key);
        m.push_back({key, std::move(value)});
        index->Insert(hash, count);
      }
    }
  }
done:
  p = q;
  return base;
}

JsonPtr<JsonNode_Object> Scanner::ScanObject(const char*& p) {
  std::unique_ptr<KeyIndex> index;
  std::size_t base = ScanObjectMembers(p, index);
  auto node = make_node<JsonNode_Object>();
  // Local bounds: the key copies may alias anything, so members_ would be reloaded each step.
  std::vector<PendingMember>& read = *members_;
  PendingMember* const first = read.data() + base;
  PendingMember* const last = read.data() + read.size();
  JsonNode_Object::Entries& entries = node->entries_;
  entries.reserve(static_cast<std::size_t>(last - first));
  for (PendingMember* it = first; it != last; ++it) entries.emplace_back(it->first, std::move(it->second));
  node->index_ = std::move(index);
  read.resize(base);
  return node;
}

}  // namespace Shell::detail
