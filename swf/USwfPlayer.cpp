#include "swf/USwfPlayer.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "swf/USwfBitmap.h"
#include "swf/USwfBits.h"
#include "swf/USwfFilters.h"
#include "swf/USwfShape.h"
#include "swf/USwfTags.h"
#include "swf/USwfVideo.h"

namespace {

// Objects alive on all display lists together; a hostile clip placing
// sprites inside sprites must not multiply without bound.
constexpr size_t kMaxLiveObjects = 100000;
// Display-list work allowed for going to one frame (commands carried out and
// sprites moved on). Playing frame after frame never comes near it; going
// far into a hostile clip full of animated sprites stops there.
constexpr uint64_t kMaxWorkPerGoto = 20000000;
// Tags and records kept from one clip (each holds up to about a hundred
// bytes, read from as little as two).
constexpr size_t kMaxParsedItems = 1000000;
// How far, in pixels, the stage is moved up and left without anti-aliasing
// (see Render): just over half of the 1/64 pixel to which Qt rounds edge
// positions, so that an edge lying on a pixel centre moves one step off it
// while edges lying elsewhere move no further than Qt's rounding does.
constexpr double kEdgeTieShift = 0.51 / 64;

enum class TCharKind : uint8_t { Shape, Morph, Bitmap, Sprite, Font, Text, EditText, Button, Video };

// DefineEditText's alignments, also those of HTML paragraphs.
constexpr uint8_t kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2, kAlignJustify = 3;

// A display-list change, in tag order within a frame.
struct TCommand {
  enum TKind : uint8_t { Place, Remove, Define, Free } Kind = Place;
  bool HasChar = false, Move = false, HasMatrix = false, HasCxform = false, HasRatio = false, HasClipDepth = false;
  bool HasVisible = false, Visible = true, HasName = false;
  bool HasFilters = false, HasBlend = false, HasBackground = false;
  uint8_t Blend = 0;
  uint32_t Background = 0;  // the opaque background's colour, 0xAARRGGBB
  uint16_t Depth = 0, CharId = 0, Ratio = 0, ClipDepth = 0;
  std::shared_ptr<const TSwfFilterList> Filters;  // empty or null: none
  int32_t DefIndex = -1;  // Define: the definition made
  TSwfMatrix Matrix;
  TSwfCxform Cxform;
  std::string Name;  // the instance name a placement gives
};

// A timeline control action of a DoAction block.
struct TAction {
  enum TKind : uint8_t { Stop, Play, NextFrame, PreviousFrame, GotoFrame, GotoLabel, SetTarget } Kind = Stop;
  uint16_t Frame = 0;  // GotoFrame: 0-based
  std::string Text;    // GotoLabel: the label; SetTarget: the path
};
using TActionBlock = std::vector<TAction>;

struct TTimelineDef {
  std::vector<std::vector<TCommand>> Frames;
  std::vector<std::vector<TActionBlock>> Actions;  // by frame, in tag order
  std::vector<std::pair<std::string, int32_t>> Labels;
};

struct TCharacter {
  explicit TCharacter(TCharKind kind) : Kind(kind) {}
  virtual ~TCharacter() = default;
  TCharKind Kind;
};

struct TShapeChar : TCharacter {
  TShapeChar() : TCharacter(TCharKind::Shape) {}
  TSwfShapeDraw Draw;
  QRectF Bounds;  // the shape's own bounds, strokes included
  mutable bool HaveCoverage = false;
  mutable QPainterPath Coverage;
};

struct TMorphChar : TCharacter {
  TMorphChar() : TCharacter(TCharKind::Morph) {}
  TSwfMorphShape Morph;
  QRectF StartBounds, EndBounds;
  mutable int32_t CachedRatio = -1;
  mutable TSwfShapeDraw Cached;
  const TSwfShapeDraw& At(uint16_t ratio) const {
    if (CachedRatio != ratio) {
      Cached = BuildShapeDraw(Morph.At(ratio / 65535.0f));
      CachedRatio = ratio;
    }
    return Cached;
  }
};

struct TBitmapChar : TCharacter {
  TBitmapChar() : TCharacter(TCharKind::Bitmap) {}
  uint16_t Code = 0;
  size_t Offset = 0, Size = 0;  // the body after the character id
  mutable QImage Image;
  mutable std::shared_ptr<void> Reservation;  // held with Image (TSwfLimits::ReservePicture)
  mutable bool Failed = false;
  mutable uint64_t LastUse = 0;
};

struct TSpriteChar : TCharacter {
  TSpriteChar() : TCharacter(TCharKind::Sprite) {}
  TTimelineDef Timeline;
};

struct TButtonChar : TCharacter {
  TButtonChar() : TCharacter(TCharKind::Button) {}
  TTimelineDef Timeline;  // one frame: the up state
};

struct TFontChar : TCharacter {
  TFontChar() : TCharacter(TCharKind::Font) {}
  std::vector<QPainterPath> Glyphs;
  double EmUnits = 1024;  // DefineFont3 outlines are 20 times finer
  std::string Name;
  bool Bold = false, Italic = false;
  // DefineFont2 and 3: the character of each glyph and, with a layout, the
  // font's metrics and advances, in the glyphs' units.
  std::map<uint16_t, uint32_t> GlyphOf;  // character code -> glyph
  bool HasLayout = false;
  double Ascent = 0, Descent = 0;
  std::vector<double> Advances;
  // Pairs of character codes -> what the layout adds to the first one's
  // advance, in the glyphs' units, for fields that ask for kerning.
  std::map<std::pair<uint16_t, uint16_t>, double> Kerning;
};

struct TTextChar : TCharacter {
  TTextChar() : TCharacter(TCharKind::Text) {}
  struct TGlyph {
    uint32_t Index;
    double X;
  };
  struct TRun {
    uint16_t FontId = 0;
    uint32_t Color = 0xff000000u;
    double Y = 0;
    double Height = 0;
    std::vector<TGlyph> Glyphs;
  };
  TSwfMatrix Matrix;
  QRectF Bounds;
  std::vector<TRun> Runs;
};

struct TEditTextChar : TCharacter {
  TEditTextChar() : TCharacter(TCharKind::EditText) {}
  QRectF Bounds;
  uint16_t FontId = 0;
  bool HasFont = false;
  double Height = 240;
  uint32_t Color = 0xff000000u;
  uint8_t Align = 0;
  double LeftMargin = 0, RightMargin = 0;
  double Indent = 0, Leading = 0;
  // WordWrap: the field wraps its lines (only a multiline field does).
  bool WordWrap = false, Multiline = false, Password = false, Border = false, Html = false, UseOutlines = false;
  std::string Text;
};

struct TVideoChar : TCharacter {
  TVideoChar() : TCharacter(TCharKind::Video) {}
  uint8_t Codec = 0;
  int32_t Width = 0, Height = 0;
  bool Smoothing = false;
  std::map<uint16_t, std::pair<size_t, size_t>> Frames;  // frame number -> body offset, size
  std::unique_ptr<TSwfVideoDecoder> Decoder;
  std::shared_ptr<void> Reservation;  // held with Decoder (TSwfLimits::ReservePicture)
  bool Failed = false;
  int32_t LastDecoded = -1;
  QImage Picture;  // premultiplied, the frame last decoded
};

struct TTimelineState;

// The last picture of an object drawn on its own (filters, blend mode,
// opaque background), kept as a Flash player keeps such objects as
// bitmaps: drawn again only when something that shows in it changes. The
// bytes held count against a budget shared by the clip's objects.
struct TLayerCache {
  uint64_t Key = 0;
  QRect Area;
  QImage Image;
  std::shared_ptr<size_t> Budget;  // bytes all caches of the clip hold
  ~TLayerCache() {
    if (Budget) *Budget -= size_t(Image.sizeInBytes());
  }
};

struct TDisplayObject {
  int32_t DefIndex = -1;
  TSwfMatrix Matrix;
  TSwfCxform Cxform;
  uint16_t Ratio = 0;
  uint16_t ClipDepth = 0;
  bool Visible = true;
  uint8_t Blend = 0;  // the blend mode, 0 and 1 both normal
  bool HasBackground = false;
  uint32_t Background = 0;
  std::shared_ptr<const TSwfFilterList> Filters;
  std::shared_ptr<TLayerCache> Cache;
  std::string Name;
  // Sprites and buttons. Shared only so that actions waiting to run can tell
  // whether their timeline still exists.
  std::shared_ptr<TTimelineState> Children;
};

struct TTimelineState : std::enable_shared_from_this<TTimelineState> {
  const TTimelineDef* Def = nullptr;
  int32_t Frame = -1;
  int Level = 0;
  bool Playing = true;    // false once an action stops the timeline
  bool Detached = false;  // taken off its parent's display list
  std::weak_ptr<TTimelineState> Parent;
  std::map<uint16_t, TDisplayObject> List;
};

// An action block waiting for the frame's display lists to be built.
struct TPendingActions {
  std::weak_ptr<TTimelineState> Timeline;
  const TActionBlock* Block = nullptr;
};

// A glyph's outline. Where its edges say on which side the glyph lies, the
// contours are joined as for any filled shape, so that holes stay holes
// whichever way the producer ran them; outlines without sides are drawn as
// they stand.
QPainterPath GlyphPath(TSwfShapeGeometry geometry) {
  bool sided = false;
  for (const TSwfShapeGroup& g : geometry.Groups)
    for (const TSwfEdge& e : g.Edges) sided = sided || e.Fill0 != 0 || e.Fill1 != 0;
  if (!sided) return BuildOutlinePath(geometry);
  geometry.WindingFill = true;
  for (TSwfShapeGroup& g : geometry.Groups) g.Fills.assign(1, TSwfFillStyle());
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const TSwfShapeDraw::TGroup& g : BuildShapeDraw(geometry).Groups)
    for (const TSwfShapeDraw::TFill& f : g.Fills) path.addPath(f.Path);
  return path;
}

// Blend modes of PlaceObject3 and button records.
enum : uint8_t {
  kBlendNormal = 1,
  kBlendLayer = 2,
  kBlendMultiply = 3,
  kBlendScreen = 4,
  kBlendLighten = 5,
  kBlendDarken = 6,
  kBlendDifference = 7,
  kBlendAdd = 8,
  kBlendSubtract = 9,
  kBlendInvert = 10,
  kBlendAlpha = 11,
  kBlendErase = 12,
  kBlendOverlay = 13,
  kBlendHardLight = 14,
};

QRectF RectOf(const std::array<int32_t, 4>& v) { return QRectF(QPointF(v[0], v[2]), QPointF(v[1], v[3])).normalized(); }

// The RECT at the reader's position, left to be read again.
QRectF PeekRect(const TSwfBits& bits) {
  TSwfBits peek = bits;
  return RectOf(peek.RectValues());
}

std::string Hex(size_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%zx", v);
  return buf;
}

}  // namespace

class TSwfTimeline {
 public:
  TSwfTimeline(const TSwfMovie& movie, const TSwfLimits& limits)
      : FMovie(movie), FLimits(limits), FMain(std::make_shared<TTimelineState>()) {
    FDict.assign(65536, -1);
    Parse();
  }

  int32_t Current() const { return FMain->Frame; }
  int32_t Total() const { return int32_t(FMainDef.Frames.size()); }

  void Goto(int32_t n) {
    if (n == FMain->Frame) return;
    if (n < FMain->Frame) Reset();
    FWork = 0;
    while (FMain->Frame < n) {
      if (FWork > kMaxWorkPerGoto) {
        Warn("going to frame " + std::to_string(n) + " takes too much work; frame " + std::to_string(FMain->Frame) +
             " is shown");
        return;
      }
      Advance(*FMain);
      RunActions();
    }
  }

  // One frame of a running player: sprites move on, and so does the main
  // timeline, from its last frame back to the first; then the actions of
  // the frames entered run.
  void Play() {
    FWork = 0;
    Advance(*FMain);
    RunActions();
  }

  QImage Render(int32_t w, int32_t h);
  void SetQuality(TSwfQuality q) {
    FDirty = FDirty || q != FQuality;
    FQuality = q;
  }

  std::vector<std::string> Warnings;

 private:
  void Warn(const std::string& s) {
    if (FSaid.insert(s).second) Warnings.push_back(s);
  }

  // --- reading -------------------------------------------------------------
  void Parse();
  void ParseTimeline(size_t begin, size_t end, TTimelineDef& def, int level);
  void ReadPlace(uint16_t code, TSwfBits& bits, TCommand& c);
  int32_t AddDefinition(std::unique_ptr<TCharacter> ch) {
    FDefs.push_back(std::move(ch));
    return int32_t(FDefs.size() - 1);
  }
  std::unique_ptr<TCharacter> ReadDefinition(const TSwfTag& tag, TSwfBits& bits);
  void ReadFont(uint16_t code, TSwfBits& bits, TFontChar& font);
  void ReadText(uint16_t code, TSwfBits& bits, TTextChar& text);
  void ReadEditText(TSwfBits& bits, TEditTextChar& text);
  void ReadButton(uint16_t code, TSwfBits& bits, TButtonChar& button);
  // Authoring tools write a few filters an object; a list beyond that is
  // cut, so that no object costs without bound.
  TSwfFilterList KeptFilters(TSwfFilterList list) {
    constexpr size_t kMaxFilters = 16;
    if (list.size() > kMaxFilters) {
      Warn("an object has more than " + std::to_string(kMaxFilters) + " filters; the rest are not drawn");
      list.resize(kMaxFilters);
    }
    return list;
  }

  // --- playing -------------------------------------------------------------
  void Reset() {
    FLive = 0;
    Detach(*FMain);
    FMain = std::make_shared<TTimelineState>();
    FMain->Def = &FMainDef;
    FPending.clear();
    std::fill(FDict.begin(), FDict.end(), -1);
    FDirty = true;
  }
  void Advance(TTimelineState& t);
  void Rebuild(TTimelineState& t, int32_t frame);
  void Seek(TTimelineState& t, int32_t frame);
  void Enter(TTimelineState& t, int32_t frame);
  void RunActions();
  void RunBlock(const std::shared_ptr<TTimelineState>& self, const TActionBlock& block);
  std::shared_ptr<TTimelineState> Resolve(const std::shared_ptr<TTimelineState>& self, const std::string& path);
  TTimelineState* Named(TTimelineState& t, const std::string& name) const;
  bool SameName(const std::string& a, const std::string& b) const;
  bool ReadActions(TSwfBits& bits, TActionBlock& block);
  void Execute(TTimelineState& t, const TCommand& c);
  void Instantiate(TTimelineState& parent, TDisplayObject& o);
  size_t CountObjects(const TTimelineState& t) const {
    size_t n = t.List.size();
    for (const auto& [depth, o] : t.List)
      if (o.Children) n += CountObjects(*o.Children);
    return n;
  }
  // Marks a timeline and everything below it as gone, for actions that
  // still hold it.
  static void Detach(TTimelineState& t) {
    t.Detached = true;
    for (auto& [depth, o] : t.List)
      if (o.Children) Detach(*o.Children);
  }
  void Drop(TDisplayObject& o) {
    FLive -= 1 + (o.Children ? CountObjects(*o.Children) : 0);
    if (o.Children) Detach(*o.Children);
    o.Children.reset();
  }
  const TCharacter* Lookup(int32_t defIndex) const {
    return defIndex >= 0 && size_t(defIndex) < FDefs.size() ? FDefs[size_t(defIndex)].get() : nullptr;
  }
  const TCharacter* ById(uint16_t id) const { return Lookup(FDict[id]); }

  // --- drawing -------------------------------------------------------------
  const QImage* Bitmap(uint16_t id);
  const QImage* DecodeBitmap(const TBitmapChar& b);
  const QImage* VideoFrame(TVideoChar& v, uint16_t ratio);
  struct TClip {
    uint16_t Depth;
    QPainterPath Path;  // in device pixels
  };
  void DrawList(QPainter& p, TTimelineState& t, const QTransform& m, const TSwfCxform& cx);
  void DrawObject(QPainter& p, TDisplayObject& o, const QTransform& m, const TSwfCxform& cx);
  void DrawLayered(QPainter& p, TDisplayObject& o, const QTransform& m, const TSwfCxform& cx,
                   const std::vector<TClip>& clips);
  void CompositeLayer(QPainter& p, const QImage& layer, const QRect& area, uint8_t blend,
                      const std::vector<TClip>& clips, QImage* target);
  QRectF LocalBounds(TDisplayObject& o, int depth = 0);
  void HashContent(uint64_t& h, const TDisplayObject& o, int depth) const;
  QRectF DeviceBounds(TDisplayObject& o, const QTransform& m, int depth = 0);
  void AddCoverage(QPainterPath& out, TDisplayObject& o, const QTransform& m);
  void DrawText(QPainter& p, const TTextChar& text, const QTransform& m, const TSwfCxform& cx);
  void DrawEditText(QPainter& p, const TEditTextChar& text, const QTransform& m, const TSwfCxform& cx);
  bool DrawOutlineText(QPainter& p, const TEditTextChar& text, const QString& s, const QTransform& m,
                       const TSwfCxform& cx);

  const TSwfMovie& FMovie;
  TSwfLimits FLimits;
  std::vector<std::unique_ptr<TCharacter>> FDefs;
  TTimelineDef FMainDef;
  std::vector<int32_t> FDict;  // character id -> definition, as of the frame shown
  std::shared_ptr<TTimelineState> FMain;
  std::vector<TPendingActions> FPending;
  size_t FLive = 0;
  uint64_t FWork = 0;
  std::set<std::string> FSaid;
  size_t FJpegTablesOffset = 0, FJpegTablesSize = 0;
  // The dictionary while reading, to attach video frames and button colour
  // transforms to their character at any nesting level.
  std::map<uint16_t, int32_t> FParseDict;
  size_t FParsedItems = 0;  // commands and definitions read so far
  bool FDirty = true;
  TSwfQuality FQuality = TSwfQuality::High;
  double FStageScale = 1.0 / 20;  // stage twips to pixels of the last render
  uint32_t FStageColor = 0xffffffffu;  // SetBackgroundColor's, white without one
  int FLayers = 0;                     // objects of the layer blend mode being drawn
  bool FHaveStageColor = false;
  QImage FCanvas, FOutput;
  uint64_t FStamp = 0;
  size_t FBitmapBytes = 0;
  std::shared_ptr<size_t> FCacheBytes = std::make_shared<size_t>(0);
};

// ---------------------------------------------------------------------------
// Reading

void TSwfTimeline::Parse() {
  FMain->Def = &FMainDef;
  ParseTimeline(FMovie.FirstTagOffset, FMovie.Data.size(), FMainDef, 0);
  // Tags after the last ShowFrame are never shown.
  if (FMainDef.Frames.size() > FMovie.TotalFrames()) FMainDef.Frames.resize(FMovie.TotalFrames());
  FMainDef.Actions.resize(FMainDef.Frames.size());
}

void TSwfTimeline::ParseTimeline(size_t begin, size_t end, TTimelineDef& def, int level) {
  const uint8_t* data = FMovie.Data.data();
  TSwfTagReader reader(data, begin, end);
  TSwfTag tag;
  std::vector<TCommand> frame;
  std::vector<TActionBlock> actions;
  while (reader.Next(tag)) {
    if (++FParsedItems > kMaxParsedItems) {
      Warn("the clip has more than " + std::to_string(kMaxParsedItems) + " tags and records; the rest are ignored");
      break;
    }
    TSwfBits bits(data, tag.Offset, tag.Offset + tag.Length);
    const std::string name = SwfTagDisplayName(tag.Code);
    try {
      switch (tag.Code) {
        case SWF_TAG_End:
          break;
        case SWF_TAG_ShowFrame:
          def.Frames.push_back(std::move(frame));
          def.Actions.push_back(std::move(actions));
          frame.clear();
          actions.clear();
          break;
        case SWF_TAG_DoAction: {
          TActionBlock block;
          if (ReadActions(bits, block)) {
            FParsedItems += block.size();
            actions.push_back(std::move(block));
          } else {
            Warn(name + ": a block of actions that does more than control timelines is not run");
          }
          break;
        }
        case SWF_TAG_FrameLabel:
          def.Labels.emplace_back(bits.String(), int32_t(def.Frames.size()));
          break;
        case SWF_TAG_PlaceObject:
        case SWF_TAG_PlaceObject2:
        case SWF_TAG_PlaceObject3: {
          TCommand c;
          ReadPlace(tag.Code, bits, c);
          frame.push_back(c);
          break;
        }
        case SWF_TAG_RemoveObject:
        case SWF_TAG_RemoveObject2: {
          TCommand c;
          c.Kind = TCommand::Remove;
          if (tag.Code == SWF_TAG_RemoveObject) bits.U16();
          c.Depth = bits.U16();
          frame.push_back(c);
          break;
        }
        case SWF_TAG_FreeCharacter:
          if (level == 0) {
            TCommand c;
            c.Kind = TCommand::Free;
            c.CharId = bits.U16();
            FParseDict.erase(c.CharId);
            frame.push_back(c);
          }
          break;
        case SWF_TAG_JPEGTables:
          FJpegTablesOffset = tag.Offset;
          FJpegTablesSize = tag.Length;
          break;
        case SWF_TAG_VideoFrame: {
          const uint16_t stream = bits.U16();
          const uint16_t number = bits.U16();
          auto it = FParseDict.find(stream);
          TCharacter* ch = it == FParseDict.end() ? nullptr : FDefs[size_t(it->second)].get();
          if (!ch || ch->Kind != TCharKind::Video) {
            Warn("VideoFrame for stream " + std::to_string(stream) + ", which is not a video stream, is ignored");
            break;
          }
          static_cast<TVideoChar*>(ch)->Frames[number] = {bits.Pos(), bits.Remaining()};
          break;
        }
        case SWF_TAG_DoInitAction:
        case SWF_TAG_DoABCNoFlags:
        case SWF_TAG_DoABC:
          Warn(name + ": scripts are not run");
          break;
        case SWF_TAG_DefineSound:
        case SWF_TAG_StartSound:
        case SWF_TAG_SoundStreamHead:
        case SWF_TAG_SoundStreamBlock:
        case SWF_TAG_SoundStreamHead2:
        case SWF_TAG_StartSound2:
          Warn(name + ": sounds are not played");
          break;
        case SWF_TAG_DefineScalingGrid:
          Warn(name + ": scaling grids are not applied");
          break;
        case SWF_TAG_SetBackgroundColor:
          if (level == 0 && !FHaveStageColor) {
            FStageColor = bits.RGB();
            FHaveStageColor = true;
          }
          break;
        case SWF_TAG_DefineFontInfo: case SWF_TAG_Protect: case SWF_TAG_ProductInfo:
        case SWF_TAG_ExportAssets: case SWF_TAG_ImportAssets: case SWF_TAG_EnableDebugger: case SWF_TAG_DefineFontInfo2:
        case SWF_TAG_DebugID: case SWF_TAG_EnableDebugger2: case SWF_TAG_ScriptLimits: case SWF_TAG_SetTabIndex:
        case SWF_TAG_FileAttributes: case SWF_TAG_ImportAssets2: case SWF_TAG_DefineFontAlignZones:
        case SWF_TAG_CSMTextSettings: case SWF_TAG_SymbolClass: case SWF_TAG_Metadata:
        case SWF_TAG_DefineSceneAndFrameLabelData: case SWF_TAG_DefineBinaryData: case SWF_TAG_DefineFontName:
        case SWF_TAG_EnableTelemetry: case SWF_TAG_DefineButtonSound:
          break;  // nothing to draw
        case SWF_TAG_DefineButtonCxform: {
          // The colour transform of a DefineButton's records.
          const uint16_t id = bits.U16();
          const TSwfCxform cx = bits.Cxform(false);
          auto it = FParseDict.find(id);
          TCharacter* ch = it == FParseDict.end() ? nullptr : FDefs[size_t(it->second)].get();
          if (ch && ch->Kind == TCharKind::Button)
            for (auto& frame : static_cast<TButtonChar*>(ch)->Timeline.Frames)
              for (TCommand& c : frame) {
                c.HasCxform = true;
                c.Cxform = cx;
              }
          break;
        }
        default: {
          if (level > 0) {
            Warn(name + " inside a sprite is ignored");
            break;
          }
          if (tag.Code == SWF_TAG_DefineSprite && tag.Length >= 4 && level + 1 > FLimits.MaxSpriteDepth) break;
          const uint16_t id = bits.U16();
          std::unique_ptr<TCharacter> ch = ReadDefinition(tag, bits);
          if (!ch) {
            Warn("tag " + name + " is not understood and is skipped");
            break;
          }
          const int32_t index = AddDefinition(std::move(ch));
          if (FDefs[size_t(index)]->Kind == TCharKind::Sprite) {
            // Sprites are read after being stored: their bodies hold only
            // control tags.
            auto* sprite = static_cast<TSpriteChar*>(FDefs[size_t(index)].get());
            ParseTimeline(tag.Offset + 4, tag.Offset + tag.Length, sprite->Timeline, level + 1);
            if (sprite->Timeline.Frames.empty()) sprite->Timeline.Frames.emplace_back();
          }
          if (!FParseDict.count(id)) FParseDict[id] = index;
          TCommand c;
          c.Kind = TCommand::Define;
          c.CharId = id;
          c.DefIndex = index;
          frame.push_back(c);
          break;
        }
      }
    } catch (const ESwfParse& e) {
      Warn(name + " at offset " + Hex(tag.HeaderOffset) + " is damaged (" + e.what() + ") and is skipped");
    } catch (const std::bad_alloc&) {
      Warn(name + " at offset " + Hex(tag.HeaderOffset) + " needs too much memory and is skipped");
    }
  }
  // Changes after the last ShowFrame of a sprite still belong to its last
  // frame only if there is no frame at all.
  if (def.Frames.empty() && (!frame.empty() || !actions.empty())) {
    def.Frames.push_back(std::move(frame));
    def.Actions.push_back(std::move(actions));
  }
}

namespace {

// The parts of a target path: names of sprites, "" for the main timeline
// when the path starts there, ".." for the parent. Paths are written with
// slashes or with dots; a path with anything else (a variable, an
// expression) is not simple, and false is returned.
bool SplitTargetPath(const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  if (path.empty()) return true;
  const bool slashes = path.find('/') != std::string::npos || path == "..";
  const char sep = slashes ? '/' : '.';
  size_t i = 0;
  if (slashes && path[0] == '/') {
    parts.emplace_back();
    i = 1;
  }
  while (i <= path.size()) {
    size_t j = path.find(sep, i);
    if (j == std::string::npos) j = path.size();
    const std::string part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty()) {
      if (j == path.size()) break;  // a closing slash
      return false;
    }
    if (part == "_root" || part == "_level0") {
      if (!parts.empty()) return false;
      parts.emplace_back();
    } else if (part == ".." || part == "_parent") {
      parts.emplace_back("..");
    } else if (part != "." && part != "this") {
      for (const char ch : part)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '$') return false;
      parts.push_back(part);
    }
  }
  return true;
}

}  // namespace

// Reads a DoAction body into a block of timeline control actions; false when
// the block holds any other action, which is then not run at all.
bool TSwfTimeline::ReadActions(TSwfBits& bits, TActionBlock& block) {
  std::vector<std::string> parts;
  while (!bits.AtEnd()) {
    const uint8_t code = bits.U8();
    if (code == 0) break;
    size_t length = 0;
    if (code >= 0x80) length = bits.U16();
    if (length > bits.Remaining()) throw ESwfParse("an action runs past the end of the tag");
    TSwfBits body(bits.Data(), bits.Pos(), bits.Pos() + length);
    bits.Skip(length);
    TAction a;
    switch (code) {
      case 0x04: a.Kind = TAction::NextFrame; break;
      case 0x05: a.Kind = TAction::PreviousFrame; break;
      case 0x06: a.Kind = TAction::Play; break;
      case 0x07: a.Kind = TAction::Stop; break;
      case 0x81:
        a.Kind = TAction::GotoFrame;
        a.Frame = body.U16();
        break;
      case 0x8c:
        a.Kind = TAction::GotoLabel;
        a.Text = body.String();
        break;
      case 0x8b:
        a.Kind = TAction::SetTarget;
        a.Text = body.String();
        if (!SplitTargetPath(a.Text, parts)) return false;
        break;
      default:
        return false;
    }
    block.push_back(std::move(a));
  }
  return true;
}

void TSwfTimeline::ReadPlace(uint16_t code, TSwfBits& bits, TCommand& c) {
  c.Kind = TCommand::Place;
  if (code == SWF_TAG_PlaceObject) {
    c.HasChar = true;
    c.CharId = bits.U16();
    c.Depth = bits.U16();
    c.HasMatrix = true;
    c.Matrix = bits.Matrix();
    if (!bits.AtEnd()) {
      c.HasCxform = true;
      c.Cxform = bits.Cxform(false);
    }
    return;
  }
  const uint8_t flags = bits.U8();
  uint8_t flags2 = 0;
  if (code == SWF_TAG_PlaceObject3) flags2 = bits.U8();
  c.Move = flags & 1;
  c.HasChar = flags & 2;
  c.HasMatrix = flags & 4;
  c.HasCxform = flags & 8;
  c.HasRatio = flags & 16;
  const bool hasName = flags & 32;
  c.HasClipDepth = flags & 64;
  c.Depth = bits.U16();
  // The class name is there when its own flag says so; a placement that
  // also has HasImage and a character id carries no name for them.
  if (code == SWF_TAG_PlaceObject3 && (flags2 & 8)) bits.String();
  if (c.HasChar) c.CharId = bits.U16();
  if (c.HasMatrix) c.Matrix = bits.Matrix();
  if (c.HasCxform) c.Cxform = bits.Cxform(true);
  if (c.HasRatio) c.Ratio = bits.U16();
  if (hasName) {
    c.HasName = true;
    c.Name = bits.String();
  }
  if (c.HasClipDepth) c.ClipDepth = bits.U16();
  if (code == SWF_TAG_PlaceObject3) {
    if (flags2 & 1) {
      c.HasFilters = true;
      c.Filters = std::make_shared<const TSwfFilterList>(KeptFilters(ReadSwfFilterList(bits)));
    }
    if (flags2 & 2) {
      c.HasBlend = true;
      c.Blend = bits.U8();
      if (c.Blend > kBlendHardLight) Warn("PlaceObject3: blend mode " + std::to_string(c.Blend) + " is drawn as normal");
    }
    // A cached bitmap looks as the object drawn uncached does.
    if (flags2 & 4) bits.U8();
    if (flags2 & 32) {
      c.HasVisible = true;
      c.Visible = bits.U8() != 0;
    }
    if (flags2 & 64) {
      c.HasBackground = true;
      c.Background = bits.RGBA();
    }
  }
  if (flags & 128) Warn(SwfTagDisplayName(code) + ": clip actions are not run");
}

std::unique_ptr<TCharacter> TSwfTimeline::ReadDefinition(const TSwfTag& tag, TSwfBits& bits) {
  switch (tag.Code) {
    case SWF_TAG_DefineShape:
    case SWF_TAG_DefineShape2:
    case SWF_TAG_DefineShape3:
    case SWF_TAG_DefineShape4: {
      auto s = std::make_unique<TShapeChar>();
      s->Bounds = PeekRect(bits);
      const int version = tag.Code == SWF_TAG_DefineShape    ? 1
                          : tag.Code == SWF_TAG_DefineShape2 ? 2
                          : tag.Code == SWF_TAG_DefineShape3 ? 3
                                                             : 4;
      s->Draw = BuildShapeDraw(ReadDefineShape(bits, version));
      return s;
    }
    case SWF_TAG_DefineMorphShape:
    case SWF_TAG_DefineMorphShape2: {
      auto m = std::make_unique<TMorphChar>();
      {
        TSwfBits peek = bits;
        m->StartBounds = RectOf(peek.RectValues());
        m->EndBounds = RectOf(peek.RectValues());
      }
      m->Morph = ReadDefineMorphShape(bits, tag.Code == SWF_TAG_DefineMorphShape ? 1 : 2);
      return m;
    }
    case SWF_TAG_DefineBits:
    case SWF_TAG_DefineBitsLossless:
    case SWF_TAG_DefineBitsJPEG2:
    case SWF_TAG_DefineBitsJPEG3:
    case SWF_TAG_DefineBitsLossless2:
    case SWF_TAG_DefineBitsJPEG4: {
      auto b = std::make_unique<TBitmapChar>();
      b->Code = tag.Code;
      b->Offset = bits.Pos();
      b->Size = bits.Remaining();
      return b;
    }
    case SWF_TAG_DefineSprite: {
      bits.U16();  // frame count: the ShowFrame tags decide
      return std::make_unique<TSpriteChar>();
    }
    case SWF_TAG_DefineFont:
    case SWF_TAG_DefineFont2:
    case SWF_TAG_DefineFont3: {
      auto f = std::make_unique<TFontChar>();
      ReadFont(tag.Code, bits, *f);
      return f;
    }
    case SWF_TAG_DefineText:
    case SWF_TAG_DefineText2: {
      auto t = std::make_unique<TTextChar>();
      ReadText(tag.Code, bits, *t);
      return t;
    }
    case SWF_TAG_DefineEditText: {
      auto t = std::make_unique<TEditTextChar>();
      ReadEditText(bits, *t);
      return t;
    }
    case SWF_TAG_DefineButton:
    case SWF_TAG_DefineButton2: {
      auto b = std::make_unique<TButtonChar>();
      ReadButton(tag.Code, bits, *b);
      return b;
    }
    case SWF_TAG_DefineVideoStream: {
      auto v = std::make_unique<TVideoChar>();
      bits.U16();  // frame count: the VideoFrame tags decide
      v->Width = bits.U16();
      v->Height = bits.U16();
      const uint8_t flags = bits.U8();
      v->Smoothing = flags & 1;
      v->Codec = bits.U8();
      if (!TSwfVideoDecoder::Supported(v->Codec)) {
        Warn("DefineVideoStream: video codec " + std::to_string(v->Codec) + " is not supported");
        v->Failed = true;
      }
      return v;
    }
    default:
      return nullptr;
  }
}

void TSwfTimeline::ReadFont(uint16_t code, TSwfBits& bits, TFontChar& font) {
  const size_t tableStart = bits.Pos();
  std::vector<size_t> offsets;
  size_t codeTableOffset = 0;
  bool wideCodes = false, hasLayout = false;
  if (code == SWF_TAG_DefineFont) {
    const size_t first = bits.U16();
    const size_t n = first / 2;
    if (n * 2 > bits.Remaining() + 2) throw ESwfParse("the glyph offset table exceeds the tag");
    offsets.push_back(first);
    for (size_t i = 1; i < n; ++i) offsets.push_back(bits.U16());
    codeTableOffset = bits.End() - tableStart;
  } else {
    const uint8_t flags = bits.U8();
    font.Bold = flags & 1;
    font.Italic = flags & 2;
    const bool wideOffsets = flags & 8;
    wideCodes = flags & 4;
    hasLayout = flags & 128;
    bits.U8();  // language
    const size_t nameLength = bits.U8();
    if (nameLength > bits.Remaining()) throw ESwfParse("the font name exceeds the tag");
    for (size_t i = 0; i < nameLength; ++i) {
      const char ch = char(bits.U8());
      if (ch) font.Name.push_back(ch);
    }
    const size_t n = bits.U16();
    const size_t start = bits.Pos();
    if (n * (wideOffsets ? 4 : 2) > bits.Remaining()) throw ESwfParse("the glyph offset table exceeds the tag");
    for (size_t i = 0; i < n; ++i) offsets.push_back(wideOffsets ? bits.U32() : bits.U16());
    codeTableOffset = n > 0 ? (wideOffsets ? bits.U32() : bits.U16()) : 0;
    if (code == SWF_TAG_DefineFont3) font.EmUnits = 20480;
    // Offsets count from the start of the offset table.
    for (size_t& o : offsets) o += start - tableStart;
    codeTableOffset += start - tableStart;
  }
  for (size_t i = 0; i < offsets.size(); ++i) {
    const size_t from = tableStart + offsets[i];
    const size_t to = std::min(bits.End(), tableStart + (i + 1 < offsets.size() ? offsets[i + 1] : codeTableOffset));
    if (from >= to || from >= bits.End()) {
      font.Glyphs.emplace_back();
      continue;
    }
    TSwfBits glyph(bits.Data(), from, to);
    try {
      font.Glyphs.push_back(GlyphPath(ReadStylelessShape(glyph, 1)));
    } catch (const ESwfParse&) {
      font.Glyphs.emplace_back();
    }
  }
  if (code == SWF_TAG_DefineFont || offsets.empty() || tableStart + codeTableOffset > bits.End()) return;
  // The code table, then the layout: ascent, descent, leading, advances,
  // bounds (not used) and the kerning pairs. A font cut short there keeps
  // its glyphs and the codes read; one cut in its kerning keeps the pairs
  // read.
  TSwfBits rest(bits.Data(), tableStart + codeTableOffset, bits.End());
  try {
    for (uint32_t i = 0; i < offsets.size(); ++i) {
      const uint16_t ch = wideCodes ? rest.U16() : rest.U8();
      font.GlyphOf.emplace(ch, i);
    }
    if (!hasLayout) return;
    font.Ascent = rest.U16();
    font.Descent = rest.U16();
    rest.S16();  // leading: a field's own leading is what spaces its lines
    for (size_t i = 0; i < offsets.size(); ++i) font.Advances.push_back(rest.S16());
    font.HasLayout = true;
  } catch (const ESwfParse&) {
    font.Advances.clear();
    return;
  }
  try {
    for (size_t i = 0; i < offsets.size(); ++i) rest.RectValues();
    const size_t pairs = rest.U16();
    for (size_t i = 0; i < pairs; ++i) {
      const uint16_t a = wideCodes ? rest.U16() : rest.U8();
      const uint16_t b = wideCodes ? rest.U16() : rest.U8();
      const int16_t adjust = rest.S16();
      font.Kerning[{a, b}] = adjust;
    }
  } catch (const ESwfParse&) {
  }
}

void TSwfTimeline::ReadText(uint16_t code, TSwfBits& bits, TTextChar& text) {
  text.Bounds = RectOf(bits.RectValues());
  text.Matrix = bits.Matrix();
  const int glyphBits = bits.U8(), advanceBits = bits.U8();
  TTextChar::TRun run;
  double x = 0;
  while (!bits.AtEnd()) {
    const uint8_t flags = bits.U8();
    if (flags == 0) break;
    if (flags & 8) run.FontId = bits.U16();
    if (flags & 4) run.Color = code == SWF_TAG_DefineText2 ? bits.RGBA() : bits.RGB();
    if (flags & 1) x = bits.S16();
    if (flags & 2) run.Y = bits.S16();
    if (flags & 8) run.Height = bits.U16();
    const int count = bits.U8();
    run.Glyphs.clear();
    // Glyph entries may take no bits at all: what they can make us hold is
    // counted with the clip's other records.
    FParsedItems += size_t(count) / 4;
    if (FParsedItems > kMaxParsedItems) throw ESwfParse("too many glyphs");
    for (int i = 0; i < count; ++i) {
      const uint32_t index = bits.UB(glyphBits);
      const int32_t advance = bits.SB(advanceBits);
      run.Glyphs.push_back({index, x});
      x += advance;
    }
    bits.Align();
    text.Runs.push_back(run);
  }
}

void TSwfTimeline::ReadEditText(TSwfBits& bits, TEditTextChar& t) {
  bits.Align();
  const int n = int(bits.UB(5));
  const int32_t x0 = bits.SB(n), x1 = bits.SB(n), y0 = bits.SB(n), y1 = bits.SB(n);
  t.Bounds = QRectF(x0, y0, double(x1) - x0, double(y1) - y0);
  const uint8_t f1 = bits.U8(), f2 = bits.U8();
  const bool hasText = f1 & 128;
  // A single-line field does not wrap, whatever its word wrap flag says;
  // its line breaks still start new lines.
  t.Multiline = f1 & 32;
  t.WordWrap = (f1 & 64) && t.Multiline;
  t.Password = f1 & 16;
  const bool hasColor = f1 & 4, hasMaxLength = f1 & 2;
  t.HasFont = f1 & 1;
  const bool hasFontClass = f2 & 128, hasLayout = f2 & 32;
  t.Border = f2 & 8;
  t.Html = f2 & 2;
  t.UseOutlines = f2 & 1;
  if (t.HasFont) t.FontId = bits.U16();
  if (hasFontClass) bits.String();
  if (t.HasFont || hasFontClass) t.Height = bits.U16();
  if (hasColor) t.Color = bits.RGBA();
  if (hasMaxLength) bits.U16();
  if (hasLayout) {
    t.Align = bits.U8();
    t.LeftMargin = bits.U16();
    t.RightMargin = bits.U16();
    t.Indent = bits.U16();
    t.Leading = bits.S16();
  }
  bits.String();  // variable name
  if (hasText) t.Text = bits.String();
  // Laying out text is costly and happens at every frame drawn: a field
  // longer than any screen could show is cut.
  constexpr size_t kMaxTextBytes = 65536;
  if (t.Text.size() > kMaxTextBytes) {
    t.Text.resize(kMaxTextBytes);
    Warn("DefineEditText: a text of more than " + std::to_string(kMaxTextBytes) + " bytes is cut");
  }
}

void TSwfTimeline::ReadButton(uint16_t code, TSwfBits& bits, TButtonChar& button) {
  if (code == SWF_TAG_DefineButton2) {
    bits.U8();
    bits.U16();  // offset of the actions
  }
  std::vector<TCommand> frame;
  while (true) {
    const uint8_t flags = bits.U8();
    if (flags == 0) break;
    TCommand c;
    c.Kind = TCommand::Place;
    c.HasChar = true;
    c.CharId = bits.U16();
    c.Depth = bits.U16();
    c.HasMatrix = true;
    c.Matrix = bits.Matrix();
    if (code == SWF_TAG_DefineButton2) {
      c.HasCxform = true;
      c.Cxform = bits.Cxform(true);
      if (flags & 16) {
        c.HasFilters = true;
        c.Filters = std::make_shared<const TSwfFilterList>(KeptFilters(ReadSwfFilterList(bits)));
      }
      if (flags & 32) {
        c.HasBlend = true;
        c.Blend = bits.U8();
      }
    }
    if (++FParsedItems > kMaxParsedItems) throw ESwfParse("too many button records");
    if (flags & 1) frame.push_back(c);  // the up state
  }
  if (code == SWF_TAG_DefineButton || !bits.AtEnd()) Warn(SwfTagDisplayName(code) + ": button actions are not run");
  std::stable_sort(frame.begin(), frame.end(), [](const TCommand& a, const TCommand& b) { return a.Depth < b.Depth; });
  button.Timeline.Frames.push_back(std::move(frame));
}

// ---------------------------------------------------------------------------
// Playing

void TSwfTimeline::Advance(TTimelineState& t) {
  const int32_t frames = int32_t(t.Def->Frames.size());
  if (frames == 0) return;
  FWork += 1 + t.List.size();
  // Sprites already on the list move on one frame with their parent.
  // (A one-frame container stays as it is, but what it holds plays on.)
  for (auto& [depth, o] : t.List)
    if (o.Children) Advance(*o.Children);
  if (t.Frame >= 0 && (!t.Playing || frames == 1)) return;  // a stopped or one-frame timeline stays as it is
  const int32_t next = t.Frame + 1;
  if (next >= frames) {
    Rebuild(t, 0);
  } else {
    t.Frame = next;
    FDirty = true;
    FWork += t.Def->Frames[size_t(next)].size();
    for (const TCommand& c : t.Def->Frames[size_t(next)]) Execute(t, c);
  }
  Enter(t, t.Frame);
}

void TSwfTimeline::Rebuild(TTimelineState& t, int32_t frame) {
  // Back to an earlier frame: its display list is built again from the
  // first frame on. What it then holds at the same depth with the same
  // character as before stays: a sprite among them keeps playing where it
  // is. Everything else goes, and the placements give every object its
  // matrix, colour transform and other properties again.
  std::map<uint16_t, TDisplayObject> before = std::move(t.List);
  t.List.clear();
  FDirty = true;
  for (int32_t f = 0; f <= frame; ++f) {
    t.Frame = f;
    FWork += t.Def->Frames[size_t(f)].size();
    for (const TCommand& c : t.Def->Frames[size_t(f)]) Execute(t, c);
  }
  for (auto& [depth, o] : t.List) {
    auto old = before.find(depth);
    if (old == before.end() || old->second.DefIndex != o.DefIndex || !old->second.Children || !o.Children) continue;
    FLive -= CountObjects(*o.Children);
    Detach(*o.Children);
    o.Children = std::move(old->second.Children);
  }
  for (auto& [depth, o] : before) Drop(o);
}

// A go-to within a sprite: forward, the frames between are built without
// running their actions; backward, the list is built again.
void TSwfTimeline::Seek(TTimelineState& t, int32_t frame) {
  const int32_t frames = int32_t(t.Def->Frames.size());
  if (frames == 0) return;
  frame = std::clamp(frame, 0, frames - 1);
  if (frame == t.Frame) return;
  if (frame < t.Frame) {
    Rebuild(t, frame);
  } else {
    FDirty = true;
    while (t.Frame < frame) {
      ++t.Frame;
      FWork += t.Def->Frames[size_t(t.Frame)].size();
      for (const TCommand& c : t.Def->Frames[size_t(t.Frame)]) Execute(t, c);
    }
  }
  Enter(t, frame);
}

// The actions of a frame just entered wait until the display lists of the
// whole step are built.
void TSwfTimeline::Enter(TTimelineState& t, int32_t frame) {
  if (frame < 0 || size_t(frame) >= t.Def->Actions.size()) return;
  for (const TActionBlock& block : t.Def->Actions[size_t(frame)])
    FPending.push_back({t.weak_from_this(), &block});
}

void TSwfTimeline::RunActions() {
  // A go-to queues the actions of the frame it reaches, which may go to
  // another: a clip that keeps jumping within one step is cut short.
  constexpr size_t kMaxBlocksPerStep = 10000;
  size_t run = 0;
  for (size_t i = 0; i < FPending.size(); ++i) {
    if (++run > kMaxBlocksPerStep || FWork > kMaxWorkPerGoto) {
      Warn("the actions of one frame keep going to other frames; the rest are not run");
      break;
    }
    const std::shared_ptr<TTimelineState> self = FPending[i].Timeline.lock();
    if (self && !self->Detached) RunBlock(self, *FPending[i].Block);
  }
  FPending.clear();
}

void TSwfTimeline::RunBlock(const std::shared_ptr<TTimelineState>& self, const TActionBlock& block) {
  std::shared_ptr<TTimelineState> target = self;
  for (const TAction& a : block) {
    ++FWork;
    if (a.Kind == TAction::SetTarget) {
      target = Resolve(self, a.Text);
      continue;
    }
    // The main timeline moves one frame per step of the clip whatever its
    // actions say, and a timeline that is gone stays as it is.
    if (!target || target == FMain || target->Detached || target->Frame < 0) continue;
    TTimelineState& t = *target;
    const int32_t last = int32_t(t.Def->Frames.size()) - 1;
    switch (a.Kind) {
      case TAction::Stop: t.Playing = false; break;
      case TAction::Play: t.Playing = true; break;
      case TAction::NextFrame:
        t.Playing = false;
        Seek(t, std::min(t.Frame + 1, last));
        break;
      case TAction::PreviousFrame:
        t.Playing = false;
        Seek(t, std::max(t.Frame - 1, 0));
        break;
      case TAction::GotoFrame:
        t.Playing = false;
        Seek(t, a.Frame);
        break;
      case TAction::GotoLabel:
        // A label the timeline does not have changes nothing.
        for (const auto& [label, frame] : t.Def->Labels)
          if (SameName(label, a.Text)) {
            t.Playing = false;
            Seek(t, frame);
            break;
          }
        break;
      case TAction::SetTarget: break;
    }
  }
}

std::shared_ptr<TTimelineState> TSwfTimeline::Resolve(const std::shared_ptr<TTimelineState>& self,
                                                      const std::string& path) {
  std::vector<std::string> parts;
  if (!SplitTargetPath(path, parts)) return nullptr;
  std::shared_ptr<TTimelineState> t = self;
  for (const std::string& part : parts) {
    if (part.empty()) {
      t = FMain;
    } else if (part == "..") {
      t = t->Parent.lock();
    } else {
      TTimelineState* child = Named(*t, part);
      t = child ? child->shared_from_this() : nullptr;
    }
    if (!t) return nullptr;
  }
  return t;
}

// Instance names and frame labels are told apart by case from version 7 on.
bool TSwfTimeline::SameName(const std::string& a, const std::string& b) const {
  if (FMovie.Version >= 7) return a == b;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The sprite of a timeline's display list with that instance name, the
// lowest first.
TTimelineState* TSwfTimeline::Named(TTimelineState& t, const std::string& name) const {
  for (auto& [depth, o] : t.List)
    if (o.Children && SameName(o.Name, name)) return o.Children.get();
  return nullptr;
}

void TSwfTimeline::Instantiate(TTimelineState& parent, TDisplayObject& o) {
  const TCharacter* ch = Lookup(o.DefIndex);
  if (!ch || (ch->Kind != TCharKind::Sprite && ch->Kind != TCharKind::Button)) return;
  if (parent.Level + 1 > FLimits.MaxSpriteDepth) {
    Warn("sprites are nested deeper than " + std::to_string(FLimits.MaxSpriteDepth) + " levels; the deepest are not drawn");
    return;
  }
  o.Children = std::make_shared<TTimelineState>();
  o.Children->Def = ch->Kind == TCharKind::Sprite ? &static_cast<const TSpriteChar*>(ch)->Timeline
                                                  : &static_cast<const TButtonChar*>(ch)->Timeline;
  o.Children->Level = parent.Level + 1;
  o.Children->Parent = parent.weak_from_this();
  Advance(*o.Children);
}

void TSwfTimeline::Execute(TTimelineState& t, const TCommand& c) {
  switch (c.Kind) {
    case TCommand::Define:
      if (FDict[c.CharId] < 0) {
        FDict[c.CharId] = c.DefIndex;
      } else if (FDict[c.CharId] != c.DefIndex) {
        Warn("character " + std::to_string(c.CharId) + " is defined again without being freed; the first definition is kept");
      }
      return;
    case TCommand::Free:
      FDict[c.CharId] = -1;
      return;
    case TCommand::Remove: {
      auto it = t.List.find(c.Depth);
      if (it != t.List.end()) {
        Drop(it->second);
        t.List.erase(it);
      }
      return;
    }
    case TCommand::Place:
      break;
  }
  auto it = t.List.find(c.Depth);
  TDisplayObject* o = nullptr;
  if (c.HasChar) {
    const int32_t def = FDict[c.CharId];
    if (def < 0) {
      Warn("PlaceObject refers to character " + std::to_string(c.CharId) + ", which is not defined");
      return;
    }
    if (it != t.List.end() && c.Move) {
      o = &it->second;
      Drop(*o);
      o->DefIndex = def;
    } else {
      if (it != t.List.end()) {
        Drop(it->second);
        t.List.erase(it);
      }
      if (FLive >= kMaxLiveObjects) {
        Warn("more than " + std::to_string(kMaxLiveObjects) + " objects are on the display lists; the rest are not placed");
        return;
      }
      o = &t.List[c.Depth];
      o->DefIndex = def;
    }
    ++FLive;
  } else {
    if (it == t.List.end()) return;  // moving an empty depth does nothing
    o = &it->second;
  }
  if (c.HasMatrix) o->Matrix = c.Matrix;
  if (c.HasCxform) o->Cxform = c.Cxform;
  if (c.HasRatio) o->Ratio = c.Ratio;
  if (c.HasClipDepth) o->ClipDepth = c.ClipDepth;
  if (c.HasVisible) o->Visible = c.Visible;
  if (c.HasName) o->Name = c.Name;
  if (c.HasFilters) o->Filters = c.Filters && !c.Filters->empty() ? c.Filters : nullptr;
  if (c.HasBlend) o->Blend = c.Blend;
  if (c.HasBackground) {
    o->HasBackground = true;
    o->Background = c.Background;
  }
  if (c.HasChar) Instantiate(t, *o);
}

// ---------------------------------------------------------------------------
// Drawing

const QImage* TSwfTimeline::DecodeBitmap(const TBitmapChar& b) {
  b.LastUse = FStamp;
  if (!b.Image.isNull()) return &b.Image;
  if (b.Failed) return nullptr;
  try {
    const uint8_t* tables = FJpegTablesSize ? FMovie.Data.data() + FJpegTablesOffset : nullptr;
    b.Image = DecodeSwfBitmap(b.Code, FMovie.Data.data() + b.Offset, b.Size, tables, FJpegTablesSize);
  } catch (const ESwfParse& e) {
    Warn(SwfTagDisplayName(b.Code) + ": " + e.what());
    b.Failed = true;
    return nullptr;
  } catch (const std::bad_alloc&) {
    Warn(SwfTagDisplayName(b.Code) + ": not enough memory for the picture");
    b.Failed = true;
    return nullptr;
  }
  if (FLimits.ReservePicture) {
    b.Reservation = FLimits.ReservePicture(size_t(b.Image.sizeInBytes()));
    if (!b.Reservation) {
      b.Image = QImage();
      b.Failed = true;
      Warn(SwfTagDisplayName(b.Code) + ": the picture is left out: no room for it");
      return nullptr;
    }
  }
  FBitmapBytes += size_t(b.Image.sizeInBytes());
  if (FBitmapBytes > FLimits.MaxPictureBytes) {
    // Forget the pictures this frame has not used.
    for (auto& d : FDefs)
      if (d->Kind == TCharKind::Bitmap) {
        auto& other = static_cast<TBitmapChar&>(*d);
        if (other.LastUse != FStamp && !other.Image.isNull()) {
          FBitmapBytes -= size_t(other.Image.sizeInBytes());
          other.Image = QImage();
          other.Reservation.reset();
        }
      }
    // Still too much for one frame: this picture is left out.
    if (FBitmapBytes > FLimits.MaxPictureBytes) {
      FBitmapBytes -= size_t(b.Image.sizeInBytes());
      b.Image = QImage();
      b.Reservation.reset();
      Warn("the pictures of one frame need more than " + std::to_string((FLimits.MaxPictureBytes + (1 << 20) - 1) >> 20) +
           " MiB; some are not drawn");
      return nullptr;
    }
  }
  return &b.Image;
}

const QImage* TSwfTimeline::Bitmap(uint16_t id) {
  const TCharacter* ch = ById(id);
  if (!ch || ch->Kind != TCharKind::Bitmap) return nullptr;
  return DecodeBitmap(static_cast<const TBitmapChar&>(*ch));
}

const QImage* TSwfTimeline::VideoFrame(TVideoChar& v, uint16_t ratio) {
  if (v.Failed || v.Frames.empty()) return nullptr;
  if (!v.Decoder) {
    if (FLimits.ReservePicture) {
      // The frame decoded and the picture shown: two of the stream's size.
      const size_t bytes = size_t(std::max(0, v.Width)) * size_t(std::max(0, v.Height)) * 8;
      v.Reservation = FLimits.ReservePicture(bytes);
      if (!v.Reservation) {
        Warn("DefineVideoStream: the video is left out: no room for its pictures");
        v.Failed = true;
        return nullptr;
      }
    }
    try {
      v.Decoder = std::make_unique<TSwfVideoDecoder>(v.Codec, v.Width, v.Height);
    } catch (const std::exception& e) {
      Warn(std::string("DefineVideoStream: ") + e.what());
      v.Failed = true;
      v.Reservation.reset();
      return nullptr;
    }
  }
  // The frame shown is the last one at or before the ratio.
  auto target = v.Frames.upper_bound(ratio);
  if (target == v.Frames.begin()) return nullptr;
  --target;
  const int32_t want = target->first;
  if (want == v.LastDecoded) return v.Picture.isNull() ? nullptr : &v.Picture;
  auto from = v.Frames.begin();
  if (want > v.LastDecoded && v.LastDecoded >= 0) {
    from = v.Frames.upper_bound(uint16_t(v.LastDecoded));
  } else {
    v.Decoder->Reset();
  }
  // Frames between depend on each other: decode them in order.
  for (auto it = from; it != v.Frames.end() && it->first <= want; ++it) {
    if (!v.Decoder->Decode(FMovie.Data.data() + it->second.first, it->second.second))
      Warn("VideoFrame " + std::to_string(it->first) + ": " + v.Decoder->Problem());
  }
  v.LastDecoded = want;
  const QImage& pic = v.Decoder->Picture();
  v.Picture = pic.isNull() ? QImage() : pic.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return v.Picture.isNull() ? nullptr : &v.Picture;
}

void TSwfTimeline::AddCoverage(QPainterPath& out, TDisplayObject& o, const QTransform& m) {
  const TCharacter* ch = Lookup(o.DefIndex);
  if (!ch) return;
  switch (ch->Kind) {
    case TCharKind::Shape: {
      auto* s = static_cast<const TShapeChar*>(ch);
      if (!s->HaveCoverage) {
        s->Coverage = s->Draw.Coverage();
        s->HaveCoverage = true;
      }
      out.addPath(m.map(s->Coverage));
      break;
    }
    case TCharKind::Morph:
      out.addPath(m.map(static_cast<const TMorphChar*>(ch)->At(o.Ratio).Coverage()));
      break;
    case TCharKind::Sprite:
    case TCharKind::Button:
      if (o.Children)
        for (auto& [depth, child] : o.Children->List) AddCoverage(out, child, child.Matrix.ToQt() * m);
      break;
    case TCharKind::Text: {
      auto* t = static_cast<const TTextChar*>(ch);
      for (const TTextChar::TRun& run : t->Runs) {
        auto* font = dynamic_cast<const TFontChar*>(ById(run.FontId));
        if (!font) continue;
        const double s = run.Height / font->EmUnits;
        for (const TTextChar::TGlyph& g : run.Glyphs)
          if (g.Index < font->Glyphs.size())
            out.addPath((QTransform(s, 0, 0, s, g.X, run.Y) * t->Matrix.ToQt() * m).map(font->Glyphs[g.Index]));
      }
      break;
    }
    default: {
      QRectF r;
      if (ch->Kind == TCharKind::Bitmap) {
        const QImage* img = DecodeBitmap(static_cast<const TBitmapChar&>(*ch));
        if (img) r = QRectF(0, 0, img->width() * 20.0, img->height() * 20.0);
      } else if (ch->Kind == TCharKind::Video) {
        auto* v = static_cast<const TVideoChar*>(ch);
        r = QRectF(0, 0, v->Width * 20.0, v->Height * 20.0);
      } else if (ch->Kind == TCharKind::EditText) {
        r = static_cast<const TEditTextChar*>(ch)->Bounds;
      }
      if (!r.isEmpty()) {
        QPainterPath p;
        p.addRect(r);
        out.addPath(m.map(p));
      }
    }
  }
}

void TSwfTimeline::DrawText(QPainter& p, const TTextChar& text, const QTransform& m, const TSwfCxform& cx) {
  const QTransform tm = text.Matrix.ToQt() * m;
  for (const TTextChar::TRun& run : text.Runs) {
    auto* font = dynamic_cast<const TFontChar*>(ById(run.FontId));
    if (!font) continue;
    const double s = run.Height / font->EmUnits;
    const QBrush brush(QColor::fromRgba(cx.Apply(run.Color)));
    for (const TTextChar::TGlyph& g : run.Glyphs) {
      if (g.Index >= font->Glyphs.size()) continue;
      p.setTransform(QTransform(s, 0, 0, s, g.X, run.Y) * tm);
      p.fillPath(font->Glyphs[g.Index], brush);
    }
  }
}

namespace {

// A field's HTML gives <font size> in pixels (or pixels more or fewer than
// the field's size, with a sign), where rich text reads it as one of seven
// steps: it becomes a size in the painter's units, twips.
QString FontSizesInTwips(const QString& html, double fieldTwips) {
  static const QRegularExpression size(QStringLiteral(R"((<font\b[^>]*?)\bsize\s*=\s*["']?([+-]?)(\d{1,4})["']?)"),
                                       QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype last = 0;
  auto it = size.globalMatch(html);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    double pixels = m.captured(3).toDouble();
    if (m.captured(2) == QLatin1String("+")) pixels = fieldTwips / 20 + pixels;
    if (m.captured(2) == QLatin1String("-")) pixels = fieldTwips / 20 - pixels;
    const int twips = std::max(1, int(std::lround(pixels * 20)));
    out += html.mid(last, m.capturedStart() - last) + m.captured(1) +
           QStringLiteral("style=\"font-size:%1px\"").arg(twips);
    last = m.capturedEnd();
  }
  return out + html.mid(last);
}

// The installed family that draws a device font: Flash's three generic
// names go to the Liberation families, which keep the metrics of the fonts
// a Flash player picks for them; other names are asked for as they are.
QString DeviceFontFamily(const std::string& name) {
  if (name == "_sans") return QStringLiteral("Liberation Sans");
  if (name == "_serif") return QStringLiteral("Liberation Serif");
  if (name == "_typewriter") return QStringLiteral("Liberation Mono");
  return QString::fromStdString(name);
}

// A field's border: a white background inside 1-pixel black lines on the
// pixel edges nearest the bounds. Of the corners the lines share, the
// bottom-right one is left out, as a Flash player draws them. A rotated or
// skewed field gets a hairline along its bounds.
void DrawFieldBorder(QPainter& p, const QRectF& bounds, const QTransform& m, const TSwfCxform& cx) {
  const QColor white = QColor::fromRgba(cx.Apply(0xffffffffu)), black = QColor::fromRgba(cx.Apply(0xff000000u));
  if (m.m12() != 0 || m.m21() != 0) {
    p.setTransform(m);
    p.fillRect(bounds, white);
    p.setPen(QPen(black, 0));
    p.drawRect(bounds);
    return;
  }
  const QRectF r = m.mapRect(bounds);
  // Edges beyond the picture are taken a pixel beyond it, where their lines
  // show nothing: bounds and scales from the clip may put them billions of
  // pixels away, past what a pixel position or a width can hold.
  const int w = p.device()->width(), h = p.device()->height();
  auto edge = [](double v, int nLast) { return v > nLast + 1 ? nLast + 1 : v > -1 ? int(std::lround(v)) : -1; };
  const int x0 = edge(r.left(), w), y0 = edge(r.top(), h);
  const int x1 = edge(r.right(), w), y1 = edge(r.bottom(), h);
  p.save();
  p.resetTransform();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), white);
  p.fillRect(QRect(x0, y0, x1 - x0 + 1, 1), black);
  p.fillRect(QRect(x0, y0, 1, y1 - y0 + 1), black);
  p.fillRect(QRect(x1, y0, 1, y1 - y0), black);
  p.fillRect(QRect(x0, y1, x1 - x0, 1), black);
  p.restore();
}

// Text of one style, as a field's HTML or plain text gives it.
struct TStyledChar {
  QChar Char;
  double Size;  // twips
  uint32_t Color;
  bool Kern = false, Bold = false, Italic = false;
  QString Face{};  // <font face>: another embedded font's name; empty for the field's
};

struct TParagraph {
  uint8_t Align = 0;
  std::vector<TStyledChar> Chars;
};

QString DecodeEntities(const QString& s) {
  QString out = s;
  out.replace(QLatin1String("&lt;"), QLatin1String("<"));
  out.replace(QLatin1String("&gt;"), QLatin1String(">"));
  out.replace(QLatin1String("&quot;"), QLatin1String("\""));
  out.replace(QLatin1String("&apos;"), QLatin1String("'"));
  out.replace(QLatin1String("&nbsp;"), QString(QChar(0xa0)));
  out.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return out;
}

// Paragraphs of styled characters: plain text breaks at carriage returns
// and line feeds; HTML at <p> and <br>, with <font size> (in pixels, or
// pixels more or fewer with a sign) and <font color>, and <p align>. Other
// tags are left out.
std::vector<TParagraph> FieldParagraphs(const QString& text, bool html, double size, uint32_t color, uint8_t align) {
  std::vector<TParagraph> out(1);
  out.back().Align = align;
  if (!html) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        out.emplace_back().Align = align;
      } else {
        out.back().Chars.push_back({c, size, color});
      }
    }
    return out;
  }
  static const QRegularExpression attr(QStringLiteral(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"));
  struct TStyle {
    double Size;
    uint32_t Color;
    bool Kern = false;
    QString Face{};
  };
  std::vector<TStyle> styles{{size, color}};
  int bold = 0, italic = 0;  // <b> and <i> open around the text
  bool started = false;  // whether the open paragraph came from a <p>
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] != QLatin1Char('<')) {
      qsizetype j = text.indexOf(QLatin1Char('<'), i);
      if (j < 0) j = text.size();
      for (const QChar c : DecodeEntities(text.mid(i, j - i)))
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
          out.back().Chars.push_back(
              {c, styles.back().Size, styles.back().Color, styles.back().Kern, bold > 0, italic > 0, styles.back().Face});
      i = j;
      continue;
    }
    qsizetype j = text.indexOf(QLatin1Char('>'), i);
    if (j < 0) break;
    const QString tag = text.mid(i + 1, j - i - 1).trimmed();
    i = j + 1;
    const bool closing = tag.startsWith(QLatin1Char('/'));
    const QString name = tag.mid(closing ? 1 : 0).section(QLatin1Char(' '), 0, 0).toLower().remove(QLatin1Char('/'));
    std::map<QString, QString> attrs;
    for (auto it = attr.globalMatch(tag); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      attrs[m.captured(1).toLower()] = m.captured(2) + m.captured(3) + m.captured(4);
    }
    if (name == QLatin1String("b") || name == QLatin1String("i")) {
      int& open = name == QLatin1String("b") ? bold : italic;
      open = closing ? std::max(0, open - 1) : std::min(64, open + 1);
    } else if (name == QLatin1String("br")) {
      out.emplace_back().Align = out.back().Align;
    } else if (name == QLatin1String("p")) {
      if (closing) {
        out.emplace_back().Align = align;
        started = false;
      } else {
        if (started || !out.back().Chars.empty()) out.emplace_back();
        started = true;
        const QString a = attrs.count(QStringLiteral("align")) ? attrs[QStringLiteral("align")].toLower() : QString();
        out.back().Align = a == QLatin1String("right")     ? kAlignRight
                           : a == QLatin1String("center")  ? kAlignCenter
                           : a == QLatin1String("justify") ? kAlignJustify
                           : a == QLatin1String("left")    ? kAlignLeft
                                                           : align;
      }
    } else if (name == QLatin1String("font")) {
      if (closing) {
        if (styles.size() > 1) styles.pop_back();
      } else {
        TStyle st = styles.back();
        if (attrs.count(QStringLiteral("size"))) {
          const QString v = attrs[QStringLiteral("size")];
          const double px = v.mid(v.startsWith(QLatin1Char('+')) || v.startsWith(QLatin1Char('-')) ? 1 : 0).toDouble();
          const double twips = v.startsWith(QLatin1Char('+')) ? size + px * 20 : v.startsWith(QLatin1Char('-')) ? size - px * 20 : px * 20;
          st.Size = std::max(20.0, twips);
        }
        if (attrs.count(QStringLiteral("color"))) {
          const QColor c(attrs[QStringLiteral("color")]);
          if (c.isValid()) st.Color = (color & 0xff000000u) | (c.rgb() & 0xffffffu);
        }
        if (attrs.count(QStringLiteral("face"))) st.Face = attrs[QStringLiteral("face")].trimmed();
        if (attrs.count(QStringLiteral("kerning"))) st.Kern = attrs[QStringLiteral("kerning")].trimmed() != QLatin1String("0");
        if (styles.size() < 64) styles.push_back(st);
      }
    }
  }
  // The paragraph a closing </p> opens holds nothing: it is not a line.
  if (out.size() > 1 && out.back().Chars.empty() && !started) out.pop_back();
  return out;
}

}  // namespace

// A field that asks for its font's own outlines, laid out as a Flash player
// does: a gutter of 2 pixels inside the bounds, the margins and the first
// line's indent, lines as high as the font's ascent and descent at the
// largest size on them, the field's leading between them, words wrapped at
// spaces when the field wraps, each line aligned on its own. False when the
// font holds no character codes to draw with.
bool TSwfTimeline::DrawOutlineText(QPainter& p, const TEditTextChar& t, const QString& s, const QTransform& m,
                                   const TSwfCxform& cx) {
  auto* font = t.HasFont ? dynamic_cast<const TFontChar*>(ById(t.FontId)) : nullptr;
  if (!font || font->GlyphOf.empty()) return false;
  const double em = font->EmUnits;
  const double ascent = font->HasLayout ? font->Ascent : em * 0.9, descent = font->HasLayout ? font->Descent : em * 0.2;
  // Bold and italic runs, and runs of another face, draw with the embedded
  // font of that name (the field's font's unless <font face> names one) in
  // that style, when the clip holds one; fonts of one name are told apart
  // by their style flags. Without one the field's font draws them.
  std::map<std::tuple<QString, bool, bool>, const TFontChar*> found;
  const QString ownName = QString::fromStdString(font->Name);
  auto fontFor = [&](const TStyledChar& c) -> const TFontChar* {
    const bool bold = c.Bold || font->Bold, italic = c.Italic || font->Italic;
    const QString name = c.Face.isEmpty() ? ownName : c.Face;
    if (bold == font->Bold && italic == font->Italic && name.compare(ownName, Qt::CaseInsensitive) == 0) return font;
    auto [it, added] = found.try_emplace({name, bold, italic}, font);
    if (added)
      for (const auto& def : FDefs)
        if (def && def->Kind == TCharKind::Font) {
          auto* other = static_cast<const TFontChar*>(def.get());
          if (other->Bold == bold && other->Italic == italic && !other->GlyphOf.empty() &&
              QString::fromStdString(other->Name).compare(name, Qt::CaseInsensitive) == 0) {
            it->second = other;
            break;
          }
        }
    return it->second;
  };
  struct TPlaced {
    const TFontChar* Font;
    int64_t Glyph;
    double Advance;  // twips, with the kerning to the next character
  };
  auto place = [&](const std::vector<TStyledChar>& chars) {
    std::vector<TPlaced> out;
    out.reserve(chars.size());
    for (const TStyledChar& c : chars) {
      const TFontChar* f = fontFor(c);
      auto it = f->GlyphOf.find(c.Char.unicode());
      const int64_t g = it == f->GlyphOf.end() || it->second >= f->Glyphs.size() ? -1 : int64_t(it->second);
      double units = 0;
      if (g >= 0)
        units = f->HasLayout && size_t(g) < f->Advances.size() ? f->Advances[size_t(g)]
                                                                : f->Glyphs[size_t(g)].boundingRect().right() + f->EmUnits * 0.05;
      out.push_back({f, g, units * c.Size / f->EmUnits});
    }
    // A pair in the font's kerning table moves the second character when
    // the text asks for kerning on both and both are of one font and size.
    for (size_t k = 0; k + 1 < chars.size(); ++k) {
      const TStyledChar &a = chars[k], &b = chars[k + 1];
      if (!a.Kern || !b.Kern || out[k].Font != out[k + 1].Font || out[k].Glyph < 0 || a.Size != b.Size) continue;
      const auto& table = out[k].Font->Kerning;
      auto it = table.find({a.Char.unicode(), b.Char.unicode()});
      if (it != table.end()) out[k].Advance += it->second * a.Size / out[k].Font->EmUnits;
    }
    return out;
  };
  const double left = t.Bounds.left() + 40 + t.LeftMargin;
  const double width = t.Bounds.width() - 80 - t.LeftMargin - t.RightMargin;
  double top = t.Bounds.top() + 40;
  p.save();
  p.setClipRect(t.Bounds, Qt::IntersectClip);
  for (const TParagraph& para : FieldParagraphs(s, t.Html && !t.Password, t.Height, t.Color, t.Align)) {
    const std::vector<TPlaced> placed = place(para.Chars);
    size_t begin = 0;
    bool first = true;
    do {
      // One line: as many characters as fit, broken after the last space.
      // An indent of 32768 twips or more is past any field: the first line
      // starts there and is not wrapped.
      const double indent = first ? t.Indent : 0;
      const bool wrap = t.WordWrap && !(first && t.Indent >= 32768);
      double x = 0;
      size_t end = begin, lastSpace = 0;
      for (; end < para.Chars.size(); ++end) {
        const double a = placed[end].Advance;
        if (wrap && end > begin && x + a > width - indent) break;
        x += a;
        if (para.Chars[end].Char.isSpace()) lastSpace = end + 1;
      }
      if (end < para.Chars.size() && lastSpace > begin && !para.Chars[end].Char.isSpace()) end = lastSpace;
      size_t shown = end;
      while (shown > begin && para.Chars[shown - 1].Char.isSpace()) --shown;
      double lineWidth = 0, size = para.Chars.empty() ? t.Height : 0;
      for (size_t k = begin; k < end; ++k) size = std::max(size, para.Chars[k].Size);
      for (size_t k = begin; k < shown; ++k) lineWidth += placed[k].Advance;
      const double room = width - indent - lineWidth;
      double x0 = left + indent + (para.Align == kAlignRight ? room : para.Align == kAlignCenter ? room / 2 : 0);
      // A justified line that the field broke is spread to the full width
      // at its spaces; a paragraph's last line stays left-aligned.
      double stretch = 0;
      if (para.Align == kAlignJustify && end < para.Chars.size() && room > 0) {
        size_t spaces = 0;
        for (size_t k = begin; k < shown; ++k) spaces += para.Chars[k].Char == QLatin1Char(' ');
        if (spaces > 0) stretch = room / double(spaces);
      }
      const double baseline = top + ascent * size / em;
      for (size_t k = begin; k < shown; ++k) {
        if (para.Chars[k].Char == QLatin1Char(' ')) x0 += stretch;
        const TPlaced& pc = placed[k];
        if (pc.Glyph < 0) continue;
        const double sc = para.Chars[k].Size / pc.Font->EmUnits;
        p.setTransform(QTransform(sc, 0, 0, sc, x0, baseline) * m);
        p.fillPath(pc.Font->Glyphs[size_t(pc.Glyph)], QColor::fromRgba(cx.Apply(para.Chars[k].Color)));
        x0 += pc.Advance;
      }
      top += (ascent + descent) * size / em + t.Leading;
      begin = end;
      // Spaces where a line was broken are not carried to the next.
      while (begin < para.Chars.size() && begin > 0 && para.Chars[begin].Char == QLatin1Char(' ')) ++begin;
      first = false;
    } while (begin < para.Chars.size());
  }
  p.restore();
  return true;
}

void TSwfTimeline::DrawEditText(QPainter& p, const TEditTextChar& t, const QTransform& m, const TSwfCxform& cx) {
  if (t.Border) DrawFieldBorder(p, t.Bounds, m, cx);
  p.setTransform(m);
  if (t.Text.empty()) return;
  if (t.UseOutlines) {
    QString s = QString::fromUtf8(t.Text.data(), qsizetype(t.Text.size()));
    if (t.Password) s = QString(s.size(), QLatin1Char('*'));
    if (DrawOutlineText(p, t, s, m, cx)) return;
  }
  if (!QGuiApplication::instance()) {
    Warn("DefineEditText: text is not drawn without a font system");
    return;
  }
  QFont font(QStringLiteral("DejaVu Sans"));
  if (t.HasFont)
    if (auto* f = dynamic_cast<const TFontChar*>(ById(t.FontId))) {
      if (!f->Name.empty()) font.setFamilies({DeviceFontFamily(f->Name), QStringLiteral("DejaVu Sans")});
      font.setBold(f->Bold);
      font.setItalic(f->Italic);
    }
  font.setPixelSize(std::max(1, int(std::lround(t.Height))));
  QString s = QString::fromUtf8(t.Text.data(), qsizetype(t.Text.size()));
  const QRectF area = t.Bounds.adjusted(40 + t.LeftMargin, 40, -40 - t.RightMargin, -40);
  const QColor color = QColor::fromRgba(cx.Apply(t.Color));
  if (t.Password) s = QString(s.size(), QLatin1Char('*'));
  QTextDocument doc;
  doc.setDefaultFont(font);
  doc.setDocumentMargin(0);
  if (t.WordWrap) doc.setTextWidth(area.width());
  QTextOption option = doc.defaultTextOption();
  option.setAlignment(t.Align == kAlignRight    ? Qt::AlignRight
                      : t.Align == kAlignCenter  ? Qt::AlignHCenter
                      : t.Align == kAlignJustify ? Qt::AlignJustify
                                                 : Qt::AlignLeft);
  option.setWrapMode(t.WordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
  doc.setDefaultTextOption(option);
  doc.setDefaultStyleSheet(QStringLiteral("body { color: %1 }").arg(color.name()));
  if (t.Html && !t.Password) {
    doc.setHtml(FontSizesInTwips(s, t.Height));
  } else {
    // Carriage returns and line feeds end paragraphs.
    QString plain = s.toHtmlEscaped();
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    doc.setHtml(QStringLiteral("<body><p>") + plain.replace(QLatin1Char('\r'), QStringLiteral("</p><p>")) +
                QStringLiteral("</p></body>"));
  }
  // Every paragraph's first line is indented, and the field's leading
  // comes between lines, as with embedded outlines.
  {
    QTextBlockFormat block;
    block.setTextIndent(t.Indent);
    block.setTopMargin(0);
    block.setBottomMargin(0);
    block.setLineHeight(t.Leading, QTextBlockFormat::LineDistanceHeight);
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(block);
  }
  if (!t.WordWrap) doc.setTextWidth(area.width());
  p.save();
  p.setClipRect(t.Bounds, Qt::IntersectClip);
  p.translate(area.topLeft());
  if (color.alphaF() < 1) p.setOpacity(p.opacity() * color.alphaF());
  doc.drawContents(&p);
  p.restore();
}

void TSwfTimeline::DrawObject(QPainter& p, TDisplayObject& o, const QTransform& m, const TSwfCxform& cx) {
  const TCharacter* ch = Lookup(o.DefIndex);
  if (!ch) return;
  TSwfDrawContext ctx;
  ctx.Cxform = cx;
  ctx.Smoothing = FQuality == TSwfQuality::High;
  // Up to version 7 a Flash player smooths bitmap fills only at its best
  // quality, above the high quality it plays at: whatever the fill type
  // asks, they are drawn sharp.
  ctx.SmoothFills = FMovie.Version >= 8;
  ctx.StageScale = FStageScale;
  ctx.Bitmap = [this](uint16_t id) { return Bitmap(id); };
  switch (ch->Kind) {
    case TCharKind::Shape:
      p.setTransform(m);
      DrawShape(p, static_cast<const TShapeChar*>(ch)->Draw, ctx);
      break;
    case TCharKind::Morph:
      p.setTransform(m);
      DrawShape(p, static_cast<const TMorphChar*>(ch)->At(o.Ratio), ctx);
      break;
    case TCharKind::Sprite:
    case TCharKind::Button:
      if (o.Children) DrawList(p, *o.Children, m, cx);
      break;
    case TCharKind::Text:
      DrawText(p, *static_cast<const TTextChar*>(ch), m, cx);
      break;
    case TCharKind::EditText:
      DrawEditText(p, *static_cast<const TEditTextChar*>(ch), m, cx);
      break;
    case TCharKind::Bitmap:
    case TCharKind::Video: {
      const QImage* img = nullptr;
      bool smooth = true;
      if (ch->Kind == TCharKind::Bitmap) {
        img = DecodeBitmap(static_cast<const TBitmapChar&>(*ch));
      } else {
        auto* v = const_cast<TVideoChar*>(static_cast<const TVideoChar*>(ch));
        img = VideoFrame(*v, o.Ratio);
        smooth = v->Smoothing;
      }
      if (!img) break;
      p.setTransform(QTransform::fromScale(20, 20) * m);
      p.setRenderHint(QPainter::SmoothPixmapTransform, smooth && ctx.Smoothing);
      if (cx.IsIdentity()) {
        DrawPicture(p, QPointF(0, 0), *img);
      } else if (cx.IsAlphaOnly()) {
        const double opacity = p.opacity();
        p.setOpacity(opacity * std::clamp(double(cx.Mult[3]), 0.0, 1.0));
        DrawPicture(p, QPointF(0, 0), *img);
        p.setOpacity(opacity);
      } else {
        DrawPicture(p, QPointF(0, 0), ApplyCxform(*img, cx));
      }
      break;
    }
    case TCharKind::Font:
      break;
  }
}

void TSwfTimeline::DrawList(QPainter& p, TTimelineState& t, const QTransform& m, const TSwfCxform& cx) {
  std::vector<TClip> clips;
  for (auto& [depth, o] : t.List) {
    clips.erase(std::remove_if(clips.begin(), clips.end(), [d = depth](const TClip& c) { return c.Depth < d; }),
                clips.end());
    const QTransform om = o.Matrix.ToQt() * m;
    if (o.ClipDepth > 0) {
      TClip clip{o.ClipDepth, QPainterPath()};
      clip.Path.setFillRule(Qt::WindingFill);
      AddCoverage(clip.Path, o, om);
      clips.push_back(std::move(clip));
      continue;
    }
    if (!o.Visible) continue;
    const TSwfCxform ocx = cx.After(o.Cxform);
    if (o.Filters || o.HasBackground || (o.Blend > kBlendNormal && o.Blend <= kBlendHardLight)) {
      DrawLayered(p, o, om, ocx, clips);
      continue;
    }
    if (clips.empty()) {
      DrawObject(p, o, om, ocx);
      continue;
    }
    p.save();
    p.resetTransform();
    for (const TClip& c : clips) p.setClipPath(c.Path, Qt::IntersectClip);
    DrawObject(p, o, om, ocx);
    p.restore();
  }
}

namespace {

// Flash's blend of one straight colour channel over another, both 0..1.
float BlendChannel(uint8_t mode, float s, float d) {
  switch (mode) {
    case kBlendMultiply: return s * d;
    case kBlendScreen: return s + d - s * d;
    case kBlendLighten: return std::max(s, d);
    case kBlendDarken: return std::min(s, d);
    case kBlendDifference: return std::abs(s - d);
    case kBlendAdd: return std::min(1.0f, s + d);
    case kBlendSubtract: return std::max(0.0f, d - s);
    case kBlendInvert: return 1 - d;
    case kBlendOverlay: return d <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    case kBlendHardLight: return s <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    default: return s;
  }
}

// The pixels of `r` of dst after src (at srcAt) is blended onto them,
// premultiplied. On the stage, what lies behind a transparent pixel is the
// stage colour `stage` (when given), as a Flash player blends with it.
QImage BlendedArea(const QImage& dst, const QRect& r, const QImage& src, const QPoint& srcAt, uint8_t mode,
                   const uint32_t* stage) {
  QImage out(r.size(), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  const float stageRgb[3] = {stage ? float((*stage >> 16) & 255) / 255 : 0, stage ? float((*stage >> 8) & 255) / 255 : 0,
                             stage ? float(*stage & 255) / 255 : 0};
  for (int y = 0; y < r.height(); ++y) {
    const auto* d = reinterpret_cast<const uint32_t*>(dst.constScanLine(r.y() + y)) + r.x();
    const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(r.y() + y - srcAt.y())) + (r.x() - srcAt.x());
    auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < r.width(); ++x) {
      const uint32_t sp = s[x], dp = d[x];
      const float sa = float(sp >> 24) / 255;
      if (sa == 0) {
        o[x] = dp;
        continue;
      }
      float dc[3] = {float((dp >> 16) & 255) / 255, float((dp >> 8) & 255) / 255, float(dp & 255) / 255};
      float da = float(dp >> 24) / 255;
      if (stage) {
        for (int c = 0; c < 3; ++c) dc[c] += (1 - da) * stageRgb[c];
        da = 1;
      }
      const float sc[3] = {float((sp >> 16) & 255) / 255, float((sp >> 8) & 255) / 255, float(sp & 255) / 255};
      float rc[3], ra;
      if (mode == kBlendAlpha || mode == kBlendErase) {
        const float k = mode == kBlendAlpha ? sa : 1 - sa;
        for (int c = 0; c < 3; ++c) rc[c] = dc[c] * k;
        ra = da * k;
      } else {
        ra = sa + da - sa * da;
        for (int c = 0; c < 3; ++c) {
          const float su = sc[c] / sa, du = da > 0 ? dc[c] / da : 0;
          rc[c] = sc[c] * (1 - da) + dc[c] * (1 - sa) + sa * da * BlendChannel(mode, su, du);
        }
      }
      const uint32_t a = uint32_t(std::lround(std::clamp(ra, 0.0f, 1.0f) * 255));
      uint32_t px = a << 24;
      for (int c = 0; c < 3; ++c)
        px |= std::min(a, uint32_t(std::lround(std::clamp(rc[c], 0.0f, 1.0f) * 255))) << (16 - 8 * c);
      o[x] = px;
    }
  }
  return out;
}

}  // namespace

QRectF TSwfTimeline::LocalBounds(TDisplayObject& o, int depth) {
  const TCharacter* ch = Lookup(o.DefIndex);
  if (!ch) return QRectF();
  switch (ch->Kind) {
    case TCharKind::Shape: return static_cast<const TShapeChar*>(ch)->Bounds;
    case TCharKind::Morph: {
      auto* mc = static_cast<const TMorphChar*>(ch);
      const double t = o.Ratio / 65535.0;
      const QRectF &a = mc->StartBounds, &b = mc->EndBounds;
      return QRectF(QPointF(a.left() + (b.left() - a.left()) * t, a.top() + (b.top() - a.top()) * t),
                    QPointF(a.right() + (b.right() - a.right()) * t, a.bottom() + (b.bottom() - a.bottom()) * t));
    }
    case TCharKind::Text: {
      auto* t = static_cast<const TTextChar*>(ch);
      return t->Matrix.ToQt().mapRect(t->Bounds);
    }
    case TCharKind::EditText: return static_cast<const TEditTextChar*>(ch)->Bounds;
    case TCharKind::Bitmap: {
      const QImage* img = DecodeBitmap(static_cast<const TBitmapChar&>(*ch));
      return img ? QRectF(0, 0, img->width() * 20.0, img->height() * 20.0) : QRectF();
    }
    case TCharKind::Video: {
      auto* v = static_cast<const TVideoChar*>(ch);
      return QRectF(0, 0, v->Width * 20.0, v->Height * 20.0);
    }
    case TCharKind::Sprite:
    case TCharKind::Button: {
      QRectF r;
      if (o.Children && depth < FLimits.MaxSpriteDepth + 1)
        for (auto& [d, child] : o.Children->List) r |= child.Matrix.ToQt().mapRect(LocalBounds(child, depth + 1));
      return r;
    }
    case TCharKind::Font: break;
  }
  return QRectF();
}

// What an object may cover, in device pixels: its bounds through m, with
// what the filters of the objects inside it add (its own filters not).
QRectF TSwfTimeline::DeviceBounds(TDisplayObject& o, const QTransform& m, int depth) {
  const TCharacter* ch = Lookup(o.DefIndex);
  if (!ch) return QRectF();
  if (ch->Kind != TCharKind::Sprite && ch->Kind != TCharKind::Button) {
    // Lines never get thinner than a pixel, and edges are anti-aliased.
    const QRectF r = m.mapRect(LocalBounds(o, depth));
    return r.isNull() ? r : r.adjusted(-2, -2, 2, 2);
  }
  QRectF r;
  if (o.Children && depth < FLimits.MaxSpriteDepth + 1)
    for (auto& [d, child] : o.Children->List) {
      if (child.ClipDepth > 0) continue;
      QRectF c = DeviceBounds(child, child.Matrix.ToQt() * m, depth + 1);
      if (child.Filters && !c.isNull()) c = c.marginsAdded(QMarginsF(SwfFilterGrowth(*child.Filters, FStageScale * 20)));
      r |= c;
    }
  if (o.HasBackground) r |= m.mapRect(LocalBounds(o, depth));
  return r;
}

// An object drawn on its own picture first: the opaque background under
// it, then its filters, then the picture laid on what is below with its
// blend mode, inside the clip layers over it.
void TSwfTimeline::DrawLayered(QPainter& p, TDisplayObject& o, const QTransform& m, const TSwfCxform& cx,
                               const std::vector<TClip>& clips) {
  const uint8_t blend = o.Blend > kBlendHardLight ? uint8_t(kBlendNormal) : o.Blend;
  // Alpha and erase work on the picture of a parent drawn with the layer
  // mode; elsewhere they leave what is below as it is.
  if ((blend == kBlendAlpha || blend == kBlendErase) && FLayers == 0) return;
  QPaintDevice* dev = p.device();
  QImage* target = dev && dev->devType() == QInternal::Image ? static_cast<QImage*>(dev) : nullptr;
  if (!target) {
    DrawObject(p, o, m, cx);
    return;
  }
  const double scale = FStageScale * 20;
  // Growth is cut at what no screen needs: a hostile clip's filters must not
  // make the picture large.
  constexpr int kMaxGrowth = 2048;
  QMargins grow = o.Filters ? SwfFilterGrowth(*o.Filters, scale) : QMargins();
  grow = QMargins(std::min(grow.left(), kMaxGrowth), std::min(grow.top(), kMaxGrowth), std::min(grow.right(), kMaxGrowth),
                  std::min(grow.bottom(), kMaxGrowth));
  const QRect device(0, 0, target->width(), target->height());
  QRectF bounds = DeviceBounds(o, m);
  if (o.HasBackground) bounds |= m.mapRect(LocalBounds(o));
  const QRectF limit = QRectF(device.marginsAdded(grow));
  bounds &= limit;
  if (bounds.isEmpty()) return;
  const QRect area = bounds.toAlignedRect().marginsAdded(grow) & device.marginsAdded(grow);
  if (area.isEmpty()) return;
  // A picture and its filters' planes are held at once: an object's own
  // picture is kept to what a large screen needs.
  constexpr int64_t kMaxLayerPixels = int64_t(1) << 22;
  if (int64_t(area.width()) * area.height() > kMaxLayerPixels) {
    Warn("an object with filters or a blend mode is too large to draw on its own; it is drawn plainly");
    DrawObject(p, o, m, cx);
    return;
  }
  // Everything the picture depends on: where and how it is drawn, and what
  // is in it.
  uint64_t key = 1469598103934665603ull;
  auto mix = [&key](const void* data, size_t n) {
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) key = (key ^ b[i]) * 1099511628211ull;
  };
  const double transform[6] = {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()};
  mix(transform, sizeof transform);
  mix(cx.Mult, sizeof cx.Mult);
  mix(cx.Add, sizeof cx.Add);
  const int state[6] = {area.x(), area.y(), area.width(), area.height(), int(FQuality), FLayers};
  mix(state, sizeof state);
  mix(&scale, sizeof scale);
  HashContent(key, o, 0);
  if (o.Cache && o.Cache->Key == key && o.Cache->Area == area) {
    CompositeLayer(p, o.Cache->Image, area, blend, clips, target);
    return;
  }
  QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
  if (layer.isNull()) {
    Warn("an object with filters or a blend mode is too large to draw on its own; it is drawn plainly");
    DrawObject(p, o, m, cx);
    return;
  }
  layer.fill(Qt::transparent);
  {
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing, p.testRenderHint(QPainter::Antialiasing));
    const QTransform lm = m * QTransform::fromTranslate(-area.x(), -area.y());
    // A filtered object is filtered as it is, and its colour transform
    // (its parents' with its own) then colours the filtered picture: a
    // faded object's shadow fades with it.
    const TSwfCxform inner = o.Filters ? TSwfCxform() : cx;
    if (o.HasBackground) {
      lp.setTransform(lm);
      lp.fillRect(LocalBounds(o), QColor::fromRgba(inner.Apply(o.Background | 0xff000000u)));
    }
    if (blend == kBlendLayer) ++FLayers;
    DrawObject(lp, o, lm, inner);
    if (blend == kBlendLayer) --FLayers;
  }
  if (o.Filters) {
    ApplySwfFilters(layer, *o.Filters, scale);
    if (!cx.IsIdentity()) layer = ApplyCxform(layer, cx);
  }
  CompositeLayer(p, layer, area, blend, clips, target);
  // Kept while the clip's kept pictures stay within a screen's worth or two.
  constexpr size_t kMaxCacheBytes = size_t(64) << 20;
  o.Cache.reset();
  if (*FCacheBytes + size_t(layer.sizeInBytes()) <= kMaxCacheBytes) {
    o.Cache = std::make_shared<TLayerCache>();
    o.Cache->Key = key;
    o.Cache->Area = area;
    o.Cache->Image = std::move(layer);
    o.Cache->Budget = FCacheBytes;
    *FCacheBytes += size_t(o.Cache->Image.sizeInBytes());
  }
}

void TSwfTimeline::CompositeLayer(QPainter& p, const QImage& layer, const QRect& area, uint8_t blend,
                                  const std::vector<TClip>& clips, QImage* target) {
  p.save();
  p.resetTransform();
  for (const TClip& c : clips) p.setClipPath(c.Path, Qt::IntersectClip);
  if (blend <= kBlendLayer) {
    p.drawImage(area.topLeft(), layer);
  } else {
    const QRect r = area & QRect(0, 0, target->width(), target->height());
    const QImage out = BlendedArea(*target, r, layer, area.topLeft(), blend, target == &FCanvas ? &FStageColor : nullptr);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r.topLeft(), out);
  }
  p.restore();
}

// Adds to h what of an object shows when it is drawn: its character, place,
// colour, ratio and effects, and for sprites the same of everything on
// their display lists and the frames they are at.
void TSwfTimeline::HashContent(uint64_t& h, const TDisplayObject& o, int depth) const {
  auto mix = [&h](const void* data, size_t n) {
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  const double matrix[6] = {o.Matrix.ScaleX, o.Matrix.RotateSkew0, o.Matrix.RotateSkew1, o.Matrix.ScaleY,
                            o.Matrix.TranslateX, o.Matrix.TranslateY};
  mix(matrix, sizeof matrix);
  mix(o.Cxform.Mult, sizeof o.Cxform.Mult);
  mix(o.Cxform.Add, sizeof o.Cxform.Add);
  const int64_t fields[8] = {o.DefIndex, o.Ratio, o.ClipDepth, o.Visible, o.Blend, o.HasBackground, o.Background, depth};
  mix(fields, sizeof fields);
  if (o.Filters)
    for (const TSwfFilter& f : *o.Filters) {
      const double values[6] = {f.BlurX, f.BlurY, f.Angle, f.Distance, f.Strength, double(f.Passes)};
      mix(values, sizeof values);
      const uint32_t more[9] = {f.Kind, f.Inner, f.Knockout, f.CompositeSource, f.OnTop, f.Color, f.Highlight,
                                f.DefaultColor, uint32_t(f.Clamp) << 1 | uint32_t(f.PreserveAlpha)};
      mix(more, sizeof more);
      for (const auto& [ratio, color] : f.Gradient) {
        mix(&ratio, sizeof ratio);
        mix(&color, sizeof color);
      }
      const float conv[4] = {float(f.MatrixX), float(f.MatrixY), f.Divisor, f.Bias};
      mix(conv, sizeof conv);
      if (!f.Kernel.empty()) mix(f.Kernel.data(), f.Kernel.size() * sizeof(float));
      mix(f.Matrix, sizeof f.Matrix);
    }
  if (!o.Children || depth > FLimits.MaxSpriteDepth) return;
  const int64_t frame[2] = {o.Children->Frame, int64_t(o.Children->List.size())};
  mix(frame, sizeof frame);
  for (const auto& [d, child] : o.Children->List) {
    mix(&d, sizeof d);
    HashContent(h, child, depth + 1);
  }
}

QImage TSwfTimeline::Render(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return QImage();
  if (!FDirty && FOutput.width() == w && FOutput.height() == h) return FOutput;
  ++FStamp;
  if (FCanvas.width() != w || FCanvas.height() != h) FCanvas = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  if (FCanvas.isNull()) return QImage();
  FCanvas.fill(Qt::transparent);
  const TSwfRect& stage = FMovie.FrameSize;
  const double sw = double(stage.XMax) - stage.XMin, sh = double(stage.YMax) - stage.YMin;
  if (sw > 0 && sh > 0) {
    QPainter p(&FCanvas);
    p.setRenderHint(QPainter::Antialiasing, FQuality == TSwfQuality::High);
    // The stage is fitted into the picture as Flash's default scale mode
    // does: one scale for both axes, centred.
    const double s = std::min(w / sw, h / sh);
    FStageScale = s;
    // Without anti-aliasing a pixel is filled when its centre lies inside
    // an area; a Flash player gives a centre lying exactly on an edge to the
    // area right of or below it, Qt to the one left of or above it. The
    // stage is moved a hair up and left, far less than a twip, so that such
    // centres fall as a Flash player's do.
    const double hair = FQuality == TSwfQuality::Low ? kEdgeTieShift : 0;
    const QTransform base = QTransform::fromTranslate(-stage.XMin, -stage.YMin) * QTransform::fromScale(s, s) *
                            QTransform::fromTranslate((w - sw * s) / 2 - hair, (h - sh * s) / 2 - hair);
    DrawList(p, *FMain, base, TSwfCxform());
  }
  FOutput = FCanvas.convertToFormat(QImage::Format_ARGB32);
  FDirty = false;
  return FOutput;
}

// ---------------------------------------------------------------------------

TSwfPlayer::TSwfPlayer() = default;
TSwfPlayer::~TSwfPlayer() = default;

void TSwfPlayer::Load(const uint8_t* data, size_t size, const TSwfLimits& limits) {
  FTimeline.reset();
  FMovie = TSwfMovie::Read(data, size, limits);
  FTimeline = std::make_unique<TSwfTimeline>(FMovie, limits);
  FTimeline->SetQuality(FQuality);
  if (FTimeline->Total() > 0) FTimeline->Goto(0);
}

int32_t TSwfPlayer::TotalFrames() const { return FTimeline ? FTimeline->Total() : 0; }
int32_t TSwfPlayer::CurrentFrame() const { return FTimeline ? std::max(0, FTimeline->Current()) : 0; }

void TSwfPlayer::SetQuality(TSwfQuality quality) {
  FQuality = quality;
  if (FTimeline) FTimeline->SetQuality(quality);
}

void TSwfPlayer::PlayFrame() {
  if (FTimeline && FTimeline->Total() > 0) FTimeline->Play();
}

void TSwfPlayer::GotoFrame(int32_t nFrame) {
  if (!FTimeline || FTimeline->Total() == 0) return;
  FTimeline->Goto(std::clamp(nFrame, 0, FTimeline->Total() - 1));
}

QImage TSwfPlayer::Render(int32_t nWidth, int32_t nHeight) {
  QImage img;
  if (FTimeline) img = FTimeline->Render(nWidth, nHeight);
  if (img.isNull() && nWidth > 0 && nHeight > 0) {
    img = QImage(nWidth, nHeight, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
  }
  return img;
}

std::vector<std::string> TSwfPlayer::Warnings() const {
  std::vector<std::string> all = FMovie.Warnings;
  if (FTimeline) all.insert(all.end(), FTimeline->Warnings.begin(), FTimeline->Warnings.end());
  return all;
}
