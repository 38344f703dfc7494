// ErrorLog: the short on-screen list of selected messages, drawn over the game.
//
// The list is static and survives the component (and reloads) until Clear(); it keeps the
// latest 21 lines. While the component is enabled on an active object, every frame's
// overlay pass draws the lines as labels from the top left, one under the other. At creation
// the component publishes Instance and deletes the previous run's error file (outpath); while
// it lives, every error line of the log is appended to that file. The file stays small: once
// it would pass kMaxFileBytes it is cut to its newest lines (about half the cap), so the
// latest errors always survive; a single line longer than the cap keeps its start. Main
// thread only, except the file appends, which happen on whichever thread logs the error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "boot/util_log.h"
#include "platform/component.h"
#include "platform/log_sink.h"
#include "platform/math_types.h"

namespace Shell {

class ErrorLog : public platform::Component {
 public:
  // The line limit: one more line than this drops the oldest.
  static constexpr std::size_t kMaxLines = 21;
  // Labels are drawn in yellow (the overlay model records no colours; kept for a port).
  static constexpr platform::Color kLineColor{1.0f, 0.92f, 0.016f, 1.0f};
  static constexpr float kLineHeight = 20;
  static constexpr const char* kFileName = "errorLog.txt";
  // The error file's byte cap.
  static constexpr std::size_t kMaxFileBytes = 1 << 20;

  static inline ErrorLog* Instance = nullptr;
  static inline std::vector<std::string> mLines;

  // Persistent data folder + "/errorLog.txt", set at creation.
  std::string outpath;

  ErrorLog() = default;
  ~ErrorLog() override;

  // Joins the text forms of the arguments with ", " and appends the line.
  template <class... Objs>
  static void Log(const Objs&... objs) {
    std::string line;
    [[maybe_unused]] bool first = true;
    ((AppendPart(line, first, objs)), ...);
    AddLine(std::move(line));
  }
  static void Clear();
  void SetEnable(bool b) { setEnabled(b); }

  // The text form of one argument: texts as they are, bools "True"/"False", numbers in
  // their shortest form, a null text pointer empty.
  static std::string TextOf(std::string_view s) { return std::string(s); }
  static std::string TextOf(const char* s) { return s ? std::string(s) : std::string(); }
  static std::string TextOf(bool b) { return Util::BoolText(b); }
  template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) static std::string TextOf(T v) {
    return fmt::format("{}", v);
  }

 protected:
  void awake() override;
  void onDestroy() override;
  void onGUI(platform::Overlay& overlay) override;

 private:
  template <class T>
  static void AppendPart(std::string& line, bool& first, const T& part) {
    if (!first) line += ", ";
    first = false;
    line += TextOf(part);
  }
  static void AddLine(std::string line);
  void stopFileCopy();

  platform::LogSink* sink_ = nullptr;
  platform::LogSink::ListenerId listener_ = 0;
};

}  // namespace Shell
