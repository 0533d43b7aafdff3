// The dial gauge: see gauge_dial.h. Property tables are the views' own
// constant data; a grid count or major step of 0 draws nothing rather than
// dividing by it.
#include "nmea/gauge_dial.h"

#include <cmath>
#include <cstdio>

#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "nmea/nmea2k_data.h"

namespace {

// Turns property entries into gauge pictures: a value becomes an angle through the entry's range,
// and an angle becomes a picture turn or a text position. Initialize must come first, since the
// drawing methods return at once while the table pointer is null. Marks and numbers share the same
// line angles, so they stay aligned. The table belongs to the caller, but DrawFixedPointer and
// SetSourceFromCSV write to it.
constexpr U32 FONT_STYLE = 2;
constexpr S32 SCREEN_H = 600;
constexpr double DEG = M_PI / 180.0;

float fLineAngle(const GAUGEPROPERTY& g, U32 i) {
  return g.mark.fStartAngle + static_cast<float>(i) * (g.mark.fTotalAngle / static_cast<float>(g.mark.u32TotalGrid));
}

// A line's offset from the start of the scale; a major line at a full turn
// or beyond would sit on line 0 of a closed ring.
bool bBeforeFullTurn(const GAUGEPROPERTY& g, U32 i) {
  return static_cast<float>(i) * g.mark.fTotalAngle / static_cast<float>(g.mark.u32TotalGrid) < 360.0f;
}

// A step of 0 makes every line major and is tested first, so the modulo never divides by 0.
bool bMajor(const GAUGEPROPERTY& g, U32 i) { return g.mark.u32MinorGrid == 0 || i % g.mark.u32MinorGrid == 0; }

POINT ptCentre(const GAUGEPROPERTY& g) { return {g.radius.CirclePoint.x, SCREEN_H - g.radius.CirclePoint.y}; }

}  // namespace

CDigitalGauge::~CDigitalGauge() {
  m_pGaugeProgertyArray = nullptr;
  m_u32TotalCount = 0;
  m_bCreated = FALSE;
}

// Keeps only the pointer, so the table must outlive the gauge and be writable. A null table leaves
// an earlier one in use.
void CDigitalGauge::Initialize(GAUGEPROPERTY* pGaugeArray, U32 u32Count) {
  if (pGaugeArray == nullptr) return;
  m_pGaugeProgertyArray = pGaugeArray;
  m_u32TotalCount = u32Count;
  m_bCreated = TRUE;
}

double CDigitalGauge::dTurn(const GAUGEPROPERTY& g, float fAngle) {
  return 5.0 * M_PI / 2.0 + static_cast<double>(g.mark.s32RotationDirection) * static_cast<double>(fAngle) * DEG;
}

float CDigitalGauge::fValueAngle(const GAUGEPROPERTY& g, float fValue) {
  const S32 lo = g.range.s32MinTrueValue, hi = g.range.s32MaxTrueValue;
  // An empty range, such as 0 to 0 when SetSourceFromCSV gets no limits, leaves the needle at the
  // start instead of dividing by 0.
  if (lo == hi) return 0.0f;
  const float flo = static_cast<float>(lo), fhi = static_cast<float>(hi);
  const float fmin = flo < fhi ? flo : fhi, fmax = flo < fhi ? fhi : flo;
  float v = fValue;
  if (!(v >= fmin)) v = fmin;  // NaN goes to the bottom of the scale too
  if (v > fmax) v = fmax;
  // The clamp used the sorted ends, this uses the unsorted ones, so a reversed scale works: 100 to
  // 0 over 270 degrees turns 25 into (25 - 100) x 270 / (0 - 100) = 202.5.
  return (v - flo) * g.mark.fTotalAngle / (fhi - flo);
}

void CDigitalGauge::DrawMark(BITMAP* pBitmap, U32 u32Index) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount) return;
  const GAUGEPROPERTY& g = m_pGaugeProgertyArray[u32Index];
  if (g.mark.u32TotalGrid == 0) return;
  const POINT centre = ptCentre(g);
  for (U32 i = g.mark.u32FirstGridNum; i <= g.mark.u32LastGridNum; ++i) {
    const IMAGE32* pImage = nullptr;
    S32 s32Radius = 0;
    // Only major lines are held back at a full turn; a minor line is drawn wherever it falls.
    if (!bMajor(g, i)) {
      pImage = g.pointer.Image32Minor;
      s32Radius = g.moreinfo.s32MinorTickRadius;
    } else if (bBeforeFullTurn(g, i)) {
      pImage = g.pointer.Image32Major;
      s32Radius = g.moreinfo.s32MajorTickRadius;
    }
    if (pImage != nullptr) {
      // A height of 20 and a radius of 150 give 15 - 150 = -135: the rotation point lies outside
      // the picture, which holds the mark off the centre.
      const POINT rc{pImage->s32Width / 2, static_cast<S32>(std::floor(0.75 * pImage->s32Height)) - s32Radius};
      G_IMAGE32_vPutRotated(pBitmap, pImage, &centre, &rc, dTurn(g, fLineAngle(g, i)));
    }
    // With a last line of 0xFFFFFFFF the counter would wrap to 0 and the loop would never end.
    if (i == 0xFFFFFFFFu) break;
  }
}

void CDigitalGauge::DrawText(BITMAP* pBitmap, U32 u32Index) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount) return;
  const GAUGEPROPERTY& g = m_pGaugeProgertyArray[u32Index];
  if (g.mark.u32TotalGrid == 0) return;
  const POINT centre = ptCentre(g);
  const U32 h = g.text.u32FontSize;
  const COLOR colour = gCOLOR_pcolColorTable[32];
  const double R = static_cast<double>(g.radius.u32TextRadius);
  const S32 d = g.mark.s32RotationDirection;
  for (U32 i = g.mark.u32FirstGridNum; i <= g.mark.u32LastGridNum; ++i) {
    if (bMajor(g, i) && bBeforeFullTurn(g, i)) {
      const U32 span = static_cast<U32>(g.range.s32MaxScaleValue - g.range.s32MinScaleValue);
      const S32 value = g.range.s32MinScaleValue + static_cast<S32>(i * span / g.mark.u32TotalGrid);
      char s[16];
      std::snprintf(s, sizeof s, "%d", static_cast<int>(value));
      const float a = fLineAngle(g, i);
      const POINT pt{centre.x - static_cast<S32>(std::cos(a * DEG) * R),
                     centre.y - d * static_cast<S32>(std::sin(a * DEG) * R)};
      const U32 w = G_TRUETYPE_u32GetWidth(s, h, FONT_STYLE);
      // Upright text is shifted by half its size to centre it on the point; turned text passes
      // that half size as its rotation point and takes the mark's own turn.
      if (!g.text.bRotation) {
        const POINT at{pt.x - static_cast<S32>(w / 2), pt.y - static_cast<S32>(h / 2)};
        G_TRUETYPE_vPut(pBitmap, s, &at, colour, h, FONT_STYLE);
      } else {
        const POINT rc{static_cast<S32>(w / 2), static_cast<S32>(h / 2)};
        G_TRUETYPE_vPutRotated(pBitmap, s, &pt, &rc, dTurn(g, a), colour, h, FONT_STYLE);
      }
    }
    if (i == 0xFFFFFFFFu) break;
  }
}

void CDigitalGauge::DrawOnlyFloatPointer(BITMAP* pBitmap, const IMAGE32* pImage32, U32 u32Index, float fValue) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount || pImage32 == nullptr) return;
  const GAUGEPROPERTY& g = m_pGaugeProgertyArray[u32Index];
  const POINT centre = ptCentre(g);
  const POINT rc{pImage32->s32Width / 2, 0};
  G_IMAGE32_vPutRotated(pBitmap, pImage32, &centre, &rc, dTurn(g, g.mark.fStartAngle + fValueAngle(g, fValue)));
}

void CDigitalGauge::DrawOnlyFloatPointer(BITMAP* pBitmap, const IMAGE32* pImage32, S32 s32Radius, U32 u32Index,
                                         float fValue) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount || pImage32 == nullptr) return;
  const GAUGEPROPERTY& g = m_pGaugeProgertyArray[u32Index];
  const POINT centre = ptCentre(g);
  const POINT rc{pImage32->s32Width / 2, -s32Radius};
  G_IMAGE32_vPutRotated(pBitmap, pImage32, &centre, &rc, dTurn(g, g.mark.fStartAngle + fValueAngle(g, fValue)));
}

void CDigitalGauge::DrawFloatPointer(BITMAP* pBitmap, U32 u32Index, float fValue) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount) return;
  // The needle goes first, so marks and numbers lie over it; without a needle picture they are
  // still drawn.
  DrawOnlyFloatPointer(pBitmap, m_pGaugeProgertyArray[u32Index].pointer.Image32Pointer, u32Index, fValue);
  DrawMark(pBitmap, u32Index);
  DrawText(pBitmap, u32Index);
}

void CDigitalGauge::DrawFixedPointer(BITMAP* pBitmap, U32 u32Index, float fValue) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount) return;
  GAUGEPROPERTY& g = m_pGaugeProgertyArray[u32Index];
  S32 w = 0;
  if (g.pointer.Image32Pointer != nullptr)
    w = g.pointer.Image32Pointer->s32Width;
  else if (g.pointer.Image24Pointer != nullptr)
    w = g.pointer.Image24Pointer->s32Width;
  const POINT at{g.radius.CirclePoint.x - w / 2,
                 SCREEN_H - static_cast<S32>(g.radius.u32PointerRadius) - g.radius.CirclePoint.y};
  const float b = fValueAngle(g, fValue);
  const float fSaved = g.mark.fStartAngle;
  // The scale turns back by the value's angle: start 90 becomes 60 for an angle of 30, and 90 +
  // 360 - 120 = 330 for 120. DrawMark and DrawText read the start angle from the entry, so it is
  // changed there and must be restored before the method returns.
  g.mark.fStartAngle = b < fSaved ? fSaved - b : fSaved + 360.0f - b;
  DrawMark(pBitmap, u32Index);
  DrawText(pBitmap, u32Index);
  g.mark.fStartAngle = fSaved;
  if (g.pointer.Image24Pointer != nullptr) G_IMAGE_vPut(pBitmap, g.pointer.Image24Pointer, &at);
  if (g.pointer.Image32Pointer != nullptr) G_IMAGE32_vPut(pBitmap, g.pointer.Image32Pointer, &at);
}

void CDigitalGauge::DrawDynamicFill(BITMAP* pBitmap, const IMAGE32* pImageFill, U32 u32Index,
                                    float fValueFromReadout) {
  if (m_pGaugeProgertyArray == nullptr || u32Index >= m_u32TotalCount || pImageFill == nullptr) return;
  const GAUGEPROPERTY& g = m_pGaugeProgertyArray[u32Index];
  // Only a fill start above 0 replaces the scale's start; the end is still measured from the
  // scale's start.
  const float fStart = g.moreinfo.fFillStartAngle > 0.0f ? g.moreinfo.fFillStartAngle : g.mark.fStartAngle;
  const float fEnd = g.mark.fStartAngle + fValueAngle(g, fValueFromReadout);
  const S32 r = pImageFill->s32Width / 2;
  POINT centre = ptCentre(g);
  const POINT ll{centre.x - r, centre.y + r - pImageFill->s32Height};
  G_IMAGE32_vPutCondition(pBitmap, pImageFill, &ll, static_cast<U32>(r), fStart, fEnd, &centre,
                          g.mark.s32RotationDirection);
}

void CDigitalGauge::SetSourceFromCSV(DATA_ID dataid, U32 index) {
  if (m_pGaugeProgertyArray == nullptr || index >= m_u32TotalCount) return;
  GAUGEPROPERTY& g = m_pGaugeProgertyArray[index];
  S32 s32Max = 0, s32Min = 0;
  CNMEA2kData* p = CNMEA2kData::pGetInstance();
  if (p == nullptr || !p->bGetMax(dataid, &s32Max)) s32Max = 0;
  if (p == nullptr || !p->bGetMin(dataid, &s32Min)) s32Min = 0;
  // Scale and true limits are set alike, so numbers and needle agree. A limit that cannot be read
  // counts as 0.
  g.range.s32MaxScaleValue = g.range.s32MaxTrueValue = s32Max;
  g.range.s32MinScaleValue = g.range.s32MinTrueValue = s32Min;
}
