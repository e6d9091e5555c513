#include "media/UMovieObjSWFClip.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "common/UErrors.h"
#include "common/UPictureBudget.h"
#include "player/UPlatform.h"

void TMovieObjSWFClip::SetSWFData(std::optional<std::vector<uint8_t>> pDataSWF, int32_t nSizeDataSWF) {
  FbDataInMemory = pDataSWF.has_value();
  FpDataSWF = pDataSWF ? std::move(*pDataSWF) : std::vector<uint8_t>();
  FnSizeDataSWF = nSizeDataSWF;
}

TMovieObjSWFClip::~TMovieObjSWFClip() {
  // The clip's bytes first, then the base. A control still held (the movie
  // closed while the clip was shown) goes with the object: the player may
  // already be gone, so it is not asked to take it back.
  FpDataSWF.clear();
  FpDataSWF.shrink_to_fit();
}

void TMovieObjSWFClip::Activate(int32_t nTarget) {
  if (Active()) return;
  TMovieObjDecoration::Activate(nTarget);
  TPlayerCore* player = PlayerCore();
  if (!player) return;
  FrFlashPlayer = player->ActivateFlashPlayer();
  if (!FrFlashPlayer) return;  // no Flash here: the clip shows transparent

  // The clip's bytes: held in memory, or read from the movie file now.
  std::vector<uint8_t> fromFile;
  const uint8_t* pData = nullptr;
  size_t nSize = 0;
  if (FbDataInMemory) {
    pData = FpDataSWF.data();
    nSize = FpDataSWF.size();
  } else if (FnSizeDataSWF > 0) {
    try {
      fromFile = player->LoadMovieBlock(FnnPosDataSWF, FnSizeDataSWF);
      pData = fromFile.data();
      nSize = fromFile.size();
    } catch (const EReadError&) {
      // The file was cut short or cannot be read any more: transparent clip.
    } catch (const std::bad_alloc&) {
    }
  }

  FrFlashPlayer->SetTop(-Height());
  FrFlashPlayer->SetWidth(Width());
  FrFlashPlayer->SetHeight(Height());
  // The clip's pictures count in the movie's budget.
  std::shared_ptr<TPictureBudget> budget = player->PictureBudget();
  const uint64_t nnLimit = budget ? budget->Limit() : kPictureBudgetBytes;
  FrFlashPlayer->SetPictureBudget(std::move(budget), [player, handle = Handle(), nnLimit] {
    player->Warning("a picture of the Flash clip of object " + std::to_string(handle) +
                    " is left out: the movie's decoded pictures would pass " + std::to_string(nnLimit >> 20) + " MiB");
  });
  // A clip the control cannot use leaves it without a movie: it keeps
  // reporting no frames and the active bitmap stays transparent.
  if (nSize > 0) FrFlashPlayer->PutMovieFromMemory(pData, nSize);
  FrFlashPlayer->GotoFrame(0);
}

void TMovieObjSWFClip::Deactivate() {
  if (!Active()) return;
  TMovieObjDecoration::Deactivate();
  if (TPlayerCore* player = PlayerCore()) player->DeactivateFlashPlayer(std::move(FrFlashPlayer));
  FrFlashPlayer.reset();
}

void TMovieObjSWFClip::AdvanceToFrame(int32_t nFrameIndex) {
  if (!FrFlashPlayer) return;
  FrFlashPlayer->PlayFrame();
  CopyFrameBitmap();
}

void TMovieObjSWFClip::CopyFrameBitmap() {
  if (!FrFlashPlayer) return;
  TGPBitmap* dst = GPBmpActive();
  if (!dst || !dst->IsValid()) return;
  const std::unique_ptr<TGPBitmap> src = FrFlashPlayer->CreateFrameBitmap();
  const int32_t w = dst->GetWidth(), h = dst->GetHeight();
  TBitmapData dd;
  if (dst->LockBits(TGPRect{0, 0, w, h}, ImageLockModeWrite, PixelFormat32bppARGB, dd) != Status::Ok) return;
  // Same size: the rows as they are, alpha included. Another size: a cleared
  // bitmap with the frame at the top-left corner at its own size, cut off at
  // the object's edges. Both are copies of straight-alpha pixels, so nothing
  // is lost to blending.
  const bool bSame = src && src->IsValid() && src->GetWidth() == w && src->GetHeight() == h;
  if (!bSame)
    for (int32_t y = 0; y < h; ++y) std::memset(dd.Scan0 + ptrdiff_t(y) * dd.Stride, 0, size_t(w) * 4);
  if (src && src->IsValid()) {
    const int32_t cw = std::min(w, src->GetWidth()), ch = std::min(h, src->GetHeight());
    TBitmapData sd;
    if (src->LockBits(TGPRect{0, 0, cw, ch}, ImageLockModeRead, PixelFormat32bppARGB, sd) == Status::Ok) {
      for (int32_t y = 0; y < ch; ++y)
        std::memcpy(dd.Scan0 + ptrdiff_t(y) * dd.Stride, sd.Scan0 + ptrdiff_t(y) * sd.Stride, size_t(cw) * 4);
      src->UnlockBits(sd);
    }
  }
  dst->UnlockBits(dd);
}

bool TMovieObjSWFClip::Draw(TGPGraphics& rGPGraphics, int32_t nOffsetX, int32_t nOffsetY) {
  DrawActiveBitmap(rGPGraphics, nOffsetX, nOffsetY);
  return true;
}
