#include "player/UPlayerHost.h"

#include <cctype>
#include <charconv>

#include "canvas/UMovieCanvas.h"
#include "common/UErrors.h"
#include "loader/UMovieLoader.h"
#include "model/UMovie.h"
#include "skin/UPSPanel.h"
#include "skin/UPSPanelCanvas.h"

void ApplyCommandLineArgument(const std::string& sArg, TStartOptions& options) {
  std::string upper = sArg;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (upper.find("SLIDE_INDEX=") != std::string::npos) {
    // The key must stand first: whatever precedes it spoils the number.
    const std::string rest = upper.size() > 12 ? upper.substr(12) : std::string();
    int32_t value = 0;
    const char* first = rest.data();
    const char* last = rest.data() + rest.size();
    if (first != last && *first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // Wide: the smallest number has no number below it. Negative starts are
    // taken as the first slide when play starts.
    if (ec == std::errc() && ptr == last && first != last) options.IndexSlideStart = ClampToInt32(int64_t(value) - 1);
  } else if (upper == "PREVIEW") {
    options.Preview = true;
  }
}

TPlayerHost::TPlayerHost(TPlatform& rPlatform) : FrPlatform(rPlatform) {
  FrPlayer = std::make_unique<TPlayer>(&rPlatform);
  FrPlayer->OnCursorShapeChange = [this](TPlayer&, int32_t cr) {
    if (OnCursorShapeChange) OnCursorShapeChange(cr);
  };
  FrPlayer->OnCloseRequest = [this](TPlayer& player) {
    player.Stop();
    if (OnCloseRequest) OnCloseRequest();
  };
  FrPlayer->OnNotice = [this](const TPlayerNotice& notice) {
    if (OnNotice) OnNotice(notice);
  };
}

TPlayerHost::~TPlayerHost() {
  // Whoever listened may be gone already: nothing the teardown does (a sound
  // stopped, the slide left) is reported to it.
  OnRepaintRequest = nullptr;
  OnCaptionChange = nullptr;
  OnSizeChange = nullptr;
  OnCursorShapeChange = nullptr;
  OnCloseRequest = nullptr;
  OnNotice = nullptr;
  if (FnTimerDoubleClick) FrPlatform.KillTimer(FnTimerDoubleClick);
  if (FnTimerPreview) FrPlatform.KillTimer(FnTimerPreview);
  if (FrPlayer) FrPlayer->Stop();
  // The player (and the movie with it) goes first, then the loader that
  // serves the movie's blocks left in the file.
  FrPlayer.reset();
  FrMovieLoader.reset();
}

std::string TPlayerHost::Start(const std::string& sExePath, const TStartOptions& options) {
  SetPreviewMode(options.Preview);
  FrMovieLoader = std::make_unique<TMovieLoader>(FrPlayer.get());
  FrPlayer->SetMovieLoader(FrMovieLoader.get());
  FrMovieLoader->OnBaseItemAvailable = [this](TMovieLoader&, std::unique_ptr<TBaseItem> item) {
    ItemAvailable(std::move(item));
  };
  std::string file = options.MovieFile;
  try {
    if (!file.empty()) {
      FrMovieLoader->LoadMovieFromFile(file);
    } else if (!sExePath.empty() && FrMovieLoader->CheckForMovie(sExePath)) {
      file = sExePath;
      FrMovieLoader->LoadMovie();
    } else {
      file = "movie.udm";
      FrMovieLoader->LoadMovie(file);
    }
  } catch (const EFOpenError& e) {
    return e.what();
  } catch (const EReadError& e) {
    return file + ": damaged movie: " + e.what();
  } catch (const EImageError& e) {
    return file + ": damaged movie: " + e.what();
  } catch (const std::bad_alloc&) {
    return file + ": not enough memory to load the movie";
  }
  std::string problem;
  switch (FrMovieLoader->State()) {
    case MLS_BadMovieSignature: problem = "not a movie (the signature is missing)"; break;
    case MLS_UnsupportedMovieVersion: problem = "the movie was made for a newer version of the player"; break;
    case MLS_Finished: problem = "the file is empty"; break;
    default: break;
  }
  if (problem.empty() && !FrPlayer->Initialized()) {
    const TMovie* movie = FrPlayer->Movie();
    if (movie && movie->SlidesCount() > 0)
      problem = "the movie's size (" + std::to_string(movie->Width()) + " x " + std::to_string(movie->Height()) +
                " pixels) cannot be shown";
    else if (FrMovieLoader->CutShort())
      problem = "the movie is cut short: the file ends inside its data";
    else if (FrMovieLoader->State() == MLS_BadContainerCode)
      problem = "damaged movie: a part of unknown kind";
    else
      problem = "the movie has no slides to show";
  }
  // What was loaded plays anyway, even when a later part of the file was damaged.
  FrPlayer->Play(options.IndexSlideStart);
  if (OnSizeChange) OnSizeChange();
  return problem.empty() ? std::string() : file + ": " + problem;
}

void TPlayerHost::ItemAvailable(std::unique_ptr<TBaseItem> rItem) {
  TBaseItem* raw = rItem.get();
  if (dynamic_cast<TMovie*>(raw)) {
    if (FrPlayer->Movie()) return;  // a second header cannot occur; keep the first movie
    FrPlayer->AttachMovie(std::unique_ptr<TMovie>(static_cast<TMovie*>(rItem.release())),
                          std::make_unique<TMovieCanvas>());
  } else if (dynamic_cast<TPSPanel*>(raw)) {
    FrPlayer->AttachPSPanel(std::unique_ptr<TPSPanel>(static_cast<TPSPanel*>(rItem.release())),
                            std::make_unique<TPSPanelCanvas>());
  } else if (TMovie* movie = FrPlayer->Movie()) {
    auto item = std::unique_ptr<TMovieItem>(dynamic_cast<TMovieItem*>(rItem.get()));
    if (!item) return;
    rItem.release();
    if (dynamic_cast<TMovieSlide*>(raw)) {
      FrPlayer->Initialize();
      movie->AddSlide(std::move(item));
    } else if (dynamic_cast<TMovieCursor*>(raw)) {
      movie->AddCursor(std::move(item));
    } else if (dynamic_cast<TMovieChkRadImage*>(raw)) {
      movie->AddChkRadImage(std::move(item));
    }
  }
}

int32_t TPlayerHost::ClientWidth() const {
  return FrPlayer->Initialized() ? FrPlayer->WidthTotal() : kDefaultClientWidth;
}

int32_t TPlayerHost::ClientHeight() const {
  return FrPlayer->Initialized() ? FrPlayer->HeightTotal() : kDefaultClientHeight;
}

std::string TPlayerHost::Caption() const {
  return FbPreviewMode ? std::string(kCaption) + " - Preview" : std::string(kCaption);
}

void TPlayerHost::SetPreviewMode(bool bValue) {
  if (bValue == FbPreviewMode) return;
  FbPreviewMode = bValue;
  if (bValue) {
    FnTimerPreview = FrPlatform.SetTimer(1000, true, [this] {
      FbBadgeVisible = !FbBadgeVisible;
      if (OnRepaintRequest) OnRepaintRequest();
    });
  } else {
    if (FnTimerPreview) FrPlatform.KillTimer(FnTimerPreview);
    FnTimerPreview = 0;
    FbBadgeVisible = false;
  }
  if (OnCaptionChange) OnCaptionChange();
}

void TPlayerHost::FrameTick() {
  FrPlayer->Advance();
  if (OnRepaintRequest) OnRepaintRequest();
}

const TGPBitmap& TPlayerHost::Paint() {
  // The back buffer is the picture: composed anew on every paint, with the
  // preview badge drawn over it.
  if (FrPlayer->Initialized()) {
    FrPlayer->ShowFrame();
    TGPBitmap& back = *FrPlayer->GPBmpBackBuf();
    if (FbBadgeVisible) {
      if (!FrBadge) FrBadge = CreatePreviewBadge();
      TGPGraphics(back).DrawImage(*FrBadge, 0, 0);
    }
    FrLastPicture = &back;
    return back;
  }
  // No movie to show: an empty window of the default size.
  if (!FrPicture) {
    FrPicture = std::make_unique<TGPBitmap>(ClientWidth(), ClientHeight(), PixelFormat32bppRGB);
    TGPGraphics(*FrPicture).Clear(kWindowColor);
  }
  FrLastPicture = FrPicture.get();
  return *FrPicture;
}

const TGPBitmap& TPlayerHost::Picture() { return FrLastPicture ? *FrLastPicture : Paint(); }

void TPlayerHost::MouseMove(const TShiftState& Shift, const TPt& pt) { FrPlayer->MouseMove(Shift, pt, false); }

void TPlayerHost::MouseDown(TMouseButton Button, const TShiftState& Shift, const TPt& pt) {
  if (Button == TMouseButton::mbLeft && FnTimerDoubleClick) {
    // The second press of a double click: the pending click is dropped and a
    // double click at the first press is reported before this press.
    FrPlatform.KillTimer(FnTimerDoubleClick);
    FnTimerDoubleClick = 0;
    FrPlayer->MouseDoubleClicked(FptMouseDown);
    FbSwallowNextLeftRelease = true;
    TShiftState shift = Shift;
    shift.Double = true;
    FptMouseDown = pt;
    FnMouseButton = Button;
    FrPlayer->MouseDown(Button, shift, pt);
    return;
  }
  FptMouseDown = pt;
  FnMouseButton = Button;
  FrPlayer->MouseDown(Button, Shift, pt);
}

void TPlayerHost::MouseUp(TMouseButton Button, const TShiftState& Shift, const TPt& pt) {
  if (Button == TMouseButton::mbLeft) {
    const bool bInside = PtInRc(TRc{0, 0, ClientWidth(), ClientHeight()}, pt);
    if (bInside && !FbSwallowNextLeftRelease) {
      if (FnTimerDoubleClick) FrPlatform.KillTimer(FnTimerDoubleClick);
      FnTimerDoubleClick = FrPlatform.SetTimer(kDoubleClickMs, false, [this] { DoubleClickTimerFired(); });
    }
    FbSwallowNextLeftRelease = false;
    FrPlayer->MouseUp(Button, Shift, pt);
    return;
  }
  FrPlayer->MouseUp(Button, Shift, pt);
  FrPlayer->MouseClicked(Button, pt);
}

void TPlayerHost::DoubleClickTimerFired() {
  if (FnTimerDoubleClick) FrPlatform.KillTimer(FnTimerDoubleClick);
  FnTimerDoubleClick = 0;
  FrPlayer->MouseClicked(FnMouseButton, FptMouseDown);
}

void TPlayerHost::MouseLeave() { FrPlayer->MouseLeave(); }

void TPlayerHost::KeyDown(uint16_t nKey, const TShiftState& Shift) {
  if (nKey == 16 || nKey == 17 || nKey == 18) return;  // bare Shift, Ctrl, Alt
  FrPlayer->KeyDown(nKey, Shift);
}

void TPlayerHost::CloseQuery() { FrPlayer->Stop(); }

// ---- The preview badge ----

std::unique_ptr<TGPBitmap> CreatePreviewBadge() {
  auto badge = std::make_unique<TGPBitmap>(128, 32, PixelFormat32bppARGB);
  TGPGraphics g(*badge);
  g.FillRectangle(TGPSolidBrush(0xFF2E8B3Au), 0, 0, 128, 32);
  g.FillRectangle(TGPSolidBrush(0xFF227030u), 0, 30, 128, 2);
  // PREVIEW in a 5 x 7 pixel font, each pixel drawn 2 x 2.
  static const char* const kGlyphs[][7] = {
      {"11110", "10001", "10001", "11110", "10000", "10000", "10000"},  // P
      {"11110", "10001", "10001", "11110", "10100", "10010", "10001"},  // R
      {"11111", "10000", "10000", "11110", "10000", "10000", "11111"},  // E
      {"10001", "10001", "10001", "10001", "10001", "01010", "00100"},  // V
      {"01110", "00100", "00100", "00100", "00100", "00100", "01110"},  // I
      {"10001", "10001", "10001", "10101", "10101", "10101", "01010"},  // W
  };
  const int word[] = {0, 1, 2, 3, 4, 2, 5};
  const TGPSolidBrush white(0xFFFFFFFFu);
  int x = 10;
  for (int glyph : word) {
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (kGlyphs[glyph][row][col] == '1') g.FillRectangle(white, x + col * 2, 9 + row * 2, 2, 2);
    x += 12;
  }
  for (int i = 0; i < 3; ++i) g.FillRectangle(white, 98 + i * 7, 19, 3, 3);
  return badge;
}
