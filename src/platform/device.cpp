/*
 * Converts the language, platform and network enums to names and back. One constant table per enum
 * serves both directions through nameIn() and parseIn(), so a row added there extends toString()
 * and fromString() together. Names come out in the table's spelling but are read in any mix of
 * ASCII case. Both searches are linear and return the first match.
 */
#include "platform/device.h"

#include <array>
#include <utility>

namespace platform {
namespace {

// The views point to string literals, so the names handed out stay valid for the whole program.
template <typename E, std::size_t N>
using NameTable = std::array<std::pair<E, std::string_view>, N>;

// The size must equal the number of rows. Extra rows do not compile, but a size too large leaves
// blank rows at the end, and a blank name would match an empty text in parseIn().
constexpr NameTable<SystemLanguage, 43> kLanguages{{
    {SystemLanguage::Afrikaans, "Afrikaans"},
    {SystemLanguage::Arabic, "Arabic"},
    {SystemLanguage::Basque, "Basque"},
    {SystemLanguage::Belarusian, "Belarusian"},
    {SystemLanguage::Bulgarian, "Bulgarian"},
    {SystemLanguage::Catalan, "Catalan"},
    {SystemLanguage::Chinese, "Chinese"},
    {SystemLanguage::Czech, "Czech"},
    {SystemLanguage::Danish, "Danish"},
    {SystemLanguage::Dutch, "Dutch"},
    {SystemLanguage::English, "English"},
    {SystemLanguage::Estonian, "Estonian"},
    {SystemLanguage::Faroese, "Faroese"},
    {SystemLanguage::Finnish, "Finnish"},
    {SystemLanguage::French, "French"},
    {SystemLanguage::German, "German"},
    {SystemLanguage::Greek, "Greek"},
    {SystemLanguage::Hebrew, "Hebrew"},
    {SystemLanguage::Hungarian, "Hungarian"},
    {SystemLanguage::Icelandic, "Icelandic"},
    {SystemLanguage::Indonesian, "Indonesian"},
    {SystemLanguage::Italian, "Italian"},
    {SystemLanguage::Japanese, "Japanese"},
    {SystemLanguage::Korean, "Korean"},
    {SystemLanguage::Latvian, "Latvian"},
    {SystemLanguage::Lithuanian, "Lithuanian"},
    {SystemLanguage::Norwegian, "Norwegian"},
    {SystemLanguage::Polish, "Polish"},
    {SystemLanguage::Portuguese, "Portuguese"},
    {SystemLanguage::Romanian, "Romanian"},
    {SystemLanguage::Russian, "Russian"},
    {SystemLanguage::SerboCroatian, "SerboCroatian"},
    {SystemLanguage::Slovak, "Slovak"},
    {SystemLanguage::Slovenian, "Slovenian"},
    {SystemLanguage::Spanish, "Spanish"},
    {SystemLanguage::Swedish, "Swedish"},
    {SystemLanguage::Thai, "Thai"},
    {SystemLanguage::Turkish, "Turkish"},
    {SystemLanguage::Ukrainian, "Ukrainian"},
    {SystemLanguage::Vietnamese, "Vietnamese"},
    {SystemLanguage::ChineseSimplified, "ChineseSimplified"},
    {SystemLanguage::ChineseTraditional, "ChineseTraditional"},
    {SystemLanguage::Unknown, "Unknown"},
}};

// isEditor() and isMobile() do not read this table; a new platform of either kind must be added
// there as well.
constexpr NameTable<RuntimePlatform, 8> kPlatforms{{
    {RuntimePlatform::Android, "Android"},
    {RuntimePlatform::IPhonePlayer, "IPhonePlayer"},
    {RuntimePlatform::LinuxPlayer, "LinuxPlayer"},
    {RuntimePlatform::WindowsPlayer, "WindowsPlayer"},
    {RuntimePlatform::OSXPlayer, "OSXPlayer"},
    {RuntimePlatform::LinuxEditor, "LinuxEditor"},
    {RuntimePlatform::WindowsEditor, "WindowsEditor"},
    {RuntimePlatform::OSXEditor, "OSXEditor"},
}};

constexpr NameTable<NetworkReachability, 3> kReachability{{
    {NetworkReachability::NotReachable, "NotReachable"},
    {NetworkReachability::ViaCarrierDataNetwork, "ViaCarrierDataNetwork"},
    {NetworkReachability::ViaLocalAreaNetwork, "ViaLocalAreaNetwork"},
}};

// A value without a row gives an empty view, not an error, so callers can test for it with
// empty().
template <typename E, std::size_t N>
std::string_view nameIn(const NameTable<E, N>& table, E value) {
  for (const auto& [v, n] : table)
    if (v == value) return n;
  return {};
}

// out is written only on a match, so a default the caller put there survives unknown text. The
// whole name must match: "chinese" finds Chinese and not ChineseSimplified.
template <typename E, std::size_t N>
bool parseIn(const NameTable<E, N>& table, std::string_view text, E& out) {
  for (const auto& [v, n] : table) {
    if (equalsIgnoringCase(n, text)) {
      out = v;
      return true;
    }
  }
  return false;
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Comparing sizes first rules out prefixes and keeps the loop's index within both texts.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds A to Z by arithmetic, so the result does not depend on the locale: 'C' is 67 - 65 + 97
    // = 99, 'c'. Other bytes, such as those of accented letters in UTF-8, must be identical.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Players give false here, including the desktop ones, so a false result does not imply a mobile
// platform.
bool isEditor(RuntimePlatform p) {
  return p == RuntimePlatform::LinuxEditor || p == RuntimePlatform::WindowsEditor ||
         p == RuntimePlatform::OSXEditor;
}

bool isMobile(RuntimePlatform p) {
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

std::string_view toString(SystemLanguage language) { return nameIn(kLanguages, language); }
std::string_view toString(RuntimePlatform platform) { return nameIn(kPlatforms, platform); }
std::string_view toString(NetworkReachability reachability) { return nameIn(kReachability, reachability); }

// Returns false for unknown text; that differs from the text "Unknown", which is a listed language
// and gives true.
bool fromString(std::string_view text, SystemLanguage& out) { return parseIn(kLanguages, text, out); }
bool fromString(std::string_view text, RuntimePlatform& out) { return parseIn(kPlatforms, text, out); }
bool fromString(std::string_view text, NetworkReachability& out) { return parseIn(kReachability, text, out); }

}  // namespace platform
