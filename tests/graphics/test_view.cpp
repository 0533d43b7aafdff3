// The view task's layer list and frame composition, driven step by step on
// the test's own thread: registration rules, background and overlays, split
// windows with their line, marker and dimming, and view selection.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/datadict.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "ui/t_view.h"
#include "graphics_test.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "view_test.h"
#include "kernel/l_sema.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "kernel/h_memory.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

using namespace gtest_graphics;

namespace {

struct Call {
  WINDOW_SPECIFICATION spec;
};
std::vector<Call> g_calls;

// Background: fills its window with the colour given as user word.
void FillWindow(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
  g_calls.push_back({*w});
  const WINDOW_LOCATION& r = w->drawWindow;
  POINT anchor = {r.s32ClipLeft, r.s32ClipBottom};
  if (r.s32ClipRight >= r.s32ClipLeft)
    G_BOX_vDrawFilled(b, (COLOR)w->u32User, &anchor, (U32)(r.s32ClipRight - r.s32ClipLeft + 1),
                      (U32)(r.s32ClipTop - r.s32ClipBottom + 1));
}

// Overlay: a 10 x 10 square of its colour at the lower left of its window.
void Mark(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
  g_calls.push_back({*w});
  POINT anchor = {w->drawWindow.s32ClipLeft, w->drawWindow.s32ClipBottom};
  G_BOX_vDrawFilled(b, (COLOR)w->u32User, &anchor, 10, 10);
}

const char* const kChartName[NUM_LANGUAGES] = {"Chart"};
const char* const kComboName[NUM_LANGUAGES] = {"Chart/Sonar"};

constexpr COLOR A = 0x1234;
constexpr COLOR B = 0x4321;

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pelvar_test_base();
    setenv("PELVAR_HEADLESS", "1", 1);
    H_DATABASE_vInit();
    g_calls.clear();
    T_VIEW_vInit();
  }
  // The menu task's mailbox, so that the menu registrations can be read.
  static void PublishMenu() {
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  }
  static BOOLEAN Register(LAYER_ID layer, LAYER_ID where, DRAW_FUNCTION* fn, U32 user, FOURCHARID display = 0,
                          SPLIT_WINDOW_TYPE kind = SPLIT_FULL_WINDOW, FOURCHARID split = 0) {
    return view_test_register(layer, where, fn, user, display, kind, split);
  }
  static BOOLEAN Unregister(LAYER_ID layer, SPLIT_WINDOW_TYPE kind = SPLIT_FULL_WINDOW) {
    MSG_UNREGISTER_LAYER m;
    memset(&m, 0, sizeof m);
    m.header.Cmd = CMD_ID_UNREGISTER_LAYER;
    m.layer = layer;
    m.eLocation = kind;
    T_VIEW_vHandleMessage(&m.header);
    return m.flag;
  }
  // Hands the view task's mailbox (settings notices) to the task's handler.
  static void Pump() { pelvar_test_pump(M_VIEW, T_VIEW_vHandleMessage); }
  static void Set(const char (&id)[5], S32 value) {
    H_DATABASE_bUpdateValueS32(FCID(id), value, P_NORMAL);
    Pump();
  }
  static S32 Get(const char (&id)[5]) { return pelvar_test_s32(id, 0); }
  void Compose() {
    g_calls.clear();
    T_VIEW_vComposeFrame(m_screen.get());
    Pump();
  }
  // Takes every menu message of the test's mailbox.
  static std::vector<GENERIC_MESSAGE*> MenuMessages() {
    std::vector<GENERIC_MESSAGE*> v;
    while (RTXCMSG* p = L_MBOX_Receive(M_DUMMY)) v.push_back(reinterpret_cast<GENERIC_MESSAGE*>(p));
    return v;
  }
  static void Free(std::vector<GENERIC_MESSAGE*>& v) {
    for (auto* p : v) H_MEMORY_vDumpMail(p);
    v.clear();
  }
  // The colour a pixel of colour c takes under the dimming with that alpha.
  static COLOR Dimmed(COLOR c, U8 alpha) {
    TestBitmap one(1, 1, c);
    POINT at = {0, 0};
    G_BOX_vDrawFilledAlpha(one.get(), gCOLOR_pcolColorTable[128], &at, 1, 1, alpha);
    return one.at(0, 0);
  }
  // Pixels of a rectangle that differ from colour c.
  int Differing(S32 x0, S32 y0, S32 x1, S32 y1, COLOR c) {
    int n = 0;
    for (S32 y = y0; y <= y1; y++)
      for (S32 x = x0; x <= x1; x++) n += m_screen.at(x, y) != c;
    return n;
  }
  TestBitmap m_screen{800, 600};
};

}  // namespace

TEST_F(ViewTest, NoBackgroundFillsTheScreenAndDrawsOverlaysOfAllViews) {
  ASSERT_TRUE(Register(ALARM_LAYER, USED_BY_ALL, Mark, RED));
  ASSERT_TRUE(Register(INFO_SONAR_VIEW_LAYER, SONAR_VIEW_PRIORITY, Mark, GREEN));
  Compose();
  EXPECT_EQ(m_screen.at(400, 300), gCOLOR_pcolColorTable[34]);
  EXPECT_EQ(m_screen.at(799, 599), gCOLOR_pcolColorTable[34]);
  EXPECT_EQ(m_screen.at(0, 0), RED);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].spec.u32User, (U32)RED);
  EXPECT_EQ(g_calls[0].spec.currentLayer, NO_VIEW_PRIORITY);
  EXPECT_EQ(Get("CVEW"), NO_VIEW_PRIORITY);
}

TEST_F(ViewTest, OverlaysOfOneViewFollowThatView) {
  ASSERT_TRUE(Register(CHART_VIEW_PRIORITY, USED_BY_NONE, FillWindow, A));
  ASSERT_TRUE(Register(SONAR_VIEW_PRIORITY, USED_BY_NONE, FillWindow, B));
  ASSERT_TRUE(Register(INFO_SONAR_VIEW_LAYER, SONAR_VIEW_PRIORITY, Mark, GREEN));
  ASSERT_TRUE(Register(ALARM_LAYER, USED_BY_ALL, Mark, RED));
  Set("CVEW", SONAR_VIEW_PRIORITY);
  Compose();
  ASSERT_EQ(g_calls.size(), 3u);  // background, then the overlays in layer order
  EXPECT_EQ(g_calls[0].spec.u32User, (U32)B);
  EXPECT_EQ(g_calls[1].spec.u32User, (U32)GREEN);
  EXPECT_EQ(g_calls[2].spec.u32User, (U32)RED);
  EXPECT_EQ(m_screen.at(0, 0), RED);
  EXPECT_EQ(m_screen.at(400, 300), B);
  Set("CVEW", CHART_VIEW_PRIORITY);
  Compose();
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].spec.u32User, (U32)A);
  EXPECT_EQ(g_calls[1].spec.u32User, (U32)RED);
  EXPECT_EQ(g_calls[0].spec.drawWindowType, SPLIT_FULL_WINDOW);
  EXPECT_EQ(g_calls[0].spec.drawWindow.s32ClipRight, 799);
  EXPECT_EQ(g_calls[0].spec.drawWindow.s32ClipTop, 599);
}

TEST_F(ViewTest, HalfSplitGeometryLineAndMarker) {
  H_DATABASE_bUpdateValueS32(FCID("SZCO"), 50, P_NORMAL);
  ASSERT_TRUE(Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, FillWindow, A, 0, SPLIT_LEFT_WINDOW, FCID("SZCO")));
  ASSERT_TRUE(Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, FillWindow, B, 0, SPLIT_RIGHT_WINDOW, FCID("SZCO")));
  Set("CVEW", CHART_PLUS_2D_VIEW_PRIORITY);
  Compose();
  ASSERT_EQ(g_calls.size(), 2u);
  const WINDOW_LOCATION& l = g_calls[0].spec.drawWindow;
  const WINDOW_LOCATION& r = g_calls[1].spec.drawWindow;
  EXPECT_EQ(g_calls[0].spec.drawWindowType, SPLIT_LEFT_WINDOW);
  EXPECT_EQ(g_calls[1].spec.drawWindowType, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(g_calls[1].spec.activeWindow, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(g_calls[1].spec.currentLayer, CHART_PLUS_2D_VIEW_PRIORITY);
  EXPECT_EQ(l.s32ClipLeft, 0);
  EXPECT_EQ(l.s32ClipRight, 397);
  EXPECT_EQ(r.s32ClipLeft, 403);
  EXPECT_EQ(r.s32ClipRight, 799);
  EXPECT_EQ(l.s32ClipTop, 599);
  EXPECT_EQ(r.s32ClipBottom, 0);

  // The split line: columns 398 to 402, edge colour 128 and middle colour 131.
  const COLOR edge = gCOLOR_pcolColorTable[128], middle = gCOLOR_pcolColorTable[131];
  for (S32 y : {0, 300, 599}) {
    EXPECT_EQ(m_screen.at(397, y), A) << y;
    EXPECT_EQ(m_screen.at(398, y), edge) << y;
    EXPECT_EQ(m_screen.at(399, y), middle) << y;
    EXPECT_EQ(m_screen.at(401, y), middle) << y;
    EXPECT_EQ(m_screen.at(402, y), edge) << y;
  }
  EXPECT_EQ(m_screen.at(403, 0), B);

  // The active right side carries its marker 10 pixels in, 50 below the top;
  // the left side none.
  const S32 w = (S32)G_ICON_u32GetWidth(&active_side_rt_icon), h = (S32)G_ICON_u32GetHeight(&active_side_rt_icon);
  EXPECT_GT(Differing(413, 549, 413 + w - 1, 549 + h - 1, B), 0);
  EXPECT_EQ(Differing(0, 0, 397, 599, A), 0);

  // The geometry clients use agrees.
  EXPECT_EQ(T_VIEW_s32SplitViewLeftWidth(800, 50), 398);
  EXPECT_EQ(T_VIEW_s32SplitViewRightWidth(800, 50), 397);
  EXPECT_EQ(T_VIEW_s32SplitViewClipLeft(800, 50, SPLIT_RIGHT_WINDOW), 403);
  EXPECT_EQ(T_VIEW_s32SplitViewClipRight(800, 50, SPLIT_LEFT_WINDOW), 397);
  EXPECT_EQ(T_VIEW_s32SplitViewClipLeft(800, 50, SPLIT_LEFT_WINDOW), 0);
  EXPECT_EQ(T_VIEW_s32SplitViewClipRight(800, 50, SPLIT_RIGHT_WINDOW), 799);

  // A new split position reaches the windows.
  Set("SZCO", 30);
  Compose();
  EXPECT_EQ(g_calls[0].spec.drawWindow.s32ClipRight, 237);
  EXPECT_EQ(g_calls[1].spec.drawWindow.s32ClipLeft, 243);
}

TEST_F(ViewTest, DimmingOfTheInactiveSide) {
  for (auto [view, id] : {std::pair{CHART_PLUS_2D_VIEW_PRIORITY, FCID("SZCO")},
                          std::pair{CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, FCID("SZCB")},
                          std::pair{CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, FCID("SZI2")}}) {
    H_DATABASE_bUpdateValueS32(id, 50, P_NORMAL);
    ASSERT_TRUE(Register(view, USED_BY_NONE, FillWindow, A, 0, SPLIT_LEFT_WINDOW, id));
    ASSERT_TRUE(Register(view, USED_BY_NONE, FillWindow, B, 0, SPLIT_RIGHT_WINDOW, id));
  }
  struct {
    LAYER_ID view;
    U32 menu;
    SPLIT_WINDOW_TYPE active;
    U32 palette;
    bool leftDim, rightDim;
    U8 alpha;
  } cases[] = {
      {CHART_PLUS_2D_VIEW_PRIORITY, EXPRESS_MENU, SPLIT_RIGHT_WINDOW, PALETTE1, true, false, 86},
      {CHART_PLUS_2D_VIEW_PRIORITY, NO_MENU, SPLIT_RIGHT_WINDOW, PALETTE1, false, false, 0},
      {CHART_PLUS_2D_VIEW_PRIORITY, MAIN_MENU, SPLIT_RIGHT_WINDOW, PALETTE1, false, false, 0},
      {CHART_PLUS_2D_VIEW_PRIORITY, EXPRESS_MENU, SPLIT_LEFT_WINDOW, PALETTE1, false, true, 86},
      {CHART_PLUS_2D_VIEW_PRIORITY, EXPRESS_MENU, SPLIT_RIGHT_WINDOW, PALETTE2, true, false, 140},
      {CHART_PLUS_2D_VIEW_PRIORITY, EXPRESS_MENU, SPLIT_RIGHT_WINDOW, PALETTE3, true, false, 140},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, EXPRESS_MENU, SPLIT_RIGHT_WINDOW, PALETTE1, false, false, 0},
      {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, EXPRESS_MENU, SPLIT_RIGHT_WINDOW, PALETTE1, false, false, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.view << " menu " << c.menu << " active " << c.active << " palette "
                                    << c.palette);
    H_DATABASE_bUpdateValueU32(FCID("CMNU"), c.menu, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SPAL"), c.palette, P_NORMAL);
    Set("CVAS", c.active);
    Set("CVEW", c.view);
    Compose();
    EXPECT_EQ(m_screen.at(5, 5), c.leftDim ? Dimmed(A, c.alpha) : A);
    EXPECT_EQ(m_screen.at(795, 5), c.rightDim ? Dimmed(B, c.alpha) : B);
    // The active side's marker is drawn whether or not a menu is open.
    if (c.active == SPLIT_RIGHT_WINDOW) {
      EXPECT_GT(Differing(403, 500, 499, 599, c.rightDim ? Dimmed(B, c.alpha) : B), 0);
    } else {
      EXPECT_GT(Differing(300, 500, 397, 599, c.leftDim ? Dimmed(A, c.alpha) : A), 0);
    }
  }
}

TEST_F(ViewTest, RegistrationRules) {
  PublishMenu();
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVCO"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, kComboName, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateValueS32(FCID("SZCO"), 50, P_NORMAL);
  ASSERT_TRUE(Register(CHART_VIEW_PRIORITY, USED_BY_NONE, FillWindow, A));
  EXPECT_FALSE(Register(CHART_VIEW_PRIORITY, USED_BY_NONE, FillWindow, B));  // a second full window
  EXPECT_FALSE(Register(CHART_VIEW_PRIORITY, USED_BY_NONE, FillWindow, B, 0, SPLIT_LEFT_WINDOW, 0));
  auto messages = MenuMessages();
  EXPECT_EQ(messages.size(), 3u);  // the refused side's split controls
  Free(messages);

  ASSERT_TRUE(
      Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, FillWindow, A, FCID("SVCO"), SPLIT_LEFT_WINDOW, FCID("SZCO")));
  ASSERT_TRUE(
      Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, FillWindow, B, FCID("SVCO"), SPLIT_RIGHT_WINDOW, FCID("SZCO")));
  messages = MenuMessages();
  // The display setting's name became a Views entry ordered by the layer.
  int views = 0, express = 0;
  for (auto* m : messages) {
    if (m->Cmd == CMD_ID_REGISTER_HOT_MENU) express++;
    if (m->Cmd != CMD_ID_REGISTER_MENU_ITEM) continue;
    auto* item = reinterpret_cast<MSG_ADD_MENU_ITEM*>(m);
    if (item->pTabName != Views) continue;
    views++;
    EXPECT_EQ(item->descriptor.pMenuName, kComboName);
    EXPECT_EQ(item->descriptor.menuPriority, (MENU_PRIORITY)CHART_PLUS_2D_VIEW_PRIORITY);
    EXPECT_EQ(item->descriptor.control, M_SELECTION_BOX);
    EXPECT_EQ(item->descriptor.parameters.selector.FourCharId, FCID("SVCO"));
    EXPECT_EQ(item->descriptor.parameters.selector.numberSelections, 2u);
    EXPECT_EQ(item->descriptor.parameters.selector.pSelectionList[0], Hidden);
    EXPECT_EQ(item->descriptor.parameters.selector.pSelectionList[1], Visible);
  }
  EXPECT_EQ(views, 1);
  EXPECT_EQ(express, 2);
  Free(messages);

  // A third side is refused, but its split controls are registered again.
  EXPECT_FALSE(
      Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, FillWindow, A, FCID("SVCO"), SPLIT_LEFT_WINDOW, FCID("SZCO")));
  messages = MenuMessages();
  ASSERT_EQ(messages.size(), 3u);
  auto* hot = reinterpret_cast<MSG_ADD_HOT_MENU*>(messages[0]);
  EXPECT_EQ(hot->header.Cmd, CMD_ID_REGISTER_HOT_MENU);
  EXPECT_EQ(hot->view, CHART_PLUS_2D_VIEW_PRIORITY);
  EXPECT_EQ(hot->type, SPLIT_LEFT_WINDOW);
  auto* side = reinterpret_cast<MSG_ADD_MENU_ITEM*>(messages[1]);
  EXPECT_EQ(side->descriptor.pMenuName, Active_Side);
  EXPECT_EQ(side->pMenuIcon, &select_active_side);
  EXPECT_EQ(side->descriptor.menuPriority, MENU_SELECT_ACTIVE_SIDE);
  EXPECT_EQ(side->descriptor.parameters.selector.FourCharId, FCID("CVAS"));
  EXPECT_EQ(side->descriptor.parameters.selector.pSelectionValueArray[0], (U32)SPLIT_LEFT_WINDOW);
  EXPECT_EQ(side->descriptor.parameters.selector.pSelectionValueArray[1], (U32)SPLIT_RIGHT_WINDOW);
  auto* slider = reinterpret_cast<MSG_ADD_MENU_ITEM*>(messages[2]);
  EXPECT_EQ(slider->descriptor.pMenuName, Split_Position);
  EXPECT_EQ(slider->pMenuIcon, &adjust_screen_size);
  EXPECT_EQ(slider->descriptor.menuPriority, MENU_SET_SPLIT_LOCATION);
  EXPECT_EQ(slider->descriptor.parameters.slider.FourCharId, FCID("SZCO"));
  EXPECT_EQ(slider->descriptor.parameters.slider.pLimits->fMinimum, 20.0f);
  EXPECT_EQ(slider->descriptor.parameters.slider.pLimits->fMaximum, 80.0f);
  EXPECT_EQ(slider->descriptor.parameters.slider.pLimits->fIncrement, 10.0f);
  EXPECT_EQ(slider->view, CHART_PLUS_2D_VIEW_PRIORITY);
  EXPECT_EQ(slider->splitType, SPLIT_LEFT_WINDOW);
  Free(messages);

  // A side with another split setting is refused.
  EXPECT_FALSE(Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, FillWindow, A, FCID("SVCO"), SPLIT_QUICK_WINDOW,
                        FCID("SZCC")));
  Set("CVEW", CHART_PLUS_2D_VIEW_PRIORITY);
  Compose();
  ASSERT_EQ(g_calls.size(), 2u);
}

// A view registered before its owner writes its display setting (another
// task's start-up, late on a busy unit) is hidden with no Views row until
// the setting is written; then it gets the row, once, and is shown. The
// same when a factory reset wrote the value alone first and the owner's
// write only brings the text (no notice comes: the task looks again).
class ViewLateSetting : public ViewTest, public testing::WithParamInterface<bool> {};

TEST_P(ViewLateSetting, TheViewGetsItsRowWhenTheSettingHasItsText) {
  const bool bValueFirst = GetParam();
  PublishMenu();
  H_DATABASE_bUpdateValueS32(FCID("SZCO"), 50, P_NORMAL);
  if (bValueFirst) H_DATABASE_bUpdateValueBoolean(FCID("SVCO"), TRUE, P_NORMAL);
  ASSERT_TRUE(Register(CHART_VIEW_PRIORITY, USED_BY_NONE, FillWindow, A));
  ASSERT_TRUE(
      Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, FillWindow, A, FCID("SVCO"), SPLIT_LEFT_WINDOW, FCID("SZCO")));
  ASSERT_TRUE(
      Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, FillWindow, B, FCID("SVCO"), SPLIT_RIGHT_WINDOW, FCID("SZCO")));
  const auto viewsRows = [] {
    std::vector<GENERIC_MESSAGE*> messages = MenuMessages();
    int n = 0;
    for (auto* m : messages)
      if (m->Cmd == CMD_ID_REGISTER_MENU_ITEM && reinterpret_cast<MSG_ADD_MENU_ITEM*>(m)->pTabName == Views &&
          reinterpret_cast<MSG_ADD_MENU_ITEM*>(m)->descriptor.pMenuName == kComboName)
        n++;
    Free(messages);
    return n;
  };
  EXPECT_EQ(viewsRows(), 0);
  if (!bValueFirst) {
    Set("CVEW", CHART_PLUS_2D_VIEW_PRIORITY);
    Compose();
    EXPECT_EQ(g_calls.size(), 0u) << "hidden while its setting is not written";
  }

  H_DATABASE_bUpdateEverythingBoolean(FCID("SVCO"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, kComboName, DB_TIMEOUT_NEVER);
  Pump();
  T_VIEW_vRegisterPendingViewsRows();
  EXPECT_EQ(viewsRows(), 1);
  Set("CVEW", CHART_PLUS_2D_VIEW_PRIORITY);
  Compose();
  EXPECT_EQ(g_calls.size(), 2u) << "both sides drawn";
  // Hidden and visible again by the row, another look: no second row.
  Set("SVCO", FALSE);
  Set("SVCO", TRUE);
  T_VIEW_vRegisterPendingViewsRows();
  EXPECT_EQ(viewsRows(), 0);
}

INSTANTIATE_TEST_SUITE_P(SettingAfterTheViewOrValueAloneFirst, ViewLateSetting, testing::Bool());

TEST_F(ViewTest, RemovingTheMainSideKeepsTheOtherSide) {
  PublishMenu();
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVCO"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, kComboName, DB_TIMEOUT_NEVER);
  ASSERT_TRUE(Register(CHART_VIEW_PRIORITY, USED_BY_NONE, FillWindow, 0x0001));
  ASSERT_TRUE(
      Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, FillWindow, A, FCID("SVCO"), SPLIT_LEFT_WINDOW, FCID("SZCO")));
  ASSERT_TRUE(
      Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, FillWindow, B, FCID("SVCO"), SPLIT_RIGHT_WINDOW, FCID("SZCO")));
  ASSERT_TRUE(Register(SONAR_VIEW_PRIORITY, USED_BY_NONE, FillWindow, 0x0002));
  auto messages = MenuMessages();
  Free(messages);

  EXPECT_FALSE(Unregister(CHART_PLUS_2D_VIEW_PRIORITY));  // no full-window entry
  EXPECT_TRUE(Unregister(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
  EXPECT_TRUE(T_VIEW_bIsLayerActive(CHART_PLUS_2D_VIEW_PRIORITY));
  messages = MenuMessages();
  ASSERT_EQ(messages.size(), 2u);  // the left side's split controls only; the Views entry stays
  for (auto* m : messages) {
    auto* r = reinterpret_cast<MSG_REMOVE_MENU*>(m);
    EXPECT_EQ(r->header.Cmd, CMD_ID_UNREGISTER_MENU_ITEM);
    EXPECT_EQ(r->splitType, SPLIT_LEFT_WINDOW);
    EXPECT_TRUE(r->pMenuName == Split_Position || r->pMenuName == Active_Side);
  }
  Free(messages);

  // The list still runs on past the remaining side, and the view draws it.
  Set("CVEW", CHART_PLUS_2D_VIEW_PRIORITY);
  Compose();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].spec.drawWindowType, SPLIT_RIGHT_WINDOW);
  T_VIEW_vSetNextBackgroundLayer();
  EXPECT_EQ(Get("CVEW"), SONAR_VIEW_PRIORITY);

  // The last side goes: the Views entry with it.
  Set("CVEW", CHART_PLUS_2D_VIEW_PRIORITY);
  EXPECT_TRUE(Unregister(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
  EXPECT_FALSE(T_VIEW_bIsLayerActive(CHART_PLUS_2D_VIEW_PRIORITY));
  messages = MenuMessages();
  bool bViewsRemoved = false;
  for (auto* m : messages) {
    auto* r = reinterpret_cast<MSG_REMOVE_MENU*>(m);
    if (r->pTabName == Views && r->pMenuName == kComboName) bViewsRemoved = true;
  }
  EXPECT_TRUE(bViewsRemoved);
  Free(messages);
  // It was the current view: the first selectable one takes over.
  EXPECT_EQ(Get("CVEW"), CHART_VIEW_PRIORITY);
  EXPECT_FALSE(Unregister(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
}

TEST_F(ViewTest, NextSelectableViewAndHiddenViews) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVNA"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, kChartName, DB_TIMEOUT_NEVER);
  ASSERT_TRUE(Register(CHART_VIEW_PRIORITY, USED_BY_NONE, FillWindow, A, FCID("SVNA")));
  ASSERT_TRUE(Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, FillWindow, B));
  ASSERT_TRUE(Register(SONAR_VIEW_PRIORITY, USED_BY_NONE, FillWindow, GREEN));
  ASSERT_TRUE(Register(ALARM_LAYER, USED_BY_ALL, Mark, RED));  // overlays are never selected
  Set("CVEW", SONAR_VIEW_PRIORITY);
  T_VIEW_vSetNextBackgroundLayer();
  EXPECT_EQ(Get("CVEW"), CHART_VIEW_PRIORITY);  // wraps around
  Pump();
  T_VIEW_vSetNextBackgroundLayer();
  EXPECT_EQ(Get("CVEW"), CHART_PLUS_2D_VIEW_PRIORITY);
  Pump();

  // The chart view hidden in the Views menu while current: the next frame is
  // the filled background and chooses the first selectable view.
  Set("CVEW", CHART_VIEW_PRIORITY);
  Set("SVNA", FALSE);
  Compose();
  EXPECT_EQ(m_screen.at(400, 300), gCOLOR_pcolColorTable[34]);
  EXPECT_EQ(Get("CVEW"), CHART_PLUS_2D_VIEW_PRIORITY);
  Compose();
  EXPECT_EQ(m_screen.at(400, 300), B);

  // A view that is not registered at all, chosen unchecked.
  T_VIEW_vSetBackgroundLayer(RADAR_VIEW_PRIORITY);
  EXPECT_TRUE(T_VIEW_bViewUpdateCancelled());
  EXPECT_TRUE(T_VIEW_bViewChangedWhileRendering());
  Pump();
  Compose();
  EXPECT_EQ(m_screen.at(400, 300), gCOLOR_pcolColorTable[34]);
  EXPECT_EQ(Get("CVEW"), CHART_PLUS_2D_VIEW_PRIORITY);
}

TEST_F(ViewTest, TimerFrameKeepsAPendingExpeditedRequest) {
  H_DISPLAY_vInitScreen(0);
  ASSERT_TRUE(Register(CHART_VIEW_PRIORITY, USED_BY_NONE, FillWindow, A));
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  // A view change asks for the expedited frame (the refresh request is
  // signalled), but the update timer that ran out before is served first.
  Set("CVEW", CHART_VIEW_PRIORITY);
  g_calls.clear();
  T_VIEW_vHandleUpdateTimer();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_FALSE(g_calls[0].spec.bExpedited);
  // The request survives the timer's frame and makes the expedited frame.
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 100), 0);
  g_calls.clear();
  T_VIEW_vHandleUpdateRequest();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_TRUE(g_calls[0].spec.bExpedited);
  // Done: the next view change asks afresh.
  T_VIEW_vRequestExpeditedViewUpdate();
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 100), 0);
}

TEST_F(ViewTest, SetViewMessage) {
  MSG_SET_VIEW m;
  memset(&m, 0, sizeof m);
  m.header.Cmd = CMD_ID_SET_VIEW;
  m.layer = SONAR_VIEW_PRIORITY;
  T_VIEW_vHandleMessage(&m.header);
  EXPECT_EQ(Get("CVEW"), SONAR_VIEW_PRIORITY);
  EXPECT_TRUE(T_VIEW_bViewUpdateCancelled());
  EXPECT_TRUE(T_VIEW_bViewChangedWhileRendering());
}

TEST_F(ViewTest, PointOfSaleResetRestoresTheViewsDefaults) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVNA"), FALSE, P_NORMAL, D_UNKNOWN, kChartName, DB_TIMEOUT_NEVER);
  ASSERT_TRUE(Register(CHART_VIEW_PRIORITY, USED_BY_NONE, FillWindow, A, FCID("SVNA")));  // default: shown
  GENERIC_MESSAGE reset;
  memset(&reset, 0, sizeof reset);
  reset.Cmd = CMD_ID_RESET_POS;
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_INLINE_TEST, P_NORMAL);
  T_VIEW_vHandleMessage(&reset);
  EXPECT_EQ(Get("SVNA"), FALSE);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  T_VIEW_vHandleMessage(&reset);
  EXPECT_EQ(Get("SVNA"), TRUE);
}

TEST(ViewStart, SecondMailboxOwnerIsFatal) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        pelvar_test_base();
        H_DATABASE_vInit();
        H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), 3, P_HIGHEST, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
        T_VIEW_vInit();
      },
      ::testing::ExitedWithCode(10), "Somebody else registered the View Task Maibox");
}
