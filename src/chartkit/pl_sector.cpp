// Light sectors: the arc of each sector light of a group in the light's
// colour (dotted grey for obscured and faint lights), with its two limit
// lines, and a circle for a light shown all round.
//
// Sector limits are bearings from seaward toward the light, so each limit
// is drawn on the opposite bearing: the screen angle of bearing s is
// -90 - s degrees, turned with the chart. A sector runs clockwise from its
// first limit to its second, past 360 when the first is the greater.
// Limits outside 0 .. 360 are drawn as the arithmetic gives; nothing is
// indexed by them, and the raster library clips what falls outside.
#include <math.h>

#include "chartkit/gr_arc.h"
#include "chartkit/gr_line.h"
#include "chartkit/pl_navaid.h"

namespace {

constexpr double DEG_TO_RAD = 0.017453292522222223;
constexpr double HALF_TURN = 3.14159265359;
constexpr double FULL_TURN = 6.28318530718;

bool bSectorSet(const SECTOR_DATA& s) { return s.fSectr1 != PL_SECTOR_UNSET && s.fSectr2 != PL_SECTOR_UNSET; }

// Strictly inside the sector a .. b (clockwise): a limit on the border is
// outside.
bool bInside(double a, double b, double v) { return a <= b ? (v > a && v < b) : (v > a || v < b); }

double dWidth(const SECTOR_DATA& s) { return s.fSectr2 - s.fSectr1 + (s.fSectr1 > s.fSectr2 ? 360.0 : 0.0); }

bool bDisjoint(const SECTOR_DATA& p, const SECTOR_DATA& q) {
  return !bInside(q.fSectr1, q.fSectr2, p.fSectr1) && !bInside(q.fSectr1, q.fSectr2, p.fSectr2) &&
         !bInside(p.fSectr1, p.fSectr2, q.fSectr1) && !bInside(p.fSectr1, p.fSectr2, q.fSectr2);
}

// The kit colour of a sector by the light's first colour.
SINT nSectorColour(U32 colour) {
  switch (colour) {
    case 1: return 11;
    case 3: return 9;
    case 4: return 10;
    case 6: return 11;
    default: return 13;
  }
}

}  // namespace

SINT pl_nSectorRadius(const LIGHT_GROUPDATA* pLights, SINT i) {
  const SECTOR_DATA& s = pLights->sSectorData[i];
  if (!bSectorSet(s) || s.fSectr1 == s.fSectr2) return PL_SECTOR_RADIUS_ALL_ROUND;
  const SINT last = pLights->iIndex < PL_GROUP_MEMBERS ? pLights->iIndex : PL_GROUP_MEMBERS - 1;
  for (SINT j = 0; j <= last; j++) {
    const SECTOR_DATA& t = pLights->sSectorData[j];
    if (j == i || !bSectorSet(t) || bDisjoint(s, t)) continue;
    if (dWidth(s) < dWidth(t)) return PL_SECTOR_RADIUS_INNER;
  }
  return PL_SECTOR_RADIUS;
}

void plr_DrawOrientedBeam(GR_CONTEXT* pGC, SINT x, SINT y, double dAngle) {
  gr_SetDrawingTool(pGC, STD_PEN);
  gr_SetColor(pGC, 8);
  gr_SetPatternType(pGC, 0);
  gr_SetPatternIndex(pGC, 4);
  gr_SetPatternStatus(pGC, TRUE);
  gr_ResetPattern(pGC);
  gr_SetAbsPenPos(pGC, x, y);
  gr_SetRelPenPos(pGC, (SINT)(PL_SECTOR_BEAM_GAP * cos(dAngle)), (SINT)(PL_SECTOR_BEAM_GAP * sin(dAngle)));
  gr_DrawRelLine(pGC, (SINT)(PL_SECTOR_BEAM_LENGTH * cos(dAngle)), (SINT)(PL_SECTOR_BEAM_LENGTH * sin(dAngle)));
  gr_SetPatternStatus(pGC, FALSE);
}

void pl_DrawLightSectors(GR_CONTEXT* pGC, const LIGHT_GROUPDATA* pLights, SINT x, SINT y, double dRotation) {
  const SINT last = pLights->iIndex < PL_GROUP_MEMBERS ? pLights->iIndex : PL_GROUP_MEMBERS - 1;
  for (SINT i = 0; i <= last; i++) {
    const SECTOR_DATA& s = pLights->sSectorData[i];
    if (!s.bIsSectorPresent) continue;
    const LIGHT_DATA& d = pLights->sLightData[i];
    const U32 vis = d.ulLitvis[0];
    if (vis == 3 || vis == 7 || vis == 8) {
      // Faint, obscured and partially obscured: thin grey dots.
      gr_SetColor(pGC, 8);
      gr_SetDrawingTool(pGC, BRUSH);
      gr_SetPixelSize(pGC, 1);
      gr_SetPatternType(pGC, 0);
      gr_SetPatternIndex(pGC, 2);
      gr_SetPatternStatus(pGC, TRUE);
      gr_ResetPattern(pGC);
    } else {
      gr_SetDrawingTool(pGC, BRUSH);
      gr_SetPixelSize(pGC, 2);
      gr_SetPatternStatus(pGC, FALSE);
      gr_SetColor(pGC, nSectorColour(d.ulColour[0]));
    }
    const SINT radius = pl_nSectorRadius(pLights, i);
    if (radius == PL_SECTOR_RADIUS_ALL_ROUND) {
      gr_SetAbsPenPos(pGC, x, y);
      gr_DrawArc(pGC, 0, 0, 0.0, HALF_TURN, radius);
      gr_SetAbsPenPos(pGC, x, y);
      gr_DrawArc(pGC, 0, 0, HALF_TURN, FULL_TURN, radius);
    } else {
      const double a1 = dRotation + (-90.0 - s.fSectr1) * DEG_TO_RAD;
      const double a2 = dRotation + (-90.0 - s.fSectr2) * DEG_TO_RAD;
      gr_SetAbsPenPos(pGC, x, y);
      gr_DrawArc(pGC, 0, 0, a2, a1, radius);
      plr_DrawOrientedBeam(pGC, x, y, a2);
      plr_DrawOrientedBeam(pGC, x, y, a1);
    }
    gr_SetDrawingTool(pGC, STD_PEN);
    gr_SetPatternStatus(pGC, FALSE);
  }
}
