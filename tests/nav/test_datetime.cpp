// The date and time dialog: the focus moves and the wraps of the fields,
// opening at the current local time, saving (31 February into March, a
// save within an hour of the last leaving the clock) and the drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_png.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "nav/u_datetime.h"
#include "pelvar_task_test.h"

namespace {

// Operates the date and time dialog through its key handler and observes it from outside. Key
// presses go in through Cursor and Exit; the focus, the six field values and the flags are read
// back from the dialog's own state. A saved date ends up as text in this string by way of Setter,
// so an empty string means that the clock was not set. What the dialog registers with the keyboard
// and view tasks is collected from their mailboxes by Drain. The string is shared by the tests and
// is emptied before each one.
std::string g_set;
// Stands in for setting the real clock: SetUp installs it, and the fixed-width text lets a whole
// date be compared at once.
void Setter(int year, int month, int day, int hour, int minute, int second) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  g_set = buf;
}

void Cursor(CURSOR_POSITION c, int times = 1) {
  for (int i = 0; i < times; i++) {
    MSG_KEY_CHANGE k{};
    k.key = KEY_MASK_CURSOR;
    k.state = KEY_DOWN;
    k.cursor = c;
    U_DATETIME_bHandleKeys(&k);
  }
}
void Exit() {
  MSG_KEY_CHANGE k{};
  k.key = KEY_MASK_EXIT;
  k.state = KEY_DOWN;
  U_DATETIME_bHandleKeys(&k);
}
DATE_TIME_MENU_STATE Focus() { return U_DATETIME_pCtrl()->eMenuState; }
// The indexes are 0 hours, 1 minutes, 2 seconds, 3 month, 4 day and 5 the year within the century,
// which is also the order in which East visits the fields.
U32 Value(int i) {
  U32 v[6];
  U_DATETIME_vValues(v);
  return v[i];
}

class DateTimeDialog : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    // Pinning the zone makes local time equal UTC, without daylight saving jumps, on whatever
    // machine the tests run.
    setenv("TZ", "UTC0", 1);
    tzset();
    L_UTILS_vSetDateSetter(Setter);
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    g_set.clear();
  }
  void TearDown() override {
    Drain();
    PelvarDatabaseTest::TearDown();
  }
  // Turns the queued messages into text, "+" for register and "-" for unregister. Keyboard
  // messages come first and view messages after them, so the order between the two mailboxes says
  // nothing about which was sent first.
  static std::string Drain() {
    std::string s = pelvar_test_drain(M_KEYB, [](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
        auto* r = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(g);
        EXPECT_EQ(r->mailbox, DATETIME_KEY_MAILBOX);
        EXPECT_EQ(r->usage, REGISTER_DIALOG_BOX);
        return "+" + std::to_string(r->keys);
      }
      if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS)
        return "-" + std::to_string(reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(g)->keys);
      return std::string();
    });
    s += pelvar_test_drain(M_VIEW, [](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_REGISTER_LAYER) return " +" + std::to_string(reinterpret_cast<MSG_REGISTER_LAYER*>(g)->layer);
      if (g->Cmd == CMD_ID_UNREGISTER_LAYER)
        return " -" + std::to_string(reinterpret_cast<MSG_UNREGISTER_LAYER*>(g)->layer);
      return std::string();
    });
    return s;
  }
  // Steps the focused field to v with Up, at most once round.
  static void SetTo(int field, U32 v) {
    // Sixty presses take the longest fields, minutes and seconds, once round. The field must
    // already have the focus, since the keys act on the focused one.
    for (int i = 0; i < 60 && Value(field) != v; i++) Cursor(CURSOR_NORTH);
    ASSERT_EQ(Value(field), v);
  }
};

TEST_F(DateTimeDialog, OpensAtTheLocalTimeAndMovesAndWraps) {
  const time_t now = time(nullptr);
  U_DATETIME_vDateTimeSetup();
  EXPECT_EQ(Drain(), "+65519 +16 +333");
  struct tm tm {};
  localtime_r(&now, &tm);
  // Only month and year are compared, as the finer fields could tick over between the two clock
  // readings. tm_mon counts from 0 and tm_year from 1900, so 2024 is 124 there and 24 in the
  // dialog.
  EXPECT_EQ(Value(3), (U32)tm.tm_mon + 1);
  EXPECT_EQ(Value(5), (U32)(tm.tm_year - 100));
  EXPECT_FALSE(U_DATETIME_pCtrl()->bDateTimeChanged);
  EXPECT_EQ(Focus(), EDIT_TIME);
  // Reading the clicks also clears them, so this discards whatever opening the dialog left behind.
  pelvar_test_clicks();
  Cursor(CURSOR_NORTH);  // nothing above Time
  EXPECT_EQ(pelvar_test_clicks(), "B");

  struct Step {
    CURSOR_POSITION key;
    DATE_TIME_MENU_STATE focus;
  } steps[] = {{CURSOR_EAST, EDIT_HOURS},   {CURSOR_EAST, EDIT_MINUTES}, {CURSOR_EAST, EDIT_SECONDS},
               {CURSOR_EAST, EDIT_DATE},    {CURSOR_EAST, EDIT_MONTH},   {CURSOR_EAST, EDIT_DAY},
               {CURSOR_EAST, EDIT_YEAR},    {CURSOR_EAST, EDIT_SAVE},    {CURSOR_NORTH, EDIT_DATE},
               {CURSOR_NORTH, EDIT_TIME},   {CURSOR_SOUTH, EDIT_DATE},   {CURSOR_SOUTH, EDIT_SAVE}};
  for (const Step& s : steps) {
    Cursor(s.key);
    EXPECT_EQ(Focus(), s.focus) << (int)s.key;
  }
  // Twelve accepted moves read back as a single "G", and the three refused keys below as a single
  // "B"; the text does not count key presses.
  EXPECT_EQ(pelvar_test_clicks(), "G");
  Cursor(CURSOR_SOUTH);  // nothing below Save
  Cursor(CURSOR_EAST);   // nothing changed: no save
  Cursor(CURSOR_WEST);   // on a button
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_EQ(Focus(), EDIT_SAVE);

  // Up from Save passes Date and stops on Time, from where East enters the hours.
  Cursor(CURSOR_NORTH, 2);
  Cursor(CURSOR_EAST);  // hours
  SetTo(0, 23);
  Cursor(CURSOR_NORTH);
  EXPECT_EQ(Value(0), 0u);
  Cursor(CURSOR_SOUTH);
  EXPECT_EQ(Value(0), 23u);
  Cursor(CURSOR_EAST, 4);  // minutes, seconds, Date, month
  EXPECT_EQ(Focus(), EDIT_MONTH);
  for (int i = 0; i < 12 && Value(3) != 1; i++) Cursor(CURSOR_SOUTH);
  ASSERT_EQ(Value(3), 1u);
  Cursor(CURSOR_SOUTH);
  EXPECT_EQ(Value(3), 12u);
  Cursor(CURSOR_EAST, 2);
  // The year field runs from 0 to 38, so one step up from 38 wraps to 0.
  SetTo(5, 38);
  Cursor(CURSOR_NORTH);
  EXPECT_EQ(Value(5), 0u);
  EXPECT_TRUE(U_DATETIME_pCtrl()->bDateTimeChanged);

  // exit with changes asks; Left there discards and closes
  Exit();
  EXPECT_TRUE(U_DATETIME_pCtrl()->bConfirm);
  Drain();
  Cursor(CURSOR_WEST);
  EXPECT_FALSE(U_DATETIME_pCtrl()->bConfirm);
  EXPECT_EQ(Drain(), "-65519 -16 -333");
  EXPECT_EQ(g_set, "");
  // exit without changes closes at once
  U_DATETIME_vDateTimeSetup();
  Drain();
  Exit();
  EXPECT_EQ(Drain(), "-65519 -16 -333");
}

// Both halves belong together: the first save fixes the time that the second is measured against,
// so they cannot be split or swapped.
TEST_F(DateTimeDialog, ThirtyFirstFebruaryCarriesIntoMarchAndAnHourLaterIsNeeded) {
  U_DATETIME_vDateTimeSetup();
  Cursor(CURSOR_EAST);
  SetTo(0, 12);
  Cursor(CURSOR_EAST);
  SetTo(1, 0);
  Cursor(CURSOR_EAST);
  SetTo(2, 0);
  Cursor(CURSOR_EAST, 2);
  SetTo(3, 2);
  Cursor(CURSOR_EAST);
  // The day field accepts 31 although February is already chosen; the excess is carried over only
  // on saving. February 2024 has 29 days, so the 31st becomes 2 March.
  SetTo(4, 31);
  Cursor(CURSOR_EAST);
  SetTo(5, 24);
  Exit();  // asks; Right saves
  Cursor(CURSOR_EAST);
  EXPECT_EQ(g_set, "2024-03-02 12:00:00");
  EXPECT_EQ(Focus(), EDIT_TIME);
  Drain();

  // 40 minutes later: within the hour of the last save, the clock stays
  g_set.clear();
  U_DATETIME_vDateTimeSetup();
  Cursor(CURSOR_EAST);
  SetTo(0, 12);
  Cursor(CURSOR_EAST);
  SetTo(1, 40);
  Cursor(CURSOR_EAST);
  SetTo(2, 0);
  Cursor(CURSOR_EAST, 2);
  SetTo(3, 3);
  Cursor(CURSOR_EAST);
  SetTo(4, 2);
  Cursor(CURSOR_EAST);
  SetTo(5, 24);
  Cursor(CURSOR_EAST);  // from the year to Save, then Right saves
  Cursor(CURSOR_EAST);
  // The new time, 12:40 on 2 March, is 40 minutes after the saved 12:00. The clock is left alone,
  // yet the dialog drops its changed flag as after a completed save.
  EXPECT_EQ(g_set, "");
  EXPECT_FALSE(U_DATETIME_pCtrl()->bDateTimeChanged);
}

TEST_F(DateTimeDialog, DrawnAtItsGeometry) {
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  const COLOR bg = gCOLOR_pcolColorTable[0];
  // A uniform background makes every pixel the dialog paints stand out, and shows that a closed
  // dialog paints none at the centre.
  for (S32 y = 0; y < 600; y++)
    for (S32 x = 0; x < 800; x++) G_PIXEL_vPut(b, x, y, bg);
  U_DATETIME_vDrawDateTimeMenu(b, nullptr);
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(b, 400, 300), bg);  // closed: nothing
  U_DATETIME_vDateTimeSetup();
  Cursor(CURSOR_EAST);  // hours focused
  U_DATETIME_vDrawDateTimeMenu(b, nullptr);
  auto at = [&](S32 x, S32 y) { return G_PIXEL_colorGetLogicalPixel(b, x, y); };
  auto C = [](int i) { return gCOLOR_pcolColorTable[i]; };
  const S32 x = DATETIME_X, y = DATETIME_Y;
  EXPECT_EQ(at(x + 100, y + 120), C(129));  // the panel
  EXPECT_EQ(at(x - 2, y + 120), bg);
  EXPECT_EQ(at(x + 3, y + 250), C(64));     // the header
  // Sampling 2 pixels in from the corner lands inside the box's outline; the next box, without the
  // focus, shows the panel colour at the same offset.
  EXPECT_EQ(at(x + 160 + 2, y + 140 + 2), C(64));  // the focused hours box
  EXPECT_EQ(at(x + 273 + 2, y + 140 + 2), C(129));
  EXPECT_EQ(at(x + 160, y + 160), C(67));   // its outline
  EXPECT_EQ(at(x + 22, y + 153), C(129));   // Time not focused now
  EXPECT_EQ(at(x + 481 + 2, y + 100), bg);
  const std::string png = std::string(PELVAR_BINARY_DIR) + "/datetime_dialog.png";
  EXPECT_TRUE(G_PNG_bWriteBitmap(b, png.c_str()));
  // Moving the focus alone does not count as a change, so this exit does not ask. The later one
  // follows an altered hour and brings up the question.
  Exit();  // nothing changed: closed
  U_DATETIME_vDateTimeSetup();
  Cursor(CURSOR_EAST);
  Cursor(CURSOR_NORTH);  // hours changed
  Exit();
  U_DATETIME_vDrawDateTimeMenu(b, nullptr);
  EXPECT_EQ(at(400, 300 - 20), C(71));  // the question's fill
  EXPECT_TRUE(G_PNG_bWriteBitmap(b, (std::string(PELVAR_BINARY_DIR) + "/datetime_confirm.png").c_str()));
}

}  // namespace
