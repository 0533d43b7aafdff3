// The digital readout window: see gauge_readout.h. Values arrive already in
// the user's unit; only their text is made here. Layout tables are the
// views' own constant data; an index below the table's count is trusted, as
// the views pass their own slot numbers.
#include "nmea/gauge_readout.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/g_buffers.h"
#include "graphics/g_truetype.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_data.h"
#include "nmea/gauge_memo.h"
#include "nmea/gui.h"
#include "nmea/t_ethbcast.h"
#include "system/h_database.h"

namespace {

// Writes titles, units and values at the places a layout table gives, and turns raw data into the
// text to show. A value passes through FormatValue, whose result selects the drawing method;
// CalcFontSize then shrinks the font where the text must fit, and vPlace draws it as a kept step.
// Fitted sizes are stored in the layout entries themselves and stay until RecalcTUVFontSizeEnable
// clears them. Initiaze must run before the table-driven methods, which otherwise draw nothing.
// The screen bitmap and the morning or afternoon state are shared by all windows.
constexpr U32 FONT_STYLE = 2;
constexpr S32 SCREEN_H = 600;
constexpr S32 SCREEN_PIXELS = 800 * 600;

U32 u32Width(const char* p, U32 h) { return G_TRUETYPE_u32GetWidth(p, h, FONT_STYLE); }
// Text drawn with fixed number widths must be measured with this one and other text with u32Width,
// or justified text would land beside its place.
U32 u32WidthFixed(const char* p, U32 h) { return G_TRUETYPE_u32GetWidthNumWidthFixed(p, h, FONT_STYLE); }

// Gives the left edge of a text w wide: for x = 400 and w = 51, right gives 349, centre 400 - 25 =
// 375, and any other setting 400.
S32 s32Start(U32 x, FONT_JUSTFIED j, U32 w) {
  switch (j) {
    case RIGHT_JUSTFIED:
      return static_cast<S32>(x) - static_cast<S32>(w);
    case CENTER_JUSTFIED:
      return static_cast<S32>(x) - static_cast<S32>(w / 2);
    default:
      return static_cast<S32>(x);
  }
}

// Kept as a step (gauge_memo.h): the same text at the same place over the
// same pixels is copied in, not drawn again.
void vPlace(BITMAP* pBitmap, const char* pText, U32 x, U32 y, FONT_JUSTFIED j, COLOR c, U32 h, bool bFixed) {
  CGaugeKey key(GAUGE_MEMO_TEXT);
  // Whatever changes the pixels must be in the key, the current font map included, or an old
  // picture would be copied in. The width is left out because it follows from the text, the size
  // and bFixed.
  key.AddText(pText).Add(x).Add(y).Add(j).Add(c).Add(h).Add(bFixed).Add(G_TRUETYPE_nCurrentMap());
  GAUGE_MEMO_vDraw(pBitmap, key, [&](BITMAP* p) {
    // Measured inside the step, so a copied-in text costs no measuring either.
    const U32 w = bFixed ? u32WidthFixed(pText, h) : u32Width(pText, h);
    const POINT at{s32Start(x, j, w), SCREEN_H - static_cast<S32>(y)};
    if (bFixed)
      G_TRUETYPE_vPutNumWidthFixed(p, pText, &at, c, h, FONT_STYLE);
    else
      G_TRUETYPE_vPut(p, pText, &at, c, h, FONT_STYLE);
  });
}

U32 u32Language(void) {
  const int n = nCurrentLanguage();
  // A language number outside the table falls back to entry 0.
  return n >= 0 && n < NUM_LANGUAGES ? static_cast<U32>(n) : 0u;
}

// The time-zone and daylight-saving shift in seconds, when both settings
// can be read; 0 otherwise.
S64 s64ZoneShift(void) {
  S32 s32Zone = 0;
  BOOLEAN bDst = FALSE;
  // Both settings count or neither does: if the daylight-saving flag cannot be read, the zone is
  // dropped too.
  if (!H_DATABASE_bFetchS32(FCID("SLTZ"), &s32Zone, nullptr, nullptr)) return 0;
  if (!H_DATABASE_bFetchBoolean(FCID("SDST"), &bDst, nullptr, nullptr)) return 0;
  // The zone is held in minutes: 330 with daylight saving gives 19800 + 3600 = 23400 seconds.
  return static_cast<S64>(s32Zone) * 60 + (bDst ? 3600 : 0);
}

// Rounds towards minus infinity where C++ rounds towards zero, so one second before 1970 falls in
// day -1, not day 0. The divisor must not be 0.
S64 s64FloorDiv(S64 a, S64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

bool bLeap(S64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The Gregorian date of a day count from 1 January 1970, by whole years
// then the month table.
void vCivil(S64 s64Days, S64* pYear, U32* pMonth, U32* pDay) {
  // 400 years are 146,097 days: bring the count into 1970..2369 first.
  const S64 cycles = s64FloorDiv(s64Days, 146097);
  // Leap years repeat every 400 years, so d is now 0 to 146096 even for days before 1970, and the
  // year loop below ends within 400 steps.
  S64 d = s64Days - cycles * 146097;
  S64 y = 1970 + cycles * 400;
  for (;;) {
    const S64 len = bLeap(y) ? 366 : 365;
    if (d < len) break;
    d -= len;
    ++y;
  }
  U32 m = 1;
  while (m < 12) {
    // scMonthDay[m] counts the days up to the end of month m, and the leap day joins from February
    // on. In 1972, d = 59 is not below 31 but is below 59 + 1, so the month is 2.
    const S64 next = scMonthDay[m] + (m >= 2 && bLeap(y) ? 1 : 0);
    if (d < next) break;
    ++m;
  }
  // Here the leap day counts only from March, as this is the total before the month begins: d = 59
  // in 1972 gives 59 - 31 + 1 = 29 February, and d = 60 gives 60 - 60 + 1 = 1 March.
  const S64 before = scMonthDay[m - 1] + (m >= 3 && bLeap(y) ? 1 : 0);
  *pYear = y;
  *pMonth = m;
  *pDay = static_cast<U32>(d - before + 1);
}

// A float truncated to an unsigned integer; NaN and negatives give 0, the
// too large the largest.
U32 u32Truncate(float f) {
  // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
  if (!(f > 0.0f)) return 0;
  // The constant rounds to 4294967296 as a float, so every float that passes this test fits a U32.
  // Converting a larger one would be undefined.
  if (f >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<U32>(f);
}

}  // namespace

// Days of a common year up to the end of each month, with 0 in front so that entry m - 1 is the
// count before month m.
const U32 scMonthDay[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

BITMAP* CDigitalWnd::pScreenBitmap = nullptr;
// 0 until a 12-hour time is first formatted, then 1 before noon and 2 from noon on.
U8 CDigitalWnd::u8AMPMState = 0;

CDigitalWnd::CDigitalWnd()
    : m_bCreated(FALSE),
      m_u32TotalCount(0),
      m_u32TotalTextCount(0),
      m_pGaugeTextArray(nullptr),
      m_pTextArray(nullptr) {}

CDigitalWnd::~CDigitalWnd() {
  m_pGaugeTextArray = nullptr;
  m_pTextArray = nullptr;
  // The bitmap is static, so destroying one window releases it for all. The null makes CopyBitmap
  // do nothing until an Initiaze creates it again.
  if (pScreenBitmap != nullptr) {
    G_BUFFERS_vFreeBitmap(pScreenBitmap);
    pScreenBitmap = nullptr;
  }
}

// The tables are not copied and must outlive the window; the first is also written to, as it
// stores the fitted font sizes. Either table may be null, and its count then becomes 0; with both
// null nothing changes.
void CDigitalWnd::Initiaze(tGAUGE_TEXT* pGaugeText, U32 u32Count, t_TEXT* pText, U32 u32TextCount) {
  if (pGaugeText == nullptr && pText == nullptr) return;
  m_pGaugeTextArray = pGaugeText;
  m_u32TotalCount = pGaugeText != nullptr ? u32Count : 0;
  m_pTextArray = pText;
  m_u32TotalTextCount = pText != nullptr ? u32TextCount : 0;
  // Created once and shared, so a second window or a repeated call reuses it.
  if (pScreenBitmap == nullptr) pScreenBitmap = G_BUFFERS_pCreateBitmap(800, 600, nullptr, nullptr);
  RecalcTUVFontSizeEnable();
  m_bCreated = TRUE;
}

// A stored size of 0 means "not worked out yet". This must run when titles, units or the layout
// change, because CalcFontSize otherwise keeps returning the sizes found for the old texts.
void CDigitalWnd::RecalcTUVFontSizeEnable(void) {
  if (m_pGaugeTextArray == nullptr) return;
  for (U32 i = 0; i < m_u32TotalCount; ++i) {
    tGAUGE_TEXT& t = m_pGaugeTextArray[i];
    t.u32tfontreal = t.u32ufontreal = t.u32dfontreal = 0;
    t.u32dvalstrcnt = 0;
  }
}

void CDigitalWnd::DrawText(BITMAP* pBitmap, char* pChar, U32 u32Index) {
  if (m_pTextArray == nullptr || pChar == nullptr || u32Index >= m_u32TotalTextCount) return;
  const t_TEXT& t = m_pTextArray[u32Index];
  vPlace(pBitmap, pChar, t.u32tx, t.u32ty, t.tJustified, t.tColor, t.u32tfont, false);
}

void CDigitalWnd::DrawTitle(BITMAP* pBitmap, char* pChar, U32 u32Index) {
  if (m_pGaugeTextArray == nullptr || pChar == nullptr || u32Index >= m_u32TotalCount) return;
  const tGAUGE_TEXT& t = m_pGaugeTextArray[u32Index];
  U32 h = t.u32tfont;
  // Only centred titles of more than 5 bytes are shrunk; the length counts bytes, not letters.
  if (t.tJustified == CENTER_JUSTFIED && std::strlen(pChar) > 5) {
    // A title larger than its neighbours heads a big box; an end entry is
    // judged by the one neighbour it has.
    const bool bAbovePrev = u32Index == 0 || t.u32tfont > m_pGaugeTextArray[u32Index - 1].u32tfont;
    const bool bAboveNext =
        u32Index + 1 >= m_u32TotalCount || t.u32tfont > m_pGaugeTextArray[u32Index + 1].u32tfont;
    // A single entry passes both neighbour tests by default, so it is sent back to the 60-pixel
    // limit here. With title fonts 14, 20 and 14, only the middle title gets 74. The loop stops at
    // GAUGE_MIN_FONT even if the title is still too wide.
    const bool bAlone = m_u32TotalCount == 1;
    const U32 limit = (bAbovePrev && bAboveNext && !bAlone) ? 74 : 60;
    while (h > GAUGE_MIN_FONT && u32Width(pChar, h) > limit) --h;
  }
  vPlace(pBitmap, pChar, t.u32tx, t.u32ty, t.tJustified, t.tColor, h, false);
}

// Takes the caller's size as it is, such as one from CalcFontSize, without the shrinking of the
// overload above.
void CDigitalWnd::DrawTitle(BITMAP* pBitmap, char* pChar, U32 u32Index, U32 u32FontSize) {
  if (m_pGaugeTextArray == nullptr || pChar == nullptr || u32Index >= m_u32TotalCount) return;
  const tGAUGE_TEXT& t = m_pGaugeTextArray[u32Index];
  vPlace(pBitmap, pChar, t.u32tx, t.u32ty, t.tJustified, t.tColor, u32FontSize, false);
}

void CDigitalWnd::DrawUnit(BITMAP* pBitmap, char* pChar, U32 u32Index) {
  if (m_pGaugeTextArray == nullptr || pChar == nullptr || u32Index >= m_u32TotalCount) return;
  DrawUnit(pBitmap, pChar, u32Index, m_pGaugeTextArray[u32Index].u32ufont);
}

void CDigitalWnd::DrawUnit(BITMAP* pBitmap, char* pChar, U32 u32Index, U32 u32FontSize) {
  if (m_pGaugeTextArray == nullptr || pChar == nullptr || u32Index >= m_u32TotalCount) return;
  const tGAUGE_TEXT& t = m_pGaugeTextArray[u32Index];
  vPlace(pBitmap, pChar, t.u32ux, t.u32uy, t.uJustified, t.uColor, u32FontSize, false);
}

void CDigitalWnd::DrawUnitSpacer(BITMAP* pBitmap, const IMAGE32* pImage32Spacer, const IMAGE* pImage24Spacer,
                                 char* pChar, U32 u32Index, U32 u32UnitFont, U32 u32AdditionalY) {
  if (m_pGaugeTextArray == nullptr || pChar == nullptr || u32Index >= m_u32TotalCount) return;
  const tGAUGE_TEXT& t = m_pGaugeTextArray[u32Index];
  // The unit's left edge is found exactly as DrawUnit finds it for the same font, so u32UnitFont
  // must be the size the unit is drawn with.
  const S32 x = s32Start(t.u32ux, t.uJustified, u32Width(pChar, u32UnitFont));
  const S32 y = SCREEN_H - static_cast<S32>(t.u32uy) + static_cast<S32>(u32AdditionalY);
  // The height is a divisor below, so a picture without height is skipped.
  if (pImage32Spacer != nullptr && pImage32Spacer->s32Height > 0) {
    const POINT at{x - 3 - pImage32Spacer->s32Width, y};
    // The last factor fits the picture to the layout's unit font: a font of 20 and a picture 40
    // high give 0.5, plus the entry's extra share.
    G_IMAGE32_PART_vPutNew(pBitmap, pImage32Spacer, &at, 1.0f,
                           static_cast<float>(t.u32ufont) / static_cast<float>(pImage32Spacer->s32Height) +
                               t.fAdditionalUnitLenPercent);
  }
  if (pImage24Spacer != nullptr && pImage24Spacer->s32Height > 0) {
    const POINT at{x - 3 - pImage24Spacer->s32Width, y};
    G_IMAGE_PART_vPutNew(pBitmap, pImage24Spacer, &at, 1.0f,
                         static_cast<float>(t.u32ufont) / static_cast<float>(pImage24Spacer->s32Height) +
                             t.fAdditionalUnitLenPercent);
  }
}

void CDigitalWnd::CalcFontSize(U32 u32Index, char* pTitle, char* pUnit, U32* pu32tFontSize, U32* pu32uFontSize) {
  if (m_pGaugeTextArray == nullptr || pTitle == nullptr || pUnit == nullptr) return;
  tGAUGE_TEXT& t = m_pGaugeTextArray[u32Index];
  // Worked out once per slot; later calls return the stored pair even for other texts. The index
  // is not checked here, so the caller must pass a valid slot.
  if (t.u32tfontreal == 0 && t.u32ufontreal == 0) {
    U32 th = t.u32tfont, uh = t.u32ufont;
    // The room between the title's and the unit's positions, less a gap of 5: 10 and 150 leave
    // 135. It is signed because positions close together make it negative, which shrinks the pair
    // to the minimum.
    const S64 limit = static_cast<S64>(t.u32ux) - 5 - static_cast<S64>(t.u32tx);
    while (th > GAUGE_MIN_FONT && uh > GAUGE_MIN_FONT &&
           static_cast<S64>(u32Width(pTitle, th)) + static_cast<S64>(u32Width(pUnit, uh)) > limit) {
      // Both shrink in step, and the first to reach GAUGE_MIN_FONT stops both, so their difference
      // in size is kept.
      --th;
      --uh;
    }
    t.u32tfontreal = th;
    t.u32ufontreal = uh;
  }
  if (pu32tFontSize != nullptr) *pu32tFontSize = t.u32tfontreal;
  if (pu32uFontSize != nullptr) *pu32uFontSize = t.u32ufontreal;
}

void CDigitalWnd::CalcFontSize(U32 u32Index, const char* pValueString) {
  if (m_pGaugeTextArray == nullptr || pValueString == nullptr) return;
  tGAUGE_TEXT& t = m_pGaugeTextArray[u32Index];
  const U32 n = static_cast<U32>(std::strlen(pValueString));
  // The size is kept while the text length stays the same, so a value that only changes its digits
  // does not change size. A layout font now smaller than the stored size also forces a new fit.
  if (t.u32dfontreal != 0 && t.u32dfontreal <= t.u32dfont && n == t.u32dvalstrcnt) return;
  t.u32dvalstrcnt = n;
  t.u32dfontreal = t.u32dfont;
  // The title's justification decides here, not the value's: a slot with a centred title keeps the
  // full layout font.
  if (t.tJustified == CENTER_JUSTFIED) return;
  // Three title positions have a set width of 110; elsewhere the value gets the room between title
  // and unit, such as 150 - 10 = 140.
  const S64 limit = (t.u32tx == 8 || t.u32tx == 792 || t.u32tx == 665)
                        ? 110
                        : static_cast<S64>(t.u32ux) - static_cast<S64>(t.u32tx);
  // The size drops by 2, so the loop stops at GAUGE_MIN_FONT + 1; one more step from there would
  // fall below the minimum.
  while (t.u32dfontreal > GAUGE_MIN_FONT + 1 &&
         static_cast<S64>(u32WidthFixed(pValueString, t.u32dfontreal)) > limit)
    t.u32dfontreal -= 2;
}

void CDigitalWnd::DrawValue(BITMAP* pBitmap, char* pChar, U32 u32Font, U32 u32Index) {
  (void)u32Font;
  if (m_pGaugeTextArray == nullptr || pChar == nullptr) return;
  // The size comes from here and u32Font is ignored, which is why callers pass 0. Fixed number
  // widths are used below because the fit was measured with them.
  CalcFontSize(u32Index, pChar);
  const tGAUGE_TEXT& t = m_pGaugeTextArray[u32Index];
  vPlace(pBitmap, pChar, t.u32dx, t.u32dy, t.dJustified, t.dColor, t.u32dfontreal, true);
}

void CDigitalWnd::DrawValue(BITMAP* pBitmap, const char* pChar, U32 u32Index) {
  if (m_pGaugeTextArray == nullptr || pChar == nullptr) return;
  const tGAUGE_TEXT& t = m_pGaugeTextArray[u32Index];
  // Takes the layout's full font with no fitting and no stored size. The dashes for a missing
  // value come this way.
  vPlace(pBitmap, pChar, t.u32dx, t.u32dy, t.dJustified, t.dColor, t.u32dfont, false);
}

void CDigitalWnd::DrawValue(BITMAP* pBitmap, float fValue, U32 u32Index) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount) return;
  char s[GAUGE_VALUE_TEXT_SIZE];
  std::snprintf(s, sizeof s, "%0.1f", static_cast<double>(fValue));
  DrawValue(pBitmap, s, 0, u32Index);
}

void CDigitalWnd::DrawValue(BITMAP* pBitmap, U32 u32Value, U32 u32Index) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount) return;
  char s[GAUGE_VALUE_TEXT_SIZE];
  std::snprintf(s, sizeof s, "%d", static_cast<int>(u32Value));
  DrawValue(pBitmap, s, 0, u32Index);
}

void CDigitalWnd::DrawPositionValue(BITMAP* pBitmap, char* pCharI, char* pCharL, U32 u32Font, U32 u32Index) {
  if (m_pGaugeTextArray == nullptr || pCharI == nullptr || pCharL == nullptr) return;
  const tGAUGE_TEXT& t = m_pGaugeTextArray[u32Index];
  // The longitude takes the slot's own position; the latitude goes above it in the same font.
  vPlace(pBitmap, pCharL, t.u32dx, t.u32dy, t.dJustified, t.dColor, u32Font, false);
  // The latitude sits one line and 10 pixels above (y counted from the top).
  const S64 yLat = static_cast<S64>(t.u32dy) - 10 - static_cast<S64>(u32Font);
  const U32 w = u32Width(pCharI, u32Font);
  const POINT at{s32Start(t.u32dx, t.dJustified, w), SCREEN_H - static_cast<S32>(yLat)};
  // The finished position goes into the key, so this key is laid out differently from that of
  // vPlace and needs its own step number to stay apart.
  CGaugeKey key(GAUGE_MEMO_TEXT_AT);
  key.AddText(pCharI).Add(at).Add(t.dColor).Add(u32Font).Add(G_TRUETYPE_nCurrentMap());
  GAUGE_MEMO_vDraw(pBitmap, key, [&](BITMAP* p) { G_TRUETYPE_vPut(p, pCharI, &at, t.dColor, u32Font, FONT_STYLE); });
}

GAUGE_VALUE_TEXT CDigitalWnd::FormatValue(const DB_DATA_TYPE* pData, DATA_TYPE eDT, DATA_ID dataId, char* pLine,
                                          char* pLat) {
  constexpr std::size_t N = GAUGE_VALUE_TEXT_SIZE;
  // Both buffers must hold GAUGE_VALUE_TEXT_SIZE bytes. They are emptied first, so a return
  // without text leaves valid empty strings.
  pLine[0] = 0;
  if (pLat != nullptr) pLat[0] = 0;
  switch (eDT) {
    case D_POINTER:
    case D_POSITION_LAT:
    case D_POSITION_LON: {
      // Only DI_POSITION_1 is formatted, and only with room for a second line. The position is
      // fetched afresh below; pData is not read for it.
      if (dataId != DI_POSITION_1 || pLat == nullptr) return GAUGE_TEXT_NONE;
      float fLat = 0.0f, fLon = 0.0f;
      if (!T_ETHBCAST_bFetctNMEA2kPosition(&fLat, &fLon)) {
        std::snprintf(pLine, N, "---");
        return GAUGE_TEXT_NO_VALUE;
      }
      S32 s32State = STATE_STARTUP;
      H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr);
      S32 s32Format = 0;
      // These two states use one set format and pass over the user's choice.
      if (s32State == STATE_SIMULATION || s32State == STATE_POINT_OF_SALE)
        s32Format = F_DD_DDDDD;
      else
        H_DATABASE_bFetchS32(FCID("SIPF"), &s32Format, nullptr, nullptr);
      char lat[U_NAV_POSITION_TEXT_SIZE] = {}, lon[U_NAV_POSITION_TEXT_SIZE] = {};
      const U32 lang = u32Language();
      U_NAV_vFormatPosition(D_POSITION_LAT, fLat, lat, static_cast<NAV_FORMAT_ENUM>(s32Format), lang, IPS_SPACE);
      U_NAV_vFormatPosition(D_POSITION_LON, fLon, lon, static_cast<NAV_FORMAT_ENUM>(s32Format), lang, IPS_SPACE);
      // Copied through local buffers of the formatter's own size, so a longer text is cut to the
      // caller's size instead of overrunning it.
      std::snprintf(pLat, N, "%s", lat);
      std::snprintf(pLine, N, "%s", lon);
      return GAUGE_TEXT_POSITION;
    }
    case D_DATETIME: {
      // Widened to signed 64 bits first, since the shift may go below zero: 3600 with a zone of
      // -18000 gives -14400, which is day -1, 31 December 1969.
      const S64 s = static_cast<S64>(pData->u32Val) + s64ZoneShift();
      S64 y = 0;
      U32 m = 0, d = 0;
      vCivil(s64FloorDiv(s, 86400), &y, &m, &d);
      const int yy = static_cast<int>(((y % 100) + 100) % 100);
      S32 s32Order = 0;
      // For 5 March 2008, order 1 gives 05/03/08, order 2 gives 08/03/05 and anything else
      // 03/05/08.
      H_DATABASE_bFetchS32(FCID("SIDF"), &s32Order, nullptr, nullptr);
      // Every field keeps two digits, the year's tens too: 2008 reads "08", never " 8".
      if (s32Order == 1)
        std::snprintf(pLine, N, "%02d/%02d/%02d", static_cast<int>(d), static_cast<int>(m), yy);
      else if (s32Order == 2)
        std::snprintf(pLine, N, "%02d/%02d/%02d", yy, static_cast<int>(m), static_cast<int>(d));
      else  // 0, and any value the menu cannot set: month first
        std::snprintf(pLine, N, "%02d/%02d/%02d", static_cast<int>(m), static_cast<int>(d), yy);
      return GAUGE_TEXT_VALUE;
    }
    case D_TIME: {
      // Engine hours are a duration, so they get no zone shift and do not wrap at 24 hours: 9000
      // seconds read "2:30".
      if (dataId == DI_ENGINE_HOURS || dataId == DI_ENGINE_HOURS1) {
        const U32 s = pData->u32Val;
        std::snprintf(pLine, N, "%d:%02d", static_cast<int>(s / 3600), static_cast<int>(s % 3600 / 60));
        return GAUGE_TEXT_VALUE;
      }
      S64 s = static_cast<S64>(pData->u32Val);
      if (dataId != DI_UTC_TIME) s += s64ZoneShift();
      // Brings a shifted time back into one day: 3600 - 18000 = -14400 becomes 72000, which is
      // 20:00.
      const S64 day = ((s % 86400) + 86400) % 86400;
      const int h = static_cast<int>(day / 3600), mi = static_cast<int>(day % 3600 / 60);
      S32 s32Clock = 0;
      H_DATABASE_bFetchS32(FCID("SITF"), &s32Clock, nullptr, nullptr);
      // Setting 4 shows 24 hours and 3 shows 12 hours; any other value shows "0:00" whatever the
      // time.
      if (s32Clock == 4) {
        std::snprintf(pLine, N, "%d:%02d", h, mi);
      } else if (s32Clock == 3) {
        const U8 state = h < 12 ? 1 : 2;
        std::snprintf(pLine, N, "%d:%02d", h <= 12 ? h : h - 12, mi);
        // The text does not say which half of the day it is, so a change asks for the static part
        // to be redrawn. The state is stored so that this happens once per change, not on each
        // tick.
        if (state != u8AMPMState) {
          GUI_vSetRedrawStaticPart();
          u8AMPMState = state;
        }
      } else {
        std::snprintf(pLine, N, "0:00");
      }
      return GAUGE_TEXT_VALUE;
    }
    case D_LONG_TIME: {
      const S64 s = static_cast<S64>(pData->u32Val) + s64ZoneShift();
      const S64 days = s64FloorDiv(s, 86400);
      const S64 sec = s - days * 86400;
      // The day count wraps at 256. Unshifted, 90061 seconds read "1:01:01": one day, one hour,
      // one minute, with the seconds dropped.
      std::snprintf(pLine, N, "%d:%02d:%02d", static_cast<int>(((days % 256) + 256) % 256),
                    static_cast<int>(sec / 3600), static_cast<int>(sec % 3600 / 60));
      return GAUGE_TEXT_VALUE;
    }
    case D_SIGNED32:
      std::snprintf(pLine, N, "%d", static_cast<int>(pData->s32Val));
      return GAUGE_TEXT_VALUE;
    case D_UNSIGNED32:
      std::snprintf(pLine, N, "%u", static_cast<unsigned>(pData->u32Val));
      return GAUGE_TEXT_VALUE;
    default:
      break;
  }
  if (dataId == DI_NEXT_WAYPOINT_DISPLAY_OF_WPT_NAME) {
    // The lock must last until the name is copied, since w points into the shared waypoint data.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const WAYPOINT* w = T_NAV_pGetWaypoint(pData->u32Val);
    if (w == nullptr || w->u8Status == WPT_STATUS_FREE) {
      std::snprintf(pLine, N, "---");
      return GAUGE_TEXT_NO_VALUE;
    }
    // The precision limits how much of the name is read, so a name filling its field without an
    // ending zero is not overrun.
    std::snprintf(pLine, N, "%.*s", WAYPOINT_NAME_SIZE - 1, w->sName);
  } else if (dataId == DI_NEXT_WAYPOINT_NUMBER) {
    std::snprintf(pLine, N, "%d", static_cast<int>(pData->s32Val));
  } else if (dataId >= DI_ENGINE0_RPM && dataId <= DI_ENGINE3_RPM) {
    // The test above relies on the ids from DI_ENGINE0_RPM to DI_ENGINE3_RPM being consecutive.
    // Fractions are cut, not rounded: 2499.9 reads "2499".
    std::snprintf(pLine, N, "%u", static_cast<unsigned>(u32Truncate(pData->fVal)));
  } else if (dataId == DI_BAROMETRIC_PRESSURE) {
    S32 s32Unit = 0;
    H_DATABASE_bFetchS32(FCID("SUPN"), &s32Unit, nullptr, nullptr);
    // In PSI the whole range is a few units wide, so two decimals are kept: 14.696 reads "14.70",
    // while 1013.2 in another unit reads "1013".
    if (s32Unit == U_PSI)
      std::snprintf(pLine, N, "%0.2f", static_cast<double>(pData->fVal));
    else
      std::snprintf(pLine, N, "%u", static_cast<unsigned>(u32Truncate(pData->fVal)));
  } else {
    std::snprintf(pLine, N, "%0.1f", static_cast<double>(pData->fVal));
  }
  return GAUGE_TEXT_VALUE;
}

void CDigitalWnd::DrawValue(BITMAP* pBitmap, DB_DATA_TYPE* pData, DATA_TYPE eDT, U32 u32Index, DATA_ID dataId) {
  if (m_pGaugeTextArray == nullptr || pData == nullptr || u32Index >= m_u32TotalCount) return;
  char line[GAUGE_VALUE_TEXT_SIZE], lat[GAUGE_VALUE_TEXT_SIZE];
  // The result pairs each text with its drawing method: values are fitted, dashes use the layout
  // font, a position takes two lines, and GAUGE_TEXT_NONE draws nothing.
  switch (FormatValue(pData, eDT, dataId, line, lat)) {
    case GAUGE_TEXT_VALUE:
      DrawValue(pBitmap, line, 0, u32Index);
      break;
    case GAUGE_TEXT_NO_VALUE:
      DrawValue(pBitmap, static_cast<const char*>(line), u32Index);
      break;
    case GAUGE_TEXT_POSITION: {
      tGAUGE_TEXT& t = m_pGaugeTextArray[u32Index];
      // The longer of the two lines sets the size, so both fit. It is worked out only while none
      // is stored.
      if (t.u32dfontreal == 0) CalcFontSize(u32Index, std::strlen(lat) > std::strlen(line) ? lat : line);
      DrawPositionValue(pBitmap, lat, line, t.u32dfontreal, u32Index);
      break;
    }
    default:
      break;
  }
}

void CDigitalWnd::CopyBitmap(BITMAP* pDest, S32 s32Width, S32 s32Height) {
  if (pScreenBitmap == nullptr || pScreenBitmap->pBuffer == nullptr || pDest == nullptr ||
      pDest->pBuffer == nullptr)
    return;
  // The product is taken in 64 bits so that large sizes cannot overflow before the comparison.
  if (s32Width <= 0 || s32Height <= 0 || s32Height > SCREEN_H ||
      static_cast<S64>(s32Width) * s32Height > SCREEN_PIXELS)
    return;
  const U64 n = static_cast<U64>(s32Width) * static_cast<U64>(s32Height);
  // The block starts at row 600 - height in both buffers: 800 x 480 begins at row 120, pixel 96000
  // of an 800-wide buffer, and runs for 384000 pixels.
  const U64 row = static_cast<U64>(SCREEN_H - s32Height);
  const U64 from = row * pScreenBitmap->__u32PixelWidthOfBuffer;
  const U64 to = row * pDest->__u32PixelWidthOfBuffer;
  // Both buffers must hold the block where it lands.
  const U64 srcPixels =
      static_cast<U64>(pScreenBitmap->__u32PixelWidthOfBuffer) * pScreenBitmap->__u32PixelHeightOfBuffer;
  const U64 dstPixels = static_cast<U64>(pDest->__u32PixelWidthOfBuffer) * pDest->__u32PixelHeightOfBuffer;
  if (from + n > srcPixels || to + n > dstPixels) return;
  // Copied as one unbroken run of 16-bit pixels, so the rows line up only when s32Width is the
  // buffer width of both bitmaps.
  std::memcpy(reinterpret_cast<U16*>(pDest->pBuffer) + to, reinterpret_cast<const U16*>(pScreenBitmap->pBuffer) + from,
              n * sizeof(U16));
}

void CDigitalWnd::DrawRotatedPointer(BITMAP* pBitmap, const IMAGE32* pImage, POINT* pPoint, S32 s32Radius,
                                     U32 u32Angle) {
  if (pImage == nullptr || pPoint == nullptr) return;
  const POINT centre{pImage->s32Width / 2, -s32Radius};
  // The angle is used as given, in degrees, without the quarter-turn offset that
  // CDigitalGauge::dTurn adds. The negative radius keeps the picture away from pPoint.
  G_IMAGE32_vPutRotated(pBitmap, pImage, pPoint, &centre, u32Angle * M_PI / 180.0);
}

void CDigitalWnd::DrawRotatedMark(BITMAP* pBitmap, const IMAGE32* pMajor, const IMAGE32* pMinor, t_MARK* pMark) {
  if (pMark == nullptr) return;
  const U32 major = pMark->S32MajorMarkAngleGap, minor = pMark->S32MinorMarkAngleGap;
  if (pMajor != nullptr && major != 0) {
    // Marks come in mirrored pairs: a maximum of 90 and a gap of 30 give 0, 30, 60, 90 and 360,
    // 330, 300, 270. The angles are unsigned, so u32MaxAngle must not exceed 360.
    for (U32 k = 0; k <= pMark->u32MaxAngle / major; ++k) {
      DrawRotatedPointer(pBitmap, pMajor, &pMark->Point, pMark->s32MajorMarkRadius, k * major);
      DrawRotatedPointer(pBitmap, pMajor, &pMark->Point, pMark->s32MajorMarkRadius, 360 - k * major);
    }
  }
  if (pMinor != nullptr && minor != 0) {
    const U32 last = pMark->u32MaxAngle / minor;
    // The first and last steps are left out, and k + 1 <= last avoids the wrap that last - 1 would
    // cause at 0. With a gap of 10, a maximum of 90 and majors each 30, this draws 10, 20, 40, 50,
    // 70 and 80 plus their mirrors.
    for (U32 k = 1; k + 1 <= last; ++k) {
      if (major != 0 && (k * minor) % major == 0) continue;
      DrawRotatedPointer(pBitmap, pMinor, &pMark->Point, pMark->s32MinorMarkRadius, k * minor);
      DrawRotatedPointer(pBitmap, pMinor, &pMark->Point, pMark->s32MinorMarkRadius, 360 - k * minor);
    }
  }
}

void CDigitalWnd::DrawRotatedCntMark(BITMAP* pBitmap, const IMAGE32* pImage, t_MARK* pMark, U32 u32AngleGap,
                                     U32 u32TotalCntMark, U32 u32RotatedAngle) {
  if (pImage == nullptr || pMark == nullptr) return;
  // Runs to u32TotalCntMark inclusive on each side of u32RotatedAngle: with 3 marks, a gap of 10
  // and a rotation of 20 it draws 20 to 50 and 380 down to 350. Adding 360 keeps the unsigned
  // difference from going below 0.
  for (U32 k = 0; k <= u32TotalCntMark; ++k) {
    DrawRotatedPointer(pBitmap, pImage, &pMark->Point, pMark->s32MajorMarkRadius, u32RotatedAngle + k * u32AngleGap);
    DrawRotatedPointer(pBitmap, pImage, &pMark->Point, pMark->s32MajorMarkRadius,
                       u32RotatedAngle + 360 - k * u32AngleGap);
  }
}
