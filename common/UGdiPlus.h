// The drawing layer: bitmaps, drawing contexts, pens, brushes and regions with
// the operations the player draws with, over QImage, QPainter and QRegion.
//
// Pixel layouts seen through LockBits are the movie's: 32-bit ARGB is blue,
// green, red, alpha in memory with straight alpha; 24-bit RGB is blue, green,
// red with rows padded to a multiple of four bytes.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/UGlobal.h"

enum class Status : int32_t {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  WrongState = 8,
};

constexpr int32_t PixelFormat24bppRGB = 0x21808;
constexpr int32_t PixelFormat32bppRGB = 0x22009;
constexpr int32_t PixelFormat32bppARGB = 0x26200A;

constexpr uint32_t ImageLockModeRead = 1;
constexpr uint32_t ImageLockModeWrite = 2;

constexpr int32_t SmoothingModeNone = 3;
constexpr int32_t SmoothingModeAntiAlias = 4;

// Where integer coordinates lie on the pixel grid in smoothed drawing.
// PixelOffsetModeHalf puts them on pixel corners (QPainter's own grid, and the
// layer's default); PixelOffsetModeNone puts them on pixel centres, as the
// original drawing library does by default: a one-pixel line at x = 3 then
// covers exactly column 3, and a smoothed fill of (1, 1, 5, 2) has half-covered
// edge pixels. Without smoothing both grids give the same pixels for integer
// coordinates, so the mode only moves anti-aliased lines, outlines and fills.
constexpr int32_t PixelOffsetModeNone = 3;
constexpr int32_t PixelOffsetModeHalf = 4;

constexpr int32_t LineCapFlat = 0;
constexpr int32_t LineCapSquare = 1;
constexpr int32_t LineCapRound = 2;
constexpr int32_t LineCapTriangle = 3;
constexpr int32_t LineJoinMiter = 0;
constexpr int32_t LineJoinRound = 2;

struct TGPRect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const TGPRect&) const = default;
};

struct TBitmapData {
  uint32_t Width = 0;
  uint32_t Height = 0;
  int32_t Stride = 0;
  int32_t PixelFormat = 0;
  uint8_t* Scan0 = nullptr;
};

// Converts n pixels of 24-bit blue, green, red into 32-bit 0xFFRRGGBB.
void Convert24To32Row(const uint8_t* pSrc, uint32_t* pDst, int32_t n);

// How a picture's alpha is spread, which decides how it is composed.
enum class TAlphaKind {
  Opaque,         // every pixel opaque
  OpaqueOrClear,  // every pixel opaque or fully transparent
  Translucent,    // some pixel in between
};

// A picture as composition reads it: 32-bit rows, premultiplied for a
// translucent picture, straight (and so its own pixels) for the others; no
// pixels for an empty or a 24-bit picture.
struct TComposeView {
  TAlphaKind Kind = TAlphaKind::Opaque;
  const QImage* Pixels = nullptr;
};

class TGPBitmap {
 public:
  // A new bitmap, cleared to transparent black (ARGB) or opaque black (RGB).
  // A size of zero or one that is too large leaves the bitmap empty with a
  // failed status, as the drawing library does.
  TGPBitmap(int32_t nWidth, int32_t nHeight, int32_t nPixelFormat);
  // A 32-bit ARGB bitmap holding a picture that already exists (straight
  // alpha, converted when it is in another format); nothing is cleared.
  explicit TGPBitmap(QImage image);
  ~TGPBitmap();
  // Whether a bitmap of this size can be made at all.
  static bool SizeFits(int32_t nWidth, int32_t nHeight);
  TGPBitmap(const TGPBitmap&) = delete;
  TGPBitmap& operator=(const TGPBitmap&) = delete;

  int32_t GetWidth() const { return FImage.width(); }
  int32_t GetHeight() const { return FImage.height(); }
  int32_t GetPixelFormat() const { return FnPixelFormat; }
  Status GetLastStatus() const { return FnStatus; }
  bool IsValid() const { return !FImage.isNull(); }

  Status LockBits(const TGPRect& rc, uint32_t nMode, int32_t nPixelFormat, TBitmapData& data);
  Status UnlockBits(TBitmapData& data);

  // The pixel at (x, y) as 0xAARRGGBB with straight alpha; 0 outside.
  uint32_t GetPixel(int32_t x, int32_t y) const;

  // The picture itself, for the drawing context and for writing image files.
  // Handing it out for writing counts as a change.
  QImage& Image() {
    Touch();
    return FImage;
  }
  const QImage& Image() const { return FImage; }

  // A number that changes whenever the pixels may have changed: a new value,
  // unique among all bitmaps, at construction, at each drawing context made
  // on it and at each lock for writing. Two looks at a bitmap that see the
  // same number see the same pixels, so the number stands for the contents.
  uint64_t Generation() const { return FnGeneration; }
  void Touch() {
    FnGenerationBefore = FnGeneration;
    FnGeneration = NextGeneration();
    FChanged.clear();
  }
  // What the newest change touched, when its maker knows it to be less than
  // the whole picture: rectangles in the bitmap's coordinates, against the
  // generation before that change. Empty for the whole picture, which is
  // what every change is until NarrowLastChange says otherwise.
  void NarrowLastChange(std::vector<TGPRect> rects) { FChanged = std::move(rects); }
  uint64_t GenerationBefore() const { return FnGenerationBefore; }
  const std::vector<TGPRect>& LastChange() const { return FChanged; }

  // The picture for composition. A translucent picture is premultiplied
  // once for each generation and kept, so a picture that does not change
  // is converted once however often it is composed.
  TComposeView ComposeView() const;

 private:
  static uint64_t NextGeneration();

  QImage FImage;
  int32_t FnPixelFormat;
  Status FnStatus = Status::Ok;
  uint64_t FnGeneration = NextGeneration();
  uint64_t FnGenerationBefore = 0;
  std::vector<TGPRect> FChanged;
  // What ComposeView found for generation FnComposeGeneration.
  mutable uint64_t FnComposeGeneration = 0;
  mutable TAlphaKind FComposeKind = TAlphaKind::Opaque;
  mutable int64_t FnnComposeClear = 0, FnnComposeTranslucent = 0;  // pixels of each alpha kind then
  mutable QImage FPremultiplied;
  // Lock state: a lock in a format other than the storage format goes
  // through a separate buffer that is converted on unlock.
  bool FbLocked = false;
  TGPRect FrcLock;
  uint32_t FnLockMode = 0;
  int32_t FnLockFormat = 0;
  // Kept between locks: a slide bitmap is locked once per slide change, and
  // allocating and clearing a new buffer each time costs more than the copy.
  std::unique_ptr<uint8_t[]> FLockBuffer;
  size_t FnLockBufferSize = 0;
};

class TGPPen {
 public:
  TGPPen(uint32_t clrARGB, float fWidth);
  void SetStartCap(int32_t nCap) { FnStartCap = nCap; }
  void SetEndCap(int32_t nCap) { FnEndCap = nCap; }
  void SetLineJoin(int32_t nJoin) { FnLineJoin = nJoin; }
  uint32_t Color() const { return FclrARGB; }
  float Width() const { return FfWidth; }
  int32_t StartCap() const { return FnStartCap; }
  int32_t EndCap() const { return FnEndCap; }
  QPen ToQPen() const;

 private:
  uint32_t FclrARGB;
  float FfWidth;
  int32_t FnStartCap = LineCapFlat;
  int32_t FnEndCap = LineCapFlat;
  int32_t FnLineJoin = LineJoinMiter;
};

class TGPBrush {
 public:
  virtual ~TGPBrush() = default;
  virtual QBrush ToQBrush() const = 0;
};

class TGPSolidBrush : public TGPBrush {
 public:
  explicit TGPSolidBrush(uint32_t clrARGB) : FclrARGB(clrARGB) {}
  QBrush ToQBrush() const override;

 private:
  uint32_t FclrARGB;
};

// A brush that tiles a bitmap, with its tile origin moved by TranslateTransform.
class TGPTextureBrush : public TGPBrush {
 public:
  explicit TGPTextureBrush(const TGPBitmap& bmp);
  void TranslateTransform(float dx, float dy);
  QBrush ToQBrush() const override;

 private:
  QImage FImage;
  float FfDX = 0;
  float FfDY = 0;
};

// A region for filling and hit testing, built like the window system's
// regions: right and bottom edges are outside.
class TGPRegion {
 public:
  static std::unique_ptr<TGPRegion> CreateRect(int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom);
  static std::unique_ptr<TGPRegion> CreateElliptic(int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom);
  // A polygon filled with the winding rule.
  static std::unique_ptr<TGPRegion> CreatePolygon(const std::vector<TPt>& points);
  // The part of that polygon's region inside (0, 0, nWidth, nHeight), built
  // row by row with the same pixels as CreatePolygon: pixel (x, y) is inside
  // when the point (x, y) has a non-zero winding number, points on a left or
  // top edge counting as inside. Its cost grows with the rows and the edges,
  // not with how far the points reach: points anywhere in the 32-bit range
  // are safe, where the general polygon region fails or takes minutes.
  static std::unique_ptr<TGPRegion> CreatePolygonInRect(const std::vector<TPt>& points, int32_t nWidth,
                                                        int32_t nHeight);

  bool IsVisible(int32_t x, int32_t y) const { return FRegion.contains(QPoint(x, y)); }
  const QRegion& Region() const { return FRegion; }

 private:
  explicit TGPRegion(QRegion region) : FRegion(std::move(region)) {}
  QRegion FRegion;
};

// The outline a smoothed figure is stroked as, for StrokeOutlineOnClear.
enum class TOutlineForm { Ellipse, Rectangle };

// Strokes the outline of the ellipse or rectangle (x, y, w, h) with the pen
// into a 32-bit ARGB picture all of whose pixels the outline can touch are
// transparent, and gives the same pixels as DrawEllipse or DrawRectangle of a
// context with SmoothingModeAntiAlias and PixelOffsetModeNone on that
// picture. It draws in one pass, whatever the size: into the picture's
// memory seen as premultiplied pixels, each new pixel replacing the clear
// one, which the painter does on the calling thread (a smoothed stroke into
// straight pixels converts every span and hands large drawings to its own
// threads); then the pixels inside `within`, which must hold every pixel the
// outline touches, are turned into straight ones by the painter's own
// conversion. False, with nothing drawn, for a pen of one pixel or less
// (the painter's thin-line stroker may touch a pixel twice, which only the
// straight drawing gives right) or a picture in another format.
bool StrokeOutlineOnClear(QImage& image, TOutlineForm form, const TGPPen& pen, int32_t x, int32_t y, int32_t w,
                          int32_t h, const std::vector<TGPRect>& within);

// Sets the pixels of the rectangles (cut to the picture) to 0 in a 32-bit picture.
void ClearRects(QImage& image, const std::vector<TGPRect>& rects);

class TGPGraphics {
 public:
  explicit TGPGraphics(TGPBitmap& bmp);
  // A context on a bitmap's picture already handed out for this change
  // (TGPBitmap::Image), which making the context does not count again.
  explicit TGPGraphics(QImage& image);
  ~TGPGraphics();
  TGPGraphics(const TGPGraphics&) = delete;
  TGPGraphics& operator=(const TGPGraphics&) = delete;

  bool IsValid() const { return FPainter.isActive(); }
  void SetSmoothingMode(int32_t nMode);
  void SetPixelOffsetMode(int32_t nMode) { FnPixelOffsetMode = nMode; }
  void TranslateTransform(float dx, float dy);
  void Clear(uint32_t clrARGB);
  // Sets the pixels of a rectangle (in the bitmap's coordinates, whatever the
  // transform) to the colour; the part outside the bitmap is left out.
  void Clear(uint32_t clrARGB, const TGPRect& rc);

  // A line with the pen's own start and end caps. Equal flat, square or round
  // caps go through the painter's stroker; different caps and triangle caps
  // (a triangle on the end, its apex half the pen width beyond the end point)
  // are outlined here and filled. A line of zero length draws nothing then.
  void DrawLine(const TGPPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void DrawRectangle(const TGPPen& pen, int32_t x, int32_t y, int32_t w, int32_t h);
  void DrawEllipse(const TGPPen& pen, int32_t x, int32_t y, int32_t w, int32_t h);
  void FillRectangle(const TGPBrush& brush, float x, float y, float w, float h);
  void FillRectangle(const TGPBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h);
  void FillEllipse(const TGPBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h);
  void FillRegion(const TGPBrush& brush, const TGPRegion& region);
  void DrawImage(const TGPBitmap& bmp, int32_t x, int32_t y);
  void DrawImage(const TGPBitmap& bmp, const TGPRect& rcDest, int32_t srcX, int32_t srcY, int32_t srcW,
                 int32_t srcH);

  QPainter& Painter() { return FPainter; }

 private:
  friend class TGPGridShift;
  template <class FDraw>
  void InBands(int64_t x, int64_t y, int64_t w, int64_t h, float fPenWidth, FDraw&& draw);
  QPainter FPainter;
  int32_t FnPixelOffsetMode = PixelOffsetModeHalf;
};
