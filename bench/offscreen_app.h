#pragma once
// The one application object of a benchmark that lays out widgets or
// reports, on the offscreen platform unless the environment names another.
// Made on first use and never destroyed; later names are ignored.
#include <QApplication>
#include <cstdlib>
#include <string>

inline QApplication& OffscreenApp(const char* name) {
  static std::string arg0 = name;
  static int argc = 1;
  static char* argv[] = {arg0.data(), nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}
