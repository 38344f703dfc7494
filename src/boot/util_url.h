// Building URLs from outside text.
#pragma once

#include <string>
#include <string_view>

namespace Shell::Util {

// Percent-encodes (upper-case %XX) every byte outside RFC 3986's unreserved characters
// (letters, digits, "-._~"), and "/" too unless keepSlash is set, so a value can never add
// a query parameter, end the query or change which file a path names.
std::string PercentEncode(std::string_view text, bool keepSlash = false);

}  // namespace Shell::Util
