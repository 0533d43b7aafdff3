// The navigation readout boxes, drawn with the info task's boxes as the trip
// log's box is: one bar, the first item over the second. The navigation
// items they show are written by the engine once it runs; until then a box
// whose first item does not exist draws nothing.
#include "overlay/t_nav_ibrf.h"

#include "graphics/g_fonts.h"
#include "system/h_database.h"
#include "ui/t_info_box.h"

namespace {

constexpr S32 BAR_WIDTH = 158;
constexpr S32 BAR_HEIGHT = 101;
constexpr S32 ROW_HEIGHT = 50;

void vTwoRows(BITMAP* pBitmap, const POINT* ppt, FOURCHARID top, FOURCHARID bottom, U32 nLang) {
  if (pBitmap == nullptr || ppt == nullptr || !H_DATABASE_bFetch(top, nullptr, nullptr, nullptr)) return;
  const S32 x = ppt->x, y = ppt->y;
  T_INFO_vDrawInfoBar(pBitmap, BAR_WIDTH, BAR_HEIGHT, x, y, IBS_SEMITRANSPARENT_WHITE_BAR);
  T_INFO_nDrawInfoBox(pBitmap, BAR_WIDTH - 3, ROW_HEIGHT, x, y + ROW_HEIGHT + 1, top, f15x21_font_def_ptr,
                      std_16x17_font_def_ptr, IBS_NONE, INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK, nLang);
  if (bottom != 0)
    T_INFO_nDrawInfoBox(pBitmap, BAR_WIDTH - 3, ROW_HEIGHT, x, y, bottom, f15x21_font_def_ptr,
                        std_16x17_font_def_ptr, IBS_NONE, INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK, nLang);
}

}  // namespace

// Latitude and longitude in degrees, written in the user's position format.
// The readout's large font holds Latin letters only: the hemisphere reads
// N, S, E or W in every language.
void IBRF_vRenderPositionInfoBox(BITMAP* b, POINT* p, U32, U32) { vTwoRows(b, p, FCID("ILTD"), FCID("ILND"), 0); }
void IBRF_vRenderTimeDateInfoBox(BITMAP* b, POINT* p, U32, U32 l) { vTwoRows(b, p, FCID("IDTM"), FCID("IDTM"), l); }
void IBRF_vRenderTimeOnlyInfoBox(BITMAP* b, POINT* p, U32, U32 l) { vTwoRows(b, p, FCID("IDTM"), 0, l); }
void IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox(BITMAP* b, POINT* p, U32, U32 l) {
  vTwoRows(b, p, FCID("IXTE"), FCID("IDTG"), l);
}
void IBRF_vRenderTimeToGoOverSpeedInfoBox(BITMAP* b, POINT* p, U32, U32 l) {
  vTwoRows(b, p, FCID("ITTG"), FCID("ISOG"), l);
}
void IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox(BITMAP* b, POINT* p, U32, U32 l) {
  vTwoRows(b, p, FCID("IDST"), FCID("IETM"), l);
}
void IBRF_vRenderDistanceToGoOverTimeToGoInfoBox(BITMAP* b, POINT* p, U32, U32 l) {
  vTwoRows(b, p, FCID("IDTG"), FCID("ITTG"), l);
}
void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox(BITMAP* b, POINT* p, U32, U32 l) {
  vTwoRows(b, p, FCID("IDTG"), FCID("IETA"), l);
}
void IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox(BITMAP* b, POINT* p, U32, U32 l) {
  vTwoRows(b, p, FCID("IDTF"), FCID("ITTF"), l);
}
void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox(BITMAP* b, POINT* p, U32, U32 l) {
  vTwoRows(b, p, FCID("IDTF"), FCID("IETF"), l);
}
void IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox(BITMAP* b, POINT* p, U32, U32 l) {
  vTwoRows(b, p, FCID("ICMG"), FCID("ISMG"), l);
}
void IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox(BITMAP* b, POINT* p, U32, U32 l) {
  vTwoRows(b, p, FCID("IHDG"), FCID("ICMG"), l);
}

BOOLEAN T_NAV_INFO_bHandleKeys(const void*) { return FALSE; }

void T_NAV_INFO_vReset(void) {}
