// The toolkit's floor for the desktop player's idle CPU: a Qt window of the
// player's size with a 30 ms timer whose handler does nothing. Whatever the
// player costs beyond this, it spends itself.
// Usage: bare_qt_timer [WIDTH HEIGHT]
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(argc >= 3 ? std::atoi(argv[1]) : 800, argc >= 3 ? std::atoi(argv[2]) : 600);
  window.show();
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [] {});
  timer.start(30);
  return app.exec();
}
