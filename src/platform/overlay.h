// The immediate-mode overlay: what components draw in onGUI, recorded per frame.
//
// The engine clears the record before each onGUI pass, so items() is what the last pass
// drew, in call order. Rectangles are screen pixels with y growing downwards.
//
// Input is injected between frames: clickButton(label) makes the first button with that
// label return true in the next pass, and typeInto() makes a text field return new text in
// the next pass. An injection that matches nothing in that pass is dropped, as a click on
// empty screen would be.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/math_types.h"

namespace platform {

struct OverlayItem {
  enum class Kind { Label, TextField, Button };
  Kind kind;
  Rect rect;
  // The label, the field's text after this pass's edit, or the button's label.
  std::string text;
  // A button that returned true this pass.
  bool clicked = false;
};

class Overlay {
 public:
  void label(const Rect& rect, const std::string& text);
  // Returns the text to show from now on: `text`, or what was typed into this field.
  std::string textField(const Rect& rect, const std::string& text);
  bool button(const Rect& rect, const std::string& label);

  const std::vector<OverlayItem>& items() const { return items_; }
  // The first item of that kind and text this pass, or null.
  const OverlayItem* find(OverlayItem::Kind kind, const std::string& text) const;

  void clickButton(const std::string& label);
  // The fieldIndex-th text field (0-based, in call order) of the next pass.
  void typeInto(std::size_t fieldIndex, const std::string& text);
  // The text field drawn at exactly this rectangle in the next pass.
  void typeInto(const Rect& rect, const std::string& text);

  // The engine calls this before each pass: clears the record and arms the injections.
  void beginPass();

 private:
  struct Typing {
    std::optional<std::size_t> index;
    std::optional<Rect> rect;
    std::string text;
  };

  std::vector<OverlayItem> items_;
  std::vector<std::string> pendingClicks_, clicks_;
  std::vector<Typing> pendingTyping_, typing_;
  std::size_t fieldCount_ = 0;
};

}  // namespace platform
