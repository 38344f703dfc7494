#include "boot/util_lang.h"

#include <fmt/format.h>

#include <cstddef>
#include <vector>

#include "boot/util_log.h"
#include "platform/arabic_text.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "platform/ui/text.h"

namespace Shell::Util {

using platform::SystemLanguage;

std::string LangCodeOf(SystemLanguage language) {
  switch (language) {
    case SystemLanguage::Afrikaans:
      return "af";
    case SystemLanguage::Arabic:
      return "ar";
    case SystemLanguage::Basque:
      return "eu";
    case SystemLanguage::Belarusian:
      return "be";
    case SystemLanguage::Bulgarian:
      return "bg";
    case SystemLanguage::Catalan:
      return "ca";
    case SystemLanguage::Czech:
      return "cs";
    case SystemLanguage::Danish:
      return "da";
    case SystemLanguage::Dutch:
      return "nl";
    case SystemLanguage::Estonian:
      return "et";
    case SystemLanguage::Finnish:
      return "fi";
    case SystemLanguage::French:
      return "fr";
    case SystemLanguage::German:
      return "de";
    case SystemLanguage::Greek:
      return "el";
    case SystemLanguage::Hebrew:
      return "iw";
    case SystemLanguage::Hungarian:
      return "hu";
    case SystemLanguage::Icelandic:
      return "is";
    case SystemLanguage::Indonesian:
      return "id";
    case SystemLanguage::Italian:
      return "it";
    case SystemLanguage::Japanese:
      return "ja";
    case SystemLanguage::Korean:
      return "ko";
    case SystemLanguage::Latvian:
      return "lv";
    case SystemLanguage::Lithuanian:
      return "lt";
    case SystemLanguage::Norwegian:
      return "no";
    case SystemLanguage::Polish:
      return "pl";
    case SystemLanguage::Portuguese:
      return "pt";
    case SystemLanguage::Romanian:
      return "ro";
    case SystemLanguage::Russian:
      return "ru";
    case SystemLanguage::Slovak:
      return "sk";
    case SystemLanguage::Spanish:
      return "es";
    case SystemLanguage::Swedish:
      return "sv";
    case SystemLanguage::Thai:
      return "th";
    case SystemLanguage::Turkish:
      return "tr";
    case SystemLanguage::Ukrainian:
      return "uk";
    case SystemLanguage::Vietnamese:
      return "vi";
    case SystemLanguage::ChineseSimplified:
      return "zh-CN";
    case SystemLanguage::ChineseTraditional:
      return "zh-TW";
    default:
      return "en";  // English, generic Chinese, Faroese, Serbo-Croatian, Slovenian, Unknown
  }
}

std::string GetLocalLang() { return LangCodeOf(platform::device().language); }

std::string GetArabicText(std::string_view text) { return platform::shapeArabicText(text); }

namespace {

struct Tag {
  std::u32string text;
  std::u32string name;
  bool closing = false;
  std::size_t boundary = 0;  // letters of the untagged text before it
};

struct Pair {
  std::size_t open = 0;  // index into the tags
  std::size_t close = 0;
  std::size_t begin = 0;  // the untagged letters [begin, end) it encloses
  std::size_t end = 0;
};

std::u32string tagName(const std::u32string& tag, bool closing) {
  std::size_t i = closing ? 2 : 1;
  std::size_t j = i;
  while (j < tag.size() && tag[j] != U'=' && tag[j] != U' ' && tag[j] != U'>') ++j;
  return tag.substr(i, j - i);
}

// Pairs each closing tag with the open tag it closes; false when they do not nest.
bool pairTags(const std::vector<Tag>& tags, std::vector<Pair>& pairs) {
  std::vector<std::size_t> open;  // indices into pairs
  for (std::size_t t = 0; t < tags.size(); ++t) {
    if (!tags[t].closing) {
      open.push_back(pairs.size());
      pairs.push_back({t, 0, tags[t].boundary, 0});
      continue;
    }
    if (open.empty() || tags[pairs[open.back()].open].name != tags[t].name) return false;
    pairs[open.back()].close = t;
    pairs[open.back()].end = tags[t].boundary;
    open.pop_back();
  }
  return open.empty();
}

}  // namespace

std::string GetRichArabicText(std::string_view text) {
  const std::u32string input = platform::utf8ToUtf32(text);

  // Every shortest "<...>" is a tag; the rest is the text to shape.
  std::vector<Tag> tags;
  std::u32string plain;
  for (std::size_t i = 0; i < input.size();) {
    const std::size_t close = input[i] == U'<' ? input.find(U'>', i + 1) : std::u32string::npos;
    if (close == std::u32string::npos) {
      plain.push_back(input[i++]);
      continue;
    }
    Tag tag;
    tag.text = input.substr(i, close + 1 - i);
    tag.closing = tag.text.size() > 1 && tag.text[1] == U'/';
    tag.name = tagName(tag.text, tag.closing);
    tag.boundary = plain.size();
    tags.push_back(std::move(tag));
    i = close + 1;
  }
  if (tags.empty() || tags.size() % 2 != 0) return GetArabicText(text);
  std::vector<Pair> pairs;
  if (!pairTags(tags, pairs)) return GetArabicText(text);
  for (std::size_t t = 0; t < tags.size(); ++t)
    Log(fmt::format("GetRichArabicText tag {}: {}", t, platform::utf32ToUtf8(tags[t].text)));

  // Shaping without the tags keeps the letters joined across them; the tags are then put
  // back around the letters they enclosed, wherever the reordering moved those letters.
  const platform::ArabicShaping shaped = platform::shapeArabic(plain);
  std::u32string out;
  std::vector<std::size_t> current;  // pairs open in the output, outermost first
  std::vector<std::size_t> wanted;
  for (std::size_t v = 0; v < shaped.text.size(); ++v) {
    const char32_t c = shaped.text[v];
    if (c != U'\n') {
      const std::size_t letter = shaped.source[v];
      wanted.clear();
      for (std::size_t p = 0; p < pairs.size(); ++p)
        if (pairs[p].begin <= letter && letter < pairs[p].end) wanted.push_back(p);
      std::size_t common = 0;
      while (common < current.size() && common < wanted.size() && current[common] == wanted[common]) ++common;
      while (current.size() > common) {
        out += tags[pairs[current.back()].close].text;
        current.pop_back();
      }
      for (std::size_t k = common; k < wanted.size(); ++k) {
        out += tags[pairs[wanted[k]].open].text;
        current.push_back(wanted[k]);
      }
    }
    out.push_back(c);
  }
  while (!current.empty()) {
    out += tags[pairs[current.back()].close].text;
    current.pop_back();
  }
  return platform::utf32ToUtf8(out);
}

void SetArabicText(platform::Text* txtComponent, std::string text) {
  if (!txtComponent || txtComponent->destroyed() || !txtComponent->gameObject()) {
    LogWarning("SetArabicText: no text control (null or destroyed), text not shown");
    return;
  }
  platform::GameObject* go = txtComponent->gameObject();
  auto* display = go->getComponent<platform::ArabicText>();
  if (!display) display = go->addComponent<platform::ArabicText>();
  display->setTextControl(txtComponent);
  display->setText(std::move(text));
}

}  // namespace Shell::Util
