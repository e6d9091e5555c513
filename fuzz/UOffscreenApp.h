// The GUI application of a fuzz target whose input may hold text: text in
// Flash clips is laid out with the system's fonts, as in the player. One
// application for the whole run, never a window, and Qt's own messages kept
// off the fuzzer's output.
#pragma once

#include <QGuiApplication>
#include <cstdlib>

inline void StartOffscreenApp(char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  static int qtArgc = 1;
  static QGuiApplication app(qtArgc, argv);
}
