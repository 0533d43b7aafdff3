// The inline test's hardware checks. Nothing here hands text to a shell:
// the station's address is checked as an address and pinged through an
// argument vector, the chart files' checksums are worked out in process.
#include "serial/h_inlinetest.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "common/datadict.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "platform/dd_board.h"
#include "serial/u_md5.h"
#include "storage/dd_sd.h"
#include "system/h_backlight.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"

extern char** environ;

namespace {

// Milliseconds a ping may run before it is killed. The wait polls every 10 ms, so a silent address
// holds the caller for about five seconds.
constexpr S32 PING_LIMIT_MS = 5000;
// Counts the backlight test's calls; its remainder by 3 picks the level, so the cycle carries on
// from one test run to the next.
U32 s_u32Sequence = 0;
// The receiver's figure while no byte came from it.
constexpr U32 NO_GPS_BYTE = 998;
// A copy of the receiver's functions. A null member means there is no such function, which the GPS
// calls below check before they use it.
H_INLINETEST_GPS s_gps;

// Rounds half up: 12.4 gives 12 and 12.5 gives 13. Negative values are caught first because
// converting a negative float to an unsigned number is undefined.
U32 u32Whole(float f) { return f < 0.0f ? 0u : static_cast<U32>(f + 0.5f); }

// The float item: FALSE when it cannot be read (or, with bNeedValid, is invalid).
bool bFloat(const char (&id)[5], bool bNeedValid, float* pf) {
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID(id), pf, &bValid, nullptr)) return false;
  return !bNeedValid || bValid;
}

// The limits are inclusive and meet the unrounded value, while the display gets the rounded one:
// with a maximum of 30, a reading of 30.4 shows 30 and fails. On PENDING the display value is left
// as it was.
TEST_RESULT eRange(const char (&id)[5], bool bNeedValid, U32* pu32Display, float fMin, float fMax) {
  float f = 0.0f;
  if (!bFloat(id, bNeedValid, &f)) return PENDING;
  if (pu32Display != nullptr) *pu32Display = u32Whole(f);
  return f >= fMin && f <= fMax ? PASS : FAIL;
}

// Proves only that the file can be opened for reading; its contents are not looked at.
bool bOpens(const std::string& path) {
  if (path.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

struct KEY_ROW {
  U32 key;
  CURSOR_POSITION cursor;  // for the cursor key's rows
  const char* label;
};
// The order of the rows is the order of the test: row r is pressed at step 2r and released at step
// 2r + 1, so the Menu key in row 1 has steps 2 and 3. The key handler searches rows 0 to 11 by key
// and rows 12 to 15 by cursor direction, so a new row must keep that split and the last step in
// line.
const KEY_ROW s_aKeys[16] = {
    {0x2, CURSOR_UP, "View Key--"},          {0x4, CURSOR_UP, "Menu Key--"},
    {0x8, CURSOR_UP, "Exit Key--"},          {0x800, CURSOR_UP, "Right Soft Key--"},
    {0x1000, CURSOR_UP, "Center Soft Key--"}, {0x2000, CURSOR_UP, "Left Soft Key--"},
    {0x1, CURSOR_UP, "Power Key--"},         {0x100, CURSOR_UP, "Goto Key--"},
    {0x80, CURSOR_UP, "Mark Key--"},         {0x200, CURSOR_UP, "Info Key--"},
    {0x40, CURSOR_UP, "Zoom out Key--"},     {0x20, CURSOR_UP, "Zoom in Key--"},
    {0x10, CURSOR_NORTH, "Cursor North Key--"}, {0x10, CURSOR_SOUTH, "Cursor South Key--"},
    {0x10, CURSOR_EAST, "Cursor East Key--"},   {0x10, CURSOR_WEST, "Cursor West Key--"},
};

// The target must have INLINETEST_KEY_TEXT_SIZE bytes; text that does not fit is cut and stays
// terminated.
void vAppend(char* pc, const char* add) {
  const size_t n = strnlen(pc, INLINETEST_KEY_TEXT_SIZE);
  std::snprintf(pc + n, INLINETEST_KEY_TEXT_SIZE - n, "%s", add);
}

// A name of the checksum list as a file of the base directory; "" for one
// that would lie outside it.
std::string sListedFile(const std::string& base, const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return "";
  // The base is compared with its slash, so for a base "/a/maps" the name "/a/maps2/x" is refused
  // although it begins with the same letters.
  if (name[0] == '/') return name.compare(0, base.size() + 1, base + "/") == 0 ? name : "";
  return base + "/" + name;
}

}  // namespace

TEST_RESULT H_INLINETEST_eTestSpeedWaterTemperatue(U32* pu32Display, U16 u16Min, U16 u16Max) {
  return eRange("ITMS", true, pu32Display, u16Min, u16Max);
}

TEST_RESULT H_INLINETEST_eTestTransducerWaterTemperatue(U32* pu32Display, U16 u16Min, U16 u16Max) {
  return eRange("ITMT", false, pu32Display, u16Min, u16Max);
}

TEST_RESULT H_INLINETEST_eTestSpeed(U32* pu32Display, S16 s16Min, S16 s16Max) {
  return eRange("ISTW", false, pu32Display, s16Min, s16Max);
}

TEST_RESULT H_INLINETEST_eBatteryVoltage(U32* pu32Display, S16 s16Max, S16 s16Min) {
  float f = 0.0f;
  if (!bFloat("IVLT", true, &f)) return PENDING;
  // Unlike eRange, this check compares the rounded value: with a maximum of 15, a reading of 15.4
  // counts as 15 and passes.
  const U32 v = u32Whole(f);
  if (pu32Display != nullptr) *pu32Display = v;
  return v < static_cast<U32>(static_cast<S32>(s16Min)) || v > static_cast<U32>(static_cast<S32>(s16Max)) ? FAIL
                                                                                                          : PASS;
}

TEST_RESULT H_INLINETEST_eAccessoryPort(U32*) {
  BOOLEAN b = FALSE, bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("AC01"), &b, &bValid, nullptr) || !bValid) return PENDING;
  return b ? PASS : FAIL;
}

TEST_RESULT H_INLINETEST_eEthernetTest(char* pcAddress) {
  if (pcAddress == nullptr) return FAIL;
  char addr[20];
  std::snprintf(addr, sizeof addr, "%s", pcAddress);
  // Sixteen bytes, the size of a binary IPv6 address. The result is not used; the conversion only
  // serves to accept or refuse the text.
  unsigned char bin[16];
  // Stays -1 when the address is refused, the ping cannot be started, or it does not end by
  // itself.
  int nResult = -1;
  if (inet_pton(AF_INET, addr, bin) != 1 && inet_pton(AF_INET6, addr, bin) != 1) {
    log_me("inline test: \"%s\" is not an address, not pinged", addr);
  } else {
    // The text has passed as an address by now, so it cannot begin with a dash and be taken by
    // ping as an option.
    const char* argv[] = {"ping", "-c", "1", addr, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "ping", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
      int status = 0;
      const U64 end = L_CLOCK_qwGetTimeInMillis() + PING_LIMIT_MS;
      pid_t done = 0;
      while ((done = waitpid(pid, &status, WNOHANG)) == 0 && L_CLOCK_qwGetTimeInMillis() < end) usleep(10000);
      // Still running at the deadline. The second waitpid blocks until the killed child is reaped,
      // so no zombie is left; done stays 0 and the result is therefore -1.
      if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      nResult = done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    log_me("system \"ping -c 1 %s\" result %d %d %s", addr, nResult, errno, strerror(errno));
  }
  if (nResult == 0) return PASS;
  // Needs 20 bytes of room in the caller's buffer. The address is lost here, so the caller must
  // fill it in again before another try: a "-1" left in place would be refused as an address.
  std::snprintf(pcAddress, 20, "%d", nResult);
  return FAIL;
}

TEST_RESULT H_INLINETEST_eTestMMC(U32 u32Slot) {
  if (!DD_SD_bInitCard(u32Slot)) return PENDING;
  // The longest path, with a ten-digit slot number, takes 28 bytes with its terminator.
  char path[32];
  std::snprintf(path, sizeof path, "/mnt/mmc%u/TEST.TXT", static_cast<unsigned>(u32Slot));
  return bOpens(DD_BOARD_sPath(path)) ? PASS : FAIL;
}

TEST_RESULT H_INLINETEST_eTestMMCCardPresent(U32 u32Slot) { return DD_SD_bIsCardPresent(u32Slot) ? PENDING : PASS; }

TEST_RESULT H_INLINETEST_eCheckNand(const char* pcFile1, const char* pcFile2, BOOLEAN bBoth) {
  // A null name counts as a file that does not open, so with bBoth one null is enough to fail.
  const bool b1 = pcFile1 != nullptr && bOpens(DD_BOARD_sPath(pcFile1));
  const bool b2 = pcFile2 != nullptr && bOpens(DD_BOARD_sPath(pcFile2));
  if (bBoth) return b1 && b2 ? PASS : FAIL;
  return b1 || b2 ? PASS : FAIL;
}

void H_INLINETEST_vSetGps(const H_INLINETEST_GPS* pGps) { s_gps = pGps != nullptr ? *pGps : H_INLINETEST_GPS{}; }

void H_INLINETEST_vResetGps(void) {
  if (s_gps.pfnFactoryReset != nullptr) s_gps.pfnFactoryReset();
}

void H_INLINETEST_vGetEfuseData(char* pBuffer, U32 which) {
  if (s_gps.pfnGetEfuseData != nullptr) s_gps.pfnGetEfuseData(pBuffer, which);
}

TEST_RESULT H_INLINETEST_eTestGPS(U32* pu32Display, S16 s16Max, S16 s16Min, S16 s16Satellites) {
  // Only the low byte of the satellite selection is passed on: -1 becomes 255.
  const U32 u32Sat = static_cast<U32>(s16Satellites) & 0xFF;
  // Without a receiver the 998 is shown and compared like a real figure, so the verdict is FAIL
  // for any maximum from 0 to 997.
  const U32 v = s_gps.pfnAvgCnoValue != nullptr ? s_gps.pfnAvgCnoValue(u32Sat) : NO_GPS_BYTE;
  if (pu32Display != nullptr) *pu32Display = v;
  return v < static_cast<U32>(static_cast<S32>(s16Min)) || v > static_cast<U32>(static_cast<S32>(s16Max)) ? FAIL
                                                                                                          : PASS;
}

BOOLEAN H_INLINETEST_bVerifyMapChecksums(const char* pcList) {
  BOOLEAN bDone = FALSE;
  // An earlier full match is trusted as stored: neither the list nor a chart file is opened again.
  if (H_DATABASE_bFetchBoolean(FCID("SNMV"), &bDone, nullptr, nullptr) && bDone) return TRUE;
  if (pcList == nullptr) return FALSE;
  const std::string base = L_UTILS_cpGetPathnamePtr();
  std::ifstream in(pcList);
  if (!in) {
    log_me("inline test: no chart checksum list %s", pcList);
    return FALSE;
  }
  int nFiles = 0;
  for (std::string line; std::getline(in, line);) {
    // Accepts lists with CR LF line ends; otherwise the CR would become part of the file name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // "<32 hexadecimal digits>  <name>" (or " *<name>" for binary mode).
    bool bHex = line.size() > 34 && line[32] == ' ' && (line[33] == ' ' || line[33] == '*');
    for (int i = 0; bHex && i < 32; i++) bHex = std::isxdigit(static_cast<unsigned char>(line[i])) != 0;
    // A malformed line and a name outside the base directory both end up as an empty path and
    // share the refusal below.
    const std::string file = bHex ? sListedFile(base, line.substr(34)) : "";
    if (file.empty()) {
      log_me("inline test: checksum list line %d refused", nFiles + 1);
      return FALSE;
    }
    // The digits are lowered so that a list written in capitals gives the same text to compare.
    std::string want = line.substr(0, 32);
    for (char& c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (U_MD5_sFile(file) != want) {
      log_me("inline test: chart file %s does not match its checksum", line.substr(34).c_str());
      return FALSE;
    }
    nFiles++;
  }
  // An empty list has proved nothing, so it must not store the result.
  if (nFiles == 0) return FALSE;
  // Reached only after every listed file has matched; a failure above returns with "SNMV"
  // unchanged.
  H_DATABASE_bUpdateEverythingU32(FCID("SNMV"), TRUE, 1, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  L_SEMA_Signal(SEMA_NVRAM_UPDATE);
  return TRUE;
}

TEST_RESULT H_INLINETEST_eTestBackLight(void) {
  static const DISPLAY_BACKLIGHT levels[3] = {DISPLAY_BACKLIGHT_LOW, DISPLAY_BACKLIGHT_MEDIUM, DISPLAY_BACKLIGHT_MAX};
  DB_DATA_TYPE v{};
  // PASS means only that the level was requested; nothing is read back.
  v.u32Val = static_cast<U32>(levels[s_u32Sequence % 3]);
  s_u32Sequence++;
  H_DATABASE_bUpdateValue(FCID("CBAK"), v, 1);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return PASS;
}

void H_INLINETEST_vResetCurrentKeyTest(TESTING_KEY* pStep) {
  if (pStep == nullptr) return;
  // Clearing the lowest bit turns a release step into its press step: 27 becomes 26, and 26 stays.
  // A finished test at 32 starts again from 0.
  if (*pStep <= 1 || *pStep > LAST_KEY)
    *pStep = FIRST_KEY;
  else
    *pStep &= ~1;
}

void H_INLINETEST_vHandleKeypadTest(const MSG_KEY_CHANGE* pKey, TESTING_KEY* pStep, char* pcLast, char* pcPrev) {
  if (pKey == nullptr || pStep == nullptr || pcLast == nullptr || pcPrev == nullptr) return;
  // The last action moves to the previous one only if there is one; the new text is then built as
  // a label followed by "Pressed" or "Released".
  if (pcLast[0] != '\0') {
    std::snprintf(pcPrev, INLINETEST_KEY_TEXT_SIZE, "%s", pcLast);
    pcLast[0] = '\0';
  }
  const bool bPress = pKey->state == KEY_DOWN;
  if (pKey->key == 0x10) {
    // The centred cursor does not say which direction was let go, so it completes whichever cursor
    // release step is current: 25 becomes 26, and 31 becomes 32, the end. At other steps it
    // changes nothing.
    if (pKey->cursor == CURSOR_UP) {
      vAppend(pcLast, "Cursor Key--");
      if (*pStep == 25 || *pStep == 27 || *pStep == 29 || *pStep == 31) (*pStep)++;
    } else {
      int row = -1;
      for (int r = 12; r < 16; r++)
        if (s_aKeys[r].cursor == pKey->cursor) row = r;
      if (row >= 0) {
        vAppend(pcLast, s_aKeys[row].label);
        // North is row 12, so it is expected at step 24 and its press leads to 25. A direction
        // reported at any other step, its own release step included, sends the test back to the
        // current pair's press step.
        if (*pStep == 2 * row) {
          if (bPress) {
            (*pStep)++;
            L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
          }
        } else {
          H_INLINETEST_vResetCurrentKeyTest(pStep);
          L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        }
      }
      // A diagonal only names its press or release.
    }
  } else {
    int row = -1;
    for (int r = 0; r < 12 && row < 0; r++)
      if (s_aKeys[r].key == pKey->key) row = r;
    // An unlisted key leaves the step alone and gets no label, only the action word.
    if (row < 0) {
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    } else {
      vAppend(pcLast, s_aKeys[row].label);
      const TESTING_KEY d = 2 * row;
      if (*pStep == d) {
        // A release while the press is still awaited changes nothing; likewise a repeated press
        // while the release is awaited.
        if (bPress) {
          *pStep = d + 1;
          L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        }
      } else if (*pStep == d + 1) {
        if (!bPress) *pStep = d + 2;
      } else {
        H_INLINETEST_vResetCurrentKeyTest(pStep);
        // The step goes back on a wrong key's press and release alike, but only the press sounds,
        // so one wrong stroke is heard once.
        if (bPress) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      }
    }
  }
  vAppend(pcLast, bPress ? "Pressed" : "Released");
}
