// Chart layers: the custom mask and its items, the lists a detail level
// becomes, and the custom layer menu's selectors.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "chart/t_chart_layer.h"
#include "chartkit/pltr_draw.h"
#include "kernel/l_mbox.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/u_menu.h"

namespace {

// Checks the chart layer module through what it leaves behind: the "SLAY" mask and per-entry items
// in the database, the kit's two switches, the group and layer lists, and the mail sent to the
// menu task. The fixture forces the default mask before each test, and the tests then change
// entries or detail levels and read the results back through the small helpers here. Bit n of the
// mask belongs to entry n, whose item id is "JL" and two decimal digits, so entry 17 is "JL17".
// Menu mail has to be drained between steps, since it stays queued until received.
FOURCHARID Jl(U32 n) {
  return (U32)'J' | ((U32)'L' << 8) | ((U32)('0' + n / 10) << 16) | ((U32)('0' + n % 10) << 24);
}

U32 Slay() {
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("SLAY"), &v, nullptr, nullptr);
  return v;
}

BOOLEAN Item(U32 n) {
  // Starts at neither TRUE nor FALSE, so an item that was never fetched cannot pass for either.
  BOOLEAN b = 2;
  H_DATABASE_bFetchBoolean(Jl(n), &b, nullptr, nullptr);
  return b;
}

// The lengths of the two lists up to their end marks.
std::pair<size_t, size_t> Lengths() {
  // The two lists end differently, groups at 0xFF and layers at 0. The size limits stop the scan
  // when a mark is absent; the length then equals the limit, which the EXPECT_LT checks in the
  // detail level test reject.
  const UCHAR* g = T_CHART_LAYERS_pu8GetGroupListPointer()[0];
  const UCHAR* l = T_CHART_LAYERS_pu8GetLayerListPointer()[0];
  size_t ng = 0, nl = 0;
  while (ng < CHART_LAYER_GROUP_LIST_BYTES && g[ng] != 0xFF) ng++;
  while (nl < CHART_LAYER_LAYER_LIST_BYTES && l[nl] != 0) nl++;
  return {ng, nl};
}

class ChartLayers : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    // Has to come before the menu calls: Drain reads the M_MENU mailbox.
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // The module remembers across tests whether the menu is registered. Taking it down first, and
    // discarding that mail, lets every test start from an unregistered menu.
    T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
    Drain();
    T_CHART_LAYER_vSetupDatabaseItems(TRUE);
  }
  void TearDown() override {
    T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
    Drain();
    PelvarDatabaseTest::TearDown();
  }
  // The menu task's mail: selectors registered in the custom sub-menu
  // (title, priority, item), and the sub-menu items unregistered.
  struct Seen {
    // A set, so a selector registered twice with the same title, priority and item counts once.
    std::set<std::tuple<std::string, S32, FOURCHARID>> selectors;
    bool bSubMenu = false;
    int removals = 0;
  };
  static Seen Drain() {
    Seen s;
    while (RTXCMSG* p = L_MBOX_Receive(M_MENU)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(p);
      if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
        const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(p);
        if (m->pSubMenuName != nullptr && std::string(m->pSubMenuName[0]) == "Custom Chart Layers")
          s.selectors.insert({m->descriptor.pMenuName[0], (S32)m->descriptor.menuPriority,
                              m->descriptor.parameters.selector.FourCharId});
        if (m->pTabName != nullptr && std::string(m->descriptor.pMenuName[0]) == "Custom Chart Layers")
          s.bSubMenu = true;
      } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
        s.removals++;
      }
      // Goes last in the loop, because g and m point into this message; the titles kept in s are
      // copies.
      H_MEMORY_vDumpMail(p);
    }
    return s;
  }
};

}  // namespace

TEST_F(ChartLayers, AFreshUnitHasEveryGroupButNatureOfSeabed) {
  // All ones except bit 17: 0xFFFFFFFF - 0x20000 = 0xFFFDFFFF.
  EXPECT_EQ(Slay(), 0xFFFDFFFFu);
  for (U32 n = 0; n < CHART_LAYER_CUSTOM_ENTRIES; n++) EXPECT_EQ(Item(n), n == 17 ? FALSE : TRUE) << n;
  EXPECT_TRUE(pl_bCreekBedsOn());
  EXPECT_FALSE(pl_bNatureOfSeabedOn());
  // A stored mask is kept when not forced.
  H_DATABASE_bUpdateEverythingU32(FCID("SLAY"), 0x5u, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // Unforced, the items and the kit's switches are derived from the stored mask: 0x5 has bits 0
  // and 2, so entry 1 and creek beds (bit 16) go off.
  T_CHART_LAYER_vSetupDatabaseItems(FALSE);
  EXPECT_EQ(Slay(), 0x5u);
  EXPECT_TRUE(Item(0));
  EXPECT_FALSE(Item(1));
  EXPECT_TRUE(Item(2));
  EXPECT_FALSE(pl_bCreekBedsOn());
}

TEST_F(ChartLayers, AnItemChangeMovesItsBitAndTheKitAtOnce) {
  // The rows build on each other, each mask starting from the one before: clearing bit 16 of
  // 0xFFFDFFFF gives 0xFFFCFFFF, then setting bit 17 gives 0xFFFEFFFF. Reordering them changes
  // every expected value.
  struct Case {
    U32 entry;
    BOOLEAN on;
    U32 mask;
    BOOLEAN creek, seabed;
  } cases[] = {
      {16, FALSE, 0xFFFCFFFFu, FALSE, FALSE},  // "Creek Beds" off
      {17, TRUE, 0xFFFEFFFFu, FALSE, TRUE},    // "Nature Of Seabed" on
      {0, FALSE, 0xFFFEFFFEu, FALSE, TRUE},
      {16, TRUE, 0xFFFFFFFEu, TRUE, TRUE},
      {27, FALSE, 0xF7FFFFFEu, TRUE, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    T_CHART_LAYER_vProcessLayerChange(Jl(c.entry), c.on);
    EXPECT_EQ(Slay(), c.mask);
    EXPECT_EQ(pl_bCreekBedsOn(), c.creek);
    EXPECT_EQ(pl_bNatureOfSeabedOn(), c.seabed);
  }
  // An id of no entry changes nothing.
  for (const char* id : {"JL28", "JLxx", "SLAY"}) {
    const FOURCHARID f = (U32)(U8)id[0] | ((U32)(U8)id[1] << 8) | ((U32)(U8)id[2] << 16) | ((U32)(U8)id[3] << 24);
    T_CHART_LAYER_vProcessLayerChange(f, TRUE);
    EXPECT_EQ(Slay(), 0xF7FFFFFEu) << id;
  }
}

TEST_F(ChartLayers, TheListsOfEachDetailLevel) {
  // Each term of a layer sum is one group's layers, so the basic list has 4 groups and 37 layers.
  // Navigation ends with the same four terms, and underwater adds five groups to navigation's 12
  // groups and 78 layers. An empty custom list holds just its end marks, hence 0xFF and 0 as first
  // bytes.
  struct Case {
    LAYER_TOKENS token;
    U32 mask;
    size_t groups, layers;
    UCHAR firstGroup, firstLayer;
  } cases[] = {
      {GRP_BASIC, 0, 4, 5 + 15 + 8 + 9, 5, 60},
      {GRP_NAVIGATION, 0, 12, 3 + 3 + 2 + 11 + 10 + 5 + 3 + 4 + 5 + 15 + 8 + 9, 13, 12},
      {GRP_UNDERWATER, 0, 17, 7 + 7 + 12 + 2 + 2 + 78, 29, 173},
      {GRP_WEATHER, 0, 4, 37, 5, 60},  // any other token: the basic list
      {GRP_CUSTOM, 0xFFFFFFFFu, 30, 131, 1, 144},
      {GRP_CUSTOM, 0x1u << 20, 4, 7, 22, 148},  // "Ski": four groups
      {GRP_CUSTOM, 0x3u << 16, 0, 0, 0xFF, 0},  // creek beds and seabed switch the kit only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((int)c.token);
    H_DATABASE_bUpdateEverythingU32(FCID("SLAY"), c.mask, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    T_CHART_LAYER_vProcessLayerChange(FCID("JL99"), TRUE);  // no entry: nothing changes
    T_CHART_LAYERS_vSetupChartDeclutterLayer();  // a different list between: every case builds
    T_CHART_LAYERS_vSetupLayers(c.token);
    const auto [ng, nl] = Lengths();
    EXPECT_EQ(ng, c.groups);
    EXPECT_EQ(nl, c.layers);
    EXPECT_LT(ng, CHART_LAYER_GROUP_LIST_BYTES);
    EXPECT_LT(nl, CHART_LAYER_LAYER_LIST_BYTES);
    EXPECT_EQ(T_CHART_LAYERS_pu8GetGroupListPointer()[0][0], c.firstGroup);
    EXPECT_EQ(T_CHART_LAYERS_pu8GetLayerListPointer()[0][0], c.firstLayer);
    // One list each: the pointer array ends with a null after it.
    EXPECT_EQ(T_CHART_LAYERS_pu8GetGroupListPointer()[1], nullptr);
    EXPECT_EQ(T_CHART_LAYERS_pu8GetLayerListPointer()[1], nullptr);
  }
  T_CHART_LAYERS_vSetupChartDeclutterLayer();
  EXPECT_EQ(Lengths(), std::make_pair(size_t{1}, size_t{5}));
  EXPECT_EQ(T_CHART_LAYERS_pu8GetGroupListPointer()[0][0], 5);
}

TEST_F(ChartLayers, TheSameDetailTwiceRebuildsNothingAChangeInBetweenDoes) {
  T_CHART_LAYERS_vSetupLayers(GRP_NAVIGATION);
  // Taken after a first setup, so the count does not depend on what earlier tests built.
  const U32 n = T_CHART_LAYERS_u32Builds();
  T_CHART_LAYERS_vSetupLayers(GRP_NAVIGATION);
  EXPECT_EQ(T_CHART_LAYERS_u32Builds(), n);
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  EXPECT_EQ(T_CHART_LAYERS_u32Builds(), n + 1);
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  EXPECT_EQ(T_CHART_LAYERS_u32Builds(), n + 1);
  const size_t before = Lengths().first;
  // The token stays GRP_CUSTOM, so it is the changed mask that forces the next build; the list
  // loses exactly one group.
  T_CHART_LAYER_vProcessLayerChange(Jl(4), FALSE);  // "Coastline" off
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  EXPECT_EQ(T_CHART_LAYERS_u32Builds(), n + 2);
  EXPECT_EQ(Lengths().first, before - 1);
  // Declutter overwrites the lists: the same detail after it is built again.
  T_CHART_LAYERS_vSetupChartDeclutterLayer();
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  // One more than before, not two: the declutter setup itself does not add to the build count.
  EXPECT_EQ(T_CHART_LAYERS_u32Builds(), n + 3);
  EXPECT_EQ(Lengths().first, before - 1);
}

TEST_F(ChartLayers, TheCustomMenuOffersTwentySevenSelectorsOnce) {
  T_CHART_LAYER_vSetupCustomChartLayerMenu(TRUE);
  Seen s = Drain();
  EXPECT_TRUE(s.bSubMenu);
  ASSERT_EQ(s.selectors.size(), 27u);
  EXPECT_EQ(s.selectors.count({"Isolated Dangers", MENU_PRIORITY_0, Jl(0)}), 1u);
  EXPECT_EQ(s.selectors.count({"Creek Beds", MENU_PRIORITY_0 + 16, Jl(16)}), 1u);
  EXPECT_EQ(s.selectors.count({"Outdoor POI", MENU_PRIORITY_0 + 26, Jl(26)}), 1u);
  // Entry 27 has a mask bit and an item but no selector, which is why 28 entries give 27
  // selectors.
  for (const auto& t : s.selectors) EXPECT_NE(std::get<2>(t), Jl(27));
  T_CHART_LAYER_vSetupCustomChartLayerMenu(TRUE);
  // Registering again while registered sends no selectors; likewise the second removal below sends
  // nothing.
  EXPECT_TRUE(Drain().selectors.empty());
  T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
  EXPECT_EQ(Drain().removals, 28);  // 27 selectors and the sub-menu item
  T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
  EXPECT_EQ(Drain().removals, 0);
}
