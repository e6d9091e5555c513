#include "media/UFlashPlayerControl.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/UGdiPlus.h"
#include "swf/USwfPlayer.h"

TSwfFlashPlayerControl::TSwfFlashPlayerControl(std::string sName)
    : FsName(std::move(sName)), FrPlayer(std::make_unique<TSwfPlayer>()) {}

TSwfFlashPlayerControl::~TSwfFlashPlayerControl() = default;

bool TSwfFlashPlayerControl::PutMovieFromMemory(const uint8_t* pData, size_t nSize) {
  // A fresh renderer each time, so that nothing of an earlier clip (or of a
  // load that failed half way) stays behind.
  FrPlayer = std::make_unique<TSwfPlayer>();
  FsLoadError.clear();
  FbOutOfMemory = false;
  try {
    if (!pData || nSize == 0) throw ESwfError("no clip data");
    FrPlayer->Load(pData, nSize);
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

bool TSwfFlashPlayerControl::Loaded() const { return FrPlayer->Loaded(); }

void TSwfFlashPlayerControl::GotoFrame(int32_t nFrameNum) { FrPlayer->GotoFrame(nFrameNum); }
int32_t TSwfFlashPlayerControl::CurrentFrame() const { return FrPlayer->CurrentFrame(); }
int32_t TSwfFlashPlayerControl::TotalFrames() const { return FrPlayer->TotalFrames(); }

std::vector<std::string> TSwfFlashPlayerControl::Warnings() const { return FrPlayer->Warnings(); }

std::unique_ptr<TGPBitmap> TSwfFlashPlayerControl::CreateFrameBitmap() {
  // The bitmap decides whether the size can be held at all (not positive, or
  // past the decoded-picture limit: empty with a failed status); the renderer
  // is only asked for sizes it can fill.
  auto bmp = std::make_unique<TGPBitmap>(FnWidth, FnHeight, PixelFormat32bppARGB);
  if (!bmp->IsValid() || !FrPlayer->Loaded()) return bmp;
  QImage frame;
  try {
    frame = FrPlayer->Render(FnWidth, FnHeight);
  } catch (const std::exception&) {
    return bmp;  // a frame that cannot be drawn shows transparent
  }
  if (frame.isNull()) return bmp;
  if (frame.format() != QImage::Format_ARGB32) frame = frame.convertToFormat(QImage::Format_ARGB32);
  if (frame.size() == bmp->Image().size()) {
    bmp->Image() = std::move(frame);
    return bmp;
  }
  // A picture of another size than asked: keep the bitmap at the control's
  // size and take the part that overlaps, from the top-left corner.
  QImage& dst = bmp->Image();
  const int w = std::min(dst.width(), frame.width());
  const int h = std::min(dst.height(), frame.height());
  for (int y = 0; y < h; ++y) std::memcpy(dst.scanLine(y), frame.constScanLine(y), size_t(w) * 4);
  return bmp;
}
