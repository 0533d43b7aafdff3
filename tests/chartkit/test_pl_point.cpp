// Point layers: the named class and attribute codes against the engine's
// tables, the point symbol rules as tabled and over every value an
// attribute can hold, the rules reading generated features, spot
// soundings converted and printed, and the layer drawer's icons, texts,
// annotations and checkpoint on the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chartkit/gr_icon.h"
#include "chartkit/gr_text.h"
#include "chartkit/pl_codes.h"
#include "chartkit/pltr_point.h"
#include "pl_chart.h"

namespace {

using chartgen::TestAttr;
using chartgen::TestFeature;
using chartgen::TestLayer;

// Wraps a byte as an attribute that is present. V(0) is therefore a present zero, which the rules
// may treat differently from UNSET, where the attribute is missing.
PL_POINT_VALUE V(U8 x) { return {TRUE, x}; }
constexpr PL_POINT_VALUE UNSET = {FALSE, 0};

// Zero-initialising first leaves each attribute missing, the orientation absent, the chart
// unturned and the annotation category 0, so a case needs to set just what its rule reads. The
// range of 1.0 falls on the small-table side: an obstruction needs 0.5 or less here to get the
// large table.
PL_POINT_VALUES Values(UCHAR code, U8 cls) {
  PL_POINT_VALUES v{};
  v.ucLayerCode = code;
  v.ucClass = cls;
  v.ePresentation = PL_TOGGLE_INT;
  v.eDispMode = PL_DISPMODE_DAY;
  v.dViewRange = 1.0;
  return v;
}

// Runs the rules on one set of values. The result lives in a single static symbol, so the returned
// reference is overwritten by the next call; copy it if it must outlive that, as the table tests
// do.
const PL_POINT_SYMBOL& Choose(const PL_POINT_VALUES& v, BOOLEAN bDefaults = TRUE) {
  // The head of the record garbage, so that every field must be written.
  static PL_POINT_SYMBOL s;
  s.ucSlot = s.ucIcon = s.ucFlag1 = s.ucFlag2 = 0xCD;
  s.sAnchor = {-12345, -12345};
  // Ending the text at its first byte is enough to make it an empty string, so a text left by the
  // previous call cannot be mistaken for the result of a rule that gives none.
  s.cText[0] = 0;
  pl_ChoosePointSymbol(&v, bDefaults, &s);
  return s;
}

// Icons each slot's table holds, and its pivot table.
SINT Icons(UCHAR slot) {
  // A slot without an icon table falls through to 0. The exhaustive test relies on this to report
  // a symbol whose slot is not an icon slot.
  for (const PLT_TABLE& t : plt_Tables)
    if (t.bIcons && t.nSlot == slot) return t.nItems;
  return 0;
}
using PivotRowsOf = const S32 (*)[2];
// Each row is the x and y of an icon's anchor, indexed by icon number. An unknown slot gives null,
// so a caller that cannot be sure of the slot must check Icons first, as the exhaustive test does.
PivotRowsOf Pivot(UCHAR slot) {
  for (const PLT_TABLE& t : plt_Tables)
    if (t.bIcons && t.nSlot == slot) return t.pPivot;
  return nullptr;
}

}  // namespace

// Compares the project's constants with the names the engine itself gives for the same codes, so a
// constant with a wrong number shows up as a wrong acronym.
TEST(PlCodes, NamesMatchTheEngineTables) {
  const struct {
    U8 code;
    const char* acronym;
  } classes[] = {{S57_ACHARE, "ACHARE"}, {S57_BUISGL, "BUISGL"}, {S57_CGUSTA, "CGUSTA"}, {S57_CTRPNT, "CTRPNT"},
                 {S57_DRGARE, "DRGARE"}, {S57_FORSTC, "FORSTC"}, {S57_LNDMRK, "LNDMRK"}, {S57_MARCUL, "MARCUL"},
                 {S57_MORFAC, "MORFAC"}, {S57_OBSTRN, "OBSTRN"}, {S57_PILBOP, "PILBOP"}, {S57_PRDARE, "PRDARE"},
                 {S57_PYLONS, "PYLONS"}, {S57_RCTLPT, "RCTLPT"}, {S57_RSCSTA, "RSCSTA"}, {S57_SBDARE, "SBDARE"},
                 {S57_SILTNK, "SILTNK"}, {S57_SISTAT, "SISTAT"}, {S57_SISTAW, "SISTAW"}, {S57_SLCONS, "SLCONS"},
                 {S57_UWTROC, "UWTROC"}, {S57_WEDKLP, "WEDKLP"}, {S57_WRECKS, "WRECKS"}, {S57_annota, "annota"},
                 {S57_roaedg, "roaedg"}, {S57_poiwrk, "poiwrk"}, {S57_psgiio, "psgiio"}, {S57_panpho, "panpho"},
                 {S57_VEGATN, "VEGATN"}, {S57_TSEZNE, "TSEZNE"}, {S57_RECTRC, "RECTRC"}, {S57_PIPOHD, "PIPOHD"}};
  // The comparison takes the first six characters of the engine's class text, the length of an
  // acronym, so text that follows the acronym does not matter. Attribute texts are compared whole.
  for (const auto& c : classes)
    EXPECT_EQ(std::string(ch2_GetS57CodeTextPointer(c.code)).substr(0, 6), c.acronym) << (int)c.code;
  const struct {
    U16 code;
    const char* acronym;
  } attributes[] = {{ATTR_CATACH, "CATACH"}, {ATTR_CATCTR, "CATCTR"}, {ATTR_CATLMK, "CATLMK"}, {ATTR_CATMOR, "CATMOR"},
                    {ATTR_CATPRA, "CATPRA"}, {ATTR_CATSIL, "CATSIL"}, {ATTR_CATSLC, "CATSLC"}, {ATTR_CATWRK, "CATWRK"},
                    {ATTR_COMCHA, "COMCHA"}, {ATTR_FUNCTN, "FUNCTN"}, {ATTR_NATSUR, "NATSUR"}, {ATTR_ORIENT, "ORIENT"},
                    {ATTR_RESTRN, "RESTRN"}, {ATTR_TRAFIC, "TRAFIC"}, {ATTR_VALDCO, "VALDCO"}, {ATTR_WATLEV, "WATLEV"},
                    {ATTR_catroa, "catroa"}, {ATTR_dspcnt, "dspcnt"}, {ATTR_subcat, "subcat"}, {ATTR_catser, "catser"},
                    {ATTR_STATUS, "STATUS"}, {ATTR_CATTRK, "CATTRK"}, {ATTR_INFORM, "INFORM"}, {ATTR_JRSDTN, "JRSDTN"}};
  for (const auto& a : attributes) {
    // The pointer is asserted before it is compared, so a code the engine does not know stops the
    // test with that code in the message.
    const char* p = ch2_GetAttributeCodeTextPointer(a.code);
    ASSERT_NE(p, nullptr) << a.code;
    EXPECT_STREQ(p, a.acronym) << a.code;
  }
}

// Checks slot, icon, flags and anchor for hand-picked values of each rule, then the entry without
// default icons. The packed form at the end holds the slot in the low byte, the icon in the next
// and the two flags above: slot 58 is 0x3A and icon 9 is 0x09, which with both flags 1 gives
// 0x0101093A.
TEST(PlPointRules, SymbolsAsTabled) {
  // One row of the table. An anchor needs to be given just for the symbols whose anchor is fixed
  // by the rule instead of read from the pivot table.
  struct RuleCase {
    const char* what;
    PL_POINT_VALUES v;
    UCHAR slot, icon;
    POINT anchor = {-1, -1};  // -1: the slot's pivot table
  };
  // Takes the values by copy, lets f change the copy and returns it, so that a case differing from
  // Values in a few fields can be written as one expression inside the table.
  auto with = [](PL_POINT_VALUES v, auto f) {
    f(v);
    return v;
  };
  // Kept as a named step so that it can be passed to with directly or called inside another
  // lambda, which then has to capture it by reference.
  const auto night = [](PL_POINT_VALUES& v) { v.eDispMode = PL_DISPMODE_NIGHT; };
  const RuleCase cases[] = {
      {"obstruction at night, range 0.3", with(Values(92, S57_OBSTRN), [&](auto& v) { night(v), v.dViewRange = 0.3; }),
       PLT_SLOT_WRO, 9},
      {"obstruction at night, range 1.0", with(Values(92, S57_OBSTRN), night), PLT_SLOT_SMALL_WRO, 8},
      {"obstruction by day, range 0.5", with(Values(92, S57_OBSTRN), [](auto& v) { v.dViewRange = 0.5; }),
       PLT_SLOT_WRO, 0},
      {"MARCUL, US", with(Values(48, S57_MARCUL), [](auto& v) { v.ePresentation = PL_TOGGLE_US; }), 55, 16},
      {"MARCUL, INT", Values(48, S57_MARCUL), 55, 23},
      {"fish area, neither presentation",
       with(Values(48, S57_MARCUL), [](auto& v) { v.ePresentation = (PL_PRESENTATION)0; }), 55, PL_NO_ICON},
      {"PYLONS, INT", Values(32, S57_PYLONS), 55, 17},
      {"services PILBOP, US", with(Values(128, S57_PILBOP), [](auto& v) { v.ePresentation = PL_TOGGLE_US; }), 55, 33},
      {"services SISTAW, INT", Values(128, S57_SISTAW), 55, 38},
      {"services CGUSTA, INT", Values(128, S57_CGUSTA), 55, 3},
      {"annotation of another class", Values(16, S57_LNDMRK), 55, 10},
      {"annota without category 208", with(Values(16, S57_annota), [](auto& v) { v.subcat = V(1); }), 55,
       PL_NO_ICON},
      {"annota, category 208, subcat 2",
       with(Values(16, S57_annota), [](auto& v) { v.subcat = V(2), v.ulCategoryOfAnnotation = 208; }), 55, 39},
      {"annota, category 208, subcat 4",
       with(Values(16, S57_annota), [](auto& v) { v.subcat = V(4), v.ulCategoryOfAnnotation = 208; }), 55,
       PL_NO_ICON},
      {"annota, category 208, subcat 5",
       with(Values(16, S57_annota), [](auto& v) { v.subcat = V(5), v.ulCategoryOfAnnotation = 208; }), 55, 6},
      {"control point CATCTR 2", with(Values(28, S57_CTRPNT), [](auto& v) { v.catctr = V(2); }), 55, 31},
      {"control point without CATCTR", Values(28, S57_CTRPNT), 55, PL_NO_ICON},
      {"landmark CATLMK 1", with(Values(64, S57_LNDMRK), [](auto& v) { v.catlmk = V(1); }), PLT_SLOT_NAVAIDS, 152,
       {8, 19}},
      {"landmark CATLMK 7, FUNCTN 30",
       with(Values(64, S57_LNDMRK), [](auto& v) { v.catlmk = V(7), v.functn = V(30); }), 55, 29},
      {"landmark CATLMK 17, FUNCTN 21",
       with(Values(64, S57_LNDMRK), [](auto& v) { v.catlmk = V(17), v.functn = V(21); }), 55, 4},
      {"landmark CATLMK 20, FUNCTN 27",
       with(Values(64, S57_LNDMRK), [](auto& v) { v.catlmk = V(20), v.functn = V(27); }), 55, 28},
      {"landmark, US", with(Values(64, S57_LNDMRK), [](auto& v) { v.ePresentation = PL_TOGGLE_US, v.catlmk = V(1); }),
       55, 21},
      {"building FUNCTN 35", with(Values(64, S57_BUISGL), [](auto& v) { v.functn = V(35); }), 55, 43},
      {"production area CATPRA 9", with(Values(64, S57_PRDARE), [](auto& v) { v.catpra = V(9); }), 55, 50},
      {"silo CATSIL 4", with(Values(64, S57_SILTNK), [](auto& v) { v.catsil = V(4); }), 55, 48},
      {"seabed of another class", with(Values(84, S57_OBSTRN), [](auto& v) { v.natsur = V(4); }), 55, 37},
      {"mooring buoy BOYSHP 2 colour 3, range 0.2",
       with(Values(104, S57_MORFAC),
            [](auto& v) { v.catmor = V(7), v.boyshp = V(2), v.colour = V(3), v.dViewRange = 0.2; }),
       PLT_SLOT_NAVAIDS, 54},
      {"mooring buoy BOYSHP 2 colour 3, range 2.0",
       with(Values(104, S57_MORFAC), [](auto& v) { v.catmor = V(7), v.boyshp = V(2), v.colour = V(3), v.dViewRange = 2; }),
       PLT_SLOT_SM_NAVAIDS, 50},
      {"mooring buoy BOYSHP 7 colour 2", with(Values(104, S57_MORFAC), [](auto& v) {
         // Shape and colour choose the icon together: shape 7 with colour 2 gives 138, while shape
         // 2 with colour 3 gives 54 in the same large table. Both cases have CATMOR 7; CATMOR 1
         // leads to the dolphin without a shape or colour.
         v.catmor = V(7), v.boyshp = V(7), v.colour = V(2), v.dViewRange = 0.2;
       }),
       PLT_SLOT_NAVAIDS, 138},
      {"dolphin (CATMOR 1), small", with(Values(104, S57_MORFAC), [](auto& v) { v.catmor = V(1), v.dViewRange = 2; }),
       PLT_SLOT_SM_NAVAIDS, 134},
      {"MORFAC, US", with(Values(104, S57_MORFAC), [](auto& v) { v.ePresentation = PL_TOGGLE_US; }), 55, 26},
      {"rock WATLEV 3 at night, large",
       with(Values(124, S57_UWTROC), [&](auto& v) { v.watlev = V(3), night(v), v.dViewRange = 0.25; }), PLT_SLOT_WRO,
       10},
      {"rock WATLEV 5 at night, small", with(Values(124, S57_UWTROC), [&](auto& v) { v.watlev = V(5), night(v); }),
       PLT_SLOT_SMALL_WRO, 10},
      {"rock without WATLEV, large", with(Values(124, S57_UWTROC), [](auto& v) { v.dViewRange = 0.125; }),
       PLT_SLOT_WRO, 2},
      {"shoreline SLCONS CATSLC 12", with(Values(136, S57_SLCONS), [](auto& v) { v.catslc = V(12); }), 55, 34},
      {"shoreline SLCONS CATSLC 6", with(Values(136, S57_SLCONS), [](auto& v) { v.catslc = V(6); }), 55, PL_NO_ICON},
      {"traffic part TRAFIC 4 at 200", with(Values(148, S57_RCTLPT), [](auto& v) {
         // 200 and 20 degrees lie half a turn apart, and with TRAFIC 4 both must give icon 17.
         // This case and the next hold the rule to treating opposite directions alike.
         v.trafic = V(4), v.bHasOrient = TRUE, v.dOrient = 200;
       }),
       PLT_SLOT_TRACK_ROUTE, 17},
      {"traffic part TRAFIC 4 at 20", with(Values(148, S57_RCTLPT), [](auto& v) {
         v.trafic = V(4), v.bHasOrient = TRUE, v.dOrient = 20;
       }),
       PLT_SLOT_TRACK_ROUTE, 17},
      {"traffic part TRAFIC 3 at 359.99", with(Values(148, S57_RCTLPT), [](auto& v) {
         // The last hundredth of a degree below a full turn must still give an icon of the table,
         // here 16.
         v.trafic = V(3), v.bHasOrient = TRUE, v.dOrient = 359.99;
       }),
       PLT_SLOT_TRACK_ROUTE, 16},
      {"traffic part at 360", with(Values(148, S57_RCTLPT), [](auto& v) {
         // A full turn is out of range and gives no icon; it is not wrapped round to 0 degrees.
         // The slot is still set.
         v.trafic = V(3), v.bHasOrient = TRUE, v.dOrient = 360;
       }),
       PLT_SLOT_TRACK_ROUTE, PL_NO_ICON},
      {"traffic part without either", Values(148, S57_RCTLPT), PLT_SLOT_TRACK_ROUTE, 0},
      {"track of another class", Values(148, S57_RECTRC), PLT_SLOT_TRACK_ROUTE, 25},
      {"wreck CATWRK 2 at night, large",
       with(Values(176, S57_WRECKS), [&](auto& v) { v.catwrk = V(2), night(v), v.dViewRange = 0.5; }), PLT_SLOT_WRO,
       12},
      {"wreck without CATWRK, small", Values(176, S57_WRECKS), PLT_SLOT_SMALL_WRO, 5},
      {"poiwrk", Values(176, S57_poiwrk), PLT_SLOT_WRO, 6, {9, 14}},
      {"panpho ORIENT 90 on a chart turned 180", with(Values(184, S57_panpho), [](auto& v) {
         // The rotation is in radians and the ORIENT value in degrees. Half a turn added to 90
         // gives 270, and with 16 icons of 22.5 degrees each that is 270 / 22.5 = 12. In the cases
         // below, 45 gives 2, and 350 gives 15.6, which rounds to 16 and wraps to icon 0.
         v.bHasOrient = TRUE, v.dOrient = 90, v.dRotation = M_PI;
       }),
       PLT_SLOT_PANORAMIC, 12},
      {"panpho ORIENT 350, chart not turned",
       with(Values(184, S57_panpho), [](auto& v) { v.bHasOrient = TRUE, v.dOrient = 350; }), PLT_SLOT_PANORAMIC, 0},
      {"panpho ORIENT 45", with(Values(184, S57_panpho), [](auto& v) { v.bHasOrient = TRUE, v.dOrient = 45; }),
       PLT_SLOT_PANORAMIC, 2},
      {"port service catser 4", with(Values(188, S57_psgiio), [](auto& v) { v.catser = V(4); }), PLT_SLOT_PSGII, 27},
      {"port service catser 53", with(Values(188, S57_psgiio), [](auto& v) { v.catser = V(53); }), PLT_SLOT_PSGII, 8},
      {"port service catser 54", with(Values(188, S57_psgiio), [](auto& v) { v.catser = V(54); }), PLT_SLOT_PSGII,
       PL_NO_ICON},
      {"a layer without a rule: its default", Values(60, S57_LNDMRK), 55, 20},
      {"a layer without a rule or default", Values(56, S57_LNDMRK), 55, PL_NO_ICON},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, because Choose hands out its static symbol.
    const PL_POINT_SYMBOL s = Choose(c.v);
    EXPECT_EQ(s.ucSlot, c.slot);
    EXPECT_EQ(s.ucIcon, c.icon);
    // Both flags are expected to be 1 even when the symbol has no icon, so these checks come
    // before the case is left.
    EXPECT_EQ(s.ucFlag1, 1);
    EXPECT_EQ(s.ucFlag2, 1);
    // Without an icon there is no pivot row to compare with; using PL_NO_ICON as an index below
    // would read the table at a row that belongs to no icon.
    if (c.icon == PL_NO_ICON) continue;
    // The sign of x alone decides whether the tabled anchor counts. A fixed anchor with a negative
    // x would be taken for "use the pivot table".
    const POINT want = c.anchor.x >= 0 ? c.anchor
                                       : POINT{Pivot(c.slot)[c.icon][0], Pivot(c.slot)[c.icon][1]};
    EXPECT_EQ(s.sAnchor.x, want.x);
    EXPECT_EQ(s.sAnchor.y, want.y);
  }
  // The symbol-only entry for object information gives no default icon.
  EXPECT_EQ(Choose(Values(60, S57_LNDMRK), FALSE).ucIcon, PL_NO_ICON);
  // Suppressing the default takes away the icon but not the slot, which must still be the point
  // slot.
  EXPECT_EQ(Choose(Values(60, S57_LNDMRK), FALSE).ucSlot, PLT_SLOT_POINT);
  // The packed form.
  EXPECT_EQ(pl_u32PackSymbol(58, 9), 0x0101093Au);
}

// Seabed letters by NATSUR value. Several values can share a letter (9, 11 and 18 all give R), and
// a value without a letter, such as 10, 19 or 255, gives an empty text, not an error.
TEST(PlPointRules, SeabedTexts) {
  const struct {
    U8 cls;
    PL_POINT_VALUE natsur;
    const char* text;
  } cases[] = {{S57_SBDARE, V(1), "M"},  {S57_SBDARE, V(2), "Cy"}, {S57_SBDARE, V(3), "Si"}, {S57_SBDARE, V(4), "S"},
               {S57_SBDARE, V(5), "St"}, {S57_SBDARE, V(6), "G"},  {S57_SBDARE, V(7), "P"},  {S57_SBDARE, V(8), "Cb"},
               {S57_SBDARE, V(9), "R"},  {S57_SBDARE, V(11), "R"}, {S57_SBDARE, V(18), "R"}, {S57_SBDARE, V(14), "Co"},
               {S57_SBDARE, V(17), "Sh"}, {S57_SBDARE, V(10), ""}, {S57_SBDARE, V(19), ""},  {S57_SBDARE, V(255), ""},
               {S57_WEDKLP, UNSET, "Wd"}, {S57_SBDARE, UNSET, ""},   {S57_WEDKLP, V(4), ""}};
  for (const auto& c : cases) {
    PL_POINT_VALUES v = Values(84, c.cls);
    // Set even when UNSET, so the WEDKLP rows show the class deciding alone: without NATSUR the
    // text is "Wd", with it there is no text.
    v.natsur = c.natsur;
    const PL_POINT_SYMBOL s = Choose(v);
    EXPECT_STREQ(s.cText, c.text) << (int)c.cls << " " << (int)c.natsur.ucValue;
    // WEDKLP gives either the text or icon 37, depending on whether NATSUR is present. SBDARE gets
    // no icon in these cases, with or without a letter.
    EXPECT_EQ(s.ucIcon, c.cls == S57_WEDKLP && c.natsur.bHas ? 37 : PL_NO_ICON);
  }
}

// Every rule over every value each attribute's storage can hold (one byte,
// or missing), in both presentations and display modes and at large and
// small ranges: the icon is none or lies inside its slot's table, and the
// anchor is the table's row unless a fixed one is tabled.
TEST(PlPointRules, EveryRuleOverEveryValueItsStorageCanHold) {
  // Layer codes are crossed with classes that do not belong to them, because the rules must also
  // give a valid symbol for a class they do not expect. The classes 0 and 255 add the ends of the
  // byte's range.
  const UCHAR codes[] = {16, 28, 32, 48, 64, 84, 92, 104, 124, 128, 136, 148, 176, 184, 188, 12, 60, 172, 200};
  const U8 classes[] = {S57_annota, S57_CTRPNT, S57_PYLONS, S57_MARCUL, S57_LNDMRK, S57_BUISGL, S57_PRDARE,
                        S57_SILTNK, S57_FORSTC, S57_SBDARE, S57_WEDKLP, S57_OBSTRN, S57_MORFAC, S57_UWTROC,
                        S57_CGUSTA, S57_SLCONS, S57_RCTLPT, S57_WRECKS, S57_poiwrk, S57_panpho, S57_psgiio, 0, 255};
  // Pointers to members let a single loop put each byte value into each attribute in turn. An
  // attribute newly read by a rule has to be added here, or its values are not swept.
  PL_POINT_VALUE PL_POINT_VALUES::*const fields[] = {
      &PL_POINT_VALUES::subcat, &PL_POINT_VALUES::catctr, &PL_POINT_VALUES::functn, &PL_POINT_VALUES::catlmk,
      &PL_POINT_VALUES::catpra, &PL_POINT_VALUES::catsil, &PL_POINT_VALUES::natsur, &PL_POINT_VALUES::catmor,
      &PL_POINT_VALUES::boyshp, &PL_POINT_VALUES::colour, &PL_POINT_VALUES::watlev, &PL_POINT_VALUES::catslc,
      &PL_POINT_VALUES::trafic, &PL_POINT_VALUES::catwrk, &PL_POINT_VALUES::catser};
  size_t checked = 0;
  // The ASSERT macros leave just this lambda, not the test, so the loops have to ask
  // HasFatalFailure afterwards. The lambda must return void for those macros to compile.
  auto check = [&](const PL_POINT_VALUES& v) {
    // Holding the reference is enough here, since nothing in this lambda calls Choose a second
    // time.
    const PL_POINT_SYMBOL& s = Choose(v);
    checked++;
    if (s.ucIcon == PL_NO_ICON) return;
    const SINT n = Icons(s.ucSlot);
    // Asserted before the icon is used: a slot without an icon table has a null pivot table, which
    // the anchor checks below would otherwise index.
    ASSERT_GT(n, 0) << "slot " << (int)s.ucSlot << " code " << (int)v.ucLayerCode;
    ASSERT_LT(s.ucIcon, n) << "slot " << (int)s.ucSlot << " code " << (int)v.ucLayerCode << " class "
                           << (int)v.ucClass;
    // The two symbols with a tabled anchor: icon 152 of the landmark layer at (8, 19) and poiwrk
    // in layer 176 at (9, 14). The layer code is part of both conditions, so the same icon or
    // class in another layer is still held to its pivot row.
    const bool fixed = (s.ucSlot == PLT_SLOT_NAVAIDS && s.ucIcon == 152 && v.ucLayerCode == 64) ||
                       (v.ucClass == S57_poiwrk && v.ucLayerCode == 176);
    if (!fixed) {
      ASSERT_EQ(s.sAnchor.x, Pivot(s.ucSlot)[s.ucIcon][0]);
      ASSERT_EQ(s.sAnchor.y, Pivot(s.ucSlot)[s.ucIcon][1]);
    }
    ASSERT_LE(strlen(s.cText), (size_t)PL_POINT_TEXT_MAX);
  };
  for (UCHAR code : codes)
    for (U8 cls : classes)
      for (PL_PRESENTATION p : {PL_TOGGLE_US, PL_TOGGLE_INT, (PL_PRESENTATION)0})
        for (PL_DISPLAYMODE m : {PL_DISPMODE_DAY, PL_DISPMODE_NIGHT})
          for (double range : {0.25, 2.0}) {
            // 19 codes, 23 classes, 3 presentations, 2 modes and 2 ranges make 5244 bases. Each is
            // checked once as it stands and then with 15 attributes of 256 values, which comes to
            // about 20 million calls of the rules.
            PL_POINT_VALUES base = Values(code, cls);
            base.ePresentation = p;
            base.eDispMode = m;
            base.dViewRange = range;
            check(base);
            for (auto field : fields)
              for (int x = 0; x < 256; x++) {
                // Starts again from the base, so one attribute is present at a time and the others
                // stay missing. Rules that read two attributes together are not covered by this
                // loop; shape with colour, and traffic with orientation, have their own loops
                // below.
                PL_POINT_VALUES v = base;
                v.*field = V((U8)x);
                // The subcat rule of annota gives an icon just under category 208, so without this
                // the sweep over subcat would see no icon at all. The plain base above has been
                // checked with category 0.
                v.ulCategoryOfAnnotation = 208;
                check(v);
                // Stops at the first failure; a broken rule would otherwise fill the log with a
                // message for a great many of the combinations.
                if (HasFatalFailure()) return;
              }
          }
  // The mooring table in full: every shape and colour together.
  for (int shape = 0; shape < 256; shape++)
    for (int colour = 0; colour < 256; colour++)
      for (double range : {0.25, 2.0}) {
        PL_POINT_VALUES v = Values(104, S57_MORFAC);
        // CATMOR 7 is the value under which shape and colour are looked up. The two ranges take
        // the large and the small navaid tables, whose icon numbers differ.
        v.catmor = V(7), v.boyshp = V((U8)shape), v.colour = V((U8)colour), v.dViewRange = range;
        check(v);
        if (HasFatalFailure()) return;
      }
  // Orientations: every value ORIENT's 16-bit storage holds (hundredths of
  // a degree) under either traffic value and several chart turns, and
  // values no chart should give.
  for (int raw = 0; raw <= 0xFFFF; raw++)
    for (U8 trafic : {3, 4}) {
      PL_POINT_VALUES v = Values(148, S57_RCTLPT);
      // 0xFFFF stands for 655.35 degrees, well past a full turn, so the upper part of the loop
      // checks that such values do not become an index beyond the table.
      v.trafic = V(trafic), v.bHasOrient = TRUE, v.dOrient = raw / 100.0;
      check(v);
      PL_POINT_VALUES p = Values(184, S57_panpho);
      // The remainder runs from 0 to 628, so the chart's turn runs from -3.14 to 3.14 radians,
      // about one full circle, in step with the orientation.
      p.bHasOrient = TRUE, p.dOrient = raw / 100.0, p.dRotation = (raw % 629) / 100.0 - 3.14;
      check(p);
      if (HasFatalFailure()) return;
    }
  // Converting a NaN, an infinity or a number too large for the target to an integer is undefined
  // in C++, so the rules have to sort these out before they compute an icon number. For panpho the
  // same odd value is given as the chart's turn too.
  for (double odd : {-1.0, -1e300, 1e300, (double)NAN, (double)INFINITY, -0.0}) {
    PL_POINT_VALUES v = Values(148, S57_RCTLPT);
    v.trafic = V(3), v.bHasOrient = TRUE, v.dOrient = odd;
    check(v);
    PL_POINT_VALUES p = Values(184, S57_panpho);
    p.bHasOrient = TRUE, p.dOrient = odd, p.dRotation = odd;
    check(p);
  }
  // A floor far below the real count of some 20 million. It fails if an emptied list or loop makes
  // the test pass without checking much.
  EXPECT_GT(checked, 1000000u);
}

namespace {

// The letter is the storage kind the chart generator is to write: 'E' for a single byte, 'L' for a
// list of bytes and 'W' for a number, which goes in the raw field and not in the bytes.
TestAttr PEnum(uint16_t code, uint8_t v) { return {code, 'E', {v}}; }
TestAttr PList(uint16_t code, std::vector<uint8_t> v) { return {code, 'L', v}; }
// The meaning of raw depends on the attribute: ORIENT is in hundredths of a degree, so 20000 is
// 200 degrees, while OBJNAM gives the number of a text passed to PlChart::Open.
TestAttr PWord(uint16_t code, int32_t raw) { return {code, 'W', {}, raw}; }
TestFeature Pt(uint8_t s57, std::vector<TestAttr> attrs, int32_t x = 6000, int32_t y = 4500) {
  TestFeature f{s57, attrs, {}, {x, y}};
  return f;
}
// A display control attribute: one entry (the same at every zoom level)
// with its alignment, hidden bit, size and offsets.
TestAttr DisplayControl(uint8_t alignment, bool bHidden, uint8_t size, int8_t dx, int8_t dy) {
  // The hidden bit shares the first byte with the alignment, the size sits one bit up in the third
  // byte, and the offsets are stored as signed bytes. Alignment 10 with size 1 gives 10, 0, 2, 0,
  // 0; offsets (5, -4) end in 5 and 0xFC.
  std::vector<uint8_t> b = {(uint8_t)(alignment | (bHidden ? 0x80 : 0)), 0, (uint8_t)(size << 1), (uint8_t)dx,
                            (uint8_t)dy};
  for (int i = 1; i < 16; i++) b.push_back(255);
  return {ATTR_dspcnt, 'R', b};
}

// Owns the text resources a chart's names are read through. It has to live as long as drawing or
// reading uses res.get().
struct Texts {
  std::unique_ptr<RESOURCECONTEXT2> res = std::make_unique<RESOURCECONTEXT2>();
  void Load(PlChart& c) {
    SINT count = 0;
    // The order matters: the directory is read from the chart's card, so the chart must be open,
    // then a language is chosen from it, and the text table is loaded for that language. A failed
    // step ends Load with a fatal failure but does not end the calling test by itself.
    ASSERT_EQ(ch2_LoadLanguageDirectory((SINT)c.card.nv2, res.get(), &count), ERR_SUCCESS);
    ASSERT_EQ(ch2_SetLanguage("EN", res.get()), ERR_SUCCESS);
    ASSERT_EQ(ch2_LoadTextResourceTable(res.get()), ERR_SUCCESS);
  }
};

bool FindLayer(PlChart& c, UCHAR code, LAYERCONTEXT2* l) {
  // The first call starts from the chart's first layer and later ones go on from there, so each
  // search is independent of the one before. An error code ends the search like the end of the
  // chart does. On success l stays on the layer found, ready for ch2_GetFeature.
  for (ERRORCODE e = c.NextLayer(l, true); e == ERR_SUCCESS; e = c.NextLayer(l, false))
    if (l->sLayerInformation.ucLayerCode == code) return true;
  ADD_FAILURE() << "no layer " << (int)code;
  return false;
}

// The symbols of a layer's features through a symbol-only entry.
std::vector<PL_POINT_SYMBOL> Symbols(PlChart& c, RESOURCECONTEXT2* pRes, UCHAR code, bool bGetPointData,
                                     BOOLEAN bObjInfo = FALSE) {
  std::vector<PL_POINT_SYMBOL> out;
  LAYERCONTEXT2 l{};
  if (!FindLayer(c, code, &l)) return out;
  NAVAID_GROUPDATA nav;
  LIGHT_GROUPDATA lights;
  // The group data is cleared once per layer and then handed to the rules for each feature, as
  // both entries take it along with the symbol.
  pl_ClearNavaidGroupData(&nav);
  pl_ClearLightGroupData(&lights);
  FEATURECONTEXT2 f{};
  while (ch2_GetFeature(c.map.get(), &l, &f, CH2_FILTER_VIEW) == ERR_SUCCESS) {
    // On the heap because the symbol carries its whole text buffer. Ending the text here keeps a
    // feature without a text from showing stray characters.
    auto s = std::make_unique<PL_POINT_SYMBOL>();
    s->cText[0] = 0;
    // The field serves two purposes, as its name says; here it is passed on as the annotation
    // category that the annota rule compares with 208.
    const U32 cat = l.sLayerInformation.ulAddressOfSpatialDataRecordOrCategoryOfAnnotation;
    // The two entries take the same arguments but differ in the default icon: for layer 60
    // plr_ProcessPointLayer gives icon 20 and plr_GetPointData gives none.
    const ERRORCODE e = bGetPointData ? plr_GetPointData(&c.win, &c.k, c.map.get(), pRes, &f, code, bObjInfo, s.get(),
                                                         &nav, &lights, cat)
                                      : plr_ProcessPointLayer(&c.win, &c.k, c.map.get(), pRes, &f, code, bObjInfo,
                                                              s.get(), &nav, &lights, cat);
    EXPECT_EQ(e, ERR_SUCCESS) << "layer " << (int)code << " class " << (int)f.sFeatureRecordInfo.ucS57Type;
    out.push_back(*s);
  }
  return out;
}

}  // namespace

// Takes the rules through generated charts, so that attribute reading, text lookup and the view
// settings are covered as well as the choice itself. Where the engine does not deliver an
// attribute, the expected symbol is that of the missing value, whatever the feature was given.
TEST(PlPointRules, ReadFromTheChartsFeatures) {
  const std::string longName(1500, 'N');
  // A layer gives the attributes of a class once for all its features, so
  // features of one class in one layer carry the same attributes. The
  // engine's attribute lists of RCTLPT, psgiio and annota hold no TRAFIC,
  // COMCHA, catser or subcat: the rules find them missing.
  const std::vector<TestLayer> layers = {
      {92, {Pt(S57_OBSTRN, {})}},
      {48, {Pt(S57_MARCUL, {}), Pt(S57_FSHFAC, {})}},
      {104, {Pt(S57_MORFAC, {PEnum(ATTR_CATMOR, 7), PEnum(ATTR_BOYSHP, 2), PList(ATTR_COLOUR, {3, 1})})}},
      {148,
       {Pt(S57_RCTLPT, {PWord(ATTR_ORIENT, 20000), PEnum(ATTR_TRAFIC, 4), PWord(ATTR_COMCHA, 30)}),
        Pt(S57_RECTRC, {})}},
      {184, {Pt(S57_panpho, {PWord(ATTR_ORIENT, 9000)})}},
      {188, {Pt(S57_psgiio, {PEnum(ATTR_catser, 4)}), Pt(S57_LNDMRK, {})}},
      {84, {Pt(S57_WEDKLP, {}), Pt(S57_SBDARE, {PList(ATTR_NATSUR, {14, 4})})}},
      {16, {Pt(S57_annota, {PWord(ATTR_OBJNAM, 20)}), Pt(S57_LNDMRK, {PWord(ATTR_OBJNAM, 31)})}},
      {64,
       {Pt(S57_LNDMRK, {PList(ATTR_CATLMK, {1}), PList(ATTR_FUNCTN, {33})}),
        Pt(S57_LNDMRK, {PList(ATTR_CATLMK, {7}), PList(ATTR_FUNCTN, {30})})}},
      {60, {Pt(S57_LNDMRK, {})}},
  };
  PlChart c;
  // The numbers are those used by the OBJNAM and COMCHA values above: OBJNAM 20 must come back as
  // "Pelvar Isle" and 31 as the 1500-character name.
  c.Open(&layers, {{20, "Pelvar Isle"}, {30, "VHF 16"}, {31, longName}});
  Texts t;
  t.Load(c);
  c.k.PresentationType = PL_TOGGLE_INT;
  c.k.DispMode = PL_DISPMODE_NIGHT;
  c.map->sMapView.fRange = 0.3;
  // Reads the layer again from the start for each call, so a change to c.k or to the view range
  // takes effect at the next call. The index follows the order in which the features are read. If
  // there are too few, the test fails and an empty symbol is returned instead of reading past the
  // end.
  auto one = [&](UCHAR code, size_t i, bool bGet = false) {
    const std::vector<PL_POINT_SYMBOL> s = Symbols(c, t.res.get(), code, bGet);
    EXPECT_GT(s.size(), i) << (int)code;
    return s.size() > i ? s[i] : PL_POINT_SYMBOL{};
  };
  EXPECT_EQ(one(92, 0).ucSlot, PLT_SLOT_WRO);
  EXPECT_EQ(one(92, 0).ucIcon, 9);
  EXPECT_EQ(one(48, 0).ucIcon, 23);
  // A class other than MARCUL gets icon 16 in this layer even in the INT presentation, the icon
  // MARCUL itself has under US.
  EXPECT_EQ(one(48, 1).ucIcon, 16);
  EXPECT_EQ(one(104, 0).ucSlot, PLT_SLOT_NAVAIDS);
  EXPECT_EQ(one(104, 0).ucIcon, 54);
  EXPECT_EQ(one(148, 0).ucSlot, PLT_SLOT_TRACK_ROUTE);
  // With TRAFIC 4 read, 200 degrees would give icon 17. As the engine does not deliver TRAFIC, the
  // rule falls back to icon 0, and the missing COMCHA leaves the text empty.
  EXPECT_EQ(one(148, 0).ucIcon, 0);
  EXPECT_STREQ(one(148, 0).cText, "");
  EXPECT_EQ(one(148, 1).ucIcon, 25);
  EXPECT_EQ(one(188, 0).ucSlot, PLT_SLOT_PSGII);
  // The feature was given catser 4, which would be icon 27; the attribute is not delivered, so
  // there is none.
  EXPECT_EQ(one(188, 0).ucIcon, PL_NO_ICON);
  EXPECT_EQ(one(188, 1).ucIcon, PL_NO_ICON);
  EXPECT_STREQ(one(84, 0).cText, "Wd");
  // NATSUR holds 14 and 4, and the first value decides: "Co", not "S".
  EXPECT_STREQ(one(84, 1).cText, "Co");
  EXPECT_STREQ(one(16, 0).cText, "Pelvar Isle");
  EXPECT_EQ(one(16, 1).ucIcon, 10);
  // A name longer than the chart's text reader hands out is cut, never
  // beyond the symbol's 1023 characters.
  const std::string cut = one(16, 1).cText;
  // Whatever the length of the cut, it must be a prefix of the name. The bounds after it allow a
  // cut between 255 and 1023 characters, so the test does not depend on the exact length the
  // reader hands out.
  EXPECT_EQ(cut, longName.substr(0, cut.size()));
  EXPECT_GE(cut.size(), 255u);
  EXPECT_LE(cut.size(), 1023u);
  EXPECT_EQ(one(64, 0).ucSlot, PLT_SLOT_NAVAIDS);
  EXPECT_EQ(one(64, 0).ucIcon, 152);
  EXPECT_EQ(one(64, 0).sAnchor.x, 8);
  EXPECT_EQ(one(64, 0).sAnchor.y, 19);
  EXPECT_EQ(one(64, 1).ucIcon, 29);
  // The default icon of a layer without a rule, and none for object
  // information.
  EXPECT_EQ(one(60, 0).ucIcon, 20);
  // The same feature through plr_GetPointData, which gives no default icon.
  EXPECT_EQ(one(60, 0, true).ucIcon, PL_NO_ICON);
  // The engine's panpho list has no ORIENT: the photo looks north.
  EXPECT_EQ(one(184, 0).ucSlot, PLT_SLOT_PANORAMIC);
  // ORIENT 9000 would be 90 degrees and icon 4 if it were read.
  EXPECT_EQ(one(184, 0).ucIcon, 0);
  // The view range 2 takes the small tables; US presentation its own.
  c.map->sMapView.fRange = 2.0;
  // Fresh calls see the new range: the same buoy that was icon 54 in the large table is 50 in the
  // small one.
  EXPECT_EQ(one(104, 0).ucSlot, PLT_SLOT_SM_NAVAIDS);
  EXPECT_EQ(one(104, 0).ucIcon, 50);
  EXPECT_EQ(one(92, 0).ucSlot, PLT_SLOT_SMALL_WRO);
  EXPECT_EQ(one(92, 0).ucIcon, 8);
  c.k.PresentationType = PL_TOGGLE_US;
  EXPECT_EQ(one(48, 0).ucIcon, 16);
  // The symbol-only entry selects the pivot table it is asked for; the
  // drawer goes back to the drawing one.
  Symbols(c, t.res.get(), 60, false, TRUE);
  // The pivot table in use is state shared by all callers and outlasts the call that selected it,
  // so the next three steps must run in this order.
  EXPECT_EQ(pl_CurrentPointPivotTable(), Pivot_Table_Point_ObjInfo);
  Symbols(c, t.res.get(), 60, true, FALSE);
  // Still the object information table although FALSE was passed: plr_GetPointData leaves the
  // selection alone.
  EXPECT_EQ(pl_CurrentPointPivotTable(), Pivot_Table_Point_ObjInfo);
  Symbols(c, t.res.get(), 60, false, FALSE);
  // plr_ProcessPointLayer with FALSE selects the drawing table again, which also leaves it
  // selected for the code that runs next.
  EXPECT_EQ(pl_CurrentPointPivotTable(), Pivot_Table_Point_PLTK);
}

// Tenths are cut, not rounded: 29.96 gives 29 and 9. A value a hair below a whole number does go
// up, so 0.9996 gives 1 while 0.96 gives 0 and 9. Ten fathoms come out just under 60 feet and show
// as 59 and 9. Tenths stop at about 30 metres in the unit shown: 98.4 feet keeps them, 98.5 does
// not.
TEST(PlSoundings, ConvertedAndSplitIntoWholeAndTenths) {
  constexpr SINT M = PL_UNIT_METRES, FT = PL_UNIT_FEET, FM = PL_UNIT_FATHOMS;
  const struct {
    double depth;
    SINT chart, display;
    U32 whole;
    // Where the flags say there are no tenths, this is not compared; 35.5 metres lists 5 but shows
    // 35.
    SINT tenths;
    UCHAR flags;
  } cases[] = {
      {12.34, M, M, 12, 3, 0},
      {12.04, M, M, 12, 0, PL_SOUNDING_NO_TENTHS},
      {35.5, M, M, 35, 5, PL_SOUNDING_NO_TENTHS},
      {30.0, M, M, 30, 0, PL_SOUNDING_NO_TENTHS},
      {29.96, M, M, 29, 9, 0},
      {35.5, FT, FT, 35, 5, 0},
      {98.4, FT, FT, 98, 4, 0},
      {98.5, FT, FT, 98, 5, PL_SOUNDING_NO_TENTHS},
      {-1.2, M, M, 1, 2, PL_SOUNDING_DRYING},
      {-3.0, M, M, 3, 0, PL_SOUNDING_DRYING | PL_SOUNDING_NO_TENTHS},
      {10.0, FM, FT, 59, 9, 0},
      {10.0, M, FT, 32, 8, 0},
      {10.0, M, FM, 5, 4, 0},
      {16.0, FM, FM, 16, 0, PL_SOUNDING_NO_TENTHS},
      {3.0, FT, M, 0, 9, 0},
      {0.0, M, M, 0, 0, PL_SOUNDING_NO_TENTHS},
      {0.96, M, M, 0, 9, 0},
      {0.9996, M, M, 1, 0, PL_SOUNDING_NO_TENTHS},
      // A depth no chart gives is shown as 0 rather than a wrapped number.
      {1e12, M, M, 0, 0, PL_SOUNDING_NO_TENTHS},
      {NAN, M, M, 0, 0, PL_SOUNDING_NO_TENTHS},
      {-INFINITY, M, M, 0, 0, PL_SOUNDING_DRYING | PL_SOUNDING_NO_TENTHS},
  };
  for (const auto& c : cases) {
    // Seeded with a value that is not expected for any of the three outputs, so one that is left
    // unwritten is noticed.
    U32 whole = 77;
    SINT tenths = 77;
    UCHAR flags = 77;
    // Success is expected for NaN and infinite depths too; the conversion replaces them by 0 and
    // reports no error. Negative infinity keeps its drying flag.
    EXPECT_EQ(ConvertSpotSoundings(c.depth, c.chart, c.display, &whole, &tenths, &flags), ERR_SUCCESS);
    EXPECT_EQ(whole, c.whole) << c.depth << " " << c.chart << "->" << c.display;
    if (!(flags & PL_SOUNDING_NO_TENTHS)) {
      EXPECT_EQ(tenths, c.tenths) << c.depth;
    }
    EXPECT_EQ(flags, c.flags) << c.depth << " " << c.chart << "->" << c.display;
  }
  EXPECT_EQ(pl_nChartUnitIndex(PLU_CHART_FEET), FT);
  EXPECT_EQ(pl_nChartUnitIndex(PLU_CHART_FATHOMS), FM);
  EXPECT_EQ(pl_nChartUnitIndex(PLU_CHART_METRES), M);
  // A chart unit code of 0 counts as metres.
  EXPECT_EQ(pl_nChartUnitIndex(0), M);
  EXPECT_EQ(pl_nDisplayUnitIndex(PL_FEET), FT);
  EXPECT_EQ(pl_nDisplayUnitIndex(PL_FATHOMS), FM);
  EXPECT_EQ(pl_nDisplayUnitIndex(PL_METERS), M);
}

namespace {

// A surface like the chart's with the drawer's icon and text settings, to
// print what a test expects.
struct Expected {
  // Same size and background word as the chart's surface, so the two pictures can be compared word
  // by word and an untouched pixel is equal in both.
  GrSurface s{PlChart::W, PlChart::H, 0x12341234u};
  Expected() {
    gr_SetTranspAttr(&s.gc, 1, PL_ICON_TRANSPARENT);
    gr_SetBitmapZoom(&s.gc, 1, 1);
    gr_SetFontZoom(&s.gc, 1, 1);
    gr_SetColor(&s.gc, 0);
  }
  void Icon(S64 x, S64 y, UCHAR slot, UCHAR icon) {
    gr_SetAbsPenPos(&s.gc, (SINT)x, (SINT)y);
    EXPECT_TRUE(ch2_bOk(gr_PrintBitmapWithType(&s.gc, slot, icon)));
  }
  // Sets colour, font and pen on each call and does not restore them, so successive texts do not
  // depend on one another's settings.
  void PrintText(S64 x, S64 y, SINT font, const char* t, S32 colour = 0) {
    gr_SetColor(&s.gc, colour);
    gr_SetFontType(&s.gc, font);
    gr_SetAbsPenPos(&s.gc, (SINT)x, (SINT)y);
    EXPECT_TRUE(ch2_bOk(gr_PrintString(&s.gc, t)));
  }
};

// The positions of a layer's features in the chart area.
std::vector<POINT> Positions(PlChart& c, UCHAR code) {
  std::vector<POINT> out;
  LAYERCONTEXT2 l{};
  if (!FindLayer(c, code, &l)) return out;
  FEATURECONTEXT2 f{};
  while (ch2_GetFeature(c.map.get(), &l, &f, CH2_FILTER_VIEW) == ERR_SUCCESS) {
    POINT p;
    // Feature coordinates are in the view and still have to be turned into the chart area before
    // they can be compared with printed pixels. Order and filter are those of Symbols, so an index
    // here names the same feature.
    EXPECT_TRUE(ch2_bOk(plr_RotatePointOnChartArea(
        &c.win, POINT{f.sFeatureRecordInfo.lxViewCoordinates, f.sFeatureRecordInfo.lyViewCoordinates}, TRUE, &p)));
    out.push_back(p);
  }
  return out;
}

// A missing layer has already failed the test in FindLayer, so the value returned for it carries
// no meaning. Icons, seabed letters and soundings are drawn without text resources; names of
// annotations need the context loaded by Texts.
ERRORCODE DrawPoints(PlChart& c, UCHAR code, RESOURCECONTEXT2* pRes = nullptr) {
  LAYERCONTEXT2 l{};
  if (!FindLayer(c, code, &l)) return 0;
  return pltr_DrawPointLayer(&c.win, &c.k, c.map.get(), pRes, &l);
}

// Where the two pictures differ, for a failure message.
std::string Differences(const GrSurface& a, const GrSurface& b) {
  // The counter is raised just for differing pixels, because it stands to the right of the &&. The
  // first one found, scanning row by row, is named and the rest are counted.
  size_t n = 0;
  std::string first;
  for (SINT y = 0; y < PlChart::H; y++)
    for (SINT x = 0; x < PlChart::W; x++)
      if (a.At(x, y) != b.At(x, y) && n++ == 0) first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return std::to_string(n) + " pixels differ" + first;
}

}  // namespace

TEST(PlPointLayer, IconsArePrintedAtThePositionLessTheirAnchorAndTextsAtThePosition) {
  const std::vector<TestLayer> layers = {
      {92, {Pt(S57_OBSTRN, {}, 3000, 3000), Pt(S57_OBSTRN, {}, 8000, 6000)}},
      {176, {Pt(S57_poiwrk, {}, 5000, 5000)}},
      {84, {Pt(S57_SBDARE, {PList(ATTR_NATSUR, {4})}, 7000, 2000)}},
      {56, {Pt(S57_LNDMRK, {}, 4000, 2000)}},
  };
  // Mode and range are crossed because obstructions depend on both: by day icon 0 of either table,
  // at night 9 of the large and 8 of the small one.
  for (PL_DISPLAYMODE mode : {PL_DISPMODE_DAY, PL_DISPMODE_NIGHT})
    for (double range : {0.3, 1.0}) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(range));
      PlChart c;
      c.Open(&layers);
      c.k.DispMode = mode;
      c.map->sMapView.fRange = range;
      const bool night = mode == PL_DISPMODE_NIGHT, large = range <= 0.5;
      Expected want;
      const UCHAR slot = large ? PLT_SLOT_WRO : PLT_SLOT_SMALL_WRO;
      const UCHAR icon = night ? (large ? 9 : 8) : 0;
      for (POINT p : Positions(c, 92)) {
        const S32* a = Pivot(slot)[icon];
        want.Icon(p.x - a[0], p.y - a[1], slot, icon);
      }
      // poiwrk uses the large table and its fixed anchor in all four combinations, so neither the
      // range nor the mode enters here.
      for (POINT p : Positions(c, 176)) want.Icon(p.x - 9, p.y - 14, PLT_SLOT_WRO, 6);
      for (POINT p : Positions(c, 84)) want.PrintText(p.x, p.y, PL_POINT_TEXT_FONT, "S", night ? 15 : 0);
      // Drawn in the order in which the expected picture was built. Layer 56 has neither a rule
      // nor a default icon, so drawing it must succeed and leave the surface as it was.
      for (UCHAR code : {92, 176, 84, 56}) EXPECT_EQ(DrawPoints(c, code), ERR_SUCCESS) << (int)code;
      EXPECT_EQ(c.surface.words, want.s.words) << Differences(c.surface, want.s);
    }
}

TEST(PlPointLayer, AnAnnotationsIconMovesWithItsTextAndItsTextFollowsTheDisplayControl) {
  // Other classes of the layer have the icon and no display control:
  // names of 3, 4 and 1 characters. Of the engine's classes only annota
  // has a display control (and no icon): an entry at (5, -4) aligned 0,
  // a hidden one, one in the large font aligned 10.
  const std::vector<TestLayer> layers = {
      {16,
       {Pt(S57_LNDMRK, {PWord(ATTR_OBJNAM, 40)}, 3000, 3000), Pt(S57_LNDMRK, {PWord(ATTR_OBJNAM, 41)}, 3000, 6000),
        Pt(S57_LNDMRK, {PWord(ATTR_OBJNAM, 42)}, 8000, 3000),
        Pt(S57_annota, {PWord(ATTR_OBJNAM, 40), DisplayControl(0, false, 0, 5, -4)}, 5000, 5000),
        Pt(S57_annota, {PWord(ATTR_OBJNAM, 41), DisplayControl(0, true, 0, 0, 0)}, 6000, 4000),
        Pt(S57_annota, {PWord(ATTR_OBJNAM, 42), DisplayControl(10, false, 1, 0, 0)}, 7000, 6000)}},
  };
  for (PL_DISPLAYMODE mode : {PL_DISPMODE_DAY, PL_DISPMODE_NIGHT}) {
    PlChart c;
    c.Open(&layers, {{40, "Bay"}, {41, "Cove"}, {42, "X"}});
    Texts t;
    t.Load(c);
    c.k.DispMode = mode;
    const S32 ink = mode == PL_DISPMODE_NIGHT ? 15 : 0;
    const std::vector<POINT> p = Positions(c, 16);
    // Asserted because the positions are indexed below. They come in the order the features are
    // listed above: three landmarks, then three annota.
    ASSERT_EQ(p.size(), 6u);
    const S32* a = Pivot_Table_Point_PLTK[10];
    Expected want;
    // 3 characters: the icon exactly at its anchor; 4: 3 pixels right; 1:
    // 6 pixels left.
    want.Icon(p[0].x - a[0], p[0].y - a[1], PLT_SLOT_POINT, 10);
    want.Icon(p[1].x - a[0] + 3, p[1].y - a[1], PLT_SLOT_POINT, 10);
    want.Icon(p[2].x - a[0] - 6, p[2].y - a[1], PLT_SLOT_POINT, 10);
    // The texts: below the offset anchor; hidden; centred in the large font.
    want.PrintText(p[3].x + 5, p[3].y - 4 - gr_GetFontHeight(1), 1, "Bay", ink);
    // Alignment 10 puts the single character half its width to the left and lifts it by the
    // descender; size 1 in the display control selects font 2. Nothing is expected for p[4], whose
    // entry is hidden.
    want.PrintText(p[5].x - gr_GetFontWidth(2) / 2, p[5].y - gr_GetFontDescender(2), 2, "X", ink);
    EXPECT_EQ(DrawPoints(c, 16, t.res.get()), ERR_SUCCESS);
    EXPECT_EQ(c.surface.words, want.s.words) << Differences(c.surface, want.s);
  }
}

// Calls pl_PrintAnnotation directly with a hand-made symbol, so that combinations of icon, mode
// and entry can be tested that no layer above produces, such as icons 39 and 40 with a text.
TEST(PlPointLayer, AnnotationIconsAndTextsByTheirEntry) {
  struct AnnotationCase {
    const char* what;
    UCHAR icon;
    const char* text;
    bool bEntry;
    // Given as alignment, hidden flag, size and the two offsets: {6, 0, 0, 2, 3} is alignment 6,
    // shown, moved 2 right and 3 down. The size is 0 in all cases, hence font 1 below.
    PL_ANNOTATION_PLACE place;
    bool bNight;
    // At night the text is white on its own or beside icon 10 but black with icon 39. Icon 40
    // reverses the usual colours: white by day and black at night.
    S32 ink;
  };
  const AnnotationCase cases[] = {
      {"hidden: the icon, no text", 10, "Cove", true, {0, 1, 0, 0, 0}, false, 0},
      {"shown, icon 10 by day", 10, "Cove", true, {6, 0, 0, 2, 3}, false, 0},
      {"shown, icon 10 at night", 10, "Cove", true, {6, 0, 0, 2, 3}, true, 15},
      {"icon 40 by day: white", 40, "Reef", true, {6, 0, 0, 0, 0}, false, 15},
      {"icon 40 at night: black", 40, "Reef", true, {6, 0, 0, 0, 0}, true, 0},
      {"another icon: black at night", 39, "Pier", true, {6, 0, 0, 0, 0}, true, 0},
      {"no icon at night: white", PL_NO_ICON, "Sound", true, {2, 0, 0, 0, 0}, true, 15},
      {"no entry: the icon alone", 10, "Sound", false, {}, false, 0},
  };
  for (const AnnotationCase& k : cases) {
    SCOPED_TRACE(k.what);
    PlChart c;
    c.Open();
    auto s = std::make_unique<PL_POINT_SYMBOL>();
    s->ucSlot = PLT_SLOT_POINT;
    s->ucIcon = k.icon;
    // The rules are not run here, so the anchor has to be taken from the pivot table by hand;
    // without an icon there is no row to take it from.
    s->sAnchor = k.icon != PL_NO_ICON ? POINT{Pivot_Table_Point_PLTK[k.icon][0], Pivot_Table_Point_PLTK[k.icon][1]}
                                      : POINT{0, 0};
    strcpy(s->cText, k.text);
    GrSurface got{PlChart::W, PlChart::H, 0x12341234u};
    // The printer is handed a bare context, so transparency and zoom must match those set in
    // Expected for the pictures to be equal.
    gr_SetTranspAttr(&got.gc, 1, PL_ICON_TRANSPARENT);
    gr_SetBitmapZoom(&got.gc, 1, 1);
    gr_SetFontZoom(&got.gc, 1, 1);
    const POINT at = {400, 300};
    // A null entry stands for an annotation without display control: the icon is printed and the
    // text is not.
    EXPECT_EQ(pl_PrintAnnotation(&got.gc, s.get(), at, k.bEntry ? &k.place : nullptr, k.bNight ? TRUE : FALSE),
              ERR_SUCCESS);
    // The printer must put the colour back to 0 after a white text, since the caller goes on using
    // the same context.
    EXPECT_EQ(gr_GetColor(&got.gc), 0);
    Expected want;
    const SINT len = (SINT)strlen(k.text);
    const POINT o = {at.x + k.place.dx, at.y + k.place.dy};
    // The icon moves 3 pixels for each character more or less than three: "Cove" has 4, so -(3 -
    // 4) * 3 moves it 3 to the right, and "Sound" would move it 6. The entry's offset moves icon
    // and text alike.
    if (k.icon != PL_NO_ICON) want.Icon(o.x - s->sAnchor.x - (3 - len) * 3, o.y - s->sAnchor.y, PLT_SLOT_POINT, k.icon);
    if (k.bEntry && !k.place.bHidden) {
      // Uses the drawer's own alignment function, whose numbers are checked separately in the next
      // test.
      const POINT tp = pl_ptJustifyText(o.x, o.y, k.place.nJustification, len, gr_GetFontWidth(1),
                                        gr_GetFontHeight(1), gr_GetFontDescender(1));
      want.PrintText(tp.x, tp.y, 1, k.text, k.ink);
    }
    EXPECT_EQ(got.words, want.s.words) << Differences(got, want.s);
  }
}

// The alignment number holds a column and a row. The remainder by 3 moves the text left by 0, half
// or all of its 24 pixels; the quotient moves it up by the height 11, by 6, by 0 or by the
// descender 2. Number 10 is column 1, row 3: (88, 98).
TEST(PlPointLayer, TheJustificationsMoveTheTextAroundItsAnchor) {
  const SINT w = 6, h = 11, d = 2, n = 4;  // a 24-pixel wide text
  const POINT want[12] = {{100, 89}, {88, 89}, {76, 89}, {100, 94}, {88, 94}, {76, 94},
                          {100, 100}, {88, 100}, {76, 100}, {100, 98}, {88, 98}, {76, 98}};
  for (SINT j = 0; j < 12; j++) {
    const POINT p = pl_ptJustifyText(100, 100, j, n, w, h, d);
    EXPECT_EQ(p.x, want[j].x) << j;
    EXPECT_EQ(p.y, want[j].y) << j;
  }
  // Numbers outside 0 to 11, negative and very large ones included, leave the text at its anchor.
  for (SINT j : {-1, 12, 15, 1 << 30}) {
    const POINT p = pl_ptJustifyText(100, 100, j, n, w, h, d);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 100);
  }
}

// Compares drawn soundings with digits printed separately, by day and at night, and checks that
// switching off the soundings group leaves the surface untouched.
TEST(PlPointLayer, SoundingsArePrintedCentredWithSmallTenthsAndDryingMarks) {
  const struct {
    double depth;
    PL_DEPTHUNIT unit;
    int unitBits;
    const char* whole;
    const char* tenths;
    bool drying;
  } cases[] = {{12.34, PL_METERS, 0, "12", "3", false},   {12.04, PL_METERS, 0, "12", nullptr, false},
               {35.5, PL_METERS, 0, "35", nullptr, false}, {35.5, PL_FEET, 1, "35", "5", false},
               {-1.2, PL_METERS, 0, "1", "2", true},       {10.0, PL_FEET, 2, "59", "9", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.depth);
    TestLayer layer{140, {Pt(0, {}, 6000, 4500)}};
    // The depth belongs to the feature while its unit belongs to the layer. With unit bits 2 and
    // feet as the display unit, 10.0 is converted from fathoms and must appear as 59 and 9.
    layer.features[0].depth = k.depth;
    layer.unitBits = k.unitBits;
    const std::vector<TestLayer> layers = {layer};
    PlChart c;
    c.Open(&layers);
    c.k.DepthUnit = k.unit;
    const std::vector<POINT> p = Positions(c, 140);
    ASSERT_EQ(p.size(), 1u);
    const SINT w = gr_GetFontWidth(1), h = gr_GetFontHeight(1), d = gr_GetFontDescender(1);
    const SINT n = (SINT)strlen(k.whole);
    // The number is centred with its tenths digit counted as one full character of the large font,
    // though it is printed in font 0. "12" with a tenth thus starts one and a half characters left
    // of the position, and "12" alone starts one character left.
    const SINT x = p[0].x - (w * n + (k.tenths != nullptr ? w : 0)) / 2, y = p[0].y - (h - d) / 2;
    Expected want;
    want.PrintText(x, y, 1, k.whole);
    // The drying mark is an underscore printed over the whole number one pixel higher, from the
    // same left edge.
    if (k.drying) want.PrintText(x, y - 1, 1, "_");
    if (k.tenths != nullptr) want.PrintText(x + w * n, y - 2, 0, k.tenths);
    EXPECT_EQ(DrawPoints(c, 140), ERR_SUCCESS);
    EXPECT_EQ(c.surface.words, want.s.words) << Differences(c.surface, want.s);
    // At night in white; with the soundings' group off, none.
    PlChart dark;
    // A second chart gives a fresh surface; drawing again on the first would mix the night picture
    // with the day one.
    dark.Open(&layers);
    dark.k.DepthUnit = k.unit;
    dark.k.DispMode = PL_DISPMODE_NIGHT;
    EXPECT_EQ(DrawPoints(dark, 140), ERR_SUCCESS);
    Expected white;
    white.PrintText(x, y, 1, k.whole, 15);
    if (k.drying) white.PrintText(x, y - 1, 1, "_", 15);
    if (k.tenths != nullptr) white.PrintText(x + w * n, y - 2, 0, k.tenths, 15);
    EXPECT_EQ(dark.surface.words, white.s.words) << Differences(dark.surface, white.s);
  }
  TestLayer layer{140, {Pt(0, {}, 6000, 4500)}};
  layer.features[0].depth = 4.5;
  const std::vector<TestLayer> layers = {layer};
  PlChart c;
  c.Open(&layers);
  c.win.pltGroupOn[PL_GROUP_SOUNDINGS] = FALSE;
  EXPECT_EQ(DrawPoints(c, 140), ERR_SUCCESS);
  // A newly made Expected holds just the background, so equality means that nothing at all was
  // printed.
  EXPECT_EQ(c.surface.words, Expected().s.words);
}

namespace {
// The checkpoint is a plain function without arguments, so the count and the wish to stop have to
// be kept outside it. They keep their values between draws and must be reset before each.
int s_pointChecks = 0;
bool s_pointAbandon = false;
BOOLEAN PointCheckpoint(void) {
  s_pointChecks++;
  return s_pointAbandon ? TRUE : FALSE;
}
}  // namespace

TEST(PlPointLayer, TheCheckpointIsAskedAfterEvery64DrawnFeatures) {
  TestLayer rocks{124, {}};
  // Fifty rocks to a row, 40 units apart, with rows 60 units apart, keep the 130 features close
  // together so that they can all be drawn in one view.
  for (int i = 0; i < 130; i++) rocks.features.push_back(Pt(S57_UWTROC, {}, 3000 + 40 * (i % 50), 3000 + 60 * (i / 50)));
  const std::vector<TestLayer> layers = {rocks};
  PlChart c;
  c.Open(&layers);
  c.win.pCheckpointFunction = PointCheckpoint;
  s_pointChecks = 0;
  s_pointAbandon = false;
  EXPECT_EQ(DrawPoints(c, 124), ERR_SUCCESS);
  // 130 features pass the marks at 64 and 128, so there are two calls; the last two features do
  // not bring a third.
  EXPECT_EQ(s_pointChecks, 2);
  s_pointChecks = 0;
  s_pointAbandon = true;
  // Answering TRUE at the first call, after 64 features, must end the drawing with this code, so
  // the second call at 128 is not reached.
  EXPECT_EQ(DrawPoints(c, 124), ERR_CH2_LAYER_ABANDONED);
  EXPECT_EQ(s_pointChecks, 1);
  c.win.pCheckpointFunction = nullptr;
}
