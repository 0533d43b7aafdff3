// Backlight levels, tables per board revision and the "CBAK" steps.
#include <limits.h>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "system/h_backlight.h"
#include "kernel/h_memory.h"
#include "test_hw_support.h"

namespace {

using HwBacklight = HwTest;

const char* const kAnalog = "/sys/class/backlight/lcd-bl/brightness";
const char* const kDigital = "/sys/class/backlight/pwm-backlight/brightness";
const char* const kRevision = "/sys/module/board_am335x_vantrel/parameters/system_id";

S32 Level() {
  S32 v = -1;
  H_DATABASE_bFetchS32(FCID("CBAK"), &v, nullptr, nullptr);
  return v;
}

}  // namespace

TEST_F(HwBacklight, TablePerRevisionBits) {
  struct {
    const char* revision;  // decimal text as the board gives it
    int bits;
    const char* level3[2];  // analogue and digital text at level 3
  } cases[] = {
      {"18", 0x12, {"35", "12"}},   // low nibble 2, upper bits set: alternative table
      {"2", 0x02, {"52", "10"}},    // upper bits clear: standard
      {"19", 0x13, {"52", "10"}},   // low nibble not 2: standard
      {"34\n", 0x22, {"35", "12"}},
      {"junk", 0, {"52", "10"}},
  };
  for (auto& c : cases) {
    HwWrite(kRevision, c.revision);
    H_BACKLIGHT_vSetup(M_DISPLAY);
    EXPECT_EQ(H_BACKLIGHT_nRevisionBits(), c.bits) << c.revision;
    // Set-up applies level 10: the same top entry in both tables.
    EXPECT_EQ(HwRead(kAnalog), "255") << c.revision;
    EXPECT_EQ(HwRead(kDigital), "100") << c.revision;
    H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_LOW);
    EXPECT_EQ(HwRead(kAnalog), c.level3[0]) << c.revision;
    EXPECT_EQ(HwRead(kDigital), c.level3[1]) << c.revision;
  }
  // Without the revision file: revision 0, standard table.
  unlink(HwBoard(kRevision).c_str());
  H_BACKLIGHT_vSetup(M_DISPLAY);
  EXPECT_EQ(H_BACKLIGHT_nRevisionBits(), 0);
  H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_OFF);
  EXPECT_EQ(HwRead(kAnalog), "10");
  EXPECT_EQ(HwRead(kDigital), "2");
}

TEST_F(HwBacklight, LevelsOutOfRangeAndMissingControlsChangeNothing) {
  H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_MEDIUM);
  EXPECT_EQ(HwRead(kAnalog), "74");
  EXPECT_EQ(HwRead(kDigital), "60");
  H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(11));
  H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(-1));
  EXPECT_EQ(HwRead(kAnalog), "74");
  // One control missing: nothing is written to the other either.
  unlink(HwBoard(kDigital).c_str());
  H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_MAX);
  EXPECT_EQ(HwRead(kAnalog), "74");
}

TEST_F(HwBacklight, SetupCreatesTheSettingAndSubscribes) {
  H_BACKLIGHT_vSetup(M_DISPLAY);
  DB_ATTRIBUTES extra{};
  U32 v = 0;
  BOOLEAN valid = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("CBAK"), &v, &valid, &extra));
  EXPECT_EQ(v, 10u);
  EXPECT_TRUE(valid);
  ASSERT_NE(extra.ppcText, nullptr);
  EXPECT_STREQ(extra.ppcText[0], "Light");
  EXPECT_EQ(extra.u32TimeOut, DB_TIMEOUT_NEVER);
  ASSERT_TRUE(H_BACKLIGHT_bChange(-4));
  RTXCMSG* m = L_MBOX_Receive(M_DISPLAY);
  ASSERT_NE(m, nullptr);
  auto* n = reinterpret_cast<MESSAGE_NEW_DATA*>(m);
  EXPECT_EQ(n->FourCharId, FCID("CBAK"));
  EXPECT_EQ(n->dbValue.s32Val, 6);
  H_MEMORY_vDumpMail(m);
}

TEST_F(HwBacklight, StepsStayWithinZeroToTen) {
  struct {
    S32 from, amount;
    BOOLEAN result;
    S32 to;
  } cases[] = {{9, 3, TRUE, 10},  {10, 1, FALSE, 10},      {1, -3, TRUE, 0}, {0, -1, FALSE, 0},
               {5, 0, FALSE, 5},   {5, INT_MAX, TRUE, 10}, {5, INT_MIN, TRUE, 0}, {4, 2, TRUE, 6}};
  for (auto& c : cases) {
    H_DATABASE_bUpdateValueS32(FCID("CBAK"), c.from, P_NORMAL);
    EXPECT_EQ(H_BACKLIGHT_bChange(c.amount), c.result) << c.from << " " << c.amount;
    EXPECT_EQ(Level(), c.to) << c.from << " " << c.amount;
  }
  // No level stored yet: nothing to step.
  H_DATABASE_vDeleteEntry(FCID("CBAK"));
  EXPECT_FALSE(H_BACKLIGHT_bChange(1));
}

TEST_F(HwBacklight, SaveAndRestore) {
  H_DATABASE_bUpdateValueS32(FCID("CBAK"), 7, P_NORMAL);
  H_BACKLIGHT_vSave();
  H_DATABASE_bUpdateValueS32(FCID("CBAK"), 2, P_NORMAL);
  H_BACKLIGHT_vRestore();
  EXPECT_EQ(Level(), 7);
}
