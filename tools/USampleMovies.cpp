#include "tools/USampleMovies.h"

#include <algorithm>
#include <array>
#include <string>

namespace tvw {

Bytes PackedSolid32(int w, int h, uint32_t argb) { return Pack(SolidPixels32(w, h, argb)); }
Bytes PackedSolid24(int w, int h, uint32_t rgb) { return Pack(SolidPixels24(w, h, rgb)); }
WPicture SolidPicture(int w, int h, uint32_t argb) { return WPicture{int16_t(w), int16_t(h), PackedSolid32(w, h, argb)}; }

namespace {

// A slide of one colour for nFrames frames that goes on to slide nNext, or
// carries no event when nNext is negative.
WSlide SolidSlide(int w, int h, uint32_t rgb, int32_t nFrames, int32_t nNext = -1) {
  WSlide s;
  s.Kind = MSK_PackedImage;
  s.Image = PackedSolid24(w, h, rgb);
  s.CountFrames = nFrames;
  if (nNext >= 0) {
    s.Event.Action = MEA_GoToSlide;
    s.Event.SlideIndex = nNext;
  }
  return s;
}

}  // namespace

namespace {

WObject Obj(uint16_t code, uint32_t handle, int16_t l, int16_t t, int16_t w, int16_t h, int32_t first, int32_t count) {
  WObject o;
  o.Code = code;
  o.Handle = handle;
  o.ZPos = uint16_t(handle);
  o.Left = l;
  o.Top = t;
  o.Width = w;
  o.Height = h;
  o.FrameFirst = first;
  o.CountFrames = count;
  return o;
}

WObject ImgObj(uint16_t code, uint32_t handle, int16_t l, int16_t t, int16_t w, int16_t h, int32_t first,
               int32_t count, uint32_t argb) {
  WObject o = Obj(code, handle, l, t, w, h, first, count);
  o.Image = PackedSolid32(w, h, argb);
  return o;
}

WSkinItem Button(int16_t l, int16_t t, uint8_t kind) {
  WSkinItem b;
  b.Code = PST_Button;
  b.Left = l;
  b.Top = t;
  b.Kind = kind;
  b.ImageUp = SolidPicture(23, 23, 0xFF808080);
  b.ImageOver = SolidPicture(23, 23, 0xFFA0A0A0);
  b.ImageDown = SolidPicture(23, 23, 0xFF606060);
  return b;
}

}  // namespace

TMovieWriter SampleMovie() {
  WHeader h;
  h.Width = 320;
  h.Height = 240;
  h.ColorBk = 0x336699;
  h.MouseDelayInFrames = 2;
  h.ScoringType = 1;
  h.Weights = true;
  h.ScoringWeightSuccess = 80;
  h.ScoringWeightTotal = 100;
  TMovieWriter mw(h);

  mw.AddScoringTexts(std::array<std::string, 7>{"Quiz results", "Continue", "Your result", "Passed", "Failed",
                                                "Score", "Total time spent"});

  WSkin skin;
  skin.PanelViewKind = PSV_OverTopRight;
  skin.PanelSize = 0;
  skin.HintDelay = 100;
  skin.ImageBk = SolidPicture(165, 50, 0xFF202020);
  WSkinItem slider;
  slider.Code = PST_Slider;
  slider.Left = 5, slider.Top = 30, slider.Right = 160, slider.Bottom = 40;
  slider.ImageBeginning = SolidPicture(4, 10, 0xFF404040);
  slider.ImageCentral = SolidPicture(8, 10, 0xFF505050);
  slider.ImageEnding = SolidPicture(4, 10, 0xFF404040);
  slider.GapBeginning = 6, slider.GapEnding = 6;
  slider.ImageBar = SolidPicture(9, 10, 0xFFE0E0E0);
  skin.Items.push_back(slider);
  WSkinItem progress;
  progress.Code = PST_ProgressBar;
  progress.Left = 5, progress.Top = 42, progress.Right = 160, progress.Bottom = 46;
  progress.Color = 0x00FF00;
  progress.Transparency = 90;
  skin.Items.push_back(progress);
  for (uint8_t k = PSC_FirstSlide; k <= PSC_InfoDialog; ++k) {
    skin.Items.push_back(Button(int16_t(2 + 23 * k), 2, k));
    if (k == PSC_Play) {
      WSkinItem hint;
      hint.Code = PST_Hint;
      hint.Left = 40, hint.Top = -20;
      hint.Image = SolidPicture(40, 16, 0xFFFFFFE0);
      skin.Items.push_back(hint);
    }
  }
  WSkinItem logo;
  logo.Code = PST_Logo;
  logo.Left = 120, logo.Top = 26;
  logo.Image = SolidPicture(40, 20, 0xFFC00000);
  logo.HasURL = true;
  logo.URL = "https://tutorvane.example/";
  skin.Items.push_back(logo);
  WSkinItem deco;
  deco.Code = PST_Decorator;
  deco.Left = 0, deco.Top = 0;
  deco.Image = SolidPicture(10, 10, 0x80FFFFFF);
  skin.Items.push_back(deco);
  WInfoDlg dlg;
  dlg.Left = 35, dlg.Top = 26;
  dlg.Image = SolidPicture(250, 188, 0xFFF0F0F0);
  WSkinItem close = Button(220, 160, PSD_OK);
  dlg.Buttons.push_back(close);
  dlg.URL = std::make_pair(std::string("https://tutorvane.example/help"), WRect{10, 100, 200, 16});
  dlg.EMail = std::make_pair(std::string("help@tutorvane.example"), WRect{10, 120, 200, 16});
  skin.InfoDlg = dlg;
  mw.AddSkin(skin);

  mw.AddCursors({WCursor{32, 32, 0, 0, PackedSolid32(32, 32, 0xFF000000)},
                 WCursor{32, 32, 10, 2, PackedSolid32(32, 32, 0xFFFFFFFF)}});
  mw.AddChkRadImages({WChkRadImage{160, 16, PackedSolid32(160, 16, 0xFF00FF00)}});

  WObject note = ImgObj(MOT_Note, 901, 250, 5, 60, 20, 0, 3, 0xFFFFFF80);  // fore: slides 0-2
  mw.AddObjectsFore({note});
  WObject back = ImgObj(MOT_Picture, 902, 0, 200, 320, 40, 1, 2, 0xFF8080FF);  // back: slides 1-2
  mw.AddObjectsBack({back});

  // Slide 1: a picture, the pointer travelling to a button, a click area with
  // its messages in their own scopes.
  WSlide s1;
  s1.Kind = MSK_PackedImage;
  s1.Image = PackedSolid24(320, 240, 0xD4D0C8);
  s1.Event.Action = MEA_GoToSlide;
  s1.Event.SlideIndex = 1;
  s1.CountFrames = 40;
  s1.CursorIndex = 0;
  s1.CursorPosX = 20, s1.CursorPosY = 20;
  s1.CursorPath = {{20, 20}, {60, 50}, {100, 80}, {150, 120}};
  s1.MouseClickType = 1;
  WObject cursor = Obj(MOT_MouseCursorInfo, 1, 20, 20, 32, 32, 5, 30);
  cursor.CountFramesEffect = 6;
  cursor.CountFramesWait = 4;
  s1.Objects.push_back(cursor);
  WObject click = Obj(MOT_ClickArea, 2, 140, 110, 60, 24, 30, 10);
  click.MaxAttempts = 3;
  click.HandleSuccessMessage = 3;
  click.HandlesErrorMessages = {4, 5};
  click.Weight = 10;
  s1.Objects.push_back(click);
  WObject ok = ImgObj(MOT_SuccessMessage, 3, 100, 60, 120, 40, 0, 20, 0xFFE0FFE0);
  ok.HandleStopObject = 2;
  s1.Objects.push_back(ok);
  WObject err1 = ImgObj(MOT_ErrorMessage, 4, 100, 60, 120, 40, 0, 20, 0xFFFFE0E0);
  err1.HandleStopObject = 2;
  s1.Objects.push_back(err1);
  WObject err2 = Obj(MOT_ErrorMessage, 5, 100, 60, 120, 40, 0, 20);
  err2.Event.ExecuteEarly = true;
  err2.Event.Action = MEA_OpenURL;
  err2.Event.URL = "https://tutorvane.example/hint";
  err2.HandleStopObject = 2;
  s1.Objects.push_back(err2);
  WObject inScope = ImgObj(MOT_Balloon, 6, 110, 70, 50, 20, 0, 20, 0xFFFFFFC0);
  s1.Objects.push_back(inScope);
  s1.ScopeMasters = {{3, 6}};
  mw.AddSlide(s1);

  // Slide 2: every other visible and media kind.
  WSlide s2;
  s2.Kind = MSK_PackedImage;
  s2.Image = PackedSolid24(320, 240, 0xFFFFFF);
  s2.Event.Action = MEA_GoToSlide;
  s2.Event.SlideIndex = 2;
  s2.CountFrames = 60;
  WObject key = Obj(MOT_KeyArea, 10, 0, 0, 0, 0, 50, 10);
  key.KeyFlagCtrl = true;
  key.KeyCode = 83;
  key.Weight = 5;
  s2.Objects.push_back(key);
  WObject text = Obj(MOT_TextArea, 11, 20, 20, 100, 20, 50, 10);
  text.Text = "Report";
  text.Weight = 5;
  s2.Objects.push_back(text);
  WObject link = ImgObj(MOT_Hyperlink, 12, 10, 150, 80, 16, 0, 60, 0x00000000);
  link.URL = "https://tutorvane.example/docs";
  s2.Objects.push_back(link);
  WObject pause = ImgObj(MOT_PauseButton, 13, 200, 200, 60, 20, 40, 5, 0xFF0000FF);
  pause.Event.Action = MEA_Empty;
  s2.Objects.push_back(pause);
  WObject attractor = Obj(MOT_AtAttractor, 14, 200, 40, 60, 30, 0, 60);
  attractor.Direction = MAD_FromTop, attractor.LinesCount = 5, attractor.Thickness = 3;
  attractor.ColorBase = 0xFF8000, attractor.ColorHighlight = 0xFFFF00;
  s2.Objects.push_back(attractor);
  s2.Objects.push_back(ImgObj(MOT_TextObject, 15, 10, 100, 80, 20, 0, 60, 0xFF000000));
  WObject rubber = Obj(MOT_Rubber, 16, 150, 100, 80, 50, 0, 60);
  rubber.FigureForm = MFF_Ellipse, rubber.Thickness = 3, rubber.Color = 0xFF0000;
  s2.Objects.push_back(rubber);
  WObject tele = Obj(MOT_Teletype, 17, 20, 180, 200, 30, 0, 60);
  tele.ColorBk = 0xFFFFFF, tele.FramesPerAnimationStep = 2;
  tele.ListYsOfLines = {15, 30};
  tele.ListXsOfMarksOnLines = {{20, 60, 120}, {}};
  s2.Objects.push_back(tele);
  WObject stub = Obj(MOT_TeletypeStub, 18, 20, 215, 100, 15, 0, 60);
  stub.ColorBk = 0xEEEEEE;
  s2.Objects.push_back(stub);
  s2.Objects.push_back(ImgObj(MOT_DDSimulator, 19, 60, 60, 30, 30, 0, 60, 0xFF00FFFF));
  WObject swf = Obj(MOT_SWFClip, 20, 240, 120, 64, 48, 0, 60);
  swf.Data = {'F', 'W', 'S', 8, 21, 0, 0, 0, 0x00, 0x00, 0x14, 0x01, 0x00, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00};
  s2.Objects.push_back(swf);
  WObject shape = Obj(MOT_Shape, 21, 100, 20, 80, 60, 0, 60);
  shape.Event.Action = MEA_GoToSlide, shape.Event.SlideIndex = 0;
  shape.FigureForm = MFF_DoubleArrow;
  shape.Border = {{0, 30}, {80, 30}};
  shape.Spikes = {{{70, 25}, {70, 35}, {10, 25}, {10, 35}}};
  shape.ColorBk = 0x0000FF, shape.TransparencyBk = 50;
  shape.OutlineVisible = true, shape.ColorOutline = 0x000080, shape.ThicknessOutline = 2;
  s2.Objects.push_back(shape);
  WObject ellipse = Obj(MOT_Shape, 22, 10, 20, 60, 40, 0, 60);
  ellipse.FigureForm = MFF_Ellipse, ellipse.ColorBk = 0x00FF00, ellipse.TransparencyBk = 30;
  s2.Objects.push_back(ellipse);
  WObject rollover = Obj(MOT_Rollover, 23, 240, 10, 60, 30, 0, 60);
  rollover.HandlePopup = 24;
  s2.Objects.push_back(rollover);
  WObject popup = ImgObj(MOT_Popup, 24, 200, 45, 100, 40, 0, 60, 0xFFFFFFE0);
  popup.HandleRollover = 23;
  s2.Objects.push_back(popup);
  WObject sound = Obj(MOT_Sound, 25, 0, 0, 0, 0, 0, 30);
  sound.NumChannels = 1, sound.BitsPerSample = 16;
  // A tenth of a second of a 441 Hz triangle wave: 100 samples a period.
  for (int i = 0; i < 4410; ++i) {
    const int phase = i % 100;
    const int16_t v = int16_t((phase < 50 ? phase * 2 - 50 : 150 - phase * 2) * 400);
    sound.Data.push_back(uint8_t(v & 0xFF));
    sound.Data.push_back(uint8_t((v >> 8) & 0xFF));
  }
  s2.Objects.push_back(sound);
  mw.AddSlide(s2);

  // Slide 3: a quiz on the background colour.
  WSlide s3;
  s3.Kind = MSK_NoImage;
  s3.Event.Action = MEA_Close;
  s3.CountFrames = 30;
  s3.Objects.push_back(ImgObj(MOT_QuizQuestion, 30, 10, 10, 300, 30, 0, 30, 0xFFFFFFFF));
  WObject rating = ImgObj(MOT_QuizRatingHeader, 31, 150, 45, 160, 16, 0, 30, 0xFFDDDDDD);
  rating.HandleMasterObject = 35;
  s3.Objects.push_back(rating);
  for (uint32_t i = 0; i < 2; ++i) {
    WObject answer = ImgObj(MOT_QuizAnswer, 32 + i, 10, int16_t(70 + 30 * i), 300, 24, 0, 30, 0xFFFAFAFA);
    answer.HandleMasterObject = 35;
    answer.Correct = i == 0;
    answer.ChkRadImageLocations = {{4, 4}};
    s3.Objects.push_back(answer);
  }
  WObject qtext = Obj(MOT_QuizTextArea, 34, 10, 140, 200, 20, 0, 30);
  qtext.HandleMasterObject = 35;
  qtext.Texts = {"Report", "", "Summary"};
  s3.Objects.push_back(qtext);
  WObject qbutton = ImgObj(MOT_QuizButton, 35, 230, 200, 80, 24, 0, 30, 0xFFC0C0C0);
  qbutton.MaxAttempts = 2;
  qbutton.HandlesConnectionPartners = {32, 33};
  qbutton.OwnChkRadImage = true;
  qbutton.ChkRadImageWidth = 128, qbutton.ChkRadImageHeight = 16;
  qbutton.ChkRadImage = PackedSolid32(128, 16, 0xFF0000FF);
  qbutton.QuizAnswerKind = MQK_RadioBoxes;
  qbutton.QuizType = MQT_Choice;
  qbutton.Weight = 20;
  s3.Objects.push_back(qbutton);
  mw.AddSlide(s3);
  return mw;
}

TMovieWriter ClickAnswerMovie() {
  WHeader h;
  h.Width = 200;
  h.Height = 120;
  h.ColorBk = 0x2040C0;
  h.ScoringType = 1;
  TMovieWriter mw(h);
  WSlide s;
  s.CountFrames = 20;
  s.Event.Action = MEA_GoToSlide;
  s.Event.SlideIndex = 1;
  WObject area = Obj(MOT_ClickArea, 1, 20, 20, 60, 40, 0, 10);
  area.HandleSuccessMessage = 2;
  area.HandlesErrorMessages = {3};
  area.MaxAttempts = 9;
  area.Weight = 1;
  s.Objects.push_back(area);
  // Messages of 3 s: long enough to be seen in a window on a busy machine.
  WObject ok = ImgObj(MOT_SuccessMessage, 2, 100, 10, 40, 30, 0, 100, 0xFF00C000);
  ok.HandleStopObject = 1;
  s.Objects.push_back(ok);
  WObject err = ImgObj(MOT_ErrorMessage, 3, 100, 10, 40, 30, 0, 100, 0xFFFFFF00);
  err.HandleStopObject = 1;
  s.Objects.push_back(err);
  mw.AddSlide(s);
  mw.AddSlide(SolidSlide(200, 120, 0xC02020, 100000));
  return mw;
}

TMovieWriter ScoredEndMovie() {
  WHeader h;
  h.Width = 160;
  h.Height = 100;
  h.ScoringType = 1;
  h.Weights = true;
  TMovieWriter mw(h);
  mw.AddScoringTexts(std::array<std::string, 7>{"Sample results", "OK", "Your result", "Passed", "Failed", "Score",
                                                "Time"});
  const struct {
    uint32_t rgb;
    int32_t frames;
  } slides[] = {{0x2040C0, 33}, {0x20A040, 33}, {0xC02020, 200}, {0x808080, 33}};
  for (size_t i = 0; i < std::size(slides); ++i)
    mw.AddSlide(SolidSlide(h.Width, h.Height, slides[i].rgb, slides[i].frames, int32_t(i + 1)));
  return mw;
}

// Three stop points in a row, each answered in its own way, then a red
// slide: a click on the area at (20, 20, 60, 40), a double click on the area
// at (120, 60, 60, 40), the text "abc" typed into the field at (20, 50) and
// Enter. Each right answer shows its message (green, cyan, magenta at
// (100, 10)) and the movie goes on; the waiting slides are blue, dark green
// and grey.
TMovieWriter AnswersMovie() {
  WHeader h;
  h.Width = 200;
  h.Height = 120;
  h.ScoringType = 1;
  TMovieWriter mw(h);
  const auto slide = [](uint32_t rgb, int32_t next) { return SolidSlide(200, 120, rgb, 20, next); };
  const auto message = [](uint32_t handle, uint32_t stopHandle, uint32_t argb) {
    WObject ok = ImgObj(MOT_SuccessMessage, handle, 100, 10, 40, 30, 0, 100, argb);
    ok.HandleStopObject = stopHandle;
    return ok;
  };
  WSlide click = slide(0x2040C0, 1);
  WObject area = Obj(MOT_ClickArea, 1, 20, 20, 60, 40, 0, 10);
  area.HandleSuccessMessage = 2;
  area.MaxAttempts = 9;
  area.Weight = 1;
  click.Objects.push_back(area);
  click.Objects.push_back(message(2, 1, 0xFF00C000));
  mw.AddSlide(click);
  WSlide dbl = slide(0x204020, 2);
  WObject twice = Obj(MOT_ClickArea, 1, 120, 60, 60, 40, 0, 10);
  twice.ClickCount = MCC_DoubleClick;
  twice.HandleSuccessMessage = 2;
  twice.MaxAttempts = 9;
  twice.Weight = 1;
  dbl.Objects.push_back(twice);
  dbl.Objects.push_back(message(2, 1, 0xFF00FFFF));
  mw.AddSlide(dbl);
  WSlide typed = slide(0x404040, 3);
  WObject text = Obj(MOT_TextArea, 1, 20, 50, 100, 14, 0, 10);
  text.Text = "abc";
  text.MaxAttempts = 9;
  text.Weight = 1;
  text.HandleSuccessMessage = 2;
  typed.Objects.push_back(text);
  typed.Objects.push_back(message(2, 1, 0xFFFF00FF));
  mw.AddSlide(typed);
  mw.AddSlide(SolidSlide(200, 120, 0xC02020, 100000));
  return mw;
}

TMovieWriter KeysMovie() {
  WHeader h;
  h.Width = 200;
  h.Height = 120;
  h.ColorBk = 0x2040C0;
  h.ScoringType = 1;
  TMovieWriter mw(h);
  const auto slide = [](uint32_t rgb, int32_t frames) { return SolidSlide(200, 120, rgb, frames); };
  // A picture over the slide while it plays; pausing shows the slide alone.
  WSlide playing = slide(0x2040C0, 100000);
  playing.Objects.push_back(ImgObj(MOT_Note, 1, 10, 10, 40, 30, 0, 100000, 0xFF00C000));
  mw.AddSlide(playing);
  WSlide key = SolidSlide(200, 120, 0x404040, 40, 2);
  key.Objects.push_back(ImgObj(MOT_Note, 1, 10, 10, 40, 30, 0, 40, 0xFFFFFFFF));
  WObject area = Obj(MOT_KeyArea, 2, 0, 0, 0, 0, 0, 10);
  area.KeyCode = 32;
  area.HandleSuccessMessage = 3;
  area.MaxAttempts = 9;
  area.Weight = 1;
  key.Objects.push_back(area);
  WObject keyOk = ImgObj(MOT_SuccessMessage, 3, 100, 10, 40, 30, 0, 30, 0xFFFFFF00);
  keyOk.HandleStopObject = 2;
  key.Objects.push_back(keyOk);
  mw.AddSlide(key);
  WSlide typed = SolidSlide(200, 120, 0x204020, 40, 3);
  WObject text = Obj(MOT_TextArea, 1, 20, 50, 100, 14, 0, 10);
  text.Text = "abc";
  text.MaxAttempts = 9;
  text.Weight = 1;
  text.HandleSuccessMessage = 2;
  typed.Objects.push_back(text);
  WObject textOk = ImgObj(MOT_SuccessMessage, 2, 100, 10, 40, 30, 0, 30, 0xFF00FFFF);
  textOk.HandleStopObject = 1;
  typed.Objects.push_back(textOk);
  mw.AddSlide(typed);
  mw.AddSlide(slide(0xC02020, 100000));
  return mw;
}

namespace {

// A 300x200 still slide: a gradient picture, a note and a half-transparent
// shape, shown for 100000 frames.
WSlide StillSlide() {
  Bytes pixels(size_t(300) * 200 * 3);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      uint8_t* p = &pixels[(size_t(y) * 300 + x) * 3];
      p[0] = uint8_t(x * 255 / 299);
      p[1] = uint8_t(y * 255 / 199);
      p[2] = uint8_t((x ^ y) & 0xFF);
    }
  WSlide s;
  s.Kind = MSK_PackedImage;
  s.Image = Pack(pixels);
  s.CountFrames = 100000;
  WObject note = ImgObj(MOT_Note, 1, 20, 30, 120, 40, 0, 100000, 0xC0FFFF80);
  s.Objects.push_back(note);
  WObject shape = Obj(MOT_Shape, 2, 160, 100, 100, 60, 0, 100000);
  shape.FigureForm = MFF_Rectangle, shape.ColorBk = 0xFF0000, shape.TransparencyBk = 40;
  shape.OutlineVisible = true, shape.ColorOutline = 0x000000, shape.ThicknessOutline = 3;
  s.Objects.push_back(shape);
  return s;
}

WHeader StillHeader() {
  WHeader h;
  h.Width = 300;
  h.Height = 200;
  h.ColorBk = 0x204060;
  return h;
}

}  // namespace

TMovieWriter StillMovie() {
  TMovieWriter mw(StillHeader());
  mw.AddSlide(StillSlide());
  return mw;
}

TMovieWriter ClipMovie(const Bytes& swf) {
  TMovieWriter mw(StillHeader());
  WSlide s = StillSlide();
  // The clip's rectangle is wider than its stage: the stage is fitted
  // centred, and the slide shows through at both sides.
  WObject clip = Obj(MOT_SWFClip, 3, 10, 20, 280, 160, 0, 100000);
  clip.Data = swf;
  s.Objects.push_back(clip);
  mw.AddSlide(s);
  return mw;
}

TMovieWriter LargeMovie() {
  WHeader h;
  h.Width = 1920, h.Height = 1080;
  h.ColorBk = 0x336699;
  TMovieWriter mw(h);
  WSlide s;
  s.Kind = MSK_NoImage;
  s.CountFrames = 100000;
  mw.AddSlide(s);
  return mw;
}

TMovieWriter SoundMovie(int nSeconds) {
  WHeader h = StillHeader();
  h.DataSize = 0x3000000;
  TMovieWriter mw(h);
  WSlide s = StillSlide();
  const int frames = nSeconds * 1000 / 30 + 2;
  s.CountFrames = std::max(s.CountFrames, frames + 1);
  WObject sound = Obj(MOT_Sound, 90, 0, 0, 0, 0, 0, frames);
  sound.NumChannels = 2, sound.BitsPerSample = 16;
  // A 441 Hz triangle on the left, its mirror on the right.
  sound.Data.reserve(size_t(nSeconds) * 44100 * 4);
  for (int i = 0; i < nSeconds * 44100; ++i) {
    const int phase = i % 100;
    const int16_t v = int16_t((phase < 50 ? phase * 2 - 50 : 150 - phase * 2) * 300);
    for (int16_t c : {v, int16_t(-v)}) {
      sound.Data.push_back(uint8_t(c & 0xFF));
      sound.Data.push_back(uint8_t((c >> 8) & 0xFF));
    }
  }
  s.Objects.push_back(sound);
  mw.AddSlide(s);
  return mw;
}

}  // namespace tvw
