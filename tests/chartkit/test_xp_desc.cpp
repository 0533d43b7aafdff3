// The object list: features handed to the loader one after another as the
// search returns them, their attributes served by a reader of the test's
// own (the cases need structures, repeats and damaged values a chart card
// would have to be built for), and the list judged as a summary per
// description.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chartkit/xp_desc.h"

namespace {

struct XpAttr {
  ATTRIBUTEINFO2 info;
  ERRORCODE result;
};

XpAttr XpBase(U16 code, U8 type) {
  XpAttr a;
  std::memset(&a.info, 0, sizeof a.info);
  a.info.usAttributeCode = code;
  a.info.ucAttributeType = type;
  a.result = ERR_SUCCESS;
  return a;
}
XpAttr XpEnum(U16 code, U8 v) {
  XpAttr a = XpBase(code, 1);
  a.info.uAttributeValue.ucEnum = v;
  return a;
}
XpAttr XpListOf(U16 code, std::vector<U8> v) {
  XpAttr a = XpBase(code, 2);
  a.info.uAttributeValue.sList.iNoInList = (SINT)v.size();
  std::memcpy(a.info.uAttributeValue.sList.ucAttributeListValue, v.data(), v.size());
  return a;
}
XpAttr XpFloat(U16 code, U8 unit, double v) {
  XpAttr a = XpBase(code, 4);
  a.info.uAttributeValue.fFloat = v;
  a.info.ucUnitOfMeasure = unit;
  return a;
}
XpAttr XpText(U16 code, const std::string& s, SINT nClaimed = -1) {
  XpAttr a = XpBase(code, 7);
  a.info.uAttributeValue.sString.iNoOfCharsInString = nClaimed >= 0 ? nClaimed : (SINT)s.size();
  std::memcpy(a.info.uAttributeValue.sString.cString, s.data(), s.size());
  return a;
}
XpAttr XpResource(U16 code, U32 id) {
  XpAttr a = XpBase(code, 8);
  a.info.uAttributeValue.ulResourceId = id;
  return a;
}
XpAttr XpStatus(U16 code, ERRORCODE e) {
  XpAttr a = XpBase(code, 1);
  a.result = e;
  return a;
}

struct XpFeature {
  U8 cls;
  bool group;
  std::vector<XpAttr> attrs;
};

// The reader serves the attributes of the feature being loaded on this
// thread.
thread_local const std::vector<XpAttr>* t_pAttrs = nullptr;
thread_local size_t t_pos = 0;

ERRORCODE XpFakeReader(MAPCONTEXT2*, FEATURECONTEXT2*, ATTRIBUTEINFO2* out, SINT bFirst) {
  if (bFirst) t_pos = 0;
  if (t_pAttrs == nullptr || t_pos >= t_pAttrs->size()) return ERR_CH2_NO_MORE_ATTRIBUTES;
  const XpAttr& a = (*t_pAttrs)[t_pos++];
  *out = a.info;
  return a.result;
}

struct XpList {
  std::unique_ptr<XP_OBJSLIST_CONTEXT> ctx = std::make_unique<XP_OBJSLIST_CONTEXT>();
  XpList() {
    xp_vSetAttributeReader(XpFakeReader);
    xp_reset_objectinfo_list(ctx.get());
  }
  ERRORCODE Load(const XpFeature& f) {
    ctx->sFeatureCtx.sFeatureRecordInfo.ucS57Type = f.cls;
    ctx->sFeatureCtx.sFeatureRecordInfo.bGroupFlag = f.group ? TRUE : FALSE;
    t_pAttrs = &f.attrs;
    const ERRORCODE e = xp_load_object_info(nullptr, ctx.get(), 1);
    t_pAttrs = nullptr;
    return e;
  }
  XP_OBJSLIST_INFO& info() { return ctx->sObjsInfo; }
  XP_OBJ_DESCR& descr(SINT n) { return ctx->sObjsInfo.sObjDescr[n]; }
  std::string Sentence(SINT n) {
    char out[XP_TEXT_SIZE] = {};
    BOOLEAN flag = TRUE;
    EXPECT_EQ(xp_GetNaturalLanguageString(&descr(n), out, &flag), ERR_SUCCESS);
    EXPECT_EQ(flag, FALSE);
    return out;
  }
};

// One description as text: "#class" per object entry, the attribute code
// per attribute entry ("/unit" for a number), then the master's rule and
// flags and the group's validity.
std::string XpSummary(XpList& l) {
  std::string s;
  for (SINT n = 0; n < l.info().iMaxLines; n++) {
    const XP_OBJ_DESCR& d = l.descr(n);
    if (n > 0) s += " | ";
    for (SINT i = 0; i < d.iMaxLines; i++) {
      if (i > 0) s += ' ';
      if ((d.ucObjType[i] & 15) == XP_OBJECT_ENTRY) {
        s += "#" + std::to_string(d.uiObjCode[i]);
      } else {
        s += std::to_string(d.uiObjCode[i]);
        if (d.ucObjType[i] >> 4) s += "/" + std::to_string(d.ucObjType[i] >> 4);
      }
    }
    const XP_MASTER_RELATION_INFO& r = d.sMasterRelationInfo;
    if (r.isMaster) {
      s += " rule" + std::to_string(xp_nMasterSlaveRule(&d));
      s += std::string(r.isLightPresent ? " L" : "") + (r.isFogSignalPresent ? " F" : "") +
           (r.isTopMarkPresent ? " T" : "") + " slaves" + std::to_string(r.ucNoofSlaves);
    }
    if (!l.info().sPointLayerData[n].isValidGroup) s += " invalid";
  }
  return s;
}

const std::vector<XpAttr> kXpBuoy = {XpEnum(ATTR_BOYSHP, 2), XpListOf(ATTR_COLOUR, {3, 1}), XpText(ATTR_OBJNAM, "Red 4")};
const std::vector<XpAttr> kXpLight = {XpListOf(ATTR_CATLIT, {1}), XpListOf(ATTR_COLOUR, {3}), XpFloat(142, 2, 5.0)};
const std::vector<XpAttr> kXpTopmark = {XpEnum(ATTR_TOPSHP, 3)};

TEST(XpObjectList, StructuresSinglesAndRepeatsAsTheSearchHandsThemOver) {
  struct Case {
    const char* name;
    std::vector<XpFeature> features;
    std::string summary;
  } cases[] = {
      {"buoy with light and topmark",
       {{14, true, kXpBuoy}, {71, true, kXpLight}, {143, false, kXpTopmark}},
       "#14 2 72 109 #71 35 72 142/2 #143 135 rule2 L T slaves2"},
      {"open buoy closed by a depth area",
       {{14, true, kXpBuoy}, {41, false, {XpFloat(ATTR_DRVAL1, 2, 2.0), XpFloat(ATTR_DRVAL2, 2, 5.0)}}},
       "#14 2 72 109 rule8 slaves0 | #41 82/2 83/2"},
      {"second light on a beacon dropped",
       {{7, true, {}}, {71, true, kXpLight}, {71, false, {XpListOf(ATTR_COLOUR, {4})}}},
       "#7 #71 35 72 142/2 rule5 L slaves1 invalid"},
      {"repeated topmark with the group flag keeps the structure open",
       {{7, true, {}}, {143, true, kXpTopmark}, {143, true, kXpTopmark}, {56, false, {}}},
       "#7 #143 135 #56 rule3 F T slaves2 invalid"},
      {"master alone", {{14, false, kXpBuoy}}, "#14 2 72 109 rule8 slaves0"},
      {"point of interest on a wreck", {{159, true, {}}, {213, false, {XpText(ATTR_OBJNAM, "Anna")}}},
       "#159 #213 109 rule9 slaves1"},
      {"all three slaves", {{11, true, {}}, {71, true, {}}, {56, true, {}}, {143, false, {}}},
       "#11 #71 #56 #143 rule1 L F T slaves3"},
      {"singles one after another", {{41, false, {}}, {56, false, {}}, {200, false, {}}}, "#41 | #56 | #200"},
      {"markers skipped, MARSYS 11 dropped, other systems kept",
       {{41, false,
         {XpStatus(ATTR_DRVAL1, ERR_CH2_VALUE_UNKNOWN), XpStatus(ATTR_DRVAL2, ERR_CH2_VALUE_NOT_AVAILABLE),
          XpEnum(ATTR_MARSYS, 11), XpEnum(ATTR_MARSYS, 2), XpEnum(ATTR_BOYSHP, 11)}}},
       "#41 103 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XpList l;
    for (const XpFeature& f : c.features) EXPECT_EQ(l.Load(f), ERR_SUCCESS);
    EXPECT_EQ(XpSummary(l), c.summary);
  }
}

TEST(XpObjectList, TheHundredAndFirstFeatureIsIgnored) {
  XpList l;
  const XpFeature depth = {41, false, {XpFloat(ATTR_DRVAL1, 2, 1.0)}};
  for (int i = 0; i < 100; i++) ASSERT_EQ(l.Load(depth), ERR_SUCCESS);
  EXPECT_EQ(l.info().iMaxLines, 100);
  const XpFeature buoy = {14, true, kXpBuoy};
  EXPECT_EQ(l.Load(buoy), ERR_SUCCESS);
  EXPECT_EQ(l.info().iMaxLines, 100);
  // A reset forgets the list, not the entries' storage.
  xp_reset_objectinfo_list(l.ctx.get());
  EXPECT_EQ(l.info().iMaxLines, 0);
  EXPECT_EQ(l.Load(buoy), ERR_SUCCESS);
  EXPECT_EQ(l.Load({41, false, {}}), ERR_SUCCESS);
  EXPECT_EQ(XpSummary(l), "#14 2 72 109 rule8 slaves0 | #41");
}

TEST(XpObjectList, ChartValuesNeverPassTheirSlots) {
  // A text claiming 200 characters and a list of 40 values: 15 of each
  // stored, the counts saying 15.
  std::string longName(200, 'x');
  for (int i = 0; i < 200; i++) longName[i] = (char)('a' + i % 26);
  std::vector<U8> many(40);
  for (int i = 0; i < 40; i++) many[i] = (U8)(i + 1);
  XpList l;
  ASSERT_EQ(l.Load({41, false, {XpText(ATTR_OBJNAM, longName.substr(0, 200), 200), XpListOf(ATTR_COLOUR, many)}}),
            ERR_SUCCESS);
  const XP_OBJ_DESCR& d = l.descr(0);
  ASSERT_EQ(d.iMaxLines, 3);
  EXPECT_EQ(d.unObjValue[1].unAttributeValue.sString.iNoOfCharsInString, 15);
  EXPECT_EQ(std::string(d.unObjValue[1].unAttributeValue.sString.cString, 15), longName.substr(0, 15));
  EXPECT_EQ(d.unObjValue[2].unAttributeValue.sList.iNoInList, 15);
  EXPECT_EQ(d.unObjValue[2].unAttributeValue.sList.ucAttributeListValue[14], 15);
  // Negative counts store nothing.
  XpList l2;
  XpAttr bad = XpText(ATTR_OBJNAM, "", -5);
  bad.info.uAttributeValue.sString.iNoOfCharsInString = -5;
  ASSERT_EQ(l2.Load({41, false, {bad}}), ERR_SUCCESS);
  EXPECT_EQ(l2.descr(0).unObjValue[1].unAttributeValue.sString.iNoOfCharsInString, 0);
  // The described name is the 15 characters kept.
  EXPECT_EQ(l.Sentence(0), "Depth area \"" + longName.substr(0, 15) + "\".");
}

TEST(XpObjectList, FullDescriptionsEndAndLoadingGoesOn) {
  // Points of interest on a wreck, each with attributes, until the
  // wreck's description has no entry left: the loader stops filling it and
  // every call returns.
  XpList l;
  ASSERT_EQ(l.Load({159, true, {}}), ERR_SUCCESS);
  const XpFeature poi = {213, true, {XpEnum(ATTR_BOYSHP, 1), XpEnum(ATTR_BCNSHP, 1), XpFloat(ATTR_VALSOU, 2, 3.0)}};
  for (int i = 0; i < 40; i++) ASSERT_EQ(l.Load(poi), ERR_SUCCESS);
  EXPECT_EQ(l.descr(0).iMaxLines, 100);
  EXPECT_EQ(l.info().iMaxLines, 0);  // still open
  ASSERT_EQ(l.Load({41, false, {}}), ERR_SUCCESS);
  EXPECT_EQ(l.info().iMaxLines, 2);
  EXPECT_EQ(l.descr(1).uiObjCode[0], 41);
  // A list that would pass entry 99 is not stored; the slave keeps its
  // object entry.
  XpList m;
  ASSERT_EQ(m.Load({159, true, {}}), ERR_SUCCESS);
  const XpFeature poi2 = {213, true, {XpEnum(ATTR_BOYSHP, 1), XpEnum(ATTR_BCNSHP, 1)}};
  for (int i = 0; i < 30; i++) ASSERT_EQ(m.Load(poi2), ERR_SUCCESS);  // 1 + 30 * 3 = 91 entries
  EXPECT_EQ(m.descr(0).iMaxLines, 91);
  const std::vector<U8> colours(15, 1);
  ASSERT_EQ(m.Load({213, false, {XpListOf(ATTR_COLOUR, colours)}}), ERR_SUCCESS);
  EXPECT_EQ(m.descr(0).iMaxLines, 92);
  EXPECT_EQ(m.descr(0).uiObjCode[91], 213);
  EXPECT_EQ(m.info().iMaxLines, 1);
  // A single object that overflows even an empty description is kept as
  // far as it fits, once: it does not fill the rest of the list.
  XpList s;
  std::vector<XpAttr> lots(90, XpEnum(ATTR_BOYSHP, 1));
  lots.push_back(XpListOf(ATTR_COLOUR, colours));
  ASSERT_EQ(s.Load({41, false, lots}), ERR_SUCCESS);
  EXPECT_EQ(s.info().iMaxLines, 1);
  EXPECT_EQ(s.descr(0).iMaxLines, 91);
  ASSERT_EQ(s.Load({56, false, {}}), ERR_SUCCESS);
  EXPECT_EQ(s.info().iMaxLines, 2);
}

TEST(XpObjectList, AReaderErrorTakesBackTheFeatureAndTheNextStartsAfresh) {
  XpList l;
  ASSERT_EQ(l.Load({14, true, kXpBuoy}), ERR_SUCCESS);
  // The light's attributes are damaged half way.
  const XpFeature light = {71, true, {XpListOf(ATTR_COLOUR, {3}), XpStatus(ATTR_CATLIT, ERR_CH2_ATTRIBUTE_STORAGE)}};
  EXPECT_EQ(l.Load(light), ERR_CH2_ATTRIBUTE_STORAGE);
  // The buoy was kept and closed without the light.
  EXPECT_EQ(l.info().iMaxLines, 1);
  ASSERT_EQ(l.Load({143, false, kXpTopmark}), ERR_SUCCESS);
  EXPECT_EQ(XpSummary(l), "#14 2 72 109 rule8 slaves0 | #143 135");
  // A single object failing at once leaves nothing behind.
  XpList m;
  EXPECT_EQ(m.Load({41, false, {XpEnum(ATTR_MARSYS, 2), XpStatus(ATTR_DRVAL1, ERR_CH2_ATTRIBUTE_CODE)}}),
            ERR_CH2_ATTRIBUTE_CODE);
  EXPECT_EQ(m.info().iMaxLines, 0);
  EXPECT_EQ(m.descr(0).iMaxLines, 0);
  ASSERT_EQ(m.Load({56, false, {}}), ERR_SUCCESS);
  EXPECT_EQ(XpSummary(m), "#56");
}

TEST(XpObjectList, DescriptionsNameTheClassAndTheObjectCapitalised) {
  xp_Init(7, nullptr, nullptr, nullptr, PL_METERS);  // no such language: English
  EXPECT_EQ(xp_nGetLanguage(), XP_ENGLISH);
  XpList l;
  ASSERT_EQ(l.Load({14, true, kXpBuoy}), ERR_SUCCESS);
  ASSERT_EQ(l.Load({71, true, kXpLight}), ERR_SUCCESS);
  ASSERT_EQ(l.Load({143, false, kXpTopmark}), ERR_SUCCESS);
  ASSERT_EQ(l.Load({41, false, {}}), ERR_SUCCESS);
  ASSERT_EQ(l.Load({170, false, {XpText(ATTR_OBJNAM, "\"Quoted\"")}}), ERR_SUCCESS);
  ASSERT_EQ(l.Load({201, false, {XpResource(ATTR_OBJNAM, 2)}}), ERR_SUCCESS);
  ASSERT_EQ(l.info().iMaxLines, 4);
  EXPECT_EQ(l.Sentence(0), "Red-white lateral buoy (can, i.e. cylindrical shape) \"Red 4\" having light. Topmark");
  EXPECT_EQ(l.Sentence(1), "Depth area.");
  EXPECT_EQ(l.Sentence(2), "Unknown code\"Quoted\".");
  // A built-in text id as the name.
  EXPECT_EQ(l.Sentence(3), "Annotation \"Unknown\".");
  // A lower-case first letter is raised; a master whose slaves no rule
  // covers writes nothing and still succeeds.
  char text[XP_TEXT_SIZE] = "light";
  EXPECT_EQ(xp_FormatTextString(text), ERR_SUCCESS);
  EXPECT_STREQ(text, "Light");
  XP_OBJ_DESCR& d = l.descr(0);
  d.sMasterRelationInfo.ucNoofSlaves = 1;  // light and topmark but one slave
  char out[XP_TEXT_SIZE] = "keep";
  BOOLEAN flag = TRUE;
  EXPECT_EQ(xp_GetNaturalLanguageString(&d, out, &flag), ERR_SUCCESS);
  EXPECT_STREQ(out, "Keep");
  EXPECT_EQ(flag, FALSE);
}

TEST(XpObjectList, TheSettingsOfTheTwoLetterCallers) {
  struct Case {
    const char* code;
    SINT language;
  } cases[] = {{"FR", XP_FRENCH}, {"ES", XP_SPANISH}, {"DE", XP_GERMAN}, {"IT", XP_ITALIAN}, {"NL", XP_ENGLISH},
               {"EN", XP_ENGLISH}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    xp_Init(c.code, nullptr, nullptr, nullptr, PL_FATHOMS);
    EXPECT_EQ(xp_nGetLanguage(), c.language);
    char lang[2];
    PL_DEPTHUNIT unit = PL_METERS;
    xp_vGetSettings(lang, &unit);
    EXPECT_EQ(unit, PL_FATHOMS);
    EXPECT_EQ(std::string(lang, 2), c.language == XP_ENGLISH ? "EN" : c.code);
  }
}

// The chart task and the chart-information task describe at once in two
// languages: each keeps its own language and grouping state (run under
// ThreadSanitizer too).
TEST(XpObjectListThreads, TwoTasksDescribeAtOnceInTheirOwnLanguages) {
  xp_vSetAttributeReader(XpFakeReader);
  auto work = [](SINT language, std::string* pFirst, int* pBad) {
    xp_Init(language, nullptr, nullptr, nullptr, PL_METERS);
    // The buoy, its light without a character and its topmark without a
    // colour (named by its class).
    const std::string expected =
        language == XP_GERMAN
            ? std::string("Rote-weisse Lateralboje (Form: zylindrisch) \"Red 4\" mit Feuer. ") +
                  xp_GermanSystemTextResourcesTable[1201 + 143 - 1]
            : "Red-white lateral buoy (can, i.e. cylindrical shape) \"Red 4\" having light. Topmark";
    for (int round = 0; round < 200; round++) {
      XpList l;
      l.Load({14, true, kXpBuoy});
      l.Load({71, true, kXpLight});
      l.Load({143, false, kXpTopmark});
      const std::string s = l.info().iMaxLines == 1 ? l.Sentence(0) : std::string();
      if (round == 0) *pFirst = s;
      if (s != expected) (*pBad)++;
    }
  };
  std::string english, german;
  int badEnglish = 0, badGerman = 0;
  std::thread a(work, XP_ENGLISH, &english, &badEnglish);
  std::thread b(work, XP_GERMAN, &german, &badGerman);
  a.join();
  b.join();
  EXPECT_EQ(badEnglish, 0);
  EXPECT_EQ(badGerman, 0);
  EXPECT_EQ(english, "Red-white lateral buoy (can, i.e. cylindrical shape) \"Red 4\" having light. Topmark");
  EXPECT_NE(german, english);
}

}  // namespace
