#include "canvas/UMovieCanvas.h"

#include <algorithm>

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
  FrGPBmpObjects.reset();
  FrGPBmpSlide.reset();
}

void TMovieCanvas::SetPlayerCore(TPlayerCore* rPlayerCore) {
  FrPlayerCore = rPlayerCore;
  FrPlayer = dynamic_cast<TPlayer*>(rPlayerCore);
}

void TMovieCanvas::CreateLayers() {
  FrGPBmpSlide = std::make_unique<TGPBitmap>(Frc.Width, Frc.Height, PixelFormat32bppRGB);
  FrGPBmpObjects = std::make_unique<TGPBitmap>(Frc.Width, Frc.Height, PixelFormat32bppARGB);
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
  DrawSlidePicture(*player, *rMovieSlide, *FrGPBmpSlide, FrcGP.Width, FrcGP.Height);
}

bool DrawSlidePicture(TPlayer& rPlayer, const TMovieSlide& rSlide, TGPBitmap& rTarget, int32_t nWidth,
                      int32_t nHeight) {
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
  } catch (const EImageError&) {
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
    // Whatever appeared, went or changed damages where it was and where it is.
    for (const TPainted& p : FPainted)
      if (std::find(now.begin(), now.end(), p) == now.end()) rDamage.Add(p.Rc);
    for (const TPainted& p : now)
      if (std::find(FPainted.begin(), FPainted.end(), p) == FPainted.end()) rDamage.Add(p.Rc);
  }
  FPainted = std::move(now);
}

void TMovieCanvas::Show(TGPGraphics& rBackBuf, const TDamage& rDamage) {
  TPlayer* player = Player();
  if (!FrGPBmpSlide || !player) return;
  const bool bPaint = !rDamage.Empty();
  if (!bPaint && !FbShowPending) return;
  {
    // The objects layer is cleared and drawn again only inside the damage;
    // with nothing damaged the objects still record where they lie.
    TGPBitmap none(0, 0, PixelFormat32bppARGB);
    TGPGraphics g(bPaint ? *FrGPBmpObjects : none);
    if (bPaint) {
      QPainter& p = g.Painter();
      p.setClipRegion(rDamage.Region(-Frc.Left, -Frc.Top));
      p.setCompositionMode(QPainter::CompositionMode_Source);
      for (const TRc& rc : rDamage.Rects()) p.fillRect(QRect(rc.Left - Frc.Left, rc.Top - Frc.Top, rc.Width, rc.Height), Qt::transparent);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    g.TranslateTransform(float(-Frc.Left), float(-Frc.Top));
    for (const TObjectRefList* list :
         {&player->ListActiveObjDecorBack(), &player->ListActiveObjDecorSlide(), &player->ListActiveObjDecorFore()})
      for (TMovieObjDecoration* obj : *list)
        if (obj->Active()) obj->Show(g, Frc.Left, Frc.Top);
  }
  FbShowPending = false;
  FnSlideGenerationShown = FrGPBmpSlide->Generation();
  // The slide and the objects over it, rectangle by rectangle.
  for (const TRc& rc : rDamage.Rects()) {
    const QRect movie = QRect(rc.Left, rc.Top, rc.Width, rc.Height) & QRect(Frc.Left, Frc.Top, Frc.Width, Frc.Height);
    if (movie.isEmpty()) continue;
    const TGPRect dst{movie.x(), movie.y(), movie.width(), movie.height()};
    rBackBuf.DrawImage(*FrGPBmpSlide, dst, movie.x() - Frc.Left, movie.y() - Frc.Top, movie.width(), movie.height());
    rBackBuf.DrawImage(*FrGPBmpObjects, dst, movie.x() - Frc.Left, movie.y() - Frc.Top, movie.width(), movie.height());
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
  for (const TObjectRefList* list :
       {&player->ListActiveObjDecorFore(), &player->ListActiveObjDecorSlide(), &player->ListActiveObjDecorBack()}) {
    const bool bSlideList = list == &player->ListActiveObjDecorSlide();
    // Opening or closing a popup changes the lists: walk by index and start
    // the list again after a popup closed.
    for (size_t i = 0; i < list->size(); ++i) {
      auto* rollover = dynamic_cast<TMovieObjRollover*>((*list)[i]);
      if (!rollover || (bSlideList && !player->IsInActiveScope(rollover))) continue;
      TMovieObjPopup* popup = rollover->Popup();
      if (!popup) continue;
      if (rollover->ContainsPosition(pt)) {
        if (!popup->Active()) player->ActivateObject(popup, rollover->Target());
      } else if (player->DeactivateObject(popup)) {
        i = size_t(-1);  // from the first object again
      }
    }
  }
}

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
        answer->SetIndexUnderMouse(TPt{pt.X - answer->RectAbsolute().Left, pt.Y - answer->RectAbsolute().Top});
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
        answer->SetIndexCheck(TPt{pt.X - answer->RectAbsolute().Left, pt.Y - answer->RectAbsolute().Top});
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
