/*
 * Mixes playing sources into interleaved stereo blocks and offers helpers to save and measure the
 * result. A source joins the engine's mixer in play and leaves it through detach. advanceTo turns
 * the clock into a number of frames, render clears a block and lets each source add to it with
 * mixInto, and the finished block goes to the capture buffer and the feed. A source's position
 * counts frames of its clip, not output frames or seconds.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/asset_bundle.h"
#include "platform/audio_output.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace platform {

// render passes its block to the feed unchanged, so a difference here would play at the wrong
// speed or with mixed-up channels.
static_assert(AudioFeed::kSampleRate == AudioMixer::kSampleRate && AudioFeed::kChannels == AudioMixer::kChannels,
              "the feed carries the mixer's own format");

// ---- AudioSource ----

AudioSource::~AudioSource() { detach(); }

// Copies the settings but not the playback state, so the copy starts stopped, at position 0 and
// not yet known to the mixer.
std::shared_ptr<Component> AudioSource::clone() const {
  auto copy = std::make_shared<AudioSource>();
  copy->clip_ = clip_;
  copy->loop = loop;
  copy->playOnAwake = playOnAwake;
  copy->spatialBlend = spatialBlend;
  copy->mute = mute;
  copy->volume_ = volume_;
  copy->pitch_ = pitch_;
  copy->setEnabled(enabled());
  return copy;
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
  // Stopping comes first because the position is counted in frames of the old clip and means
  // nothing in the new one.
  stop();
  clip_ = std::move(clip);
  position_ = 0;
}

void AudioSource::setVolume(float v) { volume_ = std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f); }
// A pitch of 0 is allowed and holds the position still. A non-finite pitch falls back to 1, while
// a non-finite volume falls back to silence.
void AudioSource::setPitch(float p) { pitch_ = std::clamp(std::isfinite(p) ? p : 1.0f, 0.0f, 3.0f); }

float AudioSource::time() const {
  if (!clip_) return 0;
  return static_cast<float>(position_ / clip_->frequency());
}

// Seconds are clamped to the clip and turned into frames: 0.5 at a frequency of 44100 gives
// position 22050.
void AudioSource::setTime(float seconds) {
  if (!clip_) return;
  const double s = std::clamp(static_cast<double>(std::isfinite(seconds) ? seconds : 0.0f), 0.0,
                              static_cast<double>(clip_->length()));
  position_ = s * clip_->frequency();
}

// Does nothing without a clip or an active, enabled object. On a paused source it resumes from the
// same position.
void AudioSource::play() {
  if (!clip_ || !gameObject() || !isActiveAndEnabled()) return;
  if (playing_ && !paused_) position_ = 0;  // play() on a playing source restarts it
  playing_ = true;
  paused_ = false;
  // Pausing keeps the source registered, so resuming mustn't add it again.
  if (!registered_) {
    engine().audio().add(this);
    registered_ = true;
  }
}

void AudioSource::stop() {
  playing_ = false;
  paused_ = false;
  position_ = 0;
  detach();
}

void AudioSource::pause() {
  if (playing_) paused_ = true;
}

void AudioSource::unPause() { paused_ = false; }

void AudioSource::onEnable() {
  if (playOnAwake && clip_ && !playing_) play();
}
void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { stop(); }

// The mixer holds raw pointers, so stopping, destruction and the end of a clip all come through
// here. The flag makes repeated calls harmless.
void AudioSource::detach() {
  if (!registered_) return;
  registered_ = false;
  if (gameObject()) engine().audio().remove(this);
}

// Creates an object that lives as long as the sound: destroyWhenDone_ makes render destroy it when
// the clip ends. Don't keep the returned pointer past that point.
GameObject* AudioSource::playClipAtPoint(Scene& scene, std::shared_ptr<AudioClip> clip, Vector3 position,
                                         float volume) {
  if (!clip) return nullptr;
  GameObject* go = scene.createObject("One shot audio");
  go->transform().setPosition(position);
  auto* source = go->addComponent<AudioSource>();
  source->playOnAwake = false;
  source->spatialBlend = 1;
  source->setClip(std::move(clip));
  source->setVolume(volume);
  source->destroyWhenDone_ = true;
  source->play();
  return go;
}

// Adds this source's next frames to out, which already holds the other sources. False means it has
// ended and the caller must detach it; a paused source returns true and adds nothing, so it stays
// in the list.
bool AudioSource::mixInto(float* out, std::size_t frames, int rate) {
  if (!clip_ || !playing_) return false;
  if (paused_) return true;
  const int channels = clip_->channels();
  const std::vector<float>* samples = clip_->decoded() ? &clip_->samples() : nullptr;
  const std::size_t clipFrames = samples ? samples->size() / channels : 0;
  // Decoded clips end after their last sample; encoded ones after their announced length.
  const double total =
      samples ? static_cast<double>(clipFrames) : static_cast<double>(clip_->length()) * clip_->frequency();
  // Clip frames per output frame. A clip at 22050 with pitch 1 and an output rate of 44100
  // advances by 0.5, so each clip frame spans two output frames.
  const double step = pitch_ * static_cast<double>(clip_->frequency()) / rate;
  const float gain = mute ? 0.0f : volume_;
  const bool hasSamples = clipFrames > 0;
  auto sampleAt = [&](std::size_t frame, int ch) -> float {
    // Past the end, a loop wraps to its start and a single play holds the last frame. With 10
    // frames and position 9.25, the blend is between frames 9 and 0 in a loop.
    if (frame >= clipFrames) frame = loop ? frame % clipFrames : clipFrames - 1;
    return (*samples)[frame * channels + ch];
  };
  for (std::size_t i = 0; i < frames; ++i) {
    if (position_ >= total) {
      if (!loop || total <= 0) {
        playing_ = false;
        position_ = 0;
        return false;
      }
      // Keeps the overshoot, so the loop stays in time: 10.5 in a clip of 10 goes on at 0.5.
      position_ = std::fmod(position_, total);
    }
    // Muted and undecoded clips skip the mixing, but their position still advances, so they end
    // when they should.
    if (hasSamples && gain > 0) {
      const auto f0 = static_cast<std::size_t>(position_);
      const float frac = static_cast<float>(position_ - static_cast<double>(f0));
      const std::size_t f1 = f0 + 1;
      const float l0 = sampleAt(f0, 0);
      const float l1 = sampleAt(f1 < clipFrames || loop ? f1 : f0, 0);
      const float left = l0 + (l1 - l0) * frac;
      // Mono goes to both sides; channels beyond the second aren't mixed.
      float right = left;
      if (channels >= 2) {
        const float r0 = sampleAt(f0, 1);
        const float r1 = sampleAt(f1 < clipFrames || loop ? f1 : f0, 1);
        right = r0 + (r1 - r0) * frac;
      }
      out[2 * i] += left * gain;
      out[2 * i + 1] += right * gain;
    }
    position_ += step;
    if (position_ >= total && !loop) {
      // Ended exactly here: it no longer plays once this block is out.
      playing_ = false;
      position_ = 0;
      return false;
    }
  }
  return true;
}

// ---- AudioMixer ----

void AudioMixer::add(AudioSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void AudioMixer::remove(AudioSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

// The master volume is applied before capture and feed, so both get what is heard. The sum of the
// sources isn't limited here and may go beyond 1.
void AudioMixer::render(float* out, std::size_t frames) {
  std::memset(out, 0, frames * kChannels * sizeof(float));
  // A copy: a source that ends leaves the list while we walk.
  const std::vector<AudioSource*> sources = sources_;
  for (AudioSource* source : sources) {
    if (!source->mixInto(out, frames, kSampleRate)) {
      source->detach();
      if (source->destroyWhenDone_ && source->gameObject()) source->gameObject()->scene().destroy(source->gameObject());
    }
  }
  if (masterVolume != 1) {
    const float master = std::clamp(masterVolume, 0.0f, 1.0f);
    for (std::size_t i = 0; i < frames * kChannels; ++i) out[i] *= master;
  }
  framesRendered_ += frames;
  if (capturing_) captured_.insert(captured_.end(), out, out + frames * kChannels);
  if (feed_) feed_->write(out, frames);
}

void AudioMixer::advanceTo(double seconds) {
  if (!started_) {
    started_ = true;
    startSeconds_ = seconds;
    return;
  }
  const auto target = static_cast<std::uint64_t>(std::llround((seconds - startSeconds_) * kSampleRate));
  if (target <= framesRendered_) return;
  std::size_t frames = static_cast<std::size_t>(target - framesRendered_);
  std::vector<float> block(frames * kChannels);
  render(block.data(), frames);
}

void AudioMixer::startCapture() {
  captured_.clear();
  capturing_ = true;
}

void AudioMixer::stopCapture() { capturing_ = false; }

// ---- WAV and levels ----

namespace {

// WAV stores numbers with the low byte first: 0x1234 goes out as 0x34, 0x12.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

// Writes a 44 byte header and then 16-bit samples.
std::vector<std::uint8_t> encodeWav(const std::vector<float>& samples, int channels, int rate) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  // The RIFF size leaves out its own 8 bytes of tag and size, hence 36 rather than 44.
  put32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, static_cast<std::uint16_t>(channels));
  put32(out, static_cast<std::uint32_t>(rate));
  put32(out, static_cast<std::uint32_t>(rate * channels * 2));
  put16(out, static_cast<std::uint16_t>(channels * 2));
  put16(out, 16);
  putTag(out, "data");
  put32(out, dataBytes);
  for (float s : samples) {
    // Without the clamp, a loud mix would wrap around in 16 bits. 1.0 becomes 32767 and -1.0
    // becomes -32767.
    const float c = std::clamp(std::isfinite(s) ? s : 0.0f, -1.0f, 1.0f);
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
  }
  return out;
}

// Largest absolute sample of one channel from from up to, but not including, to, both in seconds.
// Bad channels, an empty range or one past the end give 0.
float peakLevel(const std::vector<float>& samples, int channels, int rate, int channel, double from, double to) {
  if (channels <= 0 || channel < 0 || channel >= channels || to <= from) return 0;
  const std::size_t frames = samples.size() / channels;
  const auto a = static_cast<std::size_t>(std::max(0.0, from * rate));
  const auto b = std::min(frames, static_cast<std::size_t>(std::max(0.0, to * rate)));
  float peak = 0;
  for (std::size_t f = a; f < b; ++f) peak = std::max(peak, std::fabs(samples[f * channels + channel]));
  return peak;
}

}  // namespace platform
