/*
 * Holds typed preferences in a sorted map and converts the whole map to and from a line-based text
 * closed by an entry count and a checksum. The constructor fills the map through load() and
 * decode(); after that, getters and setters touch only memory, and changes raise dirty_ so the
 * destructor knows whether to save. save() writes the complete file anew from encode(). The
 * parsing helpers signal damage by throwing, which load() turns into a report and an empty store.
 */
#include "platform/desktop/file_preferences.h"

#include "platform/desktop/io_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <system_error>

#include "platform/desktop/atomic_file.h"
#include "platform/file_system.h"

namespace platform {
namespace {

constexpr std::string_view kHeader = "shell-prefs 1\n";

// FNV-1a: enough to notice a torn or edited file; this is not protection against tampering.
std::uint64_t checksum(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  // Unsigned, because a sign-extended byte from 0x80 up would flip the upper bits of the hash as
  // well.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Fills from the right and keeps leading zeros, so 255 gives "00000000000000ff". decode() compares
// this text as it stands, so width and lower case are part of the format.
std::string hex16(std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = kDigits[v & 15];
  return out;
}

// A raw tab ends the key and a raw newline ends the entry, so neither may appear inside a key or
// string; the backslash is doubled because it starts an escape.
void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

[[noreturn]] void damaged(const std::string& what) { throw std::runtime_error(what); }

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps onto the character after the backslash; a backslash at the very end has none.
    if (++i == text.size()) damaged("dangling escape");
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        damaged("unknown escape");
    }
  }
  return out;
}

template <typename T>
T parseNumber(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: "12x", an empty field and a value out of range for T all
  // count as damage.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) damaged("bad number");
  return value;
}

template <typename T>
std::string formatNumber(T value) {
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same value,
  // whatever the locale: 0.1f is stored as "0.1".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

}  // namespace

FilePreferences::FilePreferences(std::string filePath, ProblemCallback onProblem)
    : filePath_(std::move(filePath)), onProblem_(std::move(onProblem)) {
  load();
}

FilePreferences::~FilePreferences() {
  if (!dirty_) return;
  // An exception leaving a destructor would end the program, so a failed save is only reported.
  try {
    save();
  } catch (const std::exception& e) {
    report(std::string("Preferences not saved: ") + e.what());
  }
}

std::string FilePreferences::encode(const std::map<std::string, Value>& values) {
  std::string out(kHeader);
  for (const auto& [key, value] : values) {
    // The type letter is picked by the variant's index, so reordering the types in Value would
    // change the meaning of the letters in the file.
    out += "ifs"[value.index()];
    out += ' ';
    appendEscaped(out, key);
    out += '\t';
    if (auto* i = std::get_if<int>(&value))
      out += formatNumber(*i);
    else if (auto* f = std::get_if<float>(&value))
      out += formatNumber(*f);
    else
      appendEscaped(out, std::get<std::string>(value));
    out += '\n';
  }
  // Taken before the trailer is added: it covers the header and all entries, the same span
  // decode() checks.
  std::uint64_t sum = checksum(out);
  out += "end " + std::to_string(values.size()) + " " + hex16(sum) + "\n";
  return out;
}

std::map<std::string, FilePreferences::Value> FilePreferences::decode(std::string_view text) {
  if (!text.starts_with(kHeader)) damaged("bad header");
  if (!text.ends_with('\n')) damaged("truncated");
  // Starts before the final newline to find the one in front of the last line. The header check
  // guarantees at least 14 bytes, so the subtraction cannot wrap.
  std::size_t trailerStart = text.rfind('\n', text.size() - 2);
  // The header's own newline is the earliest one the trailer can follow.
  if (trailerStart == std::string_view::npos || trailerStart < kHeader.size() - 1) damaged("truncated");
  ++trailerStart;
  std::string_view trailer = text.substr(trailerStart, text.size() - trailerStart - 1);
  if (!trailer.starts_with("end ")) damaged("truncated");
  trailer.remove_prefix(4);
  auto space = trailer.find(' ');
  if (space == std::string_view::npos) damaged("bad trailer");
  auto count = parseNumber<std::size_t>(trailer.substr(0, space));
  // Checked before any entry is parsed, so a changed byte in the header or body is reported as a
  // mismatch and not as some odd entry.
  if (trailer.substr(space + 1) != hex16(checksum(text.substr(0, trailerStart)))) damaged("checksum mismatch");

  std::map<std::string, Value> values;
  std::string_view body = text.substr(kHeader.size(), trailerStart - kHeader.size());
  while (!body.empty()) {
    auto newline = body.find('\n');
    // A newline is always found: the body stops just before the trailer, right after a newline.
    std::string_view line = body.substr(0, newline);
    body.remove_prefix(newline + 1);
    // Three characters are the least an entry can have: "s ", then the tab, is an empty string
    // under an empty key.
    if (line.size() < 3 || line[1] != ' ') damaged("bad entry");
    // The first raw tab is the separator, as tabs in keys are escaped. In "f volume", tab, "0.5"
    // it sits at 8, so the key is the 6 characters from 2.
    auto tab = line.find('\t', 2);
    if (tab == std::string_view::npos) damaged("bad entry");
    std::string key = unescape(line.substr(2, tab - 2));
    std::string_view raw = line.substr(tab + 1);
    Value value;
    switch (line[0]) {
      case 'i':
        value = parseNumber<int>(raw);
        break;
      case 'f':
        value = parseNumber<float>(raw);
        break;
      case 's':
        value = unescape(raw);
        break;
      default:
        damaged("unknown type");
    }
    if (!values.emplace(std::move(key), std::move(value)).second) damaged("duplicate key");
  }
  if (values.size() != count) damaged("entry count mismatch");
  return values;
}

void FilePreferences::load() {
  int fd = ::open(filePath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is the normal first start and is not reported.
    if (errno != ENOENT) report("Preferences unreadable, starting empty: " + ioErrorText(errno) + ": " + filePath_);
    return;
  }
  std::string text;
  char buffer[64 * 1024];
  int err = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (err != 0) {
    report("Preferences unreadable, starting empty: " + ioErrorText(err) + ": " + filePath_);
    return;
  }
  try {
    // Assigned only once decode() has accepted the whole file, so no partly read set of values is
    // kept.
    values_ = decode(text);
  } catch (const std::runtime_error& e) {
    // dirty_ stays false here, so the damaged file remains on disk until a change or an explicit
    // save() replaces it.
    report(std::string("Preferences file damaged (") + e.what() + "), starting empty: " + filePath_);
    values_.clear();
  }
}

void FilePreferences::report(const std::string& message) const {
  if (onProblem_) onProblem_(message);
}

int FilePreferences::getInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // A value of another type counts as absent and is not converted: after setInt("v", 1),
  // getFloat("v", 0.5f) returns 0.5.
  auto* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

float FilePreferences::getFloat(const std::string& key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  auto* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string FilePreferences::getString(const std::string& key, const std::string& defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : defaultValue;
}

void FilePreferences::setInt(const std::string& key, int value) {
  // Replaces a value of any type, so a key changes type with its latest setter.
  values_[key] = value;
  dirty_ = true;
}

void FilePreferences::setFloat(const std::string& key, float value) {
  values_[key] = value;
  dirty_ = true;
}

void FilePreferences::setString(const std::string& key, const std::string& value) {
  values_[key] = value;
  dirty_ = true;
}

bool FilePreferences::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void FilePreferences::deleteKey(const std::string& key) {
  // Deleting an unknown key leaves dirty_ alone and so causes no write at destruction.
  if (values_.erase(key)) dirty_ = true;
}

void FilePreferences::deleteAll() {
  values_.clear();
  // Set even when the store was already empty, so a damaged file that loaded as empty is still
  // replaced at destruction.
  dirty_ = true;
}

void FilePreferences::save() {
  writeFileAtomically(filePath_, encode(values_), 0600);
  // Reached only if the write did not throw; after a failure the changes still count as unsaved
  // and the destructor tries again.
  dirty_ = false;
}

}  // namespace platform
