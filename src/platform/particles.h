// Particle systems, simulated on game time.
//
// A system emits rateOverTime particles a second while it plays, for `duration` seconds
// (again and again when it loops), after a startDelay. Each particle lives startLifetime
// seconds and moves at startSpeed in a random direction; the randomness comes from the
// system's seed, so a run on the manual clock is the same every time. Out-of-range
// settings are clamped when used: a duration below 0.05 s counts as 0.05 s (as the engine
// does), negative rates, lifetimes, sizes, speeds and delays as 0, maxParticles below 0 as 0.
//
// State: play() starts (or resumes) emitting; stop() ends emitting and lets the living
// particles finish (StopEmittingAndClear also removes them). A system is stopped once it is
// not emitting and has no particles left: a non-looping one stops by itself after its
// duration and its last particle. isAlive() is the opposite: emitting or particles left.
// play/stop/clear/isAlive act on the sub-systems in the children too unless told otherwise.
// Activating the object starts a system that plays on awake from the beginning; deactivating
// it stops and clears it.
//
// Factory: "ParticleSystem" with duration, loop, startDelay, startLifetime, startSpeed,
// startSize, rateOverTime, maxParticles, playOnAwake, seed; "ParticleSystemRenderer" with
// the renderer properties (render.h).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/math_types.h"
#include "platform/materials.h"

namespace platform {

enum class ParticleSystemStopBehavior { StopEmitting, StopEmittingAndClear };

struct Particle {
  Vector3 position;
  Vector3 velocity;
  float age = 0;
  float lifetime = 0;
  float size = 0;
};

class ParticleSystem : public Component {
 public:
  float duration = 5;
  bool loop = true;
  float startDelay = 0;
  float startLifetime = 5;
  float startSpeed = 5;
  float startSize = 1;
  float rateOverTime = 10;
  int maxParticles = 1000;
  bool playOnAwake = true;
  std::uint32_t seed = 1;

  void play(bool withChildren = true);
  void stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  void clear(bool withChildren = true);
  bool isAlive(bool withChildren = true) const;

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  bool isStopped() const { return !emitting_ && particles_.empty(); }
  // Seconds into the current round (the delay not counted).
  float time() const { return time_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  // One step of `seconds` of game time (update() passes the frame's scaled step).
  void simulate(float seconds);

  std::shared_ptr<Component> clone() const override;

 protected:
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  std::vector<ParticleSystem*> family(bool withChildren) const;
  void restart();
  void emitOne(float age);

  bool playing_ = false;
  bool emitting_ = false;
  bool restartPending_ = false;
  float delayLeft_ = 0;
  float time_ = 0;
  float pendingEmission_ = 0;
  std::vector<Particle> particles_;
  std::mt19937 random_{1};
};

class ParticleSystemRenderer : public Renderer {
 public:
  std::shared_ptr<Component> clone() const override { return std::make_shared<ParticleSystemRenderer>(*this); }
};

// Adds "ParticleSystem" and "ParticleSystemRenderer".
void registerParticleComponents(ComponentFactory& factory);

}  // namespace platform
