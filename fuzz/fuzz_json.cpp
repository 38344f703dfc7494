// Fuzz target for the lenient JSON reader and its printers.
//
// Input: JSON text, optionally followed by a NUL byte and a lookup path. Properties checked:
//  - a failed parse reports "parse err:" followed by the whole text;
//  - every printer runs on whatever tree comes out;
//  - the compact and the indented JSON forms read back to a tree that prints the same compact
//    text. That holds because keys can never hold the '"' or '}' that would need escaping,
//    strings are escaped, and 15-digit numbers survive a trip through a double. The exception
//    is a number so close to the largest double that its 15-digit form rounds past it: that
//    text no longer converts, so trees holding one are not re-read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "json/my_json.h"

namespace {

using Shell::IJsonNode;
using Shell::JsonNodePtr;
using Shell::jsontype;

[[noreturn]] void Fail(const char* what, std::string_view a, std::string_view b = {}) {
  std::fprintf(stderr, "%s\n--- first:\n%.*s\n--- second:\n%.*s\n", what, static_cast<int>(a.size()), a.data(),
               static_cast<int>(b.size()), b.data());
  std::abort();
}

bool HasUnprintableNumber(const IJsonNode& node) {
  switch (node.type()) {
    case jsontype::Value_Number: {
      const auto& n = static_cast<const Shell::JsonNode_ValueNumber&>(node);
      return !n.isBool && !n.isNull && std::fabs(n.value) > 1.79769313486231e308;
    }
    case jsontype::Value_String:
      return false;
    case jsontype::Array:
      for (const JsonNodePtr& item : node.AsList()) {
        if (HasUnprintableNumber(*item)) return true;
      }
      return false;
    case jsontype::Object:
      for (const auto& entry : node.asDict()) {
        if (HasUnprintableNumber(*entry.second)) return true;
      }
      return false;
  }
  return false;
}

std::string Compact(const IJsonNode& node) {
  std::string out;
  node.ConvertToString(out);
  return out;
}

void CheckRereads(std::string_view printed, const std::string& compact, const char* form) {
  JsonNodePtr again;
  try {
    again = Shell::MyJson::Parse(printed);
  } catch (const Shell::JsonParseError& e) {
    Fail(form, printed, e.cause_message());
  }
  if (!again) Fail(form, printed, "<null>");
  std::string reprinted = Compact(*again);
  if (reprinted != compact) Fail(form, compact, reprinted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view text = input;
  std::string_view path;
  if (std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
    text = input.substr(0, nul);
    path = input.substr(nul + 1);
  }

  JsonNodePtr root;
  try {
    root = Shell::MyJson::Parse(text);
  } catch (const Shell::JsonParseError& e) {
    if (std::string_view(e.what()) != "parse err:" + std::string(text)) Fail("parse error text", e.what(), text);
    if (!e.nested_ptr()) Fail("parse error without a cause", text);
    return 0;
  }
  if (!root) {
    if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) Fail("no tree from non-blank text", text);
    return 0;
  }

  const std::string compact = Compact(*root);
  std::string indented;
  root->ConvertToStringWithFormat(indented, 0);
  std::string php;
  root->ConvertToStringPhp(php);
  std::string php_indented;
  root->ConvertToStringPhpWithFormat(php_indented, 2);
  if (root->type() == jsontype::Array || root->type() == jsontype::Object) {
    if (root->ToString() != compact) Fail("ToString differs from the compact form", root->ToString(), compact);
  }

  if (!HasUnprintableNumber(*root)) {
    CheckRereads(compact, compact, "compact form does not read back the same");
    CheckRereads(indented, compact, "indented form does not read back the same");
  }

  try {
    JsonNodePtr found = root->Get(path);
    if (path.empty() && found.get() != root.get()) Fail("empty path is not the node itself", path);
    if (found) (void)Compact(*found);
  } catch (const std::invalid_argument&) {
    // malformed path or index text
  }
  return 0;
}
