// The menu task's layers: the express menu with a slider row, the main menu
// with its tabs and "No Menus Available", the quick setup box, the confirm
// panel, drawn into a screen bitmap and written as PNG files.
#include "test_menu_support.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "graphics/g_pixel.h"
#include "graphics/g_png.h"
#include "graphics/g_string.h"
#include "kernel/l_clock.h"
#include "ui/t_menu_draw.h"

using namespace menu_test;

namespace {

MENU_TEST_TEXT(kTab, "Sonar");
MENU_TEST_TEXT(kTab2, "Chart");
MENU_TEST_TEXT(kGain, "Sensitivity");
MENU_TEST_TEXT(kA, "Depth Lines");
MENU_TEST_TEXT(kB, "Chart Speed");
MENU_TEST_TEXT(kC, "Units");
MENU_TEST_TEXT(kD, "Language");
MENU_TEST_TEXT(kE, "Tone");

constexpr LAYER_ID kView = (LAYER_ID)21;

class MenuDraw : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    m_bitmap = G_BUFFERS_pCreateFullScreenBitmap();
    ShowView(kView);
  }
  void TearDown() override {
    G_BUFFERS_vFreeFullScreenBitmap(m_bitmap);  // the heap holds only a few screens
    MenuTest::TearDown();
  }
  void Clear() {
    for (S32 y = 0; y < 600; y++)
      for (S32 x = 0; x < 800; x++) G_PIXEL_vPut(m_bitmap, x, y, gCOLOR_pcolColorTable[0]);
  }
  COLOR At(S32 x, S32 y) { return G_PIXEL_colorGetLogicalPixel(m_bitmap, x, y); }
  // Also into $PELVAR_MENU_PNG_DIR when set, to look at.
  void Png(const char* name) {
    EXPECT_TRUE(G_PNG_bWriteBitmap(m_bitmap, (m_dir + "/" + name).c_str()));
    if (const char* keep = getenv("PELVAR_MENU_PNG_DIR")) G_PNG_bWriteBitmap(m_bitmap, (std::string(keep) + "/" + name).c_str());
  }
  // An express-menu action that is confirmed before it runs.
  void ConfirmedAction(LANG_TEXT title, S32 prio) {
    MSG_ADD_MENU_ITEM m = ActionItem(title, prio);
    m.view = kView;
    m.descriptor.parameters.action.confirm = TRUE;
    Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  }
  // Opens the express menu, selects row nRow, asks for the confirmation and
  // draws the menu and the panel over it.
  void ShowConfirmPanel(int nRow, const char* pcPng) {
    Key(KEY_MASK_MENU, KEY_DOWN);
    T_MENU_vDrawHotMenuLayer(m_bitmap, nullptr);
    for (int k = 0; k < nRow; k++) Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH);
    T_MENU_vDrawHotMenuLayer(m_bitmap, nullptr);
    // East right after north or south is not taken.
    if (nRow > 0) std::this_thread::sleep_for(std::chrono::milliseconds(MENU_EAST_WEST_HOLD_OFF + 50));
    Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST);
    ASSERT_TRUE(T_MENU_rState().bConfirmActive);
    Clear();
    T_MENU_vDrawHotMenuLayer(m_bitmap, nullptr);
    T_MENU_vDrawConfirmMenuLayer(m_bitmap, nullptr);
    Png(pcPng);
  }
  BITMAP* m_bitmap = nullptr;
};

TEST_F(MenuDraw, ExpressMenuWithASliderRow) {
  HotSlider(kView, kGain, MENU_SENSITIVITY, M_SLIDER);
  AddToHot(kView, SPLIT_FULL_WINDOW, kA, MENU_DEPTH_LINES);
  Key(KEY_MASK_MENU, KEY_DOWN);
  ASSERT_EQ(T_MENU_rState().activeMenu, EXPRESS_MENU);
  Clear();
  T_MENU_vDrawHotMenuLayer(m_bitmap, nullptr);
  Png("express.png");
  const U32 w = T_MENU_u32FindMinMenuWidths(T_MENU_rState().numActiveMenuItems);
  ASSERT_GT(w, 150u);
  // The selected (first) row is filled with colour 64; the second row with 65.
  const S32 x = (800 - (S32)w) / 2 - 2 + 2;
  EXPECT_EQ(At(x + w / 2, 542 + 45), gCOLOR_pcolColorTable[64]);
  EXPECT_EQ(At(x + 3, 542 - 54 + 45), gCOLOR_pcolColorTable[65]);
  EXPECT_STREQ(T_MENU_pSelectedItem()->value_string, "10");
}

// A slider whose value reads as the label of the range's end ("Rechts" at
// the right end) keeps that label, drawn in the row's large font, clear of
// a title long enough to set the row's width (the German split position):
// the title starts 6 pixels into the row and the value ends 4 before its
// right edge.
TEST_F(MenuDraw, SliderValueAtTheEndOfItsRangeStaysClearOfTheTitle) {
  MENU_TEST_TEXT(kSplit, "Teilungsposition");
  MENU_TEST_TEXT(kLeftEnd, "Links");
  MENU_TEST_TEXT(kRightEnd, "Rechts");
  HotSlider(kView, kSplit, MENU_SENSITIVITY, M_SLIDER, kLeftEnd, kRightEnd, 20);
  Key(KEY_MASK_MENU, KEY_DOWN);
  ASSERT_EQ(T_MENU_rState().activeMenu, EXPRESS_MENU);
  Clear();
  T_MENU_vDrawHotMenuLayer(m_bitmap, nullptr);
  Png("express-slider-end.png");
  const MENU_ITEM* p = T_MENU_pSelectedItem();
  ASSERT_NE(p, nullptr);
  ASSERT_STREQ(p->value_string, "Rechts");
  const S32 w = (S32)T_MENU_u32FindMinMenuWidths(T_MENU_rState().numActiveMenuItems);
  const S32 gap = w - 4 - 6 - (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, "Teilungsposition") -
                  (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, "Rechts");
  EXPECT_GE(gap, 8);
}

TEST_F(MenuDraw, EmptyTabShowsNoMenusAvailable) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  Key(KEY_MASK_MENU, KEY_DOWN);
  ASSERT_EQ(T_MENU_rState().activeMenu, MAIN_MENU);
  Clear();
  T_MENU_vDrawMainMenuLayer(m_bitmap, nullptr);
  Png("main-empty.png");
  EXPECT_EQ(T_MENU_rState().numActiveMenuItems, 0);
  EXPECT_EQ(T_MENU_u32FindMinMenuWidths(0), G_STRING_u32GetWidth(std_16x17_font_def_ptr, "No Menus Available") + 12);
  // The row's fill beside the text.
  const S32 h = (S32)std_11x14_font_def_ptr->u32Height;
  const S32 y1 = 537 - h + 2;
  EXPECT_EQ(At(4, y1 + 45), gCOLOR_pcolColorTable[65]);
}

TEST_F(MenuDraw, MainMenuTabsAndRows) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  Tab(kTab2, CHART_TAB_PRIORITY);
  for (LANG_TEXT t : {kA, kB, kC, kD, kE}) AddToTab(kTab, t, NO_PRIORITY);
  Key(KEY_MASK_MENU, KEY_DOWN);
  T_MENU_vDrawMainMenuLayer(m_bitmap, nullptr);  // the first draw builds the list
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  Clear();
  T_MENU_vDrawMainMenuLayer(m_bitmap, nullptr);
  Png("main.png");
  const MENU_STATE& s = T_MENU_rState();
  EXPECT_EQ(s.numActiveMenuItems, 5);
  EXPECT_TRUE(s.bMenuItemActive);
  // The tab row's background reaches the top of the screen area it takes.
  const S32 h = (S32)std_11x14_font_def_ptr->u32Height;
  EXPECT_EQ(At(1, 591 - h + 5), gCOLOR_pcolColorTable[64]);
}

TEST_F(MenuDraw, QuickSetupShowsThreeRowsUnderItsTitle) {
  for (LANG_TEXT t : {kA, kB, kC, kD, kE}) {
    MSG_ADD_MENU_ITEM m = ActionItem(t, 1);
    m.splitType = SPLIT_QUICK_WINDOW;
    Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  }
  T_MENU_vActivateQuickMenu();
  Clear();
  T_MENU_vDrawQuickMenuLayer(m_bitmap, nullptr);
  Png("quick.png");
  const S32 w = (S32)std::max(G_STRING_u32GetWidth(std_16x17_font_def_ptr, "Quick Setup"),
                              T_MENU_u32FindMinMenuWidths(5));
  const S32 H = 55 * 3 + 34, x = (800 - w) / 2 - 1, y = (705 - H) / 2;
  EXPECT_EQ(At(x + 1, y + 20), gCOLOR_pcolColorTable[131]);  // the box's outline
  EXPECT_EQ(At(x + w / 2, y + H + 3), gCOLOR_pcolColorTable[128]);  // the instruction dialog
}

// The quick setup opens the moment the start-up options end: a key the
// person pressed before it was drawn answered the options (a busy unit
// reads keys late), and leaves it untouched; a key pressed once it is drawn
// acts on it, and so does a key whose moment is not known.
TEST_F(MenuDraw, QuickSetupTakesOnlyKeysPressedOnceItIsDrawn) {
  for (LANG_TEXT t : {kA, kB, kC, kD}) {
    MSG_ADD_MENU_ITEM m = ActionItem(t, 1);
    m.splitType = SPLIT_QUICK_WINDOW;
    Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  }
  // The clock counts from the start of the process; 0 would be a moment
  // not known.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const U32 before = static_cast<U32>(L_CLOCK_qwGetTimeInMillis());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  T_MENU_vActivateQuickMenu();
  const MENU_STATE& s = T_MENU_rState();
  auto south = [](U32 pressedMs) {
    MSG_KEY_CHANGE k{};
    k.key = KEY_MASK_CURSOR;
    k.state = KEY_DOWN;
    k.cursor = CURSOR_SOUTH;
    k.count = 1;
    k.u32PressedMs = pressedMs;
    Send(&k, CMD_ID_KEY_CHANGE);
  };
  T_MENU_vDrawQuickMenuLayer(m_bitmap, nullptr);
  struct Case {
    const char* what;
    U32 pressedMs;
    S32 index;  // after the key
  } const cases[] = {
      {"pressed before the drawing", before, 0},
      {"pressed after it", static_cast<U32>(L_CLOCK_qwGetTimeInMillis()) + 1, 1},
      {"pressed at a moment not known", 0, 2},
  };
  for (const Case& c : cases) {
    south(c.pressedMs);
    EXPECT_EQ(s.activeMenuItemIndex, c.index) << c.what;
  }
}

TEST_F(MenuDraw, ConfirmPanelOverTheSelectedRow) {
  ConfirmedAction(kE, 1);
  ShowConfirmPanel(0, "confirm.png");
  // The row is at y 542, too near the top for the panel to start 27 below
  // it: the panel's 108 rows end at the top of the screen. Above its text it
  // is filled with colour 71.
  const U32 w = T_MENU_u32FindMinMenuWidths(1);
  const S32 cx = (800 - (S32)w) / 2 + (S32)w / 2;
  EXPECT_EQ(At(cx, 600 - 7), gCOLOR_pcolColorTable[71]);
  EXPECT_NE(At(cx, 600 - 7 + 6), gCOLOR_pcolColorTable[71]);
}

TEST_F(MenuDraw, SubMenuOfTheExpressMenuIsCentredUnderIt) {
  MENU_TEST_TEXT(kSub, "Sonar Colors");
  SubMenu(kSub);
  for (LANG_TEXT t : {kA, kB}) {
    MSG_ADD_MENU_ITEM i = ActionItem(t, 1);
    i.pSubMenuName = kSub;
    Send(&i, CMD_ID_REGISTER_MENU_ITEM);
  }
  static const LANG_TEXT choices[] = {kC};
  static const LANG_TEXT names[] = {kSub};
  MSG_ADD_MENU_ITEM m = ActionItem(kD, 1);
  m.view = kView;
  m.descriptor.control = M_SUB_MENU;
  m.descriptor.parameters.submenu.pSubMenuChoices = choices;
  m.descriptor.parameters.submenu.pSubMenuNames = names;
  m.descriptor.parameters.submenu.numberChoices = 1;
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  Key(KEY_MASK_MENU, KEY_DOWN);
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST);
  ASSERT_EQ(T_MENU_rState().activeMenu, EXPRESS_SUB_MENU);
  Clear();
  T_MENU_vDrawSubMenuLayer(m_bitmap, nullptr);
  Png("submenu.png");
  const S32 w = (S32)T_MENU_u32FindMinMenuWidths(2);
  const S32 x0 = 402 - w / 2, h = (S32)std_11x14_font_def_ptr->u32Height;
  EXPECT_EQ(At(x0 + 4, 590 - h + 4), gCOLOR_pcolColorTable[65]);  // the title box
  EXPECT_EQ(At(x0 - 3 - 1, 590 - h + 4), gCOLOR_pcolColorTable[0]);  // nothing left of it
}


// The rows of a rectangle that hold a pixel of the colour, bottom up.
std::vector<S32> vInkRows(BITMAP* b, COLOR ink, S32 x0, S32 x1, S32 y0, S32 y1) {
  std::vector<S32> rows;
  for (S32 y = y0; y <= y1; y++)
    for (S32 x = x0; x <= x1; x++)
      if (G_PIXEL_colorGetLogicalPixel(b, x, y) == ink) {
        rows.push_back(y);
        break;
      }
  return rows;
}

// "No" and "Yes", the rule, "Confirm:" and the first line each keep rows of
// their own, also with descenders in the first line.
void vCheckConfirmPanelRows(BITMAP* pBitmap) {
  auto at = [&](S32 x, S32 y) { return G_PIXEL_colorGetLogicalPixel(pBitmap, x, y); };
  // The panel's inner fill (colour 71) gives its place.
  S32 x0 = 800, x1 = -1, y0 = 600, y1 = -1;
  for (S32 y = 0; y < 600; y++)
    for (S32 x = 0; x < 800; x++)
      if (at(x, y) == gCOLOR_pcolColorTable[71])
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  ASSERT_EQ(y1 - y0 + 1, 102);
  const COLOR ink = gCOLOR_pcolColorTable[68];
  // The rule: the one row inked from side to side.
  S32 rule = -1;
  for (S32 y = y0; y <= y1; y++) {
    S32 n = 0;
    for (S32 x = x0; x <= x1; x++) n += at(x, y) == ink;
    if (n == x1 - x0 + 1) {
      EXPECT_EQ(rule, -1) << "a second rule at " << y;
      rule = y;
    }
  }
  ASSERT_GT(rule, y0);
  // Below the rule one band (arrows, "No", "Yes"); above it two ("Confirm:"
  // with its icon, the first line), every band clear of the rule, of each
  // other and of the panel's top.
  auto bands = [&](S32 from, S32 to) {
    std::vector<S32> rows = vInkRows(pBitmap, ink, x0, x1, from, to);
    int n = 0;
    for (size_t k = 0; k < rows.size(); k++) n += k == 0 || rows[k] != rows[k - 1] + 1;
    return std::make_pair(n, rows);
  };
  auto below = bands(y0, rule - 1), above = bands(rule + 1, y1);
  EXPECT_EQ(below.first, 1);
  EXPECT_EQ(above.first, 2);
  ASSERT_FALSE(below.second.empty());
  ASSERT_FALSE(above.second.empty());
  EXPECT_LT(below.second.back(), rule - 1);
  EXPECT_GT(above.second.front(), rule + 1);
  EXPECT_LT(above.second.back(), y1);
}

MENU_TEST_TEXT(kQuery, "Purge Typography jq");

// Over the top row of the express menu the panel ends at the screen's top.
TEST_F(MenuDraw, ConfirmPanelRowsDoNotOverlapAtTheTop) {
  ConfirmedAction(kQuery, 1);
  ShowConfirmPanel(0, "confirm-top.png");
  vCheckConfirmPanelRows(m_bitmap);
}

// Over the sixth row the panel hangs 27 pixels below the row.
TEST_F(MenuDraw, ConfirmPanelRowsDoNotOverlapLower) {
  S32 prio = 1;
  for (LANG_TEXT t : {kA, kB, kC, kD, kE}) AddToHot(kView, SPLIT_FULL_WINDOW, t, prio++);
  ConfirmedAction(kQuery, prio);
  ShowConfirmPanel(5, "confirm-low.png");
  vCheckConfirmPanelRows(m_bitmap);
}

// The tab icons fit their tabs: nothing reaches above the tab boxes (the top
// rows of the screen keep the tab row's background) and the outline of every
// inactive tab stays whole.
TEST_F(MenuDraw, TabIconsFitTheirTabs) {
  MENU_TEST_TEXT(kAlarms, "Alarms");
  MENU_TEST_TEXT(kSonar, "Sonar");
  MENU_TEST_TEXT(kSetup, "Setup");
  MENU_TEST_TEXT(kViews, "Views");
  MENU_TEST_TEXT(kAccessories, "Accessories");
  const struct {
    LANG_TEXT name;
    TAB_PRIORITY priority;
    const ICON* icon;
  } tabs[] = {{kAlarms, ALARM_TAB_PRIORITY, &AlarmsTab_icon},
              {kSonar, SONAR_TAB_PRIORITY, &SonarTab_icon},
              {kSetup, SETUP_TAB_PRIORITY, &SetupTab_icon},
              {kViews, SELECT_VIEWS_TAB_PRIORITY, &ViewsTab_icon},
              {kAccessories, ACCESSORY_TAB_PRIORITY, &AccessoriesTab_icon}};
  const S32 h = (S32)std_11x14_font_def_ptr->u32Height;
  for (const auto& t : tabs) {
    MSG_ADD_MENU_TAB m{};
    m.pTabName = t.name;
    m.priority = t.priority;
    m.pTabIcon = t.icon;
    m.menuUserLevel = M_BASIC;
    Send(&m, CMD_ID_REGISTER_MENU_TAB);
    // The inactive tab's inside: (h + 6) - 2 rows, 42 columns.
    EXPECT_LE(G_ICON_u32GetHeight(t.icon), (U32)h + 4) << t.name[0];
    EXPECT_LE(G_ICON_u32GetWidth(t.icon), 42u) << t.name[0];
  }
  AddToTab(kSetup, kA, NO_PRIORITY);
  Key(KEY_MASK_MENU, KEY_DOWN);
  ASSERT_EQ(T_MENU_rState().activeMenu, MAIN_MENU);
  // Each tab in turn is the active one.
  for (size_t k = 0; k < std::size(tabs); k++) {
    Clear();
    T_MENU_vDrawMainMenuLayer(m_bitmap, nullptr);
    Png(("tabs-" + std::to_string(k) + ".png").c_str());
    const S32 active = T_MENU_rState().activeTab;
    // The tab boxes stand on y; the inactive ones' top row is y + h + 5, the
    // active one's y + h + 7.
    const S32 y = 590 - h;
    S32 xRowEnd = 0;
    while (xRowEnd < 800 && At(xRowEnd, 599) == gCOLOR_pcolColorTable[64]) xRowEnd++;
    EXPECT_GT(xRowEnd, 5 * 44) << "active tab " << active;
    for (S32 row = y + h + 8; row < 600; row++)
      for (S32 x = 0; x < xRowEnd; x++)
        ASSERT_EQ(At(x, row), gCOLOR_pcolColorTable[64]) << x << "," << row << " active tab " << active;
    // The inactive tabs left of the active one start at x = 3, 44 apart.
    S32 x = 3;
    for (S32 i = 0; i < active; i++) {
      if (!T_MENU_rState().mainMenuTabs[i].bTabActive) continue;
      for (S32 xx = x + 3; xx <= x + 40; xx++)
        ASSERT_EQ(At(xx, y + h + 5), gCOLOR_pcolColorTable[66]) << "tab " << i << " column " << xx;
      x += 44;
    }
    Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST);
  }
}

}  // namespace
