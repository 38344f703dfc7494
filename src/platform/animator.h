// The animator: named states playing animation clips, with events at set times.
//
// A clip has a length in seconds, loops or holds its last frame, and carries events: at
// its time in the clip an event is offered to the animator's object as a message
// (GameObject::sendMessage(functionName, stringParameter)), which is how the engine calls
// a named handler on the object's components. An event nobody handles is logged once per
// function name and animator, not every time it comes round.
//
// Time: the animator advances in its update() by the scaled frame step times its speed and
// the state's speed (negative speeds count as 0: clips are not played backwards). An event
// fires when the clip time passes it: after time t0 and at or before t1 for a step from t0
// to t1; the first step after play() also fires the events at the start time itself. A
// state played during a frame starts from that frame's time: the frame's own update fires
// only the events at the start time, and the next frame takes the first step. A
// looping clip fires its events again on each round, however many rounds one step holds; a
// clip that does not loop stops at its length. Clip lengths at or below 0 count as 0 (the
// clip is over at once, its events fire on the first step); event times are clamped into
// the clip.
//
// crossFade switches to the new state at once and reports isInTransition() for the fade's
// duration; nothing blends headless, so only the new state's events fire.
//
// Registered in the component factory as "Animator" with the properties
//   states        "name:length[:loop][:speed];..."      e.g. "idle:1.2:loop;attack:0.8"
//   events        "state:time:function[:text];..."      e.g. "attack:0.4:OnAttackTrigger"
//   defaultState  the state played at start (the first state when not given)
//   speed         the animator's speed (1)
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/component.h"

namespace platform {

class ComponentFactory;

struct AnimationEventSpec {
  float time = 0;
  std::string functionName;
  std::string stringParameter;
};

struct AnimationClip {
  std::string name;
  float length = 1;
  bool loop = false;
  std::vector<AnimationEventSpec> events;  // any order
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;
  float speed = 1;
};

class Animator : public Component {
 public:
  float speed = 1;
  std::string defaultState;

  // Adds a state, or replaces the one of the same name.
  void addState(AnimatorState state);
  bool hasState(const std::string& name) const;
  const std::vector<AnimatorState>& states() const { return states_; }

  // Starts the state at `normalizedTime` (0 = its start). An unknown state is logged and
  // changes nothing.
  void play(const std::string& stateName, float normalizedTime = 0);
  void crossFade(const std::string& stateName, float transitionDuration, float normalizedTime = 0);

  // "" before anything played.
  const std::string& currentState() const { return current_; }
  // Seconds into the current state (growing past the length while a loop goes round).
  double stateTime() const { return time_; }
  // stateTime over the clip's length: past 1 for a loop that went round, 1 at the end of
  // one that does not loop (and for a clip of length 0).
  double normalizedTime() const;
  bool isInTransition() const { return fadeLeft_ > 0; }

  // Moves the current state on by `seconds` of unscaled clip time (update() passes the
  // frame's step times the speeds) and fires the events passed.
  void advance(double seconds);

  // Event functions that found no handler on the object.
  const std::set<std::string>& unhandledEvents() const { return unhandled_; }

  std::shared_ptr<Component> clone() const override;

 protected:
  void start() override;
  void update() override;

 private:
  const AnimatorState* find(const std::string& name) const;
  void fire(const AnimationEventSpec& event);

  std::vector<AnimatorState> states_;
  std::string current_;
  double time_ = 0;
  bool firstStep_ = false;
  long long playedFrame_ = -1;  // the frame of the latest play(); -1 for none
  double fadeLeft_ = 0;
  std::set<std::string> unhandled_;
};

// Adds "Animator" (Shell::RegisterShellComponents does this for the runner).
void registerAnimationComponents(ComponentFactory& factory);

}  // namespace platform
