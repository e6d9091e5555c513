// The desktop player's sound device: the software mixer played through
// SDL2's audio subsystem. SDL's callback thread mixes; SDL converts when the
// device will not take 44100 Hz 16-bit stereo. The device is paused while no
// buffer plays, so a player waiting at a stop costs nothing for sound.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "media/UAudioDevice.h"

class TSdlAudioDevice : public TSoftwareAudioDevice {
 public:
  ~TSdlAudioDevice() override;

  // The default output device, or null with the reason when none can be opened.
  static std::unique_ptr<TSdlAudioDevice> Open(std::string& sError);

  // Held, the device plays nothing and every buffer keeps its play position
  // (the player's own pause); let go, it plays on from there.
  void SetHeld(bool bHeld);
  bool Held() const { return FbHeld.load(); }

 protected:
  void PlayingChanged() override;

 private:
  TSdlAudioDevice() = default;
  static void Callback(void* pUser, uint8_t* pStream, int nLen);

  void ApplyPause();

  uint32_t FnDevice = 0;
  std::atomic<bool> FbHeld{false};
  std::mutex FPauseMutex;  // orders pause and resume from different threads
};
