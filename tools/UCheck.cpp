#include "tools/UCheck.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <new>
#include <set>

#include "common/UErrors.h"
#include "common/UPictureBudget.h"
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
    for (int32_t i = 0; i < FMovie.SlidesCount(); ++i) CheckSlide(i);
    CheckList({&FMovie.ListObjectsFore(), "fore", nullptr, -1});
    CheckList({&FMovie.ListObjectsBack(), "back", nullptr, -1});
    CheckSkin();
    CheckReachable();
    return std::move(FFindings);
  }

 private:
  void Add(TLevel level, const char* kind, const std::string& where, const std::string& what) {
    FFindings.push_back(TCheckFinding{level, kind, what, where});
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
    for (uint32_t h : s.ListHandlesErrorMessages()) Resolves(list, where, "its error message", h, true);
  }

  void CheckObject(const TListInfo& list, size_t index) {
    const TMovieObjDecoration& o = *(*list.Objects)[index];
    const std::string where = list.Path + "[" + std::to_string(index) + "]";
    const bool bSlideList = list.SlideIndex >= 0;

    // Placement and frames. Kinds that paint nothing and have no area (the
    // animated pointer, sounds) take no place.
    if (o.Width() > 0 && o.Height() > 0 && !InsideMovie(o) && !dynamic_cast<const TMovieObjSound*>(&o))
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
    }
    if (auto* p = dynamic_cast<const TMovieObjPopup*>(&o)) {
      if (p->HandleRollover() != 0) Resolves(list, where, "its rollover", p->HandleRollover());
    }
    if (auto* m = dynamic_cast<const TMovieObjMessage*>(&o)) CheckEvent(m->Event(), where, "the message's event");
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

  void CheckList(const TListInfo& list) {
    for (size_t i = 0; i < list.Objects->size(); ++i) CheckObject(list, i);
  }

  void CheckSlide(int32_t i) {
    const TMovieSlide& s = *FMovie.GetSlide(i);
    const std::string where = "slides[" + std::to_string(i) + "]";
    CheckEvent(s.Event(), where, "the slide's event");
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
};

const char* LevelName(TLevel level) { return level == TLevel::Error ? "error" : "warning"; }

}  // namespace

std::vector<TCheckFinding> CheckMovie(const TLoadedMovie& loaded) {
  if (!loaded.Movie) return {};
  return TChecker(loaded).Run();
}

std::string CheckFindingsJson(const std::vector<TCheckFinding>& findings) {
  TJsonWriter j;
  j.BeginObject().Key("findings").BeginArray();
  for (const TCheckFinding& f : findings)
    j.BeginObject()
        .Field("level", LevelName(f.Level))
        .Field("kind", f.Kind)
        .Field("what", f.What)
        .Field("where", f.Where)
        .EndObject();
  j.EndArray().EndObject();
  return j.Str() + "\n";
}

std::string CheckFindingsText(const std::vector<TCheckFinding>& findings) {
  std::string out;
  size_t errors = 0;
  for (const TCheckFinding& f : findings) {
    out += std::string(LevelName(f.Level)) + ": " + f.Where + ": " + f.What + " [" + f.Kind + "]\n";
    if (f.Level == TLevel::Error) ++errors;
  }
  const size_t warnings = findings.size() - errors;
  if (findings.empty()) return "no findings\n";
  return out + std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
         (warnings == 1 ? " warning\n" : " warnings\n");
}

int RunCheck(const std::string& sMovie, bool bJson) {
  auto fail = [&](const std::string& why) {
    std::cerr << "tutorvane-tool: " << sMovie << ": " << why << "\n";
    return 1;
  };
  std::vector<TCheckFinding> findings;
  try {
    const std::unique_ptr<TLoadedMovie> loaded = LoadMovieFile(sMovie);
    if (!loaded->Movie)
      return fail(std::string("not a playable movie (the loader stops in ") +
                  MovieLoaderStateName(loaded->Loader->State()) + ")");
    findings = CheckMovie(*loaded);
  } catch (const EFOpenError& e) {
    return fail(e.what());
  } catch (const EReadError& e) {
    return fail(std::string("damaged movie: ") + e.what());
  } catch (const EImageError& e) {
    return fail(std::string("damaged movie: ") + e.what());
  } catch (const std::bad_alloc&) {
    return fail("not enough memory to load the movie");
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  const std::string out = bJson ? CheckFindingsJson(findings) : CheckFindingsText(findings);
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0) return 1;
  const bool bErrors = std::any_of(findings.begin(), findings.end(),
                                   [](const TCheckFinding& f) { return f.Level == TLevel::Error; });
  return bErrors ? 3 : 0;
}
