// INLINETESTTASK: the factory inline test's task, its entry into the test
// state and its command protocol on serial channel 3.
//
// Frames are '#', a letter, the argument (for the letters that take one,
// at most 511 characters) and CR or LF; a reply is the text the command
// leaves in the frame buffer. The line is untrusted: 'l' runs nothing (the
// refused line is logged), 'p' reads the kernel's module list itself, 'w'
// writes only items that exist and are neither a task's mailbox nor the
// system state, and no received text is ever looked up but the letter.
#include "serial/t_inlinetest.h"

#include <unistd.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/nvr_msg.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_store_ops.h"
#include "serial/h_inlinetest.h"
#include "sonar/s_coproc.h"
#include "sonar/s_demultiplex.h"
#include "serial/rx_state.h"
#include "serial/t_uart.h"
#include "serial/u_uart.h"
#include "platform/error.h"
#include "system/h_coproc.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "kernel/h_memory.h"
#include "system/h_nvram.h"
#include "system/t_nvram.h"
#include "platform/u_reset.h"
#include "system/u_shutdown.h"
#include "system/version.h"
#include "ui/u_keyboard.h"

namespace {

// The number selects the transmit and receive queues of T_UART. The semaphore SEMA_QUEUE_RX3 that
// T_INLINETEST_vGrabRecieveQueue puts in the wait list belongs to the same channel, so the two
// have to change together.
constexpr U8 TEST_CHANNEL = 3;
constexpr U32 TEST_FRAME_SIZE = 512;  // at most 511 characters and the NUL
constexpr U32 TEST_STATUS_SIZE = 200;
constexpr S32 TEST_ACK_TICKS = 1000;
// Waits for other tasks to come up are bounded (a unit without them is
// tested without them).
constexpr int TEST_WAIT_LIMIT_MS = 10000;
const char* const WAITING = "Waiting for Test Command";

// Who moves the sequence on. In a PC-driven run a passed test goes back to WAITING_FOR_TEST and
// sets its bit in item STTP; in the user sequence it goes on to the next test. Most branches
// compare with PC_DRIVEN_TEST, so the starting value 0 takes the user path there, but the repeat
// in T_INLINETEST_vHandleTimer needs USER_TEST itself.
enum TEST_CONTROL : S32 { USER_TEST = 1, PC_DRIVEN_TEST = 2 };

using TEST_FUNCTION = BOOLEAN (*)(char* pBuffer);
// One row of the command table. bHasData picks the receiver's next state: TRUE collects characters
// up to CR or LF, FALSE demands CR or LF right after the letter and drops the frame on anything
// else.
struct TEST_COMMAND {
  TEST_FUNCTION pFunction;
  U8 u8FunctionCode;
  BOOLEAN bHasData;
};

// Task state (the drawing reads it under resource 37).
BOOLEAN s_bInInlineTest = FALSE;
TEST_CONTROL s_eTestControl = static_cast<TEST_CONTROL>(0);
// The test that keys, timer ticks and the drawing are dispatched on. Outside the key handler it is
// written under resource 37 (vCurrent); T_INLINETEST_vHandleKeys writes it directly because its
// caller already holds the lock.
S32 s_eCurrentTest = WAITING_FOR_TEST;
TEST_RESULT s_eTestResult = PENDING;
char s_strStartingTest[TEST_STATUS_SIZE] = "Waiting for Test Command";
U32 s_u32PassedTests = 0;
// The one timer shared by the tests. It is allocated once in T_INLINETEST_vInit, and starting it
// for a new test takes it over from the one before.
TIMER_INFO* s_pUpdateTimer = nullptr;
char s_strLastKeyAction[INLINETEST_KEY_TEXT_SIZE] = "";
char s_strPrevKeyAction[INLINETEST_KEY_TEXT_SIZE] = "";
std::string s_md5_file;
// What the task sleeps on. The sixth place is 0 until the test state is entered, so characters on
// the test channel do not wake the task before that; the last 0 stays in place.
SEMA s_wait_list[] = {SEMA_MBOX_INLINETEST, SEMA_TEST_CONNECT, SEMA_USER_TEST, SEMA_TIMER_SONAR_TEST,
                      SEMA_QUEUE_MSSBCAST_RX, 0, 0};
constexpr int FREE_PLACE = 5;

// The frame receiver.
RX_STATE s_eFrameState = RX_WAIT_PREFIX;
// Argument and reply share this heap block of TEST_FRAME_SIZE bytes. It lives from the '#' until
// vDropFrame, so a command must not keep a pointer into it.
char* s_pcFrame = nullptr;
// Argument characters held so far, at most 511. The frame is terminated again after each one, so
// it is a proper string at any moment.
U32 s_u32FrameIn = 0;
const TEST_COMMAND* s_pTestCommand = nullptr;

// Replacements for the power-off and the wipe, set by T_INLINETEST_vSetActions. While they are
// null the built-in actions run.
void (*s_pfPowerOff)(void) = nullptr;
void (*s_pfWipe)(void) = nullptr;

// Replaces the status text shown when no test is drawn, cut to 199 characters. The lock keeps the
// drawing, which holds the same resource, from reading a half-written text.
void vStatus(const char* pc) {
  L_MUTEX_Hold hold(RES_INLINETEST);
  std::snprintf(s_strStartingTest, sizeof s_strStartingTest, "%s", pc);
}

// Writes up to TEST_FRAME_SIZE bytes, so the buffer must be a whole frame and pc must not point
// into it.
void vReply(char* pBuffer, const char* pc) { std::snprintf(pBuffer, TEST_FRAME_SIZE, "%s", pc); }

// The reset must not come back: the function is declared noreturn, and callers go on as though the
// failed condition had been met, such as using the timer right after the null test.
[[noreturn]] void vTestFatal(int line, const char* text) {
  ERROR_error("./Working/SOURCE/t_inlinetest", static_cast<U32>(line), text);
  U_RESET_vReset(FALSE, FALSE);
}

bool bItemExists(FOURCHARID id) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) != FALSE;
}

// Waits (polling every ms) until the item exists; FALSE after the limit.
bool bWaitForItem(const char (&id)[5], int ms) {
  // Only the intended sleep is counted, so the real wait can be longer than the limit. With ms = 5
  // the item is looked up at most 2000 times, with ms = 1 at most 10000 times. ms must be
  // positive, or the loop would make no progress.
  for (int waited = 0; waited < TEST_WAIT_LIMIT_MS; waited += ms) {
    if (bItemExists(FCID(id))) return true;
    usleep(static_cast<useconds_t>(ms) * 1000);
  }
  log_me("inline test: %s never came", id);
  return false;
}

// CMD_ID_SHUTDOWN to a task, acknowledged on semaphore 121 within 1000 ticks.
void vShutdownTask(MBOX mbox, const char* pcWho) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  std::memset(m, 0, sizeof *m);
  m->Cmd = CMD_ID_SHUTDOWN;
  // The semaphore is made pending before the message goes out. Done after the send, it could wipe
  // out the answer of a task that replies at once, and the wait would run to its limit.
  L_SEMA_SetPending(SEMA_SONAR_SHUTDOWN);
  if (L_MBOX_SendWaitTicks(mbox, m, 3, SEMA_SONAR_SHUTDOWN, TEST_ACK_TICKS) == lsSUCCESS) {
    log_me("inline test: %s shut down", pcWho);
    H_MEMORY_vFree(m);
  } else {
    // The block stays with the task that has not answered.
    log_me("inline test: %s did not acknowledge its shutdown", pcWho);
  }
}

// The built-in wipe. It runs in the inline test's own task, so keys, timer ticks and commands wait
// until it is done. The current test is dropped first so that the screen falls back to the status
// text that reports the progress.
void vWipe(void) {
  {
    L_MUTEX_Hold hold(RES_INLINETEST);
    s_eCurrentTest = WAITING_FOR_TEST;
  }
  vStatus("Erasing NVR");
  usleep(10000);
  // The items spared from the shutdown, closed by a 0. TTST is this task's own mailbox item,
  // registered in T_INLINETEST_vInit, and this task still has the erasing to do.
  static const FOURCHARID spare[] = {FCID("TTST"), FCID("TVUE"), FCID("TDSP"), 0};
  U_SHUTDOWN_vShutdown(spare);
  H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  T_NVRAM_vInitHardware();
  // The write-back follows the erase and both initialisations so that it covers what they changed,
  // and "NVR Erased" is set only after it has returned.
  H_NVRAM_vFlashWriteBack();
  vStatus("NVR Erased");
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- Commands --------------------------------------------------------------------------------

BOOLEAN bWriteDatabaseItem(char* p) {
  // The argument is four characters of item name, one separator of any kind and a decimal number
  // from the sixth character on. "CVEW 12" gives the item CVEW and v = 12. Fewer than six
  // characters, or no digits at that place, ends in #NAK; text after the number is ignored.
  const size_t n = std::strlen(p);
  char* end = nullptr;
  const long v = n > 5 ? std::strtol(p + 5, &end, 10) : 0;
  // The name's first character goes into the lowest byte. Going through U8 keeps characters above
  // 0x7F from spreading their sign into the higher bytes.
  const FOURCHARID id = n >= 4 ? static_cast<FOURCHARID>(static_cast<U8>(p[0]) | (static_cast<U8>(p[1]) << 8) |
                                                         (static_cast<U8>(p[2]) << 16) |
                                                         (static_cast<U32>(static_cast<U8>(p[3])) << 24))
                               : 0;
  DATABASE_ELEMENT e{};
  // Only an item that exists, and never a task's mailbox or the state.
  const bool bOk = n > 5 && end != p + 5 && H_DATABASE_bFetchElement(id, &e) &&
                   e.ExtraData.DataType != D_MAILBOX && id != FCID("CCST");
  U32 back = 0;
  if (bOk) {
    H_DATABASE_bUpdateValueU32(id, static_cast<U32>(v), 1);
    // The item is read back and compared, so #ACK means that the database holds the value and not
    // merely that an update was tried. A negative number is compared in its U32 form, -1 as
    // 0xFFFFFFFF.
    H_DATABASE_bFetchU32(id, &back, nullptr, nullptr);
  }
  if (bOk && back == static_cast<U32>(v)) {
    L_SEMA_Signal(SEMA_NVRAM_UPDATE);
    vReply(p, "#ACK\n\r");
  } else {
    vReply(p, "#NAK\n\r");
  }
  return TRUE;
}

// The four characters of the name are used up by the lookup before the reply overwrites them in
// the same buffer. The value is printed as signed: 0xFFFFFFFF is answered with "-1". Fewer than
// four characters or an item that cannot be fetched gives #NAK.
BOOLEAN bReadDatabaseItem(char* p) {
  U32 v = 0;
  if (std::strlen(p) >= 4 &&
      H_DATABASE_bFetchU32(static_cast<FOURCHARID>(static_cast<U8>(p[0]) | (static_cast<U8>(p[1]) << 8) |
                                                   (static_cast<U8>(p[2]) << 16) |
                                                   (static_cast<U32>(static_cast<U8>(p[3])) << 24)),
                           &v, nullptr, nullptr)) {
    std::snprintf(p, TEST_FRAME_SIZE, "%d\n\r", static_cast<int>(v));
  } else {
    vReply(p, "#NAK\n\r");
  }
  return TRUE;
}

// Message and owner block are static because the NVRAM task works through pointers to them and may
// still do so when the wait of 5000 ticks has run out.
MSG_WRITE_PERSONALIZED s_ownerMsg;
PERSONALIZATION_DATA_BLOCK s_owner;

BOOLEAN bClearUserInfo(char* p) {
  U32 mbox = 0;
  // The mailbox number comes from the database, so it is checked against 1 to NUM_MAILBOXES before
  // it is used as one.
  if (H_DATABASE_bFetchU32(FCID("TNVR"), &mbox, nullptr, nullptr) && mbox != 0 && mbox <= NUM_MAILBOXES) {
    std::memset(&s_owner, 0, sizeof s_owner);
    s_ownerMsg = MSG_WRITE_PERSONALIZED{};
    s_ownerMsg.Header.Cmd = CMD_ID_WRITE_PERSONALIZED;
    s_ownerMsg.pPersonData = &s_owner;
    L_SEMA_SetPending(SEMA_TEST_CONNECT);
    L_MBOX_SendWaitTicks(static_cast<MBOX>(mbox), &s_ownerMsg, 3, SEMA_TEST_CONNECT, 5000);
  }
  T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
  vReply(p, "#ACK\n\r");
  return TRUE;
}

// Thousands before the point and three digits after it, padded with zeros: a number of 1005 is
// answered as "1.005".
BOOLEAN bReturnSoftwareVersion(char* p) {
  std::snprintf(p, TEST_FRAME_SIZE, "%1d.%03d\n\r", static_cast<int>(VERSION_NUMBER / 1000),
                static_cast<int>(VERSION_NUMBER % 1000));
  return TRUE;
}

BOOLEAN bResetGps(char* p) {
  H_INLINETEST_vResetGps();
  usleep(500000);
  H_INLINETEST_vResetGps();
  vReply(p, "GPS Reset\n\r");
  return TRUE;
}

// The reply is emptied first, so the station gets no answer to this command. Outside the test
// state nothing is erased.
BOOLEAN bHandleScratchNVR(char* p) {
  p[0] = '\0';
  if (!s_bInInlineTest) return TRUE;
  if (s_pfWipe != nullptr)
    s_pfWipe();
  else
    vWipe();
  return TRUE;
}

// Stops the shared timer, and with it whatever the current test does on its ticks, not just sonar
// pings. There is no reply.
BOOLEAN bStopPing(char* p) {
  if (s_pUpdateTimer != nullptr) L_TIMER_Stop(s_pUpdateTimer);
  p[0] = '\0';
  return TRUE;
}

BOOLEAN bExitTest(char* p) {
  // The acknowledgement is sent here because vRunCommand, which sends replies, is not reached
  // again when the program ends. The buffer is emptied so that the path through s_pfPowerOff,
  // which does return, does not answer twice.
  T_INLINETEST_vSendString("#ACK\n\r");
  p[0] = '\0';
  log_me("inline test: power off");
  if (s_pfPowerOff != nullptr) {
    s_pfPowerOff();
    return TRUE;
  }
  // The reply leaves before the program ends.
  for (int i = 0; i < 100 && L_QUEUE_Inquire(T_UART_nGetQueue(TEST_CHANNEL, TRUE)) > 0; i++) usleep(10000);
  // Must not return: no value is given back after it.
  H_SHUTDOWN_vShutdown();
}

// The text is left in the buffer, so it is also echoed to the station as the reply. An empty text
// brings back the waiting prompt and sends nothing.
BOOLEAN bDisplayMsg(char* p) {
  vStatus(p[0] == '\0' ? WAITING : p);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

BOOLEAN bRunTest(char* p) { return T_INLINETEST_bRunTest(p); }

BOOLEAN bChecksumMaps(char* p) {
  H_INLINETEST_bVerifyMapChecksums(s_md5_file.c_str());
  vReply(p, "\n\r");
  return TRUE;
}

BOOLEAN bLinuxCommand(char* p) {
  // Nothing from the line is run: the station's command is refused.
  log_me("inline test: command line refused: %.100s", p);
  vReply(p, "Error in system command!\n\r");
  return TRUE;
}

BOOLEAN bLinuxGPUCheck(char* p) {
  // The display core's driver among the kernel's loaded modules.
  std::ifstream in("/proc/modules");
  bool bGpu = false;
  // The first name is compared at the start of the line with its trailing space, so a longer
  // module name does not match; the second may stand anywhere in the line. If the list cannot be
  // opened the loop does not run and the answer is "No GPU".
  for (std::string line; !bGpu && std::getline(in, line);)
    bGpu = line.rfind("pvrsrvkm ", 0) == 0 || line.find("sgx") != std::string::npos;
  vReply(p, bGpu ? "GPU present\n\r" : "No GPU\n\r");
  return TRUE;
}

BOOLEAN bCustomScreen(char*) { return TRUE; }

// Arguments 1 and 2 send a request on channel 1 and return what H_INLINETEST_vGetEfuseData
// collects, 3 sends the programming frame, and anything else is echoed with a line end. The pause
// of 50 ms gives the device time to answer before the data is fetched.
BOOLEAN bReadEfuse(char* p) {
  static const U8 readOtp[] = {0xB5, 0x62, 0x06, 0x41, 0x00, 0x00, 0x47, 0xDB};
  static const U8 readLlc[] = {0xB5, 0x62, 0x0A, 0x0D, 0x00, 0x00, 0x17, 0x4F};
  static const U8 program[] = {0xB5, 0x62, 0x06, 0x41, 0x0C, 0x00, 0x00, 0x00, 0x03, 0x1F,
                               0xC6, 0xFF, 0xB0, 0xDD, 0xFF, 0x76, 0xF2, 0xFF, 0x2D, 0xE7};
  char* end = nullptr;
  const long n = std::strtol(p, &end, 10);
  // The whole argument has to be a number: "1" is accepted, "1," or "1x" falls through to the
  // echo.
  const bool bNumber = end != p && *end == '\0';
  if (bNumber && (n == 1 || n == 2)) {
    const U8* frame = n == 1 ? readOtp : readLlc;
    U_UART_bTransmitData(1, reinterpret_cast<const char*>(frame), 8);
    usleep(50000);
    char text[TEST_FRAME_SIZE] = "";
    H_INLINETEST_vGetEfuseData(text, static_cast<U32>(n));
    // Leaves room for the line end: 509 characters, CR, LF and the NUL make exactly 512.
    text[TEST_FRAME_SIZE - 3] = '\0';
    std::snprintf(p, TEST_FRAME_SIZE, "%s\r\n", text);
  } else if (bNumber && n == 3) {
    U_UART_bTransmitData(1, reinterpret_cast<const char*>(program), sizeof program);
    vReply(p, "Program Command Sent\r\n");
  } else {
    const size_t len = std::strlen(p);
    // Three bytes are copied, the NUL included, so the text must not be longer than 509
    // characters; a longer one is returned without a line end.
    if (len + 2 < TEST_FRAME_SIZE) std::memcpy(p + len, "\r\n", 3);
  }
  return TRUE;
}

// Letters are case-sensitive and must differ, since the search runs through the whole table and
// the last match wins. The size must equal the number of rows: a spare row would have letter code
// 0 and a null function, and a zero byte after '#' would select it.
const TEST_COMMAND s_tLookupCommand[15] = {
    {bWriteDatabaseItem, 'w', TRUE},      {bReadDatabaseItem, 'r', TRUE},  {bClearUserInfo, 'c', FALSE},
    {bReturnSoftwareVersion, 'v', FALSE}, {bResetGps, 'g', FALSE},         {bHandleScratchNVR, 'e', FALSE},
    {bStopPing, 'S', FALSE},              {bExitTest, 'x', FALSE},         {bDisplayMsg, 'd', TRUE},
    {bRunTest, 't', TRUE},                {bChecksumMaps, 'm', FALSE},     {bLinuxCommand, 'l', TRUE},
    {bLinuxGPUCheck, 'p', FALSE},         {bCustomScreen, 'i', TRUE},      {bReadEfuse, 'f', TRUE},
};

// Gives up the current frame, if there is one, and returns the receiver to waiting for '#'. It is
// called at the end of a command, on a malformed frame and before a new block is allocated, so no
// block is lost.
void vDropFrame(void) {
  if (s_pcFrame != nullptr) H_MEMORY_vFree(s_pcFrame);
  s_pcFrame = nullptr;
  s_u32FrameIn = 0;
  s_eFrameState = RX_WAIT_PREFIX;
}

// Runs the selected command on the frame. The command's return value is not looked at; what counts
// is the text it leaves. An empty text means no reply, and an untouched argument is echoed.
void vRunCommand(void) {
  s_pTestCommand->pFunction(s_pcFrame);
  // Puts an end to the string whatever the command wrote, because the reply's length is taken with
  // strlen.
  s_pcFrame[TEST_FRAME_SIZE - 1] = '\0';
  if (s_pcFrame[0] != '\0') T_INLINETEST_vSendString(s_pcFrame);
  vDropFrame();
}

COLOR cTestColor(U32 u32Index) {
  COLOR c = 0;
  COLOR_vFetchColorTableSection(u32Index, 1, &c);
  return c;
}

}  // namespace

// Passing null for either one brings back the built-in action.
void T_INLINETEST_vSetActions(void (*pfPowerOff)(void), void (*pfWipe)(void)) {
  s_pfPowerOff = pfPowerOff;
  s_pfWipe = pfWipe;
}

// Sets the flags without the steps of entering the state: no tasks are stopped and no layer or
// keys are registered. T_INLINETEST_vEnterTestState returns at once afterwards, because it sees
// the flag.
void T_INLINETEST_vMarkInTest(void) {
  s_bInInlineTest = TRUE;
  s_eTestControl = PC_DRIVEN_TEST;
}

BOOLEAN T_INLINETEST_bInTest(void) { return s_bInInlineTest; }

// Returns the live buffer and not a copy, so the text under the pointer changes with the next
// status.
const char* T_INLINETEST_pcStatus(void) { return s_strStartingTest; }

// The pointer is good until T_INLINETEST_vInit assigns the path again.
const char* T_INLINETEST_pcChecksumList(void) { return s_md5_file.c_str(); }

void T_INLINETEST_vSendString(const char* pcText) {
  if (pcText != nullptr) U_UART_bTransmitData(TEST_CHANNEL, pcText, static_cast<int>(std::strlen(pcText)));
}

void T_INLINETEST_vGrabRecieveQueue(void) { s_wait_list[FREE_PLACE] = SEMA_QUEUE_RX3; }

void T_INLINETEST_vReleaseRecieveQueue(void) { s_wait_list[FREE_PLACE] = 0; }

void T_INLINETEST_vInit(void) {
  vStatus(WAITING);
  s_md5_file = std::string(L_UTILS_cpGetPathnamePtr()) + "/MAROVIA/CHARTS/isolume.md5";
  // A refused registration is accepted when TTST already holds this task's own mailbox, as after a
  // second initialisation. Any other holder is fatal, since messages meant for this task would go
  // elsewhere.
  if (!H_DATABASE_bUpdateEverythingU32(FCID("TTST"), M_INLINETEST, 1, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER) &&
      [] {
        U32 v = 0;
        return !H_DATABASE_bFetchU32(FCID("TTST"), &v, nullptr, nullptr) || v != M_INLINETEST;
      }())
    vTestFatal(420, "Somebody else registered the Inline Test Task Maibox");
  s_eCurrentTest = WAITING_FOR_TEST;
  s_bInInlineTest = FALSE;
  {
    L_MUTEX_Hold hold(RES_INLINETEST);
    s_strLastKeyAction[0] = s_strPrevKeyAction[0] = '\0';
  }
  s_eFrameState = RX_WAIT_PREFIX;
  // Ties the channel to SEMA_TEST_CONNECT, the semaphore on which T_INLINETEST_vMain enters the
  // test state.
  U_UART_bRegisterForChannel(TEST_CHANNEL, '?', SEMA_TEST_CONNECT);
  // A second initialisation keeps the timer it already has instead of taking another.
  if (s_pUpdateTimer == nullptr) {
    s_pUpdateTimer = L_TIMER_Allocate();
    if (s_pUpdateTimer == nullptr) vTestFatal(440, "NO TIMERS");
  }
  DB_DATA_TYPE v{};
  DB_ATTRIBUTES a{};
  a.DataType = D_UNKNOWN;
  a.u32TimeOut = DB_TIMEOUT_NEVER;
  // Loads the mask of passed tests, bit (test - 1) for each, or stores 0 when the item does not
  // exist yet. T_INLINETEST_vRunUserTest picks its tests from this mask.
  H_DATABASE_vReadOrSetDefault(FCID("STTP"), &v, 1, &a);
  s_u32PassedTests = v.u32Val;
}

void T_INLINETEST_vEnterTestState(void) {
  if (s_bInInlineTest) return;
  // Set before the long steps below, so further connect signals find the state already entered and
  // do nothing.
  s_bInInlineTest = TRUE;
  log_me("inline test: test state");
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_INLINE_TEST, 1);
  // Up to 100 polls of 100 ms. After ten seconds the entry goes on without the coprocessor.
  for (int waited = 0; !H_COPROC_bCoprocessorReady() && waited < TEST_WAIT_LIMIT_MS; waited += 100) usleep(100000);
  H_INLINETEST_vResetGps();
  H_INLINETEST_vResetGps();
  // (A station that connects while the unit starts may come before the
  // keyboard task has published its mailbox.)
  bWaitForItem("TKBD", 5);
  // The keys are registered in two calls because the cursor argument differs. The masks 0xFFFE and
  // 0x1 together cover the lower sixteen key bits without overlapping.
  U_KEYBOARD_bRegisterKeys(M_INLINETEST, 0xFFFE, KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_DIAGNOSTIC);
  U_KEYBOARD_bRegisterKeys(M_INLINETEST, 0x1, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIAGNOSTIC);
  if (!U_VIEW_bRegisterLayer(T_INLINETEST_vDrawTestLayer, IN_LINE_TEST_LAYER, USED_BY_NONE, 0, 0, TRUE, nullptr,
                             nullptr, nullptr))
    vTestFatal(470, "Unable to register IN_LINE_TEST_LAYER");
  // Selects the test layer through the view item, so the layer has to be registered before. The
  // NMEA task is sent the same value further down.
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), IN_LINE_TEST_LAYER, 1);
  L_SEMA_Signal(SEMA_CLEAR_ALARMS);
  if (bWaitForItem("TSMG", 1)) {
    vShutdownTask(M_PING, "ping task");
    vShutdownTask(M_PROCESS, "sonar processing task");
    vShutdownTask(M_HISTORY, "sonar history task");
    vShutdownTask(M_MMC, "card task");
  }
  // The chart task is told as the others are (ended from outside, it could
  // hold a lock that others wait on for ever).
  vShutdownTask(M_CHART, "chart task");
  if (bWaitForItem("TNME", 5)) {
    auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    std::memset(run, 0, sizeof *run);
    run->Cmd = CMD_ID_RUN_SYSTEM;
    L_SEMA_SetPending(SEMA_SONAR_SHUTDOWN);
    // The same ownership rule as in vShutdownTask: the block is freed only after the
    // acknowledgement, because a task that is late may still read it.
    if (L_MBOX_SendWaitTicks(M_NMEA, run, 3, SEMA_SONAR_SHUTDOWN, TEST_ACK_TICKS) == lsSUCCESS) H_MEMORY_vFree(run);
    L_TASK_SetPriority(NMEATASK, 2);
    auto* nd = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
    std::memset(nd, 0, sizeof *nd);
    nd->Header.Cmd = CMD_ID_NEW_DATA;
    nd->FourCharId = FCID("CVEW");
    nd->dbValue.s32Val = IN_LINE_TEST_LAYER;
    nd->bValid = TRUE;
    // Nobody waits here, so a delivered block belongs to the receiver, and it is freed only when
    // the send failed.
    if (L_MBOX_Send(M_NMEA, nd, 1, 0) != lsSUCCESS) H_MEMORY_vFree(nd);
  }
  L_TASK_SetPriority(UARTTASK, 1);
  s_eTestControl = PC_DRIVEN_TEST;
  // Channels 2 and 0 are the pair that test 18 loops back, with bLoopBack reading their receive
  // queues itself.
  U_UART_bRegisterForChannel(2, 0, -1);
  U_UART_bRegisterForChannel(0, 0, -1);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // The receive queue joins the wait list before the acknowledgement goes out, so a station that
  // answers #ACK with a command at once is heard.
  T_INLINETEST_vGrabRecieveQueue();
  T_INLINETEST_vSendString("#ACK\n\r");
}

void T_INLINETEST_vHandleRX(void) {
  // Empties the receive queue. State, frame and selected command are kept between calls, so a
  // frame may arrive in pieces over several wake-ups.
  const QUEUE q = T_UART_nGetQueue(TEST_CHANNEL, FALSE);
  U16 e = 0;
  while (L_QUEUE_Get(q, &e) == lsSUCCESS) {
    // The character is the low byte of the 16-bit queue entry; the high byte is not used.
    const char c = static_cast<char>(e & 0xFF);
    const bool bEol = c == '\r' || c == '\n';
    switch (s_eFrameState) {
      case RX_WAIT_PREFIX:
        // Everything outside a frame is skipped, including the LF of a CR LF pair whose CR has
        // already run the command. Inside an argument '#' is an ordinary character and does not
        // start a new frame.
        if (c == '#') {
          vDropFrame();
          s_pcFrame = static_cast<char*>(H_MEMORY_pvMalloc(TEST_FRAME_SIZE));
          s_pcFrame[0] = '\0';
          s_eFrameState = RX_WAIT_COMMAND;
        }
        break;
      case RX_WAIT_COMMAND: {
        s_pTestCommand = nullptr;
        for (const TEST_COMMAND& t : s_tLookupCommand)
          if (t.u8FunctionCode == static_cast<U8>(c)) s_pTestCommand = &t;
        // After an unknown letter the rest of its line is skipped while the receiver waits for
        // '#'. The station gets no reply.
        if (s_pTestCommand == nullptr)
          vDropFrame();
        else
          s_eFrameState = s_pTestCommand->bHasData ? RX_WAIT_DATA : RX_WAIT_CR;
        break;
      }
      case RX_WAIT_DATA:
        if (bEol) {
          vRunCommand();
        } else if (s_u32FrameIn >= TEST_FRAME_SIZE - 1) {
          // 511 held: the command runs on them, this character is dropped.
          vRunCommand();
        } else {
          s_pcFrame[s_u32FrameIn++] = c;
          s_pcFrame[s_u32FrameIn] = '\0';
        }
        break;
      case RX_WAIT_CR:
        // "#v" and CR runs the command, while "#vx" is dropped at the x without a reply.
        if (bEol)
          vRunCommand();
        else
          vDropFrame();
        break;
    }
  }
}

void T_INLINETEST_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_KEY_CHANGE: {
      // The handler relies on this lock, as it changes the current test and the key texts that the
      // drawing reads. The braces release it before the redraw is signalled.
      L_MUTEX_Hold hold(RES_INLINETEST);
      T_INLINETEST_vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
    }
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case CMD_ID_RUN_SYSTEM: {
      S32 st = 0;
      // The map checksums are run on this message only while the system state is burn-in.
      if (H_DATABASE_bFetchS32(FCID("CCST"), &st, nullptr, nullptr) && st == STATE_BURN_IN)
        H_INLINETEST_bVerifyMapChecksums(s_md5_file.c_str());
      break;
    }
    default:
      break;
  }
}

// The task's loop, and the caller of all four event handlers: connect, received characters, timer
// and mail. They run one after another in this task, so a long test holds up the others until it
// returns.
void T_INLINETEST_vMain(void) {
  T_INLINETEST_vInit();
  for (;;) {
    const ERC s = L_SEMA_WaitMultiple(s_wait_list);
    if (s == SEMA_TEST_CONNECT) {
      T_INLINETEST_vEnterTestState();
    } else if (s == SEMA_QUEUE_RX3) {
      T_INLINETEST_vHandleRX();
    } else if (s == SEMA_TIMER_SONAR_TEST) {
      T_INLINETEST_vHandleTimer();
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
    } else if (s == SEMA_MBOX_INLINETEST) {
      // One wake-up may stand for several messages, so the mailbox is emptied. Each message is
      // disposed of right after its handler, which must not keep the pointer.
      while (RTXCMSG* p = L_MBOX_Receive(M_INLINETEST)) {
        T_INLINETEST_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
        H_MEMORY_vDumpMail(p);
      }
    }
  }
}

// ---- The test runner -------------------------------------------------------------------------
//
// 't': the test number, then up to 16 comma-separated fields. The number is
// looked at first: a test the runner does not have answers the whole
// argument as it came. Tests that the operator completes on the unit (the
// keypad, display, backlight and buzzer), the sonar beam tests and the user
// sequence are not run yet.

namespace {

// Field 0 is the test number, so fifteen values can follow it in sc_ints.
constexpr int MAX_FIELDS = 16;
constexpr U32 V3_RECORD_VERSION = 30;
const char* const s_whichSlot[2] = {"\xCE", "\xCC"};

V3_TEST_PARAMETERS s_testParams;
// The fields of the running test. The polling checks read them directly while they repeat, so they
// must not be scanned again before the test is over.
S32 sc_ints[MAX_FIELDS];
// The last measured value, or the card slot in tests 16 and 17. Both the reply and the screen
// print it.
U32 s_u32DisplayValue = 0;

// Low byte first, whatever the processor's own order: -2 is stored as FE FF.
void vPut16(U8* p, S16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(static_cast<U16>(v) >> 8);
}

}  // namespace

// The record's 264 bytes, little-endian, field by field.
void U_INLINETEST_vEncodeRecord(const V3_TEST_PARAMETERS& r, U8* p) {
  // Fixed places: the version at 0, eleven limits from 4, two counts at 26 and 27, six reserved
  // words from 28, and the beams from 40 in steps of 28. The frequency of beam 2 is at 40 + 56 =
  // 96. The order of both arrays must match U_INLINETEST_vDecodeRecord, or stored records come
  // back with their fields exchanged.
  std::memset(p, 0, V3_RECORD_SIZE);
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(r.u32Version_X10 >> (8 * i));
  const S16 head[11] = {r.s16MaxSpeed,           r.s16MinSpeed,  r.s16MaxTransducerTemp, r.s16MinTransducerTemp,
                        r.s16MaxPaddleWheelTemp, r.s16MinPaddleWheelTemp, r.s16MaxVoltage, r.s16MinVoltage,
                        r.s16SatelliteNo,        r.s16MinCNOvalue, r.s16MaxCNOvalue};
  for (int i = 0; i < 11; i++) vPut16(p + 4 + 2 * i, head[i]);
  p[26] = r.u8NumberMMC_Slots;
  p[27] = r.u8NumberSonarBeams;
  for (int i = 0; i < 6; i++) vPut16(p + 28 + 2 * i, r.as16Reserve[i]);
  for (int b = 0; b < 8; b++) {
    const V3_BEAM_DATA& d = r.aBeamData[b];
    const S16 f[14] = {d.s16TransmitFrequency, d.s16RecieverNumber, d.s16Bandwidth, d.s16MinSignalLevel,
                       d.s16MaxSignalLevel,    d.s16MinDepth,       d.s16MaxDepth,  d.s16NoiseFloor,
                       d.as16Reserve[0],       d.as16Reserve[1],    d.as16Reserve[2], d.as16Reserve[3],
                       d.as16Reserve[4],       d.as16Reserve[5]};
    for (int i = 0; i < 14; i++) vPut16(p + 40 + 28 * b + 2 * i, f[i]);
  }
}
// Ties the last beam's end to the record size, so a changed layout stops the build instead of
// writing past the buffer.
static_assert(40 + 8 * 28 == V3_RECORD_SIZE);

namespace {

// The integer fields: a field beginning with 'F' is 1, missing ones 0.
void vScanInts(const char* p) {
  // Cleared first, so a missing field reads as 0 and not as the value of the previous test.
  // "8,50,F" gives 8, 50, 1 and thirteen zeros; a text field also counts as a place and usually
  // reads as 0.
  for (S32& v : sc_ints) v = 0;
  for (int n = 0; n < MAX_FIELDS && p != nullptr; n++) {
    sc_ints[n] = *p == 'F' ? 1 : static_cast<S32>(std::strtol(p, nullptr, 10));
    p = std::strchr(p, ',');
    if (p != nullptr) p++;
  }
}

// The n-th text field (0 the test number) into out; "" when missing.
std::string sField(const char* p, int n) {
  // Steps over n commas and takes what stands before the next one: for "13,a,b" field 1 is "a" and
  // field 2, the last, runs to the end of the text.
  for (int i = 0; i < n && p != nullptr; i++) {
    p = std::strchr(p, ',');
    if (p != nullptr) p++;
  }
  if (p == nullptr) return "";
  const char* end = std::strchr(p, ',');
  return end != nullptr ? std::string(p, static_cast<size_t>(end - p)) : std::string(p);
}

TESTING_KEY s_eCurrentKey = FIRST_KEY;
S32 s_s32DisplayNextColor = 0;
S32 s_s32backlightLevelCount = 0;
U32 s_u32TimerStartMs = 0;
// The largest value means no cap; T_INLINETEST_vTestCapPolls lowers it.
U64 s_u64PollCapMs = ~0ull;
U8 s_CurrentSlot = 0;   // the user sequence's card slot
U8 s_CurrentBeam = 0;   // the user sequence's sonar beam  // the fuzz target's cap of the measuring tests' time-outs

void vStopTimer(void) {
  if (s_pUpdateTimer != nullptr) L_TIMER_Stop(s_pUpdateTimer);
}

// Starts the shared timer. Its ticks reach T_INLINETEST_vHandleTimer, which acts by the current
// test. The first delay is noted even without a timer, for T_INLINETEST_u32TimerStartMs.
void vStartTimer(U32 u32Ms, U32 u32RecurMs) {
  s_u32TimerStartMs = u32Ms;
  if (s_pUpdateTimer != nullptr) L_TIMER_Start(s_pUpdateTimer, u32Ms, u32RecurMs, SEMA_TIMER_SONAR_TEST);
}

// Merges the test's bit into the stored mask, so passes from earlier runs are kept. Test 8 sets
// bit 7, which is 0x80. test must lie between 1 and 32 for the shift to be valid.
void vSetPassed(S32 test) {
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("STTP"), &v, nullptr, nullptr);
  s_u32PassedTests = v | (1u << (test - 1));
  H_DATABASE_bUpdateEverythingU32(FCID("STTP"), s_u32PassedTests, 1, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

void vCurrent(S32 test) {
  L_MUTEX_Hold hold(RES_INLINETEST);
  s_eCurrentTest = test;
}

// Calls the check until it passes or (T / 10) x 10 ms went by (once for 0).
template <typename CHECK>
TEST_RESULT ePoll(S32 s32TimeOut, CHECK check) {
  // Only the low 16 bits count, as a signed number, so 32767 is the longest usable time. 255 polls
  // for 250 ms, and 5 rounds down to 0 ms and leaves just the first check.
  const S16 t = static_cast<S16>(s32TimeOut & 0xFFFF);
  TEST_RESULT e = check();
  if (t == 0) return e;
  U64 ms = static_cast<U64>((t / 10) * 10);
  if (ms > s_u64PollCapMs) ms = s_u64PollCapMs;
  const U64 end = L_CLOCK_qwGetTimeInMillis() + ms;
  while (e != PASS && L_CLOCK_qwGetTimeInMillis() < end) e = check();
  return e;
}

// Turns the result of a measuring test into the reply and the next state. A station's pass is
// stored in STTP and ends the test. In the user sequence the current test moves on, nothing is
// stored, and the text stays in the local buffer of T_INLINETEST_vRunUserTest. Any other result
// leaves the test current, so the screen goes on showing it.
void vMeasured(char* p, S32 test, const char* title, TEST_RESULT e) {
  if (e == PASS && s_eTestControl != PC_DRIVEN_TEST) {
    // The user sequence moves on to the next test.
    vCurrent(test + 1);
    std::snprintf(p, TEST_FRAME_SIZE, "%s, %d\n\r", title, static_cast<int>(s_u32DisplayValue));
  } else if (e == PASS) {
    vSetPassed(test);
    vCurrent(WAITING_FOR_TEST);
    std::snprintf(p, TEST_FRAME_SIZE, "%sPass , %d\n\r", title, static_cast<int>(s_u32DisplayValue));
  } else if (e == PENDING && (test == 9 || test == 10)) {
    vReply(p, "#NAK\n\r");
  } else if (e == PENDING && test == 8) {
    std::snprintf(p, TEST_FRAME_SIZE, "%s--No speed detected\n\r", title);
  } else {
    std::snprintf(p, TEST_FRAME_SIZE, "%sFail , %d\n\r", title, static_cast<int>(s_u32DisplayValue));
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vCardReply(char* p, S32 test, U32 slot, TEST_RESULT e) {
  std::string r = "MMC Test ";
  // Test 16 wants a card in the slot and test 17 wants it gone, so PENDING reads "not Found" for
  // one and "Still in Unit" for the other. Only test 16 is stored as passed.
  if (test == 16) {
    if (e == PASS && s_eTestControl != PC_DRIVEN_TEST) {
      s_CurrentSlot++;
    } else if (e == PASS) {
      vSetPassed(test);
      vCurrent(WAITING_FOR_TEST);
      // Counts the slots that passed. vClose stores the count with the record, and the user
      // sequence uses it to know how many slots to go through.
      s_testParams.u8NumberMMC_Slots++;
      r += "Pass";
    } else {
      r += e == PENDING ? "Fail Card not Found" : "Fail";
    }
  } else {
    r += e == PASS ? "Pass" : (e == PENDING ? "Fail Card Still in Unit" : "Fail");
  }
  // s_whichSlot has two entries. A negative slot field has become a large unsigned number by now
  // and takes the other branch too.
  if (slot < 2)
    std::snprintf(p, TEST_FRAME_SIZE, "%s in %sslot\n\r", r.c_str(), s_whichSlot[slot]);
  else
    std::snprintf(p, TEST_FRAME_SIZE, "%s in slot\n\r", r.c_str());
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// One channel of the loop-back: the test text out, what comes back within
// 250 ms of it and at most 2 s in all (up to a newline or 14 characters).
bool bLoopBack(U8 u8Channel, char* pcText) {
  // 13 characters and the NUL. The 13 are sent, but all 14 bytes are compared at the end, so an
  // echo with an extra character in place of the NUL fails. pcText must hold 14 bytes and is not
  // terminated when all are used.
  static const char kTest[14] = "%TEST PASSED\n";
  U_UART_bTransmitData(u8Channel, kTest, 13);
  const QUEUE q = T_UART_nGetQueue(u8Channel, FALSE);
  std::memset(pcText, 0, 14);
  U16 e = 0;
  if (L_QUEUE_GetWaitTicks(q, &e, 250) != lsSUCCESS) return false;
  int n = 0;
  pcText[n++] = static_cast<char>(e & 0xFF);
  const U64 end = L_CLOCK_qwGetTimeInMillis() + 2000;
  while (n < 14 && pcText[n - 1] != '\n') {
    const U64 now = L_CLOCK_qwGetTimeInMillis();
    // Each wait gets just what is left of the two seconds, so a slow trickle of characters cannot
    // stretch the total.
    if (now >= end || L_QUEUE_GetWaitTicks(q, &e, static_cast<S32>(end - now)) != lsSUCCESS) break;
    pcText[n++] = static_cast<char>(e & 0xFF);
  }
  return std::memcmp(pcText, kTest, 14) == 0;
}

// The interface line of the Ethernet reply: the first IPv4 interface with a
// broadcast address, as the older tools printed it.
std::string sInterfaceLine(void) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "grep Failed!";
  std::string line = "grep Failed!";
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // Skips interfaces without an IPv4, broadcast or mask address, since the line prints all three
    // and the pointers may be null. If none qualifies, the failure text set above is returned.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_BROADCAST) ||
        i->ifa_broadaddr == nullptr || i->ifa_netmask == nullptr)
      continue;
    char a[INET_ADDRSTRLEN], b[INET_ADDRSTRLEN], m[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, a, sizeof a);
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr, b, sizeof b);
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr, m, sizeof m);
    line = std::string("          inet addr:") + a + "  Bcast:" + b + "  Mask:" + m + "\n";
    break;
  }
  freeifaddrs(list);
  return line;
}

// Without an address no ping is made, the result stays PENDING and the failure reply is sent. A
// failure also leaves the test current, so the screen keeps showing it.
void vEthernet(char* p, const std::string& address) {
  s_eTestResult = PENDING;
  vCurrent(sc_ints[0]);
  char addr[20] = "", err[20] = "";
  const std::string ifline = sInterfaceLine();
  if (!address.empty()) {
    log_me("address:  %s", ifline.c_str());
    std::snprintf(addr, sizeof addr, "%s", address.c_str());
    // Passed in as the address and printed afterwards as the error, so the ping may overwrite it.
    // addr keeps the address for the reply. Both are cut to 19 characters, enough for a dotted
    // IPv4 address.
    std::snprintf(err, sizeof err, "%s", address.c_str());
    s_eTestResult = H_INLINETEST_eEthernetTest(err);
  }
  if (s_eTestResult == PASS) {
    vCurrent(WAITING_FOR_TEST);
    std::snprintf(p, TEST_FRAME_SIZE, "Ethernet Test Pass ping address %s%s\n\r", addr, ifline.c_str());
  } else {
    std::snprintf(p, TEST_FRAME_SIZE, "Ethernet Test Fail--Error No.%saddress pinged %s%s\n\r", err, addr,
                  ifline.c_str());
  }
}

// Ends the session. From a station, 31 closes it as passed and 32 as failed, and both store the
// record built up by the tests. In the user sequence only the final screen is shown and nothing is
// written.
void vClose(char* p, S32 test) {
  if (s_eTestControl == PC_DRIVEN_TEST) {
    if (test == 31) {
      U32 v = 0;
      H_DATABASE_bFetchU32(FCID("STTP"), &v, nullptr, nullptr);
      // Bit 30 is the place of test 31 in the mask. T_INLINETEST_vRunUserTest reads it to choose
      // between the passed and the failed closing screen.
      s_u32PassedTests = v | 0x40000000u;
      H_DATABASE_bUpdateEverythingU32(FCID("STTP"), s_u32PassedTests, 1, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    }
    L_SEMA_Signal(SEMA_NVRAM_UPDATE);
    // A record never loaded is stamped with its layout's version.
    if (s_testParams.u32Version_X10 == 0) s_testParams.u32Version_X10 = V3_RECORD_VERSION;
    // Static because U_INLINETEST_bWriteSonarData may give up waiting while the NVRAM task still
    // reads the block.
    static SONAR_DATA_BLOCK block;
    std::memset(&block, 0, sizeof block);
    U_INLINETEST_vEncodeRecord(s_testParams, reinterpret_cast<U8*>(&block));
    U_INLINETEST_bWriteSonarData(&block);
    vReply(p, test == 31 ? "#ACK\n\r" : "#NAK\n\r");
  } else {
    p[0] = '\0';
  }
  vCurrent(test);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- The sonar beam test --------------------------------------------------------------------

struct BEAM_ORDER {
  U8 sonarBeamEnum;
  const char* freqString;
  const char* beamDisplayNumber;
  U8 u8Reciever;
};
// Indexed by the beam number 0 to 7 of the station's command. Beams 0 and 1 share one sonar beam,
// 2 to 4 are the right side and 5 to 7 the left. The last column agrees with the receivers that
// vToCurrent gives to converted records.
const BEAM_ORDER aBeamOrder[8] = {
    {1, " KHz ", "Switch #2 ", 0},       {0, " KHz ", "Switch #2 ", 0},       {3, " KHz Right ", "Switch #4 ", 2},
    {3, " KHz Right ", "Switch #4 ", 2}, {3, " KHz Right ", "Switch #4 ", 2}, {2, " KHz Left ", "Switch #3 ", 1},
    {2, " KHz Left ", "Switch #3 ", 1},  {2, " KHz Left ", "Switch #3 ", 1},
};
constexpr U16 SONAR_TEST_SAMPLES = 4096;
constexpr U16 SONAR_TEST_NOISE = 50;
constexpr U32 SONAR_TEST_PERIOD_US = 26;
// Used twice: as the period of the recurring ping and as the time each failed ping counts towards
// the time-out. The two uses have to stay equal for the time-out to mean milliseconds.
constexpr S32 SONAR_TEST_STEP_MS = 985;

struct SONAR_DISPLAY_DATA {
  U16 u16Depth;
  BOOLEAN bDepthPass;
  U16 u16Signal;
  BOOLEAN bSignalPass;
  U16 u16Noise;
  BOOLEAN bNoisePass;
};
SONAR_DISPLAY_DATA s_sonarCurrentDisplayData;
U8 s_au8RawSonarData[SONAR_TEST_SAMPLES];
U8 s_au8RawNoiseData[SONAR_TEST_NOISE];
U32 s_s32BeamTimeoutms = 0;
// Set when a beam test starts and cleared once its result is sent, so the pings that follow do not
// report again.
BOOLEAN s_bReturnPingResults = FALSE;
S32 timeoutCnt = 0;

// One test ping of the beam in use: the echo (4096 samples at 26 µs) and
// the noise before it (50 samples) of its receiver; FALSE when the
// coprocessor did not answer whole.
bool bPingForSonarTestData(void) {
  // Cleared before anything can fail, so a ping without an answer is judged on zeros and not on
  // the echo of the ping before.
  std::memset(s_au8RawSonarData, 0, sizeof s_au8RawSonarData);
  std::memset(s_au8RawNoiseData, 0, sizeof s_au8RawNoiseData);
  // (Opens the device again when a slow answer had it closed.)
  H_COPROC_vInitialize();
  if (gpu8NonCachedDataBlock == nullptr) return false;
  const V3_BEAM_DATA& b = s_testParams.aBeamData[s_CurrentBeam & 7];
  const U8 beam = aBeamOrder[s_CurrentBeam & 7].sonarBeamEnum;
  // The output code of the sonar beam: 4 for beam 3, 2 for beam 2 and 1 for the others.
  const U8 output = beam == 3 ? 4 : (beam == 2 ? 2 : 1);
  auto* m = reinterpret_cast<MULTI_TX*>(gpu8NonCachedDataBlock);
  std::memset(m, 0, sizeof *m);
  S_COPROC_vBuildTxSequenceForDISonarTest(m, 40, TXPOWER_HI, static_cast<U8>(b.s16Bandwidth), SONAR_TEST_SAMPLES,
                                          static_cast<U16>(b.s16TransmitFrequency),
                                          static_cast<U8>(b.s16RecieverNumber), FALSE, output);
  // The answer is received into the block the request was sent from, so the request is gone after
  // the next transfer.
  if (H_COPROC_u32Transfer(gpu8NonCachedDataBlock, MULTI_TX_BYTES, SEND_TO_COPROC) != MULTI_TX_BYTES) return false;
  const U32 got = H_COPROC_u32Transfer(gpu8NonCachedDataBlock, H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC);
  TX_SEQUENCE echoed;
  const U8* data = nullptr;
  // The extraction comes first because the other checks read the sequence it fills in. The sample
  // counts are compared before copying, as the copy takes exactly 50 and 4096 samples for the two
  // fixed buffers.
  if (!S_DEMULTIPLEX_bExtractTxSequence(gpu8NonCachedDataBlock, &echoed, &data) ||
      !S_DEMULTIPLEX_bAnswerComplete(got, &echoed) || S_COPROC_u16NoiseSamples(&echoed) != SONAR_TEST_NOISE ||
      S_COPROC_u16Samples(&echoed) < SONAR_TEST_SAMPLES) {
    log_me("inline test: no whole answer from the sonar coprocessor");
    return false;
  }
  S_DEMULTIPLEX_vGetExtractRxData(data, static_cast<U8>(b.s16RecieverNumber) % COPROC_CHANNELS, SONAR_TEST_NOISE,
                                  SONAR_TEST_SAMPLES, s_au8RawNoiseData, s_au8RawSonarData);
  return true;
}

// Judges the last ping. The strongest echo gives signal and depth, the mean of the noise samples
// gives the noise, and all three must be within the beam's limits for a PASS. Otherwise the result
// stays PENDING until the time-out makes it FAIL.
void vCheckSonarTestResults(void) {
  const V3_BEAM_DATA& b = s_testParams.aBeamData[s_CurrentBeam & 7];
  SONAR_DISPLAY_DATA& d = s_sonarCurrentDisplayData;
  timeoutCnt++;
  d.u16Depth = d.u16Signal = d.u16Noise = 0;
  // The first 50 samples are left out of the search. Of equal peaks the first one counts, because
  // a later sample must be larger to replace it.
  for (U32 i = SONAR_TEST_NOISE; i < SONAR_TEST_SAMPLES; i++) {
    if (s_au8RawSonarData[i] <= d.u16Signal) continue;
    d.u16Signal = s_au8RawSonarData[i];
    // 26 / 416 is one sixteenth: a peak at sample 1600 gives depth 100, and the last sample, 4095,
    // gives 255.
    d.u16Depth = static_cast<U16>((i * SONAR_TEST_PERIOD_US) / 416);
  }
  U32 sum = 0;
  for (U8 v : s_au8RawNoiseData) sum += v;
  d.u16Noise = static_cast<U8>(sum / SONAR_TEST_NOISE);
  d.bSignalPass = b.s16MinSignalLevel <= d.u16Signal && d.u16Signal <= b.s16MaxSignalLevel;
  d.bDepthPass = b.s16MinDepth <= d.u16Depth && d.u16Depth <= b.s16MaxDepth;
  d.bNoisePass = d.u16Noise <= b.s16NoiseFloor;
  if (d.bSignalPass && d.bDepthPass && d.bNoisePass) {
    timeoutCnt = 0;
    s_eTestResult = PASS;
  } else if (static_cast<U32>(timeoutCnt) * SONAR_TEST_STEP_MS >= s_s32BeamTimeoutms) {
    timeoutCnt = 0;
    s_eTestResult = FAIL;
  }
}

// Takes the limits of one beam from the command and starts the pings; nothing is measured here.
// The fields are beam, frequency, receiver, bandwidth, signal minimum and maximum, depth minimum
// and maximum, noise limit and time-out. They go straight into the record that vClose stores.
void vStartSonarBeamTest(char* p) {
  vStopTimer();
  const U8 beam = static_cast<U8>(sc_ints[1] & 7);
  V3_BEAM_DATA& b = s_testParams.aBeamData[beam];
  b.s16TransmitFrequency = static_cast<S16>(sc_ints[2]);
  b.s16RecieverNumber = static_cast<S16>(sc_ints[3]);
  b.s16Bandwidth = static_cast<S16>(sc_ints[4]);
  b.s16MinSignalLevel = static_cast<S16>(sc_ints[5]);
  b.s16MaxSignalLevel = static_cast<S16>(sc_ints[6]);
  b.s16MinDepth = static_cast<S16>(sc_ints[7]);
  b.s16MaxDepth = static_cast<S16>(sc_ints[8]);
  b.s16NoiseFloor = static_cast<S16>(sc_ints[9]);
  s_CurrentBeam = beam;
  s_s32BeamTimeoutms = static_cast<U32>(sc_ints[10]);
  vCurrent(7);
  s_bReturnPingResults = TRUE;
  // T_INLINETEST_HandleTestSonarBeam judges pings only while the result is PENDING, so a leftover
  // verdict would be reported as this beam's.
  s_eTestResult = PENDING;
  s_sonarCurrentDisplayData.bDepthPass = s_sonarCurrentDisplayData.bSignalPass =
      s_sonarCurrentDisplayData.bNoisePass = FALSE;
  // The first ping comes after 15 ms, the next ones every 985 ms. Without a time-out no repeat
  // period is set. The reply is empty because the result is sent later, from the timer.
  vStartTimer(15, s_s32BeamTimeoutms == 0 ? 0 : SONAR_TEST_STEP_MS);
  p[0] = '\0';
}

// A single ping made at once and answered in the reply, without limits or verdict. The test stays
// current, so the operator can close it with MENU or EXIT.
void vSonarTuning(char* p) {
  const U8 beam = static_cast<U8>(sc_ints[1] & 7);
  V3_BEAM_DATA& b = s_testParams.aBeamData[beam];
  b.s16TransmitFrequency = static_cast<S16>(sc_ints[2]);
  b.s16RecieverNumber = static_cast<S16>(sc_ints[3]);
  b.s16Bandwidth = static_cast<S16>(sc_ints[4]);
  const S32 depth = sc_ints[5], mode = sc_ints[6];
  vCurrent(21);
  s_CurrentBeam = beam;
  s_eTestResult = PENDING;
  bPingForSonarTestData();
  std::string out;
  if (mode >= 100) {
    // (The station's depth may be anything: worked out in 64 bits.)
    const S64 i0 = static_cast<S64>(depth) * 416 / static_cast<S64>(SONAR_TEST_PERIOD_US);
    for (S64 i = i0 - 9; i <= i0 + 9; i++) {
      const int v = i >= 0 && i < SONAR_TEST_SAMPLES ? s_au8RawSonarData[i] : 0;
      out += i == i0 ? ">> " + std::to_string(v) + " << " : std::to_string(v) + ", ";
    }
    out += "\n\r";
  } else {
    U8 peak = 0;
    for (U32 i = SONAR_TEST_NOISE; i < SONAR_TEST_SAMPLES; i++) peak = s_au8RawSonarData[i] > peak ? s_au8RawSonarData[i] : peak;
    out = std::to_string(peak) + "\n\r";
  }
  std::snprintf(p, TEST_FRAME_SIZE, "%s", out.c_str());
}

}  // namespace

// Entry for the station's 't' command and for the user sequence alike. p is the argument on entry
// and the reply on return, and must be a buffer of TEST_FRAME_SIZE bytes. Tests that depend on
// keys or the timer only start here and finish in T_INLINETEST_vHandleKeys or
// T_INLINETEST_vHandleTimer.
BOOLEAN T_INLINETEST_bRunTest(char* p) {
  const S32 test = static_cast<S32>(std::strtol(p, nullptr, 10));
  switch (test) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 21: case 8: case 9: case 10: case 12: case 13: case 14: case 15: case 16:
    case 17: case 18: case 20: case 31: case 32:
      break;
    default:
      // Not run (yet): the whole argument is the answer.
      return TRUE;
  }
  vScanInts(p);
  // Text fields are taken from this copy, since p is written over with the reply.
  const std::string arg(p);
  s_eTestResult = PENDING;
  switch (test) {
    case 1: {
      vStopTimer();
      vCurrent(test);
      {
        L_MUTEX_Hold hold(RES_INLINETEST);
        s_eCurrentKey = FIRST_KEY;
      }
      // Rounded down to tens, so 2575 becomes 2570; a missing or zero field gives 2000 ms. The
      // timer is started without a repeat, as one expiry is enough to report the time-out.
      const S32 t = sc_ints[1] != 0 ? (sc_ints[1] / 10) * 10 : 2000;
      vStartTimer(static_cast<U32>(t), 0);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      p[0] = '\0';
      break;
    }
    case 2:
      vCurrent(test);
      vStopTimer();
      // The key handler accepts MENU once this is above 4. Starting at 0 the operator has to watch
      // five ticks of 500 ms first; starting at 5 MENU works at once.
      s_s32DisplayNextColor = sc_ints[1] != 0 ? 0 : 5;
      vStartTimer(500, 500);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      p[0] = '\0';
      break;
    case 3:
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      p[0] = '\0';
      break;
    case 5:
      vStopTimer();
      vCurrent(test);
      // Counted down once per tick, and MENU is accepted at 0: three ticks, or at once when the
      // field is 0.
      s_s32backlightLevelCount = sc_ints[1] != 0 ? 3 : 0;
      vStartTimer(500, 500);
      if (char* comma = std::strchr(p, ',')) *comma = '\0';  // the reply: the test number
      break;
    case 6:
      vStopTimer();
      vCurrent(test);
      vStartTimer(500, 500);
      if (char* comma = std::strchr(p, ',')) *comma = '\0';
      break;
    case 7:
      vStartSonarBeamTest(p);
      break;
    case 21:
      vSonarTuning(p);
      break;
    case 8:
      // The limits go into the record whether or not the test passes; tests 12 and 15 do the same.
      s_testParams.s16MaxSpeed = static_cast<S16>(sc_ints[1]);
      s_testParams.s16MinSpeed = static_cast<S16>(sc_ints[2]);
      vCurrent(test);
      // The command gives the maximum before the minimum, while the check takes the minimum first.
      // The time-out is field 3; the user sequence leaves it out, which gives a single check.
      s_eTestResult = ePoll(sc_ints[3], [] {
        return H_INLINETEST_eTestSpeed(&s_u32DisplayValue, static_cast<S16>(sc_ints[2]), static_cast<S16>(sc_ints[1]));
      });
      vMeasured(p, test, "Paddle Wheel Test ", s_eTestResult);
      break;
    case 9:
    case 10: {
      vCurrent(test);
      const U16 max = static_cast<U16>(sc_ints[1]), min = static_cast<U16>(sc_ints[2]);
      s_eTestResult = ePoll(sc_ints[3], [test, min, max] {
        return test == 9 ? H_INLINETEST_eTestTransducerWaterTemperatue(&s_u32DisplayValue, min, max)
                         : H_INLINETEST_eTestSpeedWaterTemperatue(&s_u32DisplayValue, min, max);
      });
      // The temperature limits are kept in the record only after a pass, unlike the speed, voltage
      // and GPS limits.
      if (s_eTestResult == PASS && test == 9) {
        s_testParams.s16MaxTransducerTemp = static_cast<S16>(max);
        s_testParams.s16MinTransducerTemp = static_cast<S16>(min);
      } else if (s_eTestResult == PASS) {
        s_testParams.s16MaxPaddleWheelTemp = static_cast<S16>(max);
        s_testParams.s16MinPaddleWheelTemp = static_cast<S16>(min);
      }
      vMeasured(p, test, test == 9 ? "Transducer Water Test " : "Speed Water Test ", s_eTestResult);
      break;
    }
    case 12:
      s_testParams.s16MaxVoltage = static_cast<S16>(sc_ints[1]);
      s_testParams.s16MinVoltage = static_cast<S16>(sc_ints[2]);
      vCurrent(test);
      s_eTestResult = ePoll(sc_ints[3], [] {
        return H_INLINETEST_eBatteryVoltage(&s_u32DisplayValue, static_cast<S16>(sc_ints[1]),
                                            static_cast<S16>(sc_ints[2]));
      });
      vMeasured(p, test, "Battery Test ", s_eTestResult);
      break;
    case 13:
    case 14: {
      vCurrent(test);
      // Two text arguments and a flag that is set when the third begins with '1'. A missing or
      // empty text is handed over as null.
      const std::string f1 = sField(arg.c_str(), 1), f2 = sField(arg.c_str(), 2), both = sField(arg.c_str(), 3);
      s_eTestResult = H_INLINETEST_eCheckNand(f1.empty() ? nullptr : f1.c_str(), f2.empty() ? nullptr : f2.c_str(),
                                              !both.empty() && both[0] == '1');
      const char* title = test == 13 ? "NAND Map Test " : "NAND Simulator Test ";
      const bool bUser = s_eTestControl != PC_DRIVEN_TEST;
      if (s_eTestResult == PASS && bUser) {
        vCurrent(test + 1);
      } else if (s_eTestResult == PASS) {
        vSetPassed(test);
        vCurrent(WAITING_FOR_TEST);
      }
      std::snprintf(p, TEST_FRAME_SIZE, "%s%s\n\r", title,
                    s_eTestResult != PASS ? "Fail " : (bUser ? "" : "Pass "));
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    }
    case 15:
      s_testParams.s16SatelliteNo = static_cast<S16>(sc_ints[1]);
      s_testParams.s16MinCNOvalue = static_cast<S16>(sc_ints[2]);
      s_testParams.s16MaxCNOvalue = static_cast<S16>(sc_ints[3]);
      vCurrent(test);
      // Field order and call order are opposite: the command has satellites, minimum, maximum, and
      // the check takes maximum, minimum, satellites.
      s_eTestResult = H_INLINETEST_eTestGPS(&s_u32DisplayValue, static_cast<S16>(sc_ints[3]),
                                            static_cast<S16>(sc_ints[2]), static_cast<S16>(sc_ints[1]));
      vMeasured(p, test, "GPS Test ", s_eTestResult);
      break;
    case 16:
    case 17: {
      const U32 slot = static_cast<U32>(sc_ints[1]);
      s_u32DisplayValue = slot;
      vCurrent(test);
      s_eTestResult = test == 16 ? H_INLINETEST_eTestMMC(slot) : H_INLINETEST_eTestMMCCardPresent(slot);
      vCardReply(p, test, slot, s_eTestResult);
      break;
    }
    case 18: {
      vCurrent(test);
      // One byte more than bLoopBack can fill, so the text can be terminated even after 14
      // characters without a newline.
      char text[15] = "";
      // Channel 0 is tried only after channel 2 has passed. text holds what came back from the
      // last channel tried, which is what the reply shows.
      const bool bPass = bLoopBack(2, text) && bLoopBack(0, text);
      s_eTestResult = bPass ? PASS : FAIL;
      text[14] = '\0';
      std::snprintf(p, TEST_FRAME_SIZE, "External NMEA Test %s%s\n\r", bPass ? "Pass " : "Fail", text);
      break;
    }
    case 20:
      vEthernet(p, sField(arg.c_str(), 1));
      break;
    case 31:
    case 32:
      vClose(p, test);
      break;
    default:
      break;
  }
  return TRUE;
}

// Hands the record to the NVRAM task and waits up to 5000 ticks for it. After a time-out the task
// may still use both the message and pBlock, so pBlock must outlive the call whatever it returns;
// the callers pass static blocks.
BOOLEAN U_INLINETEST_bWriteSonarData(SONAR_DATA_BLOCK* pBlock) {
  U32 mbox = 0;
  if (pBlock == nullptr || !H_DATABASE_bFetchU32(FCID("TNVR"), &mbox, nullptr, nullptr) || mbox == 0 ||
      mbox > NUM_MAILBOXES)
    return FALSE;
  auto* m = static_cast<MSG_WRITE_SONAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_WRITE_SONAR_DATA)));
  *m = MSG_WRITE_SONAR_DATA{};
  m->Header.Cmd = CMD_ID_WRITE_SONAR_DATA;
  m->pSonarData = pBlock;
  L_SEMA_SetPending(SEMA_TEST_PARAMS);
  if (L_MBOX_SendWaitTicks(static_cast<MBOX>(mbox), m, 3, SEMA_TEST_PARAMS, 5000) != lsSUCCESS) {
    // The block stays with the NVRAM task that has not answered.
    log_me("inline test: the NVRAM task did not store the test parameters");
    return FALSE;
  }
  // Copied out before the message that carries it is freed.
  const BOOLEAN b = m->bSuccess;
  H_MEMORY_vFree(m);
  return b;
}

S32 T_INLINETEST_s32CurrentTest(void) { return s_eCurrentTest; }

// ---- The stored record and its older layouts -------------------------------------------------

namespace {

U32 u32Le(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}
S16 s16Le(const U8* p) { return static_cast<S16>(static_cast<U16>(p[0] | (p[1] << 8))); }
// Reads a stored 32-bit float: the bytes are put together as an integer and its bits copied into a
// float, which avoids alignment trouble. 12.9 becomes 12 and -12.9 becomes -12.
S16 s16Float(const U8* p) {
  const U32 u = u32Le(p);
  float f = 0.0f;
  std::memcpy(&f, &u, sizeof f);
  // Truncated towards zero, within the field's range (NaN is 0).
  if (!(f > -32768.0f)) return f < 0.0f ? -32768 : 0;
  if (f > 32767.0f) return 32767;
  return static_cast<S16>(f);
}

// The fields of a V2 record the current one takes.
struct V2_FIELDS {
  U32 u32Beams = 0;
  U32 au32Freq[8] = {}, au32MinDepth[8] = {}, au32MaxDepth[8] = {}, au32MinPeak[8] = {}, au32MaxPeak[8] = {},
      au32Noise[8] = {};
  // Still the raw bytes of the floats, a minimum and a maximum for each pair; vToCurrent converts
  // them.
  U8 afloats[8][4] = {};
  U8 u8MaxCno = 0, u8MinCno = 0, u8Sats = 0, u8Bandwidth = 0;
};

void vReadV2(const U8* b, V2_FIELDS* v) {
  v->u32Beams = u32Le(b);
  for (int i = 0; i < 8; i++) {
    // Each array holds eight 32-bit values, so the arrays start 32 bytes apart. The frequency of
    // beam 3 is at 8 + 4 + 12 = 24.
    v->au32Freq[i] = u32Le(b + 8 + 4 + 4 * i);
    v->au32MinDepth[i] = u32Le(b + 8 + 36 + 4 * i);
    v->au32MaxDepth[i] = u32Le(b + 8 + 68 + 4 * i);
    v->au32MinPeak[i] = u32Le(b + 8 + 100 + 4 * i);
    v->au32MaxPeak[i] = u32Le(b + 8 + 132 + 4 * i);
    v->au32Noise[i] = u32Le(b + 8 + 164 + 4 * i);
  }
  // speed min/max, water min/max, battery min/max, auxiliary water min/max
  const int at[8] = {396, 400, 404, 408, 420, 424, 464, 468};
  for (int i = 0; i < 8; i++) std::memcpy(v->afloats[i], b + at[i], 4);
  v->u8MaxCno = b[448];
  v->u8MinCno = b[449];
  v->u8Sats = b[450];
  v->u8Bandwidth = b[472];
}

// A V1 record read as V2: its five beams (0 and 1 swapped), its floats.
void vReadV1(const U8* b, V2_FIELDS* v) {
  *v = V2_FIELDS{};
  v->u32Beams = u32Le(b);
  static const int from[5] = {1, 0, 2, 3, 4};
  for (int i = 0; i < 5; i++) {
    const int k = from[i];
    // The arrays hold five values here and start 20 bytes apart. Beams 5 to 7, the auxiliary water
    // pair, the satellite limits and the bandwidth are not filled from a V1 record and stay 0.
    v->au32Freq[i] = u32Le(b + 8 + 4 + 4 * k);
    v->au32MinDepth[i] = u32Le(b + 8 + 24 + 4 * k);
    v->au32MaxDepth[i] = u32Le(b + 8 + 44 + 4 * k);
    v->au32MinPeak[i] = u32Le(b + 8 + 64 + 4 * k);
    v->au32MaxPeak[i] = u32Le(b + 8 + 84 + 4 * k);
    v->au32Noise[i] = u32Le(b + 8 + 104 + 4 * k);
  }
  const int at[6] = {252, 256, 260, 264, 276, 280};  // speed, water, battery pairs
  for (int i = 0; i < 6; i++) std::memcpy(v->afloats[i], b + at[i], 4);
}

void vToCurrent(const V2_FIELDS& v, V3_TEST_PARAMETERS* r) {
  *r = V3_TEST_PARAMETERS{};
  r->u32Version_X10 = 30;
  r->s16MinSpeed = s16Float(v.afloats[0]);
  r->s16MaxSpeed = s16Float(v.afloats[1]);
  r->s16MinTransducerTemp = s16Float(v.afloats[2]);
  r->s16MaxTransducerTemp = s16Float(v.afloats[3]);
  r->s16MinVoltage = s16Float(v.afloats[4]);
  r->s16MaxVoltage = s16Float(v.afloats[5]);
  r->s16MinPaddleWheelTemp = s16Float(v.afloats[6]);
  r->s16MaxPaddleWheelTemp = s16Float(v.afloats[7]);
  r->s16SatelliteNo = v.u8Sats;
  r->s16MaxCNOvalue = v.u8MaxCno;
  r->s16MinCNOvalue = v.u8MinCno;
  r->u8NumberSonarBeams = static_cast<U8>(v.u32Beams);
  // The fields taken from older records hold no slot count, so two slots are assumed.
  r->u8NumberMMC_Slots = 2;
  // Receivers are assigned by beam number, since none is read from the older records either.
  static const S16 receivers[8] = {0, 0, 2, 2, 2, 1, 1, 1};
  for (int i = 0; i < 8; i++) {
    V3_BEAM_DATA& d = r->aBeamData[i];
    d.s16TransmitFrequency = static_cast<S16>(v.au32Freq[i]);
    d.s16RecieverNumber = receivers[i];
    d.s16Bandwidth = v.u8Bandwidth;
    d.s16MinSignalLevel = static_cast<S16>(v.au32MinPeak[i]);
    d.s16MaxSignalLevel = static_cast<S16>(v.au32MaxPeak[i]);
    d.s16MinDepth = static_cast<S16>(v.au32MinDepth[i]);
    d.s16MaxDepth = static_cast<S16>(v.au32MaxDepth[i]);
    d.s16NoiseFloor = static_cast<S16>(v.au32Noise[i]);
  }
}

// Filled by the NVRAM task through a pointer and used again for writing the converted record. It
// is static so that it is still there if the task answers after the wait has ended.
SONAR_DATA_BLOCK SDBSonar;

}  // namespace

void U_INLINETEST_vDecodeRecord(const U8* p, V3_TEST_PARAMETERS* r) {
  *r = V3_TEST_PARAMETERS{};
  r->u32Version_X10 = u32Le(p);
  // Pointers in the order in which U_INLINETEST_vEncodeRecord writes the values; the two lists
  // must be changed together.
  S16* head[11] = {&r->s16MaxSpeed,           &r->s16MinSpeed,  &r->s16MaxTransducerTemp, &r->s16MinTransducerTemp,
                   &r->s16MaxPaddleWheelTemp, &r->s16MinPaddleWheelTemp, &r->s16MaxVoltage, &r->s16MinVoltage,
                   &r->s16SatelliteNo,        &r->s16MinCNOvalue, &r->s16MaxCNOvalue};
  for (int i = 0; i < 11; i++) *head[i] = s16Le(p + 4 + 2 * i);
  r->u8NumberMMC_Slots = p[26];
  r->u8NumberSonarBeams = p[27];
  for (int i = 0; i < 6; i++) r->as16Reserve[i] = s16Le(p + 28 + 2 * i);
  for (int b = 0; b < 8; b++) {
    V3_BEAM_DATA& d = r->aBeamData[b];
    S16* f[14] = {&d.s16TransmitFrequency, &d.s16RecieverNumber, &d.s16Bandwidth,   &d.s16MinSignalLevel,
                  &d.s16MaxSignalLevel,    &d.s16MinDepth,       &d.s16MaxDepth,    &d.s16NoiseFloor,
                  &d.as16Reserve[0],       &d.as16Reserve[1],    &d.as16Reserve[2], &d.as16Reserve[3],
                  &d.as16Reserve[4],       &d.as16Reserve[5]};
    for (int i = 0; i < 14; i++) *f[i] = s16Le(p + 40 + 28 * b + 2 * i);
  }
}

// Gets the stored record into *pRecord and brings an older layout up to date on the way. A null
// pointer is ignored.
void U_INLINETEST_vLoadTestParametersUserTest(V3_TEST_PARAMETERS* pRecord) {
  if (pRecord == nullptr) return;
  U32 mbox = 0;
  const bool bNvram =
      H_DATABASE_bFetchU32(FCID("TNVR"), &mbox, nullptr, nullptr) && mbox != 0 && mbox <= NUM_MAILBOXES;
  if (bNvram) {
    auto* m = static_cast<MSG_READ_SONAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_READ_SONAR_DATA)));
    *m = MSG_READ_SONAR_DATA{};
    m->Header.Cmd = CMD_ID_READ_SONAR_DATA;
    m->pSonarData = &SDBSonar;
    L_SEMA_SetPending(SEMA_TEST_PARAMS);
    if (L_MBOX_SendWaitTicks(static_cast<MBOX>(mbox), m, 3, SEMA_TEST_PARAMS, 5000) == lsSUCCESS)
      H_MEMORY_vFree(m);
    else
      log_me("inline test: the NVRAM task did not read the test parameters");
  }
  const U8* b = reinterpret_cast<const U8*>(&SDBSonar);
  // The version is one little-endian word: 30 for the current layout, 9 or
  // less for the older ones (a V1 or V2 block begins with its beam count).
  if (u32Le(b) > 9) {
    U_INLINETEST_vDecodeRecord(b, pRecord);
    return;
  }
  int last = 0;
  // Tells V1 from V2 by the last byte that is not zero. The V1 fields read here end at 283, while
  // the V2 floats start at 396, so anything beyond 300 means V2.
  for (int i = static_cast<int>(sizeof SDBSonar) - 1; i >= 0; i--)
    if (b[i] != 0) {
      last = i;
      break;
    }
  V2_FIELDS v;
  if (last > 300)
    vReadV2(b, &v);
  else
    vReadV1(b, &v);
  vToCurrent(v, pRecord);
  log_me("inline test: a %s test parameter record converted", last > 300 ? "V2" : "V1");
  // The converted record replaces the old one in the block and in NVRAM, so the next load finds
  // version 30 and skips the conversion.
  U_INLINETEST_vEncodeRecord(*pRecord, reinterpret_cast<U8*>(&SDBSonar));
  if (bNvram) U_INLINETEST_bWriteSonarData(&SDBSonar);
  // Read as the mask of vSetPassed, this marks tests 1, 2, 3, 5 to 10, 12, 15, 16, 18 and 31 as
  // passed, which is the set the user sequence then goes through.
  H_DATABASE_bUpdateEverythingU32(FCID("STTP"), 0x4002CBF7u, 1, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// ---- Key and timer events of the tests -------------------------------------------------------

void T_INLINETEST_vHandleKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr) return;
  const bool bPress = pKey->state == KEY_DOWN;
  const bool bMenu = bPress && pKey->key == 0x4, bExit = bPress && pKey->key == 0x8;
  const bool bStation = s_eTestControl == PC_DRIVEN_TEST;
  const auto pass = [](S32 test) {
    vSetPassed(test);
    s_eCurrentTest = WAITING_FOR_TEST;
    T_INLINETEST_vSendString("Pass");
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  };
  switch (s_eCurrentTest) {
    case 1:
      H_INLINETEST_vHandleKeypadTest(pKey, &s_eCurrentKey, s_strLastKeyAction, s_strPrevKeyAction);
      // The keypad check moves s_eCurrentKey on through the pointer, and going past LAST_KEY means
      // that each key has been seen. Changing the current test also keeps a later expiry of the
      // timer from reporting a time-out.
      if (s_eCurrentKey > LAST_KEY) {
        s_strLastKeyAction[0] = s_strPrevKeyAction[0] = '\0';
        if (bStation) {
          vSetPassed(1);
          s_eCurrentTest = WAITING_FOR_TEST;
          T_INLINETEST_vSendString("Pass");
        } else {
          s_eCurrentTest = 2;
        }
      }
      break;
    case 2:
    case 5:
    case 6: {
      const S32 test = s_eCurrentTest;
      // MENU counts only after the operator has had time to see the colours or the backlight
      // steps; before that it gives the bad click like any other key. The buzzer test needs no
      // such wait.
      const bool bReady = test == 2 ? s_s32DisplayNextColor > 4 : (test == 5 ? s_s32backlightLevelCount <= 0 : true);
      if (bMenu && bReady) {
        if (bStation) {
          pass(test);
        } else {
          s_eCurrentTest = test + 1;
          L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        }
      } else if (bExit) {
        s_eCurrentTest = WAITING_FOR_TEST;
        T_INLINETEST_vSendString("Fail");
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      } else if (bPress) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      }
      break;
    }
    case 21:
      if (bMenu || bExit) {
        s_eCurrentTest = WAITING_FOR_TEST;
        T_INLINETEST_vSendString(bMenu ? "Pass\n\r" : "Fail\n\r");
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      } else if (bPress) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      }
      break;
    case 7:
      if (bMenu && !bStation) {
        // The beam passed: the next beam of the user sequence.
        s_CurrentBeam++;
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        T_INLINETEST_vRunUserTest(7);
      } else if (bPress) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      }
      break;
    default:
      // In the user sequence MENU skips the current test, and the next timer tick runs the one
      // after it. A station's test cannot be skipped from the keypad.
      if (bMenu && bStation) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      } else if (bMenu) {
        s_eCurrentTest++;
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      }
      break;
  }
}

// Called for each tick of the shared timer. What a tick means depends on the current test: a
// time-out for 1, the next colour for 2, a backlight step for 5, a sound for 6 and a ping for 7.
void T_INLINETEST_vHandleTimer(void) {
  switch (s_eCurrentTest) {
    case 1:
      T_INLINETEST_vSendString("Fail--Timeout occured");
      break;
    case 2:
      s_s32DisplayNextColor++;
      break;
    case 5:
      H_INLINETEST_eTestBackLight();
      s_s32backlightLevelCount--;
      break;
    case 6:
      L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
      break;
    case 7:
      T_INLINETEST_HandleTestSonarBeam();
      break;
    default:
      // The user sequence runs its current test again.
      if (s_eTestControl == USER_TEST && s_eCurrentTest != WAITING_FOR_TEST) T_INLINETEST_vRunUserTest(s_eCurrentTest);
      break;
  }
}

// Runs one step of the operator's sequence by writing the same argument text a station would send,
// from the stored limits, and passing it to T_INLINETEST_bRunTest. Tests without a passed bit in
// the mask are stepped over.
void T_INLINETEST_vRunUserTest(S32 s32Test) {
  char testParameters[TEST_FRAME_SIZE] = "";
  s_eTestControl = USER_TEST;
  S32 t = s32Test;
  // Beams and card slots are repeated within one test number. The test is left when the index
  // reaches the count stored in the record.
  if (t == 7 && s_CurrentBeam >= s_testParams.u8NumberSonarBeams) t = 8;
  if (t == 16 && s_CurrentSlot >= s_testParams.u8NumberMMC_Slots) t = 17;
  // The candidate, or the next test above it that passed at the factory.
  while (t >= 1 && t <= 30 && !(s_u32PassedTests & (1u << (t - 1)))) t++;
  // No test is left, so the closing screen is chosen by the overall result in bit 30.
  if (t < 1 || t > 30) t = (s_u32PassedTests & 0x40000000u) ? 31 : 32;
  const V3_TEST_PARAMETERS& r = s_testParams;
  switch (t) {
    case 7: {
      const V3_BEAM_DATA& b = r.aBeamData[s_CurrentBeam < 8 ? s_CurrentBeam : 0];
      // The time-out field is left out and so reads as 0, which starts the beam test without a
      // repeat period.
      std::snprintf(testParameters, sizeof testParameters, "7,%d,%d,%d,%d,%d,%d,%d,%d,%d", s_CurrentBeam,
                    b.s16TransmitFrequency, b.s16RecieverNumber, b.s16Bandwidth, b.s16MinSignalLevel,
                    b.s16MaxSignalLevel, b.s16MinDepth, b.s16MaxDepth, b.s16NoiseFloor);
      break;
    }
    case 8:
      // This tick repeats the current test through the default branch of
      // T_INLINETEST_vHandleTimer. Tests 9, 10, 12, 15 and 16 start no timer of their own, so a
      // running one goes on serving them.
      vStartTimer(500, 500);
      std::snprintf(testParameters, sizeof testParameters, "8,%d,%d", r.s16MaxSpeed, r.s16MinSpeed);
      break;
    case 9:
      // The transducer's own limits (the speed port's belong to test 10).
      std::snprintf(testParameters, sizeof testParameters, "9,%d,%d", r.s16MaxTransducerTemp, r.s16MinTransducerTemp);
      break;
    case 10:
      std::snprintf(testParameters, sizeof testParameters, "10,%d,%d", r.s16MaxPaddleWheelTemp,
                    r.s16MinPaddleWheelTemp);
      break;
    case 12:
      std::snprintf(testParameters, sizeof testParameters, "12,%d,%d", r.s16MaxVoltage, r.s16MinVoltage);
      break;
    case 15:
      std::snprintf(testParameters, sizeof testParameters, "15,%d,%d,%d", r.s16SatelliteNo, r.s16MinCNOvalue,
                    r.s16MaxCNOvalue);
      break;
    case 16:
      std::snprintf(testParameters, sizeof testParameters, "16,%d", s_CurrentSlot);
      break;
    default:
      // Returns before vCurrent, so the current test is left as it was.
      if (t == 17 || (t >= 20 && t <= 30)) return;  // nothing runs
      std::snprintf(testParameters, sizeof testParameters, "%d", static_cast<int>(t));
      break;
  }
  vCurrent(t);
  T_INLINETEST_bRunTest(testParameters);
}

// Sends the text for a result code; s32Position is used by code 5 alone, and other codes send
// nothing. The longest number makes 27 characters, well inside the buffer.
void T_INLINETEST_vMSSTestResults(S32 s32Result, S32 s32Position) {
  char text[40];
  switch (s32Result) {
    case 1:
      T_INLINETEST_vSendString("PASS");
      break;
    case 2:
      T_INLINETEST_vSendString("FAILED - timeout");
      break;
    case 3:
      T_INLINETEST_vSendString("FAILED - not enough parameters");
      break;
    case 4:
      T_INLINETEST_vSendString("FAILED - FAULT or OVERTEMP");
      break;
    case 5:
      std::snprintf(text, sizeof text, "Encoder Count = %d", static_cast<int>(s32Position));
      T_INLINETEST_vSendString(text);
      break;
    default:
      break;
  }
}

// Gives the user sequence its record and mask and starts beams and slots again from 0.
void T_INLINETEST_vSetTestParameters(const V3_TEST_PARAMETERS& r, U32 u32Passed) {
  s_testParams = r;
  s_u32PassedTests = u32Passed;
  s_CurrentSlot = 0;
  s_CurrentBeam = 0;
}

U32 T_INLINETEST_u32TimerStartMs(void) { return s_u32TimerStartMs; }

// Limits the time spent repeating checks. The first check of a polling test is made in any case,
// so 0 leaves exactly that one.
void T_INLINETEST_vTestCapPolls(U32 u32Ms) { s_u64PollCapMs = u32Ms; }

// ---- The test screen -------------------------------------------------------------------------
//
// A factory screen: its prompts and status texts are the station's English
// and are drawn as they stand.

namespace {

// Indexed directly by s_eCurrentKey, so the order must follow TESTING_KEY: press at the even
// places, release at the odd ones.
const char* const s_apcKeyPrompt[32] = {
    "Press VIEW Key.",          "Release VIEW Key.",          "Press MENU Key.",
    "Release MENU Key.",        "Press EXIT Key.",            "Release EXIT Key.",
    "Press Top Soft Key.",      "Release Top Soft Key.",      "Press Center Soft Key.",
    "Release Center Soft Key.", "Press Bottom Soft Key.",     "Release Bottom Soft Key.",
    "Press POWER Key.",         "Release POWER Key.",         "Press GO TO Key.",
    "Release GO TO Key.",       "Press MARK Key.",            "Release MARK Key.",
    "Press INFO Key.",          "Release INFO To Key.",       "Press Zoom Out (-) Key.",
    "Release Zoom Out (-) Key.", "Press Zoom In (+) Key.",    "Release Zoom In (+) Key.",
    "Press Cursor North Key.",  "Release Cursor North Key.",  "Press Cursor South Key.",
    "Release Cursor South Key.", "Press Cursor East Key.",    "Release Cursor East Key.",
    "Press Cursor West Key.",   "Release Cursor West Key.",
};

const char* pcWord(TEST_RESULT e) { return e == PENDING ? "PENDING" : (e == PASS ? "PASS" : "FAIL"); }

void vOutlined(BITMAP* b, const char* text, S32 x, S32 y) {
  POINT at{x, y};
  U_DIALOG_vDrawMessageBlockOutlined(b, text, std_16x17_font_def_ptr, 0, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER,
                                     &at, 790, cTestColor(35), cTestColor(32), cTestColor(130));
}

// The station decides for itself when to go on, so the hint appears only outside a PC-driven run,
// where MENU does skip.
void vHint(BITMAP* b) {
  if (s_eTestControl != PC_DRIVEN_TEST) vOutlined(b, "Press Menu to bypass this test", 5, 0);
}

// "Missing" for no value, else the value and the result word.
std::string sValue(void) {
  if (s_eTestResult == PENDING) return "Missing";
  char v[32];
  std::snprintf(v, sizeof v, "%d--%s", static_cast<int>(s_u32DisplayValue), pcWord(s_eTestResult));
  return v;
}

}  // namespace

void U_INLINETEST_vDrawStatusMessage(BITMAP* pBitmap, const char* pcText) {
  U_DIALOG_vDrawDialog(pBitmap, pcText, std_16x17_font_def_ptr, 0, 790, nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_SCREEN_CENTER);
}

void U_INLINETEST_vDrawKeyMessage(BITMAP* pBitmap, const char* pcPrompt, const char* pcLast, const char* pcPrev) {
  U_INLINETEST_vDrawStatusMessage(pBitmap, pcPrompt);
  POINT at{2, 22};
  // The height of the last key's text places the previous one after it. With no last text the
  // height is 0 and the previous one takes its place. Both pointers must be valid strings, as
  // their first character is read.
  const U32 h = pcLast[0] != '\0' ? U_DIALOG_u32DrawMessageBlock(pBitmap, pcLast, std_16x17_font_def_ptr, 0,
                                                                  JUSTIFICATION_LEFT, JUSTIFICATION_TOP, &at, 800,
                                                                  cTestColor(35), cTestColor(32))
                                  : 0;
  POINT below{2, 22 + static_cast<S32>(h)};
  if (pcPrev[0] != '\0')
    U_DIALOG_u32DrawMessageBlock(pBitmap, pcPrev, std_16x17_font_def_ptr, 0, JUSTIFICATION_LEFT, JUSTIFICATION_TOP,
                                 &below, 800, cTestColor(35), cTestColor(32));
}

void U_INLINETEST_vDrawSonarData(BITMAP* pBitmap, const char* pcText, int nLine) {
  // The box is the text's width plus 8, limited to the bitmap's width less 2.
  const U32 w = G_STRING_u32GetWidth(std_16x17_font_def_ptr, pcText) + 8;
  const U32 max = static_cast<U32>(pBitmap->pixels_wide) - 2;
  POINT at{0, pBitmap->s32ClipTop - 2 - ((nLine - 1) * pBitmap->pixels_high) / 8};
  U_DIALOG_vDrawMessageBlockOutlined(pBitmap, pcText, std_16x17_font_def_ptr, 0, JUSTIFICATION_CENTER,
                                     JUSTIFICATION_TOP, &at, w < max ? w : max, cTestColor(35), cTestColor(32),
                                     cTestColor(32));
}

void T_INLINETEST_vDisplayMMC_TestResults(BITMAP* pBitmap) {
  std::string line = s_u32DisplayValue < 2 ? s_whichSlot[s_u32DisplayValue] : "";
  line += "MMC Test ";
  if (s_eCurrentTest == 16)
    line += s_eTestResult == PENDING ? "-- Card Not Found!" : (s_eTestResult == FAIL ? "-- FAIL!" : "-- PASS!");
  else
    line += s_eTestResult == PENDING ? "-- Card in Unit!" : "-- PASS!";
  vOutlined(pBitmap, line.c_str(), 5, 300);
  vHint(pBitmap);
}

void T_INLINETEST_vDrawTestLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  // Held for the whole drawing, so the test, its key texts and the status text cannot change in
  // the middle of a frame. The key handler waits for it in turn.
  L_MUTEX_Hold hold(RES_INLINETEST);
  const POINT origin{0, 0};
  G_BOX_vDrawFilled(pBitmap, cTestColor(35), &origin, static_cast<U32>(pBitmap->pixels_wide),
                    static_cast<U32>(pBitmap->pixels_high));
  switch (s_eCurrentTest) {
    case 1:
      if (s_eCurrentKey >= FIRST_KEY && s_eCurrentKey <= LAST_KEY)
        U_INLINETEST_vDrawKeyMessage(pBitmap, s_apcKeyPrompt[s_eCurrentKey], s_strLastKeyAction, s_strPrevKeyAction);
      break;
    case 2: {
      static const COLOR colours[4] = {0x001F, 0x07E0, 0xF800, 0x0000};
      // The counter keeps growing with the ticks, so the modulus makes the four colours repeat; a
      // start at 5 shows the second one first.
      G_BOX_vDrawFilled(pBitmap, colours[static_cast<U32>(s_s32DisplayNextColor) % 4], &origin, 800, 600);
      break;
    }
    case 5:
      U_INLINETEST_vDrawStatusMessage(pBitmap, "Testing Back Light ");
      break;
    case 7: {
      const BEAM_ORDER& o = aBeamOrder[s_CurrentBeam & 7];
      const SONAR_DISPLAY_DATA& d = s_sonarCurrentDisplayData;
      char line[100];
      std::snprintf(line, sizeof line, "%s %d %s %s", "Sonar Frequency   ",
                    s_testParams.aBeamData[s_CurrentBeam & 7].s16TransmitFrequency, o.freqString, o.beamDisplayNumber);
      U_INLINETEST_vDrawSonarData(pBitmap, line, 1);
      if (s_eTestControl != PC_DRIVEN_TEST) U_INLINETEST_vDrawSonarData(pBitmap, "Press MENU For Next Beam", 3);
      std::snprintf(line, sizeof line, "Depth   %d%s", d.u16Depth, d.bDepthPass ? "   PASS" : "   FAIL");
      U_INLINETEST_vDrawSonarData(pBitmap, line, 5);
      std::snprintf(line, sizeof line, "Signal   %d%s", d.u16Signal, d.bSignalPass ? "   PASS" : "   FAIL");
      U_INLINETEST_vDrawSonarData(pBitmap, line, 6);
      std::snprintf(line, sizeof line, "Noise   %d%s", d.u16Noise, d.bNoisePass ? "   PASS" : "   FAIL");
      U_INLINETEST_vDrawSonarData(pBitmap, line, 7);
      break;
    }
    case 6:
      U_INLINETEST_vDrawStatusMessage(pBitmap, "Testing Audio Press MENU if Good");
      break;
    case 8:
      U_INLINETEST_vDrawStatusMessage(pBitmap, ("Speed = " + sValue()).c_str());
      vHint(pBitmap);
      break;
    case 9:
    case 10:
      vOutlined(pBitmap,
                ((s_eCurrentTest == 9 ? "Water Temp. from Transducer = " : "Water Temp. from Speed Port = ") +
                 sValue())
                    .c_str(),
                5, 300);
      vHint(pBitmap);
      break;
    case 12:
      U_INLINETEST_vDrawStatusMessage(
          pBitmap, ("Battery Voltage = " + (s_eTestResult == PENDING ? std::string() : sValue())).c_str());
      break;
    case 13:
    case 14:
    case 18:
    case 20:
    case 22: {
      const char* title = s_eCurrentTest == 13   ? "NAND Map Test "
                          : s_eCurrentTest == 14 ? "NAND Simulator Test "
                          : s_eCurrentTest == 18 ? "External NMEA Test "
                          : s_eCurrentTest == 20 ? "Ethernet Test "
                                                 : "Transducer ID Test ";
      U_INLINETEST_vDrawStatusMessage(pBitmap, (std::string(title) + pcWord(s_eTestResult)).c_str());
      break;
    }
    case 15:
      U_INLINETEST_vDrawStatusMessage(pBitmap, ("GPS CNO Average = " + sValue()).c_str());
      break;
    case 16:
    case 17:
      T_INLINETEST_vDisplayMMC_TestResults(pBitmap);
      break;
    case 31:
      U_INLINETEST_vDrawStatusMessage(pBitmap, "Testing Passed");
      break;
    case 32:
      U_INLINETEST_vDrawStatusMessage(pBitmap, "Testing Failed");
      break;
    default:
      U_INLINETEST_vDrawStatusMessage(pBitmap, s_strStartingTest);
      break;
  }
}

// One timer tick of the beam test. While the result is PENDING the ping is judged and shown. The
// tick that reaches the verdict just redraws, and the report goes out on the next one.
void T_INLINETEST_HandleTestSonarBeam(void) {
  bPingForSonarTestData();
  if (s_eTestResult == PENDING) {
    vCheckSonarTestResults();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  if (s_bReturnPingResults) {
    const SONAR_DISPLAY_DATA& d = s_sonarCurrentDisplayData;
    char text[52];
    // The count is still 0 for the first beam reported, so that beam's pass is the one that sets
    // the bit of test 7.
    if (s_eTestResult == PASS && s_eTestControl == PC_DRIVEN_TEST && s_testParams.u8NumberSonarBeams == 0)
      vSetPassed(7);
    std::snprintf(text, sizeof text, "Sonar Test %s,%d,%d,%d\n\r", s_eTestResult == PASS ? "Pass" : "Fail", d.u16Signal,
                  d.u16Depth, d.u16Noise);
    // Counts the beams reported so far. Stored with the record by vClose, the number tells the
    // user sequence how many beams to go through.
    s_testParams.u8NumberSonarBeams++;
    T_INLINETEST_vSendString(text);
    s_bReturnPingResults = FALSE;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}
