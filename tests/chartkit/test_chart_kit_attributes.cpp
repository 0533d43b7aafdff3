// The attribute readers, the S-57 tables and the text resources, read from
// the kit chart file (every storage kind, both markers, an 8-bit and a
// 16-bit language, more text records than the index holds), and the tables
// judged against the IHO catalogue as Debian's gdal-data ships it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chart_test_card.h"
#include "chartkit/ch2_attr.h"
#include "chartkit/ch2_s57lists.h"
#include "chartkit/ch2_systext.h"
#include "chartkit/ch2_text.h"

namespace {

// Write lays down the ordinary test card first, then the TESTISLE.NV2 chart on it is replaced by
// the kit chart file. Open must come last, so that what the tests read through the card, such as
// card.nv2, comes from the kit bytes.
struct KitCard : ChartTestCard {
  void WriteKit() {
    Write();
    const std::vector<uint8_t> bytes = chartgen::KitChartFile();
    // Truncating leaves no tail of a longer earlier file. The stream is a temporary, so it is
    // flushed and closed at the end of this statement, before Open reads the file.
    std::ofstream(charts + "TESTISLE.NV2", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    Open();
  }
};

// Passes size in as the buffer's capacity in bytes and takes the text's length back through the
// same variable. The string is built by length, so the zero bytes inside 16-bit texts survive. A
// failed look-up gives an empty string, which is why the error rows below expect "".
std::string Text(RESOURCECONTEXT2* r, U16 id, U16 size, ERRORCODE* pE) {
  std::vector<char> buf(size + 1, 0);
  U16 len = size;
  *pE = ch2_GetResourceText(id, r, buf.data(), &len);
  return *pE == ERR_SUCCESS ? std::string(buf.data(), len) : std::string();
}

}  // namespace

TEST(ChartKitTexts, EightAndSixteenBitLanguagesBeyondTheIndexAndTheFirstAsFallback) {
  KitCard card;
  card.WriteKit();
  auto res = std::make_unique<RESOURCECONTEXT2>();
  SINT count = 0;
  ASSERT_EQ(ch2_LoadLanguageDirectory((SINT)card.nv2, res.get(), &count), ERR_SUCCESS);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(res->sLanguageDirectory.sLanglist[1].ucUnicodeIndicator, 1);
  ASSERT_EQ(ch2_SetLanguage("EN", res.get()), ERR_SUCCESS);
  // A full index is reported as an error, yet the table stays usable: the look-ups below run on
  // it, including those for records it could not hold.
  EXPECT_EQ(ch2_LoadTextResourceTable(res.get()), ERR_CH2_RESOURCE_INDEX_FULL);
  EXPECT_EQ(res->sTextResourceTable.iNumOfEntries, CH2_MAX_RESOURCE_RECORDS);
  ERRORCODE e;
  // The size is the room in bytes, and a text longer than it is cut without an error: KIT_TEXT_30
  // gives its first 20 bytes at size 20 and the whole text at 64. In the long run of texts the
  // number shown is the offset plus 100, so offset 5099 reads "Text 5199" and offset 5100 is one
  // past the end.
  struct Case {
    U16 id, size;
    ERRORCODE e;
    std::string text;
  } english[] = {
      {8, 64, ERR_CH2_RESOURCE_BUILTIN, ""},
      {chartgen::KIT_TEXT_LIGHT, 64, ERR_SUCCESS, "Kit Light"},
      {chartgen::KIT_TEXT_30, 20, ERR_SUCCESS, std::string(chartgen::KIT_TEXT_30_EN, 20)},
      {chartgen::KIT_TEXT_30, 64, ERR_SUCCESS, chartgen::KIT_TEXT_30_EN},
      {chartgen::KIT_FIRST_MANY + 100, 64, ERR_SUCCESS, "Text 200"},
      // Records 5001 and on are walked from the first record outside.
      {chartgen::KIT_FIRST_MANY + 5050, 64, ERR_SUCCESS, "Text 5150"},
      {chartgen::KIT_FIRST_MANY + 5099, 64, ERR_SUCCESS, "Text 5199"},
      {chartgen::KIT_FIRST_MANY + 5100, 64, ERR_CH2_NO_RESOURCE, ""},
      {chartgen::KIT_TEXT_SYMBOLS, 64, ERR_CH2_NO_RESOURCE, ""},
  };
  for (const Case& c : english) {
    // This call also sets e, so it has to stay in a statement of its own ahead of the check of e.
    EXPECT_EQ(Text(res.get(), c.id, c.size, &e), c.text) << c.id;
    EXPECT_EQ(e, c.e) << c.id;
  }
  char b8[64];
  // The size here counts the terminator: 4 bytes leave room for the three letters "Kit" out of
  // "Kit Light".
  ASSERT_EQ(ch2_GetResourceText8(chartgen::KIT_TEXT_LIGHT, res.get(), b8, 4), ERR_SUCCESS);
  EXPECT_STREQ(b8, "Kit") << "the terminator stays inside the buffer";

  // French texts are 16-bit pairs; one missing there comes from English.
  ASSERT_EQ(ch2_SetLanguage("FR", res.get()), ERR_SUCCESS);
  ASSERT_EQ(ch2_LoadTextResourceTable(res.get()), ERR_SUCCESS);
  // This single entry serves all three French texts read below, so the entry count is not a count
  // of texts.
  EXPECT_EQ(res->sTextResourceTable.iNumOfEntries, 1);
  const std::string pairs = Text(res.get(), chartgen::KIT_TEXT_30, 20, &e);
  EXPECT_EQ(e, ERR_SUCCESS);
  // Sizes stay in bytes for a 16-bit language too, so 20 bytes hold 10 pairs, low byte first. The
  // explicit length 4 in the next check is needed because the literal contains zero bytes.
  ASSERT_EQ(pairs.size(), 20u) << "10 characters";
  EXPECT_EQ(pairs.substr(0, 4), std::string("A\0B\0", 4));
  // The fallback text arrives as stored in the first language, one byte a character, even though
  // the selected language is 16-bit. A caller of the raw reader therefore can't assume pairs from
  // the selection alone.
  EXPECT_EQ(Text(res.get(), chartgen::KIT_TEXT_FIRST_ONLY, 64, &e), "Caf\xe9");
  EXPECT_EQ(e, ERR_SUCCESS);
  // ch2_GetResourceText8 gives single bytes whichever language the text came from. The euro sign
  // becomes 0x80, its place in Windows-1252, and a character without a place there becomes a
  // question mark.
  struct Case8 {
    U16 id;
    const char* text;
  } eight[] = {{chartgen::KIT_TEXT_LIGHT, "Feu du kit"},
               {chartgen::KIT_TEXT_SYMBOLS, "\x80 ? \xe9"},  // euro, alpha unmappable, e acute
               {chartgen::KIT_TEXT_FIRST_ONLY, "Caf\xe9"}};
  for (const Case8& c : eight) {
    char b[64];
    // Filled with a letter so that a missing terminator would show up as extra characters in the
    // comparison instead of being hidden by zeros.
    memset(b, 'x', sizeof b);
    EXPECT_EQ(ch2_GetResourceText8(c.id, res.get(), b, sizeof b), ERR_SUCCESS) << c.id;
    EXPECT_STREQ(b, c.text) << c.id;
  }
  // A code the directory does not list leaves the selection.
  EXPECT_EQ(ch2_SetLanguage("DE", res.get()), ERR_CH2_NO_LANGUAGE);
  // The language code is two characters with no terminator, so it is compared through a string of
  // explicit length.
  char code[2];
  ch2_GetLanguage(code, res.get());
  EXPECT_EQ(std::string(code, 2), "FR");
  // Set by hand, because ch2_SetLanguage refuses a code outside the directory. Only two languages
  // are listed, so 5 points past them.
  res->usCurrentlySelectedLanguage = 5;
  EXPECT_EQ(ch2_LoadTextResourceTable(res.get()), ERR_CH2_LANGUAGE_NOT_LISTED);
}

namespace {

// Keeps a copy of every feature context, so a test can read attributes of any feature in any order
// after the walk is over. The map context is held beside them because the attribute readers need
// it as well.
struct Features {
  std::unique_ptr<MAPCONTEXT2> m = std::make_unique<MAPCONTEXT2>();
  std::vector<FEATURECONTEXT2> all;
  // The steps build on each other: header, zoom, view, chart view, and only then the layers. A
  // failing ASSERT returns from this method alone and the calling test runs on, so a caller has to
  // check what was gathered.
  void Load(KitCard& card) {
    MAPHEADER2 h[4];
    SINT count;
    card.LoadMaps(h, &count);
    ASSERT_EQ(count, 1);
    memset(m.get(), 0, sizeof *m);
    ch2_SetMapHeader(m.get(), &h[0]);
    ASSERT_EQ(ch2_CalcMapZoom(m.get(), 14, chartgen::WIDTH, chartgen::HEIGHT), ERR_SUCCESS);
    const POINT middle = {h[0].slResolutionX / 2, h[0].slResolutionY / 2};
    BOOLEAN centred;
    ASSERT_TRUE(ch2_bOk(ch2_CalcMapView(m.get(), &middle, 0, &centred)));
    ch2_CalcChartView(m.get());
    m->sVideoSize = {chartgen::WIDTH, chartgen::HEIGHT};
    auto l = std::make_unique<LAYERCONTEXT2>();
    // TRUE starts at the first layer and FALSE moves on from the current one. Any error ends
    // either loop, not just the end of the data, so a walk cut short is noticed only when the test
    // compares the number of features.
    for (ERRORCODE e = ch2_GetLayer(m.get(), l.get(), TRUE); e == ERR_SUCCESS;
         e = ch2_GetLayer(m.get(), l.get(), FALSE)) {
      // Flags 0 switch off the view and zoom filters, so features come out wherever they lie and
      // whatever levels they are meant for.
      FEATURECONTEXT2 f{};
      while (ch2_GetFeature(m.get(), l.get(), &f, 0) == ERR_SUCCESS) all.push_back(f);
    }
  }
};

}  // namespace

TEST(ChartKitAttributes, EveryStorageKindWithItsMarkers) {
  KitCard card;
  card.WriteKit();
  Features fs;
  fs.Load(card);
  // The rows below name a feature by its index, so the walk has to return the features in the
  // order of KitFeatures; the types are compared one by one to prove it.
  ASSERT_EQ(fs.all.size(), chartgen::KitFeatures().size());
  for (size_t i = 0; i < fs.all.size(); i++) EXPECT_EQ(fs.all[i].sFeatureRecordInfo.ucS57Type, chartgen::KitFeatures()[i].s57Type);
  // A number of -1 means the value is not compared, so a row can't expect -1 itself. Numbers are
  // given after scaling: DRVAL1 stored as 0xFFFFFFE2 is -30 as a signed value, and divided by 10
  // it is -3.0.
  struct Case {
    size_t feature;
    U16 code;
    ERRORCODE e;
    U8 kind;
    double number;  // numbers, integers, enumerations, resource ids, counts
    U8 unit;
  } cases[] = {
      {0, 191, ERR_SUCCESS, 6, 1, 0},                       // uniqid P
      {0, 101, ERR_SUCCESS, 1, 2, 0},                       // LITCHR E
      {0, 109, ERR_SUCCESS, 8, chartgen::KIT_TEXT_LIGHT, 0},  // OBJNAM T
      {0, 127, ERR_CH2_VALUE_UNKNOWN, 8, 1, 0},              // SIGGRP B, id 1
      {0, 128, ERR_SUCCESS, 4, 0.25, 10},                   // SIGPER J / 100
      {0, 90, ERR_CH2_VALUE_NOT_AVAILABLE, 4, -1, 2},       // HEIGHT J 0xFFFE
      {0, 111, ERR_CH2_VALUE_UNKNOWN, 7, 255, 0},           // PEREND A 255
      {0, 142, ERR_SUCCESS, 4, 10.0, 7},                    // VALNMR J / 10
      {0, 188, ERR_CH2_VALUE_UNKNOWN, 6, -1, 0},            // sourid O 0xFFFF
      {0, 193, ERR_SUCCESS, 3, 7, 0},                       // atrb1 G
      {0, 87, ERR_CH2_ATTRIBUTE_ABSENT, 0, -1, 0},          // EXCLIT: the mask leaves it out
      {0, 82, ERR_CH2_ATTRIBUTE_ABSENT, 0, -1, 0},          // not in the class's list
      {1, 82, ERR_SUCCESS, 4, -3.0, 2},                     // DRVAL1 M 0xFFFFFFE2 / 10
      {1, 83, ERR_CH2_VALUE_NOT_AVAILABLE, 4, -1, 2},       // DRVAL2 M 0x7FFFFFFE
      {1, 84, ERR_CH2_VALUE_NOT_AVAILABLE, 1, 254, 0},      // DUNITS E 254
      {2, 85, ERR_SUCCESS, 4, 123.4, 2},                    // ELEVAT K / 10
      {2, 109, ERR_CH2_VALUE_UNKNOWN, 8, 1, 0},             // OBJNAM T, id 1
      {3, 140, ERR_CH2_VALUE_UNKNOWN, 4, -1, 5},            // VALMAG H 0x7FFF
      {3, 137, ERR_SUCCESS, 4, 2.5, 1},                     // VALACM H / 10
      {3, 121, ERR_CH2_VALUE_NOT_AVAILABLE, 7, 254, 0},     // RYRMGV A 254
      {4, 110, ERR_SUCCESS, 4, 45.0, 5},                    // ORIENT J / 100
      {5, 215, ERR_SUCCESS, 5, -1000, 0},                   // ofsetx I
      {5, 216, ERR_CH2_VALUE_UNKNOWN, 5, -1, 0},            // ofsety I 0x7FFFFFFF
      {6, 158, ERR_SUCCESS, 1, 3, 0},                       // catroa E
      {6, 223, ERR_CH2_VALUE_NOT_AVAILABLE, 8, 2, 0},       // strnam T id 2
      {6, 175, ERR_CH2_VALUE_NOT_AVAILABLE, 6, -1, 0},      // lftzip P 0xFFFFFFFE
      {6, 170, ERR_SUCCESS, 5, 12, 0},                      // grnstr N
      {6, 181, ERR_CH2_ATTRIBUTE_STORAGE, 0, -1, 0},        // rdunit after an unsupported realen
  };
  for (const Case& c : cases) {
    // Rows of one feature share its context and their codes jump up and down (191, 101, 109), so a
    // look-up must not depend on where the one before it stopped.
    FEATURECONTEXT2& f = fs.all[c.feature];
    ATTRIBUTEINFO2 a;
    // Filled with a pattern other than zero, so that a field the reader forgets to write can't
    // pass as an expected 0, such as the unit in many rows.
    memset(&a, 0xEE, sizeof a);
    const ERRORCODE e = ch2_GetSpecificAttribute(fs.m.get(), &f, &a, c.code);
    EXPECT_EQ(e, c.e) << c.feature << " code " << c.code;
    // A row that ends in a real error or an absent attribute is judged by its code alone; the
    // fields of a are not looked at.
    if (!ch2_bOk(e) || e == ERR_CH2_ATTRIBUTE_ABSENT) continue;
    EXPECT_EQ(a.usAttributeCode, c.code);
    EXPECT_EQ(a.ucAttributeType, c.kind) << c.code;
    EXPECT_EQ(a.ucUnitOfMeasure, c.unit) << c.code;
    if (c.number == -1) continue;
    const auto& v = a.uAttributeValue;
    // The type the reader returned picks the member of the union to compare. Type 7 compares just
    // the length, which in the marker rows is the marker byte itself, 255 or 254. A type without a
    // case passes unchecked here; lists, string contents and display control have their own checks
    // after the loop.
    switch (a.ucAttributeType) {
      case 1: EXPECT_EQ(v.ucEnum, c.number) << c.code; break;
      case 3: case 8: EXPECT_EQ(v.ulResourceId, c.number) << c.code; break;
      case 4: EXPECT_NEAR(v.fFloat, c.number, 1e-9) << c.code; break;
      case 5: EXPECT_EQ(v.slSignedInteger, c.number) << c.code; break;
      case 6: EXPECT_EQ(v.ulUnsignedInteger, c.number) << c.code; break;
      case 7: EXPECT_EQ(v.sString.iNoOfCharsInString, c.number) << c.code; break;
    }
  }
  ATTRIBUTEINFO2 a;
  ASSERT_EQ(ch2_GetSpecificAttribute(fs.m.get(), &fs.all[0], &a, 35), ERR_SUCCESS);
  ASSERT_EQ(a.uAttributeValue.sList.iNoInList, 2);
  EXPECT_EQ(a.uAttributeValue.sList.ucAttributeListValue[1], 2);
  ASSERT_EQ(ch2_GetSpecificAttribute(fs.m.get(), &fs.all[0], &a, 80), ERR_SUCCESS);
  // Taken by count, so this check needs no terminator, while the string comparison below does.
  EXPECT_EQ(std::string(a.uAttributeValue.sString.cString, 8), "20260101");
  ASSERT_EQ(ch2_GetSpecificAttribute(fs.m.get(), &fs.all[6], &a, 172), ERR_SUCCESS);
  EXPECT_STREQ(a.uAttributeValue.sString.cString, "12A");

  // Display control: four levels, the second and fourth repeating.
  ASSERT_EQ(ch2_GetSpecificAttribute(fs.m.get(), &fs.all[4], &a, 164), ERR_SUCCESS);
  EXPECT_EQ(a.ucAttributeType, 9);
  ASSERT_EQ(a.uAttributeValue.sDisplayControl.iNoInDisplayControl, 4);
  // This points into a, so both decodes must run before the next ch2_GetSpecificAttribute call
  // refills it.
  const ATTRIBUTEDSPCNT2* d = a.uAttributeValue.sDisplayControl.sForZoomLevel;
  SINT o[8];
  EXPECT_EQ(ch2_DecodeAttributeDisplayControl(&d[1], &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7]), ERR_SUCCESS);
  EXPECT_EQ(std::vector<SINT>(o, o + 8), (std::vector<SINT>{1, 5, 1, 1, 3, 90, -4, 7}));
  ch2_DecodeAttributeDisplayControl(&d[3], &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7]);
  EXPECT_EQ(std::vector<SINT>(o, o + 8), (std::vector<SINT>{1, 1, 0, 0, 5, 270, 2, -2}));
  ASSERT_EQ(ch2_GetSpecificAttribute(fs.m.get(), &fs.all[7], &a, 164), ERR_SUCCESS);
  EXPECT_EQ(a.uAttributeValue.sDisplayControl.iNoInDisplayControl, 0) << "lowest zoom above the highest";

  // One by one in list order; the end leaves the code 0.
  std::vector<U16> codes;
  // The last argument 1 starts at the first attribute and 0 goes on from the position kept in the
  // feature context. The bound of 70 lies above the 64 mask positions, so a reader that never
  // reported the end would fail the test rather than hang it.
  ERRORCODE e = ch2_GetAttribute(fs.m.get(), &fs.all[4], &a, 1);
  for (int n = 0; ch2_bOk(e) && e != ERR_CH2_NO_MORE_ATTRIBUTES && n < 70; n++) {
    codes.push_back(a.usAttributeCode);
    e = ch2_GetAttribute(fs.m.get(), &fs.all[4], &a, 0);
  }
  // The order is that of the class's list, not of the codes: 110 comes after 191.
  EXPECT_EQ(codes, (std::vector<U16>{191, 110, 164}));
  EXPECT_EQ(e, ERR_CH2_NO_MORE_ATTRIBUTES);
  EXPECT_EQ(a.usAttributeCode, 0);
  // Changed on a copy, so the shared feature stays as loaded. Its mask still has bits set; the
  // zero length alone must give the error.
  FEATURECONTEXT2 bare = fs.all[0];
  bare.usLengthOfAttributeData = 0;
  EXPECT_EQ(ch2_GetSpecificAttribute(fs.m.get(), &bare, &a, 191), ERR_CH2_NO_ATTRIBUTES);
  // A present position past the class's list.
  FEATURECONTEXT2 past = fs.all[2];
  // Positions count from the top bit of the first mask, so the lowest bit of the second 32-bit
  // mask is position 32 + 31 = 63, beyond the end of this class's list. The walk passes the valid
  // attributes first and then stops there with the position error.
  past.sAttributesPresentMask.ulAttributeBitMask2 = 1;
  e = ch2_GetAttribute(fs.m.get(), &past, &a, 1);
  for (int n = 0; n < 70 && ch2_bOk(e) && e != ERR_CH2_NO_MORE_ATTRIBUTES; n++) e = ch2_GetAttribute(fs.m.get(), &past, &a, 0);
  EXPECT_EQ(e, ERR_CH2_ATTRIBUTE_POSITION);
  EXPECT_EQ(past.slCurrentAttributePosition, 63);
}

TEST(ChartKitAttributes, TablesAndTheirLookUps) {
  // Positions run from 0 to 63, so 64 is the first one outside and gives code 0, whereas an
  // attribute missing from a list gives position -1.
  EXPECT_EQ(ch2_AttributeAtPositionForS57(41, 64), 0);
  EXPECT_EQ(ch2_AttributeAtPositionForS57(41, 0), ATTR_UNIQID);
  EXPECT_EQ(ch2_PositionOfAttributeInList(41, 84), 3);
  EXPECT_EQ(ch2_PositionOfAttributeInList(41, 109), -1);
  // The index of a row and the class number inside it can differ: 20 holds number 21, 21 holds 20
  // and 138 holds 135. Acronyms fill six characters, hence the space after "undef".
  struct Row {
    int n, number;
    const char* acronym;
    U8 layer;
  } rows[] = {{20, 21, "C_ASSO", 52}, {21, 20, "C_AGGR", 52}, {138, 135, "SPRING", 84}, {0, 0, "undef ", 0},
              {255, 255, "undef ", 0}, {41, 41, "DEPARE", 36}, {217, 217, "vlybot", 196}};
  for (const Row& r : rows) {
    const CH2_S57CLASS* c = ch2_pS57Class(r.n);
    EXPECT_STREQ(c->acAcronym, r.acronym);
    EXPECT_EQ(c->ucClassNumber, r.number) << r.n;
    EXPECT_EQ(c->ucLayerId, r.layer) << r.n;
    // Compares addresses, so the look-up has to return the table's own text and not a copy.
    EXPECT_EQ(ch2_GetS57CodeTextPointer(r.n), c->acAcronym);
    if (r.n != 0 && r.n != 255) {
      EXPECT_EQ(c->ausAttributes[0], ATTR_UNIQID) << r.n;
    }
  }
  struct Layer {
    int code;
    const char* name;
  } layers[] = {{0, "ILLEGAL Point"}, {10, "Admin Area"}, {11, ""}, {38, "Depth"}, {182, "Swept Area"}, {255, ""}};
  // A layer code without a name gives an empty string, while the attribute look-ups below return
  // null for a missing text; callers have to treat the two differently.
  for (const Layer& l : layers) EXPECT_STREQ(ch2_GetLayerTextDescription(l.code), l.name) << l.code;
  // Codes just outside the table, 0 and 258, give a blank row rather than null.
  EXPECT_EQ(ch2_pAttributeEncoding(0)->acAcronym[0], 0);
  EXPECT_EQ(ch2_pAttributeEncoding(258)->usCode, 0);
  EXPECT_EQ(ch2_pAttributeEncoding(82)->usCode, 82);
  EXPECT_STREQ(ch2_GetAttributeCodeTextPointer(257), "catmrk");
  EXPECT_EQ(ch2_GetAttributeTextDescription(258), nullptr);
  S16 div = 0;
  U8 unit = 0, cls = 0;
  EXPECT_EQ(ch2_GetAttributeDetailsFromAttributeCode(243, &div, &unit, &cls), 0);
  EXPECT_EQ(std::vector<int>({div, unit, cls}), std::vector<int>({1000, 2, 4}));
  EXPECT_EQ(ch2_GetAttributeDetailsFromAttributeCode(0, &div, &unit, &cls), -1);
  EXPECT_EQ(ch2_GetAttributeStorageType(164), 'D');
  EXPECT_EQ(ch2_GetAttributeStorageType(300), 0);
  // Values 254 and 255 have texts of their own beside the attribute's named values. Value 0, code
  // 0 and attributes that are not enumerations, such as 109 and 82, give null.
  struct Enum {
    U16 code;
    U8 value;
    const char* text;
  } enums[] = {{72, 3, "Red"}, {72, 254, "Data not available"}, {72, 255, "Unknown"}, {72, 0, nullptr},
               {1, 2, "Withy"}, {1, 1, "Stake, pole, perch, post"}, {2, 1, "Conical (nun, ogival)"},
               {6, 1, "Flood stream"}, {7, 1, "Unrestricted anchorage"}, {257, 1, "Starting point"},
               {257, 3, "Intermediate point"}, {109, 1, nullptr}, {0, 1, nullptr}, {82, 1, nullptr}};
  for (const Enum& c : enums) {
    const char* t = ch2_GetAttributeEnumText(c.code, c.value);
    if (c.text == nullptr) {
      EXPECT_EQ(t, nullptr) << c.code << " " << (int)c.value;
    } else {
      EXPECT_STREQ(t, c.text) << c.code << " " << (int)c.value;
    }
  }
  // A value's text lies at the attribute's first index plus the value minus 1, so index 803 for
  // value 3 puts the first colour at 801. The pointers are compared to show that the text comes
  // straight from this table.
  EXPECT_EQ(ch2_GetAttributeEnumText(72, 3), cglSystemTextResourcesEnglish[803]);
  EXPECT_STREQ(cglSystemTextResourcesEnglish[2499], "Invalid feature");
  EXPECT_STREQ(cglSystemTextResourcesEnglish[2856], "UNKNOWN S57 CODE");
  EXPECT_STREQ(cglSystemTextResourcesEnglish[2498], "Intermediate point");
  int ours = 0;
  // Both ends count: 2498 - 1714 + 1 = 785 slots, so a single empty one fails the check.
  for (int i = 1714; i <= 2498; i++) ours += cglSystemTextResourcesEnglish[i] != nullptr;
  EXPECT_EQ(ours, 785) << "one English name for every value of the chart's own attributes";
}

namespace {

// gdal-data's CSV files: rows of fields (quotes removed).
std::vector<std::vector<std::string>> Csv(const std::string& name) {
  // A file that can't be opened gives no lines and so an empty result, which the catalogue test
  // uses to skip itself.
  std::ifstream in("/usr/share/gdal/" + name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    // Starts with one empty field, so that row.back() is valid before the first character is read.
    std::vector<std::string> row(1);
    bool quoted = false;
    // Inside quotes a backslash takes the next character as it is, and a doubled quote gives one
    // quote; a lone quote opens or closes the quoted part, where commas are ordinary text. For
    // example "a ""b"", c",5 splits into two fields: a "b", c and 5. The quote state starts afresh
    // on each line, so a field can't span lines.
    for (size_t i = 0; i < line.size(); i++) {
      const char c = line[i];
      if (c == '\\' && quoted && i + 1 < line.size()) {
        row.back() += line[++i];
      } else if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
        row.back() += c;
        i++;
      } else if (c == '"') quoted = !quoted;
      else if (c == ',' && !quoted) row.emplace_back();
      else if (c != '\r') row.back() += c;
    }
    rows.push_back(row);
  }
  // Drops the heading row, so a file with nothing but headings also counts as empty.
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

std::string Lower(std::string s) {
  // The cast is needed because tolower is undefined for negative values, which a signed char above
  // 127 would give.
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

}  // namespace

TEST(ChartKitAttributes, TheS57TablesAgreeWithTheIhoCatalogue) {
  const auto classes = Csv("s57objectclasses.csv"), attrs = Csv("s57attributes.csv"),
             values = Csv("s57expectedinput.csv");
  if (classes.empty() || attrs.empty() || values.empty()) GTEST_SKIP() << "gdal-data is not installed";
  std::map<std::string, std::string> primitives;
  for (const auto& r : classes)
    if (r.size() >= 8) primitives[r[2]] = r[7];
  int adding = 0;
  for (int n = 1; n <= 159; n++) {
    const CH2_S57CLASS* c = ch2_pS57Class(n);
    const std::string acr(c->acAcronym, 6);
    ASSERT_TRUE(primitives.count(acr)) << acr;
    const std::string p = primitives[acr];
    // Tested in one direction: a primitive the catalogue allows must be allowed by our row too.
    // What our row allows beyond that is no failure here but is counted below, once for a row even
    // if it adds two primitives.
    EXPECT_TRUE(p.find("Point") == std::string::npos || c->ucPoint) << acr;
    EXPECT_TRUE(p.find("Line") == std::string::npos || c->ucLine) << acr;
    EXPECT_TRUE(p.find("Area") == std::string::npos || c->ucArea) << acr;
    adding += (c->ucPoint && p.find("Point") == std::string::npos) || (c->ucLine && p.find("Line") == std::string::npos) ||
              (c->ucArea && p.find("Area") == std::string::npos);
  }
  EXPECT_EQ(adding, 11) << "rows that add primitives to the catalogue's";
  // Keyed by acronym, with the type letter and the catalogue's code; that code, kept as text, is
  // the key into the meanings below.
  std::map<std::string, std::pair<std::string, std::string>> typeAndCode;
  for (const auto& r : attrs)
    if (r.size() >= 4) typeAndCode[r[2]] = {r[3], r[0]};
  std::map<std::string, std::map<int, std::string>> meanings;
  for (const auto& r : values)
    if (r.size() >= 3) meanings[r[0]][atoi(r[1].c_str())] = r[2];
  // Our texts that differ from the catalogue's meanings, and why.
  const std::set<std::string> differences = {"BCNSHP 2 Withy"};  // the catalogue's copy has "whity"
  std::vector<std::string> found;
  for (U16 code = 1; code <= 151; code++) {
    const CH2_ATTRIBUTE_ROW* row = ch2_pAttributeRow(code);
    ASSERT_NE(row, nullptr);
    const std::string acr = row->pcAcronym;
    ASSERT_TRUE(typeAndCode.count(acr)) << acr;
    // Only rows stored as E or L have a run of named values. For them sDivisor holds the first
    // text index; in other rows it is a real divisor.
    if (row->cStorage != 'E' && row->cStorage != 'L') continue;
    EXPECT_TRUE(acr == "CATPIP" || typeAndCode[acr].first == std::string(1, row->cStorage)) << acr;
    // The run of values reaches the next first index.
    int next = 2499;
    for (U16 k = 1; k <= 257; k++) {
      const CH2_ATTRIBUTE_ROW* o = ch2_pAttributeRow(k);
      // The nearest larger first index marks where this run ends, and 2499, just past the last
      // value name, serves the final run. The storage test matters: the divisor 1000 of attribute
      // 243 would otherwise look like the start of a run.
      if ((o->cStorage == 'E' || o->cStorage == 'L') && o->sDivisor > row->sDivisor) next = std::min(next, (int)o->sDivisor);
    }
    for (const auto& [v, m] : meanings[typeAndCode[acr].second]) {
      EXPECT_LE(row->sDivisor + v - 1, next - 1) << acr << " value " << v << ": the run is too short";
      const char* ours = ch2_GetAttributeEnumText(code, (U8)v);
      // Must stop the test on null, because the comparison below builds a string from this
      // pointer.
      ASSERT_NE(ours, nullptr) << acr << " " << v;
      if (Lower(ours) != Lower(m)) found.push_back(acr + " " + std::to_string(v) + " " + ours);
    }
  }
  // Compared as whole sets, so the test fails on a new difference and also when a listed one no
  // longer occurs.
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), differences);
}
