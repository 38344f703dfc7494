/*
 * Turns a JSON object into build meta values and then judges them against the keys the shell
 * reads. loadMetaFile reads the whole file and hands its text to parseMetaFile, which picks a
 * value kind from the JSON type alone and knows no key names. checkMetaValues is a separate step
 * for afterwards: it looks each stored entry up in kKeys and tests its kind and form. Problems
 * found on the way leave as MetaFileError, with the origin at the front of the message.
 */
#include "meta_file.h"

#include "json/my_json.h"
#include "resources/list_signature.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>
#include <fstream>
#include <sstream>

namespace gameshell {

// Members are stored as they are met, so when one is refused the earlier ones are already in meta;
// a caller that catches the error should not go on using it.
void parseMetaFile(const std::string& text, const std::string& origin, platform::BuildMeta& meta) {
  Shell::JsonNodePtr root;
  try {
    root = Shell::MyJson::Parse(text);
  } catch (const Shell::JsonParseError& e) {
    throw MetaFileError(origin + ": the build meta data do not parse as JSON (" + e.cause_message() + ")");
  }
  if (!root || root->type() != Shell::jsontype::Object)
    throw MetaFileError(origin + ": the build meta data must be a JSON object, e.g. {\"apptype\": 4}");
  for (const auto& [key, value] : static_cast<const Shell::JsonNode_Object&>(*root)) {
    const std::string where = origin + ": member \"" + key + "\"";
    switch (value->type()) {
      case Shell::jsontype::Value_String:
        meta.setString(key, value->AsString());
        break;
      case Shell::jsontype::Value_Number: {
        const auto& n = static_cast<const Shell::JsonNode_ValueNumber&>(*value);
        // Null and booleans arrive as number nodes with a flag set, so both flags are tested
        // before the numeric value is looked at.
        if (n.isNull) throw MetaFileError(where + " is null; leave it out instead");
        if (n.isBool) {
          meta.setBool(key, n.AsBool());
        } else if (std::trunc(n.value) == n.value && std::fabs(n.value) < 9.2e18) {
          // The bound lies just under the largest long long, about 9.22e18, which keeps the cast
          // in range. 4 and 4.0 both become Int, while 0.5 and 1e19 become Float.
          meta.setInt(key, static_cast<long long>(n.value));
        } else {
          meta.setFloat(key, n.value);
        }
        break;
      }
      default:
        throw MetaFileError(where + " must be a number, a boolean or a string");
    }
  }
}

namespace {

// Text, Url and ListKeys all require a stored string; the last two also test its contents.
enum class Expect { Int, Text, Url, Bool, ListKeys };

struct Key {
  const char* name;
  Expect kind;
};

// Every build meta key the shell reads.
constexpr Key kKeys[] = {
    {"apptype", Expect::Int},       {"isTest", Expect::Int},
    {"enableLog", Expect::Int},     {"enableReporter", Expect::Int},
    {"showfps", Expect::Int},       {"isVellmora", Expect::Int},
    {"game.notice", Expect::Int},   {"jump_extract", Expect::Int},
    {"update_close", Expect::Int},  {"platform", Expect::Text},
    {"bugly_app_id", Expect::Text}, {"tapdb", Expect::Text},
    {"logo_align", Expect::Text},   {"logo_offset", Expect::Text},
    {"address", Expect::Url},       {"web", Expect::Url},
    {"PackageUrl", Expect::Url},    {"rollback", Expect::Bool},
    {"listKeys", Expect::ListKeys},
};

// Edit distance ignoring letter case, kept in a single row: after round i, row[j] is the cost of
// turning the first i characters of a into the first j of b. "aptype" is 1 away from "apptype",
// and "istest" is 0 away from "isTest".
std::size_t distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous round's value for j - 1, which row[j - 1] has already lost to this
    // round's result.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same =
          std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      // The cheapest of dropping a character of a, inserting one of b, or matching the two, which
      // costs 1 if they differ.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// "http://host[:port]/..." or https, with a non-empty host of URL characters.
bool isUrl(const std::string& text) {
  // rfind with position 0 can match only at the start, so it serves as a prefix test; the scheme
  // must be in lower case.
  std::size_t rest = 0;
  if (text.rfind("http://", 0) == 0)
    rest = 7;
  else if (text.rfind("https://", 0) == 0)
    rest = 8;
  else
    return false;
  const std::size_t hostEnd = text.find_first_of("/?#", rest);
  const std::string authority = text.substr(rest, hostEnd == std::string::npos ? std::string::npos : hostEnd - rest);
  const std::string host =
      authority.substr(0, authority.rfind(':') == std::string::npos || authority.back() == ']' ? authority.size()
                                                                                               : authority.rfind(':'));
  if (host.empty()) return false;
  // Covers the whole text, path and query included, not only the host.
  for (char c : text)
    if (static_cast<unsigned char>(c) <= ' ') return false;
  if (host.size() < authority.size()) {
    const std::string port = authority.substr(host.size() + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    if (std::stoi(port) > 65535) return false;
  }
  return true;
}

}  // namespace

void checkMetaValues(const platform::BuildMeta& meta, const std::string& origin) {
  for (const auto& [key, value] : meta.entries()) {
    const Key* known = nullptr;
    for (const Key& k : kKeys)
      if (key == k.name) known = &k;
    const std::string where = origin + ": \"" + key + "\"";
    if (!known) {
      // On a tie the earlier table entry stays. "isTset" is 2 edits from "isTest" and gets the
      // hint; beyond 3 the error names no candidate.
      const Key* nearest = &kKeys[0];
      for (const Key& k : kKeys)
        if (distance(key, k.name) < distance(key, nearest->name)) nearest = &k;
      std::string hint =
          distance(key, nearest->name) <= 3 ? " (did you mean \"" + std::string(nearest->name) + "\"?)" : "";
      throw MetaFileError(where + " is not a build meta key the shell reads" + hint);
    }
    switch (known->kind) {
      case Expect::Int:
        // 1.0 passes, since parsing already made it an Int; true does not, and the message then
        // explains the 1 or 0 form.
        if (value.kind != platform::MetaKind::Int)
          throw MetaFileError(where + " must be a whole number, e.g. 1 (got " + value.text +
                              (value.kind == platform::MetaKind::Bool ? "; a manifest switch is 1 or 0" : "") + ")");
        break;
      case Expect::Text:
        if (value.kind != platform::MetaKind::String)
          throw MetaFileError(where + " must be a string (got " + value.text + ")");
        break;
      case Expect::Url:
        if (value.kind != platform::MetaKind::String || !isUrl(value.text))
          throw MetaFileError(where +
                              " must be an http:// or https:// URL with a host, e.g. \"http://127.0.0.1:8080/\" (got " +
                              (value.kind == platform::MetaKind::String ? "\"" + value.text + "\"" : value.text) + ")");
        break;
      case Expect::Bool:
        if (value.kind != platform::MetaKind::Bool)
          throw MetaFileError(where + " must be true or false (got " + value.text + ")");
        break;
      case Expect::ListKeys:
        // A wrong form must stop the start here, not quietly turn the list checks off.
        if (value.kind != platform::MetaKind::String)
          throw MetaFileError(where + " must be a string of keys (\"ed25519:...\", comma-separated)");
        try {
          // The parsed keys are discarded; the call is made only for the error it throws on a
          // malformed list.
          Shell::ListSigning::ParseKeyList(value.text);
        } catch (const Shell::ListSignatureError& e) {
          throw MetaFileError(where + ": " + e.what());
        }
        break;
    }
  }
}

// The path also serves as the origin, so later errors name the file.
void loadMetaFile(const std::string& path, platform::BuildMeta& meta) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw MetaFileError(path + ": cannot open the build meta data file");
  std::ostringstream text;
  text << in.rdbuf();
  parseMetaFile(text.str(), path, meta);
}

}  // namespace gameshell
