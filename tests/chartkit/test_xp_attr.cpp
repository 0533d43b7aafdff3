// Attribute values of described objects: the search that keeps to one
// object of a structure, values as text, depth units, the light's four
// attributes and the label-and-value lines.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "chartkit/xp_attr.h"

namespace {

// A description built entry by entry.
struct XpDescrBuilder {
  // Held on the heap and owned by the builder; the tests lend the raw pointer to the functions
  // they call.
  std::unique_ptr<XP_OBJ_DESCR> d = std::make_unique<XP_OBJ_DESCR>();
  // A zeroed description has no entries, so the first one stored gets index 0.
  XpDescrBuilder() { std::memset(d.get(), 0, sizeof *d); }
  // Each call appends one entry and returns the builder, so the order of the chain fixes the
  // indexes. An attribute belongs to the nearest object entry before it.
  XpDescrBuilder& Object(U8 cls) {
    XP_OBJECT_VALUE v{};
    xp_store_attributes(d.get(), XP_OBJECT_ENTRY, cls, &v);
    return *this;
  }
  XpDescrBuilder& EnumAttr(U16 code, U8 e) {
    XP_OBJECT_VALUE v{};
    // The type tells readers which member of the value union to use: 1 for an enumeration, 2 for a
    // list, 4 for a number, 7 for a string and 8 for a text id.
    v.ucAttributeType = 1;
    v.unAttributeValue.ucEnum = e;
    xp_store_attributes(d.get(), XP_ATTRIBUTE_ENTRY, code, &v);
    return *this;
  }
  XpDescrBuilder& ListAttr(U16 code, std::initializer_list<U8> l) {
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 2;
    v.unAttributeValue.sList.iNoInList = (SINT)l.size();
    // Nothing here limits the length, so callers must keep the list within the value's array.
    std::memcpy(v.unAttributeValue.sList.ucAttributeListValue, l.begin(), l.size());
    xp_store_attributes(d.get(), XP_ATTRIBUTE_ENTRY, code, &v);
    return *this;
  }
  XpDescrBuilder& NumberAttr(U16 code, U8 unit, double x) {
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 4;
    v.unAttributeValue.fFloat = x;
    // The unit shares a byte with the entry kind: unit in the upper four bits, kind in the lower
    // four. Units must therefore stay below 16.
    xp_store_attributes(d.get(), (U8)(unit << 4 | XP_ATTRIBUTE_ENTRY), code, &v);
    return *this;
  }
};

TEST(XpAttributeValues, TheSearchKeepsToTheObjectAsked) {
  XpDescrBuilder b;
  // Entries: 0 buoy, 1 its colour, 2 its shape, 3 light, 4 its colour, 5 topmark. Two colours
  // under different objects show whether the search strays from the one asked for.
  b.Object(14).ListAttr(ATTR_COLOUR, {3}).EnumAttr(ATTR_BOYSHP, 2).Object(71).ListAttr(ATTR_COLOUR, {4}).Object(143);
  struct Case {
    SINT cls;
    U16 attr;
    S32 found, index;
  } cases[] = {{71, ATTR_COLOUR, 1, 4}, {14, ATTR_COLOUR, 1, 1}, {14, ATTR_BOYSHP, 1, 2},
               {71, ATTR_BOYSHP, 0, -2},  // stops at the topmark's entry
               {143, ATTR_COLOUR, 0, -2}, {56, ATTR_COLOUR, 0, -2}};
  for (const Case& c : cases) {
    // 7 is neither a valid result nor a failure value, so a search that leaves the found flag
    // unwritten is noticed.
    S32 index = 7, found = 7;
    xp_search_attrib_code(c.cls, c.attr, b.d.get(), &index, &found);
    EXPECT_EQ(found, c.found) << c.cls << "/" << c.attr;
    // The index is compared for hits alone; the -2 in the table is just a filler for misses.
    if (c.found) {
      EXPECT_EQ(index, c.index) << c.cls << "/" << c.attr;
    }
  }
  // A wreck's sounding (attribute 143) is not the topmark (class 143) on
  // it: the topmark's shape is found.
  XpDescrBuilder w;
  // Entries: 0 wreck, 1 sounding, 2 topmark, 3 its shape, hence the expected index 3. A search
  // comparing codes without the entry kind would stop at entry 1.
  w.Object(159).NumberAttr(ATTR_VALSOU, 2, 4.5).Object(143).EnumAttr(ATTR_TOPSHP, 3);
  S32 at = -1, there = 0;
  xp_search_attrib_code(143, ATTR_TOPSHP, w.d.get(), &at, &there);
  EXPECT_EQ(there, 1);
  EXPECT_EQ(at, 3);
  XP_OBJ_DESCR empty{};
  // Both start with the opposite of the expected answer, so an empty description must still write
  // them.
  S32 index = 0, found = 1;
  xp_search_attrib_code(14, ATTR_COLOUR, &empty, &index, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(index, -1);
}

TEST(XpAttributeValues, NumbersInTheUsersDepthUnit) {
  XpDescrBuilder b;
  // Entry 1 is 10 metres, entry 2 is 2.5 fathoms (15 ft or 4.57 m) and entry 3 is 4 seconds, which
  // no depth unit may change. Entry 0 is the object itself and has no number to convert.
  b.Object(41).NumberAttr(ATTR_DRVAL1, 2, 10.0).NumberAttr(ATTR_DRVAL2, 4, 2.5).NumberAttr(128, 10, 4.0);
  struct Case {
    PL_DEPTHUNIT unit;
    SINT entry;
    const char *value, *label;
  } cases[] = {{PL_FEET, 1, "32.81", "ft"},  {PL_FATHOMS, 1, "5.47", "fms"}, {PL_METERS, 1, "10", "m"},
               {PL_FEET, 2, "15", "ft"},     {PL_METERS, 2, "4.57", "m"},   {PL_FEET, 3, "4", "s"},
               {END_PL_DEPTHUNIT, 1, "0", ""}, {PL_METERS, 0, "0", ""}};
  for (const Case& c : cases) {
    // The unit is a setting rather than an argument of the conversion, so it has to be set before
    // each case.
    xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, c.unit);
    char value[XP_TEXT_SIZE], label[8];
    // Success is returned even for an unknown unit or an object entry; the text "0" with an empty
    // label is what tells the caller.
    EXPECT_EQ(xp_ConvertUnits(b.d.get(), c.entry, value, label), ERR_SUCCESS);
    EXPECT_STREQ(value, c.value) << c.unit << " entry " << c.entry;
    EXPECT_STREQ(label, c.label) << c.unit << " entry " << c.entry;
  }
  // Puts the unit back to metres, because the setting outlasts the test.
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
}

TEST(XpAttributeValues, ValuesAsText) {
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
  XP_OBJECT_VALUE v{};
  v.ucAttributeType = 1;
  v.unAttributeValue.ucEnum = 1;
  U16 code = ATTR_CATCAM;
  char out[XP_TEXT_SIZE] = "";
  xp_getstring_from_attrib_value(11, &code, &v, out);
  EXPECT_STREQ(out, "north cardinal mark");
  // The same code and value give a capital first letter for this class and a small one for class
  // 11.
  xp_getstring_from_attrib_value(XP_CLASS_PSGIIO, &code, &v, out);
  EXPECT_STREQ(out, "North cardinal mark");
  // An enumeration of 0 has to empty the buffer, which still holds the text of the previous call.
  v.unAttributeValue.ucEnum = 0;
  xp_getstring_from_attrib_value(11, &code, &v, out);
  EXPECT_STREQ(out, "");
  v.ucAttributeType = 2;
  v.unAttributeValue.sList.iNoInList = 2;
  v.unAttributeValue.sList.ucAttributeListValue[0] = 3;
  code = ATTR_COLOUR;
  xp_getstring_from_attrib_value(14, &code, &v, out);
  EXPECT_STREQ(out, "red");
  v.ucAttributeType = 4;
  v.unAttributeValue.fFloat = 12.25;
  xp_getstring_from_attrib_value(14, &code, &v, out);
  EXPECT_STREQ(out, "12.25");
  v.ucAttributeType = 7;
  v.unAttributeValue.sString.iNoOfCharsInString = 99;  // never more than the 15 stored
  std::memcpy(v.unAttributeValue.sString.cString, "ABCDEFGHIJKLMNO", 15);
  xp_getstring_from_attrib_value(14, &code, &v, out);
  // The first letter of a stored string is lowered as well, here from A to a.
  EXPECT_STREQ(out, "aBCDEFGHIJKLMNO");
  v.ucAttributeType = 8;
  // For type 8 the number is the id of a built-in text, so 1 yields a phrase and not the digit.
  v.unAttributeValue.ulUnsignedInteger = 1;
  xp_getstring_from_attrib_value(14, &code, &v, out);
  EXPECT_STREQ(out, "data not available");
}

TEST(XpAttributeValues, TheLightsFourAttributesAndTheLines) {
  XpDescrBuilder b;
  // Both objects carry attribute 128, 9 on the buoy and 4 on the light, so taking the first match
  // in the description would give the wrong period.
  b.Object(14).NumberAttr(128, 10, 9.0).Object(71).EnumAttr(101, 2).ListAttr(ATTR_COLOUR, {3, 1}).NumberAttr(128, 10, 4.0);
  // The last flag starts at 1, because that attribute is absent and the call has to clear it.
  S32 fl = 0, fc = 0, fs = 0, fv = 1;
  U8 litchr = 0;
  XP_OBJECT_VALUE colour{};
  double sigper = 0, valnmr = -1;
  xp_get_light_attrib_values(&fl, &litchr, &fc, &colour, &fs, &sigper, &fv, &valnmr, b.d.get());
  EXPECT_EQ(fl, 1);
  EXPECT_EQ(litchr, 2);
  EXPECT_EQ(fc, 1);
  EXPECT_EQ(colour.unAttributeValue.sList.iNoInList, 2);
  EXPECT_EQ(fs, 1);
  EXPECT_EQ(sigper, 4.0);  // the light's period, not the buoy's
  EXPECT_EQ(fv, 0);
  // For a missing attribute just the flag changes; the caller's value stays as it was, so the flag
  // must be tested first.
  EXPECT_EQ(valnmr, -1);

  char line[XP_TEXT_SIZE];
  xp_FormatLineString("Colour", "red", 1, line, XP_TEXT_SIZE);
  EXPECT_STREQ(line, "  Colour: red");
  // Without a label there is no indent and no colon, just the value.
  xp_FormatLineString(nullptr, "red", 0, line, XP_TEXT_SIZE);
  EXPECT_STREQ(line, "red");
  // The full line needs 13 characters and a terminator. With room for 7 the result is empty
  // instead of a cut-off text.
  xp_FormatLineString("Colour", "red", 1, line, 7);
  EXPECT_STREQ(line, "");
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
  // The position picks one value of a list, counted from 0: entry 4 holds {3, 1}, so position 1
  // gives White. Position 7 lies past the end and gives the no-data text, while -99 leaves the
  // value blank after the label.
  struct Case {
    SINT entry, position;
    const char* line;
  } cases[] = {{0, 0, "Lateral buoy"},
               {1, 0, "  Signal period: 9 s"},
               {2, 0, "Light"},
               {3, 0, "  Light characteristic: Flashing"},
               {4, 1, "  Colour: White"},
               {4, 7, "  Colour: Data not available"},
               {4, -99, "  Colour: "},
               {5, 0, "  Signal period: 4 s"}};
  for (const Case& c : cases) {
    EXPECT_EQ(xp_GetDetailedLanguageStrings(b.d.get(), c.entry, c.position, line), ERR_SUCCESS);
    EXPECT_STREQ(line, c.line) << c.entry;
  }
  // The layer code has to be looked up, as it follows no fixed offset from the class: 1 gives 12
  // but 41 gives 36. 255 is the answer for classes without a layer, such as 170.
  EXPECT_EQ(xp_GetLayerCodeFromS57Code(1), 12);
  EXPECT_EQ(xp_GetLayerCodeFromS57Code(41), 36);
  EXPECT_EQ(xp_GetLayerCodeFromS57Code(213), 176);
  EXPECT_EQ(xp_GetLayerCodeFromS57Code(214), 188);
  EXPECT_EQ(xp_GetLayerCodeFromS57Code(170), 255);
  EXPECT_EQ(xp_GetLayerCodeFromS57Code(200), 255);
  EXPECT_EQ(xp_GetLayerCodeFromS57Code(216), 255);
  // The lists decide which objects can open a structure and which can join one: a wreck (159) is a
  // master and 213 a slave, while the buoy (14) is not a slave.
  EXPECT_EQ(xp_SearchMasterObjectInList(159), 1);
  EXPECT_EQ(xp_SearchSlaveObjectInList(213), 1);
  EXPECT_EQ(xp_SearchSlaveObjectInList(14), 0);
}

}  // namespace
