/*
 * Adds small behaviours to the platform's controls and registers them, with the video surface, for
 * scene descriptions. A fade begins in OpenAlphaEffect, which sets the start alpha and the switch;
 * update then moves the alpha each frame until finish ends it. The property readers pass a field's
 * present value as the fallback, so an absent property leaves that field as it was.
 */
#include "widgets/control_widgets.h"

#include <algorithm>
#include <string>

#include "assets/sound_manager.h"
#include "boot/app_facade.h"
#include "boot/app_const.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "widgets/av_play_on_ui.h"

namespace Shell {

// ---- ZDropdown ----

void ZDropdown::AddOptions(const std::vector<std::string>& options) { addOptions(options); }

std::shared_ptr<platform::Component> ZDropdown::clone() const {
  auto copy = std::make_shared<ZDropdown>();
  copySettingsTo(*copy);
  return copy;
}

// ---- MyToggle ----

void MyToggle::onPointerEvent(platform::PointerEventType type, platform::PointerEventData& data) {
  // The toggle handles the event first, so its own click work is done before the sound is asked
  // for. Other event types end after that step, and without a sound manager the click stays
  // silent.
  Toggle::onPointerEvent(type, data);
  if (type != platform::PointerEventType::PointerClick) return;
  if (auto* sounds = AppFacade::Instance().GetManager<SoundManager>(ManagerName::Sound))
    sounds->PlayEffectSound(kClickSound, kClickSoundBundle, 0);
}

std::shared_ptr<platform::Component> MyToggle::clone() const {
  auto copy = std::make_shared<MyToggle>();
  copySettingsTo(*copy);
  return copy;
}

// ---- CanvasGroupEffect ----

void CanvasGroupEffect::awake() {
  // Uses the node's own group or adds one, so the fade needs no set-up in the scene. While the
  // handle is empty, update does nothing.
  platform::CanvasGroup* group = gameObject()->getComponent<platform::CanvasGroup>();
  if (!group) group = gameObject()->addComponent<platform::CanvasGroup>();
  canvasGroup.reset(group);
}

void CanvasGroupEffect::OpenAlphaEffect(AlphaEffType type, float time, bool doKill) {
  alphaSwitch = true;
  alphaType = type;
  // The time becomes a divisor in update, so 0 is replaced by 1 here. Opening an effect while
  // another runs overwrites its settings and starts again from the new end of the range.
  alphalifetime = time == 0 ? 1 : time;
  suicide = doKill;
  platform::CanvasGroup* group = canvasGroup.get();
  switch (type) {
    case AlphaEffType::UP:
      if (group) group->alpha = 0;
      break;
    case AlphaEffType::DOWN:
      if (group) group->alpha = 1;
      break;
    case AlphaEffType::None:
      alphaSwitch = false;
      break;
  }
}

void CanvasGroupEffect::update() {
  platform::CanvasGroup* group = canvasGroup.get();
  if (!alphaSwitch || !group) return;
  // The share of the fade that this frame covers: with a lifetime of 2 and a frame of 0.5 s the
  // step is 0.25, so UP takes four frames. The limits below make an overshoot land exactly on 1 or
  // 0, where the end test succeeds.
  const float step = static_cast<float>(gameObject()->scene().engine().time().deltaTime) / alphalifetime;
  if (alphaType == AlphaEffType::UP) {
    group->alpha = std::min(1.0f, group->alpha + step);
    if (group->alpha >= 1) finish();
  } else if (alphaType == AlphaEffType::DOWN) {
    group->alpha = std::max(0.0f, group->alpha - step);
    if (group->alpha <= 0) finish();
  }
}

void CanvasGroupEffect::finish() {
  // Switched off before anything else, so later updates return early and the end is handled once
  // for each fade.
  alphaSwitch = false;
  if (suicide) gameObject()->scene().destroy(gameObject());
}

// ---- registration ----

namespace {
// Drop-down options in a scene description: one text, separated by '|'.
std::vector<std::string> splitOptions(const std::string& all) {
  // Empty pieces are kept: "a||b" gives "a", "" and "b", and "a|" gives "a" and "". Only a wholly
  // empty text yields no options.
  std::vector<std::string> out;
  if (all.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    const auto bar = all.find('|', start);
    out.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}
}  // namespace

void RegisterControlWidgetComponents(platform::ComponentFactory& factory) {
  using platform::ComponentProps;
  factory.add<ZDropdown>("ZDropdown", [](ZDropdown& d, const ComponentProps& p) {
    // The options go in before the value, so the list is already there when the selection is set.
    d.AddOptions(splitOptions(p.getString("options", "")));
    d.setValueWithoutNotify(p.getInt("value", d.value()));
    d.interactable = p.getBool("interactable", d.interactable);
  });
  factory.add<MyToggle>("MyToggle", [](MyToggle& t, const ComponentProps& p) {
    t.setIsOnWithoutNotify(p.getBool("isOn", t.isOn()));
    t.interactable = p.getBool("interactable", t.interactable);
  });
  factory.add<CanvasGroupEffect>("CanvasGroupEffect", [](CanvasGroupEffect& e, const ComponentProps& p) {
    // OpenAlphaEffect overwrites this value with its own time on each call.
    e.alphalifetime = p.getFloat("alphalifetime", e.alphalifetime);
  });
  factory.add<AVPlayOnUI>("AVPlayOnUI", [](AVPlayOnUI& a, const ComponentProps& p) {
    a.url = p.getString("url", a.url);
    a.isLooping = p.getBool("isLooping", a.isLooping);
  });
}

}  // namespace Shell
