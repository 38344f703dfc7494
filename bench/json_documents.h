// Deterministic benchmark documents: strict JSON, so every library compared can read them.
#pragma once

#include <string>

namespace bench {

// ~200 KB: message key -> language code -> UTF-8 text (Latin, Cyrillic, CJK, Arabic, Thai...).
std::string MessageTable();
// ~2 MB indented settings: nested objects and arrays of numbers, booleans, strings, nulls.
std::string SettingsDocument();
// ~300 bytes: one compact socket message.
std::string SocketMessage();

}  // namespace bench
