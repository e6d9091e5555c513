#include "tools/UMovieExtract.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "common/UErrors.h"
#include "common/UInflate.h"
#include "common/UPictureBudget.h"
#include "common/UTextEscape.h"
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
#include "tools/UMediaFiles.h"
#include "tools/UMovieInfo.h"
#include "tools/UMovieWriter.h"
#include "tools/USourceNames.h"

namespace tvsrc {

namespace {

namespace fs = std::filesystem;

// An ordered JSON value, written indented for people to read and edit.
struct TJ {
  enum TKind { Null, Bool, Int, Str, Arr, Obj } Kind = Null;
  bool B = false;
  int64_t I = 0;
  std::string S;
  std::vector<TJ> A;
  std::vector<std::pair<std::string, TJ>> O;

  TJ() = default;
  TJ(int64_t v) : Kind(Int), I(v) {}
  TJ(int32_t v) : Kind(Int), I(v) {}
  TJ(uint32_t v) : Kind(Int), I(v) {}
  TJ(bool v) : Kind(Bool), B(v) {}
  TJ(std::string v) : Kind(Str), S(std::move(v)) {}
  TJ(const char* v) : Kind(Str), S(v) {}
  static TJ Object() {
    TJ j;
    j.Kind = Obj;
    return j;
  }
  static TJ Array() {
    TJ j;
    j.Kind = Arr;
    return j;
  }
  TJ& Set(const char* sKey, TJ v) {
    O.emplace_back(sKey, std::move(v));
    return *this;
  }
  TJ& Push(TJ v) {
    A.push_back(std::move(v));
    return *this;
  }

  bool Scalar() const { return Kind != Arr && Kind != Obj; }
  // Lists of numbers, and short lists of points, stay on one line.
  bool Inline() const {
    if (Kind == Obj) return O.empty();
    if (Kind != Arr) return true;
    size_t nNumbers = 0;
    bool bNested = false;
    for (const TJ& e : A) {
      if (e.Kind == Arr) {
        bNested = true;
        for (const TJ& x : e.A)
          if (!x.Scalar() || x.Kind == Str) return false;
        nNumbers += e.A.size();
      } else if (!e.Scalar() || e.Kind == Str) {
        return false;
      } else {
        ++nNumbers;
      }
    }
    return !bNested || nNumbers <= kInlineNumbers;
  }
  static constexpr size_t kInlineNumbers = 16;
  static constexpr size_t kPointsPerLine = 8;

  void Write(std::string& out, int indent) const {
    switch (Kind) {
      case Null:
        out += "null";
        return;
      case Bool:
        out += B ? "true" : "false";
        return;
      case Int:
        out += std::to_string(I);
        return;
      case Str: {
        TJsonWriter w;
        w.Value(S);
        out += w.Str();
        return;
      }
      case Arr: {
        if (Inline()) {
          out += "[";
          for (size_t i = 0; i < A.size(); ++i) {
            if (i) out += ", ";
            A[i].Write(out, indent);
          }
          out += "]";
          return;
        }
        // Long lists of points go a few to a line.
        const size_t nPerLine = A.front().Inline() && A.front().Kind == Arr ? kPointsPerLine : 1;
        out += "[\n";
        for (size_t i = 0; i < A.size(); ++i) {
          if (i % nPerLine == 0) out += std::string(size_t(indent + 2), ' ');
          A[i].Write(out, indent + 2);
          out += i + 1 == A.size() ? "\n" : (i + 1) % nPerLine == 0 ? ",\n" : ", ";
        }
        out += std::string(size_t(indent), ' ') + "]";
        return;
      }
      case Obj: {
        if (O.empty()) {
          out += "{}";
          return;
        }
        out += "{\n";
        for (size_t i = 0; i < O.size(); ++i) {
          out += std::string(size_t(indent + 2), ' ');
          TJ(O[i].first).Write(out, 0);
          out += ": ";
          O[i].second.Write(out, indent + 2);
          out += i + 1 < O.size() ? ",\n" : "\n";
        }
        out += std::string(size_t(indent), ' ') + "}";
        return;
      }
    }
  }
};

TJ Pair(int64_t a, int64_t b) { return TJ::Array().Push(a).Push(b); }

std::string ColorText(uint32_t c) {
  char buf[16];
  if (c > 0xFFFFFF)
    std::snprintf(buf, sizeof buf, "#%08X", c);
  else
    std::snprintf(buf, sizeof buf, "#%06X", c);
  return buf;
}

std::string Num(int64_t n, int width) {
  std::string s = std::to_string(n);
  return s.size() < size_t(width) ? std::string(size_t(width) - s.size(), '0') + s : s;
}

// The pixels of a packed block when it decodes to exactly nExpected bytes
// (a clean block); otherwise nothing, and the block goes out raw.
std::optional<Bytes> InflateExactly(const Bytes& packed, uint64_t nExpected) {
  if (nExpected == 0 || nExpected > kMaxDecodedImageBytes || packed.empty()) return std::nullopt;
  Bytes out(size_t(nExpected) + 1);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = uInt(packed.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int ret = inflate(&z, Z_FINISH);
  const uint64_t nOut = z.total_out;
  const bool bWhole = z.avail_in == 0;
  inflateEnd(&z);
  if (ret != Z_STREAM_END || nOut != nExpected || !bWhole) return std::nullopt;
  out.resize(size_t(nExpected));
  return out;
}

// The path of a file extract makes in its folder. Its writer replaces a link
// already there under that name with the new file, so that writing never
// follows it out of the folder.
std::string OwnFile(const fs::path& dir, const std::string& sName) { return (dir / sName).string(); }

// The movie loaded as LoadMovieFile loads it, as the player receives it,
// and how many slides had arrived when the skin it keeps did: a skin after
// the first slide takes no part in the window's layout, and the source must
// say so to give that movie back.
std::unique_ptr<TLoadedMovie> LoadNotingSkinPlace(const std::string& sMovie, size_t& nSlidesBeforeSkin) {
  auto loaded = std::make_unique<TLoadedMovie>();
  loaded->Player->SetPictureBudgetLimit(kPictureBudgetBytes);
  loaded->Loader = std::make_unique<TMovieLoader>(loaded->Player.get());
  loaded->Player->SetMovieLoader(loaded->Loader.get());
  TLoadedMovie* target = loaded.get();
  nSlidesBeforeSkin = 0;
  size_t nSlides = 0;
  loaded->Loader->OnBaseItemAvailable = [target, &nSlides, &nSlidesBeforeSkin](TMovieLoader&,
                                                                              std::unique_ptr<TBaseItem> item) {
    TBaseItem* raw = item.get();
    if (dynamic_cast<TMovie*>(raw)) {
      target->Movie.reset(static_cast<TMovie*>(item.release()));
    } else if (dynamic_cast<TPSPanel*>(raw)) {
      target->Panel.reset(static_cast<TPSPanel*>(item.release()));
      nSlidesBeforeSkin = nSlides;
    } else if (target->Movie) {
      if (dynamic_cast<TMovieSlide*>(raw)) {
        target->Movie->AddSlide(std::unique_ptr<TMovieItem>(static_cast<TMovieItem*>(item.release())));
        ++nSlides;
      } else if (dynamic_cast<TMovieCursor*>(raw)) {
        target->Movie->AddCursor(std::unique_ptr<TMovieItem>(static_cast<TMovieItem*>(item.release())));
      } else if (dynamic_cast<TMovieChkRadImage*>(raw)) {
        target->Movie->AddChkRadImage(std::unique_ptr<TMovieItem>(static_cast<TMovieItem*>(item.release())));
      }
    }
  };
  loaded->Loader->LoadMovieFromFile(sMovie);
  return loaded;
}

class TExtractor {
 public:
  TExtractor(const TLoadedMovie& loaded, fs::path dir, size_t nSlidesBeforeSkin)
      : FLoaded(loaded), FDir(std::move(dir)), FnSlidesBeforeSkin(nSlidesBeforeSkin) {}

  TJ Movie();

 private:
  void WriteFile(const std::string& sName, const uint8_t* p, size_t n) {
    std::string why;
    if (!WriteFileBytes(OwnFile(FDir, sName), p, n, why))
      throw std::runtime_error("cannot write " + (FDir / sName).string() + ": " + why);
  }
  void WritePng(const std::string& sName, const QImage& img) {
    std::string why;
    if (!WritePngFile(img, OwnFile(FDir, sName), why))
      throw std::runtime_error("cannot write " + (FDir / sName).string() + ": " + why);
  }

  // A packed 32-bit picture of the given size: PNG when clean, else raw.
  TJ Packed32(const Bytes& packed, int32_t w, int32_t h, const std::string& sBase, bool bSizeInRecord) {
    if (w > 0 && h > 0)
      if (auto px = InflateExactly(packed, uint64_t(w) * uint64_t(h) * kPictureBytesPerPixel)) {
        WritePng(sBase + ".png", ImageFromPixels32(px->data(), w, h));
        return TJ(sBase + ".png");
      }
    WriteFile(sBase + ".bin", packed.data(), packed.size());
    TJ j = TJ::Object().Set("raw", sBase + ".bin");
    if (!bSizeInRecord) j.Set("width", w).Set("height", h);
    return j;
  }
  // A picture known only by its decoded bitmap (cursors, box strips).
  TJ Bitmap32(const TGPBitmap* bmp, int32_t w, int32_t h, const std::string& sBase) {
    if (bmp && w > 0 && h > 0 && bmp->Image().width() == w && bmp->Image().height() == h) {
      WritePng(sBase + ".png", bmp->Image().convertToFormat(QImage::Format_ARGB32));
      return TJ(sBase + ".png");
    }
    // No pixels were kept: an empty block, which decodes to a cleared picture.
    return Packed32(tvw::Pack({}), w, h, sBase, false);
  }
  TJ SkinPicture(const TPSPicture* p, const std::string& sBase) {
    if (!p) return TJ::Object().Set("width", 0).Set("height", 0);
    const int32_t w = p->Width(), h = p->Height();
    if (p->SizeDataBitmap() == 0) return TJ::Object().Set("width", w).Set("height", h);
    if (w > 0 && h > 0 && uint64_t(p->SizeDataBitmap()) == uint64_t(w) * uint64_t(h) * kPictureBytesPerPixel) {
      WritePng(sBase + ".png", ImageFromPixels32(p->DataBitmap().data(), w, h));
      return TJ(sBase + ".png");
    }
    return Packed32(tvw::Pack(p->DataBitmap()), w, h, sBase, false);
  }
  Bytes BlockOf(const std::vector<uint8_t>& held, bool bHeld, int64_t nnPos, int32_t nSize) {
    if (bHeld || nSize <= 0 || nnPos < 0) return held;
    return FLoaded.Loader->LoadBuffer(nnPos, nSize);
  }

  static TJ Event(const TMovieEvent* e) {
    TJ j = TJ::Object();
    if (!e) return j;
    const int32_t a = e->Action();
    if (const char* name = NameOfCode(kEventActions, a))
      j.Set("action", name);
    else
      j.Set("action", a);
    if (a == MEA_GoToSlide) j.Set("slide", e->SlideIndex());
    if (a == MEA_OpenURL) j.Set("url", e->URL());
    if (e->ExecuteEarly()) j.Set("early", true);
    return j;
  }
  static bool EmptyEvent(const TMovieEvent* e) { return !e || (e->Action() == MEA_Empty && !e->ExecuteEarly()); }

  static TJ Handles(const std::vector<uint32_t>& list) {
    TJ j = TJ::Array();
    for (uint32_t h : list) j.Push(h);
    return j;
  }
  static TJ Points(const std::vector<uint32_t>& packed) {
    TJ j = TJ::Array();
    for (uint32_t p : packed) {
      const TPt pt = UnpackPoint(p);
      j.Push(Pair(pt.X, pt.Y));
    }
    return j;
  }

  void StopBlock(TJ& j, const TStopObjectState& s) {
    j.Set("mode", s.GetMode()).Set("maxAttempts", s.GetMaxAttempts());
    if (s.GetHandleSuccessMessage()) j.Set("successMessage", s.GetHandleSuccessMessage());
    if (!s.ListHandlesErrorMessages().empty()) j.Set("errorMessages", Handles(s.ListHandlesErrorMessages()));
  }
  void Weight(TJ& j, const TStopObjectState& s) {
    if (FLoaded.Movie->ScoringType() != 0) j.Set("weight", s.GetWeight());
  }

  TJ Object(const TMovieObjDecoration* o, const std::string& sBase, bool bInSlide);
  TJ Objects(const TObjectList& list, const std::string& sBase, bool bInSlide) {
    TJ j = TJ::Array();
    for (size_t i = 0; i < list.size(); ++i)
      j.Push(Object(list[i].get(), sBase + "-object" + Num(int64_t(i), 3), bInSlide));
    return j;
  }
  TJ Button(const TPSBaseButton* b, const std::string& sBase) {
    TJ j = TJ::Object();
    if (dynamic_cast<const TPSButton*>(b)) j.Set("kind", "button");
    j.Set("at", Pair(b->Left(), b->Top()));
    if (const char* name = NameOfCode(kButtonCommands, b->Kind()))
      j.Set("command", name);
    else
      j.Set("command", b->Kind());
    j.Set("up", SkinPicture(b->ImageUp(), sBase + "-up"));
    j.Set("over", SkinPicture(b->ImageOver(), sBase + "-over"));
    j.Set("down", SkinPicture(b->ImageDown(), sBase + "-down"));
    return j;
  }
  TJ Skin(const TPSPanel& p);

  const TLoadedMovie& FLoaded;
  fs::path FDir;
  size_t FnSlidesBeforeSkin;
};

TJ TExtractor::Object(const TMovieObjDecoration* o, const std::string& sBase, bool bInSlide) {
  int32_t nCode = 0;
  TJ j = TJ::Object();
  const auto kind = [&](uint16_t code) {
    nCode = code;
    j.Set("kind", NameOfCode(kObjectKinds, code));
  };
  // The kind is known by the class; the fields follow.
  TJ fields = TJ::Object();
  const auto image = [&](const TMovieObjImgDecoration* p) {
    if (p->SizeDataPacked() > 0) fields.Set("image", Packed32(p->DataPacked(), p->Width(), p->Height(), sBase, true));
  };
  int32_t nFirst = o->FrameFirst(), nCount = o->CountFrames();
  if (auto* p = dynamic_cast<const TMovieObjMouseCursorInfo*>(o)) {
    kind(MOT_MouseCursorInfo);
    // The loader stretched the pointer to the slide's start; the record held
    // where its wait began.
    nFirst = int32_t(int64_t(p->FrameIndexMovementStart()) - p->CountFramesWait());
    nCount = int32_t(int64_t(o->CountFrames()) - nFirst);
    fields.Set("effectFrames", p->CountFramesEffect()).Set("waitFrames", p->CountFramesWait());
  } else if (auto* p = dynamic_cast<const TMovieObjClickArea*>(o)) {
    kind(MOT_ClickArea);
    StopBlock(fields, *p);
    fields.Set("mouseButton", p->MouseButton()).Set("clickCount", p->ClickCount());
    Weight(fields, *p);
  } else if (auto* p = dynamic_cast<const TMovieObjKeyArea*>(o)) {
    kind(MOT_KeyArea);
    StopBlock(fields, *p);
    fields.Set("alt", p->KeyFlagAlt()).Set("ctrl", p->KeyFlagCtrl()).Set("shift", p->KeyFlagShift());
    fields.Set("keyCode", p->KeyCode());
    Weight(fields, *p);
  } else if (auto* p = dynamic_cast<const TMovieObjTextArea*>(o)) {
    kind(MOT_TextArea);
    StopBlock(fields, *p);
    fields.Set("text", p->Text()).Set("caseSensitive", p->CaseSensitive());
    Weight(fields, *p);
  } else if (auto* p = dynamic_cast<const TMovieObjMessage*>(o)) {
    kind(dynamic_cast<const TMovieObjSuccessMessage*>(o) ? MOT_SuccessMessage : MOT_ErrorMessage);
    if (!EmptyEvent(p->Event())) fields.Set("event", Event(p->Event()));
    if (!p->Event() || !p->Event()->ExecuteEarly()) image(p);
    if (p->GetHandleStopObject()) fields.Set("stopObject", p->GetHandleStopObject());
  } else if (auto* p = dynamic_cast<const TMovieObjHyperlink*>(o)) {
    kind(MOT_Hyperlink);
    image(p);
    fields.Set("url", p->URL());
  } else if (auto* p = dynamic_cast<const TMovieObjPauseButton*>(o)) {
    kind(MOT_PauseButton);
    if (!EmptyEvent(p->Event())) fields.Set("event", Event(p->Event()));
    fields.Set("mode", p->GetMode());
    image(p);
  } else if (auto* p = dynamic_cast<const TMovieObjAtAttractor*>(o)) {
    kind(MOT_AtAttractor);
    fields.Set("direction", p->Direction()).Set("lines", p->LinesCount()).Set("thickness", p->Thickness());
    fields.Set("colorBase", ColorText(p->ColorBase())).Set("colorHighlight", ColorText(p->ColorHighlight()));
  } else if (auto* p = dynamic_cast<const TMovieObjRubber*>(o)) {
    kind(MOT_Rubber);
    fields.Set("figure", p->FigureForm()).Set("thickness", p->Thickness()).Set("color", ColorText(p->Color()));
  } else if (auto* p = dynamic_cast<const TMovieObjTeletype*>(o)) {
    kind(MOT_Teletype);
    fields.Set("background", ColorText(p->ColorBk())).Set("framesPerStep", p->FramesPerAnimationStep());
    if (const auto& ys = p->ListYsOfLines()) {
      TJ lines = TJ::Array();
      for (size_t i = 0; i < ys->size(); ++i) {
        TJ line = TJ::Object().Set("y", (*ys)[i]);
        const auto& marks = p->ListXsOfMarksOnLines();
        if (marks && i < marks->size() && (*marks)[i]) {
          TJ xs = TJ::Array();
          for (int32_t x : *(*marks)[i]) xs.Push(x);
          line.Set("marks", xs);
        }
        lines.Push(line);
      }
      fields.Set("lines", lines);
    }
  } else if (auto* p = dynamic_cast<const TMovieObjTeletypeStub*>(o)) {
    kind(MOT_TeletypeStub);
    fields.Set("background", ColorText(p->ColorBk()));
  } else if (auto* p = dynamic_cast<const TMovieObjQuizButton*>(o)) {
    kind(MOT_QuizButton);
    StopBlock(fields, *p);
    if (!p->ListHandlesConnectionPartners().empty())
      fields.Set("partners", Handles(p->ListHandlesConnectionPartners()));
    image(p);
    if (p->ChkRadImageIndex() == kOwnChkRadImageIndex && (p->GPBitmapChkRad() || p->ChkRadImageWidth() || p->ChkRadImageHeight()))
      fields.Set("ownBoxStrip",
                 Bitmap32(p->GPBitmapChkRad(), p->ChkRadImageWidth(), p->ChkRadImageHeight(), sBase + "-boxes"));
    else
      fields.Set("boxStrip", p->ChkRadImageIndex());
    fields.Set("answerKind", p->QuizAnswerKind()).Set("quizType", p->QuizType());
    Weight(fields, *p);
  } else if (auto* p = dynamic_cast<const TMovieObjQuizAnswer*>(o)) {
    kind(MOT_QuizAnswer);
    image(p);
    fields.Set("master", p->GetHandleMasterObject()).Set("correct", p->Correct());
    if (!p->ChkRadImagesLocations().empty()) fields.Set("boxes", Points(p->ChkRadImagesLocations()));
  } else if (auto* p = dynamic_cast<const TMovieObjQuizTextArea*>(o)) {
    kind(MOT_QuizTextArea);
    fields.Set("master", p->GetHandleMasterObject());
    TJ answers = TJ::Array();
    for (const std::string& t : p->Texts()) answers.Push(t);
    fields.Set("answers", answers).Set("caseSensitive", p->CaseSensitive());
  } else if (auto* p = dynamic_cast<const TMovieObjQuizQuestion*>(o)) {
    kind(MOT_QuizQuestion);
    image(p);
    fields.Set("master", p->GetHandleMasterObject());
  } else if (auto* p = dynamic_cast<const TMovieObjQuizRatingHeader*>(o)) {
    kind(MOT_QuizRatingHeader);
    image(p);
    fields.Set("master", p->GetHandleMasterObject());
  } else if (auto* p = dynamic_cast<const TMovieObjSWFClip*>(o)) {
    kind(MOT_SWFClip);
    const Bytes data = BlockOf(p->DataSWF(), p->HasDataInMemory(), p->PosDataSWF(), p->SizeDataSWF());
    if (!data.empty()) {
      WriteFile(sBase + ".swf", data.data(), data.size());
      fields.Set("swf", sBase + ".swf");
    }
  } else if (auto* p = dynamic_cast<const TMovieObjSound*>(o)) {
    kind(MOT_Sound);
    const Bytes data = BlockOf(p->DataSamples(), p->HasDataInMemory(), p->PosDataSamples(), p->SizeDataSamples());
    const int ch = p->NumChannels(), bits = p->BitsPerSample();
    if ((ch == 1 || ch == 2) && (bits == 8 || bits == 16) && data.size() % size_t(ch * bits / 8) == 0) {
      std::string why;
      if (!WriteWavFile(OwnFile(FDir, sBase + ".wav"), data.data(), data.size(), ch, bits, why))
        throw std::runtime_error("cannot write " + (FDir / (sBase + ".wav")).string() + ": " + why);
      fields.Set("sound", sBase + ".wav");
    } else {
      WriteFile(sBase + ".pcm", data.data(), data.size());
      fields.Set("sound", TJ::Object().Set("raw", sBase + ".pcm").Set("channels", ch).Set("bits", bits));
    }
  } else if (auto* p = dynamic_cast<const TMovieObjShape*>(o)) {
    kind(MOT_Shape);
    if (!EmptyEvent(p->Event())) fields.Set("event", Event(p->Event()));
    fields.Set("figure", p->FigureForm());
    if (p->ListXsOfBorder() && p->ListYsOfBorder()) {
      TJ border = TJ::Array();
      const auto& xs = *p->ListXsOfBorder();
      const auto& ys = *p->ListYsOfBorder();
      for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) border.Push(Pair(xs[i], ys[i]));
      fields.Set("border", border);
    }
    if (const int nSpikes = ShapeSpikePoints(p->FigureForm())) {
      const TPt points[] = {p->Spike1Point1(), p->Spike1Point2(), p->Spike2Point1(), p->Spike2Point2()};
      TJ spikes = TJ::Array();
      for (int i = 0; i < nSpikes; ++i) spikes.Push(Pair(points[i].X, points[i].Y));
      fields.Set("spikes", spikes);
    }
    fields.Set("fill", ColorText(p->ColorBk())).Set("fillTransparency", p->TransparencyBk());
    if (p->OutlineVisible())
      fields.Set("outline",
                 TJ::Object().Set("color", ColorText(p->ColorOutline())).Set("thickness", p->ThicknessOutline()));
  } else if (auto* p = dynamic_cast<const TMovieObjRollover*>(o)) {
    kind(MOT_Rollover);
    if (p->HandlePopup()) fields.Set("popup", p->HandlePopup());
  } else if (auto* p = dynamic_cast<const TMovieObjPopup*>(o)) {
    kind(MOT_Popup);
    image(p);
    if (p->HandleRollover()) fields.Set("rollover", p->HandleRollover());
  } else if (auto* p = dynamic_cast<const TMovieObjImgDecoration*>(o)) {
    if (dynamic_cast<const TMovieObjNote*>(o))
      kind(MOT_Note);
    else if (dynamic_cast<const TMovieObjBalloon*>(o))
      kind(MOT_Balloon);
    else if (dynamic_cast<const TMovieObjPicture*>(o))
      kind(MOT_Picture);
    else if (dynamic_cast<const TMovieObjTextObject*>(o))
      kind(MOT_TextObject);
    else
      kind(MOT_DDSimulator);
    image(p);
  } else {
    throw std::runtime_error("an object of an unknown class");
  }

  j.Set("handle", o->Handle());
  j.Set("z", o->ZPos());
  j.Set("rect", TJ::Array().Push(o->Left()).Push(o->Top()).Push(o->Width()).Push(o->Height()));
  j.Set("frames", Pair(nFirst, nCount));
  const bool bMessage = nCode == MOT_SuccessMessage || nCode == MOT_ErrorMessage;
  const uint32_t nDefaultMaster = bMessage ? o->Handle() : 0;
  if (bInSlide && o->HandleScopeMaster() != nDefaultMaster) j.Set("scopeMaster", o->HandleScopeMaster());
  for (auto& f : fields.O) j.O.push_back(std::move(f));
  return j;
}

TJ TExtractor::Skin(const TPSPanel& p) {
  TJ j = TJ::Object();
  // Written only where it is not the usual place, before the first slide.
  if (FnSlidesBeforeSkin > 0) j.Set("afterSlides", int64_t(FnSlidesBeforeSkin));
  j.Set("view", p.PanelViewKind()).Set("panelSize", p.PanelSize()).Set("hintDelay", p.HintDelay());
  j.Set("background", SkinPicture(p.ImageBk(), "skin-background"));
  TJ items = TJ::Array();
  std::optional<TJ> dialog;
  for (size_t i = 0; i < p.Items().size(); ++i) {
    const TPSItem* it = p.Items()[i].get();
    const std::string sBase = "skin-item" + Num(int64_t(i), 2);
    if (auto* b = dynamic_cast<const TPSButton*>(it)) {
      TJ bj = Button(b, sBase);
      if (const TPSHint* h = b->Hint())
        bj.Set(
            "hint",
            TJ::Object().Set("at", Pair(h->Left(), h->Top())).Set("image", SkinPicture(h->Image(), sBase + "-hint")));
      items.Push(bj);
    } else if (auto* l = dynamic_cast<const TPSLogo*>(it)) {
      TJ lj = TJ::Object().Set("kind", "logo").Set("at", Pair(l->Left(), l->Top()));
      lj.Set("image", SkinPicture(l->Image(), sBase));
      if (!l->URL().empty()) lj.Set("url", l->URL());
      items.Push(lj);
    } else if (auto* d = dynamic_cast<const TPSDecorator*>(it)) {
      items.Push(TJ::Object()
                     .Set("kind", "decorator")
                     .Set("at", Pair(d->Left(), d->Top()))
                     .Set("image", SkinPicture(d->Image(), sBase)));
    } else if (auto* pb = dynamic_cast<const TPSProgressBar*>(it)) {
      items.Push(TJ::Object()
                     .Set("kind", "progress-bar")
                     .Set("edges", TJ::Array().Push(pb->Left()).Push(pb->Top()).Push(pb->Right()).Push(pb->Bottom()))
                     .Set("color", ColorText(pb->Color()))
                     .Set("transparent", pb->Transparency()));
    } else if (auto* s = dynamic_cast<const TPSSlider*>(it)) {
      items.Push(TJ::Object()
                     .Set("kind", "slider")
                     .Set("edges", TJ::Array().Push(s->Left()).Push(s->Top()).Push(s->Right()).Push(s->Bottom()))
                     .Set("orientation", s->Orientation())
                     .Set("beginning", SkinPicture(s->ImageBeginning(), sBase + "-beginning"))
                     .Set("central", SkinPicture(s->ImageCentral(), sBase + "-central"))
                     .Set("ending", SkinPicture(s->ImageEnding(), sBase + "-ending"))
                     .Set("gaps", Pair(s->GapBeginning(), s->GapEnding()))
                     .Set("bar", SkinPicture(s->ImageBar(), sBase + "-bar")));
    } else if (auto* dlg = dynamic_cast<const TPSInfoDlg*>(it)) {
      TJ dj = TJ::Object().Set("at", Pair(dlg->Left(), dlg->Top())).Set("image", SkinPicture(dlg->Image(), "dialog"));
      TJ buttons = TJ::Array();
      for (size_t k = 0; k < dlg->Items().size(); ++k)
        if (auto* db = dynamic_cast<const TPSBaseButton*>(dlg->Items()[k].get()))
          buttons.Push(Button(db, "dialog-button" + Num(int64_t(k), 2)));
      if (!buttons.A.empty()) dj.Set("buttons", buttons);
      const auto link = [](const std::string& s, const TRc& rc) {
        return TJ::Object().Set("text", s).Set("rect",
                                               TJ::Array().Push(rc.Left).Push(rc.Top).Push(rc.Width).Push(rc.Height));
      };
      const auto none = [](const std::string& s, const TRc& rc) {
        return s.empty() && rc.Left == 0 && rc.Top == 0 && rc.Width == 0 && rc.Height == 0;
      };
      if (!none(dlg->URL(), dlg->RectURL())) dj.Set("url", link(dlg->URL(), dlg->RectURL()));
      if (!none(dlg->EMail(), dlg->RectEMail())) dj.Set("email", link(dlg->EMail(), dlg->RectEMail()));
      dialog = dj;
    }
  }
  if (!items.A.empty()) j.Set("items", items);
  if (dialog) j.Set("dialog", *dialog);
  return j;
}

TJ TExtractor::Movie() {
  const TMovie& m = *FLoaded.Movie;
  TJ root = TJ::Object();
  TJ mj = TJ::Object();
  mj.Set("width", m.Width()).Set("height", m.Height()).Set("background", ColorText(m.ColorBk()));
  mj.Set("mouseDelay", m.MouseDelayInFrames());
  if (m.SlidesTotal() != uint32_t(m.SlidesCount())) mj.Set("slidesTotal", m.SlidesTotal());
  if (m.ScoringType() != 0 || m.ScoringWeightSuccess() != 0 || m.ScoringWeightTotal() != 0)
    mj.Set("scoring", TJ::Object()
                          .Set("type", m.ScoringType())
                          .Set("weightSuccess", m.ScoringWeightSuccess())
                          .Set("weightTotal", m.ScoringWeightTotal()));
  root.Set("movie", mj);

  const std::string* texts[] = {&m.StrScoringTitle,         &m.StrScoringButton, &m.StrScoringTestResult,
                                &m.StrScoringPassed,        &m.StrScoringFailed, &m.StrScoringScore,
                                &m.StrScoringTotalTimeSpent};
  const char* names[] = {"title", "button", "testResult", "passed", "failed", "score", "totalTimeSpent"};
  bool bTexts = false;
  for (const std::string* t : texts) bTexts = bTexts || !t->empty();
  if (bTexts) {
    TJ t = TJ::Object();
    for (size_t i = 0; i < 7; ++i) t.Set(names[i], *texts[i]);
    root.Set("scoringTexts", t);
  }

  if (m.CursorsCount() > 0) {
    TJ cursors = TJ::Array();
    for (size_t i = 0; i < m.ListCursors().size(); ++i) {
      const TMovieCursor& c = *m.ListCursors()[i];
      cursors.Push(TJ::Object()
                       .Set("image", Bitmap32(c.GPBmp(), c.Width(), c.Height(), "cursor" + Num(int64_t(i), 2)))
                       .Set("hotspot", Pair(c.HotspotX(), c.HotspotY())));
    }
    root.Set("cursors", cursors);
  }
  if (m.ChkRadImagesCount() > 0) {
    TJ strips = TJ::Array();
    for (size_t i = 0; i < m.ListChkRadImages().size(); ++i) {
      const TMovieChkRadImage& c = *m.ListChkRadImages()[i];
      strips.Push(
          TJ::Object().Set("image", Bitmap32(c.GPBitmap(), c.Width(), c.Height(), "boxes" + Num(int64_t(i), 2))));
    }
    root.Set("boxStrips", strips);
  }
  if (FLoaded.Panel) root.Set("skin", Skin(*FLoaded.Panel));
  if (!m.ListObjectsFore().empty()) root.Set("fore", Objects(m.ListObjectsFore(), "fore", false));
  if (!m.ListObjectsBack().empty()) root.Set("back", Objects(m.ListObjectsBack(), "back", false));

  TJ slides = TJ::Array();
  for (size_t i = 0; i < m.ListSlides().size(); ++i) {
    const TMovieSlide& s = *m.ListSlides()[i];
    const std::string sBase = "slide" + Num(int64_t(i), 3);
    TJ sj = TJ::Object();
    if (s.Kind() == MSK_PackedImage) {
      const Bytes packed = BlockOf(s.DataPacked(), s.PosDataPacked() < 0, s.PosDataPacked(), s.SizeDataPacked());
      const auto px =
          InflateExactly(packed, uint64_t(m.Width()) * uint64_t(m.Height()) * uint64_t(kSlideBytesPerPixel));
      if (px) {
        WritePng(sBase + ".png", ImageFromPixels24(px->data(), int(m.Width()), int(m.Height())));
        sj.Set("image", sBase + ".png");
      } else {
        WriteFile(sBase + ".bin", packed.data(), packed.size());
        sj.Set("image", TJ::Object().Set("raw", sBase + ".bin"));
      }
    } else if (s.Kind() != MSK_NoImage) {
      sj.Set("kind", s.Kind());
    }
    sj.Set("frames", s.CountFrames());
    if (!EmptyEvent(s.Event())) sj.Set("event", Event(s.Event()));
    if (s.CursorIndex() != kNoCursorIndex) {
      TJ c = TJ::Object().Set("use", s.CursorIndex()).Set("position", Pair(s.CursorPosX(), s.CursorPosY()));
      if (s.ListCursorPath()) c.Set("path", Points(*s.ListCursorPath()));
      c.Set("clickType", s.MouseClickType());
      sj.Set("cursor", c);
    }
    sj.Set("objects", Objects(s.ListObjects(), sBase, true));
    slides.Push(sj);
  }
  root.Set("slides", slides);
  return root;
}

}  // namespace

void ExtractMovie(const std::string& sMovie, const std::string& sFolder) {
  size_t nSlidesBeforeSkin = 0;
  auto loaded = LoadNotingSkinPlace(sMovie, nSlidesBeforeSkin);
  for (const std::string& w : loaded->Loader->Warnings())
    std::cerr << "tutorvane-tool: " << EscapeForTerminal(sMovie) << ": warning: " << EscapeForTerminal(w) << "\n";
  if (!loaded->Movie)
    throw std::runtime_error(std::string("not a movie (") + MovieLoaderStateName(loaded->Loader->State()) + ")");
  // What the player does not load is not in the source either: say so.
  if (loaded->Loader->State() == MLS_DataOfContainerExpected)
    std::cerr << "tutorvane-tool: " << EscapeForTerminal(sMovie) << ": warning: the file ends inside a container, which is left out\n";
  if (loaded->Loader->State() == MLS_BadContainerCode)
    std::cerr << "tutorvane-tool: " << EscapeForTerminal(sMovie)
              << ": warning: an unknown container code stops the loading; what follows it is left out\n";
  std::error_code ec;
  fs::create_directories(sFolder, ec);
  if (!fs::is_directory(sFolder)) throw std::runtime_error("cannot make the folder " + sFolder);
  TExtractor x(*loaded, fs::path(sFolder), nSlidesBeforeSkin);
  std::string text;
  x.Movie().Write(text, 0);
  text += "\n";
  std::string why;
  const std::string sJson = OwnFile(fs::path(sFolder), "movie.json");
  if (!WriteFileBytes(sJson, reinterpret_cast<const uint8_t*>(text.data()), text.size(), why))
    throw std::runtime_error("cannot write " + sJson + ": " + why);
}

int RunExtract(const std::string& sMovie, const std::string& sFolder) {
  try {
    ExtractMovie(sMovie, sFolder);
    return 0;
  } catch (...) {
    std::cerr << "tutorvane-tool: " << EscapeForTerminal(sMovie) << ": " << EscapeForTerminal(WhyLoadingFailed()) << "\n";
  }
  return 1;
}

}  // namespace tvsrc
