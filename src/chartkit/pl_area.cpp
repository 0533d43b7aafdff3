// Area presentation rules. Each rule reads the feature's attributes and
// rewrites the lines and fills of the style the table gave; the drawer
// then takes the draw style from their counts. Fills are appended after
// those there and never past the tenth.
#include "chartkit/pl_area.h"

#include <string.h>

#include <algorithm>
#include <initializer_list>

#include "chartkit/pl_codes.h"

namespace {

constexpr S32 kSolid = 99;
// Limits at or above this value count as not set, so 0x7FFFFFFF is unset as well.
constexpr SLONG kLimitUnset = 0x7FFFFFFE;
constexpr S32 kWhite = 15;

using Values = PL_RULE_VALUES;


// Each thread has its own pointer, so it must be set on the thread that applies the rules. It is
// borrowed and has to stay valid while they run; while it is null, texts held as resources count
// as missing.
thread_local RESOURCECONTEXT2* t_pRuleTexts = nullptr;

// A text attribute as the chart gives it (held inline or as one of the
// chart's text resources); false when missing or not a text.
ERRORCODE eRuleText(MAPCONTEXT2* m, FEATURECONTEXT2* f, U16 code, char (&text)[256], bool* pbFound) {
  *pbFound = false;
  // The read has three outcomes: a real error is passed on, a result that is acceptable but not
  // ERR_SUCCESS means the attribute is missing, and ERR_SUCCESS means the value can be used.
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(m, f, &a, code);
  if (!ch2_bOk(e)) return e;
  if (e != ERR_SUCCESS) return ERR_SUCCESS;
  if (a.ucAttributeType == 7) {
    // The array reference keeps sizeof text at 256, so 256 bytes are copied whatever the length of
    // the text, and the last one is overwritten to guarantee an end.
    memcpy(text, a.uAttributeValue.sString.cString, sizeof text);
    text[sizeof text - 1] = 0;
    *pbFound = true;
  } else if (a.ucAttributeType == 8 && t_pRuleTexts != nullptr) {
    *pbFound = ch2_GetResourceText8((U16)a.uAttributeValue.ulResourceId, t_pRuleTexts, text, sizeof text) ==
               ERR_SUCCESS;
  }
  return ERR_SUCCESS;
}

LINE_DATA Line(S32 colour, UCHAR type, UCHAR size) { return LINE_DATA{colour, type, size, 0}; }
AREA_DATA Fill(S32 colour, UCHAR type, UCHAR index) { return AREA_DATA{colour, type, index}; }

// Replaces the whole style: the table's lines go as well as its fills. Resetting the counts is
// enough, as entries beyond them are ignored; an empty list leaves nothing to draw.
void vOnlyFills(AREA_LAYER_DATA* p, std::initializer_list<AREA_DATA> fills) {
  p->NumOfLines = 0;
  p->NumOfAreas = 0;
  for (const AREA_DATA& d : fills) pl_AddAreaFill(p, d);
}

void vLinesAndFills(AREA_LAYER_DATA* p, std::initializer_list<LINE_DATA> lines, std::initializer_list<AREA_DATA> fills) {
  vOnlyFills(p, fills);
  // The lines must come after vOnlyFills, which sets the line count to zero and would discard
  // them.
  for (const LINE_DATA& l : lines) pl_AddAreaLine(p, l);
}

void vDropFirstFill(AREA_LAYER_DATA* p) {
  if (p->NumOfAreas == 0) return;
  // Moving entries towards the front is a permitted overlap for std::copy. Fills A, B, C become B,
  // C with a count of 2; the old third slot is left as it was.
  std::copy(p->AreaData + 1, p->AreaData + p->NumOfAreas, p->AreaData);
  p->NumOfAreas--;
}

// Restriction fills: one for each listed value of RESTRN that has one. A
// missing attribute adds nothing and lets the category still be read.
ERRORCODE eRestrictionFills(MAPCONTEXT2* m, FEATURECONTEXT2* f, AREA_LAYER_DATA* p) {
  Values r;
  const ERRORCODE e = pl_eRuleValues(m, f, ATTR_RESTRN, &r);
  if (e != ERR_SUCCESS) return e;
  // The fills follow the order of the attribute's list, and a repeated value adds its fill again.
  // A list of 7, 2, 3 appends Fill(9, 5, 5) and then Fill(13, 5, 6), with nothing for 2.
  for (SINT i = 0; i < r.n; i++) {
    switch (r.v[i]) {
      case 1: pl_AddAreaFill(p, Fill(13, 5, 3)); break;
      case 3: pl_AddAreaFill(p, Fill(13, 5, 6)); break;
      case 7: pl_AddAreaFill(p, Fill(9, 5, 5)); break;
      case 11: pl_AddAreaFill(p, Fill(13, 5, 4)); break;
      default: break;
    }
  }
  return ERR_SUCCESS;
}

// The category fills of anchorage, military and reserve areas: each listed
// value with a pattern appends it (colour 13).
struct CategoryFill {
  U8 value, pattern;
};

ERRORCODE eCategoryFills(MAPCONTEXT2* m, FEATURECONTEXT2* f, U16 code, std::initializer_list<CategoryFill> table,
                         AREA_LAYER_DATA* p) {
  Values c;
  const ERRORCODE e = pl_eRuleValues(m, f, code, &c);
  if (e != ERR_SUCCESS) return e;
  // The attribute's order decides, not the table's: with {4, 7} and {5, 8} in the table, a list of
  // 5, 4 appends pattern 8 before pattern 7. Values that share a pattern each append it.
  for (SINT i = 0; i < c.n; i++)
    for (const CategoryFill& t : table)
      if (t.value == c.v[i]) pl_AddAreaFill(p, Fill(13, 5, t.pattern));
  return ERR_SUCCESS;
}

ERRORCODE eRestrictionThenCategory(MAPCONTEXT2* m, FEATURECONTEXT2* f, U16 code,
                                   std::initializer_list<CategoryFill> table, AREA_LAYER_DATA* p) {
  // Restrictions go first, so when the ten places run out it is category fills that are lost. If
  // the category read then fails, the restriction fills already added stay in the style.
  const ERRORCODE e = eRestrictionFills(m, f, p);
  if (e != ERR_SUCCESS) return e;
  return eCategoryFills(m, f, code, table, p);
}

// OneOf accepts a single value and Pair exactly two, so a list of 2, 12 takes the first style,
// while 2, 8 matches no branch and keeps the table's style.
ERRORCODE eLandRegion(MAPCONTEXT2* m, FEATURECONTEXT2* f, AREA_LAYER_DATA* p) {
  Values l;
  ERRORCODE e = pl_eRuleValues(m, f, ATTR_CATLND, &l);
  if (e != ERR_SUCCESS) return e;
  if (l.OneOf({2, 12}) || l.Pair(2, 12)) {
    vOnlyFills(p, {Fill(plu_Direct(0x07FF), 1, kSolid), Fill(plu_Direct(0x8430), 5, 13),
                   Fill(plu_Direct(0x001F), 5, 14)});
  } else if (l.OneOf({8})) {
    vOnlyFills(p, {Fill(plu_Direct(0x07FF), 1, kSolid), Fill(plu_Direct(0x8400), 5, 15),
                   Fill(plu_Direct(0x8410), 5, 16), Fill(plu_Direct(0x001F), 5, 17)});
  } else if (l.OneOf({9})) {
    // This value alone needs a second attribute, of which the first entry decides. If it is
    // missing or is neither 74 nor 75, the table's style stands, and a failed read returns before
    // anything has changed.
    Values v;
    e = pl_eRuleValues(m, f, ATTR_CATVEG, &v);
    if (e != ERR_SUCCESS) return e;
    if (v.n > 0 && v.First() == 74)
      vOnlyFills(p, {Fill(plu_Direct(0xD7EE), 1, kSolid), Fill(plu_Direct(0x0C66), 5, 21),
                     Fill(plu_Direct(0xEFE6), 5, 22), Fill(plu_Direct(0x8400), 5, 23)});
    else if (v.n > 0 && v.First() == 75)
      vOnlyFills(p, {Fill(plu_Direct(0xEFB8), 1, kSolid), Fill(plu_Direct(0x8198), 5, 24),
                     Fill(plu_Direct(0xAD02), 5, 25)});
  } else if (l.OneOf({11})) {
    vLinesAndFills(p, {Line(plu_Direct(0x2380), 0, 5)}, {});
  } else if (l.OneOf({18})) {
    vOnlyFills(p, {Fill(plu_Direct(0xC618), 1, kSolid), Fill(0, 5, 19), Fill(kWhite, 5, 20)});
  } else if (l.OneOf({20})) {
    vOnlyFills(p, {Fill(plu_Direct(0xDEE0), 1, kSolid), Fill(plu_Direct(0x8400), 5, 18)});
  } else if (l.OneOf({21})) {
    vOnlyFills(p, {Fill(kWhite, 1, kSolid), Fill(plu_Direct(0xCE79), 4, 2)});
  }
  return ERR_SUCCESS;
}

// Only the pairs named here are recognised, in either order: 20, 4 gets the second style, but 4, 6
// keeps the table's style although each of the two would match alone. So does a list of three or
// more.
ERRORCODE eVegetation(MAPCONTEXT2* m, FEATURECONTEXT2* f, AREA_LAYER_DATA* p) {
  Values v;
  const ERRORCODE e = pl_eRuleValues(m, f, ATTR_CATVEG, &v);
  if (e != ERR_SUCCESS) return e;
  if (v.OneOf({1, 2}) || v.Pair(1, 2)) {
    vOnlyFills(p, {Fill(plu_Direct(0xA7EE), 1, kSolid)});
  } else if (v.OneOf({4, 6, 20}) || v.Pair(4, 20)) {
    vOnlyFills(p, {Fill(plu_Direct(0xD7EE), 1, kSolid), Fill(plu_Direct(0x4E80), 5, 26),
                   Fill(plu_Direct(0x8400), 5, 27)});
  } else if (v.OneOf({5, 14, 15}) || v.Pair(5, 15)) {
    vOnlyFills(p, {Fill(plu_Direct(0x65C0), 1, kSolid), Fill(plu_Direct(0x0400), 5, 28),
                   Fill(plu_Direct(0x8400), 5, 29)});
  } else if (v.OneOf({7, 21}) || v.Pair(7, 21)) {
    vOnlyFills(p, {Fill(kWhite, 1, kSolid), Fill(plu_Direct(0x6DC8), 4, 0)});
  } else if (v.OneOf({10})) {
    vOnlyFills(p, {Fill(plu_Direct(0xEF70), 1, kSolid), Fill(plu_Direct(0x7C10), 5, 30),
                   Fill(plu_Direct(0xEC70), 5, 31)});
  } else if (v.OneOf({11})) {
    vOnlyFills(p, {Fill(plu_Direct(0x07FF), 1, kSolid), Fill(plu_Direct(0x8400), 5, 32),
                   Fill(plu_Direct(0x001F), 5, 33)});
  } else if (v.OneOf({12})) {
    vOnlyFills(p, {Fill(plu_Direct(0x2380), 1, kSolid)});
  }
  return ERR_SUCCESS;
}

// The seabed under the creek-bed and nature-of-seabed switches: the three
// patterned fills F(c), the layer's outline, or nothing.
ERRORCODE eSeabed(MAPCONTEXT2* m, FEATURECONTEXT2* f, AREA_LAYER_DATA* p) {
  Values s;
  const ERRORCODE e = pl_eRuleValues(m, f, ATTR_NATSUR, &s);
  if (e != ERR_SUCCESS) return e;
  const bool bCreek = pl_bCreekBedsOn() != FALSE, bNature = pl_bNatureOfSeabedOn() != FALSE;
  const U8 v = s.First();
  auto three = [&](S32 c) { vOnlyFills(p, {Fill(11, 1, 9), Fill(c, 1, 10), Fill(kWhite, 1, 11)}); };
  if (!bCreek && !bNature) {
    vOnlyFills(p, {});
  } else if (s.n > 0 && (v == 6 || v == 98)) {
    // With creek off these values are emptied even when the nature switch is on; they do not fall
    // through to the outline.
    if (bCreek) three(9);
    else vOnlyFills(p, {});
  } else if (!bNature) {
    vOnlyFills(p, {});
  } else if (s.n > 0 && v == 1) {
    three(10);
  } else if (s.n > 0 && v == 4) {
    three(11);
  } else if (s.n > 0 && v == 9) {
    three(plu_Direct(0x8400));
  } else {
    // Reached with the nature switch on, for a missing attribute or a first value without a colour
    // of its own.
    vLinesAndFills(p, {Line(0, 2, 1)}, {});
  }
  return ERR_SUCCESS;
}

// Submerged or flooded timber, told by the obstruction's text in one of
// its two exact spellings.
ERRORCODE eTimber(MAPCONTEXT2* m, FEATURECONTEXT2* f, AREA_LAYER_DATA* p) {
  Values c;
  ERRORCODE e = pl_eRuleValues(m, f, ATTR_CATOBS, &c);
  // A different or missing category returns ERR_SUCCESS here with the style unchanged, so the text
  // is read only when it can matter.
  if (e != ERR_SUCCESS || c.n == 0 || c.First() != 6) return e;
  char text[256];
  bool bText = false;
  e = eRuleText(m, f, ATTR_INFORM, text, &bText);
  // text is uninitialised until bText is true, so this test has to come before the comparisons.
  if (e != ERR_SUCCESS || !bText) return e;
  UCHAR pattern = 0;
  // Case matters and the whole text must match: "Submerged Timber" in mixed case leaves the
  // pattern at 0, which stands for no match and keeps the table's style.
  if (strcmp(text, "SUBMERGED TIMBER") == 0 || strcmp(text, "submerged timber") == 0) pattern = 2;
  else if (strcmp(text, "FLOODED TIMBER") == 0 || strcmp(text, "flooded timber") == 0) pattern = 1;
  if (pattern != 0) vLinesAndFills(p, {Line(0, 2, 1)}, {Fill(0, 3, pattern)});
  return ERR_SUCCESS;
}

bool bFirstStatusIs5(const Values& s) { return s.n > 0 && s.First() == 5; }

}  // namespace

// The output is cleared first, so a failed read, a missing attribute or another attribute type
// leaves n at 0. Callers therefore test the error and then n, and may reuse one PL_RULE_VALUES for
// several reads.
ERRORCODE pl_eRuleValues(MAPCONTEXT2* m, FEATURECONTEXT2* f, U16 code, PL_RULE_VALUES* pOut) {
  *pOut = PL_RULE_VALUES{};
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(m, f, &a, code);
  if (!ch2_bOk(e)) return e;
  if (e != ERR_SUCCESS) return ERR_SUCCESS;
  if (a.ucAttributeType == 1) {
    pOut->n = 1;
    pOut->v[0] = a.uAttributeValue.ucEnum;
  } else if (a.ucAttributeType == 2) {
    // The count comes from the data and bounds the copy below: 20 is cut to 15, and a negative
    // count becomes 0.
    pOut->n = std::clamp<SINT>(a.uAttributeValue.sList.iNoInList, 0, PL_RULE_LIST_VALUES);
    std::copy_n(a.uAttributeValue.sList.ucAttributeListValue, pOut->n, pOut->v);
  }
  return ERR_SUCCESS;
}

void pl_SetRuleTextResources(RESOURCECONTEXT2* pRes) { t_pRuleTexts = pRes; }

// Leaves the style untouched if the unit conversion fails. Otherwise it recolours the first fill
// alone, and a white one that was kept from the table is removed.
ERRORCODE pl_ColourDepthArea(const PL_AREA_REQUEST* r, AREA_LAYER_DATA* p) {
  const SLONG lower = r->slLimitLower, upper = r->slLimitUpper;
  const bool bLowerSet = lower < kLimitUnset, bUpperSet = upper < kLimitUnset;
  S32 colour = p->NumOfAreas > 0 ? p->AreaData[0].AreaColor : kWhite;
  bool bKept = false;
  // Tested before the safety contour, so an area whose upper limit is below 1 gets colour 2 even
  // when no contour is set.
  if (bUpperSet && upper < 1) {
    colour = 2;
  } else if (r->ucSafetyContour == 0) {
    bKept = true;
  } else {
    SINT s = r->ucSafetyContour;
    const ERRORCODE e = pl_ConvertDepthValue(&s, r->ucUnitOfMeasure, (UCHAR)r->DepthUnit);
    if (e != ERR_SUCCESS) return e;
    // The limits are compared with ten times the converted contour; the product is made in 64 bits
    // so that it cannot overflow. With s = 10, S is 100: limits 50 to 80 give colour 6, 50 to 100
    // give 14, 0 to 200 give 6, and a lower limit of 100 keeps the table's colour.
    const S64 S = (S64)s * 10;
    if (!bLowerSet) colour = 6;
    else if (lower >= S) bKept = true;
    else colour = !bUpperSet || lower == 0 || upper < S ? 6 : 14;
  }
  // Placed after the conversion, so a refused unit pair is reported even for a style without
  // fills.
  if (p->NumOfAreas == 0) {
    // A row without a fill: nothing to colour.
    return ERR_SUCCESS;
  }
  p->AreaData[0].AreaColor = colour;
  // Deep water is left unfilled.
  if (bKept && colour == kWhite) vDropFirstFill(p);
  return ERR_SUCCESS;
}

// The layer code picks the rule and the class usually narrows it; a combination without a rule
// keeps the table's style. On an error the style may already be partly rewritten, for example with
// its fills cleared or its line replaced, so a caller should not take it as unchanged.
ERRORCODE pl_ApplyAreaRules(MAPCONTEXT2* m, FEATURECONTEXT2* f, const PL_AREA_REQUEST* r, AREA_LAYER_DATA* p) {
  // Without a feature there is nothing to read: the table's style stands.
  if (f == nullptr) return ERR_SUCCESS;
  const U8 cls = f->sFeatureRecordInfo.ucS57Type;
  const S32 land = plt_GetAreaLayerColor(62);
  Values v;
  ERRORCODE e = ERR_SUCCESS;
  switch (r->ucLayerCode) {
    case 10:
      if (cls != S57_ADMARE) break;
      e = pl_eRuleValues(m, f, ATTR_JRSDTN, &v);
      if (e == ERR_SUCCESS && v.n > 0 && v.First() == 2) vLinesAndFills(p, {Line(0, 254, 1)}, {});
      break;
    case 14:
      if (cls == S57_SPLARE) {
        // The table's fills are dropped but its lines stay; the fixed fill goes in ahead of the
        // restriction fills. The other classes of this layer keep the table's fills and have
        // theirs appended.
        p->NumOfAreas = 0;
        pl_AddAreaFill(p, Fill(13, 5, 10));
        e = eRestrictionFills(m, f, p);
      } else {
        e = eRestrictionThenCategory(m, f, ATTR_CATACH, {{1, 0}, {4, 7}, {5, 1}, {6, 2}}, p);
      }
      break;
    case 34:
      if (cls == S57_BRIDGE) {
        vLinesAndFills(p, {Line(0, 0, 1)}, {Fill(land, 1, kSolid)});
      } else if (cls == S57_BUAARE) {
        e = pl_eRuleValues(m, f, ATTR_CATBUA, &v);
        if (e == ERR_SUCCESS && v.n > 0 && v.First() == 11) vOnlyFills(p, {Fill(10, 1, kSolid)});
      }
      break;
    case 38:
      if (cls == S57_DRGARE) {
        // The line is replaced before the colouring below, which runs for every class of this
        // layer.
        p->NumOfLines = 0;
        pl_AddAreaLine(p, Line(0, 4, 1));
      }
      e = pl_ColourDepthArea(r, p);
      break;
    case 50:
      if (cls != S57_FSHFAC) break;
      e = pl_eRuleValues(m, f, ATTR_CATFIF, &v);
      if (e == ERR_SUCCESS && v.n > 0 && v.First() == 2) vLinesAndFills(p, {Line(0, 4, 1)}, {Fill(0, 3, 0)});
      break;
    case 58:
      if (cls != S57_LAKARE) break;
      e = pl_eRuleValues(m, f, ATTR_STATUS, &v);
      if (e == ERR_SUCCESS && bFirstStatusIs5(v))
        vOnlyFills(p, {Fill(plu_Direct(0x001F), 1, kSolid), Fill(kWhite, 5, 12)});
      break;
    case 62:
      if (cls == S57_LNDRGN) e = eLandRegion(m, f, p);
      break;
    case 82:
      // Clears the table's fills for every class, so without a matching restriction or category
      // the area is left with its lines alone.
      p->NumOfAreas = 0;
      e = eRestrictionThenCategory(m, f, ATTR_CATMPA, {{3, 11}, {4, 7}, {5, 8}}, p);
      break;
    case 86:
      // The request's toggle must be on before eSeabed looks at its own two switches; with it off
      // the table's style stands, whereas both switches off empties the style.
      if (cls == S57_SBDARE && r->PortogueseSeabedAreaOn != PL_TOGGLE_OFF) e = eSeabed(m, f, p);
      break;
    case 94:
      if (cls == S57_OBSTRN) e = eTimber(m, f, p);
      break;
    case 106:
      // Changes the colour alone and keeps the fill's type and index. The count is tested because
      // entry 0 has no meaning in a style without fills.
      if (cls == S57_PONTON && p->NumOfAreas > 0) p->AreaData[0].AreaColor = land;
      break;
    case 118:
      if (cls == S57_RESARE)
        e = eRestrictionThenCategory(m, f, ATTR_CATREA,
                                     {{4, 9}, {5, 9}, {6, 9}, {7, 9}, {22, 9}, {23, 9}, {14, 8}, {9, 7}}, p);
      break;
    case 138:
      if (cls == S57_SLCONS && p->NumOfAreas > 0) p->AreaData[0].AreaColor = plt_GetAreaLayerColor(138);
      break;
    case 150:
      if (cls == S57_TSEZNE) vOnlyFills(p, {Fill(13, 1, 5)});
      break;
    case 158:
      // Applies to every class. Only the first fill is tested, and a second one moves up into its
      // place even if it is white too.
      if (p->NumOfAreas > 0 && p->AreaData[0].AreaColor == kWhite) vDropFirstFill(p);
      break;
    case 162:
      if (cls != S57_ICEARE) break;
      e = pl_eRuleValues(m, f, ATTR_CATICE, &v);
      if (e == ERR_SUCCESS && v.n > 0 && v.First() == 5)
        vOnlyFills(p, {Fill(kWhite, 1, kSolid), Fill(plu_Direct(0x155F), 4, 1)});
      break;
    case 166:
      if (cls == S57_VEGATN) e = eVegetation(m, f, p);
      break;
    case 174:
      if (cls == S57_RAPIDS) {
        // Unconditional for this class, while the next one needs a first status of 5; the two
        // styles differ only in the colour of the second fill.
        vOnlyFills(p, {Fill(plu_Direct(0x001F), 1, kSolid), Fill(0, 5, 12)});
      } else if (cls == S57_RIVERS) {
        e = pl_eRuleValues(m, f, ATTR_STATUS, &v);
        if (e == ERR_SUCCESS && bFirstStatusIs5(v))
          vOnlyFills(p, {Fill(plu_Direct(0x001F), 1, kSolid), Fill(kWhite, 5, 12)});
      } else if (cls == S57_DAMCON) {
        vLinesAndFills(p, {Line(0, 0, 1)}, {Fill(8, 1, kSolid)});
      }
      break;
    default: break;
  }
  return e;
}
