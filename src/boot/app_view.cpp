/*
 * Subscribes to the update notifications, keeps the text of the latest one and draws it in each
 * GUI pass.
 */
#include "boot/app_view.h"

#include "boot/app_const.h"
#include "platform/overlay.h"

namespace Shell {

std::vector<std::string> AppView::MessageList() const {
  return {NotiConst::UPDATE_MESSAGE, NotiConst::UPDATE_EXTRACT,  NotiConst::UPDATE_DOWNLOAD,
          NotiConst::UPDATE_MESSAGE, NotiConst::UPDATE_DOWNLOAD, NotiConst::UPDATE_PROGRESS};
}

void AppView::awake() {
  // Earlier subscriptions of this view are dropped before it subscribes again.
  RemoveMessage(*this, MessageList());
  RegisterMessage(AsView(), MessageList());
}

void AppView::OnMessage(IMessage& message) {
  const std::string& name = message.Name();
  if (name != NotiConst::UPDATE_MESSAGE && name != NotiConst::UPDATE_EXTRACT && name != NotiConst::UPDATE_DOWNLOAD &&
      name != NotiConst::UPDATE_PROGRESS)
    return;
  // The text is built before locking, so the drawing thread waits only for the move.
  std::string text = BodyText(message.Body());
  std::lock_guard lock(textLock_);
  message_ = std::move(text);
}

std::string AppView::Text() const {
  // Returns a copy, so the label is drawn without holding the lock.
  std::lock_guard lock(textLock_);
  return message_;
}

void AppView::onGUI(platform::Overlay& overlay) { overlay.label(kLabelRect, Text()); }

}  // namespace Shell
