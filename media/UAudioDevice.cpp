#include "media/UAudioDevice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

int32_t ClampAudioVolume(int64_t nVolume) {
  return int32_t(std::clamp<int64_t>(nVolume, kAudioVolumeMin, kAudioVolumeMax));
}

double AudioVolumeGain(int32_t nVolume) { return std::pow(10.0, ClampAudioVolume(nVolume) / 2000.0); }

// ---- Software buffers ----

// One ring. The writer (the stream that locked it) writes into a private copy
// of the ring, which Unlock copies into the ring the mixer reads; so the
// mixer, on its own thread, never reads bytes while they are written.
class TSoftwareAudioDevice::TRing : public TAudioBuffer {
 public:
  TRing(TSoftwareAudioDevice& rDevice, const TPcmFormat& fmt, uint32_t nBytes)
      : FrDevice(rDevice),
        FFormat(fmt),
        FnBlockAlign(fmt.BlockAlign()),
        FnSize(nBytes),
        FRing(nBytes, fmt.BitsPerSample == 8 ? 0x80 : 0),
        FStage(FRing),
        FnnWritten(nBytes) {
    std::lock_guard<std::mutex> lock(FrDevice.FMutex);
    FrDevice.FRings.push_back(this);
  }

  ~TRing() override {
    bool bWasPlaying;
    {
      std::lock_guard<std::mutex> lock(FrDevice.FMutex);
      std::erase(FrDevice.FRings, this);
      bWasPlaying = FbPlaying;
    }
    if (bWasPlaying) FrDevice.Started(false);
  }

  bool Lock(uint32_t nOffset, uint32_t nBytes, TAudioRegion& r1, TAudioRegion& r2) override {
    if (nBytes == 0 || nBytes > FnSize || nOffset >= FnSize) return false;
    const uint32_t n1 = std::min(nBytes, FnSize - nOffset);
    r1 = {FStage.data() + nOffset, n1};
    r2 = n1 < nBytes ? TAudioRegion{FStage.data(), nBytes - n1} : TAudioRegion{};
    return true;
  }

  bool Unlock(const TAudioRegion& r1, const TAudioRegion& r2) override {
    if (!InStage(r1) || !InStage(r2)) return false;
    std::lock_guard<std::mutex> lock(FrDevice.FMutex);
    for (const TAudioRegion& r : {r1, r2})
      if (r.Size) std::memcpy(FRing.data() + (r.Data - FStage.data()), r.Data, r.Size);
    // Bytes written ahead of the play position; never more than the ring.
    FnnWritten = std::min(FnnWritten + r1.Size + r2.Size, FnnPlayed + FnSize);
    return true;
  }

  bool Play() override {
    {
      std::lock_guard<std::mutex> lock(FrDevice.FMutex);
      if (FbPlaying) return true;
      FbPlaying = true;
    }
    FrDevice.Started(true);
    return true;
  }

  bool Stop() override {
    {
      std::lock_guard<std::mutex> lock(FrDevice.FMutex);
      if (!FbPlaying) return true;
      FbPlaying = false;
    }
    FrDevice.Started(false);
    return true;
  }

  bool GetCurrentPosition(uint32_t& nPlay) const override {
    std::lock_guard<std::mutex> lock(FrDevice.FMutex);
    nPlay = FnPos;
    return true;
  }

  bool SetCurrentPosition(uint32_t nPos) override {
    if (nPos >= FnSize) return false;
    std::lock_guard<std::mutex> lock(FrDevice.FMutex);
    FnPos = nPos - nPos % FnBlockAlign;
    FnnWritten = FnnPlayed + FnSize;
    return true;
  }

  bool SetVolume(int32_t nVolume) override {
    std::lock_guard<std::mutex> lock(FrDevice.FMutex);
    FnVolume = ClampAudioVolume(nVolume);
    FnGain = int32_t(std::lround(AudioVolumeGain(FnVolume) * 65536.0));
    return true;
  }

  // Adds nFrames from the play position to the stereo sums; the device's
  // lock is held.
  void MixInto(int32_t* pAccum, uint32_t nFrames) {
    if (!FbPlaying) return;
    const uint64_t nBytes = uint64_t(nFrames) * FnBlockAlign;
    if (FnnPlayed + nBytes > FnnWritten) FrDevice.FnUnderruns.fetch_add(1);
    FnnPlayed += nBytes;
    const bool bUnity = FnVolume == 0;
    uint32_t done = 0;
    while (done < nFrames) {
      const uint32_t n = std::min(nFrames - done, (FnSize - FnPos) / FnBlockAlign);
      const uint8_t* p = FRing.data() + FnPos;
      int32_t* out = pAccum + 2 * done;
      if (bUnity) MixSpan<true>(p, out, n);
      else MixSpan<false>(p, out, n);
      done += n;
      FnPos += n * FnBlockAlign;
      if (FnPos >= FnSize) FnPos = 0;
    }
  }

 private:
  bool InStage(const TAudioRegion& r) const {
    if (r.Size == 0) return true;
    return r.Data >= FStage.data() && r.Data + r.Size <= FStage.data() + FnSize;
  }

  // Gains below 1 in 16.16 fixed point, rounded to nearest.
  int32_t Scaled(int32_t s) const { return int32_t((int64_t(s) * FnGain + 0x8000) >> 16); }

  // One span without wrapping, each format and gain its own loop.
  template <bool b16, bool bStereo, bool bUnity>
  void MixSpanAs(const uint8_t* p, int32_t* out, uint32_t n) const {
    constexpr uint32_t kBlock = (b16 ? 2 : 1) * (bStereo ? 2 : 1);
    for (uint32_t i = 0; i < n; ++i, p += kBlock) {
      int32_t l, r;
      if constexpr (b16) {
        // Samples are little-endian, as the machine is (the renderer checks).
        int16_t v[2];
        std::memcpy(v, p, kBlock);
        l = v[0];
        r = bStereo ? v[1] : l;
      } else {
        l = (int32_t(p[0]) - 128) * 256;
        r = bStereo ? (int32_t(p[1]) - 128) * 256 : l;
      }
      if constexpr (!bUnity) {
        l = Scaled(l);
        r = Scaled(r);
      }
      out[2 * i] += l;
      out[2 * i + 1] += r;
    }
  }

  template <bool bUnity>
  void MixSpan(const uint8_t* p, int32_t* out, uint32_t n) const {
    const bool b16 = FFormat.BitsPerSample == 16, bStereo = FFormat.Channels == 2;
    if (b16 && bStereo) MixSpanAs<true, true, bUnity>(p, out, n);
    else if (b16) MixSpanAs<true, false, bUnity>(p, out, n);
    else if (bStereo) MixSpanAs<false, true, bUnity>(p, out, n);
    else MixSpanAs<false, false, bUnity>(p, out, n);
  }

  TSoftwareAudioDevice& FrDevice;
  const TPcmFormat FFormat;
  const uint32_t FnBlockAlign;
  const uint32_t FnSize;
  std::vector<uint8_t> FRing;   // what the mixer plays (device lock)
  std::vector<uint8_t> FStage;  // the writer's copy (the writer's own lock)
  // Under the device lock:
  bool FbPlaying = false;
  uint32_t FnPos = 0;
  int32_t FnVolume = 0;
  int32_t FnGain = 65536;
  uint64_t FnnWritten;     // bytes written since creation, as a running count
  uint64_t FnnPlayed = 0;  // bytes played since creation
};

TSoftwareAudioDevice::TSoftwareAudioDevice() = default;

TSoftwareAudioDevice::~TSoftwareAudioDevice() = default;

std::unique_ptr<TAudioBuffer> TSoftwareAudioDevice::CreateSoundBuffer(const TPcmFormat& fmt, uint32_t nBytes) {
  constexpr uint32_t kMaxBytes = 64u << 20;
  if (fmt.SamplesPerSec != kRate || (fmt.Channels != 1 && fmt.Channels != 2) ||
      (fmt.BitsPerSample != 8 && fmt.BitsPerSample != 16))
    return nullptr;
  if (nBytes == 0 || nBytes > kMaxBytes || nBytes % fmt.BlockAlign() != 0) return nullptr;
  return std::make_unique<TRing>(*this, fmt, nBytes);
}

void TSoftwareAudioDevice::Started(bool bStarted) {
  bool bChanged;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FnPlaying += bStarted ? 1 : -1;
    bChanged = FnPlaying == (bStarted ? 1 : 0);
  }
  if (bChanged) PlayingChanged();
}

bool TSoftwareAudioDevice::AnyPlaying() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FnPlaying > 0;
}

void TSoftwareAudioDevice::Mix(int16_t* pOut, uint32_t nFrames, bool bMaster) {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FnPlaying == 0) {
    std::fill(pOut, pOut + 2 * size_t(nFrames), int16_t(0));
    return;
  }
  FAccum.assign(2 * size_t(nFrames), 0);
  for (TRing* ring : FRings) ring->MixInto(FAccum.data(), nFrames);
  const double dGain = bMaster ? (FbMute.load() ? 0.0 : FdMasterGain.load()) : 1.0;
  if (dGain != 1.0) {
    const int64_t nGain = std::llround(std::clamp(dGain, 0.0, 16.0) * 65536.0);
    for (int32_t& s : FAccum) s = int32_t(std::clamp<int64_t>((s * nGain + 0x8000) >> 16, INT32_MIN, INT32_MAX));
  }
  const int32_t* sum = FAccum.data();
  const size_t n = FAccum.size();
  for (size_t i = 0; i < n; ++i) pOut[i] = int16_t(std::clamp(sum[i], -32768, 32767));
}

// ---- Refill timers on a thread of their own ----

TThreadAudioTimers::TThreadAudioTimers() : FStart(std::chrono::steady_clock::now()), FThread([this] { Run(); }) {}

TThreadAudioTimers::~TThreadAudioTimers() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FbQuit = true;
  }
  FChanged.notify_all();
  FThread.join();
}

uint32_t TThreadAudioTimers::SetEvent(uint32_t nPeriodMs, std::function<void()> fn) {
  const auto period = std::chrono::milliseconds(std::max<uint32_t>(1, nPeriodMs));
  uint32_t id;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    id = FnNextId++;
    if (FnNextId == 0) FnNextId = 1;
    FTimers[id] = Timer{std::chrono::steady_clock::now() + period, period,
                        std::make_shared<std::function<void()>>(std::move(fn))};
  }
  FChanged.notify_all();
  return id;
}

void TThreadAudioTimers::KillEvent(uint32_t nId) {
  std::unique_lock<std::mutex> lock(FMutex);
  FTimers.erase(nId);
  if (std::this_thread::get_id() != FThread.get_id())
    FChanged.wait(lock, [&] { return FnRunning != nId; });
}

uint32_t TThreadAudioTimers::TimeMs() const {
  return uint32_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart).count());
}

void TThreadAudioTimers::Run() {
  std::unique_lock<std::mutex> lock(FMutex);
  while (!FbQuit) {
    auto next = std::min_element(FTimers.begin(), FTimers.end(),
                                 [](const auto& a, const auto& b) { return a.second.Due < b.second.Due; });
    if (next == FTimers.end()) {
      FChanged.wait(lock);
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (next->second.Due > now) {
      // A copy: the timer may be killed while this thread waits.
      const auto due = next->second.Due;
      FChanged.wait_until(lock, due);
      continue;
    }
    // Periods missed while a callback was late are dropped, not caught up.
    Timer& timer = next->second;
    timer.Due += timer.Period;
    if (timer.Due <= now) timer.Due = now + timer.Period;
    const std::shared_ptr<std::function<void()>> fn = timer.Fn;
    FnRunning = next->first;
    lock.unlock();
    (*fn)();
    lock.lock();
    FnRunning = 0;
    FChanged.notify_all();
  }
}
