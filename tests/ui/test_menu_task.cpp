// The menu task running with the keyboard task, the key input stand-in, the
// view task and the headless screen: a slider registered through the client
// interface is changed with MENU, the cursor keys and EXIT pressed on the
// keypad; the new value reaches the database and the screen as shown, with
// the menu over the view, is written as a PNG picture. VIEW held opens the
// Views menu with and without a menu open, and every key still
// answers afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_png.h"
#include "ui/t_view.h"
#include "ui/t_viewkey.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"
#include "nmea/gui_viewmenu.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "platform/dd_keyboard.h"
#include "platform/dd_lcd.h"
#include "platform/dd_standin.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "kernel/h_memory.h"
#include "ui/t_keyboard.h"
#include "ui/t_menu.h"
#include "ui/t_menu_draw.h"
#include "ui/t_menu_store.h"
#include "ui/u_menu.h"

namespace {

#define ALL(s) {s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s}
const char* const kSensitivity[NUM_LANGUAGES] = ALL("Sensitivity");
const char* const kSonarName[NUM_LANGUAGES] = ALL("Sonar");
const MENU_LIMITS kLimits[] = {{U_NONE, 1.0f, 20.0f, 1.0f}};
constexpr LAYER_ID kView = (LAYER_ID)21;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <typename F>
bool WaitFor(F f, int ms = 3000) {
  for (int i = 0; i < ms / 5; i++) {
    if (f()) return true;
    Sleep(5);
  }
  return f();
}

// The background view under the menu: one plain colour.
void ViewLayer(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
  for (S32 y = 0; y < 600; y++)
    for (S32 x = 0; x < 800; x++) G_PIXEL_vPut(b, x, y, gCOLOR_pcolColorTable[34]);
}

U32 Fetch(const char (&id)[5]) {
  U32 v = 0xFFFFFFFF;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

class MenuTask : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    DD_STANDIN_vPrepare();
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_KEYB, SEMA_MBOX_KEYB);
    L_MBOX_DefineSema(M_MENU, SEMA_MBOX_MENU);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), kView, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_FULL_WINDOW, P_NORMAL);
  }
  void TearDown() override {
    if (m_fifo >= 0) close(m_fifo);
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  void Start() {
    setenv("PELVAR_HEADLESS", "1", 1);
    H_DISPLAY_vInitScreen(0);
    ASSERT_TRUE(DD_LCD_bStarted());
    L_MBOX_DefineSema(M_VIEW, SEMA_MBOX_VIEW);
    TaskParams[VIEWTASK - 1].TParamStartFunction = T_VIEW_vMain;
    ASSERT_EQ(L_TASK_Start(VIEWTASK), 0);
    ASSERT_TRUE(WaitFor([] { return H_DATABASE_bFetch(FCID("TVUE"), nullptr, nullptr, nullptr) != FALSE; }));
    ASSERT_TRUE(U_VIEW_bRegisterLayer(ViewLayer, kView, USED_BY_NONE, 0, 0, TRUE, nullptr, nullptr, nullptr));
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), kView, P_NORMAL);
    TaskParams[KBDTASK - 1].TParamStartFunction = T_KEYBOARD_vMain;
    TaskParams[MENUTASK - 1].TParamStartFunction = T_MENU_vMain;
    ASSERT_EQ(L_TASK_Start(KBDTASK), 0);
    ASSERT_EQ(L_TASK_Start(MENUTASK), 0);
    ASSERT_TRUE(WaitFor([] {
      return H_DATABASE_bFetch(FCID("TKBD"), nullptr, nullptr, nullptr) &&
             H_DATABASE_bFetch(FCID("TMNU"), nullptr, nullptr, nullptr) && DD_KEYBOARD_bReading();
    }));
    m_fifo = open(DD_BOARD_sPath("/dev/input/event6").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(m_fifo, 0);
    // The system runs: the MENU key belongs to the menu task.
    auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    run->Cmd = CMD_ID_RUN_SYSTEM;
    ASSERT_EQ(L_MBOX_Send(M_MENU, run, 3, 0), 0);
    Sleep(100);
  }
  void Key(int dkey, int value) {
    struct {
      struct timeval time;
      U16 type;
      U16 code;
      S32 value;
    } ev{};
    ev.type = 1;
    ev.code = dev_key_codes[dkey];
    ev.value = value;
    ASSERT_EQ(write(m_fifo, &ev, sizeof ev), (ssize_t)sizeof ev);
  }
  void Tap(int dkey) {
    Key(dkey, 1);
    Sleep(120);
    Key(dkey, 0);
    Sleep(150);
  }
  void HoldView() {
    Key(DKEY_VIEW, 1);
    Sleep(1500);
    Key(DKEY_VIEW, 0);
    Sleep(150);
  }
  std::string m_base;
  int m_fifo = -1;
};

TEST_F(MenuTask, SliderChangedWithTheKeypad) {
  H_DATABASE_bUpdateEverythingU32(FCID("SSS2"), 10, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  Start();
  ASSERT_TRUE(U_MENU_bRegisterExpressMenu(kView, SPLIT_FULL_WINDOW));
  ASSERT_TRUE(U_MENU_bRegisterHotSliderMenu(kSensitivity, nullptr, MENU_SENSITIVITY, FCID("SSS2"), kLimits, nullptr,
                                            nullptr, nullptr, M_BASIC, kView, SPLIT_FULL_WINDOW));
  Sleep(100);

  Tap(DKEY_MENU);
  ASSERT_TRUE(WaitFor([] { return Fetch("CMNU") == (U32)EXPRESS_MENU; }));
  Sleep(100);  // the cursor registration reaches the keyboard task
  Tap(DKEY_CURSOR_RIGHT);
  Tap(DKEY_CURSOR_RIGHT);
  Tap(DKEY_CURSOR_RIGHT);
  Tap(DKEY_CURSOR_LEFT);
  ASSERT_TRUE(WaitFor([] { return Fetch("SSS2") == 12u; })) << Fetch("SSS2");

  // The screen as it is shown once the view task has drawn the change.
  const U32 pans = DD_LCD_u32PanCount();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  ASSERT_TRUE(WaitFor([&] { return DD_LCD_u32PanCount() > pans; }));
  Sleep(150);
  static SCREEN_BUFFER shown;
  H_DISPLAY_vScreenDump(&shown);
  BITMAP header;
  BITMAP* pBitmap = G_BUFFERS_pCreateBitmap(800, 600, &header, shown);
  const std::string png = m_base + "/screen.png";
  ASSERT_TRUE(G_PNG_bWriteBitmap(pBitmap, png.c_str()));
  if (const char* keep = getenv("PELVAR_MENU_PNG_DIR")) G_PNG_bWriteBitmap(pBitmap, (std::string(keep) + "/task.png").c_str());
  EXPECT_GT(std::filesystem::file_size(png), 100u);
  {
    L_MUTEX_Hold hold(RES_MENU);
    const MENU_ITEM* p = T_MENU_pSelectedItem();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->value_string, "12");
  }
  // The view's colour around the menu; the selected row (colour 64) at the top.
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(pBitmap, 20, 300), gCOLOR_pcolColorTable[34]);
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(pBitmap, 400, 542 + 45), gCOLOR_pcolColorTable[64]);

  Tap(DKEY_EXIT);
  ASSERT_TRUE(WaitFor([] { return Fetch("CMNU") == (U32)NO_MENU; }));
  EXPECT_EQ(Fetch("SSS2"), 12u);
}

// The titles the open menu shows.
std::vector<LANG_TEXT> Shown() {
  L_MUTEX_Hold hold(RES_MENU);
  const MENU_STATE& m = T_MENU_rState();
  std::vector<LANG_TEXT> titles;
  for (S32 i = 0; i < m.numActiveMenuItems; i++) titles.push_back(m.activeMenuList[i]->pMenuTitle);
  return titles;
}

TEST_F(MenuTask, ViewHeldOpensTheViewsMenuAndTheKeysStayAlive) {
  H_DATABASE_bUpdateEverythingU32(FCID("SSS2"), 10, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SVEW"), kView, P_NORMAL);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SV49"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, kSonarName,
                                      DB_TIMEOUT_NEVER);
  // The Views menu offers the sonar view by its own setting, in its group.
  H_DATABASE_bUpdateValueBoolean(FCID("SVSO"), TRUE, P_NORMAL);
  const LANG_TEXT kSonarGroup = CViewSelectMenu::pGroupText(0);
  const LANG_TEXT kSonarItem = CViewSelectMenu::pRowText(SONAR_VIEW_PRIORITY);
  Start();
  // The view key task takes VIEW and EXIT as the system runs, and chooses the
  // saved view (a change the view task is told of).
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), NO_VIEW_PRIORITY, P_NORMAL);
  L_MBOX_DefineSema(M_VIEWKEY, SEMA_MBOX_VIEWKEY);
  TaskParams[VIEWKEYTASK - 1].TParamStartFunction = T_VIEWKEY_vMain;
  ASSERT_EQ(L_TASK_Start(VIEWKEYTASK), 0);
  auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  run->Cmd = CMD_ID_RUN_SYSTEM;
  ASSERT_EQ(L_MBOX_Send(M_VIEWKEY, run, 3, 0), 0);
  const LAYER_ID kSonarView = SONAR_VIEW_PRIORITY;
  ASSERT_TRUE(
      U_VIEW_bRegisterLayer(ViewLayer, kSonarView, USED_BY_NONE, 0, FCID("SV49"), TRUE, nullptr, nullptr, nullptr));
  ASSERT_TRUE(U_MENU_bRegisterHotSliderMenu(kSensitivity, nullptr, MENU_SENSITIVITY, FCID("SSS2"), kLimits, nullptr,
                                            nullptr, nullptr, M_BASIC, kView, SPLIT_FULL_WINDOW));
  ASSERT_TRUE(WaitFor([] { return Fetch("CVEW") == (U32)kView; }));
  Sleep(100);
  // VIEW and EXIT step through the views.
  Tap(DKEY_VIEW);
  ASSERT_TRUE(WaitFor([&] { return Fetch("CVEW") == (U32)kSonarView; }));
  Tap(DKEY_EXIT);
  ASSERT_TRUE(WaitFor([] { return Fetch("CVEW") == (U32)kView; }));

  // With the view's express menu open: the Views menu takes its place,
  // right opens the group and right chooses the view.
  Tap(DKEY_MENU);
  ASSERT_TRUE(WaitFor([] { return Fetch("CMNU") == (U32)EXPRESS_MENU; }));
  HoldView();
  ASSERT_TRUE(WaitFor([&] { return Shown() == std::vector<LANG_TEXT>{kSonarGroup}; })) << Shown().size();
  Sleep(400);  // east and west wait half a second after the menu opens
  Tap(DKEY_CURSOR_RIGHT);
  ASSERT_TRUE(WaitFor([&] { return Shown() == std::vector<LANG_TEXT>{kSonarItem}; })) << Shown().size();
  Sleep(400);
  Tap(DKEY_CURSOR_RIGHT);
  ASSERT_TRUE(WaitFor([&] { return Fetch("CVEW") == (U32)kSonarView && Fetch("CMNU") == (U32)NO_MENU; }));
  // No menu edits anything now; VIEW and EXIT step through the views again.
  Tap(DKEY_CURSOR_RIGHT);
  Tap(DKEY_CURSOR_LEFT);
  Tap(DKEY_VIEW);
  ASSERT_TRUE(WaitFor([] { return Fetch("CVEW") == (U32)kView; }));
  EXPECT_EQ(Fetch("SSS2"), 10u);
  EXPECT_EQ(Fetch("CMNU"), (U32)NO_MENU);

  // With no menu open: the Views menu opens, EXIT closes it and the keys go
  // back to the views.
  HoldView();
  ASSERT_TRUE(WaitFor([&] { return Shown() == std::vector<LANG_TEXT>{kSonarGroup}; }));
  EXPECT_EQ(Fetch("CMNU"), (U32)EXPRESS_MENU);
  Tap(DKEY_EXIT);
  ASSERT_TRUE(WaitFor([] { return Fetch("CMNU") == (U32)NO_MENU; }));
  Sleep(400);  // the exit-key timer lets EXIT go
  Tap(DKEY_EXIT);
  ASSERT_TRUE(WaitFor([&] { return Fetch("CVEW") == (U32)kSonarView; }));

  // Without a selectable view to offer nothing changes: the open menu stays
  // and edits what it shows.
  H_DATABASE_bUpdateValueBoolean(FCID("SV49"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SVSO"), FALSE, P_NORMAL);
  Tap(DKEY_EXIT);
  ASSERT_TRUE(WaitFor([] { return Fetch("CVEW") == (U32)kView; }));
  Tap(DKEY_MENU);
  ASSERT_TRUE(WaitFor([] { return Fetch("CMNU") == (U32)EXPRESS_MENU; }));
  HoldView();
  Sleep(200);
  EXPECT_EQ(Shown(), std::vector<LANG_TEXT>{kSensitivity});
  Sleep(400);
  Tap(DKEY_CURSOR_RIGHT);
  ASSERT_TRUE(WaitFor([] { return Fetch("SSS2") == 11u; }));
  Tap(DKEY_EXIT);
  ASSERT_TRUE(WaitFor([] { return Fetch("CMNU") == (U32)NO_MENU; }));
}

TEST_F(MenuTask, MenusClosedByAnotherTaskLeaveTheExitTimerToTheMenuTask) {
  H_DATABASE_bUpdateEverythingU32(FCID("SSS2"), 10, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  Start();
  ASSERT_TRUE(U_MENU_bRegisterHotSliderMenu(kSensitivity, nullptr, MENU_SENSITIVITY, FCID("SSS2"), kLimits, nullptr,
                                            nullptr, nullptr, M_BASIC, kView, SPLIT_FULL_WINDOW));
  Sleep(100);
  Tap(DKEY_MENU);
  ASSERT_TRUE(WaitFor([] { return Fetch("CMNU") == (U32)EXPRESS_MENU; }));
  Sleep(300);  // the previous exit-key timer of the MENU tap is gone
  T_MENU_vRemoveMenus();  // this thread is no task of the menus
  EXPECT_EQ(Fetch("CMNU"), (U32)NO_MENU);
  TIMER_INFO* pTimer = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    L_MUTEX_Hold hold(RES_MENU);
    pTimer = static_cast<TIMER_INFO*>(T_MENU_rState().pExitTimer);
    return pTimer != nullptr;
  }));
  EXPECT_EQ(pTimer->OwningTaskID, MENUTASK);
  // It runs out and is given back.
  ASSERT_TRUE(WaitFor([&] {
    L_MUTEX_Hold hold(RES_MENU);
    return T_MENU_rState().pExitTimer == nullptr;
  }));
  EXPECT_EQ(pTimer->OwningTaskID, 0);
}

}  // namespace
