#include "tools/UCheck.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "common/UErrors.h"
#include "common/UGdiPlus.h"
#include "common/UInflate.h"
#include "common/UPictureBudget.h"
#include "common/UTextEscape.h"
#include "loader/UMovieTags.h"
#include "loader/UPSTags.h"
#include "media/UMovieObjSound.h"
#include "objects/UMovieObjImgKinds.h"
#include "objects/UMovieObjMessage.h"
#include "objects/UMovieObjQuiz.h"
#include "objects/UMovieObjShape.h"
#include "objects/UMovieStopObjectWithScore.h"
#include "player/UPlatform.h"
#include "skin/UPSControls.h"
#include "tools/UJsonWriter.h"
#include "tools/UMovieInfo.h"

namespace {

using TLevel = TCheckFinding::TLevel;

// The milliseconds one frame lasts.
constexpr int64_t kFrameMs = 30;

// One object list with the name its items have in the source format and the
// objects its references resolve against: a slide's own objects; nothing for
// the fore and back lists, whose references the loader leaves unresolved.
struct TListInfo {
  const TObjectList* Objects;
  std::string Path;       // "slides[2].objects", "fore", "back"
  const TObjectList* Refs;  // null: references are never resolved
  int32_t SlideIndex;     // -1 for the fore and back lists
};

class TChecker {
 public:
  explicit TChecker(const TLoadedMovie& loaded) : FLoaded(loaded), FMovie(*loaded.Movie) {}

  std::vector<TCheckFinding> Run() {
    CheckLoad();
    CheckSlideCount();
    CheckMovieSize();
    for (int32_t i = 0; i < FMovie.SlidesCount(); ++i) CheckSlide(i);
    CheckList({&FMovie.ListObjectsFore(), "fore", nullptr, -1});
    CheckList({&FMovie.ListObjectsBack(), "back", nullptr, -1});
    CheckSkin();
    CheckReachable();
    return std::move(FFindings);
  }

 private:
  void Add(TLevel level, const char* kind, const std::string& where, const std::string& what) {
    FFindings.push_back(TCheckFinding{level, kind, what, where, std::string()});
  }

  static std::string Slide1(int32_t i) { return "slide " + std::to_string(i + 1); }

  void CheckLoad() {
    for (const std::string& w : FLoaded.Loader->Warnings())
      Add(TLevel::Warning, "loader-warning", "movie", "the player warns when it loads the movie: " + w);
    switch (FLoaded.Loader->State()) {
      case MLS_DataOfContainerExpected:
        Add(TLevel::Error, "file-cut-short", "movie",
            "the file ends inside a container: what the container holds is lost");
        break;
      case MLS_BadContainerCode:
        Add(TLevel::Error, "bad-container", "movie",
            "an unknown container code stops the loading: everything after it is lost");
        break;
      default: break;
    }
  }

  void CheckSlideCount() {
    const int64_t announced = FMovie.SlidesTotal(), held = FMovie.SlidesCount();
    if (held == 0) {
      Add(TLevel::Error, "no-slides", "movie", "the movie holds no slide: the player has nothing to show");
    } else if (announced != held) {
      // Play ends at the announced count: slides past it are never played,
      // and with fewer slides than announced the last go-to halts play
      // instead of ending the movie.
      Add(TLevel::Warning, "slide-count", "movie",
          "the header announces " + std::to_string(announced) + " slides, the file holds " + std::to_string(held));
    }
  }

  // The picture the player composes, the movie with its panel beside it as
  // the player lays them out; the player refuses to play a movie whose
  // picture has no area or is too large to hold.
  void CheckMovieSize() {
    int64_t w = FMovie.Width(), h = FMovie.Height();
    if (FLoaded.Panel) {
      const int64_t p = std::max(0, FLoaded.Panel->PanelSize());
      switch (FLoaded.Panel->PanelViewKind()) {
        case PSV_Below:
        case PSV_Above: h += p; break;
        case PSV_Left:
        case PSV_Right: w += p; break;
        default: break;  // over the movie's corner: no room of its own
      }
    }
    const std::string size = std::to_string(FMovie.Width()) + " x " + std::to_string(FMovie.Height()) + " pixels";
    FbMovieSizePlays = FMovie.Width() > 0 && FMovie.Height() > 0 && w <= INT32_MAX && h <= INT32_MAX &&
                       TGPBitmap::SizeFits(int32_t(w), int32_t(h));
    if (FMovie.Width() == 0 || FMovie.Height() == 0)
      Add(TLevel::Error, "movie-size", "movie",
          "the movie is " + size + ", an area of nothing: the player refuses to play it");
    else if (!FbMovieSizePlays)
      Add(TLevel::Error, "movie-size", "movie",
          "the movie is " + size +
              (w != FMovie.Width() || h != FMovie.Height()
                   ? ", with its panel " + std::to_string(w) + " x " + std::to_string(h) + ","
                   : std::string()) +
              " too large a picture to hold (" + std::to_string(kMaxDecodedImageBytes >> 20) +
              " MiB at 4 bytes a pixel): the player refuses to play it");
  }

  // Decodes a packed picture as the player does when it shows it, and drops
  // it; false with the decoder's reason when the data is damaged.
  bool Decodes(const uint8_t* pPacked, size_t nSize, int64_t w, int64_t h, int nBytesPerPixel, std::string& why) {
    try {
      const size_t bytes = CheckedImageBytes(w, h, nBytesPerPixel);
      // One buffer for every picture, the largest so far: pictures are
      // checked one at a time.
      if (FDecodeBuffer.size() < bytes) {
        FDecodeBuffer.clear();
        FDecodeBuffer.shrink_to_fit();
        FDecodeBuffer.resize(bytes);
      }
      InflateBlockInto(pPacked, nSize, FDecodeBuffer.data(), bytes);
      return true;
    } catch (const EImageError& e) {
      why = e.what();
    } catch (const EReadError& e) {
      why = std::string("it cannot be read: ") + e.what();
    } catch (const std::bad_alloc&) {
      why = "not enough memory to decode it here";
    }
    return false;
  }

  // A slide's packed picture, decoded into the movie area when the slide
  // starts: a damaged one leaves the area as it was, black at the start.
  void CheckSlidePicture(const TMovieSlide& s, const std::string& where, int32_t i) {
    if (s.Kind() != MSK_PackedImage || !FbMovieSizePlays) return;
    std::string why;
    bool bDecodes;
    if (s.PosDataPacked() >= 0) {
      std::vector<uint8_t> packed;
      try {
        packed = FLoaded.Loader->LoadBuffer(s.PosDataPacked(), s.SizeDataPacked());
        bDecodes = Decodes(packed.data(), packed.size(), FMovie.Width(), FMovie.Height(), 3, why);
      } catch (const EReadError& e) {
        why = std::string("it cannot be read: ") + e.what();
        bDecodes = false;
      }
    } else {
      bDecodes = Decodes(s.DataPacked().data(), s.DataPacked().size(), FMovie.Width(), FMovie.Height(), 3, why);
    }
    if (!bDecodes)
      Add(TLevel::Error, "damaged-picture", where,
          Slide1(i) + "'s picture cannot be decoded, so the learner sees black or the slide before in its place: " +
              why);
  }

  // An object's packed picture, decoded when the object appears: a damaged
  // one shows nothing.
  void CheckObjectPicture(const TMovieObjDecoration& o, const std::string& where) {
    auto* img = dynamic_cast<const TMovieObjImgDecoration*>(&o);
    if (!img || img->DataPacked().empty() || o.Width() <= 0 || o.Height() <= 0) return;
    if (o.ActiveBitmapBytes() > kPictureBudgetBytes) return;  // never drawn: said as picture-over-budget
    std::string why;
    if (!Decodes(img->DataPacked().data(), img->DataPacked().size(), o.Width(), o.Height(), 4, why))
      Add(TLevel::Error, "damaged-picture", where,
          "the object's picture cannot be decoded, so the learner sees nothing in its place: " + why);
  }

  // The movie area, where objects are drawn.
  bool InsideMovie(const TMovieObjDecoration& o) const {
    const int64_t right = int64_t(o.Left()) + o.Width(), bottom = int64_t(o.Top()) + o.Height();
    return o.Left() >= 0 && o.Top() >= 0 && right <= int64_t(FMovie.Width()) && bottom <= int64_t(FMovie.Height());
  }

  void CheckEvent(const TMovieEvent* e, const std::string& where, const char* whose) {
    if (!e) return;
    if (e->Action() == MEA_GoToSlide) {
      const int64_t target = e->SlideIndex();
      const int64_t total = FMovie.SlidesTotal();
      // A go-to to the slide count itself is the normal end of the movie.
      if (target < 0 || target > total) {
        Add(TLevel::Error, "goto-out-of-range", where,
            std::string(whose) + " goes to slide index " + std::to_string(target) + ", outside 0 to " +
                std::to_string(total) + " (" + std::to_string(total) + " ends the movie)");
      } else if (target < total && target >= FMovie.SlidesCount()) {
        Add(TLevel::Error, "goto-missing-slide", where,
            std::string(whose) + " goes to slide index " + std::to_string(target) +
                ", which the file does not hold: play halts there");
      }
    } else if (e->Action() == MEA_OpenURL) {
      CheckURL(e->URL(), where, whose);
    }
  }

  void CheckURL(const std::string& url, const std::string& where, const char* whose) {
    if (URLToOpen(url).empty())
      Add(TLevel::Error, "refused-url", where,
          std::string(whose) + " opens \"" + url +
              "\", which the player refuses: only http://, https://, mailto: and www. addresses open");
  }

  // Where an object with the handle lies in the movie's slides, for a
  // reference that does not resolve in its own list: "slide 3", or "".
  std::string FindElsewhere(uint32_t h, int32_t nSlideIndex) const {
    for (int32_t i = 0; i < FMovie.SlidesCount(); ++i)
      if (i != nSlideIndex && FindObjectByHandle(FMovie.GetSlide(i)->ListObjects(), h)) return Slide1(i);
    return std::string();
  }

  // A reference from an object of the list to handle h; false when it does
  // not resolve, after saying why.
  bool Resolves(const TListInfo& list, const std::string& where, const std::string& what, uint32_t h,
                bool bMessage = false) {
    if (list.Refs && FindObjectByHandle(*list.Refs, h)) return true;
    if (!list.Refs) {
      Add(TLevel::Error, "dangling-handle", where,
          what + " refers to handle " + std::to_string(h) +
              ", but references of the movie's fore and back objects are never resolved");
      return false;
    }
    const std::string other = FindElsewhere(h, list.SlideIndex);
    if (bMessage && !other.empty())
      Add(TLevel::Error, "message-on-other-slide", where,
          what + " " + std::to_string(h) + " is on " + other + ": messages are found on their stop object's slide only");
    else
      Add(TLevel::Error, "dangling-handle", where,
          what + " refers to handle " + std::to_string(h) + ", which no object of " +
              (list.SlideIndex >= 0 ? Slide1(list.SlideIndex) : list.Path) + " has" +
              (other.empty() ? std::string() : " (it is on " + other + ")"));
    return false;
  }

  // The frames an object of the list can be seen on: its slide's, or its
  // scope master's.
  int64_t FramesAvailable(const TListInfo& list, const TMovieObjDecoration& o) const {
    if (list.SlideIndex < 0) return -1;
    if (o.HandleScopeMaster() != 0) {
      const TMovieObjDecoration* master = FindObjectByHandle(*list.Objects, o.HandleScopeMaster());
      return master ? master->CountFrames() : -1;
    }
    return FMovie.GetSlide(list.SlideIndex)->CountFrames();
  }

  void CheckStopObject(const TListInfo& list, const std::string& where, const TStopObjectState& s) {
    if (s.GetHandleSuccessMessage() == 0)
      Add(TLevel::Error, "no-success-message", where, "the stop object has no success message");
    else
      Resolves(list, where, "its success message", s.GetHandleSuccessMessage(), true);
    if (s.ListHandlesErrorMessages().empty())
      Add(TLevel::Error, "no-error-message", where, "the stop object has no error message");
    // Handle 0 names no message, in the list of error messages as for the
    // success message: the wrong answer that reaches it shows nothing.
    const auto& errors = s.ListHandlesErrorMessages();
    if (const auto zero = std::find(errors.begin(), errors.end(), 0u); zero != errors.end())
      Add(TLevel::Error, "error-message-zero", where,
          "its error message " + std::to_string(zero - errors.begin() + 1) + " of " + std::to_string(errors.size()) +
              " is handle 0, which names no message: the wrong answer that reaches it shows nothing");
    for (uint32_t h : errors)
      if (h != 0) Resolves(list, where, "its error message", h, true);
  }

  static std::string Item(const TListInfo& list, size_t index) { return list.Path + "[" + std::to_string(index) + "]"; }

  // What the checks of one slide's objects need to know of the others,
  // gathered in one pass so that a list of any length costs little more
  // than its length.
  struct TListFacts {
    // Object index -> the earlier object with its handle.
    std::unordered_map<size_t, size_t> SameHandleAs;
    // Rollover index -> an earlier rollover showing the same popup.
    std::unordered_map<size_t, size_t> SamePopupAs;
    // Quiz buttons a quiz text area with accepted texts answers to.
    std::unordered_set<const TMovieObjDecoration*> TypedAnswers;
  };

  static TListFacts GatherFacts(const TObjectList& objects) {
    TListFacts facts;
    std::unordered_map<uint32_t, size_t> firstWithHandle;
    struct TShown {
      int64_t First, Last;
      size_t Index;
    };
    // Rollovers by what they show and in which scope.
    std::map<std::pair<const TMovieObjPopup*, uint32_t>, std::vector<TShown>> showing;
    for (size_t i = 0; i < objects.size(); ++i) {
      const TMovieObjDecoration& o = *objects[i];
      if (const auto [it, bNew] = firstWithHandle.emplace(o.Handle(), i); !bNew) facts.SameHandleAs[i] = it->second;
      if (auto* r = dynamic_cast<const TMovieObjRollover*>(&o); r && r->Popup() && r->CountFrames() > 0)
        showing[{r->Popup(), r->HandleScopeMaster()}].push_back({r->FrameFirst(), r->FrameLast(), i});
      if (auto* t = dynamic_cast<const TMovieObjQuizTextArea*>(&o); t && t->GetMasterObject() && !t->Texts().empty())
        facts.TypedAnswers.insert(t->GetMasterObject());
    }
    // Rollovers of one popup and scope on common frames, found by sweeping
    // them in the order of their first frames: each one that starts before
    // the furthest reaching earlier one ends overlaps it. The later of the
    // two in the list is reported.
    for (auto& [key, shown] : showing) {
      std::sort(shown.begin(), shown.end(),
                [](const TShown& a, const TShown& b) { return a.First != b.First ? a.First < b.First : a.Index < b.Index; });
      const TShown* reach = &shown.front();
      for (size_t k = 1; k < shown.size(); ++k) {
        const TShown& c = shown[k];
        if (c.First <= reach->Last) {
          const size_t later = std::max(c.Index, reach->Index), earlier = std::min(c.Index, reach->Index);
          facts.SamePopupAs.emplace(later, earlier);
        }
        if (c.Last > reach->Last) reach = &c;
      }
    }
    return facts;
  }

  // The player finds an object by its handle (references, scope masters,
  // the master of the scope that ends): the first object of the slide with
  // that handle is the one found.
  void CheckDuplicateHandle(const TListInfo& list, size_t index, const std::string& where) {
    const auto it = FFacts.SameHandleAs.find(index);
    if (it == FFacts.SameHandleAs.end()) return;
    Add(TLevel::Error, "duplicate-handle", where,
        "the object has handle " + std::to_string((*list.Objects)[index]->Handle()) + ", as " +
            Item(list, it->second) + " has: whatever names the handle finds that object, and this one can be taken for it");
  }

  // Two rollovers that show one popup at the same time in the same scope.
  // A player that decides rollover by rollover, scanning again whenever a
  // popup closes, opens the popup for one, closes it for the other and
  // scans again, without end.
  void CheckSharedPopup(const TListInfo& list, size_t index, const TMovieObjRollover& r, const std::string& where) {
    const auto it = FFacts.SamePopupAs.find(index);
    if (it == FFacts.SamePopupAs.end()) return;
    Add(TLevel::Warning, "shared-popup", where,
        "the rollover shows popup " + std::to_string(r.HandlePopup()) + ", as " + Item(list, it->second) +
            " does on common frames: a player that decides rollover by rollover switches the popup on and off "
            "without end while the mouse is over either");
  }

  // A quiz of choices (type 0) is right when exactly its right answers are
  // checked; with none marked right, only a submission with nothing checked
  // passes, unless a typed answer can.
  void CheckQuizHasRightAnswer(const TMovieObjQuizButton& q, const std::string& where) {
    if (q.QuizType() != MQT_Choice || q.ListHandlesConnectionPartners().empty() || FFacts.TypedAnswers.count(&q))
      return;
    for (int32_t i = 0; i < q.GetConnectionPartnersCount(); ++i)
      if (auto* a = dynamic_cast<const TMovieObjQuizAnswer*>(q.GetConnectionPartner(i)); a && a->Correct()) return;
    Add(TLevel::Error, "quiz-without-right-answer", where,
        "no answer of the quiz is marked right and no typed answer is accepted: only a submission with nothing "
        "checked is judged right, so the learner cannot answer it as meant");
  }

  void CheckObject(const TListInfo& list, size_t index) {
    const TMovieObjDecoration& o = *(*list.Objects)[index];
    const std::string where = Item(list, index);
    const bool bSlideList = list.SlideIndex >= 0;
    if (bSlideList) CheckDuplicateHandle(list, index, where);

    // Placement and frames. Kinds that paint nothing and have no area (the
    // animated pointer, sounds) take no place; nor has a movie without an
    // area any place (said once, as its size).
    const bool bMovieArea = FMovie.Width() > 0 && FMovie.Height() > 0;
    if (bMovieArea && o.Width() > 0 && o.Height() > 0 && !InsideMovie(o) && !dynamic_cast<const TMovieObjSound*>(&o))
      Add(TLevel::Warning, "outside-movie", where,
          "the object (" + std::to_string(o.Left()) + ", " + std::to_string(o.Top()) + ", " +
              std::to_string(o.Width()) + " x " + std::to_string(o.Height()) + ") reaches outside the movie area of " +
              std::to_string(FMovie.Width()) + " x " + std::to_string(FMovie.Height()));
    if (o.CountFrames() <= 0) {
      Add(TLevel::Warning, "empty-frames", where,
          "the object's frame range is empty (" + std::to_string(o.CountFrames()) + " frames): it never appears");
    } else if (const int64_t frames = FramesAvailable(list, o); frames >= 0 && o.FrameFirst() > frames) {
      Add(TLevel::Warning, "empty-frames", where,
          "the object starts on frame " + std::to_string(o.FrameFirst()) + ", after the " + std::to_string(frames) +
              " frames it belongs to: it never appears");
    }
    if (o.ActiveBitmapBytes() > kPictureBudgetBytes)
      Add(TLevel::Error, "picture-over-budget", where,
          "the object's picture of " + std::to_string(o.Width()) + " x " + std::to_string(o.Height()) +
              " pixels alone passes the " + std::to_string(kPictureBudgetBytes >> 20) +
              " MiB the player gives all pictures: it is never drawn");
    CheckObjectPicture(o, where);
    if (o.HandleScopeMaster() != 0 && bSlideList) Resolves(list, where, "its scope master", o.HandleScopeMaster());

    // References and the kinds' own rules.
    if (auto* s = dynamic_cast<const TStopObjectState*>(&o)) CheckStopObject(list, where, *s);
    if (auto* m = dynamic_cast<const IMovieStopObjectPartner*>(&o)) {
      if (m->GetHandleStopObject() != 0) Resolves(list, where, "the message's stop object", m->GetHandleStopObject());
    }
    if (auto* q = dynamic_cast<const TMovieObjQuizButton*>(&o)) {
      if (q->ListHandlesConnectionPartners().empty())
        Add(TLevel::Error, "quiz-without-partners", where, "the quiz button has no answers to judge");
      for (uint32_t h : q->ListHandlesConnectionPartners()) Resolves(list, where, "its quiz answer", h);
      if (bSlideList) CheckQuizHasRightAnswer(*q, where);
      if (q->ChkRadImageIndex() != kOwnChkRadImageIndex &&
          (q->ChkRadImageIndex() < 0 || q->ChkRadImageIndex() >= FMovie.ChkRadImagesCount()))
        Add(TLevel::Error, "box-strip-out-of-range", where,
            "the quiz button uses check/radio box strip " + std::to_string(q->ChkRadImageIndex()) +
                ", but the movie has " + std::to_string(FMovie.ChkRadImagesCount()));
    }
    if (auto* p = dynamic_cast<const IMovieConnectionPartnerObject*>(&o)) {
      if (p->GetHandleMasterObject() == 0)
        Add(TLevel::Error, "quiz-without-partners", where, "the quiz part belongs to no quiz button");
      else
        Resolves(list, where, "its quiz button", p->GetHandleMasterObject());
    }
    if (auto* r = dynamic_cast<const TMovieObjRollover*>(&o)) {
      if (r->HandlePopup() != 0) Resolves(list, where, "its popup", r->HandlePopup());
      if (bSlideList) CheckSharedPopup(list, index, *r, where);
    }
    if (auto* p = dynamic_cast<const TMovieObjPopup*>(&o)) {
      if (p->HandleRollover() != 0) Resolves(list, where, "its rollover", p->HandleRollover());
    }
    if (auto* m = dynamic_cast<const TMovieObjMessage*>(&o)) {
      CheckEvent(m->Event(), where, "the message's event");
      if (bSlideList) CheckMessage(*m, where);
    }
    if (auto* b = dynamic_cast<const TMovieObjPauseButton*>(&o)) CheckEvent(b->Event(), where, "the pause button's event");
    if (auto* s = dynamic_cast<const TMovieObjShape*>(&o)) CheckEvent(s->Event(), where, "the shape's event");
    if (auto* h = dynamic_cast<const TMovieObjHyperlink*>(&o)) CheckURL(h->URL(), where, "the hyperlink");
    if (auto* s = dynamic_cast<const TMovieObjSound*>(&o)) {
      const int64_t bytesPerSecond = int64_t(s->SampleRate()) * s->NumChannels() * (s->BitsPerSample() / 8);
      // The sound stops when its object leaves its frames; the slide's own
      // last frame step keeps it one frame longer.
      if (bytesPerSecond > 0 && o.CountFrames() > 0) {
        const int64_t soundMs = int64_t(s->SizeDataSamples()) * 1000 / bytesPerSecond;
        const int64_t framesMs = (int64_t(o.CountFrames()) + 1) * kFrameMs;
        if (soundMs > framesMs)
          Add(TLevel::Warning, "sound-longer-than-frames", where,
              "the sound lasts " + std::to_string(soundMs) + " ms, its " + std::to_string(o.CountFrames()) +
                  " frames " + std::to_string(o.CountFrames() * kFrameMs) + " ms: it is cut off");
      }
    }
  }

  void CheckMessage(const TMovieObjMessage& m, const std::string& where) {
    // A stop object's handle 0 means "no message", so nothing can name this one.
    if (m.Handle() == 0)
      Add(TLevel::Warning, "message-handle-zero", where,
          "the message has handle 0, which means no message: no stop object can show it");
    // An answer carries out its message's event only when the event is
    // early, instead of showing the message; a late one is never carried out.
    if (const TMovieEvent* e = m.Event(); e && !e->ExecuteEarly() &&
                                         (e->Action() == MEA_GoToSlide || e->Action() == MEA_OpenURL ||
                                          e->Action() == MEA_Close))
      Add(TLevel::Warning, "message-event-ignored", where,
          std::string("the message's event (") +
              (e->Action() == MEA_GoToSlide ? "a go-to" : e->Action() == MEA_OpenURL ? "a web address" : "close") +
              ") is not early, so it never runs: the message is shown and play goes on as without it");
  }

  void CheckList(const TListInfo& list) {
    FFacts = list.SlideIndex >= 0 ? GatherFacts(*list.Objects) : TListFacts();
    for (size_t i = 0; i < list.Objects->size(); ++i) CheckObject(list, i);
  }

  void CheckSlide(int32_t i) {
    const TMovieSlide& s = *FMovie.GetSlide(i);
    const std::string where = "slides[" + std::to_string(i) + "]";
    CheckEvent(s.Event(), where, "the slide's event");
    CheckSlidePicture(s, where, i);
    // Only a go-to sets the next slide; after any other event play halts
    // on nothing, and only the skin's buttons, where there are any, move
    // on. The last slide may end that way.
    if (i + 1 < std::min<int64_t>(FMovie.SlidesCount(), FMovie.SlidesTotal()) &&
        (!s.Event() || (s.Event()->Action() != MEA_GoToSlide && s.Event()->Action() != MEA_Close)))
      Add(TLevel::Error, "slide-halts", where,
          Slide1(i) + " is not the last, but its event is neither a go-to nor a close: play halts after it");
    if (s.CursorIndex() != kNoCursorIndex && (s.CursorIndex() < 0 || s.CursorIndex() >= FMovie.CursorsCount()))
      Add(TLevel::Error, "cursor-out-of-range", where,
          "the slide uses cursor " + std::to_string(s.CursorIndex()) + ", but the movie has " +
              std::to_string(FMovie.CursorsCount()) + (FMovie.CursorsCount() == 1 ? " cursor" : " cursors"));
    CheckList({&s.ListObjects(), where + ".objects", &s.ListObjects(), i});
  }

  void CheckSkin() {
    if (!FLoaded.Panel) return;
    const auto& items = FLoaded.Panel->Items();
    for (size_t i = 0; i < items.size(); ++i)
      if (auto* logo = dynamic_cast<const TPSLogo*>(items[i].get()); logo && !logo->URL().empty())
        CheckURL(logo->URL(), "skin.items[" + std::to_string(i) + "]", "the logo");
  }

  // Whether the skin lets the learner choose any slide.
  bool SkinNavigates() const {
    if (!FLoaded.Panel) return false;
    for (const auto& item : FLoaded.Panel->Items()) {
      if (dynamic_cast<const TPSSlider*>(item.get())) return true;
      if (auto* b = dynamic_cast<const TPSButton*>(item.get()))
        if (b->Kind() == PSC_PreviousSlide || b->Kind() == PSC_NextSlide) return true;
    }
    return false;
  }

  // Go-to targets of the events that can run while slide i plays: its own,
  // its objects', and those of fore and back objects present on it.
  std::vector<int32_t> Targets(int32_t i) const {
    std::vector<int32_t> out;
    auto add = [&](const TMovieEvent* e) {
      if (e && e->Action() == MEA_GoToSlide) out.push_back(e->SlideIndex());
    };
    auto addObject = [&](const TMovieObjDecoration& o) {
      if (auto* m = dynamic_cast<const TMovieObjMessage*>(&o)) add(m->Event());
      if (auto* b = dynamic_cast<const TMovieObjPauseButton*>(&o)) add(b->Event());
      if (auto* s = dynamic_cast<const TMovieObjShape*>(&o)) add(s->Event());
    };
    const TMovieSlide& s = *FMovie.GetSlide(i);
    add(s.Event());
    for (const auto& o : s.ListObjects()) addObject(*o);
    for (const TObjectList* list : {&FMovie.ListObjectsFore(), &FMovie.ListObjectsBack()})
      for (const auto& o : *list)
        if (o->ExistsOnFrame(i)) addObject(*o);
    return out;
  }

  void CheckReachable() {
    const int32_t n = std::min<int32_t>(FMovie.SlidesCount(), int32_t(std::min<uint32_t>(FMovie.SlidesTotal(), INT32_MAX)));
    if (n == 0 || SkinNavigates()) return;
    std::vector<bool> reached(size_t(n), false);
    std::deque<int32_t> todo{0};
    reached[0] = true;
    while (!todo.empty()) {
      const int32_t i = todo.front();
      todo.pop_front();
      for (int32_t t : Targets(i))
        if (t >= 0 && t < n && !reached[size_t(t)]) {
          reached[size_t(t)] = true;
          todo.push_back(t);
        }
    }
    for (int32_t i = 0; i < n; ++i)
      if (!reached[size_t(i)])
        Add(TLevel::Warning, "unreachable-slide", "slides[" + std::to_string(i) + "]",
            Slide1(i) + " is never played: no go-to from the first slide on leads to it, and the skin offers no way there");
  }

  const TLoadedMovie& FLoaded;
  const TMovie& FMovie;
  std::vector<TCheckFinding> FFindings;
  TListFacts FFacts;  // of the list being checked
  bool FbMovieSizePlays = false;
  std::vector<uint8_t> FDecodeBuffer;
};

const char* LevelName(TLevel level) { return level == TLevel::Error ? "error" : "warning"; }

namespace fs = std::filesystem;

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

// A file is a source when its name ends in .json; anything else is a movie.
bool IsSource(const std::string& sFile) { return EndsWithNoCase(sFile, ".json"); }

// The files of a folder that check takes: *.udm and *.json, not hidden ones
// (the build's temporary files start with a dot), in the order of their
// names. Sub-folders are not entered.
bool FolderFiles(const std::string& sFolder, std::vector<std::string>& out, std::string& why) {
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(sFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || !(EndsWithNoCase(name, ".udm") || EndsWithNoCase(name, ".json"))) continue;
    std::error_code ecType;
    if (it->is_regular_file(ecType)) names.push_back(name);
  }
  if (ec) {
    why = "cannot read the folder: " + ec.message();
    return false;
  }
  if (names.empty()) {
    why = "the folder holds no .udm movie and no .json source";
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) out.push_back((fs::path(sFolder) / name).string());
  return true;
}

// A movie held in memory, for the loader, which reads files: an anonymous
// file in memory, open for as long as the loader may read from it.
class TMemoryFile {
 public:
  explicit TMemoryFile(const std::vector<uint8_t>& bytes) {
    FnFd = memfd_create("tutorvane-check", MFD_CLOEXEC);
    if (FnFd < 0) throw std::runtime_error(std::string("cannot hold the movie in memory: ") + std::strerror(errno));
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(FnFd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        close(FnFd);
        throw std::runtime_error(std::string("cannot hold the movie in memory: ") + std::strerror(errno));
      }
      done += size_t(n);
    }
  }
  ~TMemoryFile() { close(FnFd); }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;
  std::string Path() const { return "/proc/self/fd/" + std::to_string(FnFd); }

 private:
  int FnFd = -1;
};

// The findings of one file; false with the reason when it cannot be used.
bool CheckFile(const std::string& sFile, const TCheckSourceBuilder& build, std::vector<TCheckFinding>& out,
               std::string& why) {
  try {
    if (!IsSource(sFile)) {
      const std::unique_ptr<TLoadedMovie> loaded = LoadMovieFile(sFile);
      if (!loaded->Movie) {
        why = std::string("not a playable movie (the loader stops in ") +
              MovieLoaderStateName(loaded->Loader->State()) + ")";
        return false;
      }
      out = CheckMovie(*loaded);
      return true;
    }
    // A source is built as `build` builds it, into memory, and checked as
    // that movie; its items are named by their names where it gives them.
    TCheckSource source;
    if (!build) {
      why = "sources cannot be checked here";
      return false;
    }
    if (!build(sFile, source, why)) return false;
    const TMemoryFile file(source.Movie);
    const std::unique_ptr<TLoadedMovie> loaded = LoadMovieFile(file.Path());
    if (!loaded->Movie) {
      why = std::string("the movie built from it does not load (the loader stops in ") +
            MovieLoaderStateName(loaded->Loader->State()) + ")";
      return false;
    }
    out = CheckMovie(*loaded);
    for (TCheckFinding& f : out)
      if (const auto it = source.Names.find(f.Where); it != source.Names.end())
        f.Where += " (" + it->second + ")";
    return true;
  } catch (...) {
    why = WhyLoadingFailed();
  }
  return false;
}

}  // namespace

std::vector<TCheckFinding> CheckMovie(const TLoadedMovie& loaded) {
  if (!loaded.Movie) return {};
  return TChecker(loaded).Run();
}

std::string CheckFindingsJson(const std::vector<TCheckFinding>& findings) {
  TJsonWriter j;
  j.BeginObject().Key("findings").BeginArray();
  for (const TCheckFinding& f : findings) {
    j.BeginObject();
    if (!f.File.empty()) j.Field("file", f.File);
    j.Field("level", LevelName(f.Level)).Field("kind", f.Kind).Field("what", f.What).Field("where", f.Where);
    j.EndObject();
  }
  j.EndArray().EndObject();
  return j.Str() + "\n";
}

std::string CheckFindingsText(const std::vector<TCheckFinding>& findings, size_t nFiles) {
  std::string out;
  size_t errors = 0;
  for (const TCheckFinding& f : findings) {
    // What comes from the movie (addresses, names) or the file system may
    // hold what a terminal acts on: it is written out.
    if (!f.File.empty()) out += EscapeForTerminal(f.File) + ": ";
    out += std::string(LevelName(f.Level)) + ": " + EscapeForTerminal(f.Where) + ": " + EscapeForTerminal(f.What) +
           " [" + f.Kind + "]\n";
    if (f.Level == TLevel::Error) ++errors;
  }
  const size_t warnings = findings.size() - errors;
  const std::string files =
      nFiles == 0 ? std::string() : " in " + std::to_string(nFiles) + (nFiles == 1 ? " file" : " files");
  if (findings.empty()) return "no findings" + files + "\n";
  return out + std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
         (warnings == 1 ? " warning" : " warnings") + files + "\n";
}

int RunCheck(const TCheckOptions& options) {
  bool bUnusable = false;
  auto fail = [&](const std::string& file, const std::string& why) {
    std::cerr << "tutorvane-tool: " << EscapeForTerminal(file) << ": " << EscapeForTerminal(why) << "\n";
    bUnusable = true;
  };
  // A single file is reported as always; several files, or any folder, name
  // the file of every finding.
  std::vector<std::string> files;
  bool bSeveral = options.Inputs.size() > 1;
  for (const std::string& input : options.Inputs) {
    std::error_code ec;
    if (!fs::is_directory(input, ec)) {
      files.push_back(input);
      continue;
    }
    bSeveral = true;
    std::string why;
    if (!FolderFiles(input, files, why)) fail(input, why);
  }

  std::vector<TCheckFinding> findings;
  size_t nChecked = 0;
  for (const std::string& file : files) {
    std::vector<TCheckFinding> found;
    std::string why;
    if (!CheckFile(file, options.BuildSource, found, why)) {
      fail(file, why);
      continue;
    }
    ++nChecked;
    for (TCheckFinding& f : found) {
      if (bSeveral) f.File = file;
      findings.push_back(std::move(f));
    }
  }
  // Nothing checked, nothing to report: the reasons are on stderr.
  if (nChecked > 0) {
    const std::string out = options.Json ? CheckFindingsJson(findings)
                                         : CheckFindingsText(findings, bSeveral ? nChecked : 0);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0) return 1;
  }
  if (bUnusable) return 1;
  const bool bErrors = std::any_of(findings.begin(), findings.end(),
                                   [](const TCheckFinding& f) { return f.Level == TLevel::Error; });
  return bErrors ? 3 : 0;
}
