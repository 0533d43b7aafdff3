// The network source lists (entries, order, replacement, greying, NMEA 2000
// GPS entries, temperature copies) and the choice of a source (choosing,
// clearing, saving to the settings and restoring after a restart).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/l_gen.h"
#include "common/u_service_directory.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "pelvar_task_test.h"
#include "sonar/t_temp.h"
#include "system/u_convert.h"

namespace {

// This unit's own id, which SetUp puts into "SMAC". Sources with these low 24 bits count as the
// unit's own, whatever their top byte.
constexpr U32 LOCAL = 0x000102;
// Stands in the settings for "no source chosen".
constexpr U32 NONE = 0xFFFFFFFF;

// Gives the absent value when the item does not exist, which keeps a missing setting apart from a
// stored 0 or NONE.
U32 u32Setting(const char (&id)[5], U32 absent = 0xDEADBEEF) {
  U32 v = absent;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) return absent;
  return v;
}

void vSet(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL); }

// A list as "name/col3[*selected][~greyed]", entries separated by spaces.
std::string sList(int nList) {
  // Turns order, choice and availability into one text, so a single comparison covers the entire
  // list: "Alpha/1 Bravo/4*~" is two entries, the second chosen and greyed. The walk ends at the
  // first index that cannot be fetched.
  std::string s;
  for (int n = 0;; n++) {
    NETSOURCE_ITEM e{};
    if (!T_ETHERNET_bGetNetSource(nList, n, &e)) break;
    if (!s.empty()) s += ' ';
    s += std::string(e.sourceName) + "/" + std::to_string(e.eCol3Val);
    if (e.bSelected) s += '*';
    if (e.bGrayed) s += '~';
  }
  return s;
}

// Returns the list's own entry and not a copy, so a test can pass it on for selection or watch it
// change. Give col3 when two entries share a name; 0xFFFF accepts the first match. Null when
// nothing fits.
NETSOURCE_ITEM* pEntry(int nList, const char* name, U32 col3 = 0xFFFF) {
  for (int n = 0;; n++) {
    NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(nList, n);
    if (!p) return nullptr;
    if (std::strcmp(p->sourceName, name) == 0 && (col3 == 0xFFFF || p->eCol3Val == col3)) return p;
  }
}

// A 64-byte NMEA 2000 description: model line, then name line.
struct Description {
  // Zeroed first, so the bytes behind a short text are defined; the whole block takes part when
  // descriptions are compared.
  char bytes[NMEA2K_GPS_NAME_SIZE] = {};
  // Without n the text is copied with its terminator. With n exactly that many bytes are taken,
  // which allows a block that has no terminator at all. Neither may exceed NMEA2K_GPS_NAME_SIZE.
  explicit Description(const char* text, size_t n = 0) {
    std::memcpy(bytes, text, n ? n : std::strlen(text) + 1);
  }
};

// Gives each test a known unit, "Helm" with the id LOCAL, and empty lists. Tests then add sources,
// choose them and compare the lists with the saved settings.
class Sources : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    vSet("SMAC", LOCAL);
    // With no bits set, no kind is still waiting for its first source, so choices come from the
    // tests and not from the settling.
    vSet("SSFB", 0);
    T_ETHERNET_vSaveUnitName("Helm", P_NORMAL, "SUN");
    T_ETHERNET_vClearNetSources();
  }
  // The lists are kept outside the database, so they are emptied here as well, or entries could
  // reach the next test.
  void TearDown() override {
    T_ETHERNET_vClearNetSources();
    PelvarDatabaseTest::TearDown();
  }
  // The water-temperature task with both of this unit's sensors reading.
  static void vBothTemperatureSensors() {
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    const FOURCHARID inputs[] = {FCID("AD02"), FCID("AD00")};
    for (FOURCHARID id : inputs) H_DATABASE_bUpdateEverythingU32(id, 0, P_NORMAL, D_UNKNOWN, nullptr, 5);
    T_TEMP_vInit();
    // Handles the messages left by the start of the task before readings arrive; the pump after
    // each reading below does the same for that value.
    pelvar_test_pump(M_WTEMP, T_TEMP_vHandleMessage);
    for (FOURCHARID id : inputs) {
      H_DATABASE_bUpdateValueU32(id, 32000, P_NORMAL);
      pelvar_test_pump(M_WTEMP, T_TEMP_vHandleMessage);
    }
    ASSERT_TRUE(T_TEMP_bIsSensorPresent(0));
    ASSERT_TRUE(T_TEMP_bIsSensorPresent(1));
  }
};

}  // namespace

// Upper case comes first because its byte values are lower: 'Z' is 0x5A, 'a' is 0x61. The two
// "Alpha" entries have different ids, so both stay and the one with col3 4 leads.
TEST_F(Sources, NamesAreListedInByteOrderWhateverTheArrival) {
  // Equal names: the larger transducer first. Lower case sorts after upper.
  struct Arrival {
    const char* name;
    U32 id;
    U32 col3;
  };
  std::vector<Arrival> arrivals = {
      {"alpha", 0xA1, 1}, {"Bravo", 0xB1, 1}, {"Zulu", 0xC1, 1}, {"Alpha", 0xD1, 1}, {"Alpha", 0xE1, 4}};
  // std::next_permutation visits every order only when it starts from the lowest one. Sorting and
  // stepping both compare ids, which are unique, so the equal names still count as different
  // arrivals.
  std::sort(arrivals.begin(), arrivals.end(), [](const Arrival& a, const Arrival& b) { return a.id < b.id; });
  int orders = 0;
  do {
    T_ETHERNET_vClearNetSources();
    for (const Arrival& a : arrivals) T_ETHERNET_vAddNetSource(a.name, 3, a.col3, a.col3, a.id, SONAR_SOURCE_2D, FALSE);
    ASSERT_EQ(sList(0), "Alpha/4 Alpha/1 Bravo/1 Zulu/1 alpha/1") << "order " << orders;
    orders++;
  } while (std::next_permutation(arrivals.begin(), arrivals.end(),
                                 [](const Arrival& a, const Arrival& b) { return a.id < b.id; }));
  // Five arrivals have 5! = 120 orders; a smaller count would mean that the loop ended early.
  EXPECT_EQ(orders, 120);
}

// One row is one announcement with the lists it must appear in; a null text means that column is
// not checked. Temperature sources are copied into four lists, one for each temperature tab.
TEST_F(Sources, EachKindGoesToItsListsWithItsTexts) {
  struct Case {
    U32 type;
    U32 col3, col4, id;
    const char* name;
    std::vector<int> lists;  // every list that holds it
    const char* col3Str;
    const char* col4Str;
  } cases[] = {
      {SONAR_SOURCE_2D, 1, 1, 0xA1, "Dock", {0}, nullptr, nullptr},
      {SONAR_SOURCE_2D, 1, 0, 0xA2, "Dock2", {0}, nullptr, "None"},
      {SONAR_SOURCE_PB, 15, 15, 0xA1, "Dock", {1}, nullptr, nullptr},
      {SONAR_SOURCE_FK, 5, 5, 0xA3, "Side", {1}, nullptr, nullptr},  // side-imaging beside down-imaging
      {SONAR_SOURCE_360, 16, 0x1000000, 0xA4, "Orbit", {3}, nullptr, nullptr},
      {TEMP_SOURCE, 0, 0, 0xA1, "Dock", {4, 5, 6, 7}, "Transducer", ""},
      {TEMP_SOURCE, 1, 0, 0x10000A1, "Dock", {4, 5, 6, 7}, "Aux. Temperature", ""},
      {GPS_SOURCE, 0, 5, 0xA1, "Dock", {8}, "Ext.", "Fix"},
      {GPS_SOURCE, 1, 1, 0x10000A1, "Dock", {8}, "Int.", nullptr},
  };
  // Everything is added before anything is checked, so the entries also have to stay apart from
  // each other in shared lists.
  for (const Case& c : cases) T_ETHERNET_vAddNetSource(c.name, 3, c.col3, c.col4, c.id, c.type, FALSE);
  EXPECT_EQ(sList(2), "") << "the side-imaging tab's own list stays empty";
  for (const Case& c : cases) {
    for (int l = 0; l < NUM_NETSOURCE_LISTS; l++) {
      NETSOURCE_ITEM* p = pEntry(l, c.name, c.col3);
      const bool bExpected = std::find(c.lists.begin(), c.lists.end(), l) != c.lists.end();
      // Absence is not tested here, because name and col3 can match another row's entry: "Dock"
      // with 1 is a 2D source in list 0, a temperature in lists 4-7 and a GPS in list 8.
      if (!bExpected) continue;
      ASSERT_NE(p, nullptr) << c.name << " type " << c.type << " list " << l;
      EXPECT_EQ(p->eType, c.type);
      EXPECT_FALSE(p->bGrayed);
      if (c.type == TEMP_SOURCE) {
        // List 4 is slot 0 and list 7 is slot 3, so the copy of 0xA1 in list 5 has the id
        // 0x400000A1. The low 30 bits are the id as announced.
        EXPECT_EQ(p->id >> 30, static_cast<U32>(l - 4)) << "the temperature slot in bits 30-31";
        EXPECT_EQ(p->id & 0x3FFFFFFF, c.id);
      } else {
        EXPECT_EQ(p->id, c.id);
      }
      if (c.col3Str) {
        EXPECT_STREQ(p->col3Str, c.col3Str) << c.name;
      }
      if (c.col4Str) {
        EXPECT_STREQ(p->col4Str, c.col4Str) << c.name;
      }
      EXPECT_LE(std::strlen(p->col3Str), 20u);
    }
  }
  // Tabs follow the number of sources, not the number of lists: four lists are filled, yet just
  // tabs 4 and 5 are active.
  EXPECT_EQ(T_ETHERNET_nTempTabCount(), 2) << "two temperature sources: two tabs";
  EXPECT_EQ(u32Setting("ITMC"), 2u);
  for (int tab : {0, 1, 3, 4, 5, 8, 9}) EXPECT_TRUE(T_ETHERNET_bTabActive(tab)) << tab;
  for (int tab : {2, 6, 7}) EXPECT_FALSE(T_ETHERNET_bTabActive(tab)) << tab;
}

TEST_F(Sources, AnotherTransducerOfTheSameUnitReplacesItsEntryInPlace) {
  // The first letter's code serves as the id: 'A' is 0x41, 'B' 0x42, 'C' 0x43.
  for (const char* name : {"Alpha", "Bravo", "Charlie"}) T_ETHERNET_vAddNetSource(name, 3, 1, 1, name[0], 0, FALSE);
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, pEntry(0, "Bravo"), TRUE));
  // Kept to show that the replacement reuses the same entry. Code that holds a pointer to it, such
  // as the current choice, stays valid.
  NETSOURCE_ITEM* before = pEntry(0, "Bravo");
  // Bits 24-31 of the id do not count.
  T_ETHERNET_vAddNetSource("Bravo", 3, 4, 4, 0x7F000000 | 'B', 0, FALSE);
  EXPECT_EQ(sList(0), "Alpha/1 Bravo/4* Charlie/1") << "same place, still chosen, one entry";
  EXPECT_EQ(pEntry(0, "Bravo"), before);
  // "S0NS" holds the model in bits 24-31, col3 in 16-23, col4 in 8-15 and the kind in the lowest
  // byte; the shift picks out col3.
  EXPECT_EQ(u32Setting("S0NS") >> 16 & 0xFF, 4u) << "the chosen entry saved again with its new transducer";
  // The same announcement again is a duplicate; a renamed unit replaces too.
  T_ETHERNET_vAddNetSource("Bravo", 3, 4, 4, 'B', 0, FALSE);
  EXPECT_EQ(sList(0), "Alpha/1 Bravo/4* Charlie/1");
  // The unit is recognised by its id, not by its name, so the new name takes over the place and
  // the choice of the old one.
  T_ETHERNET_vAddNetSource("Bravissimo", 3, 4, 4, 'B', 0, FALSE);
  EXPECT_EQ(sList(0), "Alpha/1 Bravissimo/4* Charlie/1");
}

TEST_F(Sources, GreyingComparesTwentyFourBitsAndAReturnUngreys) {
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 1, 0x00ABCDEF, SONAR_SOURCE_2D, FALSE);
  T_ETHERNET_vAddNetSource("Dock", 3, 5, 5, 0x00ABCDEF, SONAR_SOURCE_FK, FALSE);
  T_ETHERNET_vAddNetSource("Dock", 3, 0, 0, 0x00ABCDEF, TEMP_SOURCE, FALSE);
  // The rows build on each other. The first two must not grey the 2D entry, so that the third
  // proves it was the id, col3 and kind together that did.
  struct Case {
    U32 id, col3, type;
    int list;
    const char* after;
  } cases[] = {
      {0xFFABCDEF, 2, SONAR_SOURCE_2D, 0, "Dock/1"},   // another transducer: not this entry
      {0xFFABCDEF, 1, SONAR_SOURCE_PB, 0, "Dock/1"},   // another kind
      {0x7FABCDEF, 1, SONAR_SOURCE_2D, 0, "Dock/1~"},  // bits 24-31 differ only
      {0x01ABCDEF, 5, SONAR_SOURCE_PB, 1, "Dock/5~"},  // either imaging kind on the advanced list
      {0xC0ABCDEF, 0, TEMP_SOURCE, 7, "Dock/0~"},
  };
  for (const Case& c : cases) {
    T_ETHERNET_vDeleteNetSource(c.id, c.col3, c.type);
    EXPECT_EQ(sList(c.list), c.after) << std::hex << c.id << " " << c.type;
  }
  // A single deletion with slot 3 in its top bits greyed the copies in the other lists too, as the
  // slot does not count in the comparison.
  EXPECT_EQ(sList(4), "Dock/0~") << "every temperature list";
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 1, 0x00ABCDEF, SONAR_SOURCE_2D, FALSE);
  EXPECT_EQ(sList(0), "Dock/1") << "announced again: available";
  // "SNT3" belongs to the third temperature tab, which is list 6.
  T_ETHERNET_vNetsourceConnected(FCID("SNT3"), 0x00ABCDEF);
  EXPECT_EQ(sList(6), "Dock/0");
  EXPECT_EQ(sList(4), "Dock/0~") << "only the list of the item named";
}

TEST_F(Sources, Nmea2kGpsEntriesAreCheckedAndMatchedByTheirDescription) {
  // Three lines: the second becomes the model text and the third the name. Both line feeds and a
  // terminator inside the 64 bytes are required.
  const Description good("GPS2000\nGPS-200\n1234567890 Helm");
  // Refusals are reported on standard output, so it is captured to count them. The capture must be
  // ended before the test goes on.
  testing::internal::CaptureStdout();
  struct Bad {
    Description d;
    U32 col3;
  } bads[] = {
      {Description("GPS2000\nGPS-200 without a second line feed"), 7},
      {Description("no line feed at all"), 7},
      // Both line feeds, but no terminator inside the 64 bytes.
      {Description("GPS\nX\n0123456789012345678901234567890123456789012345678901234567", 64), 7},
      {good, 0},  // col3 0: refused without a word
  };
  // All four are refused, but just the three broken texts are reported: the last has a good text
  // and fails by its col3 of 0, which is why the count below is 3.
  for (const Bad& b : bads) T_ETHERNET_vAddNetSource(b.d.bytes, 255, b.col3, 2, 0, GPS_SOURCE, TRUE);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(sList(8), "");
  size_t n = 0;
  for (size_t at = log.find("Wrong source: "); at != std::string::npos; at = log.find("Wrong source: ", at + 1)) n++;
  EXPECT_EQ(n, 3u) << log;

  T_ETHERNET_vAddNetSource(good.bytes, 255, 7, 2, 0, GPS_SOURCE, TRUE);
  NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(8, 0);
  ASSERT_NE(p, nullptr);
  // The third line, "1234567890 Helm", is cut after twelve characters.
  EXPECT_STREQ(p->sourceName, "1234567890 H") << "twelve characters";
  EXPECT_STREQ(p->modelStr, "GPS-200");
  EXPECT_STREQ(p->col3Str, "NMEA2K");
  EXPECT_STREQ(p->col4Str, "Fix");
  EXPECT_EQ(p->eModel, 255u);
  // The 7 that was passed in is not kept; col3 becomes 255 like the model.
  EXPECT_EQ(p->eCol3Val, 255u);
  EXPECT_EQ(p->eCol4Val, 2u);
  // These devices have no hardware address to take an id from. They get a counted one with 0xFF in
  // bits 8-15, for example 0xFF05.
  EXPECT_EQ(p->id & 0xFF00, 0xFF00u);
  const U32 id = p->id;
  // Announced again (the gateway restarted): one entry, refreshed, its id kept.
  T_ETHERNET_vHandleNMEA2kNetSourceStatus(FALSE, 255);
  EXPECT_TRUE(p->bGrayed);
  for (int i = 0; i < 3; i++) T_ETHERNET_vAddNetSource(good.bytes, 255, 7, 3, 0, GPS_SOURCE, TRUE);
  EXPECT_EQ(T_ETHERNET_nNetSourceCount(8), 1);
  EXPECT_EQ(p->id, id);
  EXPECT_EQ(p->eCol4Val, 3u);
  EXPECT_FALSE(p->bGrayed);
  // Another device gets the next id.
  T_ETHERNET_vAddNetSource(Description("GPS2000\nGPS-200\n55").bytes, 255, 7, 4, 0, GPS_SOURCE, TRUE);
  ASSERT_EQ(T_ETHERNET_nNetSourceCount(8), 2);
  // The count is the lowest byte alone and wraps round: after 0xFFFF comes 0xFF00. "55" sorts
  // behind "1234567890 H", hence index 1.
  EXPECT_EQ(T_ETHERNET_pGetNetSource(8, 1)->id, ((id + 1) & 0xFF) | 0xFF00);
}

TEST_F(Sources, TheSavedNmea2kGpsIsChosenWhenItIsAnnounced) {
  Description d("GPS2000\nGPS-200\n42");
  // Stores the description as the saved choice. Its entry does not exist yet, so the selection has
  // to happen inside the later announcement.
  T_ETHERNET_vHandleNMEA2kGPSName(TRUE, d.bytes);
  H_DATABASE_bUpdateValueBoolean(FCID("SGPD"), TRUE, P_NORMAL);
  // Same maker and model but another name line; it must be listed without being taken for the
  // saved one.
  T_ETHERNET_vAddNetSource(Description("GPS2000\nGPS-200\n41").bytes, 255, 7, 1, 0, GPS_SOURCE, TRUE);
  T_ETHERNET_vAddNetSource(d.bytes, 255, 7, 2, 0, GPS_SOURCE, TRUE);
  EXPECT_EQ(sList(8), "41/255 42/255*");
  EXPECT_EQ(u32Setting("SGPP"), static_cast<U32>(P_NMEA2K_GPS));
  EXPECT_EQ(u32Setting("SGPD"), 1u);
}

// Choosing writes several items together: the source's id, its packed description, the transducer
// and the ping mask. Clearing has to put all of them back, and must not touch those of other tabs.
TEST_F(Sources, ChoosingSavesTheChoiceAndPickingItAgainClearsIt) {
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 1, 0x00ABCDEF, SONAR_SOURCE_2D, FALSE);
  T_ETHERNET_vAddNetSource("Dock", 3, 15, 15, 0x00ABCDEF, SONAR_SOURCE_PB, FALSE);
  T_ETHERNET_vAddNetSource("Dock", 3, 5, 5, 0x00ABCDEF, SONAR_SOURCE_FK, FALSE);
  vSet("ENPM", 0);

  // Side-imaging on tab 1: the tab turns side-imaging, "SNFK" saved, "SNPB" -1.
  vSet("SNPB", 0x1234);
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(1, pEntry(1, "Dock", 5), TRUE));
  EXPECT_EQ(T_ETHERNET_u32TabKind(1), static_cast<U32>(SONAR_SOURCE_FK));
  EXPECT_EQ(u32Setting("SNFK"), 0x00ABCDEFu);
  EXPECT_EQ(u32Setting("SNPB"), NONE);
  // The packed form is model 3, col3 5, col4 5 and the kind, that is 0x030505 in the upper three
  // bytes.
  EXPECT_EQ(u32Setting("S2NS"), 3u << 24 | 5u << 16 | 5u << 8 | SONAR_SOURCE_FK);
  EXPECT_EQ(u32Setting("YST3"), 5u);
  EXPECT_EQ(u32Setting("YST2"), 0u);
  char name[13];
  T_ETHERNET_vGetUnitName(name, "SSD");
  EXPECT_STREQ(name, "Dock");

  // 2D of another unit: the network sonar; picked again by the user: cleared.
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, pEntry(0, "Dock"), TRUE));
  EXPECT_EQ(u32Setting("SN2D"), 0x00ABCDEFu);
  EXPECT_EQ(u32Setting("S0NS"), 3u << 24 | 1u << 16 | 1u << 8 | SONAR_SOURCE_2D);
  EXPECT_EQ(u32Setting("YST1"), 1u);
  // Bit 0 stands for 2D and bit 2 for side-imaging, so 5 must become 4 when the 2D source is
  // cleared.
  vSet("ENPM", 1 | 4);  // the 2D and side-imaging connections made
  // The last argument says whether the user made the pick. Without the user, a repeated pick
  // changes nothing and returns FALSE; with the user, the next line clears the choice.
  EXPECT_FALSE(T_ETHERNET_bSelectNetSource(0, pEntry(0, "Dock"), FALSE)) << "chosen already: nothing to do";
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, pEntry(0, "Dock"), TRUE));
  EXPECT_EQ(u32Setting("SN2D"), NONE);
  EXPECT_EQ(u32Setting("S0NS"), NONE);
  EXPECT_EQ(u32Setting("ENPM"), 4u) << "the 2D bit leaves the ping mask";
  EXPECT_EQ(u32Setting("YST1"), 0u);
  // The tab must forget its choice as well as the saved items, so both places are checked.
  EXPECT_EQ(T_ETHERNET_u32SelectedValue(0), NONE);
  EXPECT_EQ(sList(0), "Dock/1");
  EXPECT_FALSE(T_ETHERNET_bSelectNetSource(0, nullptr, TRUE));
  // The entry has to belong to the list it is chosen in. A null entry and a list index outside the
  // range are refused in the same way.
  EXPECT_FALSE(T_ETHERNET_bSelectNetSource(3, pEntry(0, "Dock"), TRUE)) << "an entry of another list";
  EXPECT_FALSE(T_ETHERNET_bSelectNetSource(11, pEntry(0, "Dock"), TRUE));
}

TEST_F(Sources, AGreyedSonarOfAnotherUnitIsSavedWithoutASwitch) {
  vSet("ENPM", 0);
  // A value that could not come from this source, so the 0 expected below has to be written by the
  // choice.
  vSet("YST1", 9);
  // The last argument adds the entry already greyed.
  T_ETHERNET_vAddNetSource("Away", 3, 1, 1, 0x00ABCDEF, SONAR_SOURCE_2D, TRUE);
  EXPECT_EQ(sList(0), "Away/1~");
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, pEntry(0, "Away"), TRUE));
  EXPECT_EQ(u32Setting("SN2D"), 0x00ABCDEFu);
  EXPECT_EQ(u32Setting("YST1"), 0u);
  EXPECT_EQ(u32Setting("ENPM"), 0u) << "no switch to a source that is away";
}

// This unit's own announcement still names the transducer connected before
// "Connected Transducer" was changed: its own entry chosen, the 2D sonar is
// the transducer connected now.
TEST_F(Sources, ChoosingThisUnitsOwnSonarNamesTheTransducerConnectedNow) {
  vSet("ENPM", 0);
  vSet("SSTS", 9);
  T_ETHERNET_vAddNetSource("Helm", 0, 10, 3, LOCAL, SONAR_SOURCE_2D, FALSE);
  T_ETHERNET_vNetsourceConnected(FCID("SN2D"), LOCAL);  // its sonar pings
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, pEntry(0, "Helm"), TRUE));
  EXPECT_EQ(u32Setting("YST1"), 9u);
}

TEST_F(Sources, TemperatureTabsChooseIndependently) {
  T_ETHERNET_vAddNetSource("Dock", 3, 0, 0, 0x00ABCDEF, TEMP_SOURCE, FALSE);
  T_ETHERNET_vAddNetSource("Bow", 3, 1, 0, 0x01BBBBBB, TEMP_SOURCE, FALSE);
  // Toggling chooses an entry, and on one that is chosen already it clears it.
  ASSERT_TRUE(T_ETHERNET_bToggleNetSource(5, pEntry(5, "Dock")));
  EXPECT_EQ(sList(5), "Bow/1 Dock/0*");
  EXPECT_EQ(sList(4), "Bow/1 Dock/0") << "tab 4 keeps its own choice";
  // List 5 is slot 1, so 0x40000000 is added to 0x00ABCDEF. "SNT1" below has slot 0 and keeps the
  // plain id.
  EXPECT_EQ(u32Setting("SNT2"), 0x40ABCDEFu);
  EXPECT_EQ(u32Setting("ST2D") & 0xFF, static_cast<U32>(TEMP_SOURCE));
  ASSERT_TRUE(T_ETHERNET_bToggleNetSource(4, pEntry(4, "Dock")));
  EXPECT_EQ(u32Setting("SNT1"), 0x00ABCDEFu);
  ASSERT_TRUE(T_ETHERNET_bToggleNetSource(5, pEntry(5, "Dock")));
  EXPECT_EQ(sList(5), "Bow/1 Dock/0");
  EXPECT_EQ(u32Setting("SNT2"), NONE);
  EXPECT_EQ(sList(4), "Bow/1 Dock/0*") << "clearing tab 5 leaves tab 4";
  EXPECT_EQ(u32Setting("SNT1"), 0x00ABCDEFu);
}

// Both sensors appear on both tabs, and the tabs differ in which one is chosen. "Helm/1" stands
// first because equal names are ordered with the larger col3 in front.
TEST_F(Sources, ThisUnitsSensorsGoToTheFirstTwoTemperatureTabs) {
  vBothTemperatureSensors();
  T_ETHERNET_vSetupLocalTempSources();
  EXPECT_EQ(T_ETHERNET_nTempTabCount(), 2);
  EXPECT_EQ(sList(4), "Helm/1 Helm/0*") << "the transducer sensor on the first tab";
  EXPECT_EQ(sList(5), "Helm/1* Helm/0") << "the auxiliary sensor on the second";
  EXPECT_EQ(u32Setting("SNT1"), LOCAL);
  // Slot 1 gives 0x40000000, the auxiliary sensor 0x01000000 and the unit 0x000102, together
  // 0x41000102.
  EXPECT_EQ(u32Setting("SNT2"), 0x41000000u | LOCAL);
}

// "GPSE" says that an external GPS is present, "GPSI" an internal one. The internal one has 1 in
// the top byte of its id. With both present, the external one is taken and the internal one stays
// listed.
TEST_F(Sources, ThisUnitsGpsIsTheDefaultGps) {
  struct Case {
    U32 gpse, gpsi;
    const char* list;
    U32 sngp, sgpp;
  } cases[] = {
      {0, 1, "Helm/1*", 0x1000000 | LOCAL, P_INTERNAL_GPS},
      {1, 0, "Helm/0*", LOCAL, P_EXTERNAL_GPS},
      {1, 1, "Helm/1 Helm/0*", LOCAL, P_EXTERNAL_GPS},
  };
  for (const Case& c : cases) {
    T_ETHERNET_vClearNetSources();
    // Removes the choice of the case before, so that the default is worked out afresh.
    vSet("SNGP", NONE);
    vSet("GPSE", c.gpse);
    vSet("GPSI", c.gpsi);
    T_ETHERNET_vSetupLocalGPSSources();
    T_ETHERNET_vSetDefaultGPS();
    EXPECT_EQ(sList(8), c.list);
    EXPECT_EQ(u32Setting("SNGP"), c.sngp);
    EXPECT_EQ(u32Setting("SGPP"), c.sgpp);
    EXPECT_EQ(u32Setting("SGPD"), 0u);
  }
  // Another unit's GPS chosen by the directory: the network priority.
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 5, 0x01ABCDEF, GPS_SOURCE, FALSE);
  // The id is given without its top byte, and the col3 of 1 picks the matching entry. The saved id
  // is then the entry's full one, 0x01ABCDEF.
  ASSERT_TRUE(T_ETHERNET_bSetNetSource(GPS_SOURCE, 0, 0x00ABCDEF, 1));
  EXPECT_EQ(u32Setting("SNGP"), 0x01ABCDEFu);
  EXPECT_EQ(u32Setting("SGPP"), static_cast<U32>(P_NETWORK_GPS));
  EXPECT_FALSE(T_ETHERNET_bSetNetSource(GPS_SOURCE, 0, 0x00ABCDEF, 0)) << "no external GPS on that unit";
  // Radar and temperature sources are refused by this call, even though a temperature list is
  // named.
  EXPECT_FALSE(T_ETHERNET_bSetNetSource(RADAR_SOURCE, 0, 0x00ABCDEF, 0));
  EXPECT_FALSE(T_ETHERNET_bSetNetSource(TEMP_SOURCE, 4, 0x00ABCDEF, 0));
}

TEST_F(Sources, ASavedChoiceIsRestoredGreyedUntilItsSourceReturns) {
  // Chosen and saved; then the unit restarts: the lists are empty, the
  // settings are kept.
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 1, 0x00ABCDEF, SONAR_SOURCE_2D, FALSE);
  T_ETHERNET_vAddNetSource("Dock", 3, 0, 0, 0x00ABCDEF, TEMP_SOURCE, FALSE);
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, pEntry(0, "Dock"), TRUE));
  ASSERT_TRUE(T_ETHERNET_bToggleNetSource(6, pEntry(6, "Dock")));
  // Marks the unit as one that has been on the network. The two lines that follow play the
  // restart: setting the defaults rebuilds the lists from the saved settings.
  H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), TRUE, P_NORMAL);
  T_ETHERNET_vSetDefaults(FALSE);
  ASSERT_TRUE(T_ETHERNET_bEthernetLinkFound());
  EXPECT_EQ(sList(0), "Dock/1*~");
  EXPECT_EQ(sList(6), "Dock/0*~");
  // The choice was made in list 6, the third temperature tab, so three tabs are needed to reach it
  // although a single source is known.
  EXPECT_EQ(T_ETHERNET_nTempTabCount(), 3) << "the third temperature tab has a saved choice";
  EXPECT_EQ(u32Setting("SN2D"), 0x00ABCDEFu) << "restoring writes the same choice";
  // Announced again: available and still chosen.
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 1, 0x00ABCDEF, SONAR_SOURCE_2D, FALSE);
  EXPECT_EQ(sList(0), "Dock/1*");
  // A factory reset forgets it.
  T_ETHERNET_vSetDefaults(TRUE);
  EXPECT_EQ(sList(0), "");
  EXPECT_EQ(u32Setting("SN2D"), NONE);
}

// 200 announcements with different ids and names, so none replaces another and the limit alone
// keeps the count down.
TEST_F(Sources, AListHoldsAtMostSixtyFourEntries) {
  for (U32 i = 0; i < 200; i++) {
    char name[13];
    std::snprintf(name, sizeof name, "U%03u", static_cast<unsigned>(i));
    T_ETHERNET_vAddNetSource(name, 3, 1, 1, 0x100 + i, SONAR_SOURCE_2D, FALSE);
  }
  EXPECT_EQ(T_ETHERNET_nNetSourceCount(0), static_cast<int>(MAX_NETSOURCE_ENTRIES));
  // Overlong names and model numbers out of range are cut, not overrun.
  T_ETHERNET_vAddNetSource("A name far longer than twelve", 100000, 1, 1, 0x7777, SONAR_SOURCE_360, FALSE);
  NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(3, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->sourceName, "A name far l");
  EXPECT_STREQ(p->modelStr, T_ETHERNET_vGetModelFromEnum(71));
  // Radar sources and unknown kinds have no list, so they must vanish without an entry in the
  // lists checked below.
  T_ETHERNET_vAddNetSource("Radar", 3, 1, 1, 0x7778, RADAR_SOURCE, FALSE);
  T_ETHERNET_vAddNetSource("Odd", 3, 1, 1, 0x7779, 1000, FALSE);
  for (int l = 0; l < NUM_NETSOURCE_LISTS; l++) {
    if (l != 0 && l != 3) {
      EXPECT_EQ(T_ETHERNET_nNetSourceCount(l), 0) << l;
    }
  }
}

// The count covers other units' sources. An id and col3 are given back just when there is exactly
// one, so a dialog can offer it directly; with none or two, the id is NONE.
TEST_F(Sources, CountingAlternativesForTheDialogs) {
  int n = 0;
  BOOLEAN bLocal = TRUE;
  // Start values that differ from the expected results, so an output that is not written shows.
  U32 id = 0, col3 = 9;
  EXPECT_EQ(T_ETHERNET_nGetSourceCount(8, &bLocal, &id, &col3), 0);
  EXPECT_EQ(id, NONE);
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 5, 0x01ABCDEF, GPS_SOURCE, FALSE);
  n = T_ETHERNET_nGetSourceCount(8, &bLocal, &id, &col3);
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(bLocal);
  EXPECT_EQ(id, 0x01ABCDEFu);
  EXPECT_EQ(col3, 1u);
  T_ETHERNET_vAddNetSource("Bow", 3, 0, 5, 0x00BBBBBB, GPS_SOURCE, FALSE);
  EXPECT_EQ(T_ETHERNET_nGetSourceCount(8, &bLocal, &id, &col3), 2);
  EXPECT_EQ(id, NONE);
  // This unit's entry (last by its name here) stops the walk.
  T_ETHERNET_vAddNetSource("", 3, 0, 5, LOCAL, GPS_SOURCE, FALSE);
  // The unit's own source is not counted but reported through bLocal.
  EXPECT_EQ(T_ETHERNET_nGetSourceCount(8, &bLocal, &id, &col3), 2);
  EXPECT_TRUE(bLocal);
  EXPECT_EQ(T_ETHERNET_nGetSourceCount(42, &bLocal, &id, &col3), 0);
}

// Follows announced services from their text form to the list entries. The id comes from the last
// three parts of the MAC address, and the instance "aux" puts 1 into the top byte.
TEST_F(Sources, DirectoryEntriesFeedTheLists) {
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  ASSERT_NE(d, nullptr);
  const char* entries[] = {
      "(service=sonar2DStream),(instance=base),(unitname=Dock),(unitmodel=3),(transducer=1),(transducer-beams=3),"
      "(macaddress=00:11:22:ab:cd:ef)",
      // No beam in common with this unit: not listed.
      "(service=sonar2DStream),(instance=base),(unitname=Bow),(unitmodel=3),(transducer=1),(transducer-beams=0),"
      "(macaddress=00:11:22:bb:bb:bb)",
      // Down-imaging transducer 2 is a side-imaging source.
      "(service=sonarPBStream),(instance=base),(unitname=Dock),(unitmodel=3),(transducer=2),"
      "(transducer-beams=3145728),(macaddress=00:11:22:ab:cd:ef)",
      "(service=gpsStream),(instance=base),(unitname=Dock),(unitmodel=3),(type=0),(fix=5),"
      "(macaddress=00:11:22:ab:cd:ef)",
      "(service=gpsStream),(instance=aux),(unitname=Dock),(unitmodel=3),(type=1),(fix=1),"
      "(macaddress=00:11:22:ab:cd:ef)",
      // No name, a model that is no number, no MAC: listed as unknown, id 0.
      "(service=temperatureStream),(instance=base),(unitmodel=3x),(source=0)",
  };
  // strdup gives the directory a writable copy of its own, since the texts here are literals and
  // must not be changed.
  for (const char* e : entries) ASSERT_TRUE(U_SERVICE_DIRECTORY_bAddElement(d, strdup(e)));
  // TRUE announces the entries as present; the second call with FALSE reports the same directory
  // as gone.
  T_SLP_CLIENT_vUpdateMenus(d, TRUE);
  EXPECT_EQ(sList(0), "Dock/1");
  EXPECT_EQ(sList(1), "Dock/2");
  // The service is named as down-imaging, but its transducer number decides the kind.
  EXPECT_EQ(T_ETHERNET_pGetNetSource(1, 0)->eType, static_cast<U32>(SONAR_SOURCE_FK));
  EXPECT_EQ(sList(8), "Dock/1 Dock/0");
  EXPECT_EQ(T_ETHERNET_pGetNetSource(8, 0)->id, 0x01ABCDEFu) << "the aux instance in the top byte";
  EXPECT_EQ(T_ETHERNET_pGetNetSource(8, 1)->id, 0x00ABCDEFu);
  EXPECT_EQ(sList(4), "Unknown/0");
  // "3x" is not taken as 3: a model has to be a number as a whole, or it becomes 0.
  EXPECT_EQ(T_ETHERNET_pGetNetSource(4, 0)->eModel, 0u);
  // The same entries gone: greyed, not removed.
  T_SLP_CLIENT_vUpdateMenus(d, FALSE);
  EXPECT_EQ(sList(0), "Dock/1~");
  EXPECT_EQ(sList(1), "Dock/2~");
  EXPECT_EQ(sList(8), "Dock/1~ Dock/0~");
  U_SERVICE_DIRECTORY_vFree(d);
}
