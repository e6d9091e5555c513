#include "canvas/UMovieCanvas.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/UCompose.h"
#include "common/UErrors.h"
#include "common/UPackedImage.h"
#include "loader/UMovieLoader.h"
#include "loader/UMovieTags.h"
#include "model/UMovie.h"
#include "objects/UMovieObjImgKinds.h"
#include "objects/UMovieObjMessage.h"
#include "objects/UMovieObjQuiz.h"
#include "objects/UMovieObjShape.h"
#include "objects/UMovieStopObjectWithScore.h"
#include "player/UPlayer.h"

TMovieCanvas::~TMovieCanvas() {
  FrGPBmpSlide.reset();
}

void TMovieCanvas::SetPlayerCore(TPlayerCore* rPlayerCore) {
  FrPlayerCore = rPlayerCore;
  FrPlayer = dynamic_cast<TPlayer*>(rPlayerCore);
}

void TMovieCanvas::CreateLayers() {
  FrGPBmpSlide = std::make_unique<TGPBitmap>(Frc.Width, Frc.Height, PixelFormat32bppRGB);
  FrcGP = TGPRect{0, 0, Frc.Width, Frc.Height};
}

void TMovieCanvas::ApplySlide(TMovieSlide* rMovieSlide) {
  TPlayer* player = Player();
  if (!rMovieSlide || !player || !player->Movie()) return;
  TMovie* movie = player->Movie();
  // The index of the slide in the movie's list.
  for (int32_t i = 0; i < movie->SlidesCount(); ++i)
    if (movie->GetSlide(i) == rMovieSlide) FnIndexSlideApplied = i;
  if (!FrGPBmpSlide) return;  // nothing to draw into before the first slide starts
  bool bDamaged = false;
  if (!DrawSlidePicture(*player, *rMovieSlide, *FrGPBmpSlide, FrcGP.Width, FrcGP.Height, &bDamaged) && bDamaged)
    player->SlidePictureDamaged(FnIndexSlideApplied);
}

bool DrawSlidePicture(TPlayer& rPlayer, const TMovieSlide& rSlide, TGPBitmap& rTarget, int32_t nWidth,
                      int32_t nHeight, bool* pbDamaged) {
  const TMovie* movie = rPlayer.Movie();
  if (!movie) return false;
  if (rSlide.Kind() == MSK_NoImage) {
    TGPGraphics g(rTarget);
    g.FillRectangle(TGPSolidBrush(ColorOpaque(movie->ColorBk())), 0.0f, 0.0f, float(nWidth), float(nHeight));
    return true;
  }
  if (rSlide.Kind() != MSK_PackedImage) return false;
  try {
    if (rSlide.PosDataPacked() >= 0) {
      if (!rPlayer.MovieLoader()) return false;
      const std::vector<uint8_t> packed = rPlayer.MovieLoader()->LoadBuffer(rSlide.PosDataPacked(), rSlide.SizeDataPacked());
      return ApplyPacked24(rTarget, nWidth, nHeight, packed.data(), packed.size());
    }
    const std::vector<uint8_t>& packed = rSlide.DataPacked();
    return ApplyPacked24(rTarget, nWidth, nHeight, packed.data(), packed.size());
  } catch (const EReadError&) {
    if (pbDamaged) *pbDamaged = true;
  } catch (const EImageError&) {
    if (pbDamaged) *pbDamaged = true;
  }
  return false;
}

void TMovieCanvas::ActivateSlide(bool) {
  if (!FrGPBmpSlide) CreateLayers();
  if (TPlayer* player = Player()) ApplySlide(player->SlideActive());
}

void TMovieCanvas::ActivateObjDecor(TMovieObjDecoration* rObjDecor, int32_t nTarget) { rObjDecor->Activate(nTarget); }

void TMovieCanvas::DeactivateObjDecor(TMovieObjDecoration* rObjDecor) { rObjDecor->Deactivate(); }

std::vector<TMovieCanvas::TPainted> TMovieCanvas::PaintedNow() const {
  std::vector<TPainted> painted;
  TPlayer* player = Player();
  for (const TObjectRefList* list :
       {&player->ListActiveObjDecorBack(), &player->ListActiveObjDecorSlide(), &player->ListActiveObjDecorFore()})
    for (const TMovieObjDecoration* obj : *list)
      if (obj->Active()) {
        const TGPBitmap* bmp = obj->GPBmpActive();
        painted.push_back(TPainted{obj, obj->PaintedRect(Frc.Left, Frc.Top), bmp ? bmp->Generation() : 0});
      }
  return painted;
}

bool TMovieCanvas::AddNarrowedChange(const TPainted& was, const TPainted& is, TDamage& rDamage) {
  const TGPBitmap* bmp = is.Obj->GPBmpActive();
  if (!bmp || was.Rc != is.Rc || bmp->LastChange().empty() || was.Generation != bmp->GenerationBefore() ||
      is.Rc.Width != bmp->GetWidth() || is.Rc.Height != bmp->GetHeight())
    return false;
  for (const TGPRect& r : bmp->LastChange()) {
    // Cut to the picture, then placed where it lies.
    const int32_t l = std::clamp(r.X, 0, is.Rc.Width), t = std::clamp(r.Y, 0, is.Rc.Height);
    const int32_t w = int32_t(std::clamp<int64_t>(int64_t(r.X) + r.Width, 0, is.Rc.Width)) - l;
    const int32_t h = int32_t(std::clamp<int64_t>(int64_t(r.Y) + r.Height, 0, is.Rc.Height)) - t;
    if (w > 0 && h > 0)
      rDamage.Add(TRc{ClampToInt32(int64_t(is.Rc.Left) + l), ClampToInt32(int64_t(is.Rc.Top) + t), w, h});
  }
  return true;
}

void TMovieCanvas::CollectDamage(TDamage& rDamage) {
  TPlayer* player = Player();
  if (!FrGPBmpSlide || !player) return;
  if (FrGPBmpSlide->Generation() != FnSlideGenerationShown) rDamage.Add(Frc);
  std::vector<TPainted> now = PaintedNow();
  if (now == FPainted) return;
  FbShowPending = true;
  // Objects in both lists keep their order unless one was restacked; then
  // everything either list painted is damaged, which is rare and simple.
  std::vector<const TMovieObjDecoration*> keptOld, keptNew;
  for (const TPainted& p : FPainted)
    if (std::any_of(now.begin(), now.end(), [&](const TPainted& q) { return q.Obj == p.Obj; })) keptOld.push_back(p.Obj);
  for (const TPainted& p : now)
    if (std::any_of(FPainted.begin(), FPainted.end(), [&](const TPainted& q) { return q.Obj == p.Obj; }))
      keptNew.push_back(p.Obj);
  if (keptOld != keptNew) {
    for (const TPainted& p : FPainted) rDamage.Add(p.Rc);
    for (const TPainted& p : now) rDamage.Add(p.Rc);
  } else {
    // Whatever appeared, went or changed damages where it was and where it
    // is; a picture whose only change since it was shown says what it
    // touched damages just that.
    std::vector<const TMovieObjDecoration*> narrowed;
    for (const TPainted& p : now) {
      const auto old = std::find_if(FPainted.begin(), FPainted.end(), [&](const TPainted& q) { return q.Obj == p.Obj; });
      if (old != FPainted.end() && *old != p && AddNarrowedChange(*old, p, rDamage)) narrowed.push_back(p.Obj);
    }
    const auto wasNarrowed = [&](const TPainted& p) {
      return std::find(narrowed.begin(), narrowed.end(), p.Obj) != narrowed.end();
    };
    for (const TPainted& p : FPainted)
      if (std::find(now.begin(), now.end(), p) == now.end() && !wasNarrowed(p)) rDamage.Add(p.Rc);
    for (const TPainted& p : now)
      if (std::find(FPainted.begin(), FPainted.end(), p) == FPainted.end() && !wasNarrowed(p)) rDamage.Add(p.Rc);
  }
  FPainted = std::move(now);
}

namespace {

// The part of an object's picture inside the movie area: where it lies in
// the frame, and where that part starts in the picture.
struct TPlaced {
  TComposeView View;
  TRc Rc;
  int32_t SrcX = 0, SrcY = 0;
};

// Rows of the painter's layer drawn at a time.
constexpr int32_t kLayerBandRows = 32;

struct TSpan {
  const TPlaced* Obj;
  int32_t X0, X1;  // frame columns
};

// The objects' spans on row y between columns x0 and x1, in drawing order.
void SpansOnRow(const std::vector<const TPlaced*>& objs, int32_t y, int32_t x0, int32_t x1, std::vector<TSpan>& spans) {
  spans.clear();
  for (const TPlaced* p : objs)
    if (y >= p->Rc.Top && y < p->Rc.Top + p->Rc.Height) {
      const int32_t l = std::max(x0, p->Rc.Left), r = std::min(x1, p->Rc.Left + p->Rc.Width);
      if (l < r) spans.push_back(TSpan{p, l, r});
    }
}

// Whether a translucent object lies over another one somewhere on the row.
// The painter blends such pixels in a layer of straight pixels with 16-bit
// arithmetic of its own, which only the painter gives exactly; every other
// pixel comes out of the layer as one object's pixel, or the slide's, and
// is composed straight into the frame.
bool NeedsLayer(const std::vector<TSpan>& spans) {
  for (size_t j = 1; j < spans.size(); ++j)
    if (spans[j].Obj->View.Kind == TAlphaKind::Translucent)
      for (size_t i = 0; i < j; ++i)
        if (spans[i].X0 < spans[j].X1 && spans[j].X0 < spans[i].X1) return true;
  return false;
}

// Draws the spans straight into the frame row: opaque pictures are copied,
// the others composed over the row as the painter composes a single
// picture's pixels.
void DrawSpans(uint32_t* row, int32_t y, const std::vector<TSpan>& spans) {
  for (const TSpan& sp : spans) {
    const TPlaced& p = *sp.Obj;
    const uint32_t* src = reinterpret_cast<const uint32_t*>(p.View.Pixels->constScanLine(p.SrcY + y - p.Rc.Top)) +
                          p.SrcX + (sp.X0 - p.Rc.Left);
    const int32_t n = sp.X1 - sp.X0;
    switch (p.View.Kind) {
      case TAlphaKind::Opaque: std::memcpy(row + sp.X0, src, size_t(n) * 4); break;
      case TAlphaKind::OpaqueOrClear: BlendRowOpaqueOnly(row + sp.X0, src, n); break;
      case TAlphaKind::Translucent: BlendRowOver(row + sp.X0, src, n); break;
    }
  }
}

}  // namespace

void TMovieCanvas::Show(TGPBitmap& rBackBuf, const TDamage& rDamage) {
  TPlayer* player = Player();
  if (!FrGPBmpSlide || !player) return;
  if (rDamage.Empty() && !FbShowPending) return;
  // Every object records where it lies (for the hit test, and text fields
  // are placed), drawing nothing: what it draws, its active bitmap at its
  // painted rectangle, is composed below.
  {
    TGPBitmap none(0, 0, PixelFormat32bppARGB);
    TGPGraphics g(none);
    for (const TObjectRefList* list :
         {&player->ListActiveObjDecorBack(), &player->ListActiveObjDecorSlide(), &player->ListActiveObjDecorFore()})
      for (TMovieObjDecoration* obj : *list)
        if (obj->Active()) obj->Show(g, Frc.Left, Frc.Top);
  }
  FbShowPending = false;
  FnSlideGenerationShown = FrGPBmpSlide->Generation();
  if (rDamage.Empty()) return;
  QImage& frame = rBackBuf.Image();
  const QImage& slide = std::as_const(*FrGPBmpSlide).Image();  // reading it is no change
  if (frame.format() != QImage::Format_RGB32 || slide.format() != QImage::Format_RGB32) return;
  const TRc area = RcIntersection(Frc, TRc{0, 0, frame.width(), frame.height()});
  const std::vector<TPainted> painted = PaintedNow();
  std::vector<TPlaced> placed;
  for (const TPainted& p : painted) {
    const TGPBitmap* bmp = p.Obj->GPBmpActive();
    if (!bmp) continue;
    const TComposeView view = bmp->ComposeView();
    const TRc cut = RcIntersection(p.Rc, area);
    if (view.Pixels && cut.Width > 0) placed.push_back(TPlaced{view, cut, cut.Left - p.Rc.Left, cut.Top - p.Rc.Top});
  }
  std::vector<TRc> rects;
  for (const TRc& rc : rDamage.Rects())
    if (const TRc cut = RcIntersection(rc, area); cut.Width > 0) rects.push_back(cut);

  // The rows where the painter's layer is needed, over all damaged rectangles.
  std::vector<TSpan> spans;
  std::vector<std::vector<const TPlaced*>> objsOf(rects.size());
  std::vector<bool> layerRow(size_t(frame.height()), false);
  bool bAnyLayerRow = false;
  for (size_t k = 0; k < rects.size(); ++k) {
    const TRc& rc = rects[k];
    for (const TPlaced& p : placed)
      if (RcIntersection(p.Rc, rc).Width > 0) objsOf[k].push_back(&p);
    for (int32_t y = rc.Top; y < rc.Top + rc.Height; ++y) {
      if (layerRow[size_t(y)]) continue;
      SpansOnRow(objsOf[k], y, rc.Left, rc.Left + rc.Width, spans);
      if (NeedsLayer(spans)) layerRow[size_t(y)] = bAnyLayerRow = true;
    }
  }
  if (bAnyLayerRow) {
    // The objects layer, as the painter always made it, in those rows of the
    // damage: cleared, then every object drawn into it in order.
    if (!FrGPBmpObjects) FrGPBmpObjects = std::make_unique<TGPBitmap>(Frc.Width, Frc.Height, PixelFormat32bppARGB);
    TGPGraphics g(*FrGPBmpObjects);
    QPainter& painter = g.Painter();
    const QRegion damage = rDamage.Region(-Frc.Left, -Frc.Top);
    for (int32_t y = 0; y < frame.height();) {
      if (!layerRow[size_t(y)]) {
        ++y;
        continue;
      }
      // A few rows at a time: the painter hands a drawing of many rows to
      // threads of its own, which costs more CPU time than it saves here.
      int32_t end = y;
      while (end < frame.height() && end - y < kLayerBandRows && layerRow[size_t(end)]) ++end;
      const QRegion clip = damage & QRect(0, y - Frc.Top, Frc.Width, end - y);
      y = end;
      if (clip.isEmpty()) continue;
      painter.resetTransform();
      painter.setClipRegion(clip);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      for (const QRect& r : clip) painter.fillRect(r, Qt::transparent);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      g.TranslateTransform(float(-Frc.Left), float(-Frc.Top));
      for (const TPainted& p : painted)
        if (const TGPBitmap* bmp = p.Obj->GPBmpActive(); bmp && p.Rc.Width > 0 && p.Rc.Height > 0)
          g.DrawImage(*bmp, p.Rc.Left, p.Rc.Top);
    }
  }

  // The slide and the objects over it, rectangle by rectangle, row by row.
  for (size_t k = 0; k < rects.size(); ++k) {
    const TRc& rc = rects[k];
    const int32_t x0 = rc.Left, x1 = rc.Left + rc.Width;
    for (int32_t y = rc.Top; y < rc.Top + rc.Height; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(frame.scanLine(y));
      const uint32_t* slideRow = reinterpret_cast<const uint32_t*>(slide.constScanLine(y - Frc.Top)) - Frc.Left;
      std::memcpy(row + x0, slideRow + x0, size_t(rc.Width) * 4);
      if (layerRow[size_t(y)]) {
        const QImage& layer = std::as_const(*FrGPBmpObjects).Image();
        BlendRowStraightOver(row + x0,
                             reinterpret_cast<const uint32_t*>(layer.constScanLine(y - Frc.Top)) + (x0 - Frc.Left),
                             rc.Width);
      } else {
        SpansOnRow(objsOf[k], y, x0, x1, spans);
        DrawSpans(row, y, spans);
      }
    }
  }
}

TMovieObjDecoration* TMovieCanvas::ItemFromPoint(const TPt& pt) const {
  TPlayer* player = Player();
  if (!player) return nullptr;
  for (const TObjectRefList* list :
       {&player->ListActiveObjDecorFore(), &player->ListActiveObjDecorSlide(), &player->ListActiveObjDecorBack()}) {
    TMovieObjDecoration* found = nullptr;
    for (TMovieObjDecoration* obj : *list)
      if (obj->Active() && obj->ContainsPosition(pt) && (!found || obj->ZPos() > found->ZPos())) found = obj;
    if (found) return found;
  }
  return nullptr;
}

void TMovieCanvas::UpdateRollovers(const TPt& pt) {
  TPlayer* player = Player();
  // Each popup is decided once per move: open when any of its rollovers
  // holds the point, else closed. Several rollovers may name one popup, so
  // deciding rollover by rollover would open and close it in turn. The
  // decisions are taken first, in scan order, because opening or closing a
  // popup changes the lists.
  struct TDecision {
    TMovieObjPopup* Popup;
    const TMovieObjRollover* Holder;  // the first rollover holding the point
  };
  std::vector<TDecision> decisions;
  for (const TObjectRefList* list :
       {&player->ListActiveObjDecorFore(), &player->ListActiveObjDecorSlide(), &player->ListActiveObjDecorBack()}) {
    const bool bSlideList = list == &player->ListActiveObjDecorSlide();
    for (TMovieObjDecoration* obj : *list) {
      auto* rollover = dynamic_cast<TMovieObjRollover*>(obj);
      if (!rollover || !rollover->Popup() || (bSlideList && !player->IsInActiveScope(rollover))) continue;
      const bool bHolds = rollover->ContainsPosition(pt);
      auto it = std::find_if(decisions.begin(), decisions.end(),
                             [&](const TDecision& d) { return d.Popup == rollover->Popup(); });
      if (it == decisions.end()) decisions.push_back({rollover->Popup(), bHolds ? rollover : nullptr});
      else if (!it->Holder && bHolds) it->Holder = rollover;
    }
  }
  for (const TDecision& d : decisions) {
    if (!d.Holder) player->DeactivateObject(d.Popup);
    else if (!d.Popup->Active()) player->ActivateObject(d.Popup, d.Holder->Target());
  }
}

namespace {

// A point relative to where an object was drawn. A click arrives where the
// button was released, which may lie anywhere in 32 bits: the mouse was
// last seen over the object, not necessarily there.
TPt PointIn(const TMovieObjDecoration& rObj, const TPt& pt) {
  const TRc& rc = rObj.RectAbsolute();
  return TPt{ClampToInt32(int64_t(pt.X) - rc.Left), ClampToInt32(int64_t(pt.Y) - rc.Top)};
}

}  // namespace

void TMovieCanvas::DoMouseMove(TMovieItem* rMovieItem, const TPt& pt, int32_t& cr) {
  cr = crArrow;
  TPlayer* player = Player();
  if (!player) return;
  UpdateRollovers(pt);
  if (dynamic_cast<TMovieObjHyperlink*>(rMovieItem) || dynamic_cast<TMovieObjPauseButton*>(rMovieItem) ||
      dynamic_cast<TMovieObjQuizButton*>(rMovieItem)) {
    cr = crHandPoint;
  } else if (auto* shape = dynamic_cast<TMovieObjShape*>(rMovieItem)) {
    if (shape->Event() && !shape->Event()->Empty()) cr = crHandPoint;
  } else if (auto* answer = dynamic_cast<TMovieObjQuizAnswer*>(rMovieItem)) {
    if (auto* button = dynamic_cast<TMovieObjQuizButton*>(answer->GetMasterObject())) {
      if (button->QuizType() == MQT_Choice) answer->SetIndexUnderMouse(0);
      else if (button->QuizType() == MQT_Rating)
        answer->SetIndexUnderMouse(PointIn(*answer, pt));
    }
  }
}

void TMovieCanvas::DoMouseOut(TMovieItem* rMovieItem) {
  if (auto* answer = dynamic_cast<TMovieObjQuizAnswer*>(rMovieItem)) answer->SetIndexUnderMouse(-1);
}

namespace {

TMovieObjClickArea* WaitingClickArea(TPlayer& player) {
  for (TMovieObjDecoration* obj : player.ListActiveObjDecorSlide())
    if (auto* area = dynamic_cast<TMovieObjClickArea*>(obj)) return area;
  return nullptr;
}

}  // namespace

void TMovieCanvas::DoMouseClicked(TMovieItem* rMovieItem, TMouseButton Button, const TPt& pt) {
  TPlayer* player = Player();
  if (!player) return;
  TMovieObjClickArea* waiting = WaitingClickArea(*player);
  if (!rMovieItem) {
    if (waiting) player->ShowStopObjectMessage(waiting, false);
  } else if (auto* area = dynamic_cast<TMovieObjClickArea*>(rMovieItem)) {
    player->ShowStopObjectMessage(area, area->IsClickCorrect(Button, MCC_Click));
  } else if (auto* link = dynamic_cast<TMovieObjHyperlink*>(rMovieItem)) {
    player->GoToURL(link->URL());
  } else if (auto* pause = dynamic_cast<TMovieObjPauseButton*>(rMovieItem)) {
    // An empty event leaves the slide's own event active, as for a shape.
    if (pause->Event() && pause->Event()->URLRelated()) player->GoToURL(pause->Event()->URL());
    else if (pause->Event() && !pause->Event()->Empty()) player->ActiveEventSetAndExecute(pause->Event());
    player->GoToFrameOrFinishSlide(pause->FrameLast() + 1);
  } else if (auto* answer = dynamic_cast<TMovieObjQuizAnswer*>(rMovieItem)) {
    if (auto* button = dynamic_cast<TMovieObjQuizButton*>(answer->GetMasterObject())) {
      if (button->QuizType() == MQT_Choice) answer->SetIndexCheck(answer->IndexCheck() == 0 ? -1 : 0);
      else if (button->QuizType() == MQT_Rating)
        answer->SetIndexCheck(PointIn(*answer, pt));
    }
  } else if (auto* button = dynamic_cast<TMovieObjQuizButton*>(rMovieItem)) {
    player->ShowStopObjectMessage(button, button->CheckCorrectness());
  } else if (auto* shape = dynamic_cast<TMovieObjShape*>(rMovieItem)) {
    if (shape->Event() && !shape->Event()->Empty()) {
      player->ActiveEventSetAndExecute(shape->Event());
      const int32_t n = player->GetIndexFrameAfterStopObjects();
      player->GoToFrameOrFinishSlide(n != -1 ? n : shape->FrameLast() + 1);
    }
  }
}

void TMovieCanvas::DoMouseDoubleClicked(TMovieItem* rMovieItem, TMouseButton Button, const TPt& pt) {
  TPlayer* player = Player();
  if (!player) return;
  TMovieObjClickArea* waiting = WaitingClickArea(*player);
  if (auto* area = dynamic_cast<TMovieObjClickArea*>(rMovieItem)) {
    player->ShowStopObjectMessage(area, area->IsClickCorrect(Button, MCC_DoubleClick));
  } else if (!rMovieItem && waiting) {
    player->ShowStopObjectMessage(waiting, false);
  }
}
