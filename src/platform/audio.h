// Sound: audio sources on scene objects and the mixer that turns what they play into PCM.
//
// An AudioSource plays one AudioClip (asset_bundle.h) at a volume and pitch, once or
// looping. The engine's mixer mixes every playing source into 48 kHz stereo floats once a
// frame, after the late updates, for exactly the clock time the frame took (unscaled: sound
// does not slow down with the time scale), so what a run "heard" is deterministic on the
// manual clock. The mixed PCM can be captured and written as a WAV file, and handed to a
// device through an AudioFeed (audio_output.h), whose thread plays the same blocks. Mixing
// itself runs on the main thread inside the frame: the sources never meet the device thread.
//
// Mixing rules: a mono clip goes to both channels, a stereo clip keeps its sides, further
// channels are dropped. Clips at another rate are resampled by linear interpolation; the
// pitch scales the playback rate. Sources add up; the sum is clamped to -1..1 only when
// written as 16-bit WAV. An encoded clip (one that was not decoded) plays as silence for
// its length (clips are decoded when an AudioDecoder service is installed). A source that is disabled, or whose object
// becomes inactive, stops, as in the engine. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math_types.h"

namespace platform {

class AudioClip;
class AudioFeed;
class Scene;

// PCM decoded from an encoded file (WAV, Ogg Vorbis, FLAC, MP3 as the decoder supports).
struct DecodedAudio {
  int frequency = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
};

// A service (platform.h) that decodes encoded clips; an AudioClip made from encoded bytes is
// decoded at once when one is installed.
class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  // nullopt for bytes it cannot read (a damaged or unknown format).
  virtual std::optional<DecodedAudio> decode(const std::vector<std::uint8_t>& bytes) = 0;
};

class AudioSource : public Component {
 public:
  ~AudioSource() override;

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // A new clip stops the source and rewinds it.
  void setClip(std::shared_ptr<AudioClip> clip);

  bool loop = false;
  bool playOnAwake = true;
  // 0 flat (2D) to 1 positional; recorded only, the mixer does not pan.
  float spatialBlend = 0;
  bool mute = false;

  float volume() const { return volume_; }
  void setVolume(float v);  // clamped to 0..1
  float pitch() const { return pitch_; }
  void setPitch(float p);  // clamped to 0..3

  // Playback position in seconds of the clip.
  float time() const;
  void setTime(float seconds);  // clamped to the clip's length
  bool isPlaying() const { return playing_ && !paused_; }

  // From the start of the clip (or from the position set with setTime since the last stop).
  // Nothing without a clip or on an object inactive in the hierarchy.
  void play();
  void stop();
  void pause();
  void unPause();

  // The engine's PlayClipAtPoint: a temporary object "One shot audio" at `position` plays
  // the clip once at `volume` and is destroyed when it ends. Returns that object (null for
  // a null clip).
  static GameObject* playClipAtPoint(Scene& scene, std::shared_ptr<AudioClip> clip, Vector3 position, float volume = 1);

  std::shared_ptr<Component> clone() const override;

  // Mixer side: adds `frames` stereo frames at `rate` into out (interleaved L, R) and
  // advances. Returns false once the clip ended (the source then stops).
  bool mixInto(float* out, std::size_t frames, int rate);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class AudioMixer;
  void detach();

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1;
  float pitch_ = 1;
  double position_ = 0;  // in clip frames
  bool playing_ = false;
  bool paused_ = false;
  bool destroyWhenDone_ = false;
  bool registered_ = false;
};

// The listener: headless it only marks where sound would be heard from.
class AudioListener : public Component {
 public:
  std::shared_ptr<Component> clone() const override { return std::make_shared<AudioListener>(*this); }
};

class AudioMixer {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  AudioMixer() = default;
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // Mixes `frames` frames of every playing source into out (kChannels floats a frame,
  // overwritten) and appends them to the capture when one runs.
  void render(float* out, std::size_t frames);
  // What the engine calls once a frame: renders the frames that bring the mixed total up
  // to `seconds` of clock time since the first call.
  void advanceTo(double seconds);

  // Master volume (the engine's AudioListener.volume), 0..1.
  float masterVolume = 1;

  // Capture: from startCapture() on, every rendered frame is kept.
  void startCapture();
  void stopCapture();
  bool capturing() const { return capturing_; }
  const std::vector<float>& captured() const { return captured_; }

  // Every rendered block also goes to this feed (null: none). The feed must outlive the
  // mixer or be unset first.
  void setFeed(AudioFeed* feed) { feed_ = feed; }
  AudioFeed* feed() const { return feed_; }

  std::size_t playingSources() const { return sources_.size(); }
  std::uint64_t framesRendered() const { return framesRendered_; }

 private:
  friend class AudioSource;
  void add(AudioSource* source);
  void remove(AudioSource* source);

  std::vector<AudioSource*> sources_;
  std::vector<float> captured_;
  bool capturing_ = false;
  AudioFeed* feed_ = nullptr;
  bool started_ = false;
  double startSeconds_ = 0;
  std::uint64_t framesRendered_ = 0;
};

// A 16-bit PCM WAV file of interleaved float samples (clamped to -1..1).
std::vector<std::uint8_t> encodeWav(const std::vector<float>& samples, int channels, int rate);

// Peak absolute sample of one channel between two times (seconds), for checks of what was
// heard; 0 for an empty range.
float peakLevel(const std::vector<float>& samples, int channels, int rate, int channel, double from, double to);

}  // namespace platform
