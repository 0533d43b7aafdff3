// The power-key quick menu on the display task's handlers, run on the test's
// thread: opening only after the start-up quick setup, the rows shown by the
// trolling-motor, sonar and accessory items, the cursor through them, the
// backlight through both tables of board revisions, the propeller speed
// steps, the Vestrel actions, closing (with the backlight restored when Light
// was not touched) and the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "ui/t_display.h"
#include "ui/t_display_menu.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "motorlink/u_glidra.h"
#include "pelvar_task_test.h"
#include "system/h_backlight.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/test_hw_support.h"
#include "ui/u_keyboard.h"

namespace {

const char* const kAnalog = "/sys/class/backlight/lcd-bl/brightness";
const char* const kDigital = "/sys/class/backlight/pwm-backlight/brightness";
const char* const kRevision = "/sys/module/board_am335x_vantrel/parameters/system_id";

// Keys registered for the display task (+mask/repeat) and given back (-mask).
std::string Keys() {
  return pelvar_test_drain(M_KEYB, [](GENERIC_MESSAGE* g) {
    char buf[40];
    if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
      auto* r = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(g);
      EXPECT_EQ(r->mailbox, M_DISPLAY);
      EXPECT_EQ(r->usage, REGISTER_CONTRAST);
      EXPECT_EQ(r->state, KEY_DOWN);
      EXPECT_EQ(r->cursor_mode, CURSOR_4);
      snprintf(buf, sizeof buf, "+%x%s", (unsigned)r->keys, r->repeat ? "r" : "");
    } else {
      auto* u = reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(g);
      snprintf(buf, sizeof buf, "-%x", (unsigned)u->keys);
    }
    return std::string(buf);
  });
}

std::string Layers() {
  return pelvar_test_drain(M_VIEW, [](GENERIC_MESSAGE* g) {
    if (g->Cmd == CMD_ID_REGISTER_LAYER) {
      auto* r = reinterpret_cast<MSG_REGISTER_LAYER*>(g);
      EXPECT_EQ(r->where_used, USED_BY_ALL);
      EXPECT_EQ(r->pDrawFunction, &T_DISPLAY_vDrawLayer);
      EXPECT_EQ(r->bDisplay, TRUE);
      return "+" + std::to_string(r->layer);
    }
    return "-" + std::to_string(reinterpret_cast<MSG_UNREGISTER_LAYER*>(g)->layer);
  });
}

// The motor commands posted to the trolling-motor link.
std::string MotorCommands() {
  return pelvar_test_drain(M_GLIDRA, [](GENERIC_MESSAGE* g) {
    EXPECT_EQ(g->Cmd, CMD_ID_GLIDRA);
    return std::to_string(reinterpret_cast<GLIDRA_DATA_MSG*>(g)->eGlidraCmd);
  });
}

void Pump() { pelvar_test_pump(M_DISPLAY, T_DISPLAY_vHandleMessage); }

void SetU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL);
  Pump();
}

void SetFloat(float v) { H_DATABASE_bUpdateValueFloat(FCID("GLPT"), v, P_NORMAL); }

float PropSpeed() {
  float v = -1;
  H_DATABASE_bFetchFloat(FCID("GLPT"), &v, nullptr, nullptr);
  return v;
}

void Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
  MSG_KEY_CHANGE k{};
  k.header.Cmd = CMD_ID_KEY_CHANGE;
  k.key = key;
  k.state = KEY_DOWN;
  k.cursor = cursor;
  T_DISPLAY_vHandleMessage(&k.header);
  Pump();
}

void Send(CMD_ID cmd) {
  GENERIC_MESSAGE m{};
  m.Cmd = cmd;
  T_DISPLAY_vHandleMessage(&m);
  Pump();
}

U32 Rows(std::initializer_list<int> rows) {
  U32 m = 0;
  for (int r : rows) m |= 1u << r;
  return m;
}

class QuickMenu : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    setenv("PELVAR_HEADLESS", "1", 1);
  }
  // The display task started with the other tasks played by their mailboxes,
  // the system running and the quick setup done (unless told).
  void Start(bool bQuickSetupDone = true, const char* revision = "0") {
    HwWrite(kRevision, revision);
    for (auto [id, mbox] : {std::pair{FCID("TKBD"), M_KEYB}, {FCID("TVUE"), M_VIEW}})
      H_DATABASE_bUpdateEverythingU32(id, mbox, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), bQuickSetupDone ? TRUE : FALSE, P_NORMAL);
    T_DISPLAY_vInit();
    Send(CMD_ID_RUN_SYSTEM);
    EXPECT_EQ(Keys(), "+1");
    pelvar_test_clicks();
  }
  void Open() {
    Key(KEY_MASK_POWER);
    ASSERT_TRUE(T_DISPLAY_bMenuOpen());
    EXPECT_EQ(Keys(), "+ffee +10r");
    EXPECT_EQ(Layers(), "+326");
    EXPECT_EQ(pelvar_test_clicks(), "G");
  }
  void Close(U32 key = KEY_MASK_EXIT) {
    Key(key);
    EXPECT_FALSE(T_DISPLAY_bMenuOpen());
    EXPECT_EQ(Keys(), "-fffe");
    EXPECT_EQ(Layers(), "-326");
    EXPECT_EQ(pelvar_test_clicks(), "G");
  }
  // A cursor step and its click.
  static std::string Step(CURSOR_POSITION c) {
    Key(KEY_MASK_CURSOR, c);
    return pelvar_test_clicks();
  }
  static std::string Backlight() { return HwRead(kAnalog) + "/" + HwRead(kDigital); }
};

}  // namespace

TEST_F(QuickMenu, OpensOnlyOnceTheQuickSetupIsDone) {
  Start(false);
  Key(KEY_MASK_POWER);
  EXPECT_FALSE(T_DISPLAY_bMenuOpen());
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_EQ(Keys(), "");
  EXPECT_EQ(Layers(), "");
  H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), TRUE, P_NORMAL);
  Open();
  // Without a motor: sonar, light and background, on "Sonar".
  EXPECT_EQ(T_DISPLAY_u32ShownRows(), Rows({5, 6, 7}));
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Sonar_Control);
  Close(KEY_MASK_POWER);
  // The trolling-motor items were created with 0.
  for (FOURCHARID id : {FCID("GLNE"), FCID("GLPL"), FCID("GLMS"), FCID("GLMT")}) {
    U32 v = 99;
    EXPECT_TRUE(H_DATABASE_bFetchU32(id, &v, nullptr, nullptr));
    EXPECT_EQ(v, 0u);
  }
  EXPECT_EQ(PropSpeed(), 0.0f);
}

// Light steps "CBAK" and the two brightness controls follow the table of
// the board revision; at the ends the key is refused; the level set stays
// after closing.
struct Board {
  const char* revision;
  std::vector<std::string> down;  // analogue/digital at levels 10, 9, ... 0
};
void PrintTo(const Board& b, std::ostream* os) { *os << "revision " << b.revision; }

class QuickMenuLight : public QuickMenu, public ::testing::WithParamInterface<Board> {};

TEST_P(QuickMenuLight, FollowsTheBacklightTableOfTheBoard) {
  const Board& board = GetParam();
  Start(true, board.revision);
  Pump();
  EXPECT_EQ(Backlight(), board.down[0]);
  Open();
  EXPECT_EQ(Step(CURSOR_SOUTH), "G");
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Backlight_Adj);
  EXPECT_EQ(Step(CURSOR_EAST), "B");
  for (int level = 9; level >= 0; level--) {
    EXPECT_EQ(Step(CURSOR_WEST), "G");
    EXPECT_EQ(pelvar_test_s32("CBAK", -1), level);
    EXPECT_EQ(Backlight(), board.down[10 - level]) << level;
  }
  EXPECT_EQ(Step(CURSOR_WEST), "B");
  EXPECT_EQ(Step(CURSOR_EAST), "G");
  EXPECT_EQ(Backlight(), board.down[9]);
  Close();
  Pump();
  EXPECT_EQ(pelvar_test_s32("CBAK", -1), 1);
  EXPECT_EQ(Backlight(), board.down[9]);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, QuickMenuLight,
    ::testing::Values(
        Board{"0", {"255/100", "222/100", "168/100", "93/100", "74/60", "66/41", "69/20", "52/10", "41/2", "21/2",
                    "10/2"}},
        Board{"18", {"255/100", "171/100", "99/100", "74/71", "49/46", "41/29", "41/16", "35/12", "30/8", "24/8",
                     "23/6"}}),
    [](const ::testing::TestParamInfo<Board>& info) { return std::string("Revision") + info.param.revision; });

// Opened and closed without Light: the level of the opening comes back.
TEST_F(QuickMenu, AnUntouchedBacklightIsRestoredOnClosing) {
  Start();
  SetU32("CBAK", DISPLAY_BACKLIGHT_MEDIUM);
  Open();
  EXPECT_EQ(Step(CURSOR_SOUTH), "G");
  SetU32("CBAK", DISPLAY_BACKLIGHT_LOW);  // changed elsewhere meanwhile
  EXPECT_EQ(Backlight(), "52/10");
  Close();
  Pump();
  EXPECT_EQ(pelvar_test_s32("CBAK", -1), DISPLAY_BACKLIGHT_MEDIUM);
  EXPECT_EQ(Backlight(), "74/60");
}

TEST_F(QuickMenu, SelectionRowsStepThroughTheirChoices) {
  Start();
  Open();
  // The sonar is on until its setting exists.
  EXPECT_EQ(Step(CURSOR_EAST), "B");
  EXPECT_EQ(Step(CURSOR_WEST), "G");
  EXPECT_EQ(pelvar_test_s32("SSEN", -1), 0);
  EXPECT_EQ(Step(CURSOR_WEST), "B");
  EXPECT_EQ(Step(CURSOR_EAST), "G");
  EXPECT_EQ(pelvar_test_s32("SSEN", -1), 1);
  EXPECT_EQ(Step(CURSOR_EAST), "B");
  // Background: white, blue, black.
  Step(CURSOR_SOUTH);
  Step(CURSOR_SOUTH);
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Contrast_Adj);
  EXPECT_EQ(pelvar_test_s32("SPAL", -1), PALETTE1);
  EXPECT_EQ(Step(CURSOR_EAST), "G");
  EXPECT_EQ(Step(CURSOR_EAST), "G");
  EXPECT_EQ(pelvar_test_s32("SPAL", -1), PALETTE3);
  EXPECT_EQ(Step(CURSOR_EAST), "B");
  EXPECT_EQ(Step(CURSOR_WEST), "G");
  EXPECT_EQ(pelvar_test_s32("SPAL", -1), PALETTE2);
  // Diagonals and keys of no use are refused.
  EXPECT_EQ(Step(CURSOR_NORTH_EAST), "B");
  Key(KEY_MASK_MENU);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_TRUE(T_DISPLAY_bMenuOpen());
}

// "Prop Speed" in steps of 0.5 from 0.0 to 10.0.
TEST_F(QuickMenu, PropSpeedStepsByHalvesWithinItsLimits) {
  Start();
  SetU32("GLNE", 1);
  Open();
  EXPECT_EQ(T_DISPLAY_u32ShownRows(), Rows({0, 1, 5, 6, 7}));
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Prop_Control);
  EXPECT_EQ(Step(CURSOR_EAST), "G");
  EXPECT_EQ(pelvar_test_s32("GLRP", -1), 1);
  EXPECT_EQ(Step(CURSOR_SOUTH), "G");
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Prop_Thrust);
  struct {
    float from;
    CURSOR_POSITION dir;
    float to;
    const char* click;
  } cases[] = {
      {3.2f, CURSOR_EAST, 3.5f, "G"},  {3.2f, CURSOR_WEST, 2.5f, "G"},   {0.6f, CURSOR_WEST, 0.0f, "G"},
      {3.0f, CURSOR_EAST, 3.5f, "G"},  {9.8f, CURSOR_EAST, 10.0f, "G"},  {10.0f, CURSOR_EAST, 10.0f, "B"},
      {0.0f, CURSOR_WEST, 0.0f, "B"},  {12.0f, CURSOR_EAST, 10.0f, "G"}, {-1.0f, CURSOR_WEST, 0.0f, "G"},
      {NAN, CURSOR_EAST, 0.5f, "G"},
  };
  for (const auto& c : cases) {
    SetFloat(c.from);
    EXPECT_EQ(Step(c.dir), c.click) << c.from;
    EXPECT_EQ(PropSpeed(), c.to) << c.from;
    EXPECT_FALSE(std::signbit(PropSpeed())) << c.from;
  }
  // Cruise control hides the speed row; the selection moves to a shown one.
  SetU32("GLCA", 1);
  EXPECT_EQ(T_DISPLAY_u32ShownRows(), Rows({0, 5, 6, 7}));
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Sonar_Control);
  EXPECT_EQ(Step(CURSOR_NORTH), "G");
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Prop_Control);
  // A propeller lockout takes the rows away.
  SetU32("GLPL", 1);
  EXPECT_EQ(T_DISPLAY_u32ShownRows(), Rows({5, 6, 7}));
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Sonar_Control);
}

// A Vestrel motor shows the action of its state; a paused one both; the
// selection follows the state while an action row is selected.
TEST_F(QuickMenu, VestrelActionsFollowTheMotorState) {
  Start();
  SetU32("GLMT", GL_MT_VESTREL);
  SetU32("GLMS", NG_PAUSED);
  Open();
  EXPECT_EQ(T_DISPLAY_u32ShownRows(), Rows({2, 3, 5, 6, 7}));
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Motor_Stow);
  EXPECT_EQ(Step(CURSOR_WEST), "B");
  EXPECT_EQ(MotorCommands(), "");
  EXPECT_EQ(Step(CURSOR_EAST), "G");
  EXPECT_EQ(MotorCommands(), "56");
  EXPECT_EQ(Step(CURSOR_SOUTH), "G");
  EXPECT_EQ(Step(CURSOR_EAST), "G");
  EXPECT_EQ(MotorCommands(), "57");
  SetU32("GLMS", NG_DEPLOYING);
  EXPECT_EQ(T_DISPLAY_u32ShownRows(), Rows({4, 5, 6, 7}));
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Motor_Pause);
  EXPECT_EQ(Step(CURSOR_EAST), "G");
  EXPECT_EQ(MotorCommands(), "58");
  SetU32("GLMS", NG_STOWED);
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Motor_Deploy);
  // Round the bottom back to the motor row.
  EXPECT_EQ(Step(CURSOR_NORTH), "G");
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Contrast_Adj);
  EXPECT_EQ(Step(CURSOR_SOUTH), "G");
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Motor_Deploy);
  Close();
  // Opening on a motor that is not paused selects the row of its state.
  SetU32("GLMS", NG_DEPLOYED);
  Open();
  EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Motor_Stow);
}

// The 360 row: the accessory present, deployed and in the network ping mask.
TEST_F(QuickMenu, The360RowNeedsTheDeployedRotatingSonar) {
  Start();
  struct {
    U32 ybmt, ymss, enpm;
    bool shown;
  } cases[] = {{1, 1, 8, true}, {1, 1, 0xF, true}, {0, 1, 8, false}, {1, 0, 8, false}, {1, 1, 7, false}};
  Open();
  for (const auto& c : cases) {
    SetU32("YBMT", c.ybmt);
    SetU32("YMSS", c.ymss);
    SetU32("ENPM", c.enpm);
    EXPECT_EQ(T_DISPLAY_u32ShownRows(), c.shown ? Rows({5, 6, 7, 8}) : Rows({5, 6, 7})) << c.enpm;
    // Up from the first row goes round to the last one shown.
    Step(CURSOR_NORTH);
    EXPECT_EQ(T_DISPLAY_eSelectedRow(), c.shown ? PwrMnu_BowMounted_Adj : PwrMnu_Contrast_Adj);
    Step(CURSOR_SOUTH);
    EXPECT_EQ(T_DISPLAY_eSelectedRow(), PwrMnu_Sonar_Control);
  }
}

TEST_F(QuickMenu, APointOfSaleResetClosesIt) {
  Start();
  Open();
  Send(CMD_ID_RESET_POS);
  EXPECT_FALSE(T_DISPLAY_bMenuOpen());
  EXPECT_EQ(Keys(), "-fffe");
  EXPECT_EQ(Layers(), "-326");
  // A reset with the menu closed has nothing to close.
  Send(CMD_ID_RESET_POS);
  EXPECT_EQ(Keys(), "");
}

// The picture: at the top of the screen, the selected row in its colour, the
// hint under it; values the rows cannot show are put right first.
TEST_F(QuickMenu, IsDrawnAtTheTopWithTheSelectedRow) {
  Start();
  SetU32("SSEN", 5);
  SetU32("GLRP", 3);
  constexpr int W = 800, H = 600;
  std::vector<U32> buf(W * H / 2, 0x5A5A5A5Au);
  BITMAP header;
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(W, H, &header, buf.data());
  WINDOW_SPECIFICATION spec{};
  T_DISPLAY_vDrawLayer(bmp, &spec);  // closed: nothing
  EXPECT_EQ(buf[0], 0x5A5A5A5Au);
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 0x5A5A5A5Au), (long)buf.size());

  Open();
  T_DISPLAY_vDrawLayer(bmp, &spec);
  POINT ll;
  S32 width = 0, height = 0;
  T_DISPLAY_vMenuPlace(W, H, &ll, &width, &height);
  EXPECT_EQ(height, 3 * T_DISPLAY_MENU_ROW_HEIGHT);
  EXPECT_EQ(ll.y, H - height - 18);
  EXPECT_GE(width, 224);
  EXPECT_EQ(ll.x, (W - 16 - width) / 2);
  // The selected row (Sonar, the top one) in colour 64, the others in 65.
  const S32 midX = ll.x + width - 2;
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(bmp, midX, ll.y + height - 31), gCOLOR_pcolColorTable[64]);
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(bmp, midX, ll.y + 31), gCOLOR_pcolColorTable[65]);
  // The frame around the rows, the hint under it.
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(bmp, ll.x - 3, ll.y + height / 2), gCOLOR_pcolColorTable[67]);
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(bmp, ll.x - 4, ll.y - 9), gCOLOR_pcolColorTable[131]);
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(bmp, 2, 300), 0x5A5A);
  EXPECT_EQ(pelvar_test_s32("SSEN", -1), 1);
  EXPECT_EQ(pelvar_test_s32("GLRP", -1), 0);
}
