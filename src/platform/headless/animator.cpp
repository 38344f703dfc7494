/*
 * Plays one named state at a time and sends the events of its clip to the owning object as time
 * passes them. States enter through addState, which tidies their clips; play picks the current one
 * and its start time, and update turns frame time into a call to advance, which fires the events
 * in the span just covered. Handlers run in the middle of advance and may call back into the
 * animator, so it works on copies and stops when playback has changed. The factory at the end
 * builds the same states from text properties.
 */
#include "platform/animator.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/log_sink.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "platform/scene.h"

namespace platform {

namespace {

void warn(const std::string& line) {
  if (installed() && services().log) {
    log().write(LogLevel::Warning, line);
  } else {
    std::cerr << line << '\n';
  }
}

// Gives advance a clip it can walk in time order. The negated test also turns a NaN length into 0.
// Event times are pulled into the clip, so an event at 5 in a clip of length 2 fires at 2. The
// stable sort keeps events with equal times in the order they were added.
std::shared_ptr<AnimationClip> normalized(AnimationClip clip) {
  if (!(clip.length > 0)) clip.length = 0;
  for (auto& e : clip.events) e.time = std::clamp(std::isfinite(e.time) ? e.time : 0.0f, 0.0f, clip.length);
  std::stable_sort(clip.events.begin(), clip.events.end(),
                   [](const AnimationEventSpec& a, const AnimationEventSpec& b) { return a.time < b.time; });
  return std::make_shared<AnimationClip>(std::move(clip));
}

// Trims spaces and tabs and drops blank parts, so "a; ;b" gives two parts and a trailing separator
// adds none. Callers can rely on every part having at least one character.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) {
    const auto b = part.find_first_not_of(" \t");
    const auto e = part.find_last_not_of(" \t");
    if (b != std::string::npos) out.push_back(part.substr(b, e - b + 1));
  }
  return out;
}

float number(const std::string& text, const std::string& what) {
  std::size_t used = 0;
  float v = 0;
  try {
    v = std::stof(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // stof stops at the first character it can't use, so the count must cover the whole text: "1.5x"
  // uses 3 of 4 characters and is refused.
  if (used != text.size() || !std::isfinite(v)) throw std::invalid_argument(what + ": '" + text + "' is not a number");
  return v;
}

}  // namespace

void Animator::addState(AnimatorState state) {
  if (state.clip) {
    state.clip = normalized(*state.clip);
  } else {
    // A state without a clip gets an empty one of length 0, so the rest of the class can use
    // state->clip without a null check.
    state.clip = normalized(AnimationClip{state.name, 0, false, {}});
  }
  for (auto& s : states_) {
    if (s.name == state.name) {
      // Replacing in place keeps the state's position, which matters because start falls back on
      // the first state.
      s = std::move(state);
      return;
    }
  }
  states_.push_back(std::move(state));
}

bool Animator::hasState(const std::string& name) const { return find(name) != nullptr; }

// The pointer leads into states_, so don't hold it across addState, which may move or overwrite
// the element.
const AnimatorState* Animator::find(const std::string& name) const {
  for (const auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

// An unknown name only warns and leaves the current state running. The start is a fraction of the
// clip: 0.5 in a clip of 4 seconds starts at 2. Negative and non-finite values start at 0.
void Animator::play(const std::string& stateName, float normalizedTime) {
  const AnimatorState* state = find(stateName);
  if (!state) {
    warn("Animator.Play: state '" + stateName + "' could not be found" +
         (gameObject() ? " on '" + gameObject()->path() + "'" : std::string()));
    return;
  }
  current_ = stateName;
  const float n = std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) : 0.0f;
  time_ = static_cast<double>(n) * state->clip->length;
  // Lets the next advance include an event that lies exactly on the start time.
  firstStep_ = true;
  fadeLeft_ = 0;
  // Played during a frame (perhaps from another animator's event in this same pass), the
  // clip's time 0 is this frame: this frame's update must not step it.
  playedFrame_ = gameObject() ? engine().time().frameCount : -1;
}

void Animator::crossFade(const std::string& stateName, float transitionDuration, float normalizedTime) {
  if (!find(stateName)) {
    play(stateName, normalizedTime);  // logs
    return;
  }
  play(stateName, normalizedTime);
  // Must follow play, which clears the fade. The state itself switches at once; the fade is just a
  // countdown that advance runs down.
  fadeLeft_ = std::isfinite(transitionDuration) ? std::max(0.0f, transitionDuration) : 0.0;
}

// Looping time isn't wrapped, so 5 seconds into a 2 second loop gives 2.5. A clip of length 0
// counts as finished and gives 1.
double Animator::normalizedTime() const {
  const AnimatorState* state = find(current_);
  if (!state) return 0;
  const double length = state->clip->length;
  return length > 0 ? time_ / length : 1.0;
}

void Animator::fire(const AnimationEventSpec& event) {
  GameObject* owner = gameObject();
  if (!owner || owner->destroyed()) return;
  if (owner->sendMessage(event.functionName, event.stringParameter)) return;
  // insert succeeds once for each function name, so an event without a receiver warns a single
  // time on this animator instead of on every loop.
  if (unhandled_.insert(event.functionName).second)
    warn("AnimationEvent '" + event.functionName + "' on '" + owner->path() + "' has no receiver");
}

// Fires the events after the old time up to and including the new one. The open start keeps an
// event on the border of two steps from firing twice; the first step after play closes it, so an
// event at time 0 isn't lost.
void Animator::advance(double seconds) {
  const AnimatorState* state = find(current_);
  if (!state) return;
  // Handlers may play another state or replace this one: work on our own copy.
  const std::shared_ptr<const AnimationClip> clip = state->clip;
  const std::string playing = current_;
  if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;
  // Read and cleared before any handler runs, so a play made by a handler can set it again for its
  // own first step.
  const bool inclusive = firstStep_;
  firstStep_ = false;
  fadeLeft_ = std::max(0.0, fadeLeft_ - seconds);
  const double length = clip->length;
  const double t0 = time_;
  const auto passed = [&](double at, double from, double to) {
    return (inclusive ? at >= from : at > from) && at <= to;
  };

  if (!clip->loop || length <= 0) {
    // Once the end is reached both borders equal the length, and the open start then keeps the
    // last events from firing again.
    const double t1 = std::min(length, t0 + seconds);
    time_ = t1;
    for (const auto& e : clip->events) {
      if (passed(e.time, t0, t1)) fire(e);
      // Checked after each event because a handler may have called play. Going on would fire
      // events of a clip that is no longer current.
      if (current_ != playing || time_ != t1) return;  // a handler changed what plays
    }
    return;
  }

  const double t1 = t0 + seconds;
  time_ = t1;
  // Walks every loop the step touches, starting with the one that holds t0. With length 2 and a
  // step from 1.5 to 4.5 the rounds start at 0, 2 and 4, and an event at 1 fires once, at time 3.
  for (double round = std::floor(t0 / length) * length; round <= t1;) {
    for (const auto& e : clip->events) {
      if (passed(round + e.time, t0, t1)) fire(e);
      if (current_ != playing || time_ != t1) return;
    }
    const double next = round + length;
    if (next == round) break;  // a clip too short to count at this time
    round = next;
  }
}

void Animator::start() {
  // A state chosen by play before start is kept.
  if (!current_.empty() || states_.empty()) return;
  play(defaultState.empty() || !find(defaultState) ? states_.front().name : defaultState);
  // The default state runs from the object's appearance: its first update steps it.
  playedFrame_ = -1;
}

void Animator::update() {
  const AnimatorState* state = find(current_);
  if (!state) return;
  const platform::Time& time = engine().time();
  // advance(0) still consumes firstStep_, so the start events go out now and the next frame begins
  // with an open border.
  if (time.frameCount == playedFrame_) {
    advance(0);  // only the events at the start time
    return;
  }
  // Both speeds are floored at 0, so a negative one holds the clip still instead of running it
  // backwards.
  const double step = time.deltaTime * std::max(0.0f, speed) * std::max(0.0f, state->speed);
  advance(step);
}

// The current state and time aren't copied, so the copy picks its default state in its own start.
std::shared_ptr<Component> Animator::clone() const {
  auto copy = std::make_shared<Animator>();
  copy->setEnabled(enabled());
  copy->speed = speed;
  copy->defaultState = defaultState;
  copy->states_ = states_;  // clips are shared, never changed once made
  return copy;
}

// Reads states as "name:length", then optionally "loop" and a speed in either order, and events as
// "state:time:function" with an optional parameter. "idle:2:loop;run:1:1.5" gives a looping idle
// of 2 seconds and a run at speed 1.5. Malformed entries throw invalid_argument.
void registerAnimationComponents(ComponentFactory& factory) {
  factory.add<Animator>("Animator", [](Animator& a, const ComponentProps& p) {
    for (const std::string& spec : split(p.getString("states"), ';')) {
      const auto f = split(spec, ':');
      if (f.size() < 2) throw std::invalid_argument("states: '" + spec + "' needs name:length");
      AnimatorState state{f[0], nullptr, 1};
      AnimationClip clip{f[0], number(f[1], "states"), false, {}};
      for (std::size_t i = 2; i < f.size(); ++i) {
        if (f[i] == "loop") {
          clip.loop = true;
        } else {
          state.speed = number(f[i], "states");
        }
      }
      state.clip = std::make_shared<AnimationClip>(std::move(clip));
      a.addState(std::move(state));
    }
    for (const std::string& spec : split(p.getString("events"), ';')) {
      const auto f = split(spec, ':');
      if (f.size() < 3) throw std::invalid_argument("events: '" + spec + "' needs state:time:function");
      auto it =
          std::find_if(a.states().begin(), a.states().end(), [&](const AnimatorState& s) { return s.name == f[0]; });
      if (it == a.states().end()) throw std::invalid_argument("events: no state '" + f[0] + "'");
      // Clips are shared and const, so the event goes into a copy. addState then sorts and clamps
      // it again and puts it in place of the old state.
      AnimatorState state = *it;
      AnimationClip clip = *state.clip;
      clip.events.push_back({number(f[1], "events"), f[2], f.size() > 3 ? f[3] : std::string()});
      state.clip = std::make_shared<AnimationClip>(std::move(clip));
      a.addState(std::move(state));
    }
    a.defaultState = p.getString("defaultState");
    a.speed = p.getFloat("speed", a.speed);
  });
}

}  // namespace platform
