// Streaming PCM sound: each playing sound gets a stream that owns a device
// buffer of two seconds, plays it as a ring and refills it every 250 ms from
// a periodic timer, either from the whole sound held in memory or, for sounds
// left in the movie file, through a read-ahead cache filled on demand. When
// the samples run out the stream writes silence, and once a whole ring of
// silence has been queued it stops by itself (or starts again when looping).
// One manager per player owns the pool of streams, reused from one sound to
// the next.
//
// Threads and locks: the main thread hands streams out and back and starts
// and stops them; the refill runs on the timer's thread. Locks are taken in
// this order: a stream's own lock, then the manager's service lock (refills
// of different streams never overlap), then, inside the cache fill, the
// loader's file lock. The device's lock is taken last and alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "media/UAudioDevice.h"

// Results of the stream operations.
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = -1;            // the device refused an operation
constexpr HRESULT E_NODEVICE = -2;        // the manager has no device
constexpr HRESULT E_BADFORMAT = -3;       // the device cannot play the format
inline bool Succeeded(HRESULT hr) { return hr >= 0; }

// Fills pBuf with up to nSize bytes read at absolute position nnPos of the
// movie file and sets nSize to the count delivered (0 when nothing could be read).
using TCacheFill = std::function<void(uint8_t* pBuf, int64_t nnPos, int32_t& nSize)>;

using TDSAudioTimerCallback = void (*)(uintptr_t dwUser);

class TDSAudioStreamManager;

// One periodic refill timer.
class TDSAudioTimer {
 public:
  explicit TDSAudioTimer(TAudioTimers* rTimers) : FrTimers(rTimers) {}
  ~TDSAudioTimer() { Shutdown(); }
  TDSAudioTimer(const TDSAudioTimer&) = delete;
  TDSAudioTimer& operator=(const TDSAudioTimer&) = delete;

  bool Startup(uint32_t uDelay, uint32_t uResolution, uintptr_t dwUser, TDSAudioTimerCallback rCallback);
  void Shutdown();

 private:
  TAudioTimers* FrTimers;  // not owned
  uint32_t FuDelay = 0;
  uint32_t FuResolution = 0;
  uintptr_t FdwUser = 0;
  uint32_t FdwIDTimer = 0;
  TDSAudioTimerCallback FrCallback = nullptr;
};

class TDSAudioStream {
 public:
  static constexpr uint32_t kRefillPeriodMs = 250;

  explicit TDSAudioStream(TDSAudioStreamManager* rDSMgr) : FrDSMgr(rDSMgr) {}
  ~TDSAudioStream();
  TDSAudioStream(const TDSAudioStream&) = delete;
  TDSAudioStream& operator=(const TDSAudioStream&) = delete;

  HRESULT Startup(uint32_t dwSamplesPerSec, uint16_t wBitsPerSample, uint16_t wChannels);
  // pBuf: the whole sound in memory (not owned), or null to read nSize bytes
  // from file position nnSamplesExternalPos through fill.
  void SamplesReaderSetData(const uint8_t* pBuf, uint32_t nSize, int64_t nnSamplesExternalPos, TCacheFill fill);
  HRESULT Play(int32_t nVolume, bool bLooping);
  HRESULT Stop(bool bPaused);
  HRESULT StopAndRewind();
  HRESULT Rewind();
  HRESULT SetVolume(int32_t nVolume);
  int32_t GetVolume() const;
  HRESULT Shutdown();

  bool Used() const { return FnStatus.load() != 0; }
  bool Playing() const;
  // One refill; true when it did its work. Public for the timer and tests.
  bool ServiceBuffer();

 private:
  friend class TDSAudioStreamManager;
  static void DSAudioStreamTimerCallback(uintptr_t dwUser);
  void Reset();
  uint32_t ReadSamples(uint8_t* pDest, uint32_t nBytes);
  void FillExternalCache();
  void ResetSamplesReader() { FnSamplesBufPos = 0; }
  uint8_t GetSilenceValue() const { return FWVFMTEX.BitsPerSample == 8 ? 0x80 : 0; }
  uint32_t GetFreeBytes() const;
  bool FillBuffer(uint32_t nBytes, uint32_t& nWritten, bool bLockService);
  bool WriteSilence(uint32_t nBytes);
  std::unique_ptr<TDSAudioTimer> TakeTimer();

  TDSAudioStreamManager* FrDSMgr;
  bool FbPaused = false;
  bool FbRewinded = false;
  bool FbLooping = false;
  bool FbReadingDone = false;
  uint32_t FdwSizeBuffer = 0;
  int32_t FnVolume = 0;
  uint32_t FunBufOffset = 0;
  std::atomic<int32_t> FnInService{0};
  uint32_t FdwSilenceWritten = 0;
  std::atomic<uint8_t> FnStatus{0};
  // Recursive: a refill holds it while it stops or restarts the stream.
  mutable std::recursive_mutex FCriticalSection;
  // Set while the stream is torn down: refills do nothing and no timer starts.
  std::atomic<bool> FbShuttingDown{false};
  bool FbPlaying = false;
  std::unique_ptr<TDSAudioTimer> FrTimer;
  std::unique_ptr<TAudioBuffer> FpDSB;
  TPcmFormat FWVFMTEX;
  uint32_t FdwTimeStarted = 0;
  std::vector<uint8_t> FpBufTmp;
  const uint8_t* FpSamplesBuf = nullptr;  // not owned
  uint32_t FnSamplesBufSize = 0;
  uint32_t FnSamplesBufPos = 0;
  int64_t FnnSamplesExternalPosStart = -1;
  uint32_t FnSamplesExternalPos = 0;
  std::vector<uint8_t> FpSamplesExternalCacheBuf;
  uint32_t FnSamplesExternalCacheSize = 0;
  uint32_t FnSamplesExternalCachePos = 0;
  uint32_t FnSamplesExternalCacheAmount = 0;
  TCacheFill FSamplesExternalCacheFill;
};

class TDSAudioStreamManager {
 public:
  TDSAudioStreamManager() = default;
  ~TDSAudioStreamManager();
  TDSAudioStreamManager(const TDSAudioStreamManager&) = delete;
  TDSAudioStreamManager& operator=(const TDSAudioStreamManager&) = delete;

  // False when already started or when either is missing. Both must outlive
  // the manager.
  bool Startup(TAudioDevice* rDevice, TAudioTimers* rTimers);
  TAudioDevice* Device() const { return FrDevice; }
  TAudioTimers* Timers() const { return FrTimers; }
  // The refill period of streams started from now on (250 ms; tests of the
  // threads shorten it).
  void SetRefillPeriodMs(uint32_t n) { FnRefillPeriodMs = n; }

  TDSAudioStream* GetAudioStreamToUse();
  void StopUsingAudioStream(TDSAudioStream* rAudioStream);
  void StopAll();
  const std::vector<std::unique_ptr<TDSAudioStream>>& ListAS() const { return FrListAS; }

 private:
  friend class TDSAudioStream;
  TAudioDevice* FrDevice = nullptr;  // not owned
  TAudioTimers* FrTimers = nullptr;  // not owned
  uint32_t FnRefillPeriodMs = TDSAudioStream::kRefillPeriodMs;
  std::mutex FCriticalSectionService;
  std::vector<std::unique_ptr<TDSAudioStream>> FrListAS;
};
