// The GPS diagnostic view: time, position, the source in use, a sky chart
// of the satellites with their signal strengths, the fix figures and the
// two memory cards, drawn on the view task's thread from database items on
// every frame (the view keeps no state but its constant tables).
//
// Sky chart: satellites sit at their azimuth, 90 px from the centre at the
// horizon and at the centre overhead, a pixel per degree; the rings of 60,
// 30 and 0 degrees stand on the same scale (30, 60 and 90 px), so a
// satellite sits inside the ring of every elevation below its own. Their
// labels sit on a 128 px circle.
// The labels start evenly spread from north in azimuth order and are then
// pulled towards their satellites as far as the spacing table lets two
// 62 x 16 label boxes come without overlapping (about 33 degrees apart at
// the top and bottom of the circle, 12 at the sides).
//
// Coordinates are the bitmap's: x from the left, rows counting up from the
// bottom; a rectangle is given by its lower-left corner.
//
// Also the GPS status queries of other tasks: single fields of the port
// table read without a lock (aligned words the NMEA task writes).
#include "nmea/t_nmea_diag.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_circle.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "graphics/u_fonts.h"
#include "nav/u_nav.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_share.h"
#include "nmea/u_nmea_adaptor.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"
#include "ui/t_info_box.h"
#include "ui/t_info_format.h"
#include "ui/t_info_texts.h"
#include "ui/u_texts.h"

// Draws the GPS diagnostic page and answers small questions about the GPS ports.
// T_NMEA_vDrawDiagnosticView lays out the panels and calls T_NMEA_vDrawSkyChart, which works in a
// fixed order: T_NMEA_nReadSatellites unpacks and sorts the satellites, T_NMEA_vPlaceLabels gives
// them label angles, and two point functions turn degrees into pixels. The placement depends on
// the azimuth order, because it takes array neighbours for neighbours on the circle. An item that
// cannot be read leaves its place blank or falls back to a default, and the port queries return 0
// when there is no port entry.
const char* const Ethernet_GPS[NUM_LANGUAGES] = UI_TEXT(Ethernet_GPS);
const char* const NMEA2K_GPS[NUM_LANGUAGES] = UI_TEXT(NMEA2K_GPS);
const char* const Fix_Type[NUM_LANGUAGES] = UI_TEXT(Fix_Type);
const char* const HDOP[NUM_LANGUAGES] = UI_TEXT(HDOP);
const char* const Est_Pos_Error[NUM_LANGUAGES] = UI_TEXT(Est_Pos_Error);
const char* const GPS_Altitude[NUM_LANGUAGES] = UI_TEXT(GPS_Altitude);
const char* const SD_Card[NUM_LANGUAGES] = UI_TEXT(SD_Card);
const char* const MMC_Card[NUM_LANGUAGES] = UI_TEXT(MMC_Card);
const char* const HCSD_Card[NUM_LANGUAGES] = UI_TEXT(HCSD_Card);

namespace {

const char* const Chart_Card[NUM_LANGUAGES] = UI_TEXT(Chart_Card);

// The spacing of neighbouring labels by label angle (0..179; the other
// half of the circle mirrors it).
constexpr U8 D[180] = {
    33, 33, 33, 33, 33, 32, 31, 30, 30, 29, 28, 27, 26, 27, 26, 25, 24, 24, 23, 22, 23, 22, 22, 21, 21, 20, 19, 19, 18, 19,
    19, 18, 18, 17, 17, 17, 16, 17, 17, 16, 16, 16, 15, 15, 15, 15, 15, 14, 14, 14, 14, 14, 14, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 11, 12, 12, 12, 12, 12, 12, 12, 12, 11, 11, 12, 12, 12, 12,
    12, 12, 12, 12, 11, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14,
    15, 15, 15, 15, 16, 16, 17, 17, 16, 17, 17, 18, 19, 19, 18, 19, 21, 22, 23, 22, 24, 27, 26, 30, 33, 33, 33, 33, 33, 33,
    33, 33, 33, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 31, 31, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 33, 33, 33, 33};

// Brings any angle into 0..359. The second remainder is needed because % keeps the sign of a
// negative operand: -10 % 360 is -10, then 350 after the addition.
int nNorm(int a) { return ((a % 360) + 360) % 360; }
// Used throughout as the signed turn that leads from b to a, positive clockwise, so the target
// goes first and the present angle second.
int nDiff(int a, int b) { return U_NAV_nHeadingDiff(static_cast<U16>(nNorm(a)), static_cast<U16>(nNorm(b))); }
int nSum(int a, int d) { return U_NAV_nHeadingSum(static_cast<U16>(nNorm(a)), static_cast<S16>(d)); }
int L(int a) { return T_NMEA_u16LowerLimit(a); }
int U(int a) { return T_NMEA_u16UpperLimit(a); }

// Moves label i towards its satellite, but no further than the spacing to the neighbour on that
// side allows. With the label at 72, the satellite at 140 and the next label at 144, the limit is
// 144 - 16 = 128, so the wish of 68 is cut to a room of 56 and the label stops at 128. If the
// neighbour is already too close, room has the opposite sign and the label steps back to the
// limit.
void vPull(SAT_INFO* s, int n, int i) {
  // The circle closes: the last label's next neighbour is label 0, and label 0's previous one is
  // the last.
  const int next = i + 1 < n ? i + 1 : 0, prev = i > 0 ? i - 1 : n - 1;
  const int ideal = nDiff(s[i].nAzimuth, s[i].nAngle);
  if (ideal > 0) {
    const int room = nDiff(L(s[next].nAngle), s[i].nAngle);
    s[i].nAngle = static_cast<U16>(nSum(s[i].nAngle, ideal < room ? ideal : room));
  } else if (ideal < 0) {
    // Counter-clockwise both values are negative in the normal case, so the larger one is the
    // shorter move.
    const int room = nDiff(U(s[prev].nAngle), s[i].nAngle);
    s[i].nAngle = static_cast<U16>(nSum(s[i].nAngle, ideal > room ? ideal : room));
  }
}

COLOR cTable(U32 u32Index) {
  COLOR c = 0;
  COLOR_vFetchColorTableSection(u32Index, 1, &c);
  return c;
}

// The result indexes the text arrays directly, so an unread or out-of-range setting becomes
// language 0.
U32 u32Language(void) {
  S32 s = 0;
  if (!H_DATABASE_bFetchS32(FCID("SLNG"), &s, nullptr, nullptr) || s < 0 || s >= NUM_LANGUAGES) s = 0;
  return static_cast<U32>(s);
}

void vText(BITMAP* b, COLOR c, S32 x, S32 y, const FONT_DEF* f, const char* s) {
  POINT p{x, y};
  G_STRING_vPut(b, c, &p, f, s);
}

void vTextRight(BITMAP* b, COLOR c, S32 xRight, S32 y, const FONT_DEF* f, const char* s) {
  vText(b, c, xRight - static_cast<S32>(G_STRING_u32GetWidth(f, s)), y, f, s);
}

// T_INFO_vDrawInfoBar takes the size before the position, the reverse of this helper's order.
void vPanel(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
  T_INFO_vDrawInfoBar(b, w, h, x, y, IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER);
}

// One panel of the right-hand column: its label and, when the item can be
// read, its value and unit.
void vValuePanel(BITMAP* b, S32 y, const char* label, const char* value, const char* units, COLOR c) {
  vPanel(b, 530, y, 270, 61);
  vText(b, c, 540, y + 40, std_11x14_font_def_ptr, label);
  // Without a value the panel keeps its label and shows no unit either.
  if (value == nullptr || value[0] == '\0') return;
  S32 right = 530 + 270 - 10;
  if (units != nullptr && units[0] != '\0') {
    vTextRight(b, c, right, y + 10, std_11x14_font_def_ptr, units);
    // The value ends 4 px left of the unit; without a unit it ends at the panel's right margin, x
    // = 790.
    right -= static_cast<S32>(G_STRING_u32GetWidth(std_11x14_font_def_ptr, units)) + 4;
  }
  vTextRight(b, c, right, y + 10, std_16x17_font_def_ptr, value);
}

// Fetches the item as display text with the unit that belongs to it. A return of 0 from
// T_INFO_nInfoStrings clears the buffer, which makes vValuePanel draw the label alone.
void vItemPanel(BITMAP* b, S32 y, const char* label, FOURCHARID fcid, U32 nLang, COLOR c) {
  char value[INFO_VALUE_TEXT_SIZE] = "";
  const char* units = nullptr;
  BOOLEAN bValid = FALSE;
  if (T_INFO_nInfoStrings(value, &units, &bValid, 0, fcid, std_16x17_font_def_ptr, std_11x14_font_def_ptr,
                          std_11x14_font_def_ptr, DONT_FORCE, nLang, INFO_VALUE_TEXT_SIZE, nullptr, nullptr) == 0)
    value[0] = '\0';
  vValuePanel(b, y, label, value, units, c);
}

// Shows what is in one card slot, in order of preference: the name of a chart card, else the card
// type with its free and total size, else "---". The caller draws the panel first; this function
// adds only the text.
void vDrawMMCCardInfo(BITMAP* b, S32 x, S32 y, U32 nDeviceIdx, U32 nLang, COLOR c) {
  const U32 slot = T_MMC_vFindMMCSlot(nDeviceIdx);
  char value[40] = "---";
  // Type 3 falls into the default of T_NMEA_pCardTypeText, so an empty slot is labelled as an SD
  // card.
  LANG_TEXT type = T_NMEA_pCardTypeText(3);
  BOOLEAN bPresent = FALSE, bValid = FALSE;
  if (H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &bPresent, &bValid, nullptr) && bValid &&
      bPresent) {
    void* pv = nullptr;
    BOOLEAN bNameValid = FALSE;
    if (H_DATABASE_bFetchVoidPointer(slot == 0 ? FCID("CCHA") : FCID("CCH1"), &pv, &bNameValid, nullptr) &&
        bNameValid && pv != nullptr) {
      // A longer chart name is cut to 39 characters by the size of value.
      std::snprintf(value, sizeof value, "%s", static_cast<const char*>(pv));
      type = Chart_Card;
    } else {
      const CARD_PRESENT eType = T_MMC_eReadMMCCardType(slot);
      type = T_NMEA_pCardTypeText(static_cast<U32>(eType));
      VOL_INFO v{};
      // The volume is queried just for types from MMC_CARD_PRESENT to HCSD_CARD_PRESENT. For other
      // types, or when the query fails, the text stays "---" beside the type name.
      if (eType >= MMC_CARD_PRESENT && eType <= HCSD_CARD_PRESENT && T_MMC_bGetVolumeInfoFromDeviceIndex(slot, &v))
        T_NMEA_vFormatMMCCardInfo(v.u32FreeKB, v.u32TotalKB, value);
    }
  }
  vText(b, c, x + 10, y + 40, std_11x14_font_def_ptr, type[nLang]);
  // The widest text that still starts 3 px inside the panel when it ends 10 px before the bitmap's
  // edge. At x = 530 on an 800 px bitmap that is 257 px; anything wider is drawn in the smaller
  // font.
  const S32 room = b->pixels_wide - x - 13;
  const FONT_DEF* f = static_cast<S32>(G_STRING_u32GetWidth(std_16x17_font_def_ptr, value)) > room
                          ? std_11x14_font_def_ptr
                          : std_16x17_font_def_ptr;
  vTextRight(b, c, b->pixels_wide - 10, y + 10, f, value);
}

}  // namespace

// The nearest angle clockwise of a at which the next label may sit. For 0 it is 0 + 33 = 33, for
// 90 it is 90 + 12 = 102.
U16 T_NMEA_u16UpperLimit(int a) {
  a = nNorm(a);
  return static_cast<U16>((a + D[a % 180]) % 360);
}
// The nearest angle counter-clockwise of a for the previous label. Going backwards from a is the
// mirror image of going forwards from 360 - a, hence the index: for 33 it is 327 % 180 = 147,
// D[147] is 33, and the result is 0, matching the upper limit of 0.
U16 T_NMEA_u16LowerLimit(int a) {
  a = nNorm(a);
  return static_cast<U16>(nNorm(a - D[(360 - a) % 180]));
}

// Fills s from the database without gaps and returns the number of entries. The array must have
// room for DIAG_MAX_SATS entries; nAngle is left at 0 until T_NMEA_vPlaceLabels sets it.
int T_NMEA_nReadSatellites(SAT_INFO* s) {
  int n = 0;
  for (int i = 0; i < DIAG_MAX_SATS; ++i) {
    U32 v = 0;
    BOOLEAN bValid = FALSE;
    if (!H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteSlot(i), &v, &bValid, nullptr) || !bValid || v == 0) continue;
    SAT_INFO e{};
    // One word holds the whole satellite: number in bits 0-6, elevation in 8-14, azimuth in 15-23,
    // signal in 24-30 and the used flag in bit 31. For example 0xA83C2D05 is satellite 5 at
    // elevation 45, azimuth 120, signal 40, used in the fix.
    e.nSatNum = static_cast<U8>(v & 0x7F);
    e.nElevation = static_cast<U8>((v >> 8) & 0x7F);
    e.nAzimuth = static_cast<U16>((v >> 15) & 0x1FF);
    e.nSNR = static_cast<U8>((v >> 24) & 0x7F);
    e.bUsed = (v >> 31) != 0 ? TRUE : FALSE;
    // Outside input: a receiver's numbers out of their range are brought in
    // rather than drawn off the chart.
    if (e.nElevation > 90) e.nElevation = 90;
    // Nine bits reach 511. Wrapping before the sorted insertion keeps the order right: 360 becomes
    // 0 and sorts first, 400 becomes 40.
    e.nAzimuth = static_cast<U16>(e.nAzimuth % 360);
    int at = -1;
    for (int k = 0; k < n; ++k)
      if (s[k].nSatNum == e.nSatNum) at = k;
    if (at >= 0) {
      s[at] = e;
      continue;
    }
    // Insertion sort by azimuth. The search stops at the first entry that is not smaller, so a
    // satellite with an equal azimuth goes in front of the earlier one.
    int k = 0;
    while (k < n && s[k].nAzimuth < e.nAzimuth) ++k;
    // Shifts from the end so that no entry is overwritten before it has been copied. A slot adds
    // at most one entry, so n stays below DIAG_MAX_SATS here.
    for (int m = n; m > k; --m) s[m] = s[m - 1];
    s[k] = e;
    ++n;
  }
  return n;
}

// Sets nAngle for the n entries, which must be in azimuth order. After the even spread come two
// pulling passes, a pass that shares out the remaining error between touching labels, and a last
// pull that uses any room this opened.
void T_NMEA_vPlaceLabels(SAT_INFO* s, int n) {
  if (n <= 0) return;
  // Integer division rounds down: seven labels start at 0, 51, 102, 154 and so on.
  for (int k = 0; k < n; ++k) s[k].nAngle = static_cast<U16>(360 * k / n);
  if (n <= 4) return;
  // Going down the array, the next label has already moved when label i is pulled, so clockwise
  // moves profit from the room it left. The upward pass after it does the same for
  // counter-clockwise moves.
  for (int i = n - 1; i >= 0; --i) vPull(s, n, i);
  for (int i = 0; i < n; ++i) vPull(s, n, i);
  for (int i = n - 1; i >= 0; --i) {
    const int nx = i + 1 < n ? i + 1 : 0;
    // Only a pair that touches exactly is balanced; labels with a gap between them are not holding
    // each other back.
    if (s[i].nAngle != L(s[nx].nAngle)) continue;
    // self is how far label i would still go clockwise, other how far its neighbour would go
    // counter-clockwise. If either is negative, the two are not pushing against each other and are
    // left alone.
    const int self = nDiff(s[i].nAzimuth, s[i].nAngle);
    const int other = nDiff(s[nx].nAngle, s[nx].nAzimuth);
    if (self < 0 || other < 0) continue;
    // Label i is worse off, so the pair turns clockwise by half the difference: with self 20 and
    // other 6 the shift is 7, leaving about 13 each. The margin of 1 skips differences that would
    // halve to 0.
    if (other + 1 < self) {
      const int nn = nx + 1 < n ? nx + 1 : 0;
      // The label beyond the neighbour bounds the shift, so relieving this pair does not push into
      // the next one.
      const int limit = nDiff(L(s[nn].nAngle), s[nx].nAngle);
      int shift = (self - other) / 2;
      if (limit < shift) shift = limit;
      s[nx].nAngle = static_cast<U16>(nSum(s[nx].nAngle, shift));
      s[i].nAngle = static_cast<U16>(L(s[nx].nAngle));
    } else if (self + 1 < other) {
      const int prev = i > 0 ? i - 1 : n - 1;
      const int limit = nDiff(U(s[prev].nAngle), s[i].nAngle);
      // The mirrored case. Here shift is negative (self 6 and other 20 give -7), so the larger of
      // shift and limit is the smaller turn.
      int shift = (self - other) / 2;
      if (limit > shift) shift = limit;
      s[i].nAngle = static_cast<U16>(nSum(s[i].nAngle, shift));
      s[nx].nAngle = static_cast<U16>(U(s[i].nAngle));
    }
  }
  for (int i = n - 1; i >= 0; --i) vPull(s, n, i);
}

// Bitmap rows count up from the bottom, so north (the cosine) is +y.
S32 T_NMEA_nSkyRadius(int nElevation) { return 90 - nElevation; }

// The sine and cosine are scaled so that 65536 stands for 1. Halving before rounding and doubling
// after it keeps offsets even: elevation 45 at azimuth 90 has radius 45, which rounds to 23 and
// lands 46 px right of the centre.
POINT T_NMEA_ptSatellite(POINT c, int nElevation, int nAzimuth) {
  const S64 r = T_NMEA_nSkyRadius(nElevation);
  const S64 sx = U_NAV_nIntSin(nAzimuth), sy = U_NAV_nIntCos(nAzimuth);
  return POINT{c.x + static_cast<S32>(((r * sx / 2 + 0x8000) >> 16) * 2),
               c.y + static_cast<S32>(((r * sy / 2 + 0x8000) >> 16) * 2)};
}

// Same scale and even steps at a fixed radius: a sine of 65536 gives (65536 + 512) >> 10 = 64,
// doubled to 128 px.
POINT T_NMEA_ptLabel(POINT c, int nAngle) {
  const S64 sx = U_NAV_nIntSin(nAngle), sy = U_NAV_nIntCos(nAngle);
  return POINT{c.x + static_cast<S32>(((sx + 512) >> 10) * 2), c.y + static_cast<S32>(((sy + 512) >> 10) * 2)};
}

// Both figures share the unit picked by the total, so they can be compared at a glance. From 1 GB:
// 524288 of 2097152 KB reads "0.50/2.0GB"; from 100 MB: 102400 of 204800 KB reads "100/200MB"; up
// to 1024 KB plain KB; in between one decimal, as in "25.0/50.0MB".
void T_NMEA_vFormatMMCCardInfo(U32 a, U32 t, char* s) {
  if (t >= 0x100000u)
    std::sprintf(s, "%.2f/%.1fGB", a / 1048576.0, t / 1048576.0);
  else if (t >= 102400u)
    std::sprintf(s, "%.0f/%.0fMB", a / 1024.0, t / 1024.0);
  else if (t <= 1024u)
    std::sprintf(s, "%u/%uKB", a, t);
  else
    std::sprintf(s, "%.1f/%.1fMB", a / 1024.0, t / 1024.0);
}

LANG_TEXT T_NMEA_pCardTypeText(U32 u32Type) {
  switch (u32Type) {
    case 2: return MMC_Card;
    case 4: return HCSD_Card;
    case 6: return Chart_Card;
    default: return SD_Card;
  }
}

LANG_TEXT T_NMEA_pGetGPSSourceText(void) {
  // A selected NMEA 2000 source takes precedence over whatever "CGPS" holds.
  if (U_NMEA_Adaptor_bNMEA2kGPSSelected()) return NMEA2K_GPS;
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("CGPS"), &v, nullptr, nullptr);
  switch (v) {
    case ID_NETWORK_GPS: return Ethernet_GPS;
    case ID_EXTERNAL_GPS:
    case ID_EXTERNAL_AIS:
    case ID_EXTERNAL_AIS2: return External_GPS;
    case ID_INTERNAL_GPS: return Internal_GPS;
    case ID_NMEA2K_GPS: return NMEA2K_GPS;
    default: return GPS_Source_Auto;
  }
}

void T_NMEA_vDrawSkyChart(BITMAP* b, S32 cx, S32 cy, U32 nLang) {
  (void)nLang;
  const COLOR bg = cTable(128), c129 = cTable(129), c130 = cTable(130), c131 = cTable(131);
  const POINT c{cx, cy};
  SAT_INFO s[DIAG_MAX_SATS];
  const int n = T_NMEA_nReadSatellites(s);
  T_NMEA_vPlaceLabels(s, n);
  // The rings on the satellites' own scale (the outline takes a diameter).
  for (int nElevation : {60, 30, 0}) G_CIRCLE_vDraw(b, c130, &c, 2 * static_cast<U32>(T_NMEA_nSkyRadius(nElevation)));
  // Offsets of the letters' centres from the chart's centre. They are drawn after the rings, on a
  // filled box, so a ring passing behind a letter does not cross it.
  const struct {
    const char* letter;
    S32 dx, dy;
  } letters[] = {{"N", 0, 80}, {"E", 88, 0}, {"S", 0, -96}, {"W", -88, 0}};
  const FONT_DEF* f = std_11x14_font_def_ptr;
  for (const auto& l : letters) {
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(f, l.letter));
    POINT box{cx + l.dx - w / 2 - 1, cy + l.dy - 8};
    G_BOX_vDrawFilled(b, bg, &box, static_cast<U32>(w + 2), 16);
    vText(b, c130, cx + l.dx - w / 2, cy + l.dy - 7, f, l.letter);
  }
  for (int i = 0; i < n; ++i) {
    // A satellite used in the fix gets the stronger pair of table entries (131 and 130), the
    // others 130 and 129.
    const COLOR fg = s[i].bUsed ? c131 : c130, bar = s[i].bUsed ? c130 : c129;
    const POINT sat = T_NMEA_ptSatellite(c, s[i].nElevation, s[i].nAzimuth);
    const POINT p = T_NMEA_ptLabel(c, s[i].nAngle);
    G_CIRCLE_vDrawFilled(b, fg, &sat, 20);
    // The line runs to the label's centre. The filled box drawn next covers its end, so the order
    // of these calls matters.
    G_LINE_vDraw(b, fg, &sat, &p);
    POINT box{p.x - 31, p.y - 8};
    G_BOX_vDrawRoundedFilled(b, bg, &box, 62, 16, 6);
    POINT outline{p.x - 32, p.y - 9};
    G_BOX_vDrawRounded(b, fg, &outline, 64, 18, 6);
    char num[8];
    std::snprintf(num, sizeof num, "%d", s[i].nSatNum);
    // The number is centred in the left half of the label, the bar fills the right half, and a
    // line at p.x divides them.
    vText(b, fg, p.x - 15 - static_cast<S32>(G_STRING_u32GetWidth(f, num)) / 2, p.y - 7, f, num);
    POINT a{p.x, p.y - 8}, z{p.x, p.y + 8};
    G_LINE_vDraw(b, fg, &a, &z);
    POINT barAt{p.x + 4, p.y - 7};
    // The bar grows by 2 px for each full 4 dB-Hz and stops at 24 px, inside the label: 30 gives
    // 14 px, 47 gives 22, 48 and above 24. Below 4 no bar is drawn.
    const U32 w = s[i].nSNR < 48 ? static_cast<U32>(s[i].nSNR / 4) * 2 : 24;
    if (w > 0) G_BOX_vDrawFilled(b, bar, &barAt, w, 14);
  }
}

// Repaints the whole bitmap, background first. The lower left panels have fixed rows, while the
// title and the right-hand column hang from the top edge through h; widths assume 800 px.
void T_NMEA_vDrawDiagnosticView(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
  if (b == nullptr) return;
  const U32 nLang = u32Language();
  const S32 h = b->pixels_high;
  const COLOR bg = cTable(128), fg = cTable(131);
  const POINT origin{0, 0};
  G_BOX_vDrawFilled(b, bg, &origin, static_cast<U32>(b->pixels_wide), static_cast<U32>(h));
  POINT title{0, h - 30};
  U_DIALOG_u32DrawMessageBlock(b, GPS_Diagnostic_View[nLang], std_16x17_font_def_ptr, 2, JUSTIFICATION_CENTER,
                               JUSTIFICATION_BOTTOM, &title, 800, bg, fg);

  // Time and date.
  vPanel(b, 0, 105, 210, 120);
  U32 u32Time = 0;
  BOOLEAN bValid = FALSE;
  // Zero counts as no time yet and leaves the panel empty.
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, &bValid, nullptr) && u32Time != 0) {
    char sTime[INFO_TIME_TEXT_SIZE] = "", sDate[INFO_TIME_TEXT_SIZE] = "";
    U32 fmt = F_12HOUR;
    H_DATABASE_bFetchU32(FCID("SITF"), &fmt, nullptr, nullptr);
    T_INFO_vFormatTime(static_cast<time_t>(u32Time), FALSE, FALSE, sTime, sDate, nullptr);
    if (fmt != F_24HOUR) {
      char sAmPm[INFO_TIME_TEXT_SIZE] = "";
      T_INFO_vFormatTime(static_cast<time_t>(u32Time), FALSE, TRUE, sAmPm, nullptr, nullptr);
      // The time is formatted twice, and the suffix is whatever the second text has beyond the
      // length of the first. If they read "10:15" and "10:15 PM", the tail is " PM". It is drawn
      // in a smaller font, and the time is right-aligned against it.
      const char* ampm = std::strlen(sAmPm) > std::strlen(sTime) ? sAmPm + std::strlen(sTime) : "";
      vTextRight(b, fg, 200 - static_cast<S32>(G_STRING_u32GetWidth(std_11x14_font_def_ptr, ampm)), 165,
                 f18x32_font_def_ptr, sTime);
      vTextRight(b, fg, 200, 183, std_11x14_font_def_ptr, ampm);
      vTextRight(b, fg, 200, 125, std_16x17_font_def_ptr, sDate);
    } else {
      vText(b, fg, 20, 165, f18x32_font_def_ptr, sTime);
      vText(b, fg, 20, 125, std_16x17_font_def_ptr, sDate);
    }
  }

  // Position.
  vPanel(b, 210, 105, 323, 120);
  float fLat = 0.0f, fLon = 0.0f;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  // A position whose two flags are not both valid is drawn in odd seconds only, so it blinks with
  // a period of two seconds, while a valid one stands still.
  if (H_DATABASE_bFetchFloat(FCID("ILTD"), &fLat, &bLat, nullptr) &&
      H_DATABASE_bFetchFloat(FCID("ILND"), &fLon, &bLon, nullptr) && ((bLat && bLon) || (std::time(nullptr) & 1))) {
    U32 fmt = F_DD_MM_MMM;
    H_DATABASE_bFetchU32(FCID("SIPF"), &fmt, nullptr, nullptr);
    char sLat[U_NAV_POSITION_TEXT_SIZE], sLon[U_NAV_POSITION_TEXT_SIZE];
    U_NAV_vFormatPosition(D_POSITION_LAT, fLat, sLat, static_cast<NAV_FORMAT_ENUM>(fmt), nLang, IPS_SPACE);
    U_NAV_vFormatPosition(D_POSITION_LON, fLon, sLon, static_cast<NAV_FORMAT_ENUM>(fmt), nLang, IPS_SPACE);
    vTextRight(b, fg, 523, 170, std_16x17_font_def_ptr, sLat);
    vTextRight(b, fg, 523, 125, std_16x17_font_def_ptr, sLon);
  }

  // Source, sky chart.
  vPanel(b, 0, 222, 533, 40);
  vText(b, fg, 14, 234, std_16x17_font_def_ptr, T_NMEA_pGetGPSSourceText()[nLang]);
  vPanel(b, 0, 259, 533, h - 289);
  T_NMEA_vDrawSkyChart(b, 266, 411, nLang);

  // The right-hand column, from the bottom up.
  vValuePanel(b, h - 91, Fix_Type[nLang], T_NMEA_pFixType()[nLang], nullptr, fg);
  float f = 0.0f;
  char s[24] = "";
  // An unreadable item leaves s empty, and the panel then shows its label alone. The padding of
  // %6.2f does not matter because the value is right-aligned.
  if (H_DATABASE_bFetchFloat(FCID("IHDP"), &f, nullptr, nullptr)) std::snprintf(s, sizeof s, "%6.2f", f);
  // The column steps down by 58 px while its panels are 61 high, so neighbours overlap by 3 px. A
  // new row has to keep this step.
  vValuePanel(b, h - 149, HDOP[nLang], s, nullptr, fg);
  vItemPanel(b, h - 207, Est_Pos_Error[nLang], FCID("IEPE"), nLang, fg);
  vItemPanel(b, h - 265, GPS_Altitude[nLang], FCID("IALT"), nLang, fg);
  vItemPanel(b, h - 323, Info_Speed[nLang], FCID("ISPD"), nLang, fg);
  vItemPanel(b, h - 381, Info_COG[nLang], FCID("IHDG"), nLang, fg);
  vPanel(b, 530, h - 439, 270, 61);
  vDrawMMCCardInfo(b, 530, h - 439, 0, nLang, fg);
  // The last panel takes the height that is left: its top is 105 + h - 541 = h - 436, again 3 px
  // into the panel above. It needs h above 541.
  vPanel(b, 530, 105, 270, h - 541);
  vDrawMMCCardInfo(b, 530, 105, 1, nLang, fg);
}

// ---- Queries ---------------------------------------------------------------------

U32 T_NMEA_u32GetInternalIPFI(void) {
  const NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_INTERNAL_GPS);
  return p != nullptr ? p->u32PFI : 0;
}
U32 T_NMEA_u32GetExternalIPFI(void) {
  const NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS);
  return p != nullptr ? p->u32PFI : 0;
}
// Returns 0 for a missing port, so a caller cannot tell that from a type whose value is 0.
U32 T_NMEA_u32GetGPSType(BOOLEAN bExternal) {
  const NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(bExternal ? ID_EXTERNAL_GPS : ID_INTERNAL_GPS);
  return p != nullptr ? static_cast<U32>(p->eGPSType) : 0;
}
int T_NMEA_u32GetExternalDataTimeout(void) {
  const NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS);
  return p != nullptr ? p->nDataTimeout : 0;
}
void T_NMEA_vGetEfuseData(char* pBuffer, U32 which) {
  // Longer strings are cut to 411 characters plus the terminator.
  std::snprintf(pBuffer, 412, "%s", which == 1 ? T_NMEA_pcEfuseOtpString() : T_NMEA_pcEfuseLlcString());
}
