/*
 * Shows loading progress, popups and overlay controls on a text stream. readScreen copies what is
 * needed from the live scene into a ScreenState, and TerminalView compares it with what it printed
 * last, so that unchanged frames print nothing. In interactive mode lineOpen_ tells whether the
 * cursor stands on an unfinished bar line; code that prints something else must end or clear that
 * line first. The public members that print take mutex_, while showProgress, timeLeft and endLine
 * expect their caller to hold it.
 */
#include "terminal_view.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "boot/start_loading.h"
#include "platform/overlay.h"
#include "platform/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace gameshell {

namespace {

// Keeps long status texts on one terminal line, so "\r" still returns to its start.
constexpr std::size_t kMaxStatusChars = 60;

// Exact and case-sensitive. A bracketed word outside this list counts as ordinary text and stays
// visible.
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
        // Both "<color=#fff>" and "</color>" come down to "color": the slash is dropped first,
        // then everything from the "=" on.
        std::string name = text.substr(i + 1, close - i - 1);
        if (!name.empty() && name[0] == '/') name.erase(0, 1);
        name = name.substr(0, name.find('='));
        if (isTagName(name)) {
          // Jumps to the ">", and the loop's ++i then steps past it. Where no known tag is found,
          // the "<" is copied like any other character.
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
    // Bytes of the form 10xxxxxx continue a character, so only lead bytes are counted.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The cut falls on the first byte of the character after the limit, so no character is split.
    // A text of exactly `limit` characters comes back whole.
    if (count++ == limit) return text.substr(0, i) + "...";
  }
  return text;
}

// Gives null when the node is missing, inactive or has no Text. The result points at the
// component's own string, so callers copy it at once.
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

// The status text without a percentage at its end ("Loading resources......60%"): the bar
// shows it already.
std::string withoutTrailingPercent(std::string text) {
  // For "Loading 60%" `end` stays at 11, `digits` starts at 10 on the "%", goes back over "60" to
  // 8 and then over the space to 7, which leaves "Loading".
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  if (end == 0 || text[end - 1] != '%') return text;
  std::size_t digits = end - 1;
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
  // A "%" without a digit right before it is part of the wording, so the text stays as it is.
  if (digits == end - 1) return text;
  while (digits > 0 && text[digits - 1] == ' ') --digits;
  return text.substr(0, digits);
}

}  // namespace

ScreenState readScreen(platform::Scene& scene) {
  ScreenState state;
  platform::GameObject* root = scene.find("ForwardRoot");
  platform::GameObject* popup = root ? root->findChild("SystemTips") : nullptr;
  // The popup is read apart from the loading screen, so either can be up without the other.
  if (popup && popup->activeInHierarchy()) {
    state.popup = true;
    const std::string* text = textAt(*popup, "Content/TxtContent/Text");
    state.popupText = text ? plain(*text) : std::string();
    state.button1 = labelOf(*popup, "Content/Actions/Btn1/Text");
    state.button2 = labelOf(*popup, "Content/Actions/Btn2/Text");
  }
  platform::GameObject* load = root ? root->findChild("Load") : nullptr;
  const std::string* status = load && load->activeInHierarchy() ? textAt(*load, "Slider/LoadTips") : nullptr;
  // Without a visible status line the screen counts as not loading, though the popup fields read
  // above are still returned.
  if (!status) return state;
  state.loading = true;
  state.status = plain(*status);
  platform::GameObject* bar = load->findChild("Slider");
  if (const platform::Slider* slider = bar ? bar->getComponent<platform::Slider>() : nullptr) {
    state.value = slider->value();
    state.maxValue = slider->maxValue();
    // A maximum of 0 would divide by zero, so percent then stays 0. Rounding down keeps 100 for a
    // full bar: 999 of 1000 gives 99.
    if (state.maxValue > 0)
      state.percent = static_cast<int>(std::clamp(std::floor(state.value / state.maxValue * 100), 0.0, 100.0));
  }
  return state;
}

TerminalView::TerminalView(std::ostream& out, bool interactive) : out_(out), interactive_(interactive) {}

// A null file counts as no terminal.
bool TerminalView::isTerminal(std::FILE* file) { return file && ::isatty(::fileno(file)) == 1; }

void TerminalView::onFrame(platform::Scene& scene) { onFrame(readScreen(scene)); }

void TerminalView::onFrame(const ScreenState& screen) {
  std::lock_guard lock(mutex_);
  if (screen.popup) {
    // popupShown_ holds the message back while the popup stays up, even if its text changes; it is
    // cleared once the popup has gone, so the next one is printed.
    if (!popupShown_) {
      popupShown_ = true;
      endLine();
      out_ << "[popup] " << screen.popupText << "  [1: " << screen.button1 << "] [2: " << screen.button2 << "]\n";
      out_.flush();
    }
  } else {
    popupShown_ = false;
  }
  if (!screen.loading || done_) {
    endLine();
    return;
  }
  showProgress(screen, clip(withoutTrailingPercent(screen.status), kMaxStatusChars));
}

std::string TerminalView::timeLeft(const ScreenState& screen) {
  // Only the update's bar counts bytes (in hundreds); its rate gives the time left.
  if (screen.status.rfind(Shell::StartLoading::UpdateRes_Tips, 0) != 0 || screen.maxValue <= 0) {
    rateStartValue_ = -1;
    return {};
  }
  const auto now = std::chrono::steady_clock::now();
  // The first value seen, or one below the start, begins a new measurement, and no estimate is
  // given for that frame.
  if (rateStartValue_ < 0 || screen.value < rateStartValue_) {
    rateStartValue_ = screen.value;
    rateStart_ = now;
    return {};
  }
  const double seconds = std::chrono::duration<double>(now - rateStart_).count();
  // The first 0.2 seconds are too short for a steady rate. From 100 to 300 in 4 s gives 50 per
  // second; with a maximum of 800, 500 are left and the result is " 10 s left".
  const double rate = seconds > 0.2 ? (screen.value - rateStartValue_) / seconds : 0;
  if (rate <= 0) return {};
  const long left = std::lround(std::ceil((screen.maxValue - screen.value) / rate));
  return " " + std::to_string(left) + " s left";
}

// " 3/10 files, 1.2 MB at 850 KB/s" while the downloader runs.
static std::string downloadFigures(const ScreenState& screen) {
  // A total of 0 is the ScreenState default and means that no downloader has reported.
  if (screen.filesTotal <= 0) return {};
  char text[96];
  std::snprintf(text, sizeof text, " %d/%d files, %.1f MB at %d KB/s", screen.filesDone, screen.filesTotal,
                screen.bytes / (1024.0 * 1024.0), screen.speedKBs);
  return text;
}

void TerminalView::showProgress(const ScreenState& screen, const std::string& status) {
  const int percent = screen.percent;
  if (!interactive_) {
    if (reported_ && status == lastStatus_ && percent == lastPercent_) return;
    reported_ = true;
    lastStatus_ = status;
    lastPercent_ = percent;
    out_ << "[loading] " << status << " " << percent << "%\n";
    out_.flush();
    return;
  }
  // Rounds to the nearest cell: 50% gives 1250 / 100 = 12 of 24. percent must lie in 0..100, or
  // one of the two string lengths below would turn negative and become huge as a size_t.
  const int filled = (percent * kBarWidth + 50) / 100;
  const std::string line = status + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] " +
                           std::to_string(percent) + "%" + downloadFigures(screen) + timeLeft(screen);
  // The comparison covers the figures and the time left too, so the line is redrawn when only
  // those change.
  if (lineOpen_ && line == lastLine_) return;
  // Back to the start of the line, draw, then clear what a longer line left behind.
  out_ << '\r' << line << "\x1b[K";
  out_.flush();
  lineOpen_ = true;
  lastLine_ = line;
  lastStatusShown_ = status;
}

void TerminalView::printLog(std::ostream& log, std::string_view line, bool logIsTerminal) {
  std::lock_guard lock(mutex_);
  // A log that goes to a file does not touch the terminal, so the bar can stay.
  const bool redraw = interactive_ && lineOpen_ && logIsTerminal;
  if (redraw) {
    out_ << "\r\x1b[K";
    // The two streams may buffer separately, so each is flushed before the other writes; otherwise
    // the log line could land inside the bar.
    out_.flush();
  }
  log << line << '\n';
  log.flush();
  if (redraw) {
    out_ << '\r' << lastLine_ << "\x1b[K";
    out_.flush();
  }
}

void TerminalView::done() {
  std::lock_guard lock(mutex_);
  if (done_) return;
  // From here on onFrame draws no progress, while popups and overlay changes are still printed.
  done_ = true;
  if (interactive_) {
    const std::string status = lastStatusShown_.empty() ? std::string() : lastStatusShown_ + " ";
    out_ << '\r' << status << "[" << std::string(kBarWidth, '#') << "] 100% done\x1b[K\n";
    // The line break just written ended the line, so a later endLine() must not add another.
    lineOpen_ = false;
    lastLine_.clear();
  } else {
    out_ << "[loading] done 100%\n";
  }
  out_.flush();
}

void TerminalView::endLine() {
  // lineOpen_ is set only by the interactive drawing, so this does nothing in plain mode.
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
  std::lock_guard lock(mutex_);
  if (summary == lastOverlay_) return;
  // Stored even when empty: the same controls are then printed again if they go away and come
  // back.
  lastOverlay_ = summary;
  if (summary.empty()) return;
  endLine();
  out_ << "[overlay] " << summary << "\n";
  out_.flush();
}

void TerminalView::finish() {
  std::lock_guard lock(mutex_);
  endLine();
  out_.flush();
}

}  // namespace gameshell
