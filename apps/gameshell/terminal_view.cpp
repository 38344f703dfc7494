#include "terminal_view.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "platform/overlay.h"
#include "platform/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace gameshell {

namespace {

// Keeps long status texts on one terminal line, so "\r" still returns to its start.
constexpr std::size_t kMaxStatusChars = 60;

bool isTagName(const std::string& name) {
  static const char* const tags[] = {"b", "i", "size", "color", "material", "quad"};
  for (const char* tag : tags)
    if (name == tag) return true;
  return false;
}

// The text without rich-text tags and with line breaks as spaces.
std::string plain(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      const auto close = text.find('>', i);
      if (close != std::string::npos) {
        std::string name = text.substr(i + 1, close - i - 1);
        if (!name.empty() && name[0] == '/') name.erase(0, 1);
        name = name.substr(0, name.find('='));
        if (isTagName(name)) {
          i = close;
          continue;
        }
      }
    }
    out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  }
  return out;
}

// At most `limit` characters (UTF-8 code points), marked with "..." when cut.
std::string clip(const std::string& text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count++ == limit) return text.substr(0, i) + "...";
  }
  return text;
}

const std::string* textAt(platform::GameObject& root, const char* path) {
  platform::GameObject* node = root.findChild(path);
  if (!node || !node->activeInHierarchy()) return nullptr;
  const platform::Text* text = node->getComponent<platform::Text>();
  return text ? &text->text() : nullptr;
}

std::string labelOf(platform::GameObject& popup, const char* button) {
  const std::string* label = textAt(popup, button);
  return label ? plain(*label) : std::string();
}

}  // namespace

TerminalView::TerminalView(std::ostream& out, bool interactive) : out_(out), interactive_(interactive) {}

bool TerminalView::isTerminal(std::FILE* file) { return file && ::isatty(::fileno(file)) == 1; }

void TerminalView::onFrame(platform::Scene& scene) {
  platform::GameObject* root = scene.find("ForwardRoot");

  platform::GameObject* popup = root ? root->findChild("SystemTips") : nullptr;
  if (popup && popup->activeInHierarchy()) {
    if (!popupShown_) {
      popupShown_ = true;
      endLine();
      const std::string* text = textAt(*popup, "Content/TxtContent/Text");
      out_ << "[popup] " << (text ? plain(*text) : std::string()) << "  [1: "
           << labelOf(*popup, "Content/Actions/Btn1/Text") << "] [2: " << labelOf(*popup, "Content/Actions/Btn2/Text")
           << "]\n";
      out_.flush();
    }
  } else {
    popupShown_ = false;
  }

  platform::GameObject* load = root ? root->findChild("Load") : nullptr;
  const std::string* status = load && load->activeInHierarchy() ? textAt(*load, "Slider/LoadTips") : nullptr;
  if (!status) {
    endLine();
    return;
  }
  int percent = 0;
  platform::GameObject* bar = load->findChild("Slider");
  if (const platform::Slider* slider = bar ? bar->getComponent<platform::Slider>() : nullptr) {
    const double max = slider->maxValue();
    if (max > 0) percent = static_cast<int>(std::clamp(std::floor(slider->value() / max * 100), 0.0, 100.0));
  }
  showProgress(clip(plain(*status), kMaxStatusChars), percent);
}

void TerminalView::showProgress(const std::string& status, int percent) {
  if (!interactive_) {
    if (reported_ && status == lastStatus_ && percent == lastPercent_) return;
    reported_ = true;
    lastStatus_ = status;
    lastPercent_ = percent;
    out_ << "[loading] " << status << " " << percent << "%\n";
    out_.flush();
    return;
  }
  const int filled = (percent * kBarWidth + 50) / 100;
  const std::string line = status + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] " +
                           std::to_string(percent) + "%";
  if (lineOpen_ && line == lastLine_) return;
  // Back to the start of the line, draw, then clear what a longer line left behind.
  out_ << '\r' << line << "\x1b[K";
  out_.flush();
  lineOpen_ = true;
  lastLine_ = line;
}

void TerminalView::endLine() {
  if (!lineOpen_) return;
  out_ << '\n';
  out_.flush();
  lineOpen_ = false;
  lastLine_.clear();
}

void TerminalView::onOverlay(const platform::Overlay& overlay) {
  std::string summary;
  for (const auto& item : overlay.items()) {
    if (item.kind == platform::OverlayItem::Kind::Label) continue;
    if (!summary.empty()) summary += " | ";
    summary += item.kind == platform::OverlayItem::Kind::Button ? "button: " : "field: ";
    summary += item.text;
  }
  if (summary == lastOverlay_) return;
  lastOverlay_ = summary;
  if (summary.empty()) return;
  endLine();
  out_ << "[overlay] " << summary << "\n";
  out_.flush();
}

void TerminalView::finish() {
  endLine();
  out_.flush();
}

}  // namespace gameshell
