/*
 * Simulates particle systems on the CPU and registers their components. Playing starts a run, and
 * update() passes the frame time to simulate(), which moves and removes particles, uses up the
 * start delay and then emits. playing_ covers the whole run, while emitting_ ends earlier when a
 * non-looping system reaches its duration, so the remaining particles can die out first. Most
 * settings are cleaned where they are used, since the fields can hold any value.
 */
#include "platform/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/scene.h"

namespace platform {

namespace {

constexpr float kMinDuration = 0.05f;

// Turns negative, infinite and NaN values into 0, so they cannot spread into positions or ages.
float nonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

}  // namespace

std::vector<ParticleSystem*> ParticleSystem::family(bool withChildren) const {
  // A system without an object has no hierarchy to search, so it stands alone.
  if (!withChildren || !gameObject()) return {const_cast<ParticleSystem*>(this)};
  return gameObject()->getComponentsInChildren<ParticleSystem>(true);
}

void ParticleSystem::restart() {
  particles_.clear();
  time_ = 0;
  pendingEmission_ = 0;
  delayLeft_ = nonNegative(startDelay);
  // Reseeding makes each run draw the same sequence of directions for the same seed.
  random_.seed(seed);
}

void ParticleSystem::play(bool withChildren) {
  for (ParticleSystem* s : family(withChildren)) {
    if (s->playing_) continue;
    // A stopped system starts over; a paused one would resume (not modelled).
    if (s->isStopped()) {
      // The restart happens right here, so a pending one must not reset the system again in
      // simulate().
      s->restartPending_ = false;
      s->restart();
    }
    s->playing_ = true;
    s->emitting_ = true;
  }
}

void ParticleSystem::stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  for (ParticleSystem* s : family(withChildren)) {
    s->playing_ = false;
    s->emitting_ = false;
    // Without the clear, existing particles stay and simulate() goes on ageing them.
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) s->particles_.clear();
  }
}

void ParticleSystem::clear(bool withChildren) {
  for (ParticleSystem* s : family(withChildren)) s->particles_.clear();
}

bool ParticleSystem::isAlive(bool withChildren) const {
  for (const ParticleSystem* s : family(withChildren))
    if (s->emitting_ || !s->particles_.empty()) return true;
  return false;
}

void ParticleSystem::emitOne(float age) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  // Braced initialisers are evaluated left to right, which fixes the order of the three draws.
  Vector3 dir{unit(random_), unit(random_), unit(random_)};
  const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  // A vector too short to normalise reliably is replaced by straight up.
  dir = len > 1e-6f ? dir * (1 / len) : Vector3{0, 1, 0};
  Particle p;
  p.velocity = dir * nonNegative(startSpeed);
  p.lifetime = nonNegative(startLifetime);
  p.size = nonNegative(startSize);
  p.age = age;
  // The particle starts at the origin but was born earlier in the step, so it has already
  // travelled for its age.
  p.position = p.velocity * age;
  particles_.push_back(p);
}

void ParticleSystem::simulate(float seconds) {
  if (restartPending_) {
    restartPending_ = false;
    restart();
  }
  const float step = nonNegative(seconds);
  // The particles age whether or not the system still emits.
  for (Particle& p : particles_) {
    p.age += step;
    p.position = p.position + p.velocity * step;
  }
  const auto dead = [](const Particle& p) { return p.age >= p.lifetime; };
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), dead), particles_.end());
  if (!emitting_) {
    if (particles_.empty()) playing_ = false;
    return;
  }
  float dt = step;
  if (delayLeft_ > 0) {
    // The delay may end inside a step: with 0.1 left and a step of 0.25, emission gets the
    // remaining 0.15.
    const float used = std::min(delayLeft_, dt);
    delayLeft_ -= used;
    dt -= used;
    if (dt <= 0) return;
  }
  // The lower bound also keeps the fmod divisor below above zero.
  const float length = std::max(kMinDuration, std::isfinite(duration) ? duration : kMinDuration);
  float emitFor = dt;
  if (!loop && time_ + dt >= length) {
    // Only the time up to the end of the duration emits; the last step may run past it.
    emitFor = std::max(0.0f, length - time_);
    time_ = length;
    emitting_ = false;
  } else {
    time_ = loop ? std::fmod(time_ + dt, length) : time_ + dt;
  }
  // Particles are born evenly over the emitting part of the step and have aged since.
  const float rate = nonNegative(rateOverTime);
  const float before = pendingEmission_;
  pendingEmission_ += rate * emitFor;
  const auto cap = static_cast<std::size_t>(std::max(0, maxParticles));
  const float emitStart = step - dt;  // after the delay
  // Fractions carry over between steps. With rate 10, a step of 0.25 and 0.5 carried in, the total
  // is 3: births fall at 0.05, 0.15 and 0.25, giving ages 0.2, 0.1 and 0. A rate of 0 adds nothing
  // to a remainder below 1, so the division by rate is not reached.
  for (int n = 1; pendingEmission_ >= 1; ++n) {
    pendingEmission_ -= 1;
    // Continues rather than breaks, so births over the cap are used up instead of bursting out
    // once there is room.
    if (particles_.size() >= cap) continue;
    const float bornAt = emitStart + (static_cast<float>(n) - before) / rate;
    emitOne(std::max(0.0f, step - bornAt));
  }
  // In a long step a new particle may already have outlived its lifetime, so the sweep is
  // repeated.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), dead), particles_.end());
  if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::onEnable() {
  if (!playOnAwake) return;
  // From the beginning with the settings of the first step (a template sets them after
  // the component is made).
  restart();
  restartPending_ = true;
  playing_ = true;
  emitting_ = true;
}

void ParticleSystem::onDisable() {
  restartPending_ = false;
  playing_ = false;
  emitting_ = false;
  particles_.clear();
}

void ParticleSystem::update() { simulate(static_cast<float>(engine().time().deltaTime)); }

// Copies the settings but not the particles, clock or play state, so the clone does not continue
// the original's run.
std::shared_ptr<Component> ParticleSystem::clone() const {
  auto copy = std::make_shared<ParticleSystem>();
  copy->setEnabled(enabled());
  copy->duration = duration;
  copy->loop = loop;
  copy->startDelay = startDelay;
  copy->startLifetime = startLifetime;
  copy->startSpeed = startSpeed;
  copy->startSize = startSize;
  copy->rateOverTime = rateOverTime;
  copy->maxParticles = maxParticles;
  copy->playOnAwake = playOnAwake;
  copy->seed = seed;
  return copy;
}

void registerParticleComponents(ComponentFactory& factory) {
  factory.add<ParticleSystem>("ParticleSystem", [](ParticleSystem& s, const ComponentProps& p) {
    s.duration = p.getFloat("duration", s.duration);
    s.loop = p.getBool("loop", s.loop);
    s.startDelay = p.getFloat("startDelay", s.startDelay);
    s.startLifetime = p.getFloat("startLifetime", s.startLifetime);
    s.startSpeed = p.getFloat("startSpeed", s.startSpeed);
    s.startSize = p.getFloat("startSize", s.startSize);
    s.rateOverTime = p.getFloat("rateOverTime", s.rateOverTime);
    s.maxParticles = p.getInt("maxParticles", s.maxParticles);
    s.playOnAwake = p.getBool("playOnAwake", s.playOnAwake);
    // The seed is parsed as a signed int and then converted, so -1 becomes 4294967295.
    s.seed = static_cast<std::uint32_t>(p.getInt("seed", static_cast<int>(s.seed)));
  });
  factory.add<ParticleSystemRenderer>("ParticleSystemRenderer", [](ParticleSystemRenderer& r, const ComponentProps& p) {
    if (p.has("shader")) {
      const std::string name = p.getString("shader");
      std::shared_ptr<Shader> shader = findShader(name);
      if (!shader) throw std::invalid_argument("shader: no shader named '" + name + "'");
      auto material = std::make_shared<Material>(shader);
      // The particle shaders' colour.
      if (p.has("tintColor")) material->setColor("_TintColor", p.getColor("tintColor"));
      r.setSharedMaterial(std::move(material));
    }
    r.sortingOrder = p.getInt("sortingOrder", r.sortingOrder);
    r.sortingLayerName = p.getString("sortingLayerName", r.sortingLayerName);
  });
}

}  // namespace platform
