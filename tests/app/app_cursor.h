// The chart cursor and its information window for whole-program tests: the
// simulator started with the stand-in transducer, the "Chart Info" menu
// opened with INFO, and the cursor pad steered onto a chart point as a
// person steers it, each step waited for in the log (run the unit with
// PELVAR_WATCH=ICLN,ICLT).
#pragma once

#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "app_support.h"

// INFO: without a cursor the "Chart Info" menu, with one the window.
constexpr int APP_KEY_INFO = 24;

// Whether the shown screen holds every text.
inline bool AppCursorInfoShown(AppProcess& app, std::initializer_list<const char*> texts) {
  Picture p;
  if (!ShownPicture(app, &p)) return false;
  for (const char* t : texts)
    if (!AppShowsText(p, t)) return false;
  return true;
}

// The simulator started from the start-up options with the stand-in
// transducer, its sonar views made and the first start's quick setup left
// (the options in the unit's language).
inline bool AppCursorInfoSimulatorStarted(AppProcess& app, int lang = 0) {
  if (!AppStartFromOptions(app, lang) || !Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000))
    return false;
  AppSleep(600);
  const bool ok = AppLeaveQuickSetup(app);
  AppSleep(600);
  return ok;
}

// INFO without a cursor until the "Chart Info" menu shows its first row
// ("Nearest Port" in the unit's language, in the bytes of its font set).
inline bool AppChartInfoMenuOpen(AppProcess& app, const char* firstRow = "Nearest Port") {
  return WaitFor(
      [&] {
        if (AppCursorInfoShown(app, {firstRow})) return true;
        app.Tap(APP_KEY_INFO);
        AppSleep(1500);
        return AppCursorInfoShown(app, {firstRow});
      },
      60000);
}

// The cursor's point (Mercator metres) as last logged by the watch of
// "ICLN" and "ICLT".
inline bool AppCursorAt(const std::string& out, POINT* p) {
  const size_t x = out.rfind("watch ICLN = "), y = out.rfind("watch ICLT = ");
  int vx = 0, vy = 0;
  if (x == std::string::npos || y == std::string::npos || sscanf(out.c_str() + x, "watch ICLN = %d", &vx) != 1 ||
      sscanf(out.c_str() + y, "watch ICLT = %d", &vy) != 1)
    return false;
  *p = {vx, vy};
  return true;
}

// The cursor pad's keys, as a person steers the cursor onto a point: held
// while it is far (the pad repeats after half a second and each repeat
// steps two pixels further: 9 pixels in 0.7 s, 25 in 1.1 s), tapped (a
// pixel each) when near, until it lies within half a pixel of the goal on
// both axes. Each step is waited for in the log.
inline bool AppCursorTo(AppProcess& app, POINT goal, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    const std::string out = app.Output();
    const size_t at = out.rfind("chart view: scale ");
    int scale = 0, ppm = 0;
    POINT cursor{};
    if (at == std::string::npos || sscanf(out.c_str() + at, "chart view: scale %d at %d pixels", &scale, &ppm) != 2 ||
        ppm <= 0 || !AppCursorAt(out, &cursor))
      return false;
    const double metres = 1048576.0 / ppm;
    const int dx = goal.x - cursor.x, dy = goal.y - cursor.y;
    const bool bX = std::abs(dx) > metres / 2;
    if (!bX && std::abs(dy) <= metres / 2) return true;
    const int d = bX ? dx : dy;
    const int key = bX ? (d > 0 ? APP_KEY_RIGHT : APP_KEY_LEFT) : (d > 0 ? APP_KEY_UP : APP_KEY_DOWN);
    const double pixels = std::abs(d) / metres;
    const size_t before = out.size();
    if (!app.Tap(key, pixels >= 30 ? 1100 : pixels >= 12 ? 700 : 150)) return false;
    WaitFor([&] { return app.Output().find(bX ? "watch ICLN = " : "watch ICLT = ", before) != std::string::npos; },
            10000);
    AppSleep(pixels >= 12 ? 600 : 300);
  }
  return false;
}
