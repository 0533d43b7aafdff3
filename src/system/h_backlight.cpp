// Display backlight levels.
#include "system/h_backlight.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "common/datadict.h"
#include "common/ui_text.h"
#include "kernel/l_log.h"
#include "platform/dd_standin.h"
#include "system/h_database.h"

namespace {

// Sets the display brightness by writing a pair of values, looked up by level, to two sysfs
// controls. The level itself lives in the database entry CBAK. Setup reads the revision bits
// first, because they select the table, then publishes the default, registers the mailbox for the
// entry and applies the level. H_BACKLIGHT_bChange and H_BACKLIGHT_vRestore update only the entry;
// the controls change when H_BACKLIGHT_vChangeIntensity is called.
const char* const ANALOG_FILE = "/sys/class/backlight/lcd-bl/brightness";
const char* const DIGITAL_FILE = "/sys/class/backlight/pwm-backlight/brightness";
const char* const REVISION_FILE = "/sys/module/board_am335x_vantrel/parameters/system_id";

// Indexed directly by level, so both tables need a row for each level up to DISPLAY_BACKLIGHT_MAX.
const BACKLIGHT_LEVELS s_nBacklightLevels[11] = {{10, 2},  {21, 2},  {41, 2},   {52, 10},  {69, 20}, {66, 41},
                                                 {74, 60}, {93, 100}, {168, 100}, {222, 100}, {255, 100}};
const BACKLIGHT_LEVELS s_nBacklightLevelsKOE[11] = {{23, 6},  {24, 8},  {30, 8},   {35, 12},  {41, 16}, {41, 29},
                                                    {49, 46}, {74, 71}, {99, 100}, {171, 100}, {255, 100}};

int s_nRevisionBits = 0;
// A restore without an earlier successful save sets this OFF level.
DISPLAY_BACKLIGHT s_BacklightLevelSaved = DISPLAY_BACKLIGHT_OFF;

const char* const Light[NUM_LANGUAGES] = UI_TEXT(Light);

int nReadRevisionBits(void) {
  int fd = DD_STANDIN_nOpen(REVISION_FILE, O_RDONLY);
  if (fd < 0) return 0;
  // The fifth byte keeps room for the terminator after four characters read.
  char text[5] = {0};
  ssize_t n = read(fd, text, 4);
  close(fd);
  if (n <= 0) return 0;
  text[n] = 0;
  return atoi(text);
}

const BACKLIGHT_LEVELS* pTable(void) {
  // The bits are tested as nibbles: 18 (0x12) selects the KOE table, while 2 (0x02) and 19 (0x13)
  // do not.
  return ((s_nRevisionBits & 0x0F) == 2 && (s_nRevisionBits & 0xF0) != 0) ? s_nBacklightLevelsKOE
                                                                           : s_nBacklightLevels;
}

// A FIFO nobody reads is not opened; one that is read never holds a write up.
int nOpenControl(const char* pcBoardPath) { return DD_STANDIN_nOpen(pcBoardPath, O_WRONLY); }

// In a plain file, writing 52 over 222 without truncating would leave 522.
void vWriteValue(int fd, int value) {
  // The control takes the new value in place of the old one (a sysfs file
  // ignores the truncation).
  if (ftruncate(fd, 0) != 0) {
  }
  char text[16];
  int len = snprintf(text, sizeof text, "%d", value);
  if (write(fd, text, static_cast<size_t>(len)) != len) log_me("backlight: short write of %d", value);
}

}  // namespace

void H_BACKLIGHT_vSetup(MBOX mailbox) {
  s_nRevisionBits = nReadRevisionBits();
  log_me("%s:%d revision bits %d", L_UTILS_cpBaseName(__FILE__), __LINE__, s_nRevisionBits);
  H_DATABASE_bUpdateEverythingU32(FCID("CBAK"), DISPLAY_BACKLIGHT_DEFAULT, P_NORMAL, D_UNSIGNED32, Light,
                                  DB_TIMEOUT_NEVER);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CBAK"), mailbox, TRUE, FALSE, FALSE);
  U32 level = DISPLAY_BACKLIGHT_DEFAULT;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("CBAK"), &level, &bValid, nullptr) || !bValid) level = DISPLAY_BACKLIGHT_DEFAULT;
  H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(level));
}

void H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT level) {
  if (level < DISPLAY_BACKLIGHT_OFF || level > DISPLAY_BACKLIGHT_MAX) return;
  int analog = nOpenControl(ANALOG_FILE);
  // Both controls must open before either is written, so a missing one leaves the pair unchanged.
  int digital = analog >= 0 ? nOpenControl(DIGITAL_FILE) : -1;
  if (analog >= 0 && digital >= 0) {
    const BACKLIGHT_LEVELS& l = pTable()[level];
    vWriteValue(analog, l.analog);
    vWriteValue(digital, l.digital);
  }
  if (analog >= 0) close(analog);
  if (digital >= 0) close(digital);
}

BOOLEAN H_BACKLIGHT_bChange(S32 s32Amount) {
  S32 level = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("CBAK"), &level, &bValid, nullptr) || !bValid) return FALSE;
  if (s32Amount == 0) return FALSE;
  // The wider type keeps the sum from overflowing for a large amount. Level 8 plus 5 gives 13,
  // which is held at DISPLAY_BACKLIGHT_MAX; a level already at the limit returns FALSE with no
  // database update.
  S64 target = static_cast<S64>(level) + s32Amount;
  if (s32Amount > 0) {
    if (level > 9) return FALSE;
    level = target > DISPLAY_BACKLIGHT_MAX ? DISPLAY_BACKLIGHT_MAX : static_cast<S32>(target);
  } else {
    if (level <= 0) return FALSE;
    level = target < DISPLAY_BACKLIGHT_OFF ? DISPLAY_BACKLIGHT_OFF : static_cast<S32>(target);
  }
  H_DATABASE_bUpdateValueS32(FCID("CBAK"), level, P_NORMAL);
  return TRUE;
}

void H_BACKLIGHT_vSave(void) {
  U32 level = 0;
  BOOLEAN bValid = FALSE;
  // An invalid or out-of-range entry leaves the earlier saved level in place.
  if (H_DATABASE_bFetchU32(FCID("CBAK"), &level, &bValid, nullptr) && bValid && level <= DISPLAY_BACKLIGHT_MAX)
    s_BacklightLevelSaved = static_cast<DISPLAY_BACKLIGHT>(level);
}

void H_BACKLIGHT_vRestore(void) { H_DATABASE_bUpdateValueU32(FCID("CBAK"), s_BacklightLevelSaved, P_NORMAL); }

void H_BACKLIGHT_vProcessRevisionBits(U32 u32Bits) {}

int H_BACKLIGHT_nRevisionBits(void) { return s_nRevisionBits; }

BACKLIGHT_LEVELS H_BACKLIGHT_Levels(DISPLAY_BACKLIGHT level) {
  if (level < DISPLAY_BACKLIGHT_OFF || level > DISPLAY_BACKLIGHT_MAX) return BACKLIGHT_LEVELS{0, 0};
  return pTable()[level];
}
