// Point symbol rules. The choice reads only PL_POINT_VALUES; every icon it
// names lies inside its table (the tables' sizes are in plt_install.h).
#include "chartkit/pl_point.h"

#include <math.h>
#include <string.h>

#include "chartkit/pl_area.h"
#include "chartkit/pl_codes.h"
#include "chartkit/pl_navaid.h"
#include "chartkit/plu_util.h"

namespace {

// The point layer codes with a rule of their own.
enum PointLayerCode : UCHAR {
  // Each code is a multiple of four, which the default icon table relies on when it turns a code
  // into a row by shifting right two bits.
  PT_ANNOTATION = 16,
  PT_CONTROL_POINT = 28,
  PT_CULTURAL = 32,
  PT_FISH_AREA = 48,
  PT_LANDMARK = 64,
  PT_SEABED = 84,
  PT_NAVAIDS = 88,
  PT_OBSTRUCTION = 92,
  PT_PORT = 104,
  PT_ROCKS = 124,
  PT_SERVICES = 128,
  PT_SHORELINE = 136,
  PT_SOUNDING = 140,
  PT_TRACK_ROUTE = 148,
  PT_WRECKS = 176,
  PT_PANORAMIC = 184,
  PT_PORT_SERVICES = 188
};

// Annotations of this category of the layer carry their subcategory's
// icon.
constexpr U32 ANNOTATION_CATEGORY_SYMBOLS = 208;
constexpr U8 CATMOR_MOORING_BUOY = 7;

using PointPivotRows = const S32 (*)[2];
// Holds the last selection until pl_SelectPointPivotTable is called again, so a caller that
// doesn't select gets whatever the previous caller left.
PointPivotRows s_pPointPivot = Pivot_Table_Point_PLTK;

struct DefaultRow {
  UCHAR code;
  S32 icon;
};
// Icon 0 is a real icon here, so a row's Drawn mark, not its icon number, tells whether a layer
// has a default. Code 20, for example, lands in row 5 with icon 2. Rows for codes that have a case
// in pl_ChoosePointSymbol are not consulted by it.
constexpr DefaultRow kDefaultIcons[] = {
    {12, 0},   {16, 10},  {20, 2},   {28, 8},   {32, 9},   {48, 16},  {52, 10},  {60, 20},  {64, 21},  {68, 22},
    {72, 10},  {80, 18},  {84, 37},  {88, 17},  {92, 0},   {96, 32},  {104, 10}, {112, 10}, {124, 1},  {128, 38},
    {132, 10}, {136, 27}, {144, 49}, {148, 25}, {152, 10}, {160, 8},  {164, 10}, {168, 19}, {172, 12},
};
struct DefaultTable {
  PL_POINT_DRAW_ROW r[PL_POINT_DRAW_ROWS];
};
// Value initialisation leaves Drawn at 0 in the rows the list doesn't name, which is what marks
// them as having no default icon.
constexpr DefaultTable MakeDefaults() {
  DefaultTable t{};
  for (const DefaultRow& d : kDefaultIcons) t.r[d.code >> 2] = {1, d.icon};
  return t;
}
constexpr DefaultTable kDefaults = MakeDefaults();

// Port services by catser 1..53.
constexpr UCHAR kPortServiceIcons[53] = {14, 14, 1,  27, 27, 26, 22, 8,  8,  8,  8,  21, 8,  0,  17, 17, 17, 22,
                                         25, 25, 11, 1,  24, 24, 10, 1,  3,  3,  3,  3,  16, 5,  18, 4,  4,  2,
                                         6,  6,  7,  23, 23, 13, 12, 1,  15, 15, 15, 19, 28, 20, 9,  20, 8};

// The limit itself counts as large: 0.5 takes the large icons, 0.51 the small ones. A range that
// is not a number compares false and takes the small ones.
bool bLarge(double dRange) { return dRange <= PL_LARGE_ICON_RANGE; }
// A missing value equals nothing, not even 0, so callers need no separate bHas test.
bool bIs(PL_POINT_VALUE v, U8 x) { return v.bHas && v.ucValue == x; }
// Folds a missing value into 255, which the landmark switches and function ranges don't list, so
// it falls through to their default icons.
U8 u8Or255(PL_POINT_VALUE v) { return v.bHas ? v.ucValue : 255; }

// Sets slot and icon with the anchor of the slot's pivot table (none for
// no icon).
void vIcon(PL_POINT_SYMBOL* s, UCHAR slot, UCHAR icon) {
  // Writes only slot, icon and anchor; the flags and text stay as the caller set them. The anchor
  // is looked up only for a real icon, because 255 is a marker and not a row of a pivot table.
  s->ucSlot = slot;
  s->ucIcon = icon;
  s->sAnchor = {0, 0};
  if (icon == PL_NO_ICON) return;
  SINT anchor[2];
  pl_IconAnchor(slot, icon, anchor);
  s->sAnchor = {anchor[0], anchor[1]};
}
void vPoint(PL_POINT_SYMBOL* s, UCHAR icon) { vIcon(s, PLT_SLOT_POINT, icon); }

void vText(PL_POINT_SYMBOL* s, const char* t) {
  // strncpy leaves no terminator when the source fills the whole count, so the last byte is set by
  // hand.
  strncpy(s->cText, t, PL_POINT_TEXT_MAX);
  s->cText[PL_POINT_TEXT_MAX] = 0;
}

UCHAR ucAnnotation(const PL_POINT_VALUES& v) {
  // The category and subcategory matter only for S57_annota; other classes on this layer get icon
  // 10 whatever they hold.
  if (v.ucClass != S57_annota) return 10;
  if (v.ulCategoryOfAnnotation != ANNOTATION_CATEGORY_SYMBOLS || !v.subcat.bHas) return PL_NO_ICON;
  // Indexed by subcategory minus one: 1 gives icon 40, 3 gives 35, and 4 deliberately maps to no
  // icon just like a value outside 1 to 5.
  static constexpr UCHAR kBySubcat[5] = {40, 39, 35, PL_NO_ICON, 6};
  return v.subcat.ucValue >= 1 && v.subcat.ucValue <= 5 ? kBySubcat[v.subcat.ucValue - 1] : PL_NO_ICON;
}

UCHAR ucControlPoint(const PL_POINT_VALUES& v) {
  // This test comes first, so a feature without the category gets no icon in either presentation,
  // even where the icon would not depend on the category's value.
  if (!v.catctr.bHas) return PL_NO_ICON;
  if (v.ePresentation == PL_TOGGLE_US) return 8;
  if (v.ePresentation != PL_TOGGLE_INT) return PL_NO_ICON;
  if (v.ucClass != S57_CTRPNT) return 8;
  static constexpr UCHAR kByCatctr[4] = {45, 31, 17, 1};
  return v.catctr.ucValue >= 1 && v.catctr.ucValue <= 4 ? kByCatctr[v.catctr.ucValue - 1] : PL_NO_ICON;
}

void vLandmark(const PL_POINT_VALUES& v, PL_POINT_SYMBOL* s) {
  // The US presentation uses one icon for all classes and attributes; the rest of the rule applies
  // to the international one only.
  if (v.ePresentation == PL_TOGGLE_US) return vPoint(s, 21);
  if (v.ePresentation != PL_TOGGLE_INT) return vPoint(s, PL_NO_ICON);
  const U8 f = u8Or255(v.functn);
  // Function codes grouped once because several classes below refine their icon by the same
  // groups.
  const bool bOffice = f == 20 || f == 21, bWorship = f >= 29 && f <= 31, bTower = f == 26 || f == 27;
  UCHAR icon = 21;
  switch (v.ucClass) {
    case S57_BUISGL:
      // The tests run in order and the last icon is the fallback: function 23 gives 42, 27 gives
      // 28, and a missing function (255) gives 2.
      icon = bOffice ? 4 : f >= 22 && f <= 25 ? 42 : bTower ? 28 : f == 35 ? 43 : 2;
      break;
    case S57_FORSTC: icon = 15; break;
    case S57_LNDMRK:
      switch (u8Or255(v.catlmk)) {
        case 1:
          // This landmark borrows an icon from the navaid table and replaces that table's anchor
          // with its own. It must return here, since the vPoint call at the end would put the
          // symbol back in the point slot.
          vIcon(s, PLT_SLOT_NAVAIDS, 152);
          s->sAnchor = {8, 19};
          return;
        case 2: icon = 7; break;
        case 3: icon = 5; break;
        case 4: icon = 11; break;
        case 5: icon = 14; break;
        case 6: icon = 13; break;
        case 7: icon = bWorship ? 29 : 30; break;
        case 9: case 10: case 12: case 13: icon = 25; break;
        case 15: icon = bOffice ? 4 : 21; break;
        // The office test wins over the worship test; a feature with neither function gets 47.
        case 17: icon = bOffice ? 4 : bWorship ? 46 : 47; break;
        case 18: icon = 51; break;
        case 19: icon = 50; break;
        case 20: icon = bOffice ? 4 : bTower ? 28 : 21; break;
        default: icon = 21; break;
      }
      break;
    case S57_PRDARE:
      switch (u8Or255(v.catpra)) {
        case 1: case 2: icon = 24; break;
        case 5: icon = 13; break;
        case 8: icon = 43; break;
        case 9: icon = 50; break;
        default: icon = 41; break;
      }
      break;
    case S57_SILTNK:
      switch (u8Or255(v.catsil)) {
        case 2: icon = 44; break;
        case 3: icon = 47; break;
        case 4: icon = 48; break;
        default: icon = 43; break;
      }
      break;
    default: break;
  }
  vPoint(s, icon);
}

// The buoy shapes with a row of their own in the mooring-buoy table, and
// the colours with a column.
struct MooringRow {
  // The position in large and small is the colour's position in kMooringColours, so the three must
  // keep the same order. Large numbers are icons of the navaid slot and small ones of the small
  // navaid slot; they are not interchangeable.
  U8 shape;
  UCHAR large[6], small[6];  // colours 2, 3, 4, 6, 7, 8
};
constexpr MooringRow kMooring[] = {
    {2, {57, 54, 55, 56, 59, 58}, {53, 50, 51, 52, 55, 54}},
    {6, {34, 31, 32, 33, 36, 35}, {30, 27, 28, 29, 32, 31}},
    {7, {138, 135, 136, 137, 140, 139}, {134, 131, 132, 133, 136, 135}},
};
constexpr U8 kMooringColours[6] = {2, 3, 4, 6, 7, 8};

// Icon 0 shows no direction, 1 to 16 are sixteen one-way directions, 17 to 24 are eight two-way
// ones, and 25 stands for classes other than S57_RCTLPT.
void vTrackRoute(const PL_POINT_VALUES& v, PL_POINT_SYMBOL* s) {
  if (v.ucClass != S57_RCTLPT) return vIcon(s, PLT_SLOT_TRACK_ROUTE, 25);
  if (!v.bHasOrient && !v.trafic.bHas) return vIcon(s, PLT_SLOT_TRACK_ROUTE, 0);
  // A traffic value without an orientation is drawn as if the orientation were 0, giving icon 1 or
  // 17.
  const double x = v.bHasOrient ? v.dOrient : 0.0;
  // Written as a negated range so that a value that is not a number is also turned away. It keeps
  // the computed icons below within 1 to 24.
  if (!(x >= 0.0 && x < 360.0)) return vIcon(s, PLT_SLOT_TRACK_ROUTE, PL_NO_ICON);
  UCHAR icon = 0;
  // Steps of 22.5 degrees: an orientation of 90 gives 1 + 4 = icon 5. For two-way traffic opposite
  // directions look the same, so the angle is first reduced to a half turn: 270 becomes 90 and
  // gives 17 + 4 = icon 21.
  if (bIs(v.trafic, 3)) icon = (UCHAR)(1 + (SINT)floor(x / 22.5));
  else if (bIs(v.trafic, 4)) icon = (UCHAR)(17 + (SINT)floor(fmod(x, 180.0) / 22.5));
  vIcon(s, PLT_SLOT_TRACK_ROUTE, icon);
}

// Turns the photo's orientation into a screen direction by subtracting the chart's rotation, then
// picks one of sixteen icons. A feature without an orientation gets icon 0, whatever the rotation.
UCHAR ucPanoramic(const PL_POINT_VALUES& v) {
  double b = 0;
  if (v.bHasOrient) {
    // The whole degrees of the chart's turn, as the chart task sets it.
    const double dR = v.dRotation * 57.29577951308;
    // Converting a huge or non-finite double to an integer is undefined, so such a rotation counts
    // as 0. The cast drops the fraction, so 29.9 degrees turns the icon by 29.
    const S64 r = std::isfinite(dR) && fabs(dR) < 1e9 ? (S64)dR : 0;
    // A full turn is added first for rotations above 180 to keep common differences positive:
    // orientation 10 with rotation 350 gives 370 - 350 = 20.
    b = (r > 180 ? v.dOrient + 360.0 : v.dOrient) - (double)r;
    // Brings a negative difference back into the circle, so -30 becomes 330.
    if (b < 0) b = 360.0 - fabs(b);
    if (b >= 360.0) b = fmod(b, 360.0);
    // Catches what the steps above can't bring into range, such as a value that is not a number or
    // one below -360, so the icon index stays within 0 to 15.
    if (!(b >= 0.0 && b < 360.0)) b = 0;
  }
  if (b < 22.5) return 0;
  // Adding half a step rounds to the nearest direction: 60 gives 71.25 / 22.5, icon 3. The
  // remainder wraps the top of the circle, so 350 gives 16 and then icon 0.
  return (UCHAR)((SINT)((b + 11.25) / 22.5) % 16);
}

}  // namespace

const PL_POINT_DRAW_ROW (&PointDrawData)[PL_POINT_DRAW_ROWS] = kDefaults.r;

// Affects symbols chosen after the call; anchors already written to a symbol are not recomputed.
void pl_SelectPointPivotTable(BOOLEAN bObjectInformation) {
  s_pPointPivot = bObjectInformation ? Pivot_Table_Point_ObjInfo : Pivot_Table_Point_PLTK;
}
const S32 (*pl_CurrentPointPivotTable(void))[2] { return s_pPointPivot; }

U32 pl_ProcessPortsBitmaps(U8 ucClass, PL_POINT_VALUE catmor, PL_POINT_VALUE boyshp, PL_POINT_VALUE colour,
                           PL_PRESENTATION ePresentation, double dViewRange, POINT* pAnchor) {
  // Only slot, icon and anchor of this local symbol are filled and read; its text and flags stay
  // unset.
  PL_POINT_SYMBOL s;
  if (ePresentation == PL_TOGGLE_US) {
    vPoint(&s, ucClass == S57_MORFAC ? 26 : 10);
  } else if (ePresentation != PL_TOGGLE_INT) {
    vPoint(&s, PL_NO_ICON);
  } else if (ucClass != S57_MORFAC) {
    vPoint(&s, 10);
  } else {
    const bool large = bLarge(dViewRange);
    // The starting icon is the same as the table's cell for shape 7 and colour 2. It stays in
    // place when the category, shape or colour is missing or has no entry.
    UCHAR icon = large ? 138 : 134;
    if (bIs(catmor, CATMOR_MOORING_BUOY) && boyshp.bHas && colour.bHas) {
      for (const MooringRow& r : kMooring) {
        if (r.shape != boyshp.ucValue) continue;
        // The colour's index selects the column: shape 6 with colour 3 gives 31 large or 27 small.
        // A listed shape with an unlisted colour keeps the starting icon.
        for (SINT c = 0; c < 6; c++)
          if (kMooringColours[c] == colour.ucValue) icon = large ? r.large[c] : r.small[c];
      }
    }
    // Slot and icon number must follow the same size flag, because the number only has meaning
    // within that slot's table.
    vIcon(&s, large ? PLT_SLOT_NAVAIDS : PLT_SLOT_SM_NAVAIDS, icon);
  }
  *pAnchor = s.sAnchor;
  return pl_u32PackSymbol(s.ucSlot, s.ucIcon);
}

U32 pl_ProcessRockBitmaps(PL_POINT_VALUE watlev, PL_DISPLAYMODE eDispMode, double dViewRange, POINT* pAnchor) {
  const bool large = bLarge(dViewRange), night = eDispMode == PL_DISPMODE_NIGHT;
  UCHAR icon;
  // Each small icon here is one below its large counterpart. Only water levels 3 and 5 have a
  // separate night icon; 4 and the fallback look the same in both modes.
  if (bIs(watlev, 3)) icon = large ? (night ? 10 : 3) : (night ? 9 : 2);
  else if (bIs(watlev, 4)) icon = large ? 4 : 3;
  else if (bIs(watlev, 5)) icon = large ? (night ? 11 : 5) : (night ? 10 : 4);
  else icon = large ? 2 : 1;
  PL_POINT_SYMBOL s;
  vIcon(&s, large ? PLT_SLOT_WRO : PLT_SLOT_SMALL_WRO, icon);
  *pAnchor = s.sAnchor;
  return pl_u32PackSymbol(s.ucSlot, s.ucIcon);
}

U32 pl_ProcessWreckBitmaps(U8 ucClass, PL_POINT_VALUE catwrk, PL_DISPLAYMODE eDispMode, double dViewRange,
                           POINT* pAnchor) {
  const bool large = bLarge(dViewRange), night = eDispMode == PL_DISPMODE_NIGHT;
  PL_POINT_SYMBOL s;
  if (ucClass == S57_WRECKS) {
    UCHAR icon;
    // Only category 2 changes at night. As with the rocks, the small number is one below the large
    // one, for example 7 and 6 by day.
    if (bIs(catwrk, 2)) icon = large ? (night ? 12 : 7) : (night ? 11 : 6);
    else if (bIs(catwrk, 5)) icon = large ? 8 : 7;
    else icon = large ? 6 : 5;
    vIcon(&s, large ? PLT_SLOT_WRO : PLT_SLOT_SMALL_WRO, icon);
  } else if (ucClass == S57_poiwrk) {
    // This class ignores view range and display mode: it keeps the large icon at every range, with
    // a fixed anchor in place of the table's.
    vIcon(&s, PLT_SLOT_WRO, 6);
    s.sAnchor = {9, 14};
  } else {
    vIcon(&s, PLT_SLOT_POINT, PL_NO_ICON);
  }
  *pAnchor = s.sAnchor;
  return pl_u32PackSymbol(s.ucSlot, s.ucIcon);
}

U32 pl_ProcessNatureofSeabed(U8 ucClass, PL_POINT_VALUE natsur, char* pcText, POINT* pAnchor) {
  PL_POINT_SYMBOL s;
  // Emptied first so that the copy at the end has a valid string on the paths that set no text.
  s.cText[0] = 0;
  if (!natsur.bHas) {
    vPoint(&s, PL_NO_ICON);
    if (ucClass == S57_WEDKLP) vText(&s, "Wd");
  } else if (ucClass == S57_SBDARE) {
    vPoint(&s, PL_NO_ICON);
    static const char* const kAbbreviations[19] = {"",  "M", "Cy", "Si", "S", "St", "G",  "P",  "Cb", "R",
                                                   "",  "R", "",   "",   "Co", "",  "",   "Sh", "R"};
    // The bound keeps the index inside the table. Value 4 gives "S"; values with an empty entry,
    // or from 19 up, give neither text nor icon.
    if (natsur.ucValue < 19) vText(&s, kAbbreviations[natsur.ucValue]);
  } else {
    vPoint(&s, 37);
  }
  // The longest text is two characters, so the caller's buffer needs at least three bytes. A null
  // buffer is allowed and skips the text; pAnchor must be valid.
  if (pcText != nullptr) strcpy(pcText, s.cText);
  *pAnchor = s.sAnchor;
  return pl_u32PackSymbol(s.ucSlot, s.ucIcon);
}

// Cases either fill the symbol directly and return, or call a helper that writes the anchor itself
// and returns a packed slot and icon, which the end of the function unpacks. Apart from the seabed
// case the text is left alone, so a text read beforehand survives.
void pl_ChoosePointSymbol(const PL_POINT_VALUES* pValues, BOOLEAN bDefaultIcons, PL_POINT_SYMBOL* s) {
  const PL_POINT_VALUES& v = *pValues;
  s->ucFlag1 = s->ucFlag2 = 1;
  const bool bInt = v.ePresentation == PL_TOGGLE_INT, bUs = v.ePresentation == PL_TOGGLE_US;
  const bool night = v.eDispMode == PL_DISPMODE_NIGHT;
  U32 packed = 0;
  switch (v.ucLayerCode) {
    case PT_ANNOTATION: return vPoint(s, ucAnnotation(v));
    case PT_CONTROL_POINT: return vPoint(s, ucControlPoint(v));
    // A presentation that is neither international nor US leads to no icon here, as it does for
    // fish areas, landmarks, ports and services.
    case PT_CULTURAL: return vPoint(s, bInt ? (v.ucClass == S57_PYLONS ? 17 : 9) : bUs ? 9 : PL_NO_ICON);
    case PT_FISH_AREA: return vPoint(s, bInt ? (v.ucClass == S57_MARCUL ? 23 : 16) : bUs ? 16 : PL_NO_ICON);
    case PT_LANDMARK: return vLandmark(v, s);
    case PT_SEABED: packed = pl_ProcessNatureofSeabed(v.ucClass, v.natsur, s->cText, &s->sAnchor); break;
    case PT_OBSTRUCTION: {
      const bool large = bLarge(v.dViewRange);
      // The day icon is 0 in both tables, while the night icon differs: 9 in the large one and 8
      // in the small one.
      return vIcon(s, large ? PLT_SLOT_WRO : PLT_SLOT_SMALL_WRO, night ? (large ? 9 : 8) : 0);
    }
    case PT_PORT:
      packed = pl_ProcessPortsBitmaps(v.ucClass, v.catmor, v.boyshp, v.colour, v.ePresentation, v.dViewRange,
                                      &s->sAnchor);
      break;
    case PT_ROCKS: packed = pl_ProcessRockBitmaps(v.watlev, v.eDispMode, v.dViewRange, &s->sAnchor); break;
    case PT_SERVICES: {
      UCHAR icon = PL_NO_ICON;
      if (bInt) {
        icon = v.ucClass == S57_CGUSTA ? 3 : v.ucClass == S57_PILBOP ? 33 : v.ucClass == S57_RSCSTA ? 36
               : v.ucClass == S57_SISTAT || v.ucClass == S57_SISTAW ? 38 : 17;
      } else if (bUs) {
        icon = v.ucClass == S57_PILBOP ? 33 : 38;
      }
      return vPoint(s, icon);
    }
    case PT_SHORELINE:
      // Shoreline constructions show an icon only for category 12; the other classes of this layer
      // get 27 without any attribute.
      return vPoint(s, v.ucClass == S57_SLCONS ? (bIs(v.catslc, 12) ? 34 : PL_NO_ICON) : 27);
    case PT_TRACK_ROUTE: return vTrackRoute(v, s);
    case PT_WRECKS:
      packed = pl_ProcessWreckBitmaps(v.ucClass, v.catwrk, v.eDispMode, v.dViewRange, &s->sAnchor);
      break;
    case PT_PANORAMIC:
      return vIcon(s, PLT_SLOT_PANORAMIC, v.ucClass == S57_panpho ? ucPanoramic(v) : PL_NO_ICON);
    case PT_PORT_SERVICES: {
      UCHAR icon = PL_NO_ICON;
      if (v.ucClass == S57_psgiio && v.catser.bHas && v.catser.ucValue >= 1 && v.catser.ucValue <= 53)
        icon = kPortServiceIcons[v.catser.ucValue - 1];
      return vIcon(s, PLT_SLOT_PSGII, icon);
    }
    default: {
      // An 8-bit code shifted by two is at most 63, well inside the 256 rows.
      const PL_POINT_DRAW_ROW& r = PointDrawData[v.ucLayerCode >> 2];
      return vPoint(s, bDefaultIcons && r.Drawn == 1 ? (UCHAR)r.Icon : PL_NO_ICON);
    }
  }
  // The low byte is the slot and the next byte the icon. Reached only by the cases that break out
  // of the switch.
  s->ucSlot = (UCHAR)(packed & 0xFF);
  s->ucIcon = (UCHAR)(packed >> 8 & 0xFF);
}

namespace {

// Keeps just the first value of a list; bHas comes from the number of values, so a stored 0
// differs from a missing attribute. The caller must check the returned code before using the
// result.
ERRORCODE eValue(MAPCONTEXT2* m, FEATURECONTEXT2* f, U16 code, PL_POINT_VALUE* pOut) {
  PL_RULE_VALUES r;
  const ERRORCODE e = pl_eRuleValues(m, f, code, &r);
  *pOut = {(BOOLEAN)(r.n > 0), r.First()};
  return e;
}

// Stops at the first failure, leaving later outputs untouched; pl_ReadPointValues therefore resets
// them all beforehand.
ERRORCODE eValues(MAPCONTEXT2* m, FEATURECONTEXT2* f, std::initializer_list<std::pair<U16, PL_POINT_VALUE*>> l) {
  for (const auto& [code, p] : l) {
    const ERRORCODE e = eValue(m, f, code, p);
    if (e != ERR_SUCCESS) return e;
  }
  return ERR_SUCCESS;
}

ERRORCODE eOrient(MAPCONTEXT2* m, FEATURECONTEXT2* f, PL_POINT_VALUES* v) {
  ATTRIBUTEINFO2 a;
  v->bHasOrient = FALSE;
  const ERRORCODE e = ch2_GetSpecificAttribute(m, f, &a, ATTR_ORIENT);
  // Codes that ch2_bOk rejects are passed on. Any other code short of success counts as no
  // orientation, and so does an attribute of a type other than 4.
  if (!ch2_bOk(e)) return e;
  if (e == ERR_SUCCESS && a.ucAttributeType == 4) {
    v->bHasOrient = TRUE;
    v->dOrient = a.uAttributeValue.fFloat;
  }
  return ERR_SUCCESS;
}

// A text attribute held as a text resource (or inline) into the symbol's
// text; nothing when missing.
ERRORCODE eText(MAPCONTEXT2* m, RESOURCECONTEXT2* r, FEATURECONTEXT2* f, U16 code, PL_POINT_SYMBOL* s) {
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(m, f, &a, code);
  if (!ch2_bOk(e)) return e;
  // The text is left exactly as it came in, so a caller that wants an empty one must clear it
  // first, as ePointSymbol does.
  if (e != ERR_SUCCESS) return ERR_SUCCESS;
  if (a.ucAttributeType == 8 && r != nullptr) {
    if (ch2_GetResourceText8((U16)a.uAttributeValue.ulResourceId, r, s->cText, sizeof s->cText) != ERR_SUCCESS)
      s->cText[0] = 0;
  } else if (a.ucAttributeType == 7) {
    const SINT n = a.uAttributeValue.sString.iNoOfCharsInString;
    // Limits an inline string to 0 to 255 characters before the copy: a length of 300 copies 255
    // and a negative one copies none. The terminator is added separately because memcpy brings
    // none.
    const SINT k = n < 0 ? 0 : n > 255 ? 255 : n;
    memcpy(s->cText, a.uAttributeValue.sString.cString, (size_t)k);
    s->cText[k] = 0;
  }
  s->cText[PL_POINT_TEXT_MAX] = 0;
  return ERR_SUCCESS;
}

}  // namespace

ERRORCODE pl_ReadPointValues(MAPCONTEXT2* m, FEATURECONTEXT2* f, PL_POINT_VALUES* v) {
  v->ucClass = f->sFeatureRecordInfo.ucS57Type;
  // Clears every attribute, including those the layer's rule won't read, so nothing remains from a
  // feature read earlier into the same structure. The caller must have set ucLayerCode, which
  // selects the reads.
  v->subcat = v->catctr = v->functn = v->catlmk = v->catpra = v->catsil = v->natsur = v->catmor = v->boyshp =
      v->colour = v->watlev = v->catslc = v->trafic = v->catwrk = v->catser = PL_POINT_VALUE{FALSE, 0};
  v->bHasOrient = FALSE;
  v->dOrient = 0;
  switch (v->ucLayerCode) {
    case PT_ANNOTATION: return eValues(m, f, {{ATTR_subcat, &v->subcat}});
    case PT_CONTROL_POINT: return eValues(m, f, {{ATTR_CATCTR, &v->catctr}});
    case PT_LANDMARK:
      // All four are read whatever the class, so a failed read of one that the class doesn't use
      // still fails the rule.
      return eValues(m, f, {{ATTR_FUNCTN, &v->functn}, {ATTR_CATLMK, &v->catlmk}, {ATTR_CATPRA, &v->catpra},
                            {ATTR_CATSIL, &v->catsil}});
    case PT_SEABED: return eValues(m, f, {{ATTR_NATSUR, &v->natsur}});
    case PT_PORT:
      return eValues(m, f, {{ATTR_CATMOR, &v->catmor}, {ATTR_BOYSHP, &v->boyshp}, {ATTR_COLOUR, &v->colour}});
    case PT_ROCKS: return eValues(m, f, {{ATTR_WATLEV, &v->watlev}});
    case PT_SHORELINE: return eValues(m, f, {{ATTR_CATSLC, &v->catslc}});
    case PT_TRACK_ROUTE: {
      // The rule gives this class a fixed icon, so nothing is read and no read can fail. The
      // panoramic and port service cases skip their reads in the same way.
      if (v->ucClass != S57_RCTLPT) return ERR_SUCCESS;
      const ERRORCODE e = eOrient(m, f, v);
      if (e != ERR_SUCCESS) return e;
      return eValues(m, f, {{ATTR_TRAFIC, &v->trafic}});
    }
    case PT_WRECKS: return eValues(m, f, {{ATTR_CATWRK, &v->catwrk}});
    case PT_PANORAMIC: return v->ucClass == S57_panpho ? eOrient(m, f, v) : ERR_SUCCESS;
    case PT_PORT_SERVICES: return v->ucClass == S57_psgiio ? eValues(m, f, {{ATTR_catser, &v->catser}}) : ERR_SUCCESS;
    default: return ERR_SUCCESS;
  }
}

ERRORCODE pl_ReadPointText(MAPCONTEXT2* m, RESOURCECONTEXT2* r, FEATURECONTEXT2* f, UCHAR ucLayerCode,
                           PL_POINT_SYMBOL* s) {
  if (ucLayerCode == PT_ANNOTATION) return eText(m, r, f, ATTR_OBJNAM, s);
  if (ucLayerCode == PT_TRACK_ROUTE && f->sFeatureRecordInfo.ucS57Type == S57_RCTLPT)
    return eText(m, r, f, ATTR_COMCHA, s);
  return ERR_SUCCESS;
}

namespace {

// One named rule: the values read for its layer code, then chosen.
ERRORCODE eRule(MAPCONTEXT2* m, RESOURCECONTEXT2* r, FEATURECONTEXT2* f, PL_POINT_SYMBOL* s, UCHAR code,
                PL_PRESENTATION pres, PL_DISPLAYMODE mode, double rot, U32 cat, BOOLEAN bDefaults = TRUE) {
  // Starts from zero and sets the layer code before the reads depend on it. The choice comes last,
  // because it can't fail and needs every value; on an earlier error the symbol's slot and icon
  // are not written.
  PL_POINT_VALUES v{};
  v.ucLayerCode = code;
  v.ePresentation = pres;
  v.eDispMode = mode;
  v.dRotation = rot;
  v.ulCategoryOfAnnotation = cat;
  ERRORCODE e = ctk2r_GetViewRange(m, &v.dViewRange);
  if (!ch2_bOk(e)) return e;
  if ((e = pl_ReadPointValues(m, f, &v)) != ERR_SUCCESS) return e;
  if ((e = pl_ReadPointText(m, r, f, code, s)) != ERR_SUCCESS) return e;
  pl_ChoosePointSymbol(&v, bDefaults, s);
  return ERR_SUCCESS;
}

}  // namespace

ERRORCODE pl_DrawAnnotation(MAPCONTEXT2* pMap, RESOURCECONTEXT2* pRes, FEATURECONTEXT2* pFeature,
                            PL_POINT_SYMBOL* pSymbol, U32 ulCategoryOfAnnotation) {
  // The annotation rule uses neither presentation nor display mode, so the two constants don't
  // affect the result. The named entries below likewise pass fixed values for settings they don't
  // take from the caller.
  return eRule(pMap, pRes, pFeature, pSymbol, PT_ANNOTATION, PL_TOGGLE_INT, PL_DISPMODE_DAY, 0,
               ulCategoryOfAnnotation);
}
ERRORCODE pl_DrawControlPoint(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol,
                              PL_PRESENTATION ePresentation) {
  // A null resource context is enough here, since pl_ReadPointText reads text only for annotations
  // and track routes.
  return eRule(pMap, nullptr, pFeature, pSymbol, PT_CONTROL_POINT, ePresentation, PL_DISPMODE_DAY, 0, 0);
}
ERRORCODE pl_DrawLandmark(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol,
                          PL_PRESENTATION ePresentation) {
  return eRule(pMap, nullptr, pFeature, pSymbol, PT_LANDMARK, ePresentation, PL_DISPMODE_DAY, 0, 0);
}
ERRORCODE pl_DrawNatureofSeabed(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol) {
  return eRule(pMap, nullptr, pFeature, pSymbol, PT_SEABED, PL_TOGGLE_INT, PL_DISPMODE_DAY, 0, 0);
}
ERRORCODE pl_DrawPorts(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol,
                       PL_PRESENTATION ePresentation) {
  return eRule(pMap, nullptr, pFeature, pSymbol, PT_PORT, ePresentation, PL_DISPMODE_DAY, 0, 0);
}
ERRORCODE pl_DrawRocks(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol,
                       PL_DISPLAYMODE eDispMode) {
  return eRule(pMap, nullptr, pFeature, pSymbol, PT_ROCKS, PL_TOGGLE_INT, eDispMode, 0, 0);
}
ERRORCODE pl_DrawShoreline(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol) {
  return eRule(pMap, nullptr, pFeature, pSymbol, PT_SHORELINE, PL_TOGGLE_INT, PL_DISPMODE_DAY, 0, 0);
}
ERRORCODE plr_DrawTrackRoute(GR_CONTEXT* pGC, MAPCONTEXT2* pMap, RESOURCECONTEXT2* pRes, FEATURECONTEXT2* pFeature,
                             PL_POINT_SYMBOL* pSymbol) {
  const ERRORCODE e = eRule(pMap, pRes, pFeature, pSymbol, PT_TRACK_ROUTE, PL_TOGGLE_INT, PL_DISPMODE_DAY, 0, 0);
  // The colour is set even when the rule failed, so the graphics context ends in the same state
  // either way.
  if (pGC != nullptr) gr_SetColor(pGC, 0);
  return e;
}
ERRORCODE pl_DrawWrecks(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol,
                        PL_DISPLAYMODE eDispMode) {
  return eRule(pMap, nullptr, pFeature, pSymbol, PT_WRECKS, PL_TOGGLE_INT, eDispMode, 0, 0);
}
ERRORCODE pl_DrawPP(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol, double dRotation) {
  return eRule(pMap, nullptr, pFeature, pSymbol, PT_PANORAMIC, PL_TOGGLE_INT, PL_DISPMODE_DAY, dRotation, 0);
}
ERRORCODE pl_DrawPortServices(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol) {
  return eRule(pMap, nullptr, pFeature, pSymbol, PT_PORT_SERVICES, PL_TOGGLE_INT, PL_DISPMODE_DAY, 0, 0);
}

namespace {

// The symbol of one feature by its layer's rule; navaids and lights join
// the groups through pl_DrawNavaids.
ERRORCODE ePointSymbol(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* k, MAPCONTEXT2* m, RESOURCECONTEXT2* r,
                       FEATURECONTEXT2* f, UCHAR code, BOOLEAN bObjInfo, PL_POINT_SYMBOL* s, NAVAID_GROUPDATA* pNav,
                       LIGHT_GROUPDATA* pLights, U32 cat, BOOLEAN bDefaults, BOOLEAN bSectors) {
  // Cleared before any path returns, so a sounding or a missing text attribute leaves an empty
  // text and not the previous feature's.
  s->cText[0] = 0;
  s->ucFlag1 = s->ucFlag2 = 1;
  const double rot = k->pRotateInfo != nullptr ? k->pRotateInfo->AngleRad : 0.0;
  if (code == PT_SOUNDING) {
    vPoint(s, PL_NO_ICON);
    return ERR_SUCCESS;
  }
  if (code == PT_NAVAIDS) {
    POINT p{0, 0};
    const ERRORCODE e = plr_RotatePointOnChartArea(
        pWin, POINT{f->sFeatureRecordInfo.lxViewCoordinates, f->sFeatureRecordInfo.lyViewCoordinates}, TRUE, &p);
    if (!ch2_bOk(e)) return e;
    // Preset to no icon, so the symbol is still well defined if pl_DrawNavaids leaves the value as
    // it is.
    U32 packed = pl_u32PackSymbol(PLT_SLOT_NAVAIDS, PL_NO_ICON);
    SINT anchor[2] = {0, 0};
    const ERRORCODE n = pl_DrawNavaids(m, f, pWin != nullptr ? pWin->ptrGC : nullptr, &packed, anchor, p.x, p.y, rot,
                                       s->cText, bSectors ? k->LightSectorsOn : PL_TOGGLE_OFF, k->PresentationType,
                                       pNav, pLights, bObjInfo);
    // The result is unpacked before the code is looked at, so the symbol is filled even when an
    // error is returned.
    s->ucSlot = (UCHAR)(packed & 0xFF);
    s->ucIcon = (UCHAR)(packed >> 8 & 0xFF);
    s->sAnchor = {anchor[0], anchor[1]};
    return n;
  }
  return eRule(m, r, f, s, code, k->PresentationType, k->DispMode, rot, cat, bDefaults);
}

}  // namespace

ERRORCODE plr_ProcessPointLayer(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap,
                                RESOURCECONTEXT2* pRes, FEATURECONTEXT2* pFeature, UCHAR ucLayerCode,
                                BOOLEAN bObjectInformation, PL_POINT_SYMBOL* pSymbol, NAVAID_GROUPDATA* pNavaids,
                                LIGHT_GROUPDATA* pLights, U32 ulCategoryOfAnnotation) {
  // Must come before the symbol is chosen, because the anchor is fixed at that moment from the
  // selected table.
  pl_SelectPointPivotTable(bObjectInformation);
  return ePointSymbol(pWin, pConst, pMap, pRes, pFeature, ucLayerCode, bObjectInformation, pSymbol, pNavaids,
                      pLights, ulCategoryOfAnnotation, TRUE, TRUE);
}

ERRORCODE plr_GetPointData(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap, RESOURCECONTEXT2* pRes,
                           FEATURECONTEXT2* pFeature, UCHAR ucLayerCode, BOOLEAN bObjectInformation,
                           PL_POINT_SYMBOL* pSymbol, NAVAID_GROUPDATA* pNavaids, LIGHT_GROUPDATA* pLights,
                           U32 ulCategoryOfAnnotation) {
  // The two FALSE arguments switch off the default icons and the light sectors. No pivot table is
  // selected here, and bObjectInformation only reaches the navaid path.
  const ERRORCODE e = ePointSymbol(pWin, pConst, pMap, pRes, pFeature, ucLayerCode, bObjectInformation, pSymbol,
                                   pNavaids, pLights, ulCategoryOfAnnotation, FALSE, FALSE);
  // An unset group flag marks the group's last member, so the collected data is dropped only after
  // that member's symbol is made. This happens on an error too, which keeps the next group from
  // starting with old members.
  if (ucLayerCode == PT_NAVAIDS && !pFeature->sFeatureRecordInfo.bGroupFlag) {
    pl_ClearNavaidGroupData(pNavaids);
    pl_ClearLightGroupData(pLights);
  }
  return e;
}
