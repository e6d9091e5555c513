// The public suite's folders of expected pictures (tests/data/swf-visual and
// swf-visual-2): each holds test.swf, the suite's settings in test.toml and
// output.expected.png, the whole stage after `num_frames` frames. Reading
// the settings, drawing a folder's file with `tutorvane-tool swf` over the
// stage colour, and comparing pictures.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "swf/USwfReader.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolRun.h"

namespace swfsuite {

// One comparison: a pixel whose largest channel difference exceeds the
// tolerance is an outlier, and at most MaxOutliers may be.
struct TCheck {
  int Tolerance = 0;
  int MaxOutliers = 0;
};

// The settings of one folder's test.toml that matter here. A test with a
// list of checks meets its tolerance when every check passes.
struct TSettings {
  int Frames = 1;
  int Tolerance = 0;
  int MaxOutliers = 0;
  bool Low = false;
  bool KnownFailure = false;
  std::vector<TCheck> Checks;
};

inline TSettings ReadSettings(const std::string& path) {
  TSettings s;
  std::ifstream in(path);
  std::string line;
  bool inCheck = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inCheck = line.find("checks") != std::string::npos;
      if (inCheck) s.Checks.emplace_back();
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    key.erase(key.find_last_not_of(' ') + 1);
    const std::string value = line.substr(eq + 1);
    if (key == "num_frames" || key == "num_ticks") s.Frames = std::stoi(value);
    if (key == "known_failure" && value.find("true") != std::string::npos) s.KnownFailure = true;
    if (key == "tolerance") (inCheck ? s.Checks.back().Tolerance : s.Tolerance) = std::stoi(value);
    if (key == "max_outliers") (inCheck ? s.Checks.back().MaxOutliers : s.MaxOutliers) = std::stoi(value);
    if (value.find("quality = \"low\"") != std::string::npos) s.Low = true;
  }
  return s;
}

// The folders of one set, sorted.
inline std::vector<std::string> Folders(const std::string& dir) {
  std::vector<std::string> folders;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_directory()) folders.push_back(e.path().filename().string());
  std::sort(folders.begin(), folders.end());
  return folders;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The stage colour of SetBackgroundColor; white without one.
inline QColor StageColor(const std::vector<uint8_t>& bytes) {
  const TSwfMovie movie = TSwfMovie::Read(bytes);
  TSwfTagReader reader(movie.Data.data(), movie.FirstTagOffset, movie.Data.size());
  TSwfTag tag;
  while (reader.Next(tag))
    if (tag.Code == 9 && tag.Length >= 3) {
      const uint8_t* c = movie.Data.data() + tag.Offset;
      return QColor(c[0], c[1], c[2]);
    }
  return Qt::white;
}

struct TComparison {
  int Outliers = 0, Largest = 0;
};

inline TComparison Compare(const QImage& got, const QImage& want, int tolerance) {
  TComparison c;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) {
      const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
      const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
      c.Largest = std::max(c.Largest, d);
      c.Outliers += d > tolerance;
    }
  return c;
}

// Whether a picture meets the test's own tolerance: every check of its
// list, or its one tolerance and outlier count.
inline bool MeetsTolerance(const QImage& got, const QImage& want, const TSettings& s) {
  if (s.Checks.empty()) return Compare(got, want, s.Tolerance).Outliers <= s.MaxOutliers;
  for (const TCheck& c : s.Checks)
    if (Compare(got, want, c.Tolerance).Outliers > c.MaxOutliers) return false;
  return true;
}

// Peak signal-to-noise ratio over the red, green and blue channels, in dB;
// 99 for identical pictures.
inline double Psnr(const QImage& got, const QImage& want) {
  double sum = 0;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) {
      const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
      const double dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
      sum += dr * dr + dg * dg + db * db;
    }
  const double mse = sum / (3.0 * want.width() * want.height());
  return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

inline QImage Expected(const std::string& folder) {
  return QImage(QString::fromStdString(folder + "/output.expected.png")).convertToFormat(QImage::Format_RGB32);
}

// The folder's file drawn by the tool at the expected picture's size and the
// test's quality, `how` being {"--play", "N"} or {"--frames", "N-1"}, laid
// over the stage colour. A null picture when the tool fails (its error in
// *err).
inline QImage Draw(const std::string& folder, const TSettings& s, const QSize& size,
                   const std::vector<std::string>& how, std::string* err = nullptr) {
  tvtest::TempFile out({}, "frame.png");
  std::vector<std::string> args = {"swf", folder + "/test.swf"};
  args.insert(args.end(), how.begin(), how.end());
  for (const std::string& a : {std::string("--size"), std::to_string(size.width()) + "x" + std::to_string(size.height()),
                               std::string("--quality"), std::string(s.Low ? "low" : "high"), std::string("--out"),
                               out.Path()})
    args.push_back(a);
  const tvtest::ToolRun r = tvtest::Tool(args);
  if (r.code != 0) {
    if (err) *err = r.err;
    return QImage();
  }
  QImage got(size, QImage::Format_RGB32);
  got.fill(StageColor(ReadBytes(folder + "/test.swf")));
  QPainter p(&got);
  p.drawImage(0, 0, QImage(QString::fromStdString(out.Path())));
  return got;
}

}  // namespace swfsuite
