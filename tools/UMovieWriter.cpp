#include "tools/UMovieWriter.h"

#include <zlib.h>

#include <stdexcept>

#include "common/UFileWrite.h"

namespace tvw {

void TByteWriter::U16(uint32_t v) {
  FData.push_back(uint8_t(v));
  FData.push_back(uint8_t(v >> 8));
}

void TByteWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) FData.push_back(uint8_t(v >> (8 * i)));
}

void TByteWriter::U64(uint64_t v) {
  U32(uint32_t(v));
  U32(uint32_t(v >> 32));
}

void TByteWriter::Text(const std::string& s) {
  I32(int32_t(s.size()));
  FData.insert(FData.end(), s.begin(), s.end());
}

void TByteWriter::PatchU32(size_t pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) FData.at(pos + i) = uint8_t(v >> (8 * i));
}

Bytes Pack(const Bytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("zlib compression failed");
  out.resize(size);
  return out;
}

Bytes SolidPixels32(int w, int h, uint32_t argb) {
  Bytes px(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = uint8_t(argb);
    px[i + 1] = uint8_t(argb >> 8);
    px[i + 2] = uint8_t(argb >> 16);
    px[i + 3] = uint8_t(argb >> 24);
  }
  return px;
}

Bytes SolidPixels24(int w, int h, uint32_t rgb) {
  Bytes px(size_t(w) * size_t(h) * 3);
  for (size_t i = 0; i < px.size(); i += 3) {
    px[i] = uint8_t(rgb);
    px[i + 1] = uint8_t(rgb >> 8);
    px[i + 2] = uint8_t(rgb >> 16);
  }
  return px;
}

namespace {

void WriteEvent(TByteWriter& w, const WEvent& e) {
  w.U8(e.ExecuteEarly ? 1 : 0);
  w.U8(e.Action);
  if (e.Action == MEA_GoToSlide) w.I32(e.SlideIndex);
  if (e.Action == MEA_OpenURL) w.Text(e.URL);
}

void WriteImage(TByteWriter& w, const Bytes& packed) {
  w.I32(int32_t(packed.size()));
  w.Append(packed);
}

void WritePicture(TByteWriter& w, const WPicture& p) {
  w.I16(p.Width);
  w.I16(p.Height);
  w.U32(uint32_t(p.Packed.size()));
  w.Append(p.Packed);
}

void WriteButton(TByteWriter& w, uint16_t nCode, const WSkinItem& b) {
  w.U16(nCode);
  w.I16(b.Left);
  w.I16(b.Top);
  w.U8(b.Kind);
  WritePicture(w, b.ImageUp);
  WritePicture(w, b.ImageOver);
  WritePicture(w, b.ImageDown);
}

void WriteRect(TByteWriter& w, const WRect& rc) {
  w.I16(rc.Left);
  w.I16(rc.Top);
  w.I16(rc.Width);
  w.I16(rc.Height);
}

}  // namespace

TMovieWriter::TMovieWriter(WHeader header) : FHeader(std::move(header)) {}

void TMovieWriter::Container(uint8_t nCode, const Bytes& body) {
  FBody.U8(nCode);
  FBody.U32(uint32_t(body.size()));
  FBody.Append(body);
  FlushToStream();
}

void TMovieWriter::AddRawContainer(uint8_t nCode, const Bytes& body, std::optional<uint32_t> declaredSize) {
  FBody.U8(nCode);
  FBody.U32(declaredSize.value_or(uint32_t(body.size())));
  FBody.Append(body);
  FlushToStream();
}

void TMovieWriter::FlushToStream() {
  if (!FpStream || FBody.Size() == 0) return;
  if (std::fwrite(FBody.Data().data(), 1, FBody.Size(), FpStream) != FBody.Size())
    throw std::runtime_error("cannot write the movie");
  FnnStreamed += FBody.Size();
  FBody.Data().clear();
}

void TMovieWriter::StreamTo(std::FILE* file) {
  FpStream = file;
  const Bytes header = HeaderBytes(0, 0);  // filled in by FinishStream
  if (std::fwrite(header.data(), 1, header.size(), FpStream) != header.size())
    throw std::runtime_error("cannot write the movie");
  FlushToStream();
}

void TMovieWriter::FinishStream() {
  FlushToStream();
  const Bytes header = HeaderBytes(FnnStreamed, 0);
  if (std::fflush(FpStream) != 0 || std::fseek(FpStream, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), FpStream) != header.size() || std::fflush(FpStream) != 0)
    throw std::runtime_error("cannot write the movie");
}

void TMovieWriter::AddScoringTexts(const std::optional<std::array<std::string, 7>>& texts) {
  TByteWriter w;
  w.U8(texts ? 1 : 0);
  if (texts)
    for (const std::string& s : *texts) w.Text(s);
  Container(MTC_ScoringTexts, w.Data());
}

void TMovieWriter::AddCursors(const std::vector<WCursor>& cursors) {
  TByteWriter w;
  w.U16(uint32_t(cursors.size()));
  for (const WCursor& c : cursors) {
    w.U16(c.Width);
    w.U16(c.Height);
    w.U16(c.HotspotX);
    w.U16(c.HotspotY);
    WriteImage(w, c.Packed);
  }
  Container(MTC_Cursors, w.Data());
}

void TMovieWriter::AddChkRadImages(const std::vector<WChkRadImage>& images) {
  TByteWriter w;
  w.U16(uint32_t(images.size()));
  for (const WChkRadImage& c : images) {
    w.U16(c.Width);
    w.U16(c.Height);
    WriteImage(w, c.Packed);
  }
  Container(MTC_ChkRadImages, w.Data());
}

void TMovieWriter::AddObjectsFore(const std::vector<WObject>& objects) { Container(MTC_ObjectsFore, ObjectListBody(objects)); }
void TMovieWriter::AddObjectsBack(const std::vector<WObject>& objects) { Container(MTC_ObjectsBack, ObjectListBody(objects)); }

void TMovieWriter::AddSlide(const WSlide& slide) {
  Container(MTC_Slide, SlideBody(slide));
  ++FnSlides;
}

void TMovieWriter::AddSkin(const WSkin& skin) { Container(MTC_Skin, SkinBody(skin)); }

Bytes TMovieWriter::ObjectListBody(const std::vector<WObject>& objects) const {
  TByteWriter w;
  for (const WObject& o : objects) WriteObject(w, o);
  w.U16(MOT_EndOfList);
  return w.Data();
}

Bytes TMovieWriter::SlideBody(const WSlide& s) const {
  TByteWriter w;
  w.U8(s.Kind);
  if (s.Kind == MSK_PackedImage) WriteImage(w, s.Image);
  WriteEvent(w, s.Event);
  w.I32(s.CountFrames);
  w.I16(s.CursorIndex);
  if (s.CursorIndex != kNoCursorIndex) {
    w.I16(s.CursorPosX);
    w.I16(s.CursorPosY);
    w.I16(int16_t(s.CursorPath.size()));
    for (const auto& [x, y] : s.CursorPath) {
      w.I16(x);
      w.I16(y);
    }
    w.U8(s.MouseClickType);
  }
  for (const WObject& o : s.Objects) WriteObject(w, o);
  w.U16(MOT_EndOfList);
  w.I32(int32_t(s.ScopeMasters.size()));
  for (const auto& [master, handle] : s.ScopeMasters) {
    w.U32(master);
    w.U32(handle);
  }
  return w.Data();
}

Bytes TMovieWriter::SkinBody(const WSkin& skin) const {
  TByteWriter w;
  w.U8(skin.PanelViewKind);
  w.I16(skin.PanelSize);
  w.I32(skin.HintDelay);
  WritePicture(w, skin.ImageBk);
  for (const WSkinItem& it : skin.Items) {
    switch (it.Code) {
      case PST_Button: WriteButton(w, it.Code, it); break;
      case PST_Hint:
      case PST_Decorator:
        w.U16(it.Code);
        w.I16(it.Left);
        w.I16(it.Top);
        WritePicture(w, it.Image);
        break;
      case PST_Logo:
        w.U16(it.Code);
        w.I16(it.Left);
        w.I16(it.Top);
        WritePicture(w, it.Image);
        w.U8(it.HasURL ? 1 : 0);
        if (it.HasURL) w.Text(it.URL);
        break;
      case PST_ProgressBar:
        w.U16(it.Code);
        w.I16(it.Left);
        w.I16(it.Top);
        w.I16(it.Right);
        w.I16(it.Bottom);
        w.U32(it.Color);
        w.U8(it.Transparency);
        break;
      case PST_Slider:
        w.U16(it.Code);
        w.I16(it.Left);
        w.I16(it.Top);
        w.I16(it.Right);
        w.I16(it.Bottom);
        w.U8(it.Orientation);
        WritePicture(w, it.ImageBeginning);
        WritePicture(w, it.ImageCentral);
        WritePicture(w, it.ImageEnding);
        w.I16(it.GapBeginning);
        w.I16(it.GapEnding);
        WritePicture(w, it.ImageBar);
        break;
      default:
        w.U16(it.Code);  // an unknown code carries nothing more
        break;
    }
  }
  w.U16(PST_EndOfItems);
  w.U8(skin.InfoDlg ? 1 : 0);
  if (skin.InfoDlg) {
    const WInfoDlg& d = *skin.InfoDlg;
    w.I16(d.Left);
    w.I16(d.Top);
    WritePicture(w, d.Image);
    for (const WSkinItem& b : d.Buttons) WriteButton(w, PST_DlgButton, b);
    w.U16(PST_EndOfItems);
    w.U8(d.URL ? 1 : 0);
    if (d.URL) {
      w.Text(d.URL->first);
      WriteRect(w, d.URL->second);
    }
    w.U8(d.EMail ? 1 : 0);
    if (d.EMail) {
      w.Text(d.EMail->first);
      WriteRect(w, d.EMail->second);
    }
  }
  return w.Data();
}

void TMovieWriter::WriteObject(TByteWriter& w, const WObject& o) const {
  w.U16(o.Code);
  w.U32(o.Handle);
  w.U16(o.ZPos);
  w.I16(o.Left);
  w.I16(o.Top);
  w.I16(o.Width);
  w.I16(o.Height);
  w.I32(o.FrameFirst);
  w.I32(o.CountFrames);

  auto stopBlock = [&] {
    w.U8(o.Mode);
    w.U8(o.MaxAttempts);
    w.U32(o.HandleSuccessMessage);
    w.I16(int16_t(o.HandlesErrorMessages.size()));
    for (uint32_t h : o.HandlesErrorMessages) w.U32(h);
  };
  auto weight = [&] {
    if (FHeader.ScoringType != 0) w.I32(o.Weight);
  };

  switch (o.Code) {
    case MOT_MouseCursorInfo:
      w.I32(o.CountFramesEffect);
      w.I32(o.CountFramesWait);
      break;
    case MOT_Note:
    case MOT_Balloon:
    case MOT_Picture:
    case MOT_TextObject:
    case MOT_DDSimulator: WriteImage(w, o.Image); break;
    case MOT_ClickArea:
      stopBlock();
      w.U8(o.MouseButton);
      w.U8(o.ClickCount);
      weight();
      break;
    case MOT_KeyArea:
      stopBlock();
      w.U8(o.KeyFlagAlt);
      w.U8(o.KeyFlagCtrl);
      w.U8(o.KeyFlagShift);
      w.U8(o.KeyCode);
      weight();
      break;
    case MOT_SuccessMessage:
    case MOT_ErrorMessage:
      WriteEvent(w, o.Event);
      if (!o.Event.ExecuteEarly) WriteImage(w, o.Image);
      w.U32(o.HandleStopObject);
      break;
    case MOT_Hyperlink:
      WriteImage(w, o.Image);
      w.Text(o.URL);
      break;
    case MOT_PauseButton:
      WriteEvent(w, o.Event);
      w.U8(o.Mode);
      WriteImage(w, o.Image);
      break;
    case MOT_TextArea:
      stopBlock();
      w.Text(o.Text);
      w.U8(o.CaseSensitive);
      weight();
      break;
    case MOT_AtAttractor:
      w.U8(o.Direction);
      w.I32(o.LinesCount);
      w.I32(o.Thickness);
      w.U32(o.ColorBase);
      w.U32(o.ColorHighlight);
      break;
    case MOT_Rubber:
      w.U8(o.FigureForm);
      w.I32(o.Thickness);
      w.U32(o.Color);
      break;
    case MOT_Teletype:
      w.U32(o.ColorBk);
      w.I32(o.FramesPerAnimationStep);
      w.I32(int32_t(o.ListYsOfLines.size()));
      for (int32_t y : o.ListYsOfLines) w.I32(y);
      for (size_t i = 0; i < o.ListYsOfLines.size(); ++i) {
        const std::vector<int32_t> none;
        const auto& marks = i < o.ListXsOfMarksOnLines.size() ? o.ListXsOfMarksOnLines[i] : none;
        w.I32(int32_t(marks.size()));
        for (int32_t x : marks) w.I32(x);
      }
      break;
    case MOT_TeletypeStub: w.U32(o.ColorBk); break;
    case MOT_QuizQuestion:
    case MOT_QuizRatingHeader:
      WriteImage(w, o.Image);
      w.U32(o.HandleMasterObject);
      break;
    case MOT_QuizButton:
      stopBlock();
      w.I16(int16_t(o.HandlesConnectionPartners.size()));
      for (uint32_t h : o.HandlesConnectionPartners) w.U32(h);
      WriteImage(w, o.Image);
      w.U8(o.OwnChkRadImage);
      if (o.OwnChkRadImage) {
        w.I16(o.ChkRadImageWidth);
        w.I16(o.ChkRadImageHeight);
        WriteImage(w, o.ChkRadImage);
      } else {
        w.I16(o.ChkRadImageIndex);
      }
      w.U8(o.QuizAnswerKind);
      w.U8(o.QuizType);
      weight();
      break;
    case MOT_QuizAnswer:
      WriteImage(w, o.Image);
      w.U32(o.HandleMasterObject);
      w.U8(o.Correct);
      w.U8(uint32_t(o.ChkRadImageLocations.size()));
      for (const auto& [x, y] : o.ChkRadImageLocations) {
        w.I16(x);
        w.I16(y);
      }
      break;
    case MOT_SWFClip:
    case MOT_Sound:
      if (o.Code == MOT_Sound) {
        w.U8(o.NumChannels);
        w.U8(o.BitsPerSample);
      }
      w.I32(int32_t(o.Data.size()));
      w.Append(o.Data);
      break;
    case MOT_Shape: {
      WriteEvent(w, o.Event);
      w.U8(o.FigureForm);
      const int f = o.FigureForm;
      if (ShapeHasBorder(f)) {
        w.I32(int32_t(o.Border.size()));
        for (const auto& [x, y] : o.Border) {
          w.I32(x);
          w.I32(y);
        }
        const int spikes = ShapeSpikePoints(f);
        for (int i = 0; i < spikes; ++i) {
          w.I32(o.Spikes[size_t(i)].first);
          w.I32(o.Spikes[size_t(i)].second);
        }
      }
      w.U32(o.ColorBk);
      w.U8(o.TransparencyBk);
      w.U8(o.OutlineVisible);
      if (o.OutlineVisible) {
        w.U32(o.ColorOutline);
        w.I32(o.ThicknessOutline);
      }
      break;
    }
    case MOT_Rollover: w.U32(o.HandlePopup); break;
    case MOT_Popup:
      WriteImage(w, o.Image);
      w.U32(o.HandleRollover);
      break;
    case MOT_QuizTextArea:
      w.U32(o.HandleMasterObject);
      w.I32(int32_t(o.Texts.size()));
      for (const std::string& t : o.Texts) w.Text(t);
      w.U8(o.CaseSensitive);
      break;
    default: break;  // an unknown code carries nothing more
  }
}

Bytes TMovieWriter::HeaderBytes(uint64_t bodySize, uint64_t prefixSize) const {
  TByteWriter w;
  w.U32(kMovieSignature);
  w.U32(FHeader.Version);
  w.U16(FHeader.Width);
  w.U16(FHeader.Height);
  w.U32(FHeader.ColorBk);
  w.U16(FHeader.SlidesTotal.value_or(FnSlides));
  w.U16(FHeader.MouseDelayInFrames);
  const size_t dataSizePos = w.Size();
  w.U64(0);
  w.U8(FHeader.ScoringType);
  w.U16(0);
  w.U8(FHeader.Weights ? 1 : 0);
  if (FHeader.Weights) {
    w.I32(FHeader.ScoringWeightSuccess);
    w.I32(FHeader.ScoringWeightTotal);
    for (int i = 0; i < 24; ++i) w.U8(0);
  }
  const uint64_t dataSize = FHeader.DataSize.value_or(prefixSize + w.Size() + bodySize);
  w.PatchU32(dataSizePos, uint32_t(dataSize));
  w.PatchU32(dataSizePos + 4, uint32_t(dataSize >> 32));
  return w.Data();
}

Bytes TMovieWriter::Finish(uint64_t prefixSize) const {
  Bytes out = HeaderBytes(FBody.Size(), prefixSize);
  out.insert(out.end(), FBody.Data().begin(), FBody.Data().end());
  return out;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::string why;
  if (!tvfile::WriteWholeFile(path, bytes.data(), bytes.size(), tvfile::ELink::Follow, why))
    throw std::runtime_error("cannot write " + path + ": " + why);
}

void TMovieWriter::WriteFile(const std::string& path) const { WriteBytes(path, Finish()); }

Bytes AppendToExecutable(const Bytes& executable, const TMovieWriter& movie) {
  Bytes out = executable;
  while (out.size() % 4 != 0) out.push_back(0);
  for (char c : std::string(">->>")) out.push_back(uint8_t(c));
  const Bytes stream = movie.Finish(out.size());
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

}  // namespace tvw
