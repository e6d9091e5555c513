#include "tools/UMovieInfo.h"

#include <cstdio>
#include <exception>
#include <new>

#include "common/UErrors.h"

#include "loader/UMovieTags.h"
#include "media/UMovieObjSWFClip.h"
#include "media/UMovieObjSound.h"
#include "objects/UMovieObjEffects.h"
#include "objects/UMovieObjImgKinds.h"
#include "objects/UMovieObjMessage.h"
#include "objects/UMovieObjMouseCursorInfo.h"
#include "objects/UMovieObjQuiz.h"
#include "objects/UMovieObjShape.h"
#include "objects/UMovieStopObjectWithScore.h"
#include "skin/UPSControls.h"
#include "tools/UJsonWriter.h"

std::unique_ptr<TLoadedMovie> LoadMovieFile(const std::string& sFileName, uint64_t nnPictureBudget) {
  auto loaded = std::make_unique<TLoadedMovie>();
  loaded->Player->SetPictureBudgetLimit(nnPictureBudget);
  loaded->Loader = std::make_unique<TMovieLoader>(loaded->Player.get());
  loaded->Player->SetMovieLoader(loaded->Loader.get());
  TLoadedMovie* target = loaded.get();
  loaded->Loader->OnBaseItemAvailable = [target](TMovieLoader&, std::unique_ptr<TBaseItem> item) {
    TBaseItem* raw = item.get();
    if (dynamic_cast<TMovie*>(raw)) {
      target->Movie.reset(static_cast<TMovie*>(item.release()));
    } else if (dynamic_cast<TPSPanel*>(raw)) {
      target->Panel.reset(static_cast<TPSPanel*>(item.release()));
    } else if (target->Movie) {
      if (dynamic_cast<TMovieSlide*>(raw)) target->Movie->AddSlide(std::unique_ptr<TMovieItem>(static_cast<TMovieItem*>(item.release())));
      else if (dynamic_cast<TMovieCursor*>(raw)) target->Movie->AddCursor(std::unique_ptr<TMovieItem>(static_cast<TMovieItem*>(item.release())));
      else if (dynamic_cast<TMovieChkRadImage*>(raw)) target->Movie->AddChkRadImage(std::unique_ptr<TMovieItem>(static_cast<TMovieItem*>(item.release())));
    }
  };

  loaded->Loader->LoadMovieFromFile(sFileName);
  return loaded;
}

namespace {

void EventJson(TJsonWriter& j, const TMovieEvent* e) {
  if (!e) {
    j.Null();
    return;
  }
  j.BeginObject()
      .Field("ExecuteEarly", e->ExecuteEarly())
      .Field("Action", e->Action())
      .Field("SlideIndex", e->SlideIndex())
      .Field("URL", e->URL())
      .EndObject();
}

template <class T>
void ListJson(TJsonWriter& j, const std::vector<T>& list) {
  j.BeginArray();
  for (const T& v : list) j.Value(v);
  j.EndArray();
}

template <class T>
void OptListJson(TJsonWriter& j, const std::optional<std::vector<T>>& list) {
  if (list) ListJson(j, *list);
  else j.Null();
}

void PackedPointsJson(TJsonWriter& j, const std::vector<uint32_t>& points) {
  j.BeginArray();
  for (uint32_t p : points) {
    const TPt pt = UnpackPoint(p);
    j.BeginArray().Value(pt.X).Value(pt.Y).EndArray();
  }
  j.EndArray();
}

void PointJson(TJsonWriter& j, const TPt& pt) { j.BeginArray().Value(pt.X).Value(pt.Y).EndArray(); }

const char* ObjectClassAndCode(const TMovieObjDecoration* o, int& code) {
  struct Kind {
    int code;
    const char* name;
    bool (*is)(const TMovieObjDecoration*);
  };
#define TV_KIND(c, T) {c, #T, [](const TMovieObjDecoration* p) { return typeid(*p) == typeid(T); }}
  static const Kind kinds[] = {
      TV_KIND(MOT_MouseCursorInfo, TMovieObjMouseCursorInfo),
      TV_KIND(MOT_Note, TMovieObjNote),
      TV_KIND(MOT_Balloon, TMovieObjBalloon),
      TV_KIND(MOT_Picture, TMovieObjPicture),
      TV_KIND(MOT_ClickArea, TMovieObjClickArea),
      TV_KIND(MOT_KeyArea, TMovieObjKeyArea),
      TV_KIND(MOT_SuccessMessage, TMovieObjSuccessMessage),
      TV_KIND(MOT_ErrorMessage, TMovieObjErrorMessage),
      TV_KIND(MOT_Hyperlink, TMovieObjHyperlink),
      TV_KIND(MOT_PauseButton, TMovieObjPauseButton),
      TV_KIND(MOT_TextArea, TMovieObjTextArea),
      TV_KIND(MOT_AtAttractor, TMovieObjAtAttractor),
      TV_KIND(MOT_TextObject, TMovieObjTextObject),
      TV_KIND(MOT_Rubber, TMovieObjRubber),
      TV_KIND(MOT_Teletype, TMovieObjTeletype),
      TV_KIND(MOT_TeletypeStub, TMovieObjTeletypeStub),
      TV_KIND(MOT_QuizQuestion, TMovieObjQuizQuestion),
      TV_KIND(MOT_QuizButton, TMovieObjQuizButton),
      TV_KIND(MOT_QuizAnswer, TMovieObjQuizAnswer),
      TV_KIND(MOT_DDSimulator, TMovieObjDDSimulator),
      TV_KIND(MOT_SWFClip, TMovieObjSWFClip),
      TV_KIND(MOT_Shape, TMovieObjShape),
      TV_KIND(MOT_Rollover, TMovieObjRollover),
      TV_KIND(MOT_Popup, TMovieObjPopup),
      TV_KIND(MOT_QuizRatingHeader, TMovieObjQuizRatingHeader),
      TV_KIND(MOT_QuizTextArea, TMovieObjQuizTextArea),
      TV_KIND(MOT_Sound, TMovieObjSound),
  };
#undef TV_KIND
  for (const Kind& k : kinds)
    if (k.is(o)) {
      code = k.code;
      return k.name;
    }
  code = 0;
  return "TMovieObjDecoration";
}

void StopJson(TJsonWriter& j, const TStopObjectState& s) {
  j.Field("Mode", s.GetMode()).Field("MaxAttempts", s.GetMaxAttempts());
  j.Field("HandleSuccessMessage", s.GetHandleSuccessMessage());
  j.Key("HandlesErrorMessages");
  ListJson(j, s.ListHandlesErrorMessages());
  j.Field("Weight", s.GetWeight());
}

void ObjectJson(TJsonWriter& j, const TMovieObjDecoration* o) {
  int code = 0;
  const char* cls = ObjectClassAndCode(o, code);
  j.BeginObject().Field("code", code).Field("class", cls);
  j.Field("Handle", o->Handle()).Field("ZPos", o->ZPos()).Field("Left", o->Left()).Field("Top", o->Top());
  j.Field("Width", o->Width()).Field("Height", o->Height()).Field("FrameFirst", o->FrameFirst());
  j.Field("CountFrames", o->CountFrames()).Field("HandleScopeMaster", o->HandleScopeMaster());

  auto image = [&](const TMovieObjDecoration* p) {
    j.Field("SizeDataPacked", static_cast<const TMovieObjImgDecoration*>(p)->SizeDataPacked());
  };
  auto master = [&](const IMovieConnectionPartnerObject* p) { j.Field("HandleMasterObject", p->GetHandleMasterObject()); };

  if (auto* p = dynamic_cast<const TMovieObjMouseCursorInfo*>(o)) {
    j.Field("CountFramesEffect", p->CountFramesEffect()).Field("CountFramesWait", p->CountFramesWait());
    j.Field("FrameIndexMovementStart", p->FrameIndexMovementStart());
  } else if (auto* p = dynamic_cast<const TMovieObjClickArea*>(o)) {
    StopJson(j, *p);
    j.Field("MouseButton", p->MouseButton()).Field("ClickCount", p->ClickCount());
  } else if (auto* p = dynamic_cast<const TMovieObjKeyArea*>(o)) {
    StopJson(j, *p);
    j.Field("KeyFlagAlt", p->KeyFlagAlt()).Field("KeyFlagCtrl", p->KeyFlagCtrl());
    j.Field("KeyFlagShift", p->KeyFlagShift()).Field("KeyCode", p->KeyCode());
  } else if (auto* p = dynamic_cast<const TMovieObjTextArea*>(o)) {
    StopJson(j, *p);
    j.Field("Text", p->Text()).Field("CaseSensitive", p->CaseSensitive());
  } else if (auto* p = dynamic_cast<const TMovieObjMessage*>(o)) {
    j.Key("Event");
    EventJson(j, p->Event());
    image(p);
    j.Field("HandleStopObject", p->GetHandleStopObject());
  } else if (auto* p = dynamic_cast<const TMovieObjHyperlink*>(o)) {
    image(p);
    j.Field("URL", p->URL());
  } else if (auto* p = dynamic_cast<const TMovieObjPauseButton*>(o)) {
    j.Key("Event");
    EventJson(j, p->Event());
    j.Field("Mode", p->GetMode());
    image(p);
  } else if (auto* p = dynamic_cast<const TMovieObjAtAttractor*>(o)) {
    j.Field("Direction", p->Direction()).Field("LinesCount", p->LinesCount()).Field("Thickness", p->Thickness());
    j.Field("ColorBase", p->ColorBase()).Field("ColorHighlight", p->ColorHighlight());
  } else if (auto* p = dynamic_cast<const TMovieObjRubber*>(o)) {
    j.Field("FigureForm", p->FigureForm()).Field("Thickness", p->Thickness()).Field("Color", p->Color());
  } else if (auto* p = dynamic_cast<const TMovieObjTeletype*>(o)) {
    j.Field("ColorBk", p->ColorBk()).Field("FramesPerAnimationStep", p->FramesPerAnimationStep());
    j.Key("ListYsOfLines");
    OptListJson(j, p->ListYsOfLines());
    j.Key("ListXsOfMarksOnLines");
    if (const auto& marks = p->ListXsOfMarksOnLines()) {
      j.BeginArray();
      for (const auto& line : *marks) OptListJson(j, line);
      j.EndArray();
    } else {
      j.Null();
    }
  } else if (auto* p = dynamic_cast<const TMovieObjTeletypeStub*>(o)) {
    j.Field("ColorBk", p->ColorBk());
  } else if (auto* p = dynamic_cast<const TMovieObjQuizButton*>(o)) {
    StopJson(j, *p);
    j.Key("HandlesConnectionPartners");
    ListJson(j, p->ListHandlesConnectionPartners());
    image(p);
    j.Field("ChkRadImageIndex", p->ChkRadImageIndex()).Field("ChkRadImageWidth", p->ChkRadImageWidth());
    j.Field("ChkRadImageHeight", p->ChkRadImageHeight()).Field("QuizAnswerKind", p->QuizAnswerKind());
    j.Field("QuizType", p->QuizType());
  } else if (auto* p = dynamic_cast<const TMovieObjQuizAnswer*>(o)) {
    image(p);
    master(p);
    j.Field("Correct", p->Correct());
    j.Key("ChkRadImageLocations");
    PackedPointsJson(j, p->ChkRadImagesLocations());
  } else if (auto* p = dynamic_cast<const TMovieObjQuizTextArea*>(o)) {
    master(p);
    j.Key("Texts");
    ListJson(j, p->Texts());
    j.Field("CaseSensitive", p->CaseSensitive());
  } else if (auto* p = dynamic_cast<const TMovieObjQuizQuestion*>(o)) {
    image(p);
    master(p);
  } else if (auto* p = dynamic_cast<const TMovieObjQuizRatingHeader*>(o)) {
    image(p);
    master(p);
  } else if (auto* p = dynamic_cast<const TMovieObjSWFClip*>(o)) {
    j.Field("SizeDataSWF", p->SizeDataSWF()).Field("PosDataSWF", p->PosDataSWF());
    j.Field("DataInMemory", p->HasDataInMemory());
  } else if (auto* p = dynamic_cast<const TMovieObjSound*>(o)) {
    j.Field("NumChannels", p->NumChannels()).Field("BitsPerSample", p->BitsPerSample());
    j.Field("SizeDataSamples", p->SizeDataSamples()).Field("PosDataSamples", p->PosDataSamples());
    j.Field("DataInMemory", p->HasDataInMemory());
  } else if (auto* p = dynamic_cast<const TMovieObjShape*>(o)) {
    j.Key("Event");
    EventJson(j, p->Event());
    j.Field("FigureForm", p->FigureForm());
    j.Key("ListXsOfBorder");
    OptListJson(j, p->ListXsOfBorder());
    j.Key("ListYsOfBorder");
    OptListJson(j, p->ListYsOfBorder());
    j.Key("Spike1Point1");
    PointJson(j, p->Spike1Point1());
    j.Key("Spike1Point2");
    PointJson(j, p->Spike1Point2());
    j.Key("Spike2Point1");
    PointJson(j, p->Spike2Point1());
    j.Key("Spike2Point2");
    PointJson(j, p->Spike2Point2());
    j.Field("ColorBk", p->ColorBk()).Field("TransparencyBk", p->TransparencyBk());
    j.Field("OutlineVisible", p->OutlineVisible()).Field("ColorOutline", p->ColorOutline());
    j.Field("ThicknessOutline", p->ThicknessOutline());
  } else if (auto* p = dynamic_cast<const TMovieObjRollover*>(o)) {
    j.Field("HandlePopup", p->HandlePopup());
  } else if (auto* p = dynamic_cast<const TMovieObjPopup*>(o)) {
    image(p);
    j.Field("HandleRollover", p->HandleRollover());
  } else if (auto* p = dynamic_cast<const TMovieObjImgDecoration*>(o)) {
    image(p);  // note, balloon, picture, text object, drag-and-drop simulator
  }
  j.EndObject();
}

void ObjectsJson(TJsonWriter& j, const TObjectList& list) {
  j.BeginArray();
  for (const auto& o : list) ObjectJson(j, o.get());
  j.EndArray();
}

void PictureJson(TJsonWriter& j, const TPSPicture* p) {
  if (!p) {
    j.Null();
    return;
  }
  j.BeginObject().Field("Width", p->Width()).Field("Height", p->Height()).Field("SizeDataBitmap", p->SizeDataBitmap()).EndObject();
}

void RcJson(TJsonWriter& j, const TRc& rc) {
  j.BeginObject().Field("Left", rc.Left).Field("Top", rc.Top).Field("Width", rc.Width).Field("Height", rc.Height).EndObject();
}

void ButtonFields(TJsonWriter& j, const TPSBaseButton* b) {
  j.Field("Left", b->Left()).Field("Top", b->Top()).Field("Kind", b->Kind());
  j.Key("ImageUp");
  PictureJson(j, b->ImageUp());
  j.Key("ImageOver");
  PictureJson(j, b->ImageOver());
  j.Key("ImageDown");
  PictureJson(j, b->ImageDown());
}

void SkinItemJson(TJsonWriter& j, const TPSItem* item) {
  j.BeginObject();
  if (auto* b = dynamic_cast<const TPSButton*>(item)) {
    j.Field("class", "TPSButton");
    ButtonFields(j, b);
    j.Key("Hint");
    if (const TPSHint* h = b->Hint()) {
      j.BeginObject().Field("Left", h->Left()).Field("Top", h->Top()).Key("Image");
      PictureJson(j, h->Image());
      j.EndObject();
    } else {
      j.Null();
    }
  } else if (auto* b = dynamic_cast<const TPSDlgButton*>(item)) {
    j.Field("class", "TPSDlgButton");
    ButtonFields(j, b);
  } else if (auto* l = dynamic_cast<const TPSLogo*>(item)) {
    j.Field("class", "TPSLogo").Field("Left", l->Left()).Field("Top", l->Top()).Key("Image");
    PictureJson(j, l->Image());
    j.Field("URL", l->URL());
  } else if (auto* d = dynamic_cast<const TPSDecorator*>(item)) {
    j.Field("class", "TPSDecorator").Field("Left", d->Left()).Field("Top", d->Top()).Key("Image");
    PictureJson(j, d->Image());
  } else if (auto* p = dynamic_cast<const TPSProgressBar*>(item)) {
    j.Field("class", "TPSProgressBar").Field("Left", p->Left()).Field("Top", p->Top());
    j.Field("Right", p->Right()).Field("Bottom", p->Bottom()).Field("Color", p->Color());
    j.Field("Transparency", p->Transparency());
  } else if (auto* s = dynamic_cast<const TPSSlider*>(item)) {
    j.Field("class", "TPSSlider").Field("Left", s->Left()).Field("Top", s->Top());
    j.Field("Right", s->Right()).Field("Bottom", s->Bottom()).Field("Orientation", s->Orientation());
    j.Key("ImageBeginning");
    PictureJson(j, s->ImageBeginning());
    j.Key("ImageCentral");
    PictureJson(j, s->ImageCentral());
    j.Key("ImageEnding");
    PictureJson(j, s->ImageEnding());
    j.Field("GapBeginning", s->GapBeginning()).Field("GapEnding", s->GapEnding());
    j.Key("ImageBar");
    PictureJson(j, s->ImageBar());
  } else if (auto* d = dynamic_cast<const TPSInfoDlg*>(item)) {
    j.Field("class", "TPSInfoDlg").Field("Left", d->Left()).Field("Top", d->Top()).Key("Image");
    PictureJson(j, d->Image());
    j.Field("URL", d->URL()).Key("RectURL");
    RcJson(j, d->RectURL());
    j.Field("EMail", d->EMail()).Key("RectEMail");
    RcJson(j, d->RectEMail());
    j.Key("items").BeginArray();
    for (const auto& it : d->Items()) SkinItemJson(j, it.get());
    j.EndArray();
  } else {
    j.Field("class", "TPSItem");
  }
  j.EndObject();
}

}  // namespace

std::string MovieInfoJson(const TLoadedMovie& loaded) {
  TJsonWriter j;
  const TMovie* m = loaded.Movie.get();
  j.BeginObject().Field("state", MovieLoaderStateName(loaded.Loader->State()));
  j.Key("movie");
  if (m) {
    j.BeginObject()
        .Field("Width", m->Width())
        .Field("Height", m->Height())
        .Field("ColorBk", m->ColorBk())
        .Field("SlidesTotal", m->SlidesTotal())
        .Field("MouseDelayInFrames", m->MouseDelayInFrames())
        .Field("ScoringType", m->ScoringType())
        .Field("ScoringWeightSuccess", m->ScoringWeightSuccess())
        .Field("ScoringWeightTotal", m->ScoringWeightTotal())
        .Field("StrScoringTitle", m->StrScoringTitle)
        .Field("StrScoringButton", m->StrScoringButton)
        .Field("StrScoringTestResult", m->StrScoringTestResult)
        .Field("StrScoringPassed", m->StrScoringPassed)
        .Field("StrScoringFailed", m->StrScoringFailed)
        .Field("StrScoringScore", m->StrScoringScore)
        .Field("StrScoringTotalTimeSpent", m->StrScoringTotalTimeSpent)
        .Field("DataSize", loaded.Loader->DataSize())
        .Field("SlidesCount", m->SlidesCount())
        .EndObject();
  } else {
    j.Null();
  }

  j.Key("slides").BeginArray();
  if (m)
    for (const auto& s : m->ListSlides()) {
      j.BeginObject()
          .Field("Kind", s->Kind())
          .Field("SizeDataPacked", s->SizeDataPacked())
          .Field("PosDataPacked", s->PosDataPacked())
          .Field("CountFrames", s->CountFrames())
          .Field("CursorIndex", s->CursorIndex())
          .Field("CursorPosX", s->CursorPosX())
          .Field("CursorPosY", s->CursorPosY());
      j.Key("ListCursorPath");
      if (s->ListCursorPath()) PackedPointsJson(j, *s->ListCursorPath());
      else j.Null();
      j.Field("MouseClickType", s->MouseClickType());
      j.Key("Event");
      EventJson(j, s->Event());
      j.Key("objects");
      ObjectsJson(j, s->ListObjects());
      j.EndObject();
    }
  j.EndArray();

  j.Key("fore");
  if (m) ObjectsJson(j, m->ListObjectsFore());
  else j.BeginArray().EndArray();
  j.Key("back");
  if (m) ObjectsJson(j, m->ListObjectsBack());
  else j.BeginArray().EndArray();

  j.Key("cursors").BeginArray();
  if (m)
    for (const auto& c : m->ListCursors())
      j.BeginObject()
          .Field("Width", c->Width())
          .Field("Height", c->Height())
          .Field("HotspotX", c->HotspotX())
          .Field("HotspotY", c->HotspotY())
          .EndObject();
  j.EndArray();
  j.Key("chkrad").BeginArray();
  if (m)
    for (const auto& c : m->ListChkRadImages())
      j.BeginObject().Field("Width", c->Width()).Field("Height", c->Height()).EndObject();
  j.EndArray();

  j.Key("skin");
  if (const TPSPanel* p = loaded.Panel.get()) {
    j.BeginObject()
        .Field("PanelViewKind", p->PanelViewKind())
        .Field("PanelSize", p->PanelSize())
        .Field("HintDelay", p->HintDelay());
    j.Key("ImageBk");
    PictureJson(j, p->ImageBk());
    j.Key("items").BeginArray();
    for (const auto& it : p->Items()) SkinItemJson(j, it.get());
    j.EndArray().EndObject();
  } else {
    j.Null();
  }

  j.Key("warnings");
  ListJson(j, loaded.Loader->Warnings());
  j.EndObject();
  return j.Str();
}

std::string WhyLoadingFailed() {
  try {
    throw;
  } catch (const EFOpenError& e) {
    return e.what();
  } catch (const EReadError& e) {
    return std::string("damaged movie: ") + e.what();
  } catch (const EImageError& e) {
    return std::string("damaged movie: ") + e.what();
  } catch (const std::bad_alloc&) {
    return "not enough memory to load the movie";
  } catch (const std::exception& e) {
    return e.what();
  }
}
