#include "app/USdlAudio.h"

#include <SDL.h>

#include <algorithm>

std::unique_ptr<TSdlAudioDevice> TSdlAudioDevice::Open(std::string& sError) {
  // SDL would otherwise take SIGTERM and SIGINT for a quit event that nobody
  // reads, and the player could not be stopped by them; the window handles them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    sError = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<TSdlAudioDevice> device(new TSdlAudioDevice());
  SDL_AudioSpec want{};
  want.freq = int(kRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &TSdlAudioDevice::Callback;
  want.userdata = device.get();
  SDL_AudioSpec have{};
  device->FnDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device->FnDevice == 0) {
    sError = SDL_GetError();
    device.reset();  // closes nothing, ends the subsystem
    return nullptr;
  }
  return device;
}

TSdlAudioDevice::~TSdlAudioDevice() {
  // Closing waits for a running callback, so the mixer below is never used
  // after this.
  if (FnDevice) SDL_CloseAudioDevice(FnDevice);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void TSdlAudioDevice::PlayingChanged() { ApplyPause(); }

void TSdlAudioDevice::SetHeld(bool bHeld) {
  FbHeld.store(bHeld);
  ApplyPause();
}

void TSdlAudioDevice::ApplyPause() {
  std::lock_guard<std::mutex> lock(FPauseMutex);
  if (FnDevice) SDL_PauseAudioDevice(FnDevice, AnyPlaying() && !FbHeld.load() ? 0 : 1);
}

void TSdlAudioDevice::Callback(void* pUser, uint8_t* pStream, int nLen) {
  auto* device = static_cast<TSdlAudioDevice*>(pUser);
  // Held: silence, and no buffer moves on.
  if (device->FbHeld.load()) {
    std::fill(pStream, pStream + nLen, uint8_t(0));
    return;
  }
  device->Mix(reinterpret_cast<int16_t*>(pStream), uint32_t(nLen / 4), true);
}
