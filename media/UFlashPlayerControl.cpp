#include "media/UFlashPlayerControl.h"

#include <algorithm>
#include <new>

#include "common/UGdiPlus.h"
#include "common/UPictureBudget.h"

TSwfFlashPlayerControl::TSwfFlashPlayerControl(std::string sName)
    : FsName(std::move(sName)), FrPlayer(std::make_unique<TSwfPlayer>()) {}

TSwfFlashPlayerControl::~TSwfFlashPlayerControl() = default;

bool TSwfFlashPlayerControl::PutMovieFromMemory(const uint8_t* pData, size_t nSize) {
  // A fresh renderer each time, so that nothing of an earlier clip (or of a
  // load that failed half way) stays behind.
  FrPlayer = std::make_unique<TSwfPlayer>();
  FrPlayer->SetQuality(FQuality);
  FsLoadError.clear();
  FbOutOfMemory = false;
  try {
    if (!pData || nSize == 0) throw ESwfError("no clip data");
    TSwfLimits limits;
    if (FrPictureBudget) {
      limits.ReservePicture = [budget = FrPictureBudget, leftOut = FOnPictureLeftOut,
                               bWarned = std::make_shared<bool>(false)](size_t nBytes) -> std::shared_ptr<void> {
        auto share = std::make_shared<TPictureShare>(budget, uint64_t(nBytes));
        if (share->Granted()) return share;
        if (!*bWarned && leftOut) leftOut();
        *bWarned = true;
        return nullptr;
      };
    }
    FrPlayer->Load(pData, nSize, limits);
    if (FrPlayer->Loaded()) return true;
    FsLoadError = "the clip could not be loaded";
  } catch (const ESwfError& e) {
    FsLoadError = e.what();
  } catch (const std::bad_alloc&) {
    FsLoadError = "not enough memory for the clip";
    FbOutOfMemory = true;
  } catch (const std::exception& e) {
    // Whatever else a hostile clip provokes, it is a clip that cannot be used.
    FsLoadError = e.what();
  }
  FrPlayer = std::make_unique<TSwfPlayer>();
  return false;
}

void TSwfFlashPlayerControl::SetPictureBudget(std::shared_ptr<TPictureBudget> rBudget, std::function<void()> onLeftOut) {
  FrPictureBudget = std::move(rBudget);
  FOnPictureLeftOut = std::move(onLeftOut);
}

bool TSwfFlashPlayerControl::Loaded() const { return FrPlayer->Loaded(); }

void TSwfFlashPlayerControl::GotoFrame(int32_t nFrameNum) { FrPlayer->GotoFrame(nFrameNum); }
void TSwfFlashPlayerControl::SetQuality(TSwfQuality quality) {
  FQuality = quality;
  FrPlayer->SetQuality(quality);
}

void TSwfFlashPlayerControl::PlayFrame() { FrPlayer->PlayFrame(); }
int32_t TSwfFlashPlayerControl::CurrentFrame() const { return FrPlayer->CurrentFrame(); }
int32_t TSwfFlashPlayerControl::TotalFrames() const { return FrPlayer->TotalFrames(); }

std::vector<std::string> TSwfFlashPlayerControl::Warnings() const { return FrPlayer->Warnings(); }

std::unique_ptr<TGPBitmap> TSwfFlashPlayerControl::CreateFrameBitmap() {
  // A size no bitmap can have, no clip, or a frame that cannot be drawn:
  // the empty or transparent bitmap of the control's size.
  auto blank = [this] { return std::make_unique<TGPBitmap>(FnWidth, FnHeight, PixelFormat32bppARGB); };
  if (!TGPBitmap::SizeFits(FnWidth, FnHeight) || !FrPlayer->Loaded()) return blank();
  QImage frame;
  try {
    frame = FrPlayer->Render(FnWidth, FnHeight);
  } catch (const std::exception&) {
    return blank();
  }
  if (frame.width() != FnWidth || frame.height() != FnHeight) return blank();
  // The renderer's picture itself, shared rather than copied.
  return std::make_unique<TGPBitmap>(std::move(frame));
}
