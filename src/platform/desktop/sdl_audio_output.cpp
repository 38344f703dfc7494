#include "platform/desktop/sdl_audio_output.h"

#include <SDL.h>

#include <stdexcept>
#include <string>

namespace platform {

SdlAudioOutput::SdlAudioOutput(AudioStream& source, AudioFormat wanted) : source_(source), format_(wanted) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    throw std::runtime_error(std::string("no audio device: ") + SDL_GetError());
  SDL_AudioSpec want{};
  want.freq = wanted.sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(wanted.channels);
  want.samples = 1024;
  want.callback = &SdlAudioOutput::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts, so a source that only speaks its own format (the
  // mixer's 48 kHz stereo) plays right on any device.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw std::runtime_error("cannot open the audio device: " + why);
  }
  format_ = {have.freq, have.channels};
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudioOutput::~SdlAudioOutput() {
  // Closing waits for a callback in progress, so the source is free after this.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::callback(void* self, std::uint8_t* stream, int bytes) {
  auto* out = static_cast<SdlAudioOutput*>(self);
  const std::size_t frames =
      static_cast<std::size_t>(bytes) / sizeof(float) / static_cast<std::size_t>(out->format_.channels);
  out->source_.renderAudio(reinterpret_cast<float*>(stream), frames, out->format_);
}

}  // namespace platform
