// How close every folder of both sets of the public suite comes to its
// expected picture when played as a movie shows it: `tutorvane-tool swf
// --play num_frames` at the test's quality and picture size, laid over the
// stage colour. Prints a table of the PSNR (and the PSNR of going to the
// frame directly, for comparison) and whether the suite's own tolerance is
// met; each folder has a floor below which its PSNR must not fall, set at
// what it reached when the floor was last raised. A drawing change that
// moves any folder further from its picture fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/swf/SwfSuite.h"

namespace {

// Floors in dB, per set and folder. Raise them as drawing improves.
const std::map<std::string, double> kFloors = {
    {"swf-visual/color_transform_issue_9698", 99.0},
    {"swf-visual/edittext__edittext_bounds_vs_position", 99.0},
    {"swf-visual/gradient_issue_9892", 31.8},
    {"swf-visual/gradient_nonsequential_ratios", 36.4},
    {"swf-visual/gradient_radial_same_ratios", 19.5},
    {"swf-visual/gradient_same_ratios", 37.3},
    {"swf-visual/simple_shapes__gradients__focal_radial", 56.0},
    {"swf-visual/simple_shapes__gradients__gradients", 63.9},
    {"swf-visual/simple_shapes__gradients__radial", 60.0},
    {"swf-visual/simple_shapes__gradients__reflect", 53.7},
    {"swf-visual/simple_shapes__gradients__repeat", 53.7},
    {"swf-visual/simple_shapes__heavy_tesselation", 45.5},
    {"swf-visual/simple_shapes__layers", 99.0},
    {"swf-visual/simple_shapes__masks", 31.9},
    {"swf-visual/simple_shapes__masks_equal_clipdepth", 31.9},
    {"swf-visual/simple_shapes__overlaps", 44.1},
    {"swf-visual/simple_shapes__strokes__scale", 26.4},
    {"swf-visual-2/blend_modes__add", 40.0},
    {"swf-visual-2/blend_modes__alpha_no_layer", 41.5},
    {"swf-visual-2/blend_modes__darken", 43.1},
    {"swf-visual-2/blend_modes__difference", 43.7},
    {"swf-visual-2/blend_modes__erase_no_layer", 41.5},
    {"swf-visual-2/blend_modes__hardlight", 40.7},
    {"swf-visual-2/blend_modes__invert", 39.1},
    {"swf-visual-2/blend_modes__layer_alpha", 43.2},
    {"swf-visual-2/blend_modes__layer_erase", 43.8},
    {"swf-visual-2/blend_modes__lighten", 44.6},
    {"swf-visual-2/blend_modes__multiply", 43.1},
    {"swf-visual-2/blend_modes__overlay", 48.3},
    {"swf-visual-2/blend_modes__overlay_onto_stage", 47.0},
    {"swf-visual-2/blend_modes__screen", 44.6},
    {"swf-visual-2/blend_modes__subtract", 40.4},
    {"swf-visual-2/cache_as_bitmap__contains_grown_filter", 59.2},
    {"swf-visual-2/edittext__edittext_border_filters", 25.0},
    {"swf-visual-2/filters__any_blur_scales_with_screen", 80.7},
    {"swf-visual-2/filters__bevel", 24.9},
    {"swf-visual-2/filters__bevel_full", 24.3},
    {"swf-visual-2/filters__bevel_inner", 24.0},
    {"swf-visual-2/filters__bevel_outer", 23.6},
    {"swf-visual-2/filters__blur_scales_with_screen", 37.8},
    {"swf-visual-2/filters__blur_size_grows", 28.4},
    {"swf-visual-2/filters__color_matrix", 53.5},
    {"swf-visual-2/filters__drop_shadow", 21.0},
    {"swf-visual-2/filters__drop_shadow_angles", 22.0},
    {"swf-visual-2/filters__drop_shadow_scales_with_screen", 34.2},
    {"swf-visual-2/filters__glow", 22.9},
    {"swf-visual-2/filters__glow_with_alpha_strength", 23.8},
    {"swf-visual-2/filters__glow_without_composite_source", 23.9},
};

}  // namespace

TEST(SwfSuitePsnr, EveryFolderStaysAtOrAboveItsFloorWhenPlayed) {
  int total = 0, meets = 0, at28 = 0;
  std::printf("%-50s %8s %8s %6s %s\n", "folder", "played", "jumped", "floor", "tolerance");
  for (const char* set : {"swf-visual", "swf-visual-2"}) {
    const std::string dir = std::string(TV_TEST_DATA_DIR) + "/" + set;
    for (const std::string& folder : swfsuite::Folders(dir)) {
      const std::string name = std::string(set) + "/" + folder;
      SCOPED_TRACE(name);
      const std::string base = dir + "/" + folder;
      const swfsuite::TSettings s = swfsuite::ReadSettings(base + "/test.toml");
      const QImage want = swfsuite::Expected(base);
      ASSERT_FALSE(want.isNull());
      std::string err;
      const QImage played = swfsuite::Draw(base, s, want.size(), {"--play", std::to_string(s.Frames)}, &err);
      ASSERT_FALSE(played.isNull()) << err;
      const QImage jumped = swfsuite::Draw(base, s, want.size(), {"--frames", std::to_string(s.Frames - 1)}, &err);
      ASSERT_FALSE(jumped.isNull()) << err;
      const double psnr = swfsuite::Psnr(played, want);
      const bool ok = swfsuite::MeetsTolerance(played, want, s);
      const auto floor = kFloors.find(name);
      ++total;
      meets += ok;
      at28 += psnr >= 28;
      std::printf("%-50s %8.2f %8.2f %6.1f %s%s\n", name.c_str(), psnr, swfsuite::Psnr(jumped, want),
                  floor == kFloors.end() ? 0.0 : floor->second, ok ? "met" : "not met",
                  s.KnownFailure ? " (known failure)" : "");
      if (floor == kFloors.end()) {
        ADD_FAILURE() << "no floor for this folder: it reads " << psnr << " dB";
        continue;
      }
      EXPECT_GE(psnr, floor->second);
    }
  }
  std::printf("%d folders: %d meet their own tolerance, %d reach 28 dB\n", total, meets, at28);
}
