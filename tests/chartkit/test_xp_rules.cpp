// The single-object rules, judged by the sentence an object of each kind
// gets in English with metres: which attributes are said, and the naming
// fallback when the rule's attributes are missing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chartkit/xp_rules.h"

namespace {

// Each case lists attributes through the four short builders, Sentence stores them one by one in a
// zeroed object descriptor after the object's class, and the sentence that comes back is compared
// whole, punctuation included. Sentence takes no language or unit, so both come from the last
// xp_Init call, and a test has to make that call before its first Sentence.
struct XpRuleAttr {
  U16 code;
  U8 type;  // 1 enum, 2 list, 4 number (metres), 7 text
  double number;
  // An enum is read from values[0] alone, so it needs one element; a list uses them all and may be
  // empty.
  std::vector<U8> values;
  const char* text;
};

XpRuleAttr En(U16 code, U8 v) { return {code, 1, 0, {v}, nullptr}; }
XpRuleAttr Li(U16 code, std::vector<U8> v) { return {code, 2, 0, v, nullptr}; }
XpRuleAttr Nu(U16 code, double x) { return {code, 4, x, {}, nullptr}; }
XpRuleAttr Tx(U16 code, const char* t) { return {code, 7, 0, {}, t}; }

std::string Sentence(U8 cls, const std::vector<XpRuleAttr>& attrs) {
  auto d = std::make_unique<XP_OBJ_DESCR>();
  std::memset(d.get(), 0, sizeof *d);
  XP_OBJECT_VALUE v{};
  // The object entry goes in ahead of its attributes, with the class in the argument that later
  // carries an attribute code and a zeroed value.
  xp_store_attributes(d.get(), XP_OBJECT_ENTRY, cls, &v);
  for (const XpRuleAttr& a : attrs) {
    // The value is reused, and text is copied without its terminator, so old bytes must go first:
    // after "Harbour", storing "555" would otherwise leave "555bour" in the buffer.
    std::memset(&v, 0, sizeof v);
    v.ucAttributeType = a.type;
    U8 kind = XP_ATTRIBUTE_ENTRY;
    if (a.type == 1) v.unAttributeValue.ucEnum = a.values[0];
    if (a.type == 2) {
      v.unAttributeValue.sList.iNoInList = (SINT)a.values.size();
      // An empty list is still stored, with count 0; the copy is skipped because data() of an
      // empty vector may be null.
      if (!a.values.empty()) std::memcpy(v.unAttributeValue.sList.ucAttributeListValue, a.values.data(), a.values.size());
    }
    if (a.type == 4) {
      v.unAttributeValue.fFloat = a.number;
      // Only numbers put a 2 in the upper four bits of the entry kind.
      kind = (U8)(2 << 4 | XP_ATTRIBUTE_ENTRY);
    }
    if (a.type == 7) {
      v.unAttributeValue.sString.iNoOfCharsInString = (SINT)std::strlen(a.text);
      std::memcpy(v.unAttributeValue.sString.cString, a.text, std::strlen(a.text));
    }
    xp_store_attributes(d.get(), kind, a.code, &v);
  }
  char out[XP_TEXT_SIZE] = {};
  BOOLEAN flag = TRUE;
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_EQ(xp_GetNaturalLanguageString(d.get(), out, &flag), ERR_SUCCESS);
  return out;
}

TEST(XpRules, EachKindOfObjectSaysItsAttributes) {
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
  // The wanted texts also pin number formatting: 2 is said as "2", but 4.5 as "4.50".
  struct Case {
    const char* what;
    U8 cls;
    std::vector<XpRuleAttr> attrs;
    const char* want;
  } cases[] = {
      {"lateral buoy without colour", 14, {Tx(ATTR_OBJNAM, "Red 4"), En(ATTR_BOYSHP, 2)}, "Lateral buoy \"Red 4\"."},
      {"lateral buoy with an empty colour list", 14, {Tx(ATTR_OBJNAM, "Red 4"), Li(ATTR_COLOUR, {})},
       "Lateral buoy \"Red 4\"."},
      {"fog signal without its category", 56, {}, "Fog signal."},
      {"wreck with a sounding but no category", 159, {Tx(ATTR_OBJNAM, "Anna"), Nu(ATTR_VALSOU, 4.5)},
       "Wreck \"Anna\"."},
      {"wreck", 159, {En(70, 2), Nu(ATTR_VALSOU, 4.5), En(151, 3)},
       "Wreck (dangerous wreck, Value of sounding:4.50 m, always under water/submerged)."},
      {"anchorage with restriction and category", 1, {Li(120, {1}), Li(7, {2})},
       "Anchorage area (anchoring prohibited, deep water anchorage)."},
      {"anchorage with neither", 1, {Tx(ATTR_OBJNAM, "Bay")}, "Anchorage area \"Bay\"."},
      {"meta object", 81, {En(50, 1)}, "."},
      {"depth area", 41, {Nu(ATTR_DRVAL1, 2), Nu(ATTR_DRVAL2, 5)}, "Depth area (2-5 m)."},
      {"depth area without depths", 41, {}, "Depth area."},
      {"bridge", 17, {Tx(ATTR_OBJNAM, "Tower"), Nu(146, 12), Nu(92, 30.5)},
       "Bridge \"Tower\" (Vertical clearance:12 m, Horizontal clearance:30.50 m)."},
      {"land elevation", 75, {Nu(85, 12), En(96, 1)}, "Land elevation (12 metres m)."},
      {"awash rock", 154, {En(151, 5)}, "Rocks (awash)."},
      {"dry rock", 154, {En(151, 2)}, "Rocks."},
      {"landmark with its kind", 76, {Tx(ATTR_OBJNAM, "Kirk"), Li(36, {20}), Li(89, {20})},
       "Spire/minaret \"Kirk\" (church)."},
      {"landmark without its kind", 76, {Li(89, {20})}, "Landmark (church)."},
      {"mooring facility", 94, {Tx(ATTR_OBJNAM, "East"), En(39, 7)}, "Mooring buoy \"East\"."},
      {"seabed", 126, {Li(108, {4})}, "Seabed area (sand)."},
      {"port services guide, telephone only", 214, {Tx(221, "555 0100")}, "555 0100 - ."},
      {"port services guide", 214, {Tx(ATTR_OBJNAM, "Harbour"), Tx(221, "555"), Tx(224, "Hull"), Tx(202, "HU1")},
       "Harbour 555 - Hull HU1."},
      {"undefined class", 170, {Tx(ATTR_OBJNAM, "X")}, "Unknown code \"X\"."},
  };
  // The loop goes on after a mismatch, so c.what tells which case failed.
  for (const Case& c : cases) EXPECT_EQ(Sentence(c.cls, c.attrs), c.want) << c.what;
}

TEST(XpRules, GermanWordsFromTheGermanTables) {
  xp_Init(XP_GERMAN, nullptr, nullptr, nullptr, PL_METERS);
  // Same class and depths as the English depth area case, so only the words differ.
  EXPECT_EQ(Sentence(41, {Nu(ATTR_DRVAL1, 2), Nu(ATTR_DRVAL2, 5)}), "Tiefenbereich (2-5 m).");
  EXPECT_EQ(Sentence(14, {Tx(ATTR_OBJNAM, "Rot 4")}), "Lateraltonne \"Rot 4\".");
  // The language outlives the test, so English is put back for whatever runs next in the process.
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
}

}  // namespace
