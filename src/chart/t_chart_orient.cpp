// Chart orientation, vessel offset, auto zoom and auto range.
//
// Pure functions of settings items and a few statics. The orientation and
// offset run on the view task inside the chart views' draw functions (and
// the background render asks for the angle on the chart task); the speed
// range history is the chart task's alone. The statics shared by the two
// threads are latches and single words, hence atomics: a frame that sees a
// latch one frame late draws the same angle as the one before.
//
// Course up has three sources in turn: the active navigation's track (or
// the trolling motor's autopilot heading), the angle last used while
// navigating (the chart does not swing back to north when a route ends),
// and before any navigation the heading taken once at start-up, replaced by
// the live heading only while the boat makes way (above 2.16 km/h), so a
// boat lying at anchor does not spin its chart with the wind.
#include "chart/t_chart_orient.h"

#include <math.h>

#include <atomic>

#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

FOURCHARID fcidOf(const char* s) {
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

std::atomic<bool> s_bNavigationHappen{false};
std::atomic<S32> s_s32ChartOrientationAngle{0};
std::atomic<bool> s_bInstaneousHeading{false};
std::atomic<float> s_fInstaneousHeading{0.0f};
std::atomic<bool> s_bGrabInstaneousHeading{false};
std::atomic<float> s_fGrabInstaneousHeading{0.0f};
// Current, previous and the one before: the chart task's alone.
S32 s32LastSpeedRange[3] = {0, 0, 0};

constexpr double PI = 3.14159265358979323846;
constexpr double MPS_TO_MPH = 2.2369362920544025;

bool bFloat(const char* id, float* p, bool bNeedValid = true) {
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(fcidOf(id), p, &bValid, nullptr)) return false;
  return !bNeedValid || bValid;
}

bool bU32(const char* id, U32* p) { return H_DATABASE_bFetchU32(fcidOf(id), p, nullptr, nullptr) != FALSE; }

S32 nRound(double d) { return (S32)lround(d); }

// The angle between two headings truncated to whole degrees, 0..180.
S32 nAngleApart(float a, float b) {
  S32 d = ((S32)a - (S32)b) % 360;
  if (d < 0) d += 360;
  return d < 360 - d ? d : 360 - d;
}

}  // namespace

S32 T_CHART_s32GetChartOrientationAngle(BOOLEAN bCursorActive) {
  U32 u32Scor = 0;
  const bool bScor = bU32("SCOR", &u32Scor);
  float f = 0;
  if (bCursorActive && bFloat("ICHH", &f, false)) return nRound(f);

  bool bFollowing = false;
  U32 u32Glah = 0;
  BOOLEAN bGlno = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("GLNO"), &bGlno, nullptr, nullptr) && bGlno) {
    U32 u32Mode = 0;
    if (bU32("GLMD", &u32Mode)) bFollowing = u32Mode == 1 || u32Mode == 2 || u32Mode == 9;
  } else {
    bU32("GLAH", &u32Glah);
  }
  U32 u32Nip = 0;
  bU32("INIP", &u32Nip);
  if (!s_bNavigationHappen && (u32Nip != 0 || bFollowing || u32Glah != 0)) s_bNavigationHappen = true;
  if (!bScor) return 0;

  if (u32Scor == 1) {
    if (bFloat("IHDC", &f) || bFloat("IHDG", &f)) return nRound(f);
    return 0;
  }
  if (u32Scor != 2) return 0;

  if (u32Nip != 0 || bFollowing) {
    S32 a = 0;
    if (u32Glah == 0) {
      float fTrack = 0;
      a = bFloat("TRKQ", &fTrack, false) ? nRound(fTrack) : 0;
    } else {
      a = (S32)u32Glah - 1;
    }
    s_s32ChartOrientationAngle = a;
    return a;
  }
  if (u32Glah != 0) {
    s_s32ChartOrientationAngle = (S32)u32Glah - 1;
    return (S32)u32Glah - 1;
  }
  if (s_bNavigationHappen) return s_s32ChartOrientationAngle;

  float fHdg = 0;
  const bool bHdg = bFloat("IHDG", &fHdg);
  if (!s_bInstaneousHeading && bHdg && (fHdg <= -0.05f || fHdg >= 0.05f)) {
    float fHdc = 0;
    s_fInstaneousHeading = bFloat("IHDC", &fHdc, false) ? fHdc : fHdg;
    s_bInstaneousHeading = true;
  }
  const S32 nFallback = nRound(s_bGrabInstaneousHeading ? s_fGrabInstaneousHeading.load() : s_fInstaneousHeading.load());
  float fSog = 0;
  if (bFloat("ISOG", &fSog) && (double)fSog * 3.6 > CHART_COURSE_UP_MIN_KPH && bHdg) return nRound(fHdg);
  return nFallback;
}

BOOLEAN T_CHART_bGetVesselOffsetAngle(BOOLEAN bCourseUp, float fBoatHeading, BOOLEAN bLeftPane,
                                      float* fVesselOffsetAngle) {
  if (bCourseUp || fVesselOffsetAngle == nullptr) return FALSE;
  const char* idL = bLeftPane ? "OLLC" : "OMLC";
  const char* idP = bLeftPane ? "OLPC" : "OMPC";
  const char* idC = bLeftPane ? "OLCC" : "OMCC";
  float fL = CHART_OFFSET_NO_DIRECTION, fP = 0;
  bFloat(idL, &fL, false);
  if (fL > -360.0f) {
    bFloat(idP, &fP, false);
    if (nAngleApart(fP, fBoatHeading) < 15 && nAngleApart(fL, fBoatHeading) < 15) {
      S32 n = 0;
      H_DATABASE_bFetchS32(fcidOf(idC), &n, nullptr, nullptr);
      n++;
      H_DATABASE_bUpdateEverythingS32(fcidOf(idC), n, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      if (n < CHART_OFFSET_HOLD_FRAMES || nAngleApart(fL, fBoatHeading) == 0) {
        *fVesselOffsetAngle = fL;
        return TRUE;
      }
    }
  }
  *fVesselOffsetAngle = fBoatHeading;
  H_DATABASE_bUpdateEverythingS32(fcidOf(idC), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  return TRUE;
}

BOOLEAN T_CHART_bGetVesselOffsetPixelDistance(NAV_VIEW_INFO* pNVI, float* fOffsetPixelX, float* fOffsetPixelY,
                                              BOOLEAN bLeftPane) {
  if (pNVI == nullptr || fOffsetPixelX == nullptr || fOffsetPixelY == nullptr) return FALSE;
  if (pNVI->nWindowWidth < 1 || pNVI->nWindowHeight < 1) return FALSE;
  U32 u32Svos = 0;
  float fSnos = 0, fSog = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SVOS"), &u32Svos, &bValid, nullptr) || !bValid) return FALSE;
  if (!bFloat("SNOS", &fSnos) || !bFloat("ISOG", &fSog) || u32Svos != 1) return FALSE;

  bool bOn = fSog >= fSnos;
  if (!bOn) {
    float fX = 0, fY = 0;
    bFloat(bLeftPane ? "OSXL" : "OSXS", &fX, false);
    bFloat(bLeftPane ? "OSYL" : "OSYS", &fY, false);
    bOn = (fX != 0.0f || fY != 0.0f) && (double)(fSnos - fSog) * MPS_TO_MPH < 1.0;
  }
  const double X = bOn ? (double)(pNVI->nWindowWidth / 3) : 0.0;
  const double Y = bOn ? (double)((pNVI->nWindowHeight - 105) / 3) : 0.0;

  double a = (double)pNVI->nChartRotation - (double)pNVI->fBoatHeading + 90.0;
  while (a < 0.0) a += 360.0;
  while (a > 360.0) a -= 360.0;
  const double g = atan((double)pNVI->nWindowHeight / (double)pNVI->nWindowWidth) * 180.0 / PI;
  const auto tand = [](double deg) { return tan(deg * PI / 180.0); };
  double t = 0, u = 0;
  if (a < g) {
    t = X, u = X * tand(a);
  } else if (a <= 90.0) {
    t = Y * tand(90.0 - a), u = Y;
  } else if (a < 180.0 - g) {
    t = -Y * tand(a - 90.0), u = Y;
  } else if (a <= 180.0) {
    t = -X, u = X * tand(180.0 - a);
  } else if (a < 180.0 + g) {
    t = -X, u = -X * tand(a - 180.0);
  } else if (a <= 270.0) {
    t = -Y * tand(270.0 - a), u = -Y;
  } else if (a < 360.0 - g) {
    t = Y * tand(a - 270.0), u = -Y;
  } else {
    t = X, u = -X * tand(360.0 - a);
  }
  const double r = -(double)pNVI->nChartRotation * PI / 180.0;
  *fOffsetPixelX = (float)(t * cos(r) - u * sin(r));
  *fOffsetPixelY = (float)(t * sin(r) + u * cos(r));
  return TRUE;
}

S32 T_CHART_s32GetSpeedRange(float fSpeedOverGroundMPH) {
  if (fSpeedOverGroundMPH < 6.0f) return 0;
  if (fSpeedOverGroundMPH <= 20.0f) return 1;
  if (fSpeedOverGroundMPH <= 49.0f) return 2;
  return 3;
}

namespace {

S32 nCurrentSpeedRange(void) {
  float fSog = 0;
  if (!bFloat("ISOG", &fSog)) return 0;
  return T_CHART_s32GetSpeedRange((float)dGenericConvert((double)fSog * 3.6, U_KPH, U_MPH));
}

}  // namespace

S32 T_CHART_s32GetAutoZoomScale(void) {
  static const S32 an[4] = {0, CHART_AUTO_ZOOM_SCALE_1, CHART_AUTO_ZOOM_SCALE_2, CHART_AUTO_ZOOM_SCALE_3};
  return an[nCurrentSpeedRange()];
}

BOOLEAN T_CHART_bCrossSpeedRange(void) {
  BOOLEAN bAuto = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SAZM"), &bAuto, nullptr, nullptr) || !bAuto) return FALSE;
  const S32 r = nCurrentSpeedRange();
  S32* h = s32LastSpeedRange;
  if (r == h[0] && h[0] == h[1] && (h[0] - h[2] == 1 || h[2] - h[0] == 1)) {
    h[2] = h[0];
    h[1] = h[0];
    h[0] = r;
    return TRUE;
  }
  h[2] = h[1];
  h[1] = h[0];
  h[0] = r;
  return FALSE;
}

S32 T_CHART_s32AutoRangeScale(S32 nWidth, S32 nHeight, U32 dx, U32 dy) {
  if (dx < 1) dx = 1;
  if (dy < 1) dy = 1;
  const auto halvings = [](U32 v) {
    S32 n = 0;
    while (v != 0) {
      v >>= 1;
      n++;
    }
    return n;
  };
  const U32 qx = (U32)((U32)nWidth * (1u << 20) / dx) / 2;
  const U32 qy = (U32)((U32)(nHeight > 0 ? nHeight : 0) * (1u << 20) / dy) / 2;
  const S32 nx = halvings(qx), ny = halvings(qy);
  S32 s = 32 - ny > 32 - nx ? 32 - ny : 32 - nx;
  if (s > 24) return 25;
  if (s < 10) return 10;
  if (s <= 18) return s + 1;
  return s;
}

void T_CHART_vGrabInstantaneousHeading(BOOLEAN bGrab, float fHeading) {
  s_fGrabInstaneousHeading = fHeading;
  s_bGrabInstaneousHeading = bGrab != FALSE;
}

void T_CHART_vResetOrientation(void) {
  s_bNavigationHappen = false;
  s_s32ChartOrientationAngle = 0;
  s_bInstaneousHeading = false;
  s_fInstaneousHeading = 0.0f;
  s_bGrabInstaneousHeading = false;
  s_fGrabInstaneousHeading = 0.0f;
  for (S32& r : s32LastSpeedRange) r = 0;
}
