// The info task: its defaults and their rank, its start, the palette, the
// beat, and the readout menus as the menu task receives them: sorted
// choices of at most 50, the navigation boxes' merged list, and the
// navigation readouts withdrawn in the NMEA 2000 views.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/db_msg.h"
#include "info_test.h"
#include "system/model.h"
#include "test_menu_support.h"
#include "ui/t_info_format.h"
#include "ui/t_info_texts.h"
#include "ui/u_texts.h"

using namespace info_test;

namespace {

// Fills a text array of NUM_LANGUAGES entries with one string. If NUM_LANGUAGES outgrows the list,
// the entries left over become null pointers without a compile error; if it shrinks below the
// list, the arrays stop compiling.
#define INFO_TEST_ALL(s) {s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s}

void Send(CMD_ID cmd) {
  GENERIC_MESSAGE m{};
  m.Cmd = cmd;
  T_INFO_vHandleMessage(&m);
}

// Stores the value first and then hands the message straight to the handler, so code that reads
// the database and code that reads the message see the same number. No queue lies between, so the
// effects on the info task are there on return. Flags such as "INIP" go through here as S32 values
// too.
void NewData(const char* id, S32 value) {
  H_DATABASE_bUpdateValueS32(Fcid(id), value, P_NORMAL);
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = Fcid(id);
  m.dbValue = DB_VALUE_S32(value);
  m.bValid = TRUE;
  T_INFO_vHandleMessage(&m.Header);
}

// Reads back the four colours from table entry 128 on. The vector is sized before the fetch
// because the fetch writes through its raw pointer.
std::vector<COLOR> InfoPalette() {
  std::vector<COLOR> c(4);
  COLOR_vFetchColorTableSection(128, 4, c.data());
  return c;
}

// Takes the names of language 0, in list order, and stops at u32Count.
std::vector<std::string> Names(const INFO_CHOICE_LIST& l) {
  std::vector<std::string> out;
  for (U32 i = 0; i < l.u32Count; i++) out.push_back(l.apNames[i][0]);
  return out;
}

// The info task with the menu task's store behind "TMNU": its
// registrations are handed to the menu task's handler.
class InfoTask : public InfoTest {
 protected:
  // The order matters: the base fixture comes first, then an empty menu store, then the "TMNU"
  // mailbox so that registrations have somewhere to go, and last the Setup tab in which SetupItems
  // looks for them.
  void SetUp() override {
    InfoTest::SetUp();
    T_MENU_vResetStore();
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // The leading colons pick the global text; plain Setup inside a fixture would find the member
    // of that name in testing::Test.
    menu_test::Tab(::Setup, SETUP_TAB_PRIORITY);
  }
  void TearDown() override {
    T_MENU_vResetStore();
    InfoTest::TearDown();
  }
  // Registrations wait in the menu task's mailbox until this runs, so a test has to pump after
  // each action before it looks at the menus.
  void Pump() { pelvar_test_pump(M_MENU, T_MENU_vHandleMessage); }
  // Finds the tab by the address of its title, not by its wording. A missing tab and a tab without
  // items both give an empty list.
  std::vector<LANG_TEXT> SetupItems() {
    for (const MENU_TAB& t : T_MENU_rState().mainMenuTabs)
      if (t.pTabTitle == ::Setup) return menu_test::Titles(t.items);
    return {};
  }
  // The selector "Readout n" of a readout sub-menu.
  const MENU_ITEM* Selector(LANG_TEXT subMenu, LANG_TEXT title) {
    // A negative slot means that the sub-menu is not registered, and it must not be used as an
    // index. The item returned lies in the menu task's own state, so look it up again after
    // another Pump.
    const S32 slot = T_MENU_s32FindSubMenu(subMenu);
    if (slot < 0) return nullptr;
    return T_MENU_pFindItem(&T_MENU_rState().subMenus[slot].items, title);
  }
};

// Compares text table addresses, so two tables with the same wording count as different.
bool Has(const std::vector<LANG_TEXT>& v, LANG_TEXT t) { return std::find(v.begin(), v.end(), t) != v.end(); }

}  // namespace

TEST_F(InfoTest, DefaultsGiveWayToRestoredSettings) {
  Slot("SC55", FCID("BTAW"));  // restored by the NVRAM task, priority 2
  // FALSE writes the defaults at P_DEFAULT_SETTING, which does not displace the restored "BTAW".
  // "SC55" is therefore missing from the slots checked below.
  T_INFO_vSetDefaultSettings(FALSE);
  EXPECT_EQ((U32)pelvar_test_s32("SC55", 0), FCID("BTAW"));
  const char* slots[] = {"SC50", "SC51", "SC52", "SC53", "SC54", "SC56", "SC57", "SC58", "SC59"};
  const char* values[] = {"BDEP", "QXTE", "BSPD", "BHDG", "QBRG", "BPOS", "BSPD", "BHDG", "BVLT"};
  for (int i = 0; i < 9; i++) {
    DATABASE_ELEMENT e;
    ASSERT_TRUE(H_DATABASE_bFetchElement(Fcid(slots[i]), &e)) << slots[i];
    EXPECT_EQ(e.dbValue.u32Val, Fcid(values[i])) << slots[i];
    EXPECT_EQ(e.ExtraData.DataType, D_FCID);
    EXPECT_EQ(e.ExtraData.u32TimeOut, DB_TIMEOUT_NEVER);
    EXPECT_EQ(e.u32Priority, (U32)P_DEFAULT_SETTING);
  }
  EXPECT_EQ(pelvar_test_s32("SFMT", 0), LARGE_TENTHS);
  // Factory defaults restored: the user's rank, over the restored value.
  Send(CMD_ID_RESET_POS);
  DATABASE_ELEMENT e;
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("SC55"), &e));
  EXPECT_EQ(e.dbValue.u32Val, FCID("BDEP"));
  EXPECT_EQ(e.u32Priority, (U32)P_NORMAL);
}

TEST_F(InfoTest, StartPublishesTheMailboxTheCountdownReadoutAndThePalette) {
  Set("SPAL", PALETTE2);
  T_INFO_vInit();
  EXPECT_EQ(pelvar_test_s32("TINF", 0), M_INFO);
  EXPECT_EQ(InfoPalette(), (std::vector<COLOR>{0x2815, 0x7BFF, 0x8C94, 0xFFFF}));
  DATABASE_ELEMENT e;
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("BTAW"), &e));
  EXPECT_EQ(e.dbValue.u32Val, FCID("ITAW"));
  EXPECT_EQ(e.ExtraData.DataType, D_FCID);
  EXPECT_EQ(e.ExtraData.ppcText, (LANG_TEXT)Timer);
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("ITAW"), &e));
  EXPECT_EQ(e.ExtraData.DataType, D_TIME);
  EXPECT_EQ(e.dbValue.s32Val, 0);

  // Palette changes are followed once the system runs.
  NewData("SPAL", PALETTE3);
  // Still the colours of PALETTE2: the new setting is stored, but the task does not act on it
  // before the run command.
  EXPECT_EQ(InfoPalette(), (std::vector<COLOR>{0x2815, 0x7BFF, 0x8C94, 0xFFFF}));
  Send(CMD_ID_RUN_SYSTEM);
  EXPECT_TRUE(T_INFO_bRunning());
  EXPECT_EQ(InfoPalette(), (std::vector<COLOR>{0x0000, 0x5AF5, 0x424A, 0xFFFF}));  // taken afresh
  NewData("SPAL", PALETTE4);
  EXPECT_EQ(InfoPalette(), (std::vector<COLOR>{0xFFFF, 0xB5B4, 0x424A, 0x0000}));
  NewData("CVEW", SONAR_VIEW_PRIORITY);
  EXPECT_EQ(T_INFO_eCurrentView(), SONAR_VIEW_PRIORITY);
}

TEST_F(InfoTest, TheBeatBlinksTurnsThePropellerAndRedraws) {
  // The semaphore is made pending before each beat, otherwise the done state seen afterwards could
  // be left over from an earlier signal.
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  const BOOLEAN first = T_INFO_bBlinkState();
  std::vector<S32> frames;
  for (int i = 0; i < 4; i++) {
    T_INFO_vBeat();
    frames.push_back(T_INFO_nPropIconId());
    EXPECT_EQ(T_INFO_bBlinkState(), (i % 2 == 0) ? !first : first);
    EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_VIEW_UPDATE), -lsSEMA_DONE);
    L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  }
  // The frame number wraps after 2, so four beats give 1, 2, 0, 1.
  EXPECT_EQ(frames, (std::vector<S32>{1, 2, 0, 1}));
}

TEST_F(InfoTest, AlphaByteChosenByThePalette) {
  // One byte for each palette, the lowest for PALETTE1. With PALETTE2 the second byte counts:
  // (0x00332211 >> 8) & 0xFF = 0x22.
  const U32 vector = 0x00332211;
  for (auto [palette, alpha] : {std::pair{PALETTE1, 0x11}, {PALETTE2, 0x22}, {PALETTE3, 0x33}}) {
    Set("SPAL", palette);
    T_INFO_vSetAlpha(vector);
    EXPECT_EQ(T_INFO_u8Alpha(), alpha) << palette;
  }
}

TEST_F(InfoTest, SelectionTests) {
  EXPECT_FALSE(T_INFO_bFCIDNonZero(FCID("SXXX")));
  Set("SXXX", 0);
  EXPECT_FALSE(T_INFO_bFCIDNonZero(FCID("SXXX")));
  Set("SXXX", 4);
  EXPECT_TRUE(T_INFO_bFCIDNonZero(FCID("SXXX")));
  PutU32("SOLD", D_UNKNOWN, 4, 1);
  // Outlasts the timeout given to "SOLD", so its value of 4 no longer counts although it is not
  // zero.
  usleep(1100 * 1000);
  EXPECT_FALSE(T_INFO_bFCIDNonZero(FCID("SOLD")));

  Slot("SC55", FCID("BDEP"));
  EXPECT_FALSE(T_INFO_bFCIDIsValidSelection(FCID("SC55")));  // names nothing that exists
  Readout("BDEP", "IDEP");
  EXPECT_TRUE(T_INFO_bFCIDIsValidSelection(FCID("SC55")));
  Slot("SC55", 0);
  EXPECT_FALSE(T_INFO_bFCIDIsValidSelection(FCID("SC55")));
  Set("SXXX", FCID("BDEP"));  // not of kind D_FCID
  EXPECT_FALSE(T_INFO_bFCIDIsValidSelection(FCID("SXXX")));
}

TEST_F(InfoTask, MenusOfTheTaskOnceTheSystemRuns) {
  T_INFO_vInit();
  Pump();
  // Initialising alone registers no items in the Setup tab, even after the mailbox has been
  // emptied.
  EXPECT_TRUE(SetupItems().empty());
  Send(CMD_ID_RUN_SYSTEM);
  Pump();
  const std::vector<LANG_TEXT> items = SetupItems();
  for (LANG_TEXT t : {(LANG_TEXT)Digits_Format, (LANG_TEXT)Units_Depth, (LANG_TEXT)Select_Readouts,
                      (LANG_TEXT)Select_Nav_Readouts})
    EXPECT_TRUE(Has(items, t)) << t[0];
  // The readout selectors: the countdown timer is a readout of its own.
  const MENU_ITEM* p = Selector(Select_Readouts, Readout_1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->parameters.selector.FourCharId, FCID("SC55"));
  EXPECT_EQ(p->priority, MENU_PRIORITY_0);
  // "Off" and the "Timer" readout that T_INFO_vInit published; this test adds no others. Names and
  // values run in parallel, so index 1 is "Timer" in one array and "BTAW" in the other.
  ASSERT_EQ(p->parameters.selector.numberSelections, 2u);
  EXPECT_STREQ(p->parameters.selector.pSelectionList[0][0], "Off");
  EXPECT_STREQ(p->parameters.selector.pSelectionList[1][0], "Timer");
  EXPECT_EQ(p->parameters.selector.pSelectionValueArray[1], FCID("BTAW"));
  p = Selector(Select_Nav_Readouts, Readout_5);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->parameters.selector.FourCharId, FCID("SC54"));

  // Depth units: metres only outside the domestic model.
  for (auto [model, choices] : {std::pair{MODEL_CODE_INTERNATIONAL, 3u}, {MODEL_CODE_DOMESTIC, 2u}}) {
    Set("SMDL", model);
    T_INFO_vCreateMenus();
    Pump();
    // Looked up afresh for each model, as the rebuild may have replaced the item.
    const MENU_ITEM* pUnits = nullptr;
    for (const MENU_TAB& t : T_MENU_rState().mainMenuTabs)
      if (t.pTabTitle == ::Setup) pUnits = T_MENU_pFindItem(&t.items, Units_Depth);
    ASSERT_NE(pUnits, nullptr);
    ASSERT_EQ(pUnits->parameters.selector.numberSelections, choices) << model;
    // Feet is the last choice but one in both models: index 1 of three, index 0 of two.
    EXPECT_EQ(pUnits->parameters.selector.pSelectionValueArray[choices - 2], (U32)U_FEET) << model;
  }
}

TEST_F(InfoTask, ReadoutChoicesSortedAndMerged) {
  // Static, because the database and the choice lists refer to these tables by pointer and read
  // them after registration.
  static const char* const Water[NUM_LANGUAGES] = INFO_TEST_ALL("Water Temperature");
  static const char* const Water2[NUM_LANGUAGES] = INFO_TEST_ALL("Water Temp 2");
  static const char* const Bearing[NUM_LANGUAGES] = INFO_TEST_ALL("Bearing");
  static const char* const Depth[NUM_LANGUAGES] = INFO_TEST_ALL("Depth");
  static const char* const Alpha[NUM_LANGUAGES] = INFO_TEST_ALL("Aaa");
  Readout("BWTR", "ITMP", Water);
  Readout("BWT2", "ITMS", Water2);
  Readout("BDEP", "IDEP", Depth);
  Readout("QBRG", "IBRG", Bearing);
  Readout("QDEP", "IDEP", Depth);
  Readout("QAAA", "IAAA", Alpha);
  Readout("BNON", "IDEP");  // no name: no choice
  T_INFO_vInit();
  Send(CMD_ID_RUN_SYSTEM);
  // Sorted by the first 10 characters ("Water Temp" equal: found order kept
  // after each other), "Off" among them.
  const std::vector<std::string> b = Names(*T_INFO_pReadoutChoices(FALSE));
  // Four named readouts, counting "Timer", and "Off". The Q readouts stay out of this list, and so
  // does the nameless "BNON".
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[0], "Depth");
  EXPECT_EQ(b[1], "Off");
  EXPECT_EQ(b[2], "Timer");
  // Compared as a set, so either order of the two passes.
  EXPECT_EQ(std::set<std::string>(b.begin() + 3, b.end()), (std::set<std::string>{"Water Temperature", "Water Temp 2"}));
  // The navigation list: Q's own, with B's put in, the same readout once.
  const INFO_CHOICE_LIST& m = *T_INFO_pReadoutChoices(TRUE);
  const std::vector<std::string> n = Names(m);
  // Three Q readouts and the five entries of the other list. "QDEP" and "BDEP" share the name
  // "Depth" but are different readouts, so both stay.
  ASSERT_EQ(n.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(n.begin(), n.begin() + 6),
            (std::vector<std::string>{"Aaa", "Bearing", "Depth", "Depth", "Off", "Timer"}));
  EXPECT_EQ(m.au32Values[2] == FCID("BDEP") || m.au32Values[3] == FCID("BDEP"), true);
  // Both lists offer "Off" with the value 0; the merged one must hold it once.
  int offs = 0;
  for (U32 i = 0; i < m.u32Count; i++) offs += m.au32Values[i] == 0;
  EXPECT_EQ(offs, 1);
}

TEST_F(InfoTask, AtMostFiftyChoices) {
  static const char* const Name[NUM_LANGUAGES] = INFO_TEST_ALL("Readout");
  char id[5] = "B000";
  for (int i = 0; i < 51; i++) {
    // Writes the number into the last two places: 37 gives "B037".
    id[2] = (char)('0' + i / 10);
    id[3] = (char)('0' + i % 10);
    Readout(id, "IDEP", Name);
  }
  T_INFO_vInit();  // adds "Timer"
  Send(CMD_ID_RUN_SYSTEM);
  const INFO_CHOICE_LIST& b = *T_INFO_pReadoutChoices(FALSE);
  // 51 readouts, "Timer" and "Off" make 53 candidates, three more than fit. "Off" must survive the
  // cut, or a box could no longer be emptied from the menu.
  ASSERT_EQ(b.u32Count, 50u);
  EXPECT_STREQ(b.apNames[0][0], "Off");
  for (U32 i = 1; i < 50; i++) EXPECT_STRNE(b.apNames[i][0], "Off");
  Pump();
  const MENU_ITEM* p = Selector(Select_Readouts, Readout_3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->parameters.selector.numberSelections, 50u);
}

TEST_F(InfoTask, NavigationReadoutsWithdrawnInTheNmea2kViews) {
  T_INFO_vInit();
  Send(CMD_ID_RUN_SYSTEM);
  Pump();
  ASSERT_TRUE(Has(SetupItems(), Select_Nav_Readouts));
  NewData("CVEW", NMEA2K_GAGUE_VIEW);
  // The view change needs a rebuild after it for the item to be withdrawn, so the test asks for
  // one.
  T_INFO_vReadoutsChanged();
  Pump();
  EXPECT_FALSE(Has(SetupItems(), Select_Nav_Readouts));
  EXPECT_TRUE(Has(SetupItems(), Select_Readouts));
  // Another rebuild in the view changes nothing; leaving it brings it back
  // at the next rebuild.
  T_INFO_vReadoutsChanged();
  Pump();
  EXPECT_FALSE(Has(SetupItems(), Select_Nav_Readouts));
  NewData("CVEW", SONAR_VIEW_PRIORITY);
  Pump();
  EXPECT_FALSE(Has(SetupItems(), Select_Nav_Readouts));
  // A change of "INIP" makes the running task rebuild its menus, which the view change above did
  // not.
  NewData("INIP", TRUE);
  Pump();
  EXPECT_TRUE(Has(SetupItems(), Select_Nav_Readouts));
  ASSERT_NE(Selector(Select_Nav_Readouts, Readout_1), nullptr);
}

TEST_F(InfoTask, DataChangesBeforeTheSystemRunsAreIgnored) {
  T_INFO_vInit();
  // The same message rebuilds the menus once the system runs; here both it and the direct call
  // must register nothing.
  NewData("INIP", TRUE);
  T_INFO_vReadoutsChanged();
  Pump();
  EXPECT_TRUE(SetupItems().empty());
  EXPECT_FALSE(T_INFO_bRunning());
}
