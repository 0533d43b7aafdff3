// The navigation readout boxes, drawn with the info task's boxes as the trip
// log's box is: one bar, the first item over the second. The navigation
// items they show are written by the engine once it runs; until then a box
// whose first item does not exist draws nothing.
#include "overlay/t_nav_ibrf.h"

#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "nav/u_nav.h"
#include "system/h_database.h"
#include "ui/t_info.h"
#include "ui/t_info_box.h"
#include "ui/t_info_draw.h"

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

// Latitude over longitude in the user's position format, each centred in the
// bar in the small font: the longest formats (degrees, minutes and seconds
// with the hemisphere) fill about 140 of the bar's 158 pixels. A value that
// is not valid blinks; in the off phase nothing from it downward is drawn.
void IBRF_vRenderPositionInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  if (pBitmap == nullptr || ppt == nullptr || !H_DATABASE_bFetch(FCID("ILTD"), nullptr, nullptr, nullptr)) return;
  const S32 x = ppt->x, y = ppt->y;
  T_INFO_vDrawInfoBar(pBitmap, BAR_WIDTH, BAR_HEIGHT, x, y,
                      (T_INFO_bIsRadarInfoView() || T_INFO_bIsMssView()) ? IBS_ALWAYS_BLACK_BAR
                                                                         : IBS_SEMITRANSPARENT_WHITE_BAR);
  const FONT_DEF* pFont = std_11x14_font_def_ptr;
  if (pFont == nullptr) return;
  S32 s32Format = 0;
  H_DATABASE_bFetchS32(FCID("SIPF"), &s32Format, nullptr, nullptr);
  const U32 u32Color = (T_INFO_bIsRadarInfoView() || T_INFO_bIsMssView()) ? t_info_draw::COLOR_WHITE : t_info_draw::COLOR_INFO_TEXT;
  const struct {
    FOURCHARID fcid;
    DATA_TYPE eType;
    S32 y;
  } rows[] = {{FCID("ILTD"), D_POSITION_LAT, y + 54}, {FCID("ILND"), D_POSITION_LON, y + 46 - (S32)pFont->u32Height}};
  for (const auto& row : rows) {
    float fDegrees = 0;
    BOOLEAN bValid = FALSE;
    if (!H_DATABASE_bFetchFloat(row.fcid, &fDegrees, &bValid, nullptr)) return;
    if (!bValid && !T_INFO_bBlinkState()) return;
    char acText[U_NAV_POSITION_TEXT_SIZE] = {};
    U_NAV_vFormatPosition(row.eType, fDegrees, acText, (NAV_FORMAT_ENUM)s32Format, nLang, IPS_SPACE);
    const S32 w = (S32)G_STRING_u32GetWidth(pFont, acText);
    t_info_draw::vPutText(pBitmap, u32Color, x + (BAR_WIDTH - w) / 2, row.y, pFont, acText);
  }
}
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
