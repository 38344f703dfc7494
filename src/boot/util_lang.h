// Language operations of Util: the device's language code and right-to-left Arabic text.
//
// GetLocalLang maps the device language to the code the gateway and the message tables use
// ("en" for every language without its own code). The Arabic operations shape logical-order
// text for display (contextual letter forms, visual order, one line at a time), dropping the
// diacritics and keeping Western digits. Main thread only (GetLocalLang reads the device
// facts, SetArabicText touches a component); GetArabicText and GetRichArabicText are pure.
#pragma once

#include <string>
#include <string_view>

#include "platform/device.h"

namespace platform {
class Text;
}

namespace Shell::Util {

// The code of platform::device().language.
std::string GetLocalLang();
// The code of one device language (the table behind GetLocalLang).
std::string LangCodeOf(platform::SystemLanguage language);

// Shaped right-to-left text.
std::string GetArabicText(std::string_view text);

// Shaped text whose rich-text tags (<color=#ff0000>..</color>, <b>..</b>, <size=20>..</size>)
// still enclose the same letters and still nest properly, each pair opening before it closes
// in display order. Text with no tags, an odd number of tags, or tags that do not pair up is
// shaped as plain text. A pair around no visible letter is left out.
std::string GetRichArabicText(std::string_view text);

// Shows text in the control through the Arabic display component of its object (added when
// missing), which shapes each line the control lays out. A null or destroyed control is
// ignored with a warning.
void SetArabicText(platform::Text* txtComponent, std::string text);

}  // namespace Shell::Util
