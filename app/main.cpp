// tutorvane: the desktop player.
#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/MainUnit.h"

namespace {

constexpr const char* kUsage =
    "Usage: tutorvane [MOVIE] [SLIDE_INDEX=N] [PREVIEW]\n"
    "\n"
    "Plays a Tutorvane movie: MOVIE when given (a .udm file, or a program with\n"
    "a movie appended), else the movie appended to this program, else\n"
    "movie.udm in the current folder.\n"
    "\n"
    "  SLIDE_INDEX=N   start on slide N (1-based)\n"
    "  PREVIEW         preview mode\n"
    "  --scale F       show the movie at F times its size (0.25 to 4; default:\n"
    "                  actual size, or smaller when it does not fit the screen)\n"
    "  --fullscreen    show the movie as large as the screen allows\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

}  // namespace

int main(int argc, char** argv) {
  TStartOptions options;
  int countTicksSeconds = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("tutorvane %s\n", TUTORVANE_VERSION);
      return 0;
    }
    if (a == "--scale") {
      char* end = nullptr;
      const double f = i + 1 < argc ? std::strtod(argv[i + 1], &end) : 0;
      if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || !(f >= 0.25 && f <= 4)) {
        std::fprintf(stderr, "tutorvane: --scale takes a factor from 0.25 to 4\n%s", kUsage);
        return 2;
      }
      options.Scale = f;
      ++i;
      continue;
    }
    if (a == "--fullscreen") {
      options.FullScreen = true;
      continue;
    }
    if (a == "--count-ticks" && i + 1 < argc) {
      // Runs for the given seconds and prints how many frame ticks came.
      countTicksSeconds = std::atoi(argv[++i]);
      continue;
    }
    if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "tutorvane: unknown option '%s'\n%s", a.c_str(), kUsage);
      return 2;
    }
    const QString upper = QString::fromStdString(a).toUpper();
    if (upper.contains("SLIDE_INDEX=") || upper == "PREVIEW") ApplyCommandLineArgument(a, options);
    else if (QFileInfo(QString::fromStdString(a)).isFile()) options.MovieFile = a;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Tutorvane Player");
  TMainForm form(options, QCoreApplication::applicationFilePath());
  form.show();
  if (countTicksSeconds > 0) {
    const int64_t ticksBefore = form.TickCount();
    QTimer::singleShot(countTicksSeconds * 1000, Qt::PreciseTimer, &form, [&form, countTicksSeconds, ticksBefore] {
      std::printf("%lld ticks in %d s, %llu sound underruns\n", static_cast<long long>(form.TickCount() - ticksBefore),
                  countTicksSeconds, static_cast<unsigned long long>(form.Audio()->Underruns()));
      std::fflush(stdout);
      form.close();
    });
  }
  return app.exec();
}
