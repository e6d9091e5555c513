// tutorvane: the desktop player.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "app/MainUnit.h"
#include "app/UShortcuts.h"
#include "common/UTextEscape.h"
#include "player/USession.h"

namespace {

// SIGTERM and SIGINT (a logout, kill, Ctrl+C in the terminal) close the
// window as its close button does, so that the results file and the place to
// continue from are written. The handler only writes a byte to a pipe; the
// main loop reads it.
int gSignalPipe[2] = {-1, -1};

void OnTerminate(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

void CloseOnTerminate(QWidget& window) {
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = OnTerminate;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char c;
    while (::read(gSignalPipe[0], &c, 1) > 0) {
    }
    window.close();
  });
}

constexpr const char* kUsage =
    "Usage: tutorvane [MOVIE] [SLIDE_INDEX=N] [PREVIEW]\n"
    "\n"
    "Plays a Tutorvane movie: MOVIE when given (a .udm file, or a program with\n"
    "a movie appended), else the movie appended to this program, else\n"
    "movie.udm in the current folder. Any argument that is no option, holds no\n"
    "'=' and is not PREVIEW names the movie. Without one the window offers to\n"
    "open a tutorial, or to take one dropped on it.\n"
    "\n"
    "  SLIDE_INDEX=N   start on slide N (1-based)\n"
    "  PREVIEW         preview mode\n"
    "  --scale F       show the movie at F times its size (0.25 to 4; default:\n"
    "                  actual size, or smaller when it does not fit the screen)\n"
    "  --fullscreen    show the movie as large as the screen allows\n"
    "  --results FILE  when the window closes, write the session to FILE (- for\n"
    "                  stdout) as JSON: the movie, every answer (handle,\n"
    "                  correct, t in ms since play started), the score (each\n"
    "                  stop object's first right answer once), passed (null\n"
    "                  when the movie does not score) and the times\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "A scored movie shows its results in a window of their own at its end. A\n"
    "movie left before its end offers to continue where it was left when it\n"
    "is opened again (not with SLIDE_INDEX, PREVIEW or --results); the places\n"
    "are kept in $XDG_CONFIG_HOME/tutorvane/resume.json (~/.config without it).\n";

constexpr const char* kNoDisplay = "tutorvane: no display: set DISPLAY, or use tutorvane-tool render\n";
// The platform Qt falls back to when no window system answers.
constexpr const char* kFallbackPlatform = "offscreen";

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// A display is named but none answers there: which one, in one line.
std::string DisplayNotOpened() {
  std::string which;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (!Set(name)) continue;
    if (!which.empty()) which += " or ";
    which += std::string(name) + "=" + std::getenv(name);
  }
  return "tutorvane: cannot open the display " + which + ": no window system answers there\n";
}

// Qt aborts the program when the window system it asks for cannot be
// reached. Unless a platform was chosen (QT_QPA_PLATFORM or -platform), the
// usual one is asked for with the offscreen platform behind it, so that a
// display that does not answer shows as that fallback instead. False when
// there is plainly no display at all.
bool PrepareDisplay(int argc, char** argv, bool& bFallbackArmed) {
  bFallbackArmed = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0) return true;
  if (Set("QT_QPA_PLATFORM")) return true;
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return false;
  const bool wayland = Set("WAYLAND_DISPLAY") && (!Set("DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland");
  qputenv("QT_QPA_PLATFORM", QByteArray(wayland ? "wayland;xcb;" : "xcb;wayland;") + kFallbackPlatform);
  bFallbackArmed = true;
  return true;
}

// While the platforms are tried, what Qt says is held back: said after all
// when a display answered, left unsaid when none did (one line says that).
QStringList& HeldMessages() {
  static QStringList held;
  return held;
}
void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(msg));
    std::abort();
  }
  HeldMessages() << msg;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (a FIFO for --results) is a write error said in
  // one line, not a silent end of the player.
  std::signal(SIGPIPE, SIG_IGN);
  TStartOptions options;
  int countTicksSeconds = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::printf("\nKeys in the window:\n%s\n%s\n", ShortcutsText("  ").c_str(), kShortcutsRule);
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
    if (a == "--results") {
      if (i + 1 >= argc || !*argv[i + 1]) {
        std::fprintf(stderr, "tutorvane: --results needs a file or -\n%s", kUsage);
        return 2;
      }
      options.ResultsFile = argv[++i];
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
    ApplyCommandLineArgument(a, options);
  }

  // A results file that cannot be written is said at once, not after the lesson.
  if (!options.ResultsFile.empty()) {
    std::string error;
    if (!ProbeWritable(options.ResultsFile, error)) {
      std::fprintf(stderr, "tutorvane: %s: cannot write the results: %s\n", EscapeForTerminal(options.ResultsFile).c_str(),
                   EscapeForTerminal(error).c_str());
      return 1;
    }
  }
  options.RememberPlace = true;

  bool bFallbackArmed = false;
  if (!PrepareDisplay(argc, argv, bFallbackArmed)) {
    std::fputs(kNoDisplay, stderr);
    return 1;
  }
  if (bFallbackArmed) qInstallMessageHandler(HoldMessage);
  QApplication app(argc, argv);
  if (bFallbackArmed) {
    qInstallMessageHandler(nullptr);
    // Programs the player starts (a browser for a link) choose their own.
    qunsetenv("QT_QPA_PLATFORM");
    if (QGuiApplication::platformName() == QLatin1String(kFallbackPlatform)) {
      std::fputs(DisplayNotOpened().c_str(), stderr);
      return 1;
    }
    for (const QString& msg : HeldMessages()) std::fprintf(stderr, "%s\n", qPrintable(msg));
  }
  QApplication::setApplicationName("Tutorvane Player");
  QGuiApplication::setDesktopFileName(QStringLiteral("tutorvane"));
  QIcon icon;
  for (const QString& file : QDir(QStringLiteral(":/icons")).entryList()) icon.addFile(QStringLiteral(":/icons/") + file);
  QApplication::setWindowIcon(icon);
  TMainForm form(options, QCoreApplication::applicationFilePath());
  CloseOnTerminate(form);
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
  const int code = app.exec();
  return form.ResultsFailed() ? 1 : code;
}
