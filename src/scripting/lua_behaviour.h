// LuaBehaviour: the script component class. For now it holds only the font registry; its
// panel behaviour arrives with the UI event bridge.
//
// fonts: font-set name ("en", "ar", ...) -> text style name ("Bold", "Regular") -> font.
// The game manager fills it from the "FontSet" template (GameManager::LoadFontSet). The
// headless engine's text carries no font object, so a font is named by the "font" property
// of the style's Text component in the template. Main thread only.
#pragma once

#include <map>
#include <string>

namespace Shell {

class LuaBehaviour {
 public:
  using Font = std::string;
  static inline std::map<std::string, std::map<std::string, Font>> fonts;
};

}  // namespace Shell
