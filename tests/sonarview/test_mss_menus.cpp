// The 360 menus and views and the image-enhance dialogs: the menu messages
// are played into a model of the menus and compared per pod mounting and
// pane; the dialogs are drawn and measured, and driven by their keys.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "common/datadict.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "mss_frame.h"
#include "pelvar_menu_held.h"
#include "sonarview/t_n_history_enhance.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_mss_menus.h"
#include "sonarview_test.h"
#include "kernel/h_memory.h"
#include "ui/u_menu.h"

namespace {

// What the menu task would hold, by English titles: main-menu items per
// tab, sub-menu items per sub-menu, express-menu items per pane.
struct MenuModel {
  // Keyed by place and title, so registering the same pair again replaces the descriptor instead
  // of adding a second entry. The descriptor is copied by value; what its pointers refer to must
  // outlive the message, since the tests read pLimits after Drain has freed it.
  std::map<std::pair<std::string, std::string>, MENU_DESCRIPTOR> items;  // (place, title)
  // Drain adds to this set but has no branch that takes anything out, so it still holds its panes
  // after the menus are withdrawn.
  std::set<std::pair<LAYER_ID, SPLIT_WINDOW_TYPE>> express;

  // A tab name wins over a sub-menu name, and the pane is used when both are null. Index 0 picks
  // the English text, giving keys such as "tab:Alarms"; panes are keyed by their numeric view and
  // split.
  static std::string Place(LANG_TEXT tab, LANG_TEXT sub, LAYER_ID v, SPLIT_WINDOW_TYPE s) {
    if (tab) return std::string("tab:") + tab[0];
    if (sub) return std::string("sub:") + sub[0];
    return "pane:" + std::to_string(v) + "/" + std::to_string(s);
  }
  // Applies the waiting messages in the order they were sent, so an item registered and then
  // unregistered ends up absent. Messages with other commands are freed without touching the
  // model.
  void Drain() {
    while (RTXCMSG* p = L_MBOX_Receive(M_DUMMY)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(p);
      if (g->Cmd == CMD_ID_REGISTER_HOT_MENU) {
        const auto* m = reinterpret_cast<const MSG_ADD_HOT_MENU*>(p);
        express.insert({m->view, m->type});
      } else if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
        const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(p);
        pelvar_expect_menu_held(m->descriptor);
        items[{Place(m->pTabName, m->pSubMenuName, m->view, m->splitType), m->descriptor.pMenuName[0]}] = m->descriptor;
      } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
        const auto* m = reinterpret_cast<const MSG_REMOVE_MENU*>(p);
        // Erasing a key that is not in the map does nothing, so a withdrawal for an item that was
        // never registered leaves the model unchanged.
        items.erase({Place(m->pTabName, m->pSubMenuName, m->view, m->splitType), m->pMenuName[0]});
      }
      // The typed pointers above all point into this message, so it can be freed only once the
      // branches are done with it.
      H_MEMORY_vFree(p);
    }
  }
  // Returns a sorted set, so comparisons ignore the order of registration but still fail on an
  // extra title as well as on a missing one.
  std::set<std::string> At(const std::string& place) const {
    std::set<std::string> n;
    for (const auto& [k, d] : items)
      if (k.first == place) n.insert(k.second);
    return n;
  }
  static std::string Pane(LAYER_ID v, SPLIT_WINDOW_TYPE s) { return Place(nullptr, nullptr, v, s); }
};

class MssMenus : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    // Stores M_DUMMY under "TMNU"; that is the mailbox Drain empties. The update has to return
    // false for the test to go on.
    ASSERT_FALSE(
        H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER));
  }
  // Frees whatever a test left undrained, for instance after a failed ASSERT, before the base
  // fixture is torn down.
  void TearDown() override {
    while (RTXCMSG* p = L_MBOX_Receive(M_DUMMY)) H_MEMORY_vFree(p);
    SonarViewTest::TearDown();
  }
  // The odd starting value makes a fetch that writes nothing show up as a mismatch instead of
  // passing for a real zero.
  static U32 getU32(const char (&id)[5]) {
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  MenuModel m;
};

const std::string kSub = "sub:360 Sonar Settings";
const std::string kAccessories = "tab:Accessories";
const std::string kAlarms = "tab:Alarms";

TEST_F(MssMenus, SettingsAndQuickMenusFollowThePodMounting) {
  struct Case {
    U32 ybmt;
    bool bow;
  } cases[] = {{0, false}, {255, false}, {1, true}, {7, false}};
  // Of these mountings just 1 counts as bow; 0, 255 and 7 must all give the same menus.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ybmt);
    setU32("YBMT", c.ybmt);
    // Needed on each pass because the express set is never emptied by the withdrawal, and entries
    // of the previous mounting would hide a missing one.
    m = MenuModel{};
    vMenuSweepingSonarSettings(TRUE);
    vMenuPPIDisplay(TRUE);
    m.Drain();
    EXPECT_EQ(m.At(kAccessories).count("360 Sonar Settings"), 1u);
    std::set<std::string> sub = {"360 Color", "Navigation on 360", "360 Range Overlay", "360 Boat Icon",
                                 "360 Heading Offset", "360 Offset"};
    // Six settings for a bow-mounted pod, eight for the others.
    if (!c.bow) sub.insert({"Deploy Speed", "360 Depth"});
    EXPECT_EQ(m.At(kSub), sub);
    EXPECT_EQ(m.At(kAlarms).count("360 Retract Alarm"), c.bow ? 0u : 1u);
    // "360 Offset": 0 to 100 ft behind, -30 to 0 for a bow-mounted pod.
    const MENU_DESCRIPTOR& off = m.items.at({kSub, "360 Offset"});
    ASSERT_NE(off.parameters.slider.pLimits, nullptr);
    EXPECT_EQ(off.parameters.slider.pLimits->fMinimum, c.bow ? -30.0f : 0.0f);
    EXPECT_EQ(off.parameters.slider.pLimits->fMaximum, c.bow ? 0.0f : 100.0f);
    EXPECT_EQ(off.parameters.slider.FourCharId, FCID("YMSO"));

    // The panes: the half view has neither "360 Enhance" nor "Display";
    // "360 Speed" is in every pane but the half view's.
    const std::string full = MenuModel::Pane(SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    const std::string half = MenuModel::Pane(SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    const std::string with2D = MenuModel::Pane(SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    const std::string chart = MenuModel::Pane(SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    EXPECT_EQ(m.At(full), (std::set<std::string>{"360 Sensitivity", "360 Enhance", "360 Range", "Display", "360 Speed"}));
    EXPECT_EQ(m.At(half), (std::set<std::string>{"360 Sensitivity", "360 Range"}));
    for (const std::string& p : {with2D, chart})
      EXPECT_EQ(m.At(p), (std::set<std::string>{"360 Sensitivity", "360 Enhance", "360 Range", "360 Speed"}));
    EXPECT_EQ(m.express.size(), 4u);

    // Everything is withdrawn again.
    vMenuPPIDisplay(FALSE);
    // Withdrawn while "YBMT" still holds this case's value, so items that depend on the mounting
    // are removed under the mounting they were added for.
    vMenuSweepingSonarSettings(FALSE);
    m.Drain();
    // The streamed text is evaluated only when the expectation fails, so begin() is not
    // dereferenced on an empty map.
    EXPECT_TRUE(m.items.empty()) << m.items.begin()->first.second;
  }
}

TEST_F(MssMenus, RangeLimitsFollowTheDepthUnit) {
  vMenuPPIDisplay(TRUE);
  m.Drain();
  const MENU_DESCRIPTOR& d =
      m.items.at({MenuModel::Pane(SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW), "360 Range"});
  EXPECT_EQ(d.control, M_SLIDER_VARIABLE_STEP);
  ASSERT_NE(d.parameters.slider.pLimits, nullptr);
  std::map<UNIT_TYPE, std::pair<float, float>> got;
  // The limits have no length; the U_NONE entry ends the table, and without it this loop would run
  // past the end.
  for (const MENU_LIMITS* l = d.parameters.slider.pLimits; l->Units != U_NONE; l++)
    got[l->Units] = {l->fMinimum, l->fMaximum};
  // Indexing a unit absent from the table yields {0, 0}, so a missing unit fails the comparison. 6
  // to 360 feet is exactly 1 to 60 fathoms, while the metre limits are round figures of their own.
  EXPECT_EQ(got[U_FEET], std::make_pair(6.0f, 360.0f));
  EXPECT_EQ(got[U_METRES], std::make_pair(2.0f, 120.0f));
  EXPECT_EQ(got[U_FATHOMS], std::make_pair(1.0f, 60.0f));
}

// ---- The image-enhance dialogs -----------------------------------------------------

class EnhanceDialogs : public MssMenus {
 protected:
  // Closes all three dialogs and puts their active rows back to 1, because these are shared
  // statics that would otherwise carry over into the next test.
  void TearDown() override {
    T_N_HISTORY_vDestroySweepEnhanceDialog();
    T_N_HISTORY_vDestroyFkEnhanceDialog();
    T_N_HISTORY_vDestroyPbEnhanceDialog();
    s_s32ActiveSweepDialogItem = s_s32ActiveDialogItem = s_s32PbActiveDialogItem = 1;
    MssMenus::TearDown();
  }
  static MSG_KEY_CHANGE Key(U32 key, CURSOR_POSITION c = CURSOR_UP) {
    MSG_KEY_CHANGE k{};
    k.key = key;
    k.state = KEY_DOWN;
    k.count = 1;
    k.cursor = c;
    return k;
  }
  // True means that a dialog took the key; false means that none did.
  static bool Press(U32 key, CURSOR_POSITION c = CURSOR_UP) {
    const MSG_KEY_CHANGE k = Key(key, c);
    return T_N_HISTORY_bEnhanceDialogKey(&k) == TRUE;
  }
};

TEST_F(EnhanceDialogs, GeometryOfTheThreeDialogs) {
  const ENHANCE_GEOMETRY s = T_N_HISTORY_sEnhanceGeometry(ENHANCE_SWEEP);
  const ENHANCE_GEOMETRY f = T_N_HISTORY_sEnhanceGeometry(ENHANCE_FK);
  const ENHANCE_GEOMETRY p = T_N_HISTORY_sEnhanceGeometry(ENHANCE_PB);
  EXPECT_EQ(s.H, 95u);
  EXPECT_EQ(f.H, 95u);
  EXPECT_EQ(p.H, 70u);  // three rows: 25 pixels shorter
  EXPECT_EQ(s.rows, 4u);
  EXPECT_EQ(p.rows, 3u);
  EXPECT_EQ(s.x0, 0);  // the 360 dialog at the left edge, the others centred
  EXPECT_EQ(f.x0, 400 - (S32)f.W / 2);
  EXPECT_EQ(p.x0, 400 - (S32)p.W / 2);
  EXPECT_EQ(s.B, f.B);

  // Drawn: the body's lower outline on row 105, the title bar's upper
  // outline 23 rows above the body's top, nothing above it.
  setU32("SMSS", 0);
  for (ENHANCE_DIALOG e : {ENHANCE_SWEEP, ENHANCE_FK, ENHANCE_PB}) {
    SCOPED_TRACE(e);
    const ENHANCE_GEOMETRY g = T_N_HISTORY_sEnhanceGeometry(e);
    MssFrame fr;
    WINDOW_SPECIFICATION ws{};
    // Indexed by the dialog's enum value, so the order here must match ENHANCE_SWEEP, ENHANCE_FK,
    // ENHANCE_PB.
    DRAW_FUNCTION* draw[3] = {T_N_HISTORY_vRenderSweepEnhance, T_N_HISTORY_vRenderFkEnhance,
                              T_N_HISTORY_vRenderPbEnhance};
    draw[e](&fr.b, &ws);
    const S32 mid = g.x0 + (S32)g.W / 2;
    // Rows count upwards from the bottom. With H 95 the outlines are on rows 105 and 105 + 95 - 2
    // + 23 = 221, and row 223 is blank; with H 70 the upper one is on row 196.
    EXPECT_EQ(fr.at(mid, 105), 131);
    EXPECT_EQ(fr.at(mid, 105 + (S32)g.H - 2 + 23), 131);
    EXPECT_EQ(fr.at(mid, 105 + (S32)g.H - 2 + 25), 0);
    EXPECT_EQ(fr.at(mid, 103), 0);
  }
}

TEST_F(EnhanceDialogs, ValueTextsAndArrows) {
  // Zero on the first row reads "Auto" in the 360 dialog but is an ordinary number in the other
  // two.
  EXPECT_STREQ(T_N_HISTORY_pcEnhanceValueText(ENHANCE_SWEEP, 1, 0), "Auto");
  EXPECT_STREQ(T_N_HISTORY_pcEnhanceValueText(ENHANCE_FK, 1, 0), "00");
  EXPECT_STREQ(T_N_HISTORY_pcEnhanceValueText(ENHANCE_PB, 1, 0), "00");
  EXPECT_STREQ(T_N_HISTORY_pcEnhanceValueText(ENHANCE_SWEEP, 1, 7), "07");
  EXPECT_STREQ(T_N_HISTORY_pcEnhanceValueText(ENHANCE_FK, 2, 20), "20");
  EXPECT_STREQ(T_N_HISTORY_pcEnhanceValueText(ENHANCE_FK, 3, 2), "Med");
  // A value above the three sharpness levels shows the text of the highest one.
  EXPECT_STREQ(T_N_HISTORY_pcEnhanceValueText(ENHANCE_FK, 3, 9), "High");
  EXPECT_STREQ(T_N_HISTORY_pcEnhanceValueText(ENHANCE_SWEEP, 4, 0), "Off");
  EXPECT_STREQ(T_N_HISTORY_pcEnhanceValueText(ENHANCE_SWEEP, 4, 5), "On");
  // An arrow is expected where the value can still move: at 20 just the left one, at 1 just the
  // right one, at 10 both. The 360 dialog's rows show both even at 20 and at 0.
  struct Case {
    ENHANCE_DIALOG e;
    S32 row;
    U32 v;
    BOOLEAN left, right;
  } cases[] = {
      {ENHANCE_FK, 1, 20, TRUE, FALSE}, {ENHANCE_FK, 1, 1, FALSE, TRUE},  {ENHANCE_FK, 3, 3, TRUE, FALSE},
      {ENHANCE_PB, 3, 0, FALSE, TRUE},  {ENHANCE_FK, 4, 1, TRUE, FALSE},  {ENHANCE_FK, 2, 10, TRUE, TRUE},
      {ENHANCE_SWEEP, 1, 20, TRUE, TRUE}, {ENHANCE_SWEEP, 3, 0, TRUE, TRUE},
  };
  for (const Case& c : cases) {
    // 9 is neither TRUE nor FALSE, so an output the call leaves unset fails the comparison.
    BOOLEAN l = 9, r = 9;
    T_N_HISTORY_vEnhanceArrows(c.e, c.row, c.v, &l, &r);
    EXPECT_EQ(l, c.left) << c.e << " row " << c.row << " value " << c.v;
    EXPECT_EQ(r, c.right) << c.e << " row " << c.row << " value " << c.v;
  }
}

TEST_F(EnhanceDialogs, KeysMoveRowsAndChangeTheirItems) {
  setU32("SDSS", 20);
  setU32("SDSN", 5);
  setU32("SDSL", 3);
  T_N_HISTORY_vCreatePbEnhanceDialog();
  ASSERT_TRUE(s_bPbEnhanceDialogActive);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));  // sensitivity at 20 stays
  EXPECT_EQ(getU32("SDSS"), 20u);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(getU32("SDSS"), 19u);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_NORTH));  // already the top row
  EXPECT_EQ(s_s32PbActiveDialogItem, 1);
  // Starting on row 1, the four presses give rows 2, 3, 3 and 3: the selection stops at the last
  // row and does not wrap.
  for (int i = 0; i < 4; i++) Press(KEY_MASK_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(s_s32PbActiveDialogItem, 3);  // three rows only
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  // 3 is the top of the sharpness range, so the step east changes nothing.
  EXPECT_EQ(getU32("SDSL"), 3u);
  // A sharpness another unit wrote out of range is brought back into it.
  setU32("SDSL", 77);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  // 77 is first limited to 3 and then stepped down, giving 2; stepping first and limiting
  // afterwards would give 3.
  EXPECT_EQ(getU32("SDSL"), 2u);
  EXPECT_FALSE(Press(KEY_MASK_ZOOM_IN));  // not the dialog's business
  EXPECT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_FALSE(s_bPbEnhanceDialogActive);
  EXPECT_FALSE(Press(KEY_MASK_EXIT));  // no dialog left

  // The 360 dialog closes before a heading offset being set; the side
  // dialog only after it.
  T_N_HISTORY_vCreateSweepEnhanceDialog();
  T_N_HISTORY_vCreateFkEnhanceDialog();
  // With both dialogs open and the offset being set, the first exit closes the 360 dialog and the
  // second is not taken, which leaves the side dialog open until the offset flag is cleared.
  s_u32360HeadingOffsetEnabled = 1;
  EXPECT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_FALSE(s_bSweepEnhanceDialogActive);
  EXPECT_FALSE(Press(KEY_MASK_EXIT));
  EXPECT_TRUE(s_bFkEnhanceDialogActive);
  s_u32360HeadingOffsetEnabled = 0;
  EXPECT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_FALSE(s_bFkEnhanceDialogActive);
}

}  // namespace
