/*
 * Plays sound by pushing game-thread samples into an SDL queue: Open starts the audio subsystem
 * and an unpaused device, Queue feeds it, and Close undoes whichever of the two steps was reached.
 */
#include "sdl/sdl_audio_device.h"

#include <SDL.h>

#include "sdl/quietstderr.h"

namespace platform {

SdlAudioDevice::~SdlAudioDevice() { Close(); }

bool SdlAudioDevice::Open(uint32_t rate, std::string* error) {
  Close();
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error != nullptr) *error = std::string("SDL audio: ") + SDL_GetError();
    return false;
  }
  // Set before the device is opened, so that the Close on the failure path below also shuts the
  // subsystem down.
  m_initedSubsystem = true;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate);
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 1024;
  want.callback = nullptr;  // queued from the game thread
  SDL_AudioSpec have{};
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev == 0) {
    if (error != nullptr) *error = std::string("SDL audio device: ") + SDL_GetError();
    Close();
    return false;
  }
  m_device = dev;
  m_rate = rate;
  SDL_PauseAudioDevice(dev, 0);
  return true;
}

void SdlAudioDevice::Close() {
  QuietStderr quiet;
  if (m_device != 0) {
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
  }
  if (m_initedSubsystem) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_initedSubsystem = false;
  }
}

void SdlAudioDevice::Queue(const int16_t* samples, std::size_t frames) {
  if (m_device == 0 || frames == 0) return;
  const std::size_t frameBytes = 2 * sizeof(int16_t);
  // Checked before adding: at 48000 Hz the limit is 48000 * 1 * 4 = 192000 bytes, and one last
  // batch may go past it.
  if (SDL_GetQueuedAudioSize(m_device) > static_cast<std::size_t>(m_rate) * kMaxQueuedSeconds * frameBytes) {
    return;
  }
  SDL_QueueAudio(m_device, samples, static_cast<uint32_t>(frames * frameBytes));
}

}  // namespace platform
