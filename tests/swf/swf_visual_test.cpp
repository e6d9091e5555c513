// Pictures of whole stages against the expected pictures of a public suite
// (tests/data/swf-visual, one folder per file: the file, the suite's
// settings in test.toml and the expected picture). Each file is drawn by
// `tutorvane-tool swf` at the quality its picture was made at, laid over the
// stage colour, and compared channel by channel: a pixel whose largest
// difference exceeds the tolerance is an outlier, and at most max_outliers
// may be. Adding a case is adding a folder; a folder we draw differently on
// purpose has its own allowance in the table below.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/swf/SwfSuite.h"

namespace {

using namespace swfsuite;

const std::string kDir = std::string(TV_TEST_DATA_DIR) + "/swf-visual";

// Where we differ from the suite's settings, and why. A known failure is
// drawn and reported but not judged.
struct TAllowance {
  const char* Folder;
  int Tolerance, MaxOutliers;
  bool KnownFailure;
  const char* Why;
};

const TAllowance kAllowances[] = {
    // Without anti-aliasing a pixel is filled when its centre lies inside an
    // area. Qt places edges on a grid of 1/64 pixel, so a centre within that
    // of a slanted or curved edge may fall on either side: single pixels
    // along such edges differ (the suite's pictures come from a renderer of
    // finer precision).
    {"simple_shapes__masks", 0, 255, false, "edge pixels at low quality"},
    {"simple_shapes__masks_equal_clipdepth", 0, 255, false, "edge pixels at low quality"},
    {"simple_shapes__overlaps", 0, 25, false, "edge pixels at low quality"},
    // What is not drawn as the suite's pictures show yet.
    {"simple_shapes__heavy_tesselation", 0, 0, true,
     "about 1400 edge pixels at low quality: 1140 along curves, which the suite's renderer cuts into straight "
     "pieces otherwise than Qt (finer pieces make it worse, not better), the rest where an edge passes within "
     "1/64 pixel of a pixel's centre, finer than Qt places edges"},
    // The suite marks this one a known failure of its own as well.
    {"simple_shapes__strokes__scale", 0, 0, true,
     "the skewed square's 2-pixel stroke is 3.2 pixels across its long sides and 2.8 across its short ones in the "
     "suite's picture, where scaling with the shape gives 1.9 and 4.1; and the picture is anti-aliased on a grid "
     "of 4 x 4 samples a pixel (edge coverage in steps of 1/4), Qt's by exact area, so edges between the grid's "
     "rows differ by up to 1/8 pixel (the squares placed at y = 124.05 have their edges at 124.0 there)"},
};

}  // namespace

TEST(SwfVisual, StagesMatchTheSuitesExpectedPictures) {
  const std::vector<std::string> folders = Folders(kDir);
  ASSERT_EQ(folders.size(), 17u);
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    const std::string base = kDir + "/" + folder;
    TSettings s = ReadSettings(base + "/test.toml");
    const TAllowance* allowance = nullptr;
    for (const TAllowance& a : kAllowances)
      if (folder == a.Folder) allowance = &a;
    if (allowance && !allowance->KnownFailure) {
      s.Tolerance = allowance->Tolerance;
      s.MaxOutliers = allowance->MaxOutliers;
    }
    const QImage want = Expected(base);
    ASSERT_FALSE(want.isNull());
    std::string err;
    const QImage got = Draw(base, s, want.size(), {"--frames", std::to_string(s.Frames - 1)}, &err);
    ASSERT_FALSE(got.isNull()) << err;
    const TComparison c = Compare(got, want, s.Tolerance);
    std::printf("%-40s outliers %6d (allowed %4d), largest difference %3d, tolerance %2d%s%s\n", folder.c_str(),
                c.Outliers, s.MaxOutliers, c.Largest, s.Tolerance, allowance ? ": " : "",
                allowance ? allowance->Why : "");
    if (allowance && allowance->KnownFailure) continue;
    EXPECT_LE(c.Outliers, s.MaxOutliers) << "largest difference " << c.Largest << " (tolerance " << s.Tolerance << ")";
  }
}
