// A site's services: the tree (later item first, a group met twice, a path
// that does not fit), principal and sub services with a group and an item
// of one code, the whole catalogue, texts and icons, the item map and the
// service data; the files, photos and named values a site carries, and the
// token table left as it was when a read jumps back out of the search by
// name.
#include <gtest/gtest.h>

#include <setjmp.h>

#include <cstring>
#include <string>
#include <vector>

#include "bp_fixture.h"
#include "chart_read_spy.h"

namespace bp_test {

using chartgen::PortServicesOptions;
using chartgen::PortValues;
using chartgen::Site;
namespace cg = chartgen;

// Reads the buffer as (type, code) pairs laid side by side. Count is the number of pairs, not of
// numbers, so a Count of 2 covers Buffer[0] to Buffer[3]. The callers here also use it after a
// refused call, so it relies on Count having been written then too.
std::vector<std::pair<SINT, SINT>> Pairs(const BUFFER& b) {
  std::vector<std::pair<SINT, SINT>> v;
  for (SINT i = 0; i < b.Count; i++) v.push_back({b.Buffer[2 * i], b.Buffer[2 * i + 1]});
  return v;
}

// The port of these tests: Diesel, Petrol (Fuel), engine repairs (Engine
// under Repairs), a slipway at the top, and whatever a case adds.
Site Harbour(std::vector<uint16_t> services = {cg::ITEM_DIESEL, cg::ITEM_ENGINE_REPAIRS, cg::ITEM_PETROL,
                                               cg::ITEM_SLIPWAY}) {
  Site s = At("HARBOUR", 0, 0, 0);
  s.services = std::move(services);
  return s;
}

// The expected order follows from putting each new node in front of its siblings. Diesel brings
// Fuel, the engine repairs bring Repairs in front of Fuel, Petrol goes under the Fuel already
// there without moving it, and the slipway lands in front of both groups. Inside Fuel the same
// rule puts Petrol before Diesel.
TEST(BpServices, TheTreeLinksLaterItemsFirstAndKeepsTypeBeforeCode) {
  BpFile f;
  f.Open("T.BP2", {Harbour(), At("EMPTY", 0, 100, 0)});
  BPTABLE* t = f.get();
  ASSERT_EQ(bp_SetLanguage(t, cg::BP_LANGUAGE_ENGLISH), ERR_SUCCESS);
  PORTSERV tree[100];
  ASSERT_EQ(bp_GetPortBPServices(t, 1, tree, 100), ERR_SUCCESS);
  BUFFER b;
  // Top level: the slipway (listed last), Repairs, Fuel.
  ASSERT_EQ(bp_GetPortPrincipalServices(tree, &b, 10), ERR_SUCCESS);
  EXPECT_EQ(Pairs(b), (std::vector<std::pair<SINT, SINT>>{{1, cg::ITEM_SLIPWAY}, {0, cg::GROUP_REPAIRS}, {0, cg::GROUP_FUEL}}));
  // Fuel (group 1) holds Petrol then Diesel (item 1): the item of the same
  // code has no children.
  ASSERT_EQ(bp_GetPortSubServices(tree, 0, cg::GROUP_FUEL, &b, 10), ERR_SUCCESS);
  EXPECT_EQ(Pairs(b), (std::vector<std::pair<SINT, SINT>>{{1, cg::ITEM_PETROL}, {1, cg::ITEM_DIESEL}}));
  // Type 1, code 1 is Diesel and type 0, code 1 is Fuel. A search by code alone would find Fuel's
  // children here.
  EXPECT_EQ(bp_GetPortSubServices(tree, 1, cg::ITEM_DIESEL, &b, 10), ERR_BP_NO_SERVICES_IN_TREE);
  ASSERT_EQ(bp_GetPortSubServices(tree, 0, cg::GROUP_REPAIRS, &b, 10), ERR_SUCCESS);
  EXPECT_EQ(Pairs(b), (std::vector<std::pair<SINT, SINT>>{{0, cg::GROUP_ENGINE}}));
  ASSERT_EQ(bp_GetPortSubServices(tree, 0, cg::GROUP_ENGINE, &b, 10), ERR_SUCCESS);
  EXPECT_EQ(Pairs(b), (std::vector<std::pair<SINT, SINT>>{{1, cg::ITEM_ENGINE_REPAIRS}}));
  // The capacity counts pairs: Fuel has two children, so room for 1 is too little. A capacity of 0
  // gives the same code and not a success with nothing listed.
  EXPECT_EQ(bp_GetPortSubServices(tree, 0, cg::GROUP_FUEL, &b, 1), ERR_BP_OUTPUT_FULL);
  EXPECT_EQ(bp_GetPortSubServices(tree, 0, cg::GROUP_FUEL, &b, 0), ERR_BP_OUTPUT_FULL);
  EXPECT_EQ(bp_GetPortPrincipalServices(tree, &b, 2), ERR_BP_OUTPUT_FULL);
  // Texts by (type, code): group 1 and item 1 differ.
  char text[44];
  EXPECT_EQ(bp_GetToken(t, 0, 1, text, sizeof text), ERR_SUCCESS);
  EXPECT_STREQ(text, "Fuel");
  EXPECT_EQ(bp_GetToken(t, 1, 1, text, sizeof text), ERR_SUCCESS);
  EXPECT_STREQ(text, "Diesel");
  // The length includes the NUL: 7 bytes hold the six letters of "Engine" and its end. A cut text
  // is still a success, so a caller can't tell from the code that letters were lost.
  EXPECT_EQ(bp_GetToken(t, 1, cg::ITEM_ENGINE_REPAIRS, text, 7), ERR_SUCCESS);
  EXPECT_STREQ(text, "Engine") << "cut to the length with a NUL in the last byte";
  // Codes start at 1 in both types. 0 and one more than the number of groups are the nearest
  // values outside the range.
  EXPECT_EQ(bp_GetToken(t, 1, 0, text, sizeof text), ERR_BP_CODE_RANGE);
  EXPECT_EQ(bp_GetToken(t, 0, cg::SERVICE_GROUPS + 1, text, sizeof text), ERR_BP_CODE_RANGE);
  // The same (0, 1) now gives the French text, because the texts are looked up through the token
  // table that bp_SetLanguage selects.
  ASSERT_EQ(bp_SetLanguage(t, cg::BP_LANGUAGE_FRENCH), ERR_SUCCESS);
  EXPECT_EQ(bp_GetToken(t, 0, 1, text, sizeof text), ERR_SUCCESS);
  EXPECT_STREQ(text, "Carburant");
  // A site without services.
  EXPECT_EQ(bp_GetPortBPServices(t, 2, tree, 100), ERR_BP_NO_SERVICE);
  // The tree held the first site's nodes until the call before. Finding nothing in it now shows
  // that bp_GetPortBPServices empties the tree even when it reports no service.
  EXPECT_EQ(bp_GetPortPrincipalServices(tree, &b, 10), ERR_BP_NO_SERVICES_IN_TREE);
}

// The cases agree with one node used before any path and one that must stay free. The slipway
// alone then needs 1 + 1 + 1 = 3 nodes, and Fuel with Diesel and Petrol 1 + 3 + 1 = 5. The engine
// repairs bring three nodes (Repairs, Engine, the item), too many for 3, yet the slipway after
// them is still linked although the call reports ERR_BP_OUTPUT_FULL.
TEST(BpServices, PathsThatDoNotFitTheNodes) {
  struct Case {
    const char* what;
    std::vector<uint16_t> services;
    SINT nodes;
    ERRORCODE expected;
    // What the tree's top level must hold after the call, for the refused cases as well: a full
    // tree stays usable with the paths that did fit.
    std::vector<std::pair<SINT, SINT>> top;
  } cases[] = {
      {"one top-level item in 2 nodes: no node would stay free", {cg::ITEM_SLIPWAY}, 2, ERR_BP_OUTPUT_FULL, {}},
      {"one top-level item in 3 nodes", {cg::ITEM_SLIPWAY}, 3, ERR_SUCCESS, {{1, cg::ITEM_SLIPWAY}}},
      {"a deep path left out, a short one after it taken",
       {cg::ITEM_ENGINE_REPAIRS, cg::ITEM_SLIPWAY},
       3,
       ERR_BP_OUTPUT_FULL,
       {{1, cg::ITEM_SLIPWAY}}},
      {"a second item of a group needs one node", {cg::ITEM_DIESEL, cg::ITEM_PETROL}, 5, ERR_SUCCESS,
       {{0, cg::GROUP_FUEL}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BpFile f;
    f.Open("F.BP2", {Harbour(c.services)});
    // Larger than any case's node count, so c.nodes sets the limit and not the array. It isn't
    // initialised, so the call has to set up the nodes itself.
    PORTSERV tree[8];
    EXPECT_EQ(bp_GetPortBPServices(f.get(), 1, tree, c.nodes), c.expected);
    BUFFER b;
    // The result is left unchecked because an empty tree is reported as an error, which the first
    // case expects. The comparison of the pairs below covers both outcomes.
    bp_GetPortPrincipalServices(tree, &b, 10);
    EXPECT_EQ(Pairs(b), c.top);
  }
}

TEST(BpServices, TheCatalogueTextsIconsAndAGroupWithoutText) {
  PortServicesOptions o;
  // The group without text must still be listed in the catalogue below. Only the call for its text
  // may fail.
  o.untextedGroup = cg::GROUP_WATER;
  BpFile f;
  f.Open("C.BP2", {Harbour()}, o);
  BPTABLE* t = f.get();
  bp_SetLanguage(t, cg::BP_LANGUAGE_ENGLISH);
  BUFFER b;
  ASSERT_EQ(bp_GetAllPrincipalServices(t, &b, 20), ERR_SUCCESS);
  // The top-level groups in table order, then the top-level items.
  EXPECT_EQ(Pairs(b), (std::vector<std::pair<SINT, SINT>>{{0, cg::GROUP_FUEL},
                                                          {0, cg::GROUP_WATER},
                                                          {0, cg::GROUP_REPAIRS},
                                                          {0, cg::GROUP_INFORMATION},
                                                          {1, cg::ITEM_SLIPWAY}}));
  // The catalogue has five principal services, so room for 3 is refused.
  EXPECT_EQ(bp_GetAllPrincipalServices(t, &b, 3), ERR_BP_OUTPUT_FULL);
  // One level at a time: Engine is listed under Repairs, but the item below Engine is not.
  ASSERT_EQ(bp_GetAllSubServices(t, 0, cg::GROUP_REPAIRS, &b, 20), ERR_SUCCESS);
  EXPECT_EQ(Pairs(b), (std::vector<std::pair<SINT, SINT>>{{0, cg::GROUP_ENGINE}}));
  // Asking for the children of an item has a code of its own, different from that of a group the
  // chart doesn't know (99 below).
  EXPECT_EQ(bp_GetAllSubServices(t, 1, cg::ITEM_DIESEL, &b, 20), ERR_BP_SUB_OF_ITEM);
  ASSERT_EQ(bp_GetAllSubServices(t, 0, cg::GROUP_ENGINE, &b, 20), ERR_SUCCESS);
  EXPECT_EQ(Pairs(b), (std::vector<std::pair<SINT, SINT>>{{1, cg::ITEM_ENGINE_REPAIRS}}));
  EXPECT_EQ(bp_GetAllSubServices(t, 0, 99, &b, 20), ERR_BP_NO_SUB_SERVICES);
  char text[44];
  EXPECT_NE(bp_GetToken(t, 0, cg::GROUP_WATER, text, sizeof text), ERR_SUCCESS) << "no text of its own";
  // The array had no contents before, so the empty string was written by the failing call.
  EXPECT_STREQ(text, "");
  SINT token = -1, icon = -1;
  // The two steps, service to token and token to text, must end at the same text that the
  // generator holds for the service.
  EXPECT_EQ(bp_GetTokenCode(t, 1, cg::ITEM_PILOT_BOOK, &token), ERR_SUCCESS);
  EXPECT_EQ(bp_GetTokenStringById(t, token, text, sizeof text), ERR_SUCCESS);
  EXPECT_STREQ(text, cg::ServiceText(1, cg::ITEM_PILOT_BOOK));
  EXPECT_EQ(bp_GetIconCode(t, 1, cg::ITEM_PILOT_BOOK, &icon), ERR_SUCCESS);
  // The icon code and the icon's IconId are separate numbers: this service has code 3, and the
  // icon fetched for it below carries IconId 102.
  EXPECT_EQ(icon, 3);
  static BP_ICON i;
  EXPECT_EQ(bp_GetIcon(t, 1, cg::ITEM_PILOT_BOOK, &i), ERR_BP_TABLE_ABSENT) << "no graphics mode selected";
  ASSERT_EQ(bp_SetGrphMode(t, 0), ERR_SUCCESS);
  ASSERT_EQ(bp_GetIcon(t, 1, cg::ITEM_PILOT_BOOK, &i), ERR_SUCCESS);
  EXPECT_EQ(i.IconId, 102);
  ASSERT_EQ(i.Count, 8);
  EXPECT_EQ(i.Data[0], 32);
  EXPECT_EQ(i.Data[7], 39);
  // This call takes the IconId directly, with no service involved. The last byte differs from that
  // of icon 102 (7 against 39), which shows that another icon was read.
  EXPECT_EQ(bp_GetStandardIcon(t, 100, &i), ERR_SUCCESS);
  EXPECT_EQ(i.Data[7], 7);
  EXPECT_EQ(bp_GetStandardIcon(t, 7, &i), ERR_BP_CODE_RANGE);
}

TEST(BpServices, TheItemMapAndServiceData) {
  // The pilot book isn't in the services given here; it comes with pilotBooks. That gives the port
  // one item with data and one, Diesel, without.
  Site p = Harbour({cg::ITEM_DIESEL});
  p.pilotBooks = {"1/P.HTM"};
  Site q = At("PLAIN", 0, 100, 0);
  q.services = {cg::ITEM_SLIPWAY};
  PortServicesOptions past;
  // Only g is written with this option. In g the list of the site with code 2 is refused, while
  // the same site in f reads normally.
  past.listPastEnd = 1;
  BpFile f, g;
  f.Open("M.BP2", {p, q});
  g.Open("MP.BP2", {p, q}, past);
  BPTABLE* t = f.get();
  SINT item = 0;
  // From here the map is read from table id to item, and further down from item to table address.
  // An item without a table, such as Diesel, is refused in that second direction.
  EXPECT_EQ(bp_GetItemId(t, 16, &item), ERR_SUCCESS);
  EXPECT_EQ(item, cg::ITEM_PILOT_BOOK);
  EXPECT_EQ(bp_GetItemId(t, 256, &item), ERR_SUCCESS);
  EXPECT_EQ(item, cg::ITEM_PORT_DETAILS);
  EXPECT_EQ(bp_GetItemId(t, 99, &item), ERR_BP_TABLE_NOT_MAPPED);
  UINT32 at = 0;
  EXPECT_EQ(bp_GetServiceTableAddr(t, cg::ITEM_PILOT_BOOK, &at), ERR_SUCCESS);
  EXPECT_EQ(at, t->ExternalFileNameDataTab.BeginOfTabAddr);
  EXPECT_EQ(bp_GetServiceTableAddr(t, cg::ITEM_DIESEL, &at), ERR_BP_NOT_IN_TABLE);

  struct Case {
    BPTABLE* t;
    SINT site, item;
    ERRORCODE expected;
    bool offset;
  } cases[] = {
      {t, 1, cg::ITEM_PILOT_BOOK, ERR_SUCCESS, true},
      {t, 1, cg::ITEM_DIESEL, ERR_BP_NO_DATA, false},  // listed without data
      {t, 1, cg::ITEM_PHOTOS, ERR_SUCCESS, false},     // not listed
      {t, 2, cg::ITEM_SLIPWAY, ERR_BP_NO_DATA, false},
      {g.get(), 2, cg::ITEM_SLIPWAY, ERR_BP_LIST_PAST_END, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Starts at a value other than 0, so that a 0 afterwards proves the call cleared it.
    UINT32 offset = 7;
    // An item the site doesn't list gives ERR_SUCCESS with offset 0, and a listed one without data
    // gives ERR_BP_NO_DATA. A caller must therefore test the offset as well as the code before
    // reading.
    EXPECT_EQ(bp_CheckPortDataService(c.t, c.site, c.item, &offset), c.expected);
    EXPECT_EQ(offset != 0, c.offset);
  }
  // Under the tide station filter the port's data still come, flagged.
  bp_SetFilterQualifier(t, TIDE_STATION);
  EXPECT_EQ(bp_CheckPortDataService(t, 1, cg::ITEM_PILOT_BOOK, &at), ERR_BP_FILTERED);
  EXPECT_NE(at, 0u);
  EXPECT_EQ(bp_GetPortNumItems(g.get(), 2, &item), ERR_BP_LIST_PAST_END);

  // Common data: key 0, the constituent set; a piece of it; an absent key.
  static UC_BUFFER buf;
  ASSERT_EQ(bp_GetCommonData(t, 0, &buf, BP_UC_BUFFER_SIZE), ERR_SUCCESS);
  ASSERT_EQ(buf.Count, 12);
  // The value is stored low byte first: 208 + 7 * 256 = 2000.
  EXPECT_EQ(buf.Buffer[0] | buf.Buffer[1] << 8, 2000);
  // Asking for fewer bytes than the record holds is a success with a shorter Count.
  // bp_GetnCommonData is stricter: 4 bytes from offset 8 end exactly at the record's 12, while 4
  // from offset 10 would end at 14 and are refused, not cut.
  EXPECT_EQ(bp_GetCommonData(t, 0, &buf, 5), ERR_SUCCESS);
  EXPECT_EQ(buf.Count, 5);
  UCHAR piece[4] = {};
  EXPECT_EQ(bp_GetnCommonData(t, 0, 8, 4, piece), ERR_SUCCESS);
  EXPECT_EQ(piece[0], 133);
  EXPECT_EQ(bp_GetnCommonData(t, 0, 10, 4, piece), ERR_BP_DATA_OFFSET);
  EXPECT_EQ(bp_GetCommonData(t, 5, &buf, 12), ERR_BP_NOT_IN_TABLE);

  // A data offset outside the item's table's records.
  UINT32 format = 0, first = 0, second = 0;
  SINT length = 0;
  // The first record starts at offset 12, so 11 is just short of it. The one pilot book gives the
  // table a single record, and 12 + 4 is past it.
  EXPECT_EQ(bp_GetPortServiceDataInfo(t, cg::ITEM_PILOT_BOOK, 11, &format, &length, &first, &second),
            ERR_BP_DATA_OFFSET);
  EXPECT_EQ(bp_GetPortServiceDataInfo(t, cg::ITEM_PILOT_BOOK, 12 + 4, &format, &length, &first, &second),
            ERR_BP_DATA_OFFSET);
}

TEST(BpServices, ThreeFilesOneAfterTheOther) {
  Site p = Harbour({cg::ITEM_DIESEL});
  p.pilotBooks = {"1/A.HTM", "1/B.HTM", "1/C.HTM"};
  // The limit is 128 bytes with the NUL: 127 letters fit and 128 don't.
  const std::string longest(127, 'x'), tooLong(128, 'y');
  Site q = At("LONGEST", 0, 100, 0), r = At("TOO LONG", 0, 300, 0);
  q.pilotBooks = {longest.c_str()};
  r.pilotBooks = {tooLong.c_str()};
  BpFile f;
  f.Open("X.BP2", {p, q, At("NONE", 0, 200, 0), r});
  BPTABLE* t = f.get();
  static EXTERNALFILENAME_INFO info;
  // The steps depend on their order. With first FALSE a call goes on from where the last one
  // stopped, and with TRUE it starts again. ERR_SUCCESS comes with the last file, so a loop must
  // use that name too before it stops.
  struct Step {
    SINT site;
    BOOLEAN first;
    ERRORCODE expected;
    std::string name;
  } steps[] = {{1, TRUE, ERR_BP_MORE, "1/A.HTM"},
               {1, FALSE, ERR_BP_MORE, "1/B.HTM"},
               {1, FALSE, ERR_SUCCESS, "1/C.HTM"},
               {1, FALSE, ERR_BP_NO_MORE, "1/C.HTM"},
               {1, TRUE, ERR_BP_MORE, "1/A.HTM"},
               {3, TRUE, ERR_BP_NO_SERVICE, ""},
               {2, TRUE, ERR_SUCCESS, longest},
               {4, TRUE, ERR_BP_NAME_TOO_LONG, ""}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.site);
    EXPECT_EQ(bp_GetExternFileName(t, s.site, s.first, &info), s.expected);
    // Running out of files leaves the last name in place, while a site without files and a name
    // that is too long leave it empty.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.ExtFileName)), s.name);
  }
  // By record and by offset in table 16.
  UCHAR name[128];
  // Records count from 1 over the whole table, not per site. The five files of this chart make
  // record 6 the first one refused below.
  EXPECT_EQ(bp_GetExtFileName(t, 2, name, FALSE), ERR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<const char*>(name), "1/B.HTM");
  // With TRUE the number is an offset in the table, and 12 is where the first record starts.
  EXPECT_EQ(bp_GetExtFileName(t, 12, name, TRUE), ERR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<const char*>(name), "1/A.HTM");
  EXPECT_EQ(bp_GetExtFileName(t, 6, name, FALSE), ERR_BP_DATA_OFFSET);
  EXPECT_EQ(bp_GetExtFileName(t, t->ExternalFileNameDataTab.EndOfTabAddr, name, TRUE), ERR_BP_LIST_PAST_END);
}

TEST(BpServices, PhotosTenACallByObjectCode) {
  Site p = Harbour({cg::ITEM_DIESEL});
  std::vector<std::string> files;
  // All the names are stored before a c_str() is taken from one. Growing the vector later could
  // move the strings and leave those pointers dangling.
  for (int i = 0; i < 12; i++) files.push_back("P" + std::to_string(i) + ".JPG");
  for (int i = 0; i < 12; i++) p.photos.push_back({215, files[(size_t)i].c_str(), (uint32_t)(100 + i)});
  p.photos.push_back({99, "OTHER.JPG", 7});
  BpFile f;
  f.Open("PH.BP2", {p, Harbour({cg::ITEM_DIESEL})});
  BPTABLE* t = f.get();
  static SERVICEDATA_INFO d;
  ASSERT_EQ(bp_GetXF2ServiceData(t, 1, 215, TRUE, &d), ERR_BP_MORE);
  // Ten is the most one call delivers. The identifiers run from 100, so the last entry of this
  // page is 109, and the second entry of the next page is 111.
  ASSERT_EQ(d.ServiceData.uNoOfEntites, 10);
  EXPECT_STREQ(reinterpret_cast<const char*>(d.ServiceData.XF2Data[0].FileName), "P0.JPG");
  EXPECT_EQ(d.ServiceData.XF2Data[9].UniqueID, 109u);
  EXPECT_EQ(d.ServiceData.XF2Data[9].S57Code, 215);
  ASSERT_EQ(bp_GetXF2ServiceData(t, 1, 215, FALSE, &d), ERR_SUCCESS);
  ASSERT_EQ(d.ServiceData.uNoOfEntites, 2);
  EXPECT_EQ(d.ServiceData.XF2Data[1].UniqueID, 111u);
  EXPECT_EQ(bp_GetXF2ServiceData(t, 1, 215, FALSE, &d), ERR_BP_NO_MORE);
  // Every code: thirteen entries over two calls.
  ASSERT_EQ(bp_GetXF2ServiceData(t, 1, 0, TRUE, &d), ERR_BP_MORE);
  ASSERT_EQ(bp_GetXF2ServiceData(t, 1, 0, FALSE, &d), ERR_SUCCESS);
  // Code 0 takes in all 12 + 1 entries, which leaves 3 for the second call. The last of them is
  // the one with code 99.
  ASSERT_EQ(d.ServiceData.uNoOfEntites, 3);
  EXPECT_EQ(d.ServiceData.XF2Data[2].S57Code, 99);
  EXPECT_STREQ(reinterpret_cast<const char*>(d.ServiceData.XF2Data[2].FileName), "OTHER.JPG");
  EXPECT_EQ(bp_GetXF2ServiceData(t, 1, 42, TRUE, &d), ERR_BP_NO_DATA) << "no group of that code";
  EXPECT_EQ(bp_GetXF2ServiceData(t, 2, 215, TRUE, &d), ERR_BP_NOT_GIVEN) << "a site without photos";
}

// Only the telephone is chosen by the caller. The other named values that the walk below expects
// come with PortValues.
Site PortWithValues(const char* telephone) {
  Site p = Harbour({cg::ITEM_DIESEL});
  p.values = PortValues{telephone};
  return p;
}

TEST(BpServices, NamedValuesOneByOne) {
  BpFile f;
  f.Open("V.BP2", {PortWithValues("+44 1632 960123"), Harbour({cg::ITEM_DIESEL})});
  BPTABLE* t = f.get();
  bp_SetLanguage(t, cg::BP_LANGUAGE_ENGLISH);
  // One step for each call, in the chart's order. A value that is not given or can't be read
  // returns an error but doesn't end the walk: the name is still delivered, and the next call goes
  // on to the following value.
  struct Step {
    ERRORCODE expected;
    const char* name;
    ATTRIBUTETYPE type;
    const char* text;
    double number;
  } steps[] = {
      {ERR_BP_MORE, "Depth", ATTRIB_FLOAT, nullptr, 2.0},  // kind 0x21 holding 64
      {ERR_BP_NOT_GIVEN, "Berths", ATTRIB_INTEGER, nullptr, 0},  // kind 3 holding 0x7FFF
      {ERR_BP_MORE, "Fuel dock", ATTRIB_STRING, "Yes", 0},
      {ERR_BP_ENCODING, "Ids", ATTRIB_STRING, nullptr, 0},  // a counted list is refused when read
      {ERR_BP_MORE, "Tel.", ATTRIB_STRING, "+44 1632 960123", 0},
      {ERR_BP_MORE, "Harbour master", ATTRIB_STRING, cg::HARBOUR_MASTER, 0},
      {ERR_SUCCESS, "Number", ATTRIB_IDNUMBER, nullptr, 4711},
      {ERR_BP_NO_MORE, nullptr, ATTRIB_INTEGER, nullptr, 0},
  };
  static OTHERDATA v;
  // The walk's place is kept by the caller. The same w has to be passed to each call, and only the
  // first call has first set to TRUE.
  OTHERDATA_WALK w{};
  BOOLEAN first = TRUE;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name != nullptr ? s.name : "end");
    EXPECT_EQ(bp_GetOtherData(t, 1, first, &v, &w), s.expected);
    first = FALSE;
    if (s.name == nullptr) continue;
    EXPECT_STREQ(reinterpret_cast<const char*>(v.AttributeName), s.name);
    // After an error only the name is checked, since the call delivered no value to compare.
    if (s.expected != ERR_BP_MORE && s.expected != ERR_SUCCESS) continue;
    EXPECT_EQ(v.AttributeType, s.type);
    if (s.text != nullptr) EXPECT_STREQ(reinterpret_cast<const char*>(v.AttribValue.String), s.text);
    if (s.type == ATTRIB_FLOAT) EXPECT_EQ(v.AttribValue.Float, s.number);
    if (s.type == ATTRIB_IDNUMBER) EXPECT_EQ(v.AttribValue.UnSignedInteger, (UINT32)s.number);
  }
  EXPECT_EQ(bp_GetOtherData(t, 2, TRUE, &v, &w), ERR_BP_NO_DATA) << "a site without values";
}

TEST(BpServices, TheTelephoneByItsEnglishNameInTheSelectedLanguage) {
  const std::string longest(200, '7');
  BpFile f;
  f.Open("TEL.BP2", {PortWithValues("+44 1632 960123"), Harbour({cg::ITEM_DIESEL}), PortWithValues(longest.c_str())});
  BPTABLE* t = f.get();
  ASSERT_EQ(bp_SetLanguage(t, cg::BP_LANGUAGE_FRENCH), ERR_SUCCESS);
  // A copy of the table that bp_SetLanguage switches. The search has to compare English names
  // while French is selected, so the table must be found unchanged afterwards.
  const INFOTABLE french = t->TokenTab;
  static OTHERDATA v;
  ASSERT_EQ(bp_GetOtherDataByName(t, 1, "Tel.", &v), ERR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<const char*>(v.AttributeName), cg::TEL_NAME_FR);
  EXPECT_STREQ(reinterpret_cast<const char*>(v.AttribValue.String), "+44 1632 960123");
  EXPECT_EQ(memcmp(&t->TokenTab, &french, sizeof french), 0) << "the selected language stays";
  EXPECT_EQ(bp_GetOtherDataByName(t, 1, cg::TEL_NAME_FR, &v), ERR_BP_NO_DATA) << "names are compared in English";
  EXPECT_EQ(bp_GetOtherDataByName(t, 1, "Number", &v), ERR_SUCCESS);
  EXPECT_EQ(v.AttribValue.UnSignedInteger, 4711u);
  EXPECT_EQ(bp_GetOtherDataByName(t, 2, "Tel.", &v), ERR_BP_NO_DATA);
  // A text longer than the value's 128 bytes: cut, with its NUL.
  ASSERT_EQ(bp_GetOtherDataByName(t, 3, "Tel.", &v), ERR_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.AttribValue.String)), longest.substr(0, 127));
}

// A chart read that fails jumps back to the task's recovery point out of
// the middle of the search by name: the table's language must be the one
// selected before, whatever read the jump came from.
jmp_buf g_back;
// Counts down to the read that jumps. JumpBack acts only on reaching exactly 0, so later reads
// pass through even if the hook is still set.
int g_jumpAfter;
// longjmp runs no destructors, so the hook must hold nothing that needs one.
void JumpBack() {
  if (--g_jumpAfter == 0) longjmp(g_back, 1);
}

TEST(BpServices, AReadJumpingBackOutOfTheSearchByNameLeavesTheLanguage) {
  BpFile f;
  f.Open("J.BP2", {PortWithValues("+44 1632 960123")});
  BPTABLE* t = f.get();
  ASSERT_EQ(bp_SetLanguage(t, cg::BP_LANGUAGE_FRENCH), ERR_SUCCESS);
  const INFOTABLE french = t->TokenTab;
  static OTHERDATA v;
  // A first, undisturbed search counts its reads, which gives the loop below its range. Without
  // the reset, the reads made while opening the chart would be counted too.
  s_reads = {};
  ASSERT_EQ(bp_GetOtherDataByName(t, 1, "Tel.", &v), ERR_SUCCESS);
  const int reads = s_reads.all();
  ASSERT_GT(reads, 20);
  int jumped = 0;
  // Jumps at reads 1, 4, 7 and so on. The 21 reads or more asserted above give at least seven
  // rounds, enough for the count checked at the end.
  for (int after = 1; after <= reads; after += 3) {
    g_jumpAfter = after;
    s_pfReadHook = JumpBack;
    // The buffer must be set in every round, just before the search. Neither jumped nor after
    // changes between setjmp and the jump, so both keep their values without being volatile.
    if (setjmp(g_back) == 0) bp_GetOtherDataByName(t, 1, "Tel.", &v);
    else jumped++;
    // Both ways out of the search pass here, so the hook is gone before the chart is read again.
    s_pfReadHook = nullptr;
    ASSERT_EQ(memcmp(&t->TokenTab, &french, sizeof french), 0) << "a jump after read " << after;
  }
  // Without this the loop would also pass if the hook had not fired at all, because an undisturbed
  // search leaves the language alone too.
  EXPECT_GT(jumped, 5);
  // After all the jumps a complete search must still find the value and deliver its French name,
  // so more than the table's bytes has survived.
  EXPECT_EQ(bp_GetOtherDataByName(t, 1, "Tel.", &v), ERR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<const char*>(v.AttributeName), cg::TEL_NAME_FR);
}

}  // namespace bp_test
