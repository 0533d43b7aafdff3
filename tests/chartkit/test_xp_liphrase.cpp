// The language-independent phrases with English tables and metres: class
// name, quoted name and attribute texts in their fixed punctuation.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "chartkit/xp_liphrase.h"

namespace {

// One expected phrase: the constructor to call, the object to build through Objects and the
// attributes to pass in.
struct XpPhraseCase {
  const char* what;
  ERRORCODE (*phrase)(const XP_PHRASE_ARGS*, char*);
  SINT cls;
  // Null means a nameless object; the test derives the bName flag from it.
  const char* name;
  // A code of 0 leaves its argument slot blank without a look-up. Code 999 is looked up but
  // belongs to no object built here, so it shows how a phrase drops a piece it cannot find.
  U16 codes[3];
  const char* want;
};

// One object of each class used below, with the attributes the phrases
// read: the bridge's clearances, the depth area's range, the wreck's
// category, sounding and water level, an anchorage's category, a
// landmark's kind and function.
std::unique_ptr<XP_OBJ_DESCR> Objects(SINT cls) {
  auto d = std::make_unique<XP_OBJ_DESCR>();
  // An all-zero description is the empty one to which xp_store_attributes adds entries.
  std::memset(d.get(), 0, sizeof *d);
  // Opens an object entry. The attributes stored after it belong to this object, so it has to come
  // first.
  auto obj = [&](U8 c) {
    XP_OBJECT_VALUE v{};
    xp_store_attributes(d.get(), XP_OBJECT_ENTRY, c, &v);
  };
  // Stores a floating-point value, type 4. The entry byte carries the unit in its upper four bits
  // and the entry kind in the lower ones: unit 2 gives 2 * 16 + 1 = 33.
  auto num = [&](U16 code, U8 unit, double x) {
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 4;
    v.unAttributeValue.fFloat = x;
    xp_store_attributes(d.get(), (U8)(unit << 4 | 1), code, &v);
  };
  // Stores an enumerated value, type 1. No unit applies, so the entry byte is the plain attribute
  // kind, 1.
  auto en = [&](U16 code, U8 e) {
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 1;
    v.unAttributeValue.ucEnum = e;
    xp_store_attributes(d.get(), 1, code, &v);
  };
  obj((U8)cls);
  switch (cls) {
    case 17:
      // Attribute 146 is printed as the vertical clearance and 92 as the horizontal one. One value
      // is whole and one is not, because they are written differently: "12 m" but "30.50 m".
      num(146, 2, 12.0);
      num(92, 2, 30.5);
      break;
    case 41:
      num(ATTR_DRVAL1, 2, 2.0);
      num(ATTR_DRVAL2, 2, 5.0);
      break;
    case 159:
      en(70, 2);
      num(ATTR_VALSOU, 2, 4.5);
      en(151, 3);
      break;
    case 1:
      en(7, 1);
      en(120, 1);
      break;
    case 154:
      en(151, 5);
      break;
    // Other classes get an object entry without attributes.
    default:
      break;
  }
  return d;
}

TEST(XpPhrases, ClassNameAttributesInFixedPunctuation) {
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
  // Numbers come with a label or share one unit, as in "2-5 m"; enumerated values stand as bare
  // text. An absent value takes its comma or brackets with it. A name that already contains its
  // quotes is appended unchanged, even without a blank.
  const XpPhraseCase cases[] = {
      {"P2 bridge", xp_lang_idependent_phrase02, 17, "Tower", {146, 92, 0},
       "Bridge \"Tower\" (Vertical clearance:12 m, Horizontal clearance:30.50 m)"},
      {"P3 depth range", xp_lang_idependent_phrase03, 41, nullptr, {ATTR_DRVAL1, ATTR_DRVAL2, 0}, "Depth area (2-5 m)"},
      {"P9 nameless bridge", xp_lang_idependent_phrase09, 17, nullptr, {0, 0, 0}, "Bridge"},
      {"P9 quoted name kept", xp_lang_idependent_phrase09, 17, "\"Old\" bridge", {0, 0, 0}, "Bridge\"Old\" bridge"},
      {"P1 wreck", xp_lang_idependent_phrase01, 159, "Anna", {70, ATTR_VALSOU, 151},
       "Wreck \"Anna\" (dangerous wreck, Value of sounding:4.50 m, always under water/submerged)"},
      {"P1 without the number", xp_lang_idependent_phrase01, 159, nullptr, {70, 999, 0}, "Wreck (dangerous wreck)"},
      {"P5 category", xp_lang_idependent_phrase05, 1, "Bay", {7, 0, 0}, "Anchorage area \"Bay\" (unrestricted anchorage)"},
      {"P5 without it", xp_lang_idependent_phrase05, 1, "Bay", {999, 0, 0}, "Anchorage area \"Bay\""},
      {"P6 both", xp_lang_idependent_phrase06, 1, nullptr, {120, 7, 0},
       "Anchorage area (anchoring prohibited, unrestricted anchorage)"},
      {"P6 second only", xp_lang_idependent_phrase06, 1, nullptr, {999, 7, 0}, "Anchorage area (unrestricted anchorage)"},
      {"P7 one number", xp_lang_idependent_phrase07, 41, nullptr, {ATTR_DRVAL2, 999, 0}, "Depth area (5 m)"},
      {"P4 text and name", xp_lang_idependent_phrase04, 1, "Bay", {7, 0, 0}, "unrestricted anchorage \"Bay\""},
      {"P10 text, name, text", xp_lang_idependent_phrase10, 1, "Bay", {7, 120, 0},
       "unrestricted anchorage \"Bay\" (anchoring prohibited)"},
      {"P12 text", xp_lang_idependent_phrase12, 1, "Bay", {120, 0, 0}, "anchoring prohibited"},
      {"P12 nothing", xp_lang_idependent_phrase12, 1, "Bay", {999, 0, 0}, ""},
      {"P8", xp_lang_idependent_phrase08, 1, "Bay", {7, 0, 0}, ""},
      {"P11 awash rock", xp_lang_idependent_phrase11, 154, nullptr, {0, 0, 0}, "Rocks (awash)"},
      {"P11 without a level", xp_lang_idependent_phrase11, 17, nullptr, {0, 0, 0}, "Rocks"},
  };
  for (const XpPhraseCase& c : cases) {
    auto d = Objects(c.cls);
    // Zeroed, so slots without a code count as absent. The description is borrowed from d, which
    // has to outlive the call.
    XP_PHRASE_ARGS args{};
    args.nClass = c.cls;
    args.pDescr = d.get();
    args.bName = c.name != nullptr;
    args.pcName = c.name;
    for (int i = 0; i < 3; i++)
      if (c.codes[i] != 0) args.a[i] = xp_PhraseAttr(c.cls, c.codes[i], d.get());
    char out[XP_TEXT_SIZE];
    // The filler shows that these phrases write from the start of the buffer and terminate it even
    // when there is nothing to say: P8 and the empty P12 case must turn the x's into an empty
    // string.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(c.phrase(&args, out), ERR_SUCCESS) << c.what;
    EXPECT_STREQ(out, c.want) << c.what;
  }
}

// The 3000-character name is far longer than the output, so it has to be shortened while the
// closing quote is kept.
TEST(XpPhrases, LongNamesAreCutWithinTheText) {
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_FEET);
  const std::string longName(3000, 'n');
  auto d = Objects(17);
  XP_PHRASE_ARGS args{};
  args.nClass = 17;
  args.pDescr = d.get();
  args.bName = 1;
  args.pcName = longName.c_str();
  char out[XP_TEXT_SIZE];
  xp_lang_idependent_phrase09(&args, out);
  // "Bridge", a blank and the opening quote take 8 characters, so 1012 characters of the name fit
  // before the closing quote at index 1020.
  EXPECT_EQ(std::strlen(out), 1021u);  // 1020 before the closing quote
  EXPECT_EQ(out[1020], '"');
  args.a[0] = xp_PhraseAttr(17, 146, d.get());
  args.a[1] = xp_PhraseAttr(17, 92, d.get());
  // With attributes to follow the name, just the bound is checked, not where the cut falls.
  // Strictly less leaves room for the terminator.
  xp_lang_idependent_phrase02(&args, out);
  EXPECT_LT(std::strlen(out), (size_t)XP_TEXT_SIZE);
  // The depth unit is the user's: feet here.
  args.pcName = "Tower";
  xp_lang_idependent_phrase02(&args, out);
  // 12 m is 39.37 ft and 30.5 m is 100.07 ft, so both values are converted and then rounded to two
  // decimals.
  EXPECT_STREQ(out, "Bridge \"Tower\" (Vertical clearance:39.37 ft, Horizontal clearance:100.07 ft)");
  // The depth unit is shared state like the language, so metres are restored for later tests.
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
}

}  // namespace
