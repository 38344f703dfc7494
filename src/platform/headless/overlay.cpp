/*
 * Records the controls drawn in a pass and feeds them scripted clicks and typing. Input is queued
 * at any time, but beginPass must run to make it visible to the controls. Input that no control
 * takes is dropped at the next beginPass.
 */
#include "platform/overlay.h"

#include <algorithm>

namespace platform {

void Overlay::beginPass() {
  items_.clear();
  clicks_ = std::move(pendingClicks_);
  pendingClicks_.clear();
  typing_ = std::move(pendingTyping_);
  pendingTyping_.clear();
  fieldCount_ = 0;
}

void Overlay::label(const Rect& rect, const std::string& text) {
  items_.push_back({OverlayItem::Kind::Label, rect, text});
}

std::string Overlay::textField(const Rect& rect, const std::string& text) {
  // Fields are numbered by call order within the pass, so adding a field earlier shifts the index
  // typeInto needs.
  const std::size_t index = fieldCount_++;
  std::string shown = text;
  auto hit = std::find_if(typing_.begin(), typing_.end(), [&](const Typing& t) {
    return (t.index && *t.index == index) || (t.rect && *t.rect == rect);
  });
  if (hit != typing_.end()) {
    shown = hit->text;
    typing_.erase(hit);
  }
  items_.push_back({OverlayItem::Kind::TextField, rect, shown});
  return shown;
}

bool Overlay::button(const Rect& rect, const std::string& label) {
  auto hit = std::find(clicks_.begin(), clicks_.end(), label);
  const bool clicked = hit != clicks_.end();
  // One click serves one button: of two with the same label, the first drawn takes it.
  if (clicked) clicks_.erase(hit);
  items_.push_back({OverlayItem::Kind::Button, rect, label, clicked});
  return clicked;
}

const OverlayItem* Overlay::find(OverlayItem::Kind kind, const std::string& text) const {
  for (const auto& item : items_)
    if (item.kind == kind && item.text == text) return &item;
  return nullptr;
}

void Overlay::clickButton(const std::string& label) { pendingClicks_.push_back(label); }

void Overlay::typeInto(std::size_t fieldIndex, const std::string& text) {
  pendingTyping_.push_back({fieldIndex, std::nullopt, text});
}

void Overlay::typeInto(const Rect& rect, const std::string& text) {
  pendingTyping_.push_back({std::nullopt, rect, text});
}

}  // namespace platform
