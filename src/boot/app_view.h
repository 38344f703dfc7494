// A diagnostic view: shows the text of the last update notification ("UpdateMessage",
// "UpdateExtract", "UpdateDownload", "UpdateProgress") as an overlay label. The start-up
// command adds it only when the scene has a "GlobalGenerator" object.
//
// Notifications arrive on the sender's thread (the worker's for the thread manager's
// reports); the text is kept under a lock and drawn on the main thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "boot/view.h"
#include "platform/math_types.h"

namespace Shell {

class AppView : public View {
 public:
  void OnMessage(IMessage& message) override;
  // The text drawn in the next pass.
  std::string Text() const;

  // Where the label is drawn.
  static constexpr platform::Rect kLabelRect{10, 120, 960, 50};

 protected:
  void awake() override;
  void onGUI(platform::Overlay& overlay) override;

 private:
  // As the original list has it: two names twice, which the registry stores once.
  std::vector<std::string> MessageList() const;

  mutable std::mutex textLock_;
  std::string message_;  // guarded by textLock_
};

}  // namespace Shell
