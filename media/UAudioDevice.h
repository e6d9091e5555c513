// The sound device the engine plays through, as a driver, and the periodic
// timers that refill its buffers. Nothing here knows a window system or a
// sound library: a front end hands the engine one device and one timer
// service through its platform.
//
// A driver is a TAudioDevice that hands out TAudioBuffers.
//
// Mandatory operations of a driver:
//   TAudioDevice::CreateSoundBuffer  a stream buffer for a PCM format, or null
//                                    when the format cannot be played
//   TAudioBuffer::Lock / Unlock      one or two regions of the ring (two when
//                                    the range wraps), written between the calls
//   TAudioBuffer::Play / Stop        play the ring round and round, or stop
//                                    where it is
//   TAudioBuffer::GetCurrentPosition / SetCurrentPosition
//                                    the play position, in bytes
// Optional operations (defaults do nothing):
//   TAudioBuffer::SetVolume          without it every buffer plays at full volume
//   TAudioDevice::SetMasterGain / SetMute
//                                    the listener's own volume, over all buffers
//   TAudioDevice::Underruns          how often the device played ring bytes that
//                                    had not been written since it last played them
//
// Drivers: TNullAudioDevice (buffers that are never played, for tests that do
// not listen), the virtual-time mixer of the headless renderer, and the
// desktop player's SDL device; the last two mix through TSoftwareAudioDevice.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TPcmFormat {
  uint32_t SamplesPerSec = 44100;
  uint16_t BitsPerSample = 16;
  uint16_t Channels = 2;

  uint16_t BlockAlign() const { return uint16_t(Channels * (BitsPerSample / 8)); }
  uint32_t AvgBytesPerSec() const { return SamplesPerSec * BlockAlign(); }
};

// A part of a buffer handed out by Lock.
struct TAudioRegion {
  uint8_t* Data = nullptr;
  uint32_t Size = 0;
};

// Volumes are in hundredths of a decibel: 0 is full volume, -10000 silence.
constexpr int32_t kAudioVolumeMin = -10000;
constexpr int32_t kAudioVolumeMax = 0;
int32_t ClampAudioVolume(int64_t nVolume);
// The linear gain of a volume: 10^(v/2000).
double AudioVolumeGain(int32_t nVolume);

class TAudioBuffer {
 public:
  virtual ~TAudioBuffer() = default;
  virtual bool Lock(uint32_t nOffset, uint32_t nBytes, TAudioRegion& r1, TAudioRegion& r2) = 0;
  virtual bool Unlock(const TAudioRegion& r1, const TAudioRegion& r2) = 0;
  virtual bool Play() = 0;
  virtual bool Stop() = 0;
  virtual bool GetCurrentPosition(uint32_t& nPlay) const = 0;
  virtual bool SetCurrentPosition(uint32_t nPos) = 0;
  virtual bool SetVolume(int32_t nVolume) { return true; }
};

class TAudioDevice {
 public:
  virtual ~TAudioDevice() = default;
  // A buffer of nBytes (a whole number of sample frames), filled with the
  // format's silence.
  virtual std::unique_ptr<TAudioBuffer> CreateSoundBuffer(const TPcmFormat& fmt, uint32_t nBytes) = 0;
  virtual void SetMasterGain(double dGain) {}
  virtual void SetMute(bool bMute) {}
  virtual uint64_t Underruns() const { return 0; }
};

// Periodic timers whose callbacks may run on a thread of their own.
class TAudioTimers {
 public:
  virtual ~TAudioTimers() = default;
  // Calls fn every nPeriodMs; the identifier is never 0 (0: no timer).
  virtual uint32_t SetEvent(uint32_t nPeriodMs, std::function<void()> fn) = 0;
  // After it returns the callback does not run again. A callback running on
  // another thread is waited for; from inside its own callback it returns at once.
  virtual void KillEvent(uint32_t nId) = 0;
  // Milliseconds on the clock the timers run on.
  virtual uint32_t TimeMs() const = 0;
};

// Buffers held in memory and mixed in software into 16-bit stereo at 44100 Hz:
// an 8-bit sample u becomes (u - 128) * 256, a mono buffer goes to both
// channels, each buffer is scaled by its volume and the sums saturate.
class TSoftwareAudioDevice : public TAudioDevice {
 public:
  static constexpr uint32_t kRate = 44100;

  TSoftwareAudioDevice();
  ~TSoftwareAudioDevice() override;

  // 1 or 2 channels, 8 or 16 bits, 44100 Hz; anything else gives null.
  std::unique_ptr<TAudioBuffer> CreateSoundBuffer(const TPcmFormat& fmt, uint32_t nBytes) override;
  void SetMasterGain(double dGain) override { FdMasterGain.store(dGain); }
  void SetMute(bool bMute) override { FbMute.store(bMute); }
  uint64_t Underruns() const override { return FnUnderruns.load(); }

  // Mixes nFrames of every playing buffer into pOut (interleaved left,
  // right) and moves their play positions on. With bMaster the master gain
  // and mute apply.
  void Mix(int16_t* pOut, uint32_t nFrames, bool bMaster);
  // Whether any buffer is playing.
  bool AnyPlaying() const;

 protected:
  // Called when the first buffer starts or the last one stops, outside the
  // device's lock, from the thread that started or stopped it.
  virtual void PlayingChanged() {}

 private:
  class TRing;
  friend class TRing;
  void Started(bool bStarted);

  mutable std::mutex FMutex;  // guards every ring's played side and the list
  std::vector<TRing*> FRings;
  int32_t FnPlaying = 0;
  std::vector<int32_t> FAccum;
  std::atomic<double> FdMasterGain{1.0};
  std::atomic<bool> FbMute{false};
  std::atomic<uint64_t> FnUnderruns{0};
};

// Buffers that are accepted and never played: their play positions stay put.
class TNullAudioDevice : public TSoftwareAudioDevice {};

// The refill timers of the desktop player: one thread runs every timer's
// callback, one at a time, on the steady clock.
class TThreadAudioTimers : public TAudioTimers {
 public:
  TThreadAudioTimers();
  ~TThreadAudioTimers() override;

  uint32_t SetEvent(uint32_t nPeriodMs, std::function<void()> fn) override;
  void KillEvent(uint32_t nId) override;
  uint32_t TimeMs() const override;

 private:
  struct Timer {
    std::chrono::steady_clock::time_point Due;
    std::chrono::milliseconds Period;
    std::shared_ptr<std::function<void()>> Fn;
  };
  void Run();

  const std::chrono::steady_clock::time_point FStart;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::map<uint32_t, Timer> FTimers;
  uint32_t FnNextId = 1;
  uint32_t FnRunning = 0;  // the timer whose callback runs now
  bool FbQuit = false;
  std::thread FThread;
};
