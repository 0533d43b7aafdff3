// The gauge controller's menus as the menu task receives them: the readout
// slot selectors and value items of the four gauge views, the offsets loaded
// at start, the "NMEA2K Sources" items built from the gateway's source texts,
// the pressure and volume unit selectors, the Views menu, and the menu
// task's directory item written by both the readout object and the task.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "nmea/gauge_view.h"
#include "nmea/gui.h"
#include "nmea/gui_readout.h"
#include "nmea/gui_sources.h"
#include "nmea/gui_viewmenu.h"
#include "nmea/nmea2k_data.h"
#include "nmea/nmea2k_source.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/model.h"
#include "system/t_startup_texts.h"
#include "ui/test_menu_support.h"
#include "ui/u_texts.h"

namespace {

U32 s_now = 1000;
U32 Now(void) { return s_now; }

class GaugeMenus : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_MENU_vResetStore();
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    menu_test::Tab(::Setup, SETUP_TAB_PRIORITY);
    menu_test::Tab(Startup_Accessories, ACCESSORY_TAB_PRIORITY);
    NMEA2kSource_vSetClock(Now);
    NMEA2kSource_bInit();
    CNMEA2kData::pGetInstance()->vInitiaze();
  }
  void TearDown() override {
    Pump();
    T_MENU_vResetStore();
    NMEA2kSource_vSetClock(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  void Pump() { pelvar_test_pump(M_MENU, T_MENU_vHandleMessage); }
  bool MenuMailEmpty() {
    RTXCMSG* p = L_MBOX_Receive(M_MENU);
    if (p == nullptr) return true;
    H_MEMORY_vDumpMail(p);
    return false;
  }
  static std::vector<const MENU_ITEM*> Items(LANG_TEXT subMenu) {
    std::vector<const MENU_ITEM*> v;
    const S32 slot = T_MENU_s32FindSubMenu(subMenu);
    if (slot < 0) return v;
    for (const MENU_ITEM* p = T_MENU_rState().subMenus[slot].items.pFirstItem; p != nullptr; p = p->pNextMenu)
      v.push_back(p);
    return v;
  }
  static std::vector<LANG_TEXT> TabItems(LANG_TEXT tab) {
    for (const MENU_TAB& t : T_MENU_rState().mainMenuTabs)
      if (t.pTabTitle == tab) return menu_test::Titles(t.items);
    return {};
  }
  static bool Has(const std::vector<LANG_TEXT>& v, LANG_TEXT t) {
    return std::find(v.begin(), v.end(), t) != v.end();
  }
  void ShowView(S32 layer) {
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), layer, P_NORMAL);
    GUI_vUpdateReadoutMenuItems();
    Pump();
  }
  // The data ids offered in the eight group sub-menus now.
  std::set<U32> Offered() {
    std::set<U32> ids;
    for (U32 g = 0; g < READOUT_GROUPS; g++) {
      LANG_TEXT pGroup = nullptr;
      // The group texts are the readout object's; reach them through a slot
      // whose group item holds g.
      H_DATABASE_bUpdateValueU32(FCID("SR01"), g, P_NORMAL);
      GUI_vResetReadoutSubMenuStatus();
      GUI_pGetCurrentItemName(0, &pGroup);
      GUI_vResetReadoutSubMenuStatus();
      for (const MENU_ITEM* p : Items(pGroup))
        if (p->control == M_CHECK_LIST) ids.insert(p->parameters.checkList.context);
    }
    return ids;
  }
};

U32 Bits(float f) {
  U32 u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

// ---- Readout slot menus ---------------------------------------------------------------

TEST_F(GaugeMenus, SelectReadoutsHoldsTheSlotsOfEachGaugeViewAndRebuildsOnlyOnAChange) {
  struct Case {
    S32 layer;
    size_t selectors;
  };
  const Case cases[] = {{NMEA2K_DATA_VIEW, 16},
                        {NMEA2K_GAGUE_VIEW, 13},
                        {NMEA2K_ENGINE_VIEW, 7},
                        {NMEA2K_ONEENGINE_VIEW, 7},
                        {NMEA2K_DATA_VIEW, 16},
                        {CHART_VIEW_PRIORITY, 0}};
  for (const Case& c : cases) {
    ShowView(c.layer);
    size_t n = 0;
    for (const MENU_ITEM* p : Items(Select_Readouts)) {
      if (p->control != M_SELECTION_BOX) continue;
      n++;
      EXPECT_EQ(p->parameters.selector.numberSelections, 8u) << c.layer;
      EXPECT_EQ(p->priority, MENU_PRIORITY_0 + (S32)(n - 1)) << c.layer;
    }
    EXPECT_EQ(n, c.selectors) << c.layer;
    if (c.selectors != 0) {
      EXPECT_TRUE(Has(TabItems(::Setup), Select_Readouts));
    }
  }
  // The same view again: nothing is sent to the menu task.
  ShowView(NMEA2K_GAGUE_VIEW);
  const U32 u32Rebuilds = CReadout::pGetInstance()->u32Rebuilds();
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), NMEA2K_GAGUE_VIEW, P_NORMAL);
  GUI_vUpdateReadoutMenuItems();
  EXPECT_TRUE(MenuMailEmpty());
  EXPECT_EQ(CReadout::pGetInstance()->u32Rebuilds(), u32Rebuilds);
}

TEST_F(GaugeMenus, EachDialGaugeSlotOffersOnlyTheValuesItsMaskAllows) {
  ShowView(NMEA2K_GAGUE_VIEW);
  CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
  for (U32 slot = 0; slot < 13; slot++) {
    GUI_vResetReadoutSubMenuStatus();
    GUI_vRegisterReadoutSubMenuItems(slot);
    Pump();
    const std::set<U32> ids = Offered();
    ASSERT_FALSE(ids.empty()) << slot;
    for (U32 id : ids) {
      U64 mask = 0;
      ASSERT_TRUE(pDict->bGetViewMaskValue(id, &mask)) << id;
      if (slot < 6) {
        EXPECT_EQ(mask, NMEA2K_SLOTS_ANY) << "slot " << slot << " id " << id;
      } else if (slot < 8) {
        EXPECT_EQ(mask, NMEA2K_SLOTS_ANGLE) << "slot " << slot << " id " << id;
      }
    }
    // The speed takes a dial, the heading a compass card, the depth only a
    // digital readout.
    const bool bSpeed = ids.count(DI_SPEED_THROUGH_WATER) != 0, bHeading = ids.count(DI_HEADING_TRUE) != 0;
    const bool bDepth = ids.count(DI_DEPTH) != 0;
    const bool bWanted = slot < 6 ? (bSpeed && !bHeading && !bDepth)
                         : slot < 8 ? (!bSpeed && bHeading && !bDepth)
                                    : (bSpeed && bHeading && bDepth);
    EXPECT_TRUE(bWanted) << "slot " << slot << ": speed " << bSpeed << " heading " << bHeading << " depth " << bDepth;
  }
}

TEST_F(GaugeMenus, ASlotsGroupFollowsItsValueAndOpensThatGroup) {
  struct Case {
    U32 id;
    U32 group;
  };
  const Case cases[] = {{DI_ENGINE_HOURS1, 6}, {DI_ENGINE_HOURS, 5},      {DI_DEPTH, 2},
                        {DI_TRUE_WIND_ANGLE, 7}, {DI_SEA_TEMPERATURE, 4}, {DI_SPEED_THROUGH_WATER, 1},
                        {DI_TRIM_TABS_POSITION, 3}, {DI_UTC_TIME, 0}};
  for (const Case& c : cases) EXPECT_EQ(CReadout::u32GroupOf(c.id), c.group) << c.id;

  H_DATABASE_bUpdateValueU32(FCID("SR02"), DI_ENGINE_HOURS1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SR04"), DI_DEPTH, P_NORMAL);
  ShowView(NMEA2K_GAGUE_VIEW);
  EXPECT_EQ(pelvar_test_s32("SR01", -1), 6);
  EXPECT_EQ(pelvar_test_s32("SR03", -1), 2);

  // Opening slot 1 opens its group; checking a value writes the slot.
  LANG_TEXT pGroup = nullptr;
  GUI_pGetCurrentItemName(1, &pGroup);
  ASSERT_NE(pGroup, nullptr);
  EXPECT_STREQ(pGroup[0], "Depth");
  EXPECT_TRUE(GUI_vGetReadoutSubMenuStatus());
  EXPECT_TRUE(GUI_bIsReadoutDataSourceSelected(DI_DEPTH));
  EXPECT_TRUE(GUI_bSelectReadoutDataSource(DI_SPEED_THROUGH_WATER));
  EXPECT_EQ(pelvar_test_s32("SR04", -1), DI_SPEED_THROUGH_WATER);
  EXPECT_FALSE(GUI_bIsReadoutDataSourceSelected(DI_DEPTH));
  // A group item above 7 and a row past the view's slots open nothing.
  GUI_vResetReadoutSubMenuStatus();
  H_DATABASE_bUpdateValueU32(FCID("SR05"), 9, P_NORMAL);
  GUI_pGetCurrentItemName(2, &pGroup);
  EXPECT_EQ(pGroup, nullptr);
  GUI_pGetCurrentItemName(13, &pGroup);
  EXPECT_EQ(pGroup, nullptr);
  EXPECT_FALSE(GUI_vGetReadoutSubMenuStatus());
}

TEST_F(GaugeMenus, TheReadoutObjectAndTheMenuTaskShareTheDirectoryItemInEitherOrder) {
  for (int order = 0; order < 2; order++) {
    H_DATABASE_vInit();
    if (order == 0) {
      CReadout::pGetInstance();
      T_MENU_vStart();
    } else {
      T_MENU_vStart();
      CReadout::pGetInstance()->UpdateMenuItems();
    }
    // Reaching here is the menu task carrying on: a second owner resets.
    EXPECT_EQ(pelvar_test_s32("TMNU", 0), M_MENU) << order;
    EXPECT_EQ(pelvar_test_read(m_dir + "/FATAL.LOG").find("Somebody else"), std::string::npos) << order;
    Pump();
  }
}

// ---- Offsets, sources and units ---------------------------------------------------

TEST_F(GaugeMenus, OffsetsLoadInOrderAndTheItemsAreRecreated) {
  H_DATABASE_bUpdateValueFloat(FCID("SOT0"), 2.0f, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SOT3"), Bits(1.5f), P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("SOD1"), -0.5f, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SOD2"), Bits(0.25f), P_NORMAL);
  CDataSource::Init();
  EXPECT_FLOAT_EQ(CDataSource::s_Offset[DI_SEA_TEMPERATURE], 1.5f);
  EXPECT_FLOAT_EQ(CDataSource::s_Offset[DI_DEPTH], -0.5f);
  EXPECT_FLOAT_EQ(CDataSource::s_Offset[DI_DEPTH2], 0.25f);
  EXPECT_FLOAT_EQ(CDataSource::s_Offset[DI_HEADING_TRUE], 0.0f);
  DATABASE_ELEMENT e;
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("SOT0"), &e));
  EXPECT_EQ(e.ExtraData.DataType, D_TEMPERATURE_OFFSET);
  EXPECT_FLOAT_EQ(e.dbValue.fVal, 2.0f);
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("SOHD"), &e));  // made although never written
  EXPECT_EQ(e.ExtraData.DataType, D_FLOAT);
  EXPECT_FALSE(H_DATABASE_bFetchElement(FCID("SOPR"), &e));  // read only
  EXPECT_TRUE(GUI_bDataAdjustOffset(DI_DEPTH2));
  EXPECT_FALSE(GUI_bDataAdjustOffset(DI_ENGINE0_RPM));
}

TEST_F(GaugeMenus, SourceItemTextsAreBuiltWithinTheirBytes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"BRW DEP2000 no breaks", ""},
      {"GATEWAY\nBRW,DEP2000", "BRW,DEP2000"},
      {"GATEWAY\nBRW,DEP2000\n1011020066", "BRW,DEP2000, SN1011020066"},
      {"G\nA\nB\nC", "A, SNB\nC"},
      {"\n\n", ", SN"},
  };
  for (const Case& c : cases) {
    char in[NMEA2K_SOURCE_TEXT] = {};
    std::memcpy(in, c.in.data(), c.in.size());
    char out[GUI_SOURCE_TEXT];
    GUI_vSourceItemText(in, out);
    EXPECT_EQ(std::string(out), c.out) << c.in;
  }
  // 64 bytes without an end: the text stops inside its 64 bytes.
  char in[NMEA2K_SOURCE_TEXT];
  std::memset(in, 'A', sizeof in);
  in[0] = '\n';
  in[10] = '\n';
  char out[GUI_SOURCE_TEXT + 8];
  std::memset(out, 0x55, sizeof out);
  GUI_vSourceItemText(in, out);
  EXPECT_EQ(std::strlen(out), GUI_SOURCE_TEXT - 1);
  EXPECT_EQ((U8)out[GUI_SOURCE_TEXT], 0x55);
}

TEST_F(GaugeMenus, SourcesListOnlyAChoiceAndChoosingOneMovesTheSelection) {
  GUI_vRegisterGatewayMenus();
  Pump();
  ASSERT_EQ(TabItems(Startup_Accessories).size(), 1u);  // "NMEA2K Gateway"
  U32 u32Index = 0;
  U8 u8Selected = 0;
  NMEA2kSource_bSaveSource(DI_DEPTH, "GATEWAY\nBRW,DEP2000,Instance 0\n1011020066", &u32Index, &u8Selected);
  GUI_vSetupDataSourceMenus();
  Pump();
  EXPECT_EQ(GUI_u32SourceItemCount(), 0u);  // one depth sender: no choice

  NMEA2kSource_bSaveSource(DI_DEPTH, "GATEWAY\nBRW,DEP2000,Instance 0\n1011020067", &u32Index, &u8Selected);
  GUI_vSetupDataSourceMenus();
  Pump();
  ASSERT_EQ(GUI_u32SourceItemCount(), 2u);
  EXPECT_STREQ(GUI_pcSourceItemText(0), "BRW,DEP2000, SN1011020066");
  EXPECT_STREQ(GUI_pcSourceItemText(1), "BRW,DEP2000, SN1011020067");
  LANG_TEXT pDepth = GUI_pSourceItemMenu(0);
  ASSERT_NE(pDepth, nullptr);
  EXPECT_STREQ(pDepth[0], "Depth");
  std::vector<const MENU_ITEM*> items = Items(pDepth);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->control, M_CHECK_LIST);
  EXPECT_STREQ(items[1]->pMenuTitle[0], "BRW,DEP2000, SN1011020067");
  EXPECT_EQ(items[1]->priority, MENU_DATA_SOURCES_LIST_START + 1);

  const U32 u32Was = NMEA2kSource_u32GetSourceIndex(e_NMEA2kSourceDepth, 1);
  const U32 u32Other = GUI_bIsDataSourceSelected(0) ? 1 : 0;
  EXPECT_TRUE(GUI_bUserSelectDataSource(u32Other));
  EXPECT_NE(NMEA2kSource_u32GetSourceIndex(e_NMEA2kSourceDepth, 1), u32Was);
  EXPECT_TRUE(GUI_bIsDataSourceSelected(u32Other));
  EXPECT_FALSE(GUI_bIsDataSourceSelected(1 - u32Other));
  // Item numbers outside the table are refused.
  EXPECT_FALSE(GUI_bUserSelectDataSource(128));
  EXPECT_FALSE(GUI_bIsDataSourceSelected(0xFFFFFFFFu));

  // Opened again, the list is made afresh, not added to.
  GUI_vSetupDataSourceMenus();
  Pump();
  EXPECT_EQ(Items(pDepth).size(), 2u);
}

TEST_F(GaugeMenus, UnitSelectorsAndDefaultsFollowTheModel) {
  for (MODEL_TYPE model : {MODEL_CODE_INTERNATIONAL, MODEL_CODE_DOMESTIC}) {
    H_DATABASE_vInit();
    T_MENU_vResetStore();
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    menu_test::Tab(::Setup, SETUP_TAB_PRIORITY);
    ASSERT_TRUE(MODEL_bRegisterModel(model));
    const bool bDomestic = MODEL_bDomesticModel();
    GUI_vRegisterNMEA2KUnits();
    Pump();
    EXPECT_EQ(pelvar_test_s32("SUPN", -1), bDomestic ? U_PSI : U_KPA) << model;
    EXPECT_EQ(pelvar_test_s32("SUFR", -1), bDomestic ? U_USGALLONS : U_LITRES) << model;
    EXPECT_EQ(TabItems(::Setup).size(), bDomestic ? 0u : 2u) << model;
    GUI_vUnRegisterNMEA2KUnits();
    Pump();
    EXPECT_TRUE(TabItems(::Setup).empty()) << model;
  }
}

// ---- Views menu -------------------------------------------------------------------------

TEST_F(GaugeMenus, ViewsMenuOffersRegisteredEnabledViewsByGroup) {
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  menu_test::HotMenu(VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
  CViewSelectMenu::vResetForTest();
  H_DATABASE_bUpdateValueBoolean(FCID("SVSO"), TRUE, P_NORMAL);   // registered, enabled
  H_DATABASE_bUpdateValueBoolean(FCID("SVNA"), FALSE, P_NORMAL);  // registered, hidden
  H_DATABASE_bUpdateValueBoolean(FCID("SVRD"), TRUE, P_NORMAL);   // enabled, no layer
  GUI_vSetViewRegisteration(SONAR_VIEW_PRIORITY, TRUE);
  GUI_vSetViewRegisteration(CHART_VIEW_PRIORITY, TRUE);
  GUI_vSetViewRegisteration(999, TRUE);  // no row: nothing
  H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("IVNG"), TRUE, P_NORMAL);

  const auto hot = []() {
    std::vector<LANG_TEXT> t;
    for (const HOT_MENU& h : T_MENU_rState().hotMenus)
      if (h.view == VIRTUAL_DISPLAY_VIEW_LAYER) t = menu_test::Titles(h.items);
    return t;
  };
  GUI_vUnRegisterSelectViewMenu();
  GUI_vRegisterSelectViewMenu();
  Pump();
  LANG_TEXT sonar = CViewSelectMenu::pGroupText(0), chart = CViewSelectMenu::pGroupText(1);
  LANG_TEXT radar = CViewSelectMenu::pGroupText(2), data = CViewSelectMenu::pGroupText(3);
  // Radar's view is enabled but has no layer, the chart's has a layer but is
  // hidden: neither group is offered, as it would open nothing.
  EXPECT_EQ(hot(), (std::vector<LANG_TEXT>{sonar}));
  ASSERT_EQ(Items(sonar).size(), 1u);
  EXPECT_EQ(Items(sonar)[0]->pMenuTitle, CViewSelectMenu::pRowText(SONAR_VIEW_PRIORITY));
  EXPECT_TRUE(Items(radar).empty());

  // Chosen while its layer is not in the view list (it left since): the
  // refusal tone, no view asked for, no setting written, the menu stays.
  T_MENU_vActivateSpecifiedHotMenu(VIRTUAL_DISPLAY_VIEW_LAYER);
  ASSERT_EQ(T_MENU_rState().activeMenu, EXPRESS_MENU);
  const MENU_ITEM* pSonar = Items(sonar)[0];
  ASSERT_EQ(pSonar->control, M_ACTION_HOT);
  H_DATABASE_bUpdateValueBoolean(FCID("SVSO"), FALSE, P_NORMAL);
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
  pSonar->parameters.action.pt2Function();
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 100), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 10), -lsTIMEOUT);
  EXPECT_EQ(L_MBOX_Receive(M_VIEW), nullptr);
  EXPECT_EQ(pelvar_test_s32("SVSO", -1), 0);
  EXPECT_EQ(T_MENU_rState().activeMenu, EXPRESS_MENU);
  H_DATABASE_bUpdateValueBoolean(FCID("SVSO"), TRUE, P_NORMAL);
  T_MENU_vDoRemoveMenus(FALSE);

  // NMEA 2000 data present: the "Data" group with the enabled gauge views.
  H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_NORMAL);
  GUI_vUnRegisterSelectViewMenu();
  GUI_vRegisterSelectViewMenu();
  Pump();
  EXPECT_EQ(hot(), (std::vector<LANG_TEXT>{sonar, data}));
  ASSERT_EQ(Items(data).size(), 1u);
  EXPECT_EQ(Items(data)[0]->pMenuTitle, CViewSelectMenu::pRowText(NMEA2K_GAGUE_VIEW));
  EXPECT_EQ(Items(data)[0]->priority, 7);
  (void)chart;

  // Gauge settings read but none of them on: no empty "Data" group.
  H_DATABASE_bUpdateValueBoolean(FCID("IVNG"), FALSE, P_NORMAL);
  GUI_vUnRegisterSelectViewMenu();
  GUI_vRegisterSelectViewMenu();
  Pump();
  EXPECT_EQ(hot(), (std::vector<LANG_TEXT>{sonar}));
  H_DATABASE_bUpdateValueBoolean(FCID("IVNG"), TRUE, P_NORMAL);

  // A layer that leaves takes its row out at the next build.
  GUI_vSetViewRegisteration(SONAR_VIEW_PRIORITY, FALSE);
  EXPECT_FALSE(CViewSelectMenu::bRowRegistered(SONAR_VIEW_PRIORITY));
  GUI_vUnRegisterSelectViewMenu();
  GUI_vRegisterSelectViewMenu();
  Pump();
  EXPECT_TRUE(Items(sonar).empty());
  EXPECT_EQ(hot(), (std::vector<LANG_TEXT>{data}));

  // In the system status state the keys are the start-up task's: no menu.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_DIAGNOSTIC, P_NORMAL);
  GUI_vUnRegisterSelectViewMenu();
  GUI_vRegisterSelectViewMenu();
  Pump();
  EXPECT_TRUE(hot().empty());
}
