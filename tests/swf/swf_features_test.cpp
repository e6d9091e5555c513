// Drawing features the third-party corpus does not reach, on clips built
// here tag by tag (tests/support/SwfBuilder.h): glyph fonts and static text,
// edit text, buttons, JPEG pictures with shared tables and alpha planes,
// lossless pictures of every format, gradients and their spread modes,
// PlaceObject3, morph shapes, LZMA files, freeing and redefining characters,
// nested and self-placing sprites, clip layers, and going back in time.
//
// Every stage is 100 x 100 pixels drawn at 100 x 100, so one pixel is 20
// twips; pixels are checked at chosen points.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <tuple>
#include <string>
#include <vector>

#include "swf/USwfPlayer.h"
#include "swf/USwfReader.h"
#include "tests/support/PixelAsserts.h"
#include "tests/support/SwfBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"

namespace {

using namespace swfb;
using tvtest::ColorNear;

constexpr int32_t P = 20;  // twips per pixel on these stages

constexpr uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu, kWhite = 0xffffffffu,
                   kBlack = 0xff000000u, kYellow = 0xffffff00u, kNone = 0x00000000u;

struct TProbe {
  int X, Y;
  uint32_t Color;  // straight ARGB; kNone for "nothing drawn"
  int Tolerance = 6;
};

struct TRun {
  QImage Image;
  std::vector<std::string> Warnings;
};

TRun Play(const TData& file, int frame = 0) {
  TSwfPlayer player;
  player.Load(file.data(), file.size());
  player.GotoFrame(frame);
  return {player.Render(100, 100), player.Warnings()};
}

void ExpectPixels(const QImage& img, const std::vector<TProbe>& probes) {
  ASSERT_EQ(img.size(), QSize(100, 100));
  ASSERT_EQ(img.format(), QImage::Format_ARGB32);
  for (const TProbe& p : probes)
    EXPECT_TRUE(ColorNear(img.pixel(p.X, p.Y), p.Color, p.Tolerance)) << "at (" << p.X << ", " << p.Y << ")";
}

bool AnyWarning(const std::vector<std::string>& warnings, const std::string& part) {
  for (const std::string& w : warnings)
    if (w.find(part) != std::string::npos) return true;
  return false;
}

std::string Joined(const std::vector<std::string>& warnings) {
  std::string s;
  for (const std::string& w : warnings) s += "\n  " + w;
  return s;
}

uint32_t Lerp(uint32_t a, uint32_t b, double t) {
  uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double ca = (a >> shift) & 255, cb = (b >> shift) & 255;
    r |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return r;
}

// A clip of one frame: definitions and placements in tag order.
TData OneFrame(const std::vector<std::pair<uint16_t, TData>>& tags) {
  TSwf swf;
  for (const auto& [code, body] : tags) swf.Tags.Tag(code, body);
  swf.Tags.ShowFrame().End();
  return swf.Build();
}

TData Place(uint16_t id, uint16_t depth, const TMatrix& m = {}) {
  TPlace p;
  p.Depth = depth;
  p.CharId = id;
  p.Matrix = m;
  return PlaceObject2Body(p);
}

// --- pictures -------------------------------------------------------------

// 16 x 16: red, green / blue, white quadrants.
QImage Quadrants() {
  QImage img(16, 16, QImage::Format_ARGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) img.setPixel(x, y, y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite));
  return img;
}

// One baseline JPEG of a picture, as a whole stream and as the pair of a
// tables-only stream and an abbreviated image stream without tables.
struct TJpeg {
  TData Whole, Tables, Image;
};

TData TakeBuffer(unsigned char*& buf, unsigned long& size) {
  TData d(buf, buf + size);
  std::free(buf);
  buf = nullptr;
  size = 0;
  return d;
}

TJpeg EncodeJpeg(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  c.image_width = JDIMENSION(rgb.width());
  c.image_height = JDIMENSION(rgb.height());
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  auto scan = [&]() {
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = const_cast<uchar*>(rgb.constScanLine(int(c.next_scanline)));
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
  };
  TJpeg out;
  jpeg_mem_dest(&c, &buf, &size);
  jpeg_start_compress(&c, TRUE);
  scan();
  out.Whole = TakeBuffer(buf, size);
  jpeg_mem_dest(&c, &buf, &size);
  jpeg_suppress_tables(&c, FALSE);  // the whole stream marked them written
  jpeg_write_tables(&c);
  out.Tables = TakeBuffer(buf, size);
  jpeg_mem_dest(&c, &buf, &size);
  jpeg_suppress_tables(&c, TRUE);
  jpeg_start_compress(&c, FALSE);
  scan();
  out.Image = TakeBuffer(buf, size);
  jpeg_destroy_compress(&c);
  return out;
}

TData EncodePng(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(picture.save(&buffer, "PNG"));
  return TData(bytes.begin(), bytes.end());
}

bool Contains(const TData& d, std::initializer_list<uint8_t> marker) {
  return std::search(d.begin(), d.end(), marker.begin(), marker.end()) != d.end();
}

// A shape showing picture `bitmapId` with each picture pixel `cell` stage
// pixels wide, hard-edged, from the stage's top left corner.
TData PictureShape(uint16_t shapeId, uint16_t bitmapId, int w, int h, int cell) {
  TShapeWriter s(1, 0);
  s.Polygon(Box(0, 0, w * cell * P, h * cell * P), -1, 1);
  return DefineShapeBody(shapeId, {0, w * cell * P, 0, h * cell * P},
                         {BitmapFill(kFillBitmapClippedHard, bitmapId, TMatrix::Scale(cell * P, cell * P))},
                         LineStyles({}, true), s.Finish());
}

// The quadrant picture drawn 4 pixels per picture pixel: quadrant centres
// at 16 and 48.
std::vector<TProbe> QuadrantProbes(uint32_t bottomLeft, uint32_t bottomRight, int tolerance) {
  return {{16, 16, kRed, tolerance},        {48, 16, kGreen, tolerance},     {16, 48, bottomLeft, tolerance},
          {48, 48, bottomRight, tolerance}, {80, 80, kNone, 0},              {70, 20, kNone, 0}};
}

// --- fonts ----------------------------------------------------------------

std::vector<std::vector<TPoint>> Scaled(std::vector<std::vector<TPoint>> contours, int factor) {
  for (auto& c : contours)
    for (TPoint& p : c) {
      p.X *= factor;
      p.Y *= factor;
    }
  return contours;
}

// Glyph 0 a full em square above the baseline, glyph 1 a triangle with its
// apex at the top centre.
const std::vector<std::vector<TPoint>> kSquareGlyph = {Box(0, -1024, 1024, 0)};
const std::vector<std::vector<TPoint>> kTriangleGlyph = {{{0, 0}, {512, -1024}, {1024, 0}}};

}  // namespace

// --- text -----------------------------------------------------------------

// A glyph whose hole runs the same way round as its outline: only the sides
// its edges name make the inner contour a hole. The second case runs the
// hole the other way with the same sides, as fonts converted from outline
// formats do.
TEST(SwfFeatureText, AGlyphHoleStaysAHoleWhicheverWayItRuns) {
  const std::vector<TPoint> outer = Box(0, -1024, 1024, 0), inner = Box(256, -768, 768, -256);
  const std::vector<TPoint> innerReversed(inner.rbegin(), inner.rend());
  struct TCase {
    const char* Name;
    std::vector<TPoint> Inner;
    int Fill0, Fill1;
  };
  for (const TCase& c : {TCase{"same direction, other side", inner, 0, 1},
                         TCase{"other direction, same side", innerReversed, 1, 0}}) {
    SCOPED_TRACE(c.Name);
    TShapeWriter glyph(1, 0);
    glyph.Polygon(outer, 1, 0).Polygon(c.Inner, c.Fill0, c.Fill1);
    const TData font = DefineFont2Body(1, "Ring", {glyph.Finish()}, {'O'}, false);
    TTextRecord r;
    r.FontId = 1;
    r.Color = kRed;
    r.X = 0;
    r.Y = 0;
    r.Height = 40 * P;
    r.Glyphs = {{0, 40 * P}};
    // 40 px high from x 10 and baseline 60: the ring spans 10..50 x 20..60,
    // its hole 20..40 x 30..50.
    const TData text = DefineTextBody(kDefineText2, 2, {0, 40 * P, -40 * P, 0}, TMatrix::Translate(10 * P, 60 * P), {r});
    const TRun run = Play(OneFrame({{kDefineFont2, font}, {kDefineText2, text}, {kPlaceObject2, Place(2, 1)}}));
    ExpectPixels(run.Image, {{15, 40, kRed}, {30, 25, kRed}, {45, 55, kRed}, {30, 40, kNone}, {55, 40, kNone}});
  }
}


// A run of a red square then, in a second record that only changes the
// colour, a green triangle: 20 pixels high, baseline at y 50, starting at
// x 10, advancing 30 pixels. The font tags differ in units (DefineFont3 is
// 20 times finer) and in their offset tables; the text tags in colour size.
TEST(SwfFeatureText, GlyphsTakeColourHeightAndAdvance) {
  struct TCase {
    const char* Name;
    uint16_t FontCode, TextCode;
    int Units;  // em square
    bool WideOffsets;
  };
  const TCase cases[] = {
      {"DefineFont + DefineText", kDefineFont, kDefineText, 1, false},
      {"DefineFont2 + DefineText2", kDefineFont2, kDefineText2, 1, false},
      {"DefineFont2 with 32-bit offsets", kDefineFont2, kDefineText2, 1, true},
      {"DefineFont3 + DefineText2", kDefineFont3, kDefineText2, 20, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TData> glyphs = {GlyphShape(Scaled(kSquareGlyph, c.Units)),
                                       GlyphShape(Scaled(kTriangleGlyph, c.Units))};
    const TData font = c.FontCode == kDefineFont ? DefineFontBody(1, glyphs)
                                                 : DefineFont2Body(1, "Shapes", glyphs, {'A', 'B'}, c.WideOffsets);
    TTextRecord first;
    first.FontId = 1;
    first.Color = kRed;
    first.X = 0;
    first.Y = 0;
    first.Height = 20 * P;
    first.Glyphs = {{0, 30 * P}};
    TTextRecord second;
    second.Color = kGreen;
    second.Glyphs = {{1, 30 * P}};
    const TData text = DefineTextBody(c.TextCode, 2, {0, 60 * P, -20 * P, 0}, TMatrix::Translate(10 * P, 50 * P),
                                      {first, second});
    const TRun run = Play(OneFrame({{c.FontCode, font}, {c.TextCode, text}, {kPlaceObject2, Place(2, 1)}}));
    ExpectPixels(run.Image, {
                                {20, 40, kRed},  {12, 32, kRed},   {28, 48, kRed},   // the square, 10..30 x 30..50
                                {35, 40, kNone}, {20, 25, kNone}, {20, 55, kNone},  // around it
                                {50, 46, kGreen}, {50, 34, kGreen},                  // the triangle, 40..60
                                {42, 32, kNone}, {58, 32, kNone}, {65, 45, kNone},   // beside its apex, after it
                            });
    EXPECT_TRUE(run.Warnings.empty()) << Joined(run.Warnings);
  }
}

// Edit text needs the font system, which only the tool starts: the field,
// in a 100x100 stage with DejaVu Sans as font 1, drawn by `tutorvane-tool swf`.
static QImage FieldThroughTheTool(const TEditText& e) {
  const TData file = OneFrame({{kDefineFont2, DefineFont2Body(1, "DejaVu Sans", {}, {})},
                               {kDefineEditText, DefineEditTextBody(2, e)},
                               {kPlaceObject2, Place(2, 1)}});
  tvtest::TempFile swf(file, "field.swf");
  const std::string png = swf.Dir() + "/frame.png";
  const tvtest::ToolRun r = tvtest::Tool({"swf", swf.Path(), "--frames", "0", "--out", png});
  EXPECT_EQ(r.code, 0) << r.err;
  return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_ARGB32);
}

// The rows and columns of a picture's strongly red pixels.
struct TInk {
  int Left = 1000, Top = 1000, Bottom = -1;
};
TInk RedInk(const QImage& img, int y0, int y1) {
  TInk ink;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      if (qAlpha(c) < 200 || qRed(c) < 180 || qGreen(c) > 90 || qBlue(c) > 90) continue;
      ink.Left = std::min(ink.Left, x);
      ink.Top = std::min(ink.Top, y);
      ink.Bottom = std::max(ink.Bottom, y);
    }
  return ink;
}

// A field drawn with an installed font keeps the layout of the field: each
// paragraph's first line indented, the leading between lines, in pixels of
// the stage. Two paragraphs "H" of 20 pixels in a field from (0, 0); the
// second lies below y = 24.
TEST(SwfFeatureEditText, InstalledFontFieldsIndentAndLeadTheirLines) {
  auto draw = [](uint16_t indent, int16_t leading) {
    TEditText e;
    e.Bounds = {0, 100 * P, 0, 100 * P};
    e.FontId = 1;
    e.Height = 20 * P;
    e.Color = kRed;
    e.Text = "H\rH";
    e.Multiline = true;
    TFieldLayout layout;
    layout.Indent = indent;
    layout.Leading = leading;
    e.Layout = layout;
    return FieldThroughTheTool(e);
  };
  const QImage plain = draw(0, 0), indented = draw(30 * P, 0), spaced = draw(0, 15 * P);
  ASSERT_FALSE(plain.isNull());
  const TInk first = RedInk(plain, 0, 24), second = RedInk(plain, 24, 100);
  ASSERT_LT(first.Left, 10);
  ASSERT_LT(second.Left, 10);
  // Indented: both paragraphs' lines move 30 pixels right.
  EXPECT_NEAR(RedInk(indented, 0, 24).Left, first.Left + 30, 1);
  EXPECT_NEAR(RedInk(indented, 24, 100).Left, second.Left + 30, 1);
  // The leading moves the second line down by 15 pixels, not the first.
  EXPECT_EQ(RedInk(spaced, 0, 24).Top, first.Top);
  EXPECT_NEAR(RedInk(spaced, 24, 100).Top, second.Top + 15, 1);
}

// A bordered field (white with a black frame) holding red text, and nothing outside it.
TEST(SwfFeatureEditText, BorderedFieldWithColouredText) {
  TEditText e;
  e.Bounds = {10 * P, 90 * P, 10 * P, 40 * P};
  e.FontId = 1;
  e.Height = 20 * P;
  e.Color = kRed;
  e.Text = "HH";
  e.Border = true;
  const QImage img = FieldThroughTheTool(e);
  ASSERT_FALSE(img.isNull());
  ExpectPixels(img, {{80, 35, kWhite}, {50, 70, kNone}, {5, 20, kNone}, {95, 20, kNone}});
  // The text: strongly red pixels inside the field, none outside it.
  int inside = 0, outside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const QRgb c = img.pixel(x, y);
      if (qAlpha(c) < 200 || qRed(c) < 180 || qGreen(c) > 90 || qBlue(c) > 90) continue;
      (x >= 10 && x < 90 && y >= 10 && y < 40 ? inside : outside)++;
    }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

// HTML <font size> is in pixels, a signed one relative to the field's
// height: the capital H is drawn about 0.73 of that tall.
TEST(SwfFeatureEditText, HtmlFontSizeIsInPixels) {
  struct TCase {
    const char* Html;
    double Pixels;
  };
  const TCase cases[] = {{"<font size=\"10\">H</font>", 10},
                         {"<font color=\"#ff0000\" size='40'>H</font>", 40},
                         {"<FONT SIZE=\"+10\">H</FONT>", 30},
                         {"<font size=\"-8\">H</font>", 12}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Html);
    TEditText e;
    e.Bounds = {0, 100 * P, 0, 100 * P};
    e.FontId = 1;
    e.Height = 20 * P;
    e.Color = kRed;
    e.Text = c.Html;
    e.Html = true;
    e.Multiline = true;
    const QImage img = FieldThroughTheTool(e);
    ASSERT_FALSE(img.isNull());
    int top = 100, bottom = -1;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        if (qAlpha(img.pixel(x, y)) > 128) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(bottom, top);
    EXPECT_NEAR(bottom - top + 1, 0.73 * c.Pixels, 0.12 * c.Pixels + 1.5);
  }
}

// A field's border is a 1-pixel black line on each pixel edge nearest its
// bounds around a white background, crisp at either quality; of the
// corners, the bottom-right pixel stays empty. The bounds lie on whole
// pixels and on fractions of pixels.
TEST(SwfFeatureEditText, BordersAreOnePixelLinesOnPixelEdges) {
  for (const TSwfQuality quality : {TSwfQuality::High, TSwfQuality::Low})
    for (const int32_t shift : {0, 7, -7}) {
      SCOPED_TRACE(std::string(quality == TSwfQuality::High ? "high" : "low") + ", shifted " + std::to_string(shift));
      TEditText e;
      e.Bounds = {10 * P + shift, 30 * P + shift, 10 * P + shift, 20 * P + shift};
      e.Border = true;
      const TData file = OneFrame({{kDefineEditText, DefineEditTextBody(1, e)}, {kPlaceObject2, Place(1, 1)}});
      TSwfPlayer player;
      player.SetQuality(quality);
      player.Load(file.data(), file.size());
      ExpectPixels(player.Render(100, 100),
                   {{10, 10, kBlack, 0}, {20, 10, kBlack, 0}, {30, 10, kBlack, 0}, {10, 15, kBlack, 0},
                    {10, 20, kBlack, 0}, {30, 15, kBlack, 0}, {30, 19, kBlack, 0}, {20, 20, kBlack, 0},
                    {29, 20, kBlack, 0}, {30, 20, kNone, 0}, {11, 11, kWhite, 0}, {29, 19, kWhite, 0},
                    {20, 15, kWhite, 0}, {9, 10, kNone, 0}, {31, 15, kNone, 0}, {20, 9, kNone, 0},
                    {20, 21, kNone, 0}});
    }
}

// A field whose bounds reach billions of pixels past the picture, as a clip
// with a stage of one pixel shown in an object of 100 x 100 pixels puts
// them: what lies in the picture is drawn as for any field, the lines
// beyond it are not.
TEST(SwfFeatureEditText, BordersFarBeyondThePictureDrawWhatLiesInIt) {
  struct TCase {
    const char* Name;
    TRect Bounds;  // twips; -1 and 1 stand for an edge that far before or past the stage
    std::vector<TProbe> Probes;
  };
  const TCase cases[] = {
      {"left edge far", {-1, 6, 2, 8},  // x ..30, y 10..40
       {{30, 25, kBlack, 0}, {15, 10, kBlack, 0}, {15, 40, kBlack, 0}, {29, 40, kBlack, 0}, {0, 10, kBlack, 0},
        {15, 25, kWhite, 0}, {0, 25, kWhite, 0}, {30, 40, kNone, 0}, {31, 25, kNone, 0}, {15, 9, kNone, 0}}},
      {"right edge far", {2, 1, 2, 8},  // x 10.., y 10..40
       {{10, 25, kBlack, 0}, {10, 40, kBlack, 0}, {99, 10, kBlack, 0}, {99, 40, kBlack, 0}, {90, 25, kWhite, 0},
        {99, 25, kWhite, 0}, {9, 25, kNone, 0}, {90, 41, kNone, 0}}},
      {"every edge far", {-1, 1, -1, 1},
       {{0, 0, kWhite, 0}, {99, 0, kWhite, 0}, {0, 99, kWhite, 0}, {99, 99, kWhite, 0}, {50, 50, kWhite, 0}}},
  };
  // In pixels at 5 a twip: 1.5, 2.5 and 5.4 billion.
  for (const int32_t far : {300000000, 500000000, (1 << 30) - 1})
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + " by " + std::to_string(far) + " twips");
      auto at = [far](int32_t v) { return v == -1 ? -far : v == 1 ? far : v; };
      TEditText e;
      e.Bounds = {at(c.Bounds.XMin), at(c.Bounds.XMax), at(c.Bounds.YMin), at(c.Bounds.YMax)};
      e.Border = true;
      TSwf swf;
      swf.Stage = {0, 20, 0, 20};
      swf.Tags.Tag(kDefineEditText, DefineEditTextBody(1, e)).Tag(kPlaceObject2, Place(1, 1));
      swf.Tags.ShowFrame().End();
      const TData file = swf.Build();
      TSwfPlayer player;
      player.Load(file.data(), file.size());
      ExpectPixels(player.Render(100, 100), c.Probes);
    }
}

namespace {

// A font whose 'A' is a square of 768 units standing on the baseline, with
// an advance of 1024, and whose space advances 512; ascent 800, descent
// 224. At a height of 20 pixels a unit is 20/1024 pixel: the square is 15
// pixels wide, a line 20 pixels high, the first baseline 2 + 15.625 pixels
// down from the field's top.
TData BlockFont() {
  TFontLayout layout;
  layout.Ascent = 800;
  layout.Descent = 224;
  layout.Advances = {1024, 512};
  TShapeWriter empty(1, 0);
  return DefineFont2Body(1, "Blocks", {GlyphShape({Box(0, -768, 768, 0)}), empty.Finish()}, {'A', ' '}, false,
                         false, layout);
}

// Where a field of that font draws: '#' for a pixel of the text colour,
// 'o' for another colour, '.' for nothing, along one row.
std::string Row(const QImage& img, int y, int x0, int x1) {
  std::string out;
  for (int x = x0; x < x1; ++x) {
    const QRgb c = img.pixel(x, y);
    out += qAlpha(c) < 128 ? '.' : (c == kRed ? '#' : 'o');
  }
  return out;
}

}  // namespace

// A field that uses its font's outlines draws the embedded glyphs, laid
// out from a 2-pixel gutter with the font's advances, and a line height of
// ascent plus descent plus the field's leading; margins and the first
// line of each paragraph's indent move the text, lines align on their own
// and wrap at spaces. Squares are 15 pixels wide and advance 20; rows are
// read at y 10 (first line) and at y 32 (second line), or 45 where the
// leading pushes it down.
TEST(SwfFeatureEditText, EmbeddedOutlinesLaidOutAsTheFieldSays) {
  struct TCase {
    const char* Name;
    std::string Text;
    int32_t Width;  // pixels
    std::optional<TFieldLayout> Layout;
    bool Wrap, Html;
    std::string First, Second;  // x 0..59 of y 10 and of the second row
    int SecondY = 32;
    bool SingleLine = false;
  };
  const std::string none(60, '.');
  auto row = [](std::initializer_list<std::pair<int, int>> boxes) {
    std::string r(60, '.');
    for (const auto& [a, b] : boxes)
      for (int x = a; x < b && x < 60; ++x) r[size_t(x)] = '#';
    return r;
  };
  TFieldLayout right, centre, justify, rightMargin, margins, leading, closer;
  right.Align = 1;
  centre.Align = 2;
  justify.Align = 3;
  rightMargin.Align = 1;
  rightMargin.RightMargin = 10 * P;
  margins.LeftMargin = 10 * P;
  margins.Indent = 5 * P;
  leading.Leading = 12 * P;
  closer.Leading = -5 * P;
  const TCase cases[] = {
      {"two glyphs", "AA", 100, {}, false, false, row({{2, 17}, {22, 37}}), none},
      {"right", "AA", 60, right, false, false, row({{18, 33}, {38, 53}}), none},
      {"centre", "AA", 60, centre, false, false, row({{10, 25}, {30, 45}}), none},
      {"margin and indent", "AA AA\rA", 60, margins, true, false, row({{17, 32}, {37, 52}}),
       row({{12, 27}, {32, 47}})},
      {"margin and indent, next paragraph", "A\rA", 60, margins, true, false, row({{17, 32}}), row({{17, 32}})},
      {"wrapped at the space", "AA AA", 50, {}, true, false, row({{2, 17}, {22, 37}}), row({{2, 17}, {22, 37}})},
      {"not wrapped", "AA AA", 50, {}, false, false, row({{2, 17}, {22, 37}}), none},
      {"no leading", "A\rA", 100, {}, false, false, row({{2, 17}}), none, 45},
      {"leading", "A\rA", 100, leading, false, false, row({{2, 17}}), row({{2, 17}}), 45},
      {"html paragraphs", "<p>A</p><p align=\"right\">A</p>", 60, {}, false, true, row({{2, 17}}),
       row({{38, 53}})},
      // 56 pixels inside the gutters: "A A" (50) is spread to them at its
      // space, the paragraph's last line is not.
      {"justified", "A A AA", 60, justify, true, false, row({{2, 17}, {38, 53}}), row({{2, 17}, {22, 37}})},
      {"right of the right margin", "AA", 60, rightMargin, false, false, row({{8, 23}, {28, 43}}), none},
      {"a word longer than the line is broken", "AAAA", 60, {}, true, false, row({{2, 17}, {22, 37}}),
       row({{2, 17}, {22, 37}})},
      // The second line's glyph starts 5 pixels higher, at y = 19.6.
      {"negative leading", "A\rA", 100, closer, false, false, row({{2, 17}}), row({{2, 17}}), 20},
      {"no leading, row 20", "A\rA", 100, {}, false, false, row({{2, 17}}), none, 20},
      // A single-line field does not wrap, but its line breaks still break.
      {"single line, not wrapped", "AA AA", 50, {}, true, false, row({{2, 17}, {22, 37}}), none, 32, true},
      {"single line, broken", "A\rA", 50, {}, true, false, row({{2, 17}}), row({{2, 17}}), 32, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEditText e;
    e.Bounds = {0, c.Width * P, 0, 60 * P};
    e.FontId = 1;
    e.Height = 20 * P;
    e.Color = kRed;
    e.Text = c.Text;
    e.UseOutlines = true;
    e.Layout = c.Layout;
    e.WordWrap = c.Wrap;
    e.Multiline = !c.SingleLine;
    e.Html = c.Html;
    const TData file =
        OneFrame({{kDefineFont2, BlockFont()}, {kDefineEditText, DefineEditTextBody(2, e)}, {kPlaceObject2, Place(2, 1)}});
    TSwfPlayer player;
    player.SetQuality(TSwfQuality::Low);
    player.Load(file.data(), file.size());
    const QImage img = player.Render(100, 100);
    EXPECT_EQ(Row(img, 10, 0, 60), c.First);
    EXPECT_EQ(Row(img, c.SecondY, 0, 60), c.Second);
  }
}

namespace {

// A font of BlockFont's metrics whose 'A' is a square of `side` units
// advancing `advance`, with the given style flags and kerning pairs
// (character codes, units) written after its bounds.
TData StyledBlockFont(uint16_t id, const std::string& name, int32_t side, int16_t advance, bool bold, bool italic,
                      const std::vector<std::tuple<uint16_t, uint16_t, int16_t>>& kerning = {}) {
  TFontLayout layout;
  layout.Ascent = 800;
  layout.Descent = 224;
  layout.Advances = {advance, 512};
  TShapeWriter empty(1, 0);
  TData font = DefineFont2Body(id, name, {GlyphShape({Box(0, -768, side, 0)}), empty.Finish()}, {'A', ' '}, false, bold,
                               layout);
  if (italic) font[2] |= 2;
  font.resize(font.size() - 2);  // the empty kerning table
  TBytes pairs;
  pairs.u16(uint32_t(kerning.size()));
  for (const auto& [a, b, adjust] : kerning) pairs.u16(a).u16(b).s16(adjust);
  font.insert(font.end(), pairs.data().begin(), pairs.data().end());
  return font;
}

QImage OutlineField(const std::vector<std::pair<uint16_t, TData>>& fonts, const TEditText& e) {
  std::vector<std::pair<uint16_t, TData>> tags = fonts;
  tags.push_back({kDefineEditText, DefineEditTextBody(2, e)});
  tags.push_back({kPlaceObject2, Place(2, 1)});
  const TData file = OneFrame(tags);
  TSwfPlayer player;
  player.SetQuality(TSwfQuality::Low);
  player.Load(file.data(), file.size());
  return player.Render(100, 100);
}

std::string Boxes(std::initializer_list<std::pair<int, int>> boxes) {
  std::string r(60, '.');
  for (const auto& [a, b] : boxes)
    for (int x = a; x < b && x < 60; ++x) r[size_t(x)] = '#';
  return r;
}

}  // namespace

// The font's kerning table moves a pair closer only where the field's
// HTML asks for kerning; a pair the kerning brings inside the line stays
// on it. 'A' 'A' kerns by -256 units, 5 pixels at 20 pixels high.
TEST(SwfFeatureEditText, KerningFromTheFontWhereTheTextAsksForIt) {
  struct TCase {
    const char* Name;
    std::string Text;
    bool Html, Wrap;
    int32_t Width;
    std::string First, Second;
  };
  const std::string none(60, '.');
  const TCase cases[] = {
      {"html with kerning", "<font kerning=\"1\">AA</font>", true, false, 60, Boxes({{2, 17}, {17, 32}}), none},
      {"html without kerning", "<font kerning=\"0\">AA</font>", true, false, 60, Boxes({{2, 17}, {22, 37}}), none},
      {"html that does not say", "AA", true, false, 60, Boxes({{2, 17}, {22, 37}}), none},
      {"plain text", "AA", false, false, 60, Boxes({{2, 17}, {22, 37}}), none},
      {"only the kerned run", "<font kerning=\"1\">AA</font>A", true, false, 60,
       Boxes({{2, 17}, {17, 32}, {37, 52}}), none},
      // 36 pixels inside the gutters: 35 kerned fit, 40 do not.
      {"kerned pair fits the line", "<font kerning=\"1\">AA</font>", true, true, 40, Boxes({{2, 17}, {17, 32}}), none},
      {"unkerned pair wraps", "AA", true, true, 40, Boxes({{2, 17}}), Boxes({{2, 17}})},
  };
  const TData font = StyledBlockFont(1, "Blocks", 768, 1024, false, false, {{'A', 'A', -256}, {'A', ' ', 100}});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEditText e;
    e.Bounds = {0, c.Width * P, 0, 60 * P};
    e.FontId = 1;
    e.Height = 20 * P;
    e.Color = kRed;
    e.Text = c.Text;
    e.UseOutlines = true;
    e.Html = c.Html;
    e.WordWrap = c.Wrap;
    e.Multiline = true;
    const QImage img = OutlineField({{kDefineFont2, font}}, e);
    EXPECT_EQ(Row(img, 10, 0, 60), c.First);
    EXPECT_EQ(Row(img, 32, 0, 60), c.Second);
  }
}

// <b> and <i> runs draw with the embedded font of the field's font's name
// in that style, told apart from others of that name by its style flags
// (the bold one is defined first here, and a bold font of another name
// before it); <font face> picks another name's font in the run's style; a
// style or name the clip has no font for keeps the field's font. Regular
// 'A': 15 pixels advancing 20; bold: 20 advancing 25; italic: 10 advancing
// 15; the other name's bold: 5 advancing 20.
TEST(SwfFeatureEditText, BoldAndItalicRunsUseTheFontOfThatStyle) {
  struct TCase {
    const char* Name;
    std::string Text;
    bool WithItalic;
    std::string First;
  };
  const TCase cases[] = {
      {"regular", "A", true, Boxes({{2, 17}})},
      {"bold", "<b>A</b>", true, Boxes({{2, 22}})},
      {"italic", "<i>A</i>", true, Boxes({{2, 12}})},
      {"bold then regular", "<b>A</b>A", true, Boxes({{2, 22}, {27, 42}})},
      {"regular, italic, regular", "A<i>A</i>A", true, Boxes({{2, 17}, {22, 32}, {37, 52}})},
      {"no italic font", "<i>A</i>A", false, Boxes({{2, 17}, {22, 37}})},
      {"face in bold", "<font face=\"Blockz\"><b>A</b></font>A", true, Boxes({{2, 7}, {22, 37}})},
      {"face without a regular font", "<font face=\"Blockz\">A</font>", true, Boxes({{2, 17}})},
      {"unknown face", "<b><font face=\"Nowhere\">A</font></b>", true, Boxes({{2, 17}})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::pair<uint16_t, TData>> fonts = {
        {kDefineFont2, StyledBlockFont(5, "Blockz", 256, 1024, true, false)},
        {kDefineFont2, StyledBlockFont(3, "Blocks", 1024, 1280, true, false)},
        {kDefineFont2, StyledBlockFont(1, "Blocks", 768, 1024, false, false)},
    };
    if (c.WithItalic) fonts.push_back({kDefineFont2, StyledBlockFont(4, "Blocks", 512, 768, false, true)});
    TEditText e;
    e.Bounds = {0, 100 * P, 0, 60 * P};
    e.FontId = 1;
    e.Height = 20 * P;
    e.Color = kRed;
    e.Text = c.Text;
    e.UseOutlines = true;
    e.Html = true;
    e.Multiline = true;
    const QImage img = OutlineField(fonts, e);
    EXPECT_EQ(Row(img, 10, 0, 60), c.First);
  }
}

// An indent of 32768 twips or more puts the first line past the field and
// does not wrap it: nothing falls onto a second line.
TEST(SwfFeatureEditText, HugeIndentKeepsTheFirstLineWhole) {
  struct TCase {
    const char* Name;
    uint16_t Indent;
    std::string First, Second;
  };
  const std::string none(60, '.');
  const TCase cases[] = {
      {"small indent wraps", 5 * P, Boxes({{7, 22}}), Boxes({{2, 17}, {22, 37}})},
      {"32768", 32768, none, none},
      {"65535", 65535, none, none},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFieldLayout layout;
    layout.Indent = c.Indent;
    TEditText e;
    e.Bounds = {0, 50 * P, 0, 60 * P};
    e.FontId = 1;
    e.Height = 20 * P;
    e.Color = kRed;
    e.Text = "A AA";
    e.UseOutlines = true;
    e.Layout = layout;
    e.WordWrap = true;
    e.Multiline = true;
    const QImage img = OutlineField({{kDefineFont2, BlockFont()}}, e);
    EXPECT_EQ(Row(img, 10, 0, 60), c.First);
    EXPECT_EQ(Row(img, 32, 0, 60), c.Second);
  }
}

// --- buttons ----------------------------------------------------------------

// Records for the over, down and hit states are not drawn, records in more
// than one state are, records sit by depth whatever their order, and a
// DefineButton2 record's colour transform applies.
TEST(SwfFeatureButton, OnlyTheUpStateIsDrawn) {
  for (const uint16_t code : {kDefineButton, kDefineButton2}) {
    SCOPED_TRACE(code == kDefineButton ? "DefineButton" : "DefineButton2");
    std::vector<TButtonRecord> records = {
        ButtonRecord(kStateUp, 1, 1, TMatrix::Translate(10 * P, 10 * P)),
        ButtonRecord(kStateOver, 2, 2, TMatrix::Translate(40 * P, 10 * P)),
        ButtonRecord(kStateDown, 3, 3, TMatrix::Translate(70 * P, 10 * P)),
        ButtonRecord(kStateHit, 4, 4, TMatrix::Translate(10 * P, 40 * P)),
        ButtonRecord(kStateUp | kStateOver | kStateDown, 2, 5, TMatrix::Translate(40 * P, 40 * P)),
        // Listed top first: depth 9 must still cover depth 8.
        ButtonRecord(kStateUp, 2, 9, TMatrix::Translate(10 * P, 70 * P)),
        ButtonRecord(kStateUp, 1, 8, TMatrix::Translate(10 * P, 70 * P)),
    };
    if (code == kDefineButton2) {
      TButtonRecord blue = ButtonRecord(kStateUp, 1, 6, TMatrix::Translate(70 * P, 40 * P));
      blue.Cxform.Mult[0] = 0;
      blue.Cxform.Add[2] = 255;
      records.push_back(blue);
    }
    const TData body = code == kDefineButton ? DefineButtonBody(10, records) : DefineButton2Body(10, records);
    const TRun run = Play(OneFrame({{kDefineShape3, SolidBoxBody(1, kRed, 0, 0, 20 * P, 20 * P)},
                                    {kDefineShape3, SolidBoxBody(2, kGreen, 0, 0, 20 * P, 20 * P)},
                                    {kDefineShape3, SolidBoxBody(3, kBlue, 0, 0, 20 * P, 20 * P)},
                                    {kDefineShape3, SolidBoxBody(4, kYellow, 0, 0, 20 * P, 20 * P)},
                                    {code, body},
                                    {kPlaceObject2, Place(10, 1)}}));
    std::vector<TProbe> probes = {{20, 20, kRed},   {50, 20, kNone}, {80, 20, kNone},
                                  {20, 50, kNone},  {50, 50, kGreen}, {20, 80, kGreen}};
    if (code == kDefineButton2) probes.push_back({80, 50, kBlue});
    ExpectPixels(run.Image, probes);
  }
}

// A blur filter on the over-state record (and a blend mode on another) must
// not cost the button its up state.
TEST(SwfFeatureButton, FiltersOnARecordKeepTheUpState) {
  TButtonRecord up = ButtonRecord(kStateUp, 1, 1, TMatrix::Translate(10 * P, 10 * P));
  TButtonRecord over = ButtonRecord(kStateOver, 2, 2, TMatrix::Translate(10 * P, 10 * P));
  over.Filters = {BlurFilter(4, 4, 1)};
  TButtonRecord blended = ButtonRecord(kStateUp, 2, 3, TMatrix::Translate(50 * P, 50 * P));
  blended.BlendMode = 1;
  const TRun run = Play(OneFrame({{kDefineShape3, SolidBoxBody(1, kRed, 0, 0, 20 * P, 20 * P)},
                                  {kDefineShape3, SolidBoxBody(2, kGreen, 0, 0, 20 * P, 20 * P)},
                                  {kDefineButton2, DefineButton2Body(10, {up, over, blended})},
                                  {kPlaceObject2, Place(10, 1)}}));
  ExpectPixels(run.Image, {{20, 20, kRed}, {60, 60, kGreen}, {40, 40, kNone}});
}

// --- pictures -----------------------------------------------------------------

// A 3 x 2 picture (odd width, so rows are padded) in each lossless format,
// drawn 20 pixels per picture pixel. Lossless2 colours are premultiplied in
// the file: half-transparent red is stored as 128,0,0 with alpha 128.
TEST(SwfFeatureBitmap, LosslessFormats) {
  const uint32_t opaque[6] = {kRed, kGreen, kBlue, kWhite, kBlack, kYellow};
  const uint32_t withAlpha[6] = {kRed, kGreen, kBlue, kWhite, 0x80ff0000u, kNone};
  auto premultiplied = [](uint32_t c) {
    const uint32_t a = c >> 24;
    return std::array<uint8_t, 4>{uint8_t(a), uint8_t(((c >> 16) & 255) * a / 255), uint8_t(((c >> 8) & 255) * a / 255),
                                  uint8_t((c & 255) * a / 255)};
  };
  struct TCase {
    const char* Name;
    uint16_t Code;
    uint8_t Format;
  };
  const TCase cases[] = {
      {"colour table", kDefineBitsLossless, 3},
      {"15-bit", kDefineBitsLossless, 4},
      {"24-bit", kDefineBitsLossless, 5},
      {"colour table with alpha", kDefineBitsLossless2, 3},
      {"32-bit with alpha", kDefineBitsLossless2, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool alpha = c.Code == kDefineBitsLossless2;
    const uint32_t* picture = alpha ? withAlpha : opaque;
    TBytes pixels;
    if (c.Format == 3) {
      for (int i = 0; i < 6; ++i) {
        if (alpha) {
          const auto p = premultiplied(picture[i]);
          pixels.u8(p[1]).u8(p[2]).u8(p[3]).u8(p[0]);
        } else {
          pixels.rgb(picture[i]);
        }
      }
      for (int y = 0; y < 2; ++y) pixels.u8(3 * y).u8(3 * y + 1).u8(3 * y + 2).u8(0);  // rows padded to 4 bytes
    } else if (c.Format == 4) {
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
          const uint32_t v = picture[3 * y + x];
          const uint32_t pix = ((v >> 19) & 31) << 10 | ((v >> 11) & 31) << 5 | ((v >> 3) & 31);
          pixels.u8(pix >> 8).u8(pix);
        }
        pixels.u16(0);  // 6 bytes padded to 8
      }
    } else {
      for (int i = 0; i < 6; ++i) {
        if (alpha) {
          const auto p = premultiplied(picture[i]);
          pixels.u8(p[0]).u8(p[1]).u8(p[2]).u8(p[3]);
        } else {
          pixels.u8(0).rgb(picture[i]);
        }
      }
    }
    const TRun run = Play(OneFrame({{c.Code, LosslessBody(7, c.Format, 3, 2, pixels, c.Format == 3 ? 6 : 0)},
                                    {kDefineShape3, PictureShape(8, 7, 3, 2, 20)},
                                    {kPlaceObject2, Place(8, 1)}}));
    std::vector<TProbe> probes;
    for (int i = 0; i < 6; ++i) probes.push_back({10 + 20 * (i % 3), 10 + 20 * (i / 3), picture[i], 3});
    probes.push_back({70, 10, kNone, 0});
    probes.push_back({10, 50, kNone, 0});
    ExpectPixels(run.Image, probes);
    EXPECT_TRUE(run.Warnings.empty()) << Joined(run.Warnings);
  }
}

// The same opaque picture carried in every way the JPEG tags allow.
TEST(SwfFeatureBitmap, JpegVariantsGiveThePicture) {
  const QImage picture = Quadrants();
  const TJpeg jpeg = EncodeJpeg(picture);
  // The split really moved the tables: the image stream holds none.
  ASSERT_TRUE(Contains(jpeg.Tables, {0xff, 0xdb}));
  ASSERT_FALSE(Contains(jpeg.Image, {0xff, 0xdb}));
  ASSERT_FALSE(Contains(jpeg.Image, {0xff, 0xc4}));
  TData erroneousHeader = {0xff, 0xd9, 0xff, 0xd8};
  erroneousHeader.insert(erroneousHeader.end(), jpeg.Whole.begin(), jpeg.Whole.end());
  TData tablesThenImage = jpeg.Tables;
  tablesThenImage.insert(tablesThenImage.end(), jpeg.Image.begin(), jpeg.Image.end());
  const TData png = EncodePng(picture);

  struct TCase {
    const char* Name;
    std::vector<std::pair<uint16_t, TData>> Tags;
  };
  const std::vector<TCase> cases = {
      {"DefineBits with JPEGTables", {{kJpegTables, jpeg.Tables}, {kDefineBits, JpegBody(7, jpeg.Image)}}},
      {"DefineBits holding a whole stream", {{kDefineBits, JpegBody(7, jpeg.Whole)}}},
      {"DefineBitsJPEG2", {{kDefineBitsJpeg2, JpegBody(7, jpeg.Whole)}}},
      {"DefineBitsJPEG2 behind an empty marker pair", {{kDefineBitsJpeg2, JpegBody(7, erroneousHeader)}}},
      {"DefineBitsJPEG2 with tables and image streams", {{kDefineBitsJpeg2, JpegBody(7, tablesThenImage)}}},
      {"DefineBitsJPEG2 holding PNG", {{kDefineBitsJpeg2, JpegBody(7, png)}}},
      {"DefineBitsJPEG3 fully opaque", {{kDefineBitsJpeg3, Jpeg3Body(7, jpeg.Whole, TData(256, 255))}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::pair<uint16_t, TData>> tags = c.Tags;
    tags.push_back({kDefineShape3, PictureShape(8, 7, 16, 16, 4)});
    tags.push_back({kPlaceObject2, Place(8, 1)});
    const TRun run = Play(OneFrame(tags));
    ExpectPixels(run.Image, QuadrantProbes(kBlue, kWhite, 16));
    EXPECT_TRUE(run.Warnings.empty()) << Joined(run.Warnings);
  }
}

// Partial transparency: a JPEG with an alpha plane (the JPEG holds plain
// colours), and a PNG with alpha inside DefineBitsJPEG2. Bottom left is half
// transparent blue, bottom right fully transparent.
TEST(SwfFeatureBitmap, PicturesWithAlpha) {
  QImage picture = Quadrants();
  TData alpha(256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t a = y < 8 ? 255 : x < 8 ? 128 : 0;
      alpha[size_t(y * 16 + x)] = a;
    }
  QImage withAlpha = picture;
  for (int y = 8; y < 16; ++y)
    for (int x = 0; x < 16; ++x) withAlpha.setPixel(x, y, x < 8 ? 0x800000ffu : 0x00ffffffu);
  struct TCase {
    const char* Name;
    uint16_t Code;
    TData Body;
  };
  const std::vector<TCase> cases = {
      {"DefineBitsJPEG3", kDefineBitsJpeg3, Jpeg3Body(7, EncodeJpeg(picture).Whole, alpha)},
      {"DefineBitsJPEG2 holding PNG", kDefineBitsJpeg2, JpegBody(7, EncodePng(withAlpha))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun run = Play(OneFrame({{c.Code, c.Body},
                                    {kDefineShape3, PictureShape(8, 7, 16, 16, 4)},
                                    {kPlaceObject2, Place(8, 1)}}));
    std::vector<TProbe> probes = QuadrantProbes(0x800000ffu, kNone, 16);
    probes[3].Tolerance = 0;
    ExpectPixels(run.Image, probes);
  }
}

// --- strokes ------------------------------------------------------------------

namespace {

// A vertical line 20 pixels long, in a DefineShape4 with one LINESTYLE2 of
// round caps and joins, placed at the stage's centre by m; the drawn width
// is the coverage summed across the row through the centre.
double DrawnStrokeWidth(uint16_t width, bool noHScale, bool noVScale, const TMatrix& m) {
  TBytes lines;
  lines.u8(1).u16(width).u8(uint32_t(noHScale) << 2 | uint32_t(noVScale) << 1).u8(0).rgba(kBlack);
  TShapeWriter s(0, 1);
  s.Change(TPoint{0, -10 * P}, -1, -1, 1).LineTo(0, 10 * P);
  TBytes body;
  body.u16(1).raw(Rect({-P, P, -10 * P, 10 * P})).raw(Rect({0, 0, -10 * P, 10 * P})).u8(0).u8(0).raw(lines)
      .raw(s.Finish());
  TMatrix at = m;
  at.TX = 50 * P + P / 2;
  at.TY = 50 * P;
  const QImage img = Play(OneFrame({{kDefineShape4, body}, {kPlaceObject2, Place(1, 1, at)}})).Image;
  double sum = 0;
  for (int x = 0; x < img.width(); ++x) sum += qAlpha(img.pixel(x, 50)) / 255.0;
  return sum;
}

}  // namespace

// Width 0 is a one-pixel hairline at any scale, and no stroke is thinner
// than a pixel; a stroke that does not scale keeps its width, and one that
// ignores one direction's scale takes the other's.
TEST(SwfFeatureStroke, HairlinesNoScaleFlagsAndTheMinimumWidth) {
  struct TCase {
    const char* Name;
    uint16_t Width;
    bool NoH, NoV;
    double ScaleX, ScaleY;
    double Pixels;
  };
  const TCase cases[] = {
      {"hairline enlarged", 0, false, false, 4, 4, 1},
      {"hairline shrunk", 0, false, false, 0.5, 0.5, 1},
      {"2 pixels scaled by 4", 2 * P, false, false, 4, 4, 8},
      {"2 pixels shrunk below a pixel", 2 * P, false, false, 0.1, 0.1, 1},
      {"2 pixels not scaling", 2 * P, true, true, 4, 4, 2},
      {"no horizontal scale takes the vertical one", 2 * P, true, false, 4, 1, 2},
      {"no vertical scale takes the horizontal one", 2 * P, false, true, 1, 4, 2},
      {"no vertical scale, stretched across", 2 * P, false, true, 3, 1, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_NEAR(DrawnStrokeWidth(c.Width, c.NoH, c.NoV, TMatrix::Scale(c.ScaleX, c.ScaleY)), c.Pixels, 0.6);
  }
}

// --- gradients ----------------------------------------------------------------

namespace {

// A full-stage DefineShape3 box filled with one gradient.
TData GradientStage(const TData& fill) {
  TShapeWriter s(1, 0);
  s.Polygon(Box(0, 0, 100 * P, 100 * P), -1, 1);
  return OneFrame({{kDefineShape3, DefineShapeBody(1, {0, 100 * P, 0, 100 * P}, {fill}, LineStyles({}, true),
                                                   s.Finish())},
                   {kPlaceObject2, Place(1, 1)}});
}

// The gradient square scaled to 50 pixels, centred on the stage: a linear
// gradient runs from x 25 to x 75, a radial one has radius 25 around (50, 50).
const TMatrix kHalfStage = TMatrix::Scale(50.0 * P / 32768, 50.0 * P / 32768, 50 * P, 50 * P);

double Spread(double t, uint8_t spread) {
  if (spread == kSpreadPad) return std::clamp(t, 0.0, 1.0);
  if (spread == kSpreadRepeat) return t - std::floor(t);
  const double m = std::fmod(std::abs(t), 2.0);
  return m > 1 ? 2 - m : m;
}

}  // namespace

// Colours red at ratio 0 to blue at 255; outside the gradient square the
// spread mode pads, repeats or reflects. Points are chosen where the three
// modes differ (t = -0.25, 1.25) and inside (t about 0.5).
TEST(SwfFeatureGradient, LinearAndRadialSpreadModes) {
  const std::vector<TStop> stops = {{0, kRed}, {255, kBlue}};
  struct TPoint2 {
    int X, Y;
  };
  const TPoint2 points[] = {{12, 50}, {87, 50}, {50, 30}, {62, 50}, {30, 12}};
  for (const uint8_t type : {kFillLinear, kFillRadial}) {
    for (const uint8_t spread : {kSpreadPad, kSpreadReflect, kSpreadRepeat}) {
      SCOPED_TRACE(std::string(type == kFillLinear ? "linear" : "radial") + " spread " + std::to_string(spread));
      const TRun run = Play(GradientStage(GradientFill(type, kHalfStage, spread, stops, true)));
      std::vector<TProbe> probes;
      for (const TPoint2& p : points) {
        const double cx = p.X + 0.5, cy = p.Y + 0.5;
        const double t = type == kFillLinear ? (cx - 25) / 50 : std::hypot(cx - 50, cy - 50) / 25;
        probes.push_back({p.X, p.Y, Lerp(kRed, kBlue, Spread(t, spread)), 14});
      }
      ExpectPixels(run.Image, probes);
    }
  }
}

// A gradient whose interpolation bits ask for linear RGB blends black to
// white through a lighter middle than the sRGB blend.
// A black-to-white gradient square 10 pixels wide starting at x = 0.45,
// repeated and reflected across the stage: each period is exactly the
// square's width, so nine periods on the colour at every pixel is still the
// one the square gives (the repeat's seam lies 0.05 pixel left of pixel 90's
// centre, so pixel 90 is black again).
TEST(SwfFeatureGradient, RepeatedAndReflectedGradientsKeepTheSquaresPeriod) {
  const TMatrix square = TMatrix::Scale(10.0 * P / 32768, 10.0 * P / 32768, 5 * P + 9, 0);
  for (const uint8_t spread : {kSpreadReflect, kSpreadRepeat}) {
    SCOPED_TRACE("spread " + std::to_string(spread));
    const TRun run = Play(GradientStage(GradientFill(kFillLinear, square, spread, {{0, kBlack}, {255, kWhite}}, true)));
    std::vector<TProbe> probes;
    for (int x = 0; x < 100; ++x) {
      const double entry = std::clamp(Spread((x + 0.5 - 0.45) / 10, spread) * 256 - 0.5, 0.0, 255.0);
      probes.push_back({x, 50, Lerp(kBlack, kWhite, entry / 255), 1});
    }
    ExpectPixels(run.Image, probes);
    if (spread == kSpreadRepeat) {
      EXPECT_LT(qRed(run.Image.pixel(90, 50)), 8);
      EXPECT_GT(qRed(run.Image.pixel(89, 50)), 220);
    }
  }
}

// A gradient's colours are a table of 256 entries across the square, each
// the colour of its ratio at the middle of its 1/256, blended in between: in
// a square 2048 pixels wide starting at x = 0, ratio r lies at 8 r + 4
// pixels. Black at ratio 0 to white at ratio 12 is black up to x = 4 and
// white from x = 100 on, not from 0 and 96.
TEST(SwfFeatureGradient, RatiosLieAtTheMiddlesOfA256EntryTable) {
  const TMatrix square = TMatrix::Scale(1.25, 1.25, 1024 * P, 0);
  const TRun run =
      Play(GradientStage(GradientFill(kFillLinear, square, kSpreadPad, {{0, kBlack}, {12, kWhite}}, true)));
  std::vector<TProbe> probes;
  for (int x : {0, 3, 10, 30, 50, 70, 90, 97, 99}) {
    const double entry = std::clamp((x + 0.5) / 8 - 0.5, 0.0, 12.0);
    probes.push_back({x, 50, Lerp(kBlack, kWhite, entry / 12), 1});
  }
  ExpectPixels(run.Image, probes);
}

// Without anti-aliasing a pixel is filled when its centre lies inside; a
// centre exactly on an edge belongs to the area right of or below it. A box
// from (10.5, 30.5) to (20.5, 40.5) fills columns 10-19 and rows 30-39. A
// 1-pixel line round the box from (50, 50) to (80, 80) covers the pixels
// whose centres lie within half a pixel of it, the same way: column 49 and
// row 49 (centres on the line's upper and left side), not 50, and the
// corner pixel (49, 49) lies beyond the line's round join.
TEST(SwfFeatureQuality, WithoutAntiAliasingPixelCentresOnEdgesGoRightAndDown) {
  const TData box = SolidBoxBody(1, kBlue, 10 * P + P / 2, 30 * P + P / 2, 20 * P + P / 2, 40 * P + P / 2);
  TShapeWriter s(0, 1);
  s.Polygon(Box(50 * P, 50 * P, 80 * P, 80 * P), -1, -1, 1);
  const TData outline =
      DefineShapeBody(2, {49 * P, 81 * P, 49 * P, 81 * P}, {}, LineStyles({{P, kRed}}, true), s.Finish());
  const TData file = OneFrame(
      {{kDefineShape3, box}, {kDefineShape3, outline}, {kPlaceObject2, Place(1, 1)}, {kPlaceObject2, Place(2, 2)}});
  TSwfPlayer player;
  player.Load(file.data(), file.size());
  player.SetQuality(TSwfQuality::Low);
  ExpectPixels(player.Render(100, 100),
               {{10, 30, kBlue, 0}, {19, 39, kBlue, 0}, {9, 35, kNone, 0}, {20, 35, kNone, 0}, {15, 29, kNone, 0},
                {15, 40, kNone, 0}, {49, 60, kRed, 0}, {50, 60, kNone, 0}, {60, 49, kRed, 0}, {60, 50, kNone, 0},
                {79, 60, kRed, 0}, {80, 60, kNone, 0}, {60, 79, kRed, 0}, {60, 80, kNone, 0}, {49, 49, kNone, 0},
                {79, 79, kRed, 0}});
}

TEST(SwfFeatureGradient, LinearRgbInterpolationLightensTheMiddle) {
  auto fill = [](uint8_t interpolation) {
    TBytes b;
    b.u8(kFillLinear).raw(Matrix(kHalfStage)).u8(uint32_t(interpolation) << 4 | 2);
    b.u8(0).rgba(kBlack).u8(255).rgba(kWhite);
    return TData(b);
  };
  const QImage srgb = Play(GradientStage(fill(0))).Image, linear = Play(GradientStage(fill(1))).Image;
  // Half way (x 50): sRGB 128, linear 0.5 shown as sRGB 188.
  EXPECT_NEAR(qGreen(srgb.pixel(50, 50)), 130, 6);
  EXPECT_NEAR(qGreen(linear.pixel(50, 50)), 189, 8);
  // Near the dark end the curve is steepest: linear 0.03 (x 26) and 0.05
  // (x 27) are sRGB 48 and 63.
  EXPECT_NEAR(qGreen(linear.pixel(26, 50)), 48, 10);
  EXPECT_NEAR(qGreen(linear.pixel(27, 50)), 63, 10);
  // The ends are the stops' colours either way.
  EXPECT_TRUE(ColorNear(linear.pixel(10, 50), kBlack, 2));
  EXPECT_TRUE(ColorNear(linear.pixel(90, 50), kWhite, 2));
}

// Records keep their order: a ratio below its predecessor's is raised to it,
// and records sharing a ratio change the colour there in one step; the
// blend after such a step runs from the record before, where it lies.
// Beyond the last ratio reached comes the last record's colour. The
// linear gradient runs from x 25 (ratio 0) to x 75 (ratio 255), so ratio 128
// lies at x 50.
TEST(SwfFeatureGradient, RatiosGoingBackOrRepeatedAreHardSteps) {
  struct TCase {
    const char* Name;
    std::vector<TStop> Stops;
    std::vector<TProbe> Probes;
  };
  const TCase cases[] = {
      {"a repeated ratio", {{0, kRed}, {128, kRed}, {128, kBlue}, {255, kBlue}},
       {{45, 50, kRed, 8}, {48, 50, kRed, 8}, {52, 50, kBlue, 8}, {55, 50, kBlue, 8}}},
      {"a ratio going back", {{0, kRed}, {128, kRed}, {64, kBlue}, {255, kBlue}},
       {{37, 50, kRed, 8}, {48, 50, kRed, 8}, {52, 50, kBlue, 8}, {70, 50, kBlue, 8}}},
      {"three records at one ratio", {{0, kRed}, {128, kRed}, {128, kGreen}, {128, kBlue}, {255, kBlue}},
       {{48, 50, kRed, 8}, {52, 50, kBlue, 8}}},
      {"a repeated last ratio", {{0, kRed}, {255, kRed}, {255, kBlue}},
       {{30, 50, kRed, 8}, {70, 50, kRed, 8}, {90, 50, kRed, 8}}},
      {"a repeated first ratio", {{0, kRed}, {0, kBlue}, {255, kBlue}}, {{30, 50, kBlue, 8}, {70, 50, kBlue, 8}}},
      {"after a ratio going back, the blend runs from where that record lies",
       {{0, kRed}, {128, kRed}, {0, kBlue}, {255, kGreen}},
       {{45, 50, kRed, 8}, {52, 50, Lerp(kBlue, kGreen, 0.55), 8}, {70, 50, Lerp(kBlue, kGreen, 0.91), 8}}},
      {"a last record going back is the colour beyond what is filled",
       {{0, kRed}, {200, kBlue}, {100, kGreen}},
       {{60, 50, Lerp(kRed, kBlue, 0.71 * 255 / 200), 8}, {70, 50, kGreen, 8}, {90, 50, kGreen, 8}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun run = Play(GradientStage(GradientFill(kFillLinear, kHalfStage, kSpreadPad, c.Stops, true)));
    ExpectPixels(run.Image, c.Probes);
  }
}

// Beyond the circle of a radial or focal gradient with pad spread lies the
// colour of its end: the last record, or of records sharing the last ratio
// the first, since nothing comes after it. The circle has radius 25 around
// (50, 50); the stage's corners and edges lie beyond it.
TEST(SwfFeatureGradient, RadialAndFocalPadBeyondTheirCircle) {
  struct TCase {
    const char* Name;
    std::vector<TStop> Stops;
    uint32_t Beyond;
  };
  const TCase cases[] = {
      {"records ending at the last ratio", {{0, kBlue}, {255, kRed}}, kRed},
      {"two records at the last ratio", {{0, kBlue}, {255, kRed}, {255, kGreen}}, kRed},
      {"a hard step before the end", {{0, kBlue}, {140, kRed}, {140, kGreen}}, kGreen},
  };
  for (const uint8_t type : {kFillRadial, kFillFocal})
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(type == kFillRadial ? "radial, " : "focal, ") + c.Name);
      const TRun run = Play(GradientStage(GradientFill(type, kHalfStage, kSpreadPad, c.Stops, true, 0.5)));
      ExpectPixels(run.Image, {{2, 2, c.Beyond, 4}, {97, 50, c.Beyond, 4}, {50, 80, c.Beyond, 4}});
    }
}

// The same radial gradient with stops white to black reaches to the stage
// edge in DefineShape (RGB) as in DefineShape3; a focal gradient is
// brightest at its focal point, three quarters of the radius to the right.
TEST(SwfFeatureGradient, RadialCentreEdgeAndFocalPoint) {
  const std::vector<TStop> stops = {{0, kWhite}, {255, kBlack}};
  const TMatrix whole = TMatrix::Scale(100.0 * P / 32768, 100.0 * P / 32768, 50 * P, 50 * P);
  {
    SCOPED_TRACE("radial in DefineShape");
    TShapeWriter s(1, 0);
    s.Polygon(Box(0, 0, 100 * P, 100 * P), -1, 1);
    const TData file = OneFrame(
        {{kDefineShape, DefineShapeBody(1, {0, 100 * P, 0, 100 * P},
                                        {GradientFill(kFillRadial, whole, kSpreadPad, stops, false)},
                                        LineStyles({}, false), s.Finish())},
         {kPlaceObject2, Place(1, 1)}});
    ExpectPixels(Play(file).Image, {{50, 50, kWhite, 8}, {50, 75, Lerp(kWhite, kBlack, 25.5 / 50), 10},
                                    {98, 50, Lerp(kWhite, kBlack, 48.5 / 50), 10}, {2, 2, kBlack, 4}});
  }
  {
    SCOPED_TRACE("focal");
    const QImage img = Play(GradientStage(GradientFill(kFillFocal, whole, kSpreadPad, stops, true, 0.75))).Image;
    // Focal point at x 50 + 0.75 * 50.
    EXPECT_TRUE(ColorNear(img.pixel(87, 50), kWhite, 24)) << tvtest::Hex(img.pixel(87, 50));
    EXPECT_GT(qRed(img.pixel(70, 50)), qRed(img.pixel(30, 50)) + 40);
    EXPECT_GT(qRed(img.pixel(87, 40)), qRed(img.pixel(13, 40)) + 40);
    EXPECT_EQ(qAlpha(img.pixel(50, 50)), 255);
    EXPECT_TRUE(ColorNear(img.pixel(1, 1), kBlack, 4));
  }
}

// --- placing ----------------------------------------------------------------

// PlaceObject3 with a class name (and, with HasImage, a bitmap class name)
// before the character id still places the character where its matrix says;
// a blend mode the format does not define is announced and drawn as normal
// (multiply over the white stage leaves red as it is).
TEST(SwfFeaturePlace, PlaceObject3WithClassNameAndBlendMode) {
  struct TCase {
    const char* Name;
    TPlace3Extra Extra;
    bool WarnsBlend;
  };
  TCase cases[4];
  cases[0] = {"class name and blend mode", {}, false};
  cases[0].Extra.ClassName = "flash.display.MovieClip";
  cases[0].Extra.BlendMode = 3;  // multiply
  cases[1] = {"image with class name", {}, false};
  cases[1].Extra.ClassName = "Picture";
  cases[1].Extra.HasImage = true;
  cases[2] = {"blend mode alone", {}, false};
  cases[2].Extra.BlendMode = 1;
  cases[3] = {"unknown blend mode", {}, true};
  cases[3].Extra.BlendMode = 200;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPlace p;
    p.Depth = 3;
    p.CharId = 1;
    p.Matrix = TMatrix::Translate(40 * P, 40 * P);
    const TRun run = Play(OneFrame({{kDefineShape3, SolidBoxBody(1, kRed, 0, 0, 20 * P, 20 * P)},
                                    {kPlaceObject3, PlaceObject3Body(p, c.Extra)}}));
    ExpectPixels(run.Image, {{50, 50, kRed}, {41, 59, kRed}, {30, 50, kNone}, {10, 10, kNone}});
    EXPECT_EQ(AnyWarning(run.Warnings, "blend"), c.WarnsBlend) << Joined(run.Warnings);
  }
}

// --- compression ------------------------------------------------------------

// One clip with a shape, a sprite and a noisy picture (so the compressed
// data is not trivial), stored three ways: the pictures are identical.
TEST(SwfFeatureFile, CompressedFilesRenderLikeUncompressed) {
  TSwf swf;
  TBytes noise;
  uint32_t seed = 12345;
  for (int i = 0; i < 40 * 40; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise.u8(0).u8(seed >> 24).u8(seed >> 16).u8(seed >> 8);
  }
  TTags sprite;
  sprite.Tag(kPlaceObject2, Place(1, 1, TMatrix::Translate(60 * P, 60 * P))).ShowFrame().End();
  swf.Tags.Tag(kDefineShape3, SolidBoxBody(1, kRed, 0, 0, 30 * P, 30 * P))
      .Tag(kDefineBitsLossless, LosslessBody(2, 5, 40, 40, noise), true)
      .Tag(kDefineShape3, PictureShape(3, 2, 40, 40, 1))
      .Tag(kDefineSprite, SpriteBody(4, sprite))
      .Tag(kPlaceObject2, Place(3, 1))
      .Tag(kPlaceObject2, Place(4, 2))
      .ShowFrame()
      .End();
  const TData plain = swf.Build(TCompression::None);
  const TRun reference = Play(plain);
  ExpectPixels(reference.Image, {{75, 75, kRed}, {95, 50, kNone}});
  EXPECT_EQ(qAlpha(reference.Image.pixel(20, 20)), 255);
  const std::pair<TCompression, TSwfCompression> kinds[] = {{TCompression::Zlib, TSwfCompression::Zlib},
                                                            {TCompression::Lzma, TSwfCompression::Lzma}};
  for (const auto& [kind, expected] : kinds) {
    SCOPED_TRACE(SwfCompressionName(expected));
    const TData file = swf.Build(kind);
    TSwfPlayer player;
    player.Load(file.data(), file.size());
    EXPECT_EQ(player.Movie().Compression, expected);
    EXPECT_EQ(player.Movie().Data.size(), plain.size());
    EXPECT_TRUE(player.Warnings().empty()) << Joined(player.Warnings());
    EXPECT_EQ(player.Render(100, 100), reference.Image);
  }
}

// --- dictionary ---------------------------------------------------------------

// Frame 0 defines shape 1 red and shows it; frame 1 removes it, optionally
// frees id 1, defines id 1 again green and places it. Only a freed id takes
// the new definition; going back to frame 0 brings the first one back.
TEST(SwfFeatureDictionary, FreeCharacterThenRedefinition) {
  for (const bool free : {true, false}) {
    SCOPED_TRACE(free ? "freed" : "not freed");
    TSwf swf;
    swf.Tags.Tag(kDefineShape3, SolidBoxBody(1, kRed, 0, 0, 100 * P, 100 * P))
        .Tag(kPlaceObject2, Place(1, 1))
        .ShowFrame()
        .Tag(kRemoveObject2, TBytes().u16(1));
    if (free) swf.Tags.Tag(kFreeCharacter, TBytes().u16(1));
    swf.Tags.Tag(kDefineShape3, SolidBoxBody(1, kGreen, 0, 0, 100 * P, 100 * P))
        .Tag(kPlaceObject2, Place(1, 1))
        .ShowFrame()
        .End();
    const TData file = swf.Build();
    TSwfPlayer player;
    player.Load(file.data(), file.size());
    ASSERT_EQ(player.TotalFrames(), 2);
    ExpectPixels(player.Render(100, 100), {{50, 50, kRed, 0}});
    player.GotoFrame(1);
    ExpectPixels(player.Render(100, 100), {{50, 50, free ? kGreen : kRed, 0}});
    player.GotoFrame(0);
    ExpectPixels(player.Render(100, 100), {{50, 50, kRed, 0}});
    player.GotoFrame(1);
    ExpectPixels(player.Render(100, 100), {{50, 50, free ? kGreen : kRed, 0}});
    EXPECT_EQ(AnyWarning(player.Warnings(), "defined again"), !free) << Joined(player.Warnings());
  }
}

// --- sprites ----------------------------------------------------------------

// Sprite 3 holds sprite 2, which holds sprite 1 scaled twice, which holds a
// red box: matrices compose from the innermost outwards. Box 10..30 in
// sprite 1 -> 30..70 in sprite 2 -> 40..80 in sprite 3 -> 50..90 on stage.
TEST(SwfFeatureSprite, NestedSpritesComposeTheirMatrices) {
  TTags s1, s2, s3;
  s1.Tag(kPlaceObject2, Place(10, 1, TMatrix::Translate(10 * P, 10 * P))).ShowFrame().End();
  s2.Tag(kPlaceObject2, Place(1, 1, TMatrix::Scale(2, 2, 10 * P, 10 * P))).ShowFrame().End();
  s3.Tag(kPlaceObject2, Place(2, 1, TMatrix::Translate(10 * P, 10 * P))).ShowFrame().End();
  const TRun run = Play(OneFrame({{kDefineShape3, SolidBoxBody(10, kRed, 0, 0, 20 * P, 20 * P)},
                                  {kDefineSprite, SpriteBody(1, s1)},
                                  {kDefineSprite, SpriteBody(2, s2)},
                                  {kDefineSprite, SpriteBody(3, s3)},
                                  {kPlaceObject2, Place(3, 1, TMatrix::Translate(10 * P, 10 * P))}}));
  ExpectPixels(run.Image, {{52, 52, kRed}, {70, 70, kRed}, {88, 88, kRed}, {47, 47, kNone}, {92, 92, kNone}});
}

// Colour transforms compose through nested sprites: a factor of 64 on red
// at every one of six levels makes 64^6, which saturates the channel as a
// single factor of 64 does; a negative factor an odd number of times takes
// it to 0. Green keeps its value, blue is multiplied by 0.
TEST(SwfFeatureSprite, NestedColourTransformsSaturate) {
  struct TCase {
    int Levels;
    int32_t MultRed;  // 8.8 fixed point
    uint32_t Expected;
  };
  const TCase cases[] = {{1, 16383, 0xffff8000u},
                         {6, 16383, 0xffff8000u},
                         {5, -16384, 0xff008000u},
                         {6, -16384, 0xffff8000u}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Levels) + " levels of " + std::to_string(c.MultRed));
    TCxform cx;
    cx.Mult[0] = c.MultRed, cx.Mult[2] = 0;
    TSwf swf;
    swf.Tags.Tag(kDefineShape3, SolidBoxBody(10, 0xff808080u, 0, 0, 100 * P, 100 * P));
    uint16_t inner = 10;
    // Each sprite places the one before it with the transform; the stage places the last.
    for (int level = 1; level < c.Levels; ++level) {
      TPlace place;
      place.CharId = inner, place.Cxform = cx;
      TTags sprite;
      sprite.Tag(kPlaceObject2, PlaceObject2Body(place)).ShowFrame().End();
      inner = uint16_t(100 + level);
      swf.Tags.Tag(kDefineSprite, SpriteBody(inner, sprite));
    }
    TPlace place;
    place.CharId = inner, place.Cxform = cx;
    swf.Tags.Tag(kPlaceObject2, PlaceObject2Body(place)).ShowFrame().End();
    const TRun run = Play(swf.Build());
    ExpectPixels(run.Image, {{50, 50, c.Expected}});
  }
}

// Hostile nesting ends: a sprite of three frames placing itself twice, and
// a chain of 20 sprites. Both finish with a warning; what lies within the
// nesting limit is drawn.
TEST(SwfFeatureSprite, RecursionAndDeepNestingEnd) {
  {
    SCOPED_TRACE("self-placing");
    TTags self;
    self.Tag(kPlaceObject2, Place(10, 1))
        .Tag(kPlaceObject2, Place(5, 2, TMatrix::Translate(P, 0)))
        .ShowFrame()
        .Tag(kPlaceObject2, Place(5, 3, TMatrix::Translate(0, P)))
        .ShowFrame()
        .ShowFrame()
        .End();
    TSwf swf;
    swf.Tags.Tag(kDefineShape3, SolidBoxBody(10, kRed, 0, 0, 20 * P, 20 * P))
        .Tag(kDefineSprite, SpriteBody(5, self))
        .Tag(kPlaceObject2, Place(5, 1, TMatrix::Translate(40 * P, 40 * P)));
    for (int i = 0; i < 4; ++i) swf.Tags.ShowFrame();
    swf.Tags.End();
    const TData file = swf.Build();
    for (int frame : {0, 3, 1}) {
      const TRun run = Play(file, frame);
      ExpectPixels(run.Image, {{45, 45, kRed}, {30, 30, kNone}});
      EXPECT_TRUE(AnyWarning(run.Warnings, "nested")) << Joined(run.Warnings);
    }
  }
  {
    SCOPED_TRACE("chain of 20");
    TSwf swf;
    swf.Tags.Tag(kDefineShape3, SolidBoxBody(100, kRed, 0, 0, 20 * P, 20 * P));
    for (uint16_t id = 1; id <= 20; ++id) {
      TTags inner;
      inner.Tag(kPlaceObject2, Place(id == 1 ? 100 : uint16_t(id - 1), 1)).ShowFrame().End();
      swf.Tags.Tag(kDefineSprite, SpriteBody(id, inner));
    }
    // Shallow use of the same chain: sprite 3 is three levels deep.
    swf.Tags.Tag(kPlaceObject2, Place(20, 1)).Tag(kPlaceObject2, Place(3, 2, TMatrix::Translate(60 * P, 60 * P)));
    swf.Tags.ShowFrame().End();
    const TRun run = Play(swf.Build());
    ExpectPixels(run.Image, {{70, 70, kRed}, {50, 50, kNone}});
    EXPECT_TRUE(AnyWarning(run.Warnings, "nested")) << Joined(run.Warnings);
  }
}

// A two-frame sprite (red, then green) keeps playing when it sits inside a
// container of one frame: a sprite, or the up state of a button. Frames 0,
// 1, 2 of the main timeline show red, green, red.
TEST(SwfFeatureSprite, AnimationInsideAOneFrameContainerPlays) {
  for (const bool button : {false, true}) {
    SCOPED_TRACE(button ? "button" : "sprite");
    TTags blink, holder;
    blink.Tag(kPlaceObject2, Place(1, 1)).ShowFrame().Tag(kPlaceObject2, Place(2, 1)).ShowFrame().End();
    holder.Tag(kPlaceObject2, Place(3, 1)).ShowFrame().End();
    TSwf swf;
    swf.Tags.Tag(kDefineShape3, SolidBoxBody(1, kRed, 0, 0, 30 * P, 30 * P))
        .Tag(kDefineShape3, SolidBoxBody(2, kGreen, 0, 0, 30 * P, 30 * P))
        .Tag(kDefineSprite, SpriteBody(3, blink));
    if (button)
      swf.Tags.Tag(kDefineButton2, DefineButton2Body(4, {ButtonRecord(kStateUp, 3, 1)}));
    else
      swf.Tags.Tag(kDefineSprite, SpriteBody(4, holder));
    swf.Tags.Tag(kPlaceObject2, Place(4, 1)).ShowFrame().ShowFrame().ShowFrame().End();
    const TData file = swf.Build();
    const uint32_t expected[3] = {kRed, kGreen, kRed};
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      ExpectPixels(Play(file, f).Image, {{15, 15, expected[f], 0}});
    }
  }
}

// --- clip layers --------------------------------------------------------------

namespace {

// A ring: the box 10..90 with the hole 30..70, the hole's contour having
// the fill on its other side.
TData RingBody(uint16_t id) {
  TShapeWriter s(1, 0);
  s.Polygon(Box(10 * P, 10 * P, 90 * P, 90 * P), 0, 1);
  s.Polygon(Box(30 * P, 30 * P, 70 * P, 70 * P), 1, 0);
  return DefineShapeBody(id, {10 * P, 90 * P, 10 * P, 90 * P}, {SolidFill(kYellow, true)}, LineStyles({}, true),
                         s.Finish());
}

}  // namespace

// A ring-shaped clip layer at depth 1 reaching depth 3 masks a sprite
// (depth 2, red over the whole stage) and a shape (depth 3, green on the
// left half); depth 4 (blue, right edge) lies above the mask's reach. The
// mask is a shape or a sprite holding that shape.
TEST(SwfFeatureClip, ClipLayerMasksSpritesAndShapes) {
  for (const bool maskIsSprite : {false, true}) {
    SCOPED_TRACE(maskIsSprite ? "sprite mask" : "shape mask");
    TTags fullRed, maskSprite;
    fullRed.Tag(kPlaceObject2, Place(2, 1)).ShowFrame().End();
    maskSprite.Tag(kPlaceObject2, Place(1, 1)).ShowFrame().End();
    TPlace mask;
    mask.Depth = 1;
    mask.CharId = maskIsSprite ? 6 : 1;
    mask.ClipDepth = 3;
    const TRun run = Play(OneFrame({{kDefineShape3, RingBody(1)},
                                    {kDefineShape3, SolidBoxBody(2, kRed, 0, 0, 100 * P, 100 * P)},
                                    {kDefineShape3, SolidBoxBody(3, kGreen, 0, 0, 50 * P, 100 * P)},
                                    {kDefineShape3, SolidBoxBody(4, kBlue, 94 * P, 0, 100 * P, 100 * P)},
                                    {kDefineSprite, SpriteBody(5, fullRed)},
                                    {kDefineSprite, SpriteBody(6, maskSprite)},
                                    {kPlaceObject2, PlaceObject2Body(mask)},
                                    {kPlaceObject2, Place(5, 2)},
                                    {kPlaceObject2, Place(3, 3)},
                                    {kPlaceObject2, Place(4, 4)}}));
    ExpectPixels(run.Image, {
                                {20, 50, kGreen}, {40, 20, kGreen},  // ring, left half
                                {80, 50, kRed},   {60, 80, kRed},    // ring, right half
                                {50, 50, kNone},  {35, 60, kNone},   // the hole
                                {5, 50, kNone},   {50, 95, kNone},   // outside the ring
                                {97, 50, kBlue},  {97, 5, kBlue},    // not masked
                            });
  }
}

// --- time ---------------------------------------------------------------------

// Four frames with a two-frame sprite, a placement, a move and a removal:
// every frame reached by going back or jumping is the frame played forward.
TEST(SwfFeatureTimeline, GotoBackwardsEqualsPlayingForward) {
  TTags blink;
  blink.Tag(kPlaceObject2, Place(1, 1)).ShowFrame().Tag(kPlaceObject2, Place(2, 1)).ShowFrame().End();
  TSwf swf;
  TPlace move;
  move.Depth = 1;
  move.Move = true;
  move.Matrix = TMatrix::Translate(50 * P, 0);
  swf.Tags.Tag(kDefineShape3, SolidBoxBody(1, kRed, 0, 0, 30 * P, 30 * P))
      .Tag(kDefineShape3, SolidBoxBody(2, kGreen, 0, 0, 30 * P, 30 * P))
      .Tag(kDefineShape3, SolidBoxBody(3, kBlue, 0, 0, 30 * P, 30 * P))
      .Tag(kDefineSprite, SpriteBody(4, blink))
      .Tag(kPlaceObject2, Place(4, 1))
      .ShowFrame()
      .Tag(kPlaceObject2, Place(3, 2, TMatrix::Translate(0, 50 * P)))
      .ShowFrame()
      .Tag(kPlaceObject2, PlaceObject2Body(move))
      .ShowFrame()
      .Tag(kRemoveObject2, TBytes().u16(2))
      .ShowFrame()
      .End();
  const TData file = swf.Build();
  TSwfPlayer player;
  player.Load(file.data(), file.size());
  ASSERT_EQ(player.TotalFrames(), 4);
  std::vector<QImage> forward;
  for (int f = 0; f < 4; ++f) {
    player.GotoFrame(f);
    forward.push_back(player.Render(100, 100));
  }
  // What playing forward shows: the sprite blinks red, green, red, green.
  ExpectPixels(forward[0], {{10, 10, kRed, 0}, {10, 60, kNone, 0}});
  ExpectPixels(forward[1], {{10, 10, kGreen, 0}, {10, 60, kBlue, 0}});
  ExpectPixels(forward[2], {{60, 10, kRed, 0}, {10, 10, kNone, 0}, {10, 60, kBlue, 0}});
  ExpectPixels(forward[3], {{60, 10, kGreen, 0}, {10, 60, kNone, 0}});
  for (const int f : {2, 0, 3, 1, 1, 0, 2}) {
    player.GotoFrame(f);
    EXPECT_EQ(player.CurrentFrame(), f);
    EXPECT_EQ(player.Render(100, 100), forward[size_t(f)]) << "frame " << f;
  }
}

// --- timeline actions -----------------------------------------------------------

namespace {

// A clip for timeline actions: a sprite "spr" (instance name) of four
// frames, red, green, blue and yellow over the stage, on a main timeline of
// one or two frames; DoAction blocks on frames of the sprite, on the main
// timeline's first frame, and on an empty one-frame sprite "ctl" beside it.
struct TActionClip {
  uint8_t Version = 10;
  int MainFrames = 1;
  std::vector<std::pair<int, TActions>> SpriteBlocks;  // frame, block
  std::vector<TActions> MainBlocks, ControlBlocks;
  std::string Label;  // of the sprite's frame 1, when set
};

TData BuildActionClip(const TActionClip& c) {
  TTags sprite, control;
  for (int f = 0; f < 4; ++f) {
    sprite.Tag(kPlaceObject2, Place(uint16_t(1 + f), 1));
    if (f == 1 && !c.Label.empty()) sprite.Tag(kFrameLabel, TBytes().str(c.Label));
    for (const auto& [frame, block] : c.SpriteBlocks)
      if (frame == f) sprite.Tag(kDoAction, block.Body());
    sprite.ShowFrame();
  }
  sprite.End();
  for (const TActions& block : c.ControlBlocks) control.Tag(kDoAction, block.Body());
  control.ShowFrame().End();
  TSwf swf;
  swf.Version = c.Version;
  const uint32_t colors[4] = {kRed, kGreen, kBlue, kYellow};
  for (uint16_t id = 1; id <= 4; ++id)
    swf.Tags.Tag(kDefineShape3, SolidBoxBody(id, colors[id - 1], 0, 0, 100 * P, 100 * P));
  TPlace spr;
  spr.Depth = 1;
  spr.CharId = 5;
  spr.Name = "spr";
  swf.Tags.Tag(kDefineSprite, SpriteBody(5, sprite), true).Tag(kPlaceObject2, PlaceObject2Body(spr));
  if (!c.ControlBlocks.empty()) {
    TPlace ctl = spr;
    ctl.Depth = 2;
    ctl.CharId = 6;
    ctl.Name = "ctl";
    swf.Tags.Tag(kDefineSprite, SpriteBody(6, control), true).Tag(kPlaceObject2, PlaceObject2Body(ctl));
  }
  for (const TActions& block : c.MainBlocks) swf.Tags.Tag(kDoAction, block.Body());
  swf.Tags.ShowFrame();
  for (int f = 1; f < c.MainFrames; ++f) swf.Tags.ShowFrame();
  swf.Tags.End();
  return swf.Build();
}

// What the clip shows after loading and after each played frame: R, G, B, Y
// for the sprite's frames, '?' for anything else.
std::string PlayedColours(const TData& file, int steps, std::vector<int32_t>* mainFrames,
                          std::vector<std::string>* warnings) {
  TSwfPlayer player;
  player.Load(file.data(), file.size());
  std::string seen;
  for (int i = 0; i < steps; ++i) {
    if (i > 0) player.PlayFrame();
    const QRgb px = player.Render(100, 100).pixel(50, 50);
    seen += px == kRed ? 'R' : px == kGreen ? 'G' : px == kBlue ? 'B' : px == kYellow ? 'Y' : '?';
    if (mainFrames) mainFrames->push_back(player.CurrentFrame());
  }
  if (warnings) *warnings = player.Warnings();
  return seen;
}

}  // namespace

// Stop, Play, the go-tos, NextFrame and PreviousFrame run in the sprite whose
// frame holds them or in the sprite a SetTarget names, after the display
// lists of the step are built; a go-to leaves its timeline stopped. The
// main timeline moves on one frame per step whatever its actions say. A
// block with any other action is not run at all, with a warning.
TEST(SwfFeatureActions, TimelineControlInSpritesAndThroughTargets) {
  const std::string skipped = "DoAction: a block of actions that does more than control timelines is not run";
  auto stop = [] { return TActions().Stop(); };
  auto targetGoto2 = [](const std::string& path) { return TActions().SetTarget(path).GotoFrame(2); };
  struct TCase {
    const char* Name;
    TActionClip Clip;
    std::string Expected;
    bool Warned = false;
  };
  std::vector<TCase> cases = {
      {"no actions", {}, "RGBYRGBY"},
      {"stop", {.SpriteBlocks = {{2, stop()}}}, "RGBBBBBB"},
      {"stop after a guard is not run",
       {.SpriteBlocks = {{2, TActions().PushString("done").GetVariable().Not().Stop()}}},
       "RGBYRGBY",
       true},
      {"an unguarded block beside a skipped one runs",
       {.SpriteBlocks = {{2, TActions().PushString("x").GetVariable()}, {2, stop()}}},
       "RGBBBBBB",
       true},
      {"go to and stop", {.SpriteBlocks = {{2, TActions().GotoFrame(0)}}}, "RGRRRRRR"},
      {"go to and play", {.SpriteBlocks = {{3, TActions().GotoFrame(1).Play()}}}, "RGBGBGBG"},
      {"go to a frame past the last", {.SpriteBlocks = {{0, TActions().GotoFrame(9)}}}, "YYYYYYYY"},
      {"go to a label, any case before version 7",
       {.Version = 6, .SpriteBlocks = {{3, TActions().GotoLabel("green")}}, .Label = "Green"},
       "RGBGGGGG"},
      {"a label of another case from version 7",
       {.Version = 7, .SpriteBlocks = {{3, TActions().GotoLabel("green")}}, .Label = "Green"},
       "RGBYRGBY"},
      {"next frame", {.SpriteBlocks = {{0, TActions().NextFrame()}}}, "GGGGGGGG"},
      {"previous frame", {.SpriteBlocks = {{2, TActions().PreviousFrame()}}}, "RGGGGGGG"},
      {"a stopped sprite stays stopped across the main loop",
       {.MainFrames = 2, .SpriteBlocks = {{2, stop()}}},
       "RGBBBBBB"},
      {"the main timeline's stop changes nothing", {.MainFrames = 2, .MainBlocks = {stop()}}, "RGBYRGBY"},
      {"the main timeline's go-to changes nothing",
       {.MainFrames = 2, .MainBlocks = {TActions().GotoFrame(1)}},
       "RGBYRGBY"},
      {"the main timeline sends its sprite to a frame", {.MainBlocks = {targetGoto2("spr")}}, "BBBBBBBB"},
      {"... again at each loop", {.MainFrames = 2, .MainBlocks = {targetGoto2("spr").Play()}}, "BYBYBYBY"},
      {"a sprite stopping the main timeline, then itself",
       {.MainFrames = 2, .SpriteBlocks = {{1, TActions().SetTarget("/").Stop().SetTarget("").Stop()}}},
       "RGGGGGGG"},
      {"target /spr", {.ControlBlocks = {targetGoto2("/spr")}}, "BBBBBBBB"},
      {"target ../spr", {.ControlBlocks = {targetGoto2("../spr")}}, "BBBBBBBB"},
      {"target _root.spr", {.ControlBlocks = {targetGoto2("_root.spr")}}, "BBBBBBBB"},
      {"target _parent.spr", {.ControlBlocks = {targetGoto2("_parent.spr")}}, "BBBBBBBB"},
      {"target _level0/spr/", {.ControlBlocks = {targetGoto2("_level0/spr/")}}, "BBBBBBBB"},
      {"target /SPR before version 7", {.Version = 6, .ControlBlocks = {targetGoto2("/SPR")}}, "BBBBBBBB"},
      {"target /SPR from version 7", {.Version = 7, .ControlBlocks = {targetGoto2("/SPR")}}, "RGBYRGBY"},
      {"a name nobody has", {.ControlBlocks = {targetGoto2("/nope")}}, "RGBYRGBY"},
      {"a target that is not a simple path", {.ControlBlocks = {targetGoto2("/spr:x")}}, "RGBYRGBY", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<int32_t> mainFrames;
    std::vector<std::string> warnings;
    EXPECT_EQ(PlayedColours(BuildActionClip(c.Clip), 8, &mainFrames, &warnings), c.Expected);
    for (size_t i = 0; i < mainFrames.size(); ++i) EXPECT_EQ(mainFrames[i], int32_t(i) % c.Clip.MainFrames) << i;
    EXPECT_EQ(AnyWarning(warnings, skipped), c.Warned) << Joined(warnings);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), skipped), c.Warned ? 1 : 0);
  }
}

// Two frames that send each other back and forth never let a step end on
// their own: the step is cut short with a warning, and later steps go on.
// Going to a frame with the player still shows what playing up to it shows.
TEST(SwfFeatureActions, EndlessGotosAreCutShortAndGotoFrameReplaysActions) {
  TActionClip loop;
  loop.SpriteBlocks = {{0, TActions().GotoFrame(1).Play()}, {1, TActions().GotoFrame(0).Play()}};
  std::vector<std::string> warnings;
  const std::string seen = PlayedColours(BuildActionClip(loop), 3, nullptr, &warnings);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_TRUE(AnyWarning(warnings, "keep going to other frames")) << Joined(warnings);

  TActionClip stops;
  stops.MainFrames = 6;
  stops.SpriteBlocks = {{2, TActions().Stop()}};
  const TData file = BuildActionClip(stops);
  TSwfPlayer player;
  player.Load(file.data(), file.size());
  const uint32_t expected[6] = {kRed, kGreen, kBlue, kBlue, kBlue, kBlue};
  for (const int f : {5, 1, 4, 0, 2}) {
    player.GotoFrame(f);
    EXPECT_EQ(player.Render(100, 100).pixel(50, 50), expected[f]) << "frame " << f;
  }
}

// --- morph shapes ---------------------------------------------------------------

// A box moving from 10..40 to 60..90 (y 30..70) while turning from red to
// blue, outlined green 2 pixels wide, placed at ratio 0, then moved to
// ratio 32768 and 65535. DefineMorphShape2's line styles carry a miter limit.
TEST(SwfFeatureMorph, RatiosInterpolateShapeAndColour) {
  for (const int version : {1, 2}) {
    SCOPED_TRACE("DefineMorphShape" + std::string(version == 2 ? "2" : ""));
    TShapeWriter start(1, 1), end(0, 0);
    start.Polygon(Box(10 * P, 30 * P, 40 * P, 70 * P), -1, 1, 1);
    end.MoveTo(60 * P, 30 * P);
    for (const TPoint& p : {TPoint{90 * P, 30 * P}, TPoint{90 * P, 70 * P}, TPoint{60 * P, 70 * P},
                            TPoint{60 * P, 30 * P}})
      end.LineTo(p.X, p.Y);
    TMorphLine line;
    line.StartWidth = line.EndWidth = 2 * P;
    line.StartColor = line.EndColor = kGreen;
    line.Join = 2;
    const TData morph = DefineMorphBody(version, 1, {9 * P, 41 * P, 29 * P, 71 * P}, {59 * P, 91 * P, 29 * P, 71 * P},
                                        {{kRed, kBlue}}, {line}, start.Finish(), end.Finish());
    TSwf swf;
    TPlace p;
    p.Depth = 1;
    p.CharId = 1;
    p.Ratio = 0;
    swf.Tags.Tag(version == 2 ? kDefineMorphShape2 : kDefineMorphShape, morph)
        .Tag(kPlaceObject2, PlaceObject2Body(p))
        .ShowFrame();
    for (const uint16_t ratio : {uint16_t(32768), uint16_t(65535)}) {
      TPlace m;
      m.Depth = 1;
      m.Move = true;
      m.Ratio = ratio;
      swf.Tags.Tag(kPlaceObject2, PlaceObject2Body(m)).ShowFrame();
    }
    swf.Tags.End();
    const TData file = swf.Build();
    const TRun r0 = Play(file, 0), rMid = Play(file, 1), r1 = Play(file, 2);
    ExpectPixels(r0.Image, {{25, 50, kRed, 2}, {10, 50, kGreen, 10}, {75, 50, kNone, 0}, {50, 50, kNone, 0}});
    ExpectPixels(rMid.Image, {{50, 50, Lerp(kRed, kBlue, 0.5), 3}, {35, 50, kGreen, 10}, {25, 50, kNone, 0},
                              {75, 50, kNone, 0}});
    ExpectPixels(r1.Image, {{75, 50, kBlue, 2}, {89, 50, kGreen, 10}, {25, 50, kNone, 0}, {50, 50, kNone, 0}});
    EXPECT_TRUE(r0.Warnings.empty()) << Joined(r0.Warnings);
  }
}

// --- bitmap fills beyond the picture ----------------------------------------

namespace {

// A 2 x 2 picture (red, green / blue, white) at 20 px a picture pixel, its
// corner at (20, 20), filling a square 0..80 that reaches 20 px past it on
// every side.
TData PictureBeyondItsEdges(uint8_t fillType) {
  TData pixels;
  for (uint32_t c : {kRed, kGreen, kBlue, kWhite}) {
    pixels.push_back(0xff);
    pixels.push_back(uint8_t(c >> 16));
    pixels.push_back(uint8_t(c >> 8));
    pixels.push_back(uint8_t(c));
  }
  TShapeWriter s(1, 0);
  s.Polygon(Box(0, 0, 80 * P, 80 * P), -1, 1);
  const TData shape = DefineShapeBody(2, {0, 80 * P, 0, 80 * P},
                                      {BitmapFill(fillType, 1, TMatrix::Scale(20 * P, 20 * P, 20 * P, 20 * P))},
                                      LineStyles({}, false), s.Finish());
  return OneFrame({{kDefineBitsLossless, LosslessBody(1, 5, 2, 2, pixels)}, {kDefineShape, shape}, {kPlaceObject2, Place(2, 1)}});
}

}  // namespace

TEST(SwfFeatureBitmapFill, AClippedPictureCarriesItsEdgesOnARepeatedOneTiles) {
  // Clipped: each corner region takes its nearest picture pixel.
  const TRun clipped = Play(PictureBeyondItsEdges(kFillBitmapClippedHard));
  ExpectPixels(clipped.Image, {{5, 5, kRed}, {75, 5, kGreen}, {5, 75, kBlue}, {75, 75, kWhite},
                               {30, 10, kRed}, {70, 50, kWhite}, {30, 30, kRed}, {50, 50, kWhite},
                               {90, 90, kNone}});
  // Repeated: the tiles go on, so (5, 5) lies in the tile's white pixel.
  const TRun repeated = Play(PictureBeyondItsEdges(kFillBitmapRepeatHard));
  ExpectPixels(repeated.Image, {{5, 5, kWhite}, {30, 30, kRed}, {70, 30, kRed}, {90, 90, kNone}});
}

// A fill type asking for smoothing is smoothed only in files of version 8
// and later: a 2 x 2 picture of red, green / blue, white stretched over 40
// stage pixels, 20 per picture pixel. Three pixels either side of the
// red-green border a sharp picture still shows red and green, a smoothed
// one blends them; the middles of the picture pixels keep their colours
// either way.
TEST(SwfFeatureBitmapFill, SmoothedFillsAreSharpUpToVersion7) {
  TData pixels;
  for (uint32_t c : {kRed, kGreen, kBlue, kWhite}) {
    pixels.push_back(0xff);
    pixels.push_back(uint8_t(c >> 16));
    pixels.push_back(uint8_t(c >> 8));
    pixels.push_back(uint8_t(c));
  }
  struct TCase {
    uint8_t Version, FillType;
    bool Smoothed;
  };
  for (const TCase& c : {TCase{5, kFillBitmapClipped, false}, TCase{7, kFillBitmapClipped, false},
                         TCase{7, kFillBitmapRepeat, false}, TCase{8, kFillBitmapClipped, true},
                         TCase{8, kFillBitmapRepeat, true}, TCase{8, kFillBitmapClippedHard, false},
                         TCase{10, kFillBitmapClipped, true}}) {
    SCOPED_TRACE("version " + std::to_string(c.Version) + ", fill type " + std::to_string(c.FillType));
    TShapeWriter s(1, 0);
    s.Polygon(Box(20 * P, 20 * P, 60 * P, 60 * P), -1, 1);
    const TData shape = DefineShapeBody(2, {20 * P, 60 * P, 20 * P, 60 * P},
                                        {BitmapFill(c.FillType, 1, TMatrix::Scale(20 * P, 20 * P, 20 * P, 20 * P))},
                                        LineStyles({}, false), s.Finish());
    TSwf swf;
    swf.Version = c.Version;
    swf.Tags.Tag(kDefineBitsLossless, LosslessBody(1, 5, 2, 2, pixels)).Tag(kDefineShape, shape)
        .Tag(kPlaceObject2, Place(2, 1)).ShowFrame().End();
    const QImage img = Play(swf.Build()).Image;
    EXPECT_TRUE(ColorNear(img.pixel(30, 30), kRed, 12));
    EXPECT_TRUE(ColorNear(img.pixel(50, 30), kGreen, 12));
    EXPECT_EQ(ColorNear(img.pixel(37, 30), kRed, 12), !c.Smoothed);
    EXPECT_EQ(ColorNear(img.pixel(42, 30), kGreen, 12), !c.Smoothed);
  }
}

TEST(SwfFeatureBitmapFill, PicturesBeyondTheMemoryLimitAreLeftOutWithAWarning) {
  // Two 64 x 64 pictures side by side; room for one of them only.
  TData pixels(size_t(64) * 64 * 4, 0xff);
  auto shapeOf = [](uint16_t id, uint16_t bitmap, int x) {
    TShapeWriter s(1, 0);
    s.Polygon(Box(x * P, 0, (x + 40) * P, 40 * P), -1, 1);
    return DefineShapeBody(id, {x * P, (x + 40) * P, 0, 40 * P},
                           {BitmapFill(kFillBitmapClippedHard, bitmap, TMatrix::Scale(P, P, x * P, 0))},
                           LineStyles({}, false), s.Finish());
  };
  const TData file = OneFrame({{kDefineBitsLossless, LosslessBody(1, 5, 64, 64, pixels)},
                               {kDefineBitsLossless, LosslessBody(2, 5, 64, 64, pixels)},
                               {kDefineShape, shapeOf(3, 1, 0)},
                               {kDefineShape, shapeOf(4, 2, 50)},
                               {kPlaceObject2, Place(3, 1)},
                               {kPlaceObject2, Place(4, 2)}});
  TSwfLimits limits;
  limits.MaxPictureBytes = 64 * 64 * 4 + 100;
  TSwfPlayer player;
  player.Load(file.data(), file.size(), limits);
  const QImage img = player.Render(100, 100);
  ExpectPixels(img, {{20, 20, kWhite}, {70, 20, kNone}});
  EXPECT_TRUE(AnyWarning(player.Warnings(), "some are not drawn")) << Joined(player.Warnings());
}

// --- records whose meaning depends on what came before ------------------------

// A style change that brings new arrays and chooses a fill in the same
// record: the choice indexes the new array.
TEST(SwfFeatureShape, StylesChosenWithNewStylesUseTheNewArrays) {
  TShapeWriter s(1, 0);
  s.Polygon(Box(10 * P, 10 * P, 40 * P, 40 * P), -1, 1);
  s.NewStyles(TPoint{60 * P, 10 * P}, -1, 1, -1, FillStyles({SolidFill(kGreen, false)}), LineStyles({}, false), 1, 0);
  for (const TPoint& p : {TPoint{90 * P, 10 * P}, TPoint{90 * P, 40 * P}, TPoint{60 * P, 40 * P}, TPoint{60 * P, 10 * P}})
    s.LineTo(p.X, p.Y);
  const TData shape = TBytes().u16(1).raw(Rect({0, 100 * P, 0, 100 * P})).raw(FillStyles({SolidFill(kRed, false)}))
                          .raw(LineStyles({}, false)).raw(s.Finish());
  const TRun run = Play(OneFrame({{kDefineShape2, shape}, {kPlaceObject2, Place(1, 1)}}));
  ExpectPixels(run.Image, {{25, 25, kRed}, {75, 25, kGreen}, {50, 25, kNone}});
  EXPECT_TRUE(run.Warnings.empty()) << Joined(run.Warnings);
}

// PlaceObject3's visible flag hides an object; placing it visible again
// shows it.
TEST(SwfFeaturePlace, TheVisibleFlagOfPlaceObject3HidesAndShows) {
  TSwf swf;
  swf.Tags.Tag(kDefineShape3, SolidBoxBody(1, kBlue, 0, 0, 50 * P, 50 * P));
  TPlace place;
  place.Depth = 1;
  place.CharId = 1;
  TPlace3Extra hidden;
  hidden.Visible = false;
  swf.Tags.Tag(kPlaceObject3, PlaceObject3Body(place, hidden)).ShowFrame();
  TPlace move;
  move.Depth = 1;
  move.Move = true;
  TPlace3Extra shown;
  shown.Visible = true;
  swf.Tags.Tag(kPlaceObject3, PlaceObject3Body(move, shown)).ShowFrame().End();
  const TData file = swf.Build();
  ExpectPixels(Play(file, 0).Image, {{25, 25, kNone}});
  ExpectPixels(Play(file, 1).Image, {{25, 25, kBlue}});
}

// DefineButtonCxform gives a DefineButton's records their colour transform.
TEST(SwfFeatureButton, DefineButtonCxformTintsTheUpState) {
  const TData button = DefineButtonBody(2, {ButtonRecord(kStateUp, 1, 1)});
  TCxform toGreen;
  toGreen.Mult[0] = 0;
  toGreen.Add[1] = 255;
  const TData cx = TBytes().u16(2).raw(Cxform(toGreen, false));
  const TRun plain = Play(OneFrame({{kDefineShape3, SolidBoxBody(1, kRed, 0, 0, 50 * P, 50 * P)},
                                    {kDefineButton, button},
                                    {kPlaceObject2, Place(2, 1)}}));
  ExpectPixels(plain.Image, {{25, 25, kRed}});
  const TRun tinted = Play(OneFrame({{kDefineShape3, SolidBoxBody(1, kRed, 0, 0, 50 * P, 50 * P)},
                                     {kDefineButton, button},
                                     {23, cx},
                                     {kPlaceObject2, Place(2, 1)}}));
  ExpectPixels(tinted.Image, {{25, 25, kGreen}, {75, 75, kNone}});
}

// A lossless picture claiming far more pixels than its data could hold is
// refused at once, and the rest of the clip still draws.
TEST(SwfFeatureBitmap, ALosslessPictureLargerThanItsDataCouldHoldIsRefused) {
  TBytes huge;
  huge.u16(1).u8(5).u16(8192).u16(8192).u8(0x78).u8(0x9c).u8(0x03).u8(0x00);
  const TRun run = Play(OneFrame({{kDefineBitsLossless, huge},
                                  {kDefineShape3, PictureShape(2, 1, 2, 2, 20)},
                                  {kDefineShape3, SolidBoxBody(3, kBlue, 60 * P, 60 * P, 90 * P, 90 * P)},
                                  {kPlaceObject2, Place(2, 1)},
                                  {kPlaceObject2, Place(3, 2)}}));
  ExpectPixels(run.Image, {{10, 10, kNone}, {75, 75, kBlue}});
  EXPECT_TRUE(AnyWarning(run.Warnings, "too short for its size")) << Joined(run.Warnings);
}

// The H.263 counter clip's own video tags moved into a sprite: the video
// frames belong to the stream wherever they stand, and the sprite plays
// them one a frame.
TEST(SwfFeatureVideo, VideoInsideASpritePlays) {
  const std::string path = std::string(TV_TEST_DATA_DIR) + "/swf/ffmpeg_flv1_counter_176x128.swf";
  std::ifstream in(path, std::ios::binary);
  const TData original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const TSwfMovie movie = TSwfMovie::Read(original);
  TSwf swf;
  swf.Stage = {0, 176 * P, 0, 128 * P};
  TTags inner;
  TSwfTagReader reader(movie.Data.data(), movie.FirstTagOffset, movie.Data.size());
  TSwfTag tag;
  while (reader.Next(tag)) {
    const TData body(movie.Data.begin() + tag.Offset, movie.Data.begin() + tag.Offset + tag.Length);
    if (tag.Code == 60) swf.Tags.Tag(60, body);  // the stream stays a definition of the clip
    else if (tag.Code == 61 || tag.Code == 26 || tag.Code == 1) inner.Tag(tag.Code, body, body.size() >= 63);
  }
  inner.End();
  swf.Tags.Tag(kDefineSprite, SpriteBody(9, inner), true).Tag(kPlaceObject2, Place(9, 1));
  for (int i = 0; i < 15; ++i) swf.Tags.ShowFrame();
  swf.Tags.End();
  const TData file = swf.Build();
  TSwfPlayer player;
  player.Load(file.data(), file.size());
  ASSERT_EQ(player.TotalFrames(), 15);
  // The yellow square's left edge in frame N of the clip.
  const int left[15] = {16, 26, 34, 44, 52, 62, 70, 80, 88, 98, 106, 116, 124, 134, 142};
  for (int i : {0, 7, 14}) {
    player.GotoFrame(i);
    const QImage img = player.Render(176, 128);
    EXPECT_TRUE(ColorNear(img.pixel(left[i] + 16, 60), 0xFFFFFF00u, 40)) << "frame " << i << " "
                                                                          << tvtest::Hex(img.pixel(left[i] + 16, 60));
  }
  EXPECT_FALSE(AnyWarning(player.Warnings(), "VideoFrame")) << Joined(player.Warnings());
}
