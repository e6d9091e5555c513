#include "media/UDirectSndAudio.h"

#include <algorithm>
#include <cstring>

// ---- TDSAudioTimer ----

bool TDSAudioTimer::Startup(uint32_t uDelay, uint32_t uResolution, uintptr_t dwUser, TDSAudioTimerCallback rCallback) {
  Shutdown();
  FuDelay = uDelay;
  FuResolution = uResolution;
  FdwUser = dwUser;
  FrCallback = rCallback;
  if (!FrTimers || !rCallback) return false;
  FdwIDTimer = FrTimers->SetEvent(uDelay, [rCallback, dwUser] { rCallback(dwUser); });
  return FdwIDTimer != 0;
}

void TDSAudioTimer::Shutdown() {
  if (FdwIDTimer == 0) return;
  FrTimers->KillEvent(FdwIDTimer);
  FdwIDTimer = 0;
}

// ---- TDSAudioStream ----

TDSAudioStream::~TDSAudioStream() { Shutdown(); }

void TDSAudioStream::Reset() {
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  FbPaused = FbRewinded = FbLooping = FbReadingDone = false;
  FdwSizeBuffer = 0;
  FnVolume = 0;
  FunBufOffset = 0;
  FnInService = 0;
  FdwSilenceWritten = 0;
  FnStatus = 0;
  FbPlaying = false;
  FbShuttingDown = false;
  FdwTimeStarted = 0;
  FpBufTmp = {};
  FpSamplesBuf = nullptr;
  FnSamplesBufSize = 0;
  FnSamplesBufPos = 0;
  FnnSamplesExternalPosStart = -1;
  FnSamplesExternalPos = 0;
  FpSamplesExternalCacheBuf = {};
  FnSamplesExternalCacheSize = FnSamplesExternalCachePos = FnSamplesExternalCacheAmount = 0;
  FSamplesExternalCacheFill = nullptr;
}

void TDSAudioStream::SamplesReaderSetData(const uint8_t* pBuf, uint32_t nSize, int64_t nnSamplesExternalPos,
                                          TCacheFill fill) {
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  FpSamplesBuf = pBuf;
  FnSamplesBufSize = nSize;
  if (pBuf) {
    FnnSamplesExternalPosStart = -1;
    FSamplesExternalCacheFill = nullptr;
  } else {
    FnnSamplesExternalPosStart = nnSamplesExternalPos;
    FSamplesExternalCacheFill = std::move(fill);
  }
  FnSamplesExternalPos = 0;
}

HRESULT TDSAudioStream::Startup(uint32_t dwSamplesPerSec, uint16_t wBitsPerSample, uint16_t wChannels) {
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  FWVFMTEX = TPcmFormat{dwSamplesPerSec, wBitsPerSample, wChannels};
  FdwSizeBuffer = 2 * FWVFMTEX.AvgBytesPerSec();
  FpDSB.reset();
  TAudioDevice* device = FrDSMgr ? FrDSMgr->FrDevice : nullptr;
  if (!device) return E_NODEVICE;
  FpDSB = device->CreateSoundBuffer(FWVFMTEX, FdwSizeBuffer);
  if (!FpDSB) return E_BADFORMAT;
  // The scratch buffer only for a buffer that exists: a format the device
  // refuses may claim gigabytes a second.
  FpBufTmp.assign(FdwSizeBuffer, 0);
  return S_OK;
}

uint32_t TDSAudioStream::ReadSamples(uint8_t* pDest, uint32_t nBytes) {
  if (FpSamplesBuf) {
    if (FnSamplesBufPos >= FnSamplesBufSize) return 0;
    const uint32_t n = std::min(nBytes, FnSamplesBufSize - FnSamplesBufPos);
    std::memcpy(pDest, FpSamplesBuf + FnSamplesBufPos, n);
    FnSamplesBufPos += n;
    return n;
  }
  auto takeFromCache = [&](uint32_t nWanted, uint8_t* p) {
    const uint32_t n = std::min(nWanted, FnSamplesExternalCacheAmount - FnSamplesExternalCachePos);
    std::memcpy(p, FpSamplesExternalCacheBuf.data() + FnSamplesExternalCachePos, n);
    FnSamplesExternalCachePos += n;
    return n;
  };
  FillExternalCache();
  if (FnSamplesExternalCachePos == FnSamplesExternalCacheAmount) return 0;
  const uint32_t c1 = takeFromCache(nBytes, pDest);
  if (c1 == nBytes) return c1;
  FillExternalCache();
  if (FnSamplesExternalCachePos == FnSamplesExternalCacheAmount) return c1;
  return c1 + takeFromCache(nBytes - c1, pDest + c1);
}

void TDSAudioStream::FillExternalCache() {
  if (FpSamplesExternalCacheBuf.empty()) {
    FnSamplesExternalCacheSize = 4 * FdwSizeBuffer;
    FpSamplesExternalCacheBuf.assign(FnSamplesExternalCacheSize, 0);
  }
  if (FnSamplesExternalCachePos != FnSamplesExternalCacheAmount) return;
  if (FnSamplesExternalPos >= FnSamplesBufSize) return;
  int32_t n = int32_t(std::min(FnSamplesBufSize - FnSamplesExternalPos, FnSamplesExternalCacheSize));
  if (FSamplesExternalCacheFill)
    FSamplesExternalCacheFill(FpSamplesExternalCacheBuf.data(), FnnSamplesExternalPosStart + FnSamplesExternalPos, n);
  else
    n = 0;
  n = std::clamp<int32_t>(n, 0, int32_t(FnSamplesExternalCacheSize));
  FnSamplesExternalPos += uint32_t(n);
  FnSamplesExternalCacheAmount = uint32_t(n);
  FnSamplesExternalCachePos = 0;
  // A read that delivers nothing ends the sound: nothing more is asked of the file.
  if (n == 0) FnSamplesExternalPos = FnSamplesBufSize;
}

uint32_t TDSAudioStream::GetFreeBytes() const {
  uint32_t p = 0;
  if (!FpDSB || !FpDSB->GetCurrentPosition(p)) return 0;
  const uint32_t o = FunBufOffset;
  return o <= p ? p - o : FdwSizeBuffer - o + p;
}

bool TDSAudioStream::FillBuffer(uint32_t nBytes, uint32_t& nWritten, bool bLockService) {
  nWritten = 0;
  if (nBytes == 0 || FbReadingDone || !FpDSB) return true;
  std::unique_lock<std::mutex> service;
  if (bLockService) service = std::unique_lock<std::mutex>(FrDSMgr->FCriticalSectionService);
  TAudioRegion r1, r2;
  if (!FpDSB->Lock(FunBufOffset, nBytes, r1, r2)) return false;
  const uint32_t n = ReadSamples(FpBufTmp.data(), r1.Size + r2.Size);
  if (n > 0) {
    const uint32_t n1 = std::min(n, r1.Size);
    std::memcpy(r1.Data, FpBufTmp.data(), n1);
    if (n > n1) std::memcpy(r2.Data, FpBufTmp.data() + n1, n - n1);
    FunBufOffset = (FunBufOffset + n) % FdwSizeBuffer;
    nWritten = n;
  } else {
    FbReadingDone = true;
  }
  FpDSB->Unlock(r1, r2);
  return true;
}

bool TDSAudioStream::WriteSilence(uint32_t nBytes) {
  if (nBytes == 0 || !FpDSB) return true;
  TAudioRegion r1, r2;
  if (!FpDSB->Lock(FunBufOffset, nBytes, r1, r2)) return false;
  for (const TAudioRegion& r : {r1, r2})
    if (r.Size) std::memset(r.Data, GetSilenceValue(), r.Size);
  FunBufOffset = (FunBufOffset + r1.Size + r2.Size) % FdwSizeBuffer;
  FpDSB->Unlock(r1, r2);
  return true;
}

std::unique_ptr<TDSAudioTimer> TDSAudioStream::TakeTimer() { return std::move(FrTimer); }

HRESULT TDSAudioStream::Rewind() {
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  if (!FpDSB || FbRewinded) return S_OK;
  FnVolume = 0;
  FunBufOffset = 0;
  ResetSamplesReader();
  // A sound read from the file starts again from its first byte too, so a
  // looping stream plays it again rather than silence.
  FnSamplesExternalPos = 0;
  FnSamplesExternalCachePos = FnSamplesExternalCacheAmount = 0;
  const HRESULT hr = FpDSB->SetCurrentPosition(0) ? S_OK : E_FAIL;
  uint32_t n = 0;
  FillBuffer(FdwSizeBuffer, n, false);
  FbRewinded = true;
  return hr;
}

HRESULT TDSAudioStream::Play(int32_t nVolume, bool bLooping) {
  // A timer replaced here is freed after the lock is left: freeing it waits
  // for its running refill, which may be waiting for this lock.
  std::unique_ptr<TDSAudioTimer> replaced;
  {
    std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
    if (!FpDSB) return S_OK;
    if (FbPlaying && !FbPaused) {
      FpDSB->Stop();
      FbPlaying = FbPaused = FbRewinded = FbReadingDone = false;
      replaced = TakeTimer();
    }
    if (!FbRewinded) Rewind();
    FbLooping = bLooping;
    // The volume is set before the buffer starts, so that not even its first
    // samples are heard louder than asked.
    SetVolume(nVolume);
    if (!FpDSB->Play()) return E_FAIL;
    FdwTimeStarted = FrDSMgr && FrDSMgr->FrTimers ? FrDSMgr->FrTimers->TimeMs() : 0;
    if (!FbShuttingDown && FrDSMgr && FrDSMgr->FrTimers) {
      FrTimer = std::make_unique<TDSAudioTimer>(FrDSMgr->FrTimers);
      FrTimer->Startup(FrDSMgr->FnRefillPeriodMs, FrDSMgr->FnRefillPeriodMs, reinterpret_cast<uintptr_t>(this), DSAudioStreamTimerCallback);
    }
    FbPlaying = true;
    FbPaused = false;
  }
  return S_OK;
}

HRESULT TDSAudioStream::Stop(bool bPaused) {
  std::unique_ptr<TDSAudioTimer> timer;
  HRESULT hr;
  {
    std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
    if (!FbPlaying) return S_OK;
    hr = FpDSB && FpDSB->Stop() ? S_OK : E_FAIL;
    FbPlaying = false;
    FbPaused = bPaused;
    timer = TakeTimer();
  }
  return hr;
}

HRESULT TDSAudioStream::StopAndRewind() {
  std::unique_ptr<TDSAudioTimer> timer;
  HRESULT hr;
  {
    std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
    if (!FbPlaying) return S_OK;
    hr = FpDSB && FpDSB->Stop() ? S_OK : E_FAIL;
    FbPlaying = FbPaused = FbRewinded = FbReadingDone = false;
    timer = TakeTimer();
  }
  return hr;
}

HRESULT TDSAudioStream::SetVolume(int32_t nVolume) {
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  if (!FpDSB) return S_OK;
  const int32_t v = ClampAudioVolume(nVolume);
  if (!FpDSB->SetVolume(v)) return E_FAIL;
  FnVolume = v;
  return S_OK;
}

int32_t TDSAudioStream::GetVolume() const {
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  return FnVolume;
}

bool TDSAudioStream::Playing() const {
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  return FbPlaying;
}

HRESULT TDSAudioStream::Shutdown() {
  // The refill timer is stopped before the teardown takes the stream lock:
  // stopping it waits for a refill that is running, and that refill may be
  // waiting for the lock. A refill that comes in now sees the flag and leaves.
  FbShuttingDown = true;
  std::unique_ptr<TDSAudioTimer> timer;
  {
    std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
    timer = TakeTimer();
  }
  timer.reset();
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  const HRESULT hr = Stop(false);
  FpSamplesExternalCacheBuf = {};
  FpBufTmp = {};
  FpDSB.reset();
  return hr;
}

void TDSAudioStream::DSAudioStreamTimerCallback(uintptr_t dwUser) {
  reinterpret_cast<TDSAudioStream*>(dwUser)->ServiceBuffer();
}

bool TDSAudioStream::ServiceBuffer() {
  if (FnStatus.load() != 1 || FbShuttingDown) return false;
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  // A stream stopped while this refill waited for the lock needs none.
  if (FnStatus.load() != 1 || FbShuttingDown || !FbPlaying) return false;
  if (FnInService.exchange(1) == 1) return false;  // a refill is already running
  struct TInService {
    std::atomic<int32_t>& n;
    ~TInService() { n.exchange(0); }
  } inService{FnInService};
  const uint32_t f = GetFreeBytes();
  if (f == 0) return false;
  uint32_t w = 0;
  if (!FillBuffer(f, w, true)) return false;
  if (w < f && FbReadingDone) {
    FdwSilenceWritten += f - w;
    if (!WriteSilence(f - w)) return false;
    if (FdwSilenceWritten >= FdwSizeBuffer) {
      // The ring holds nothing but silence: every sample has been played.
      FdwSilenceWritten = 0;
      if (FbLooping) Play(FnVolume, true);
      else StopAndRewind();
    }
  }
  return true;
}

// ---- TDSAudioStreamManager ----

TDSAudioStreamManager::~TDSAudioStreamManager() {
  StopAll();
  FrListAS.clear();  // each stream shuts itself down
}

bool TDSAudioStreamManager::Startup(TAudioDevice* rDevice, TAudioTimers* rTimers) {
  if (FrDevice || !rDevice || !rTimers) return false;
  FrDevice = rDevice;
  FrTimers = rTimers;
  return true;
}

TDSAudioStream* TDSAudioStreamManager::GetAudioStreamToUse() {
  for (const auto& stream : FrListAS)
    if (!stream->Used()) {
      stream->Reset();
      stream->FnStatus = 1;
      return stream.get();
    }
  FrListAS.push_back(std::make_unique<TDSAudioStream>(this));
  FrListAS.back()->FnStatus = 1;
  return FrListAS.back().get();
}

void TDSAudioStreamManager::StopUsingAudioStream(TDSAudioStream* rAudioStream) {
  if (!rAudioStream) return;
  rAudioStream->Shutdown();
  rAudioStream->FnStatus = 0;
}

void TDSAudioStreamManager::StopAll() {
  for (const auto& stream : FrListAS) stream->Stop(false);
}
