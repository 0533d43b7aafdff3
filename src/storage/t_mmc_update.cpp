// Software update from a card. The check runs on the storage task; while a
// question is open the task serves nothing but its own keys (card events and
// other requests wait, screen dumps are refused at once so that the view
// task never waits). An image is offered only when its body is whole: as
// long as its block says and, where the block carries one, of the CRC-32 it
// names; a damaged or cut image gets a note and nothing else. The chosen
// image is checked once more, body and all, and the hand-off file written
// and read back before anything of the unit is changed: a failure leaves
// the settings as they were and says so.
#include "storage/t_mmc_update.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "platform/dd_board.h"
#include "storage/t_mmc.h"
#include "storage/t_mmc_nav.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/model.h"
#include "system/u_shutdown.h"
#include "system/version.h"
#include "ui/t_keyboard.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu_controls.h"

namespace {

// Each table holds one text per language and is indexed with nLang() at the moment of use. The
// "#.###" marks in a text are filled by T_MMC_vFillVersions, in the order the caller lists the
// versions.
const char* const Flash_no_update[NUM_LANGUAGES] = UI_TEXT(Flash_no_update);
const char* const flash_update_long[NUM_LANGUAGES] = UI_TEXT(flash_update_long);
const char* const Abort_Flash_Downgrade[NUM_LANGUAGES] = UI_TEXT(Abort_Flash_Downgrade);
const char* const Abort_Flash_Update[NUM_LANGUAGES] = UI_TEXT(Abort_Flash_Update);
const char* const Updating_Flash[NUM_LANGUAGES] = UI_TEXT(Updating_Flash);
const char* const Update_Complete[NUM_LANGUAGES] = UI_TEXT(Update_Complete);
const char* const Update_Failure[NUM_LANGUAGES] = UI_TEXT(Update_Failure);
const char* const Flash_Handoff_Failed[NUM_LANGUAGES] = UI_TEXT(Flash_Handoff_Failed);
const char* const Flash_Image_Damaged[NUM_LANGUAGES] = UI_TEXT(Flash_Image_Damaged);
const char* const Confirm_[NUM_LANGUAGES] = UI_TEXT(Confirm_);
const char* const Yes[NUM_LANGUAGES] = UI_TEXT(Yes);
const char* const No[NUM_LANGUAGES] = UI_TEXT(No);

// The model table: one row per model number ("SMDL") with the model code an
// image's "model=" names.
struct UPDATE_MODEL {
  U32 u32Number;
  const char* pcCode;
};
// A unit whose number has no row here gets no model code, and T_MMC_vCheckForUpdate then returns
// before it looks at the card.
const UPDATE_MODEL s_aModels[] = {
    {MODEL_CODE_DOMESTIC, "PV413"},
    {MODEL_CODE_INTERNATIONAL, "PV414"},
};

// 64510 is 0xFBFE, that is 0xFFFF less the bits 0x0001 and 0x0400. vEndQuestion unregisters with
// the same mask, so the two calls must keep using one constant.
constexpr U32 KEY_MASK_REFLASH_QUESTION = 64510;  // every key but power (and the unused bit 0x400)
constexpr U32 KEY_MASK_REFLASH_ALL = 0xFFFF;
// Size of the stored message and of every text buffer that feeds it; snprintf cuts a longer text
// to 299 characters.
constexpr S32 MESSAGE_SIZE = 300;
// Upper bound for the line count in the question box. At 15 lines the box wants 24 * 15 + 78 = 438
// pixels of height before it is cut to the bitmap.
constexpr U32 MAX_TEXT_LINES = 15;
// The longest card name handed over (the updater's path text stays short).
constexpr size_t MAX_IMAGE_NAME = 200;

// Drives the whole dialogue: the key handler moves it, vQuestionLoop ends when it changes, and the
// draw functions choose texts and colours by it. Atomic because drawing reads it without taking
// s_textLock.
std::atomic<S32> s_eReflashState{REFLASH_IDLE};
// The value of "CCST" from before the offer; vOffer saves it and vEndQuestion writes it back.
S32 s_eSystemState = 0;
// Version of the image being dealt with. T_MMC_vCheckForUpdate sets it before vOffer, and
// bHandOver demands the same version when it reads the block again.
U32 s_u32NewVersion = 0;
// The message, its wrapped lines and their count (0: wrap again, -1: draw nothing).
std::mutex s_textLock;
char s_cMessage[MESSAGE_SIZE] = "";
LINEOFTEXT s_sTextLines[U_DIALOG_MAX_LINES];
std::atomic<S32> s_numLines{-1};
// Start of the hand-off in milliseconds, the zero point for the colour change of the progress
// screen.
std::atomic<U64> s_u64StartingSinceMs{0};

void vRealShutdown(const FOURCHARID* pList) { U_SHUTDOWN_vShutdown(pList); }
void vRealExit(int nStatus) { lm_exit(__FILE__, __LINE__, nStatus); }
// bHandOver ends the process only through these two pointers, so T_MMC_vSetReflashEnd can put
// others in their place.
T_MMC_REFLASH_END s_end = {vRealShutdown, vRealExit};

int nLang(void) { return (int)nCurrentLanguage(); }

// Text and line count change under one lock, so a draw never wraps half of an old and half of a
// new message. The count 0 makes the next draw of the question box wrap afresh.
void vSetMessage(const char* pcText) {
  std::lock_guard<std::mutex> hold(s_textLock);
  snprintf(s_cMessage, sizeof s_cMessage, "%s", pcText);
  s_numLines = 0;
}

// A name the updater may be given: plain, printable, not hidden, not too long.
bool bHandOverName(const char* pcName) {
  const size_t n = strlen(pcName);
  if (n == 0 || n > MAX_IMAGE_NAME || pcName[0] == '.') return false;
  for (size_t i = 0; i < n; i++) {
    // Taken as unsigned so that bytes from 0x80 up, as in UTF-8 names, pass; as negative chars
    // they would count as smaller than 0x20 and be refused.
    const unsigned char c = (unsigned char)pcName[i];
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

bool bEndsInBin(const char* pcName) {
  const size_t n = strlen(pcName);
  return n >= 3 && strcasecmp(pcName + n - 3, "BIN") == 0;
}

// The description block of an image file (the host path), read without
// following a link or waiting on a special file. FALSE when the file is no
// regular file, holds no more than its block, or cannot be read.
bool bReadBlock(const std::string& host, U8* pu8Block, off_t* pSize) {
  // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW makes it fail on a link in
  // the last part of the path. The type is then tested on the open descriptor, so test and read
  // concern the same file.
  const int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool bOk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > (off_t)REFLASH_BLOCK_SIZE;
  if (bOk) {
    size_t got = 0;
    // pread may deliver less than asked, so the loop goes on from what it has. For a file of 2000
    // bytes it starts at offset 2000 - 512 = 1488; an end of file or an error before 512 bytes
    // makes the result FALSE.
    while (got < REFLASH_BLOCK_SIZE) {
      const ssize_t n = pread(fd, pu8Block + got, REFLASH_BLOCK_SIZE - got,
                              st.st_size - (off_t)REFLASH_BLOCK_SIZE + (off_t)got);
      if (n <= 0) break;
      got += (size_t)n;
    }
    bOk = got == REFLASH_BLOCK_SIZE;
    if (pSize != nullptr) *pSize = st.st_size;
  }
  close(fd);
  return bOk;
}

// A whole number of at most nDigits decimal digits; FALSE for anything else.
bool bDecimal(const char* pcText, size_t nDigits, U64* pu64Value) {
  const size_t n = strlen(pcText);
  if (n == 0 || n > nDigits) return false;
  U64 v = 0;
  for (size_t i = 0; i < n; i++) {
    if (pcText[i] < '0' || pcText[i] > '9') return false;
    v = v * 10 + (U64)(pcText[i] - '0');
  }
  *pu64Value = v;
  return true;
}

// Exactly eight hexadecimal digits, any case.
bool bCrcText(const char* pcText, U32* pu32Crc) {
  if (strlen(pcText) != 8) return false;
  U32 v = 0;
  for (int i = 0; i < 8; i++) {
    const char c = pcText[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | (U32)d;
  }
  *pu32Crc = v;
  return true;
}

// Wording for the log line only; the user sees Flash_Image_Damaged whatever the reason. The
// default branch serves REFLASH_BODY_UNREADABLE.
const char* pcBodyVerdictText(REFLASH_BODY_VERDICT e) {
  switch (e) {
    case REFLASH_BODY_WHOLE: return "whole";
    case REFLASH_BODY_NO_LENGTH: return "its block names no length";
    case REFLASH_BODY_WRONG_LENGTH: return "it is not as long as its block says";
    case REFLASH_BODY_WRONG_CRC: return "its body does not have the CRC-32 its block names";
    default: return "it cannot be read";
  }
}

// Null both when "SMDL" cannot be fetched and when its number has no row in s_aModels; callers
// treat the two alike and go no further.
const char* pcUnitModelCode(void) {
  U32 u32Model = 0;
  if (!H_DATABASE_bFetchU32(FCID("SMDL"), &u32Model, nullptr, nullptr)) return nullptr;
  return T_MMC_pcUpdateModelCode(u32Model);
}

// The pointers to the extra data lie inside the mail, so that data must be freed before the mail
// itself is given back. A new message type that owns heap data needs its own case here, or the
// data leaks when it arrives during a question.
void vDisposeMessage(GENERIC_MESSAGE* pMsg) {
  // Requests that carry heap data of their own give it back with them.
  switch (pMsg->Cmd) {
    case CMD_ID_LOAD_BMP: {
      auto* p = reinterpret_cast<MSG_LOAD_BITMAP*>(pMsg);
      if (p->pFileName != nullptr) H_MEMORY_vFree(p->pFileName);
      p->pFileName = nullptr;
      break;
    }
    case CMD_ID_LOAD_THUMBNAIL:
    case CMD_ID_LOAD_RECORDING: {
      auto* p = reinterpret_cast<MSG_LOAD_THUMBNAIL*>(pMsg);
      if (p->pFilename != nullptr) H_MEMORY_vFree(p->pFilename);
      p->pFilename = nullptr;
      break;
    }
    case CMD_ID_GLIDRA_SCREENSHOT: {
      auto* p = reinterpret_cast<MSG_GLIDRA_SCREENSHOT*>(pMsg);
      if (p->pData != nullptr) H_MEMORY_vFree(p->pData);
      p->pData = nullptr;
      break;
    }
    default:
      break;
  }
  H_MEMORY_vDumpMail(reinterpret_cast<RTXCMSG*>(pMsg));
}

// The storage task's own loop while a question is open.
void vQuestionLoop(REFLASH_STATUS eWhile) {
  // The state is tested again after every message, so the loop stops right after the deciding key
  // and any later mail stays in the mailbox.
  while (s_eReflashState.load() == eWhile) {
    RTXCMSG* p = L_MBOX_Receive(M_MMC);
    // The semaphore is waited on only once the mailbox is found empty, and a wake-up just leads to
    // another look, so a signal without mail does no harm.
    if (p == nullptr) {
      L_SEMA_Wait(SEMA_MBOX_MMC);
      continue;
    }
    auto* pMsg = reinterpret_cast<GENERIC_MESSAGE*>(p);
    switch (pMsg->Cmd) {
      case CMD_ID_KEY_CHANGE: {
        const auto* pKey = reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg);
        // Runs in this same task and may change s_eReflashState, which is what ends the loop. Key
        // releases are ignored.
        if (pKey->state == KEY_DOWN) T_MMC_vHandleKeysReflash(pKey->key, pKey->cursor);
        break;
      }
      case CMD_ID_SCREEN_DUMP:
        T_MMC_vRefuseScreenDump();
        break;
      case CMD_ID_SHUTDOWN:
        s_eReflashState = REFLASH_ABORT;
        T_MMC_vHandleMessage(pMsg);  // the start timer stopped, both slots unmounted
        break;
      default:
        break;
    }
    vDisposeMessage(pMsg);
  }
}

// The text is stored before the state changes and before the layer is registered, so the first
// draw of a question already finds its message. Returns at once; the waiting is done by
// vQuestionLoop.
void vShowQuestion(const char* pcText, REFLASH_STATUS eState) {
  vSetMessage(pcText);
  s_eReflashState = eState;
  U_VIEW_bRegisterLayer(T_MMC_vDrawConfirmMessage, MMC_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vEndQuestion(void) {
  // Stops T_MMC_vDrawConfirmMessage at its first test, even if a draw comes in before the layer is
  // gone.
  s_numLines = -1;
  U_VIEW_bUnRegisterLayer(MMC_MESSAGE_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_MMC, KEY_MASK_REFLASH_QUESTION);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), s_eSystemState, P_NORMAL);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // messages left behind for the task's own loop
  L_SEMA_Signal(SEMA_MBOX_MMC);
}

// The user chose the update: the image checked again, the hand-off file
// written, then the unit made ready for the updater and ended. FALSE (a
// note shown, nothing changed) when the image or the file fails.
bool bHandOver(U32 u32Slot, const std::string& boardPath, const std::string& host, off_t size) {
  U8 block[REFLASH_BLOCK_SIZE];
  off_t nowSize = 0;
  U32 u32Version = 0;
  const char* pcModel = pcUnitModelCode();
  // The card may have been swapped or rewritten while the questions stood open, so size, model,
  // version and body must all match what was offered. The order matters: nowSize and block hold
  // something only after bReadBlock succeeds, and the full read of the body comes last because it
  // takes longest.
  if (!bReadBlock(host, block, &nowSize) || nowSize != size || pcModel == nullptr ||
      T_MMC_eJudgeDescriptionBlock(block, sizeof block, pcModel, T_MMC_u32RunningVersion(), &u32Version) !=
          REFLASH_IMAGE_NEW_VERSION ||
      u32Version != s_u32NewVersion ||
      T_MMC_eCheckImageBody(host.c_str(), block, sizeof block, (U64)size) != REFLASH_BODY_WHOLE) {
    log_me("update: %s changed since it was offered, not handed over", boardPath.c_str());
    T_MMC_pNavigation()->pfnNote(Flash_Handoff_Failed[nLang()]);
    return false;
  }
  // The file gets the board path, which the updater opens; the host path serves only for reading
  // here. This is the last step that can still refuse the update.
  if (!T_MMC_bWriteHandoffFile(REFLASH_HANDOFF_FILE, boardPath.c_str())) {
    T_MMC_pNavigation()->pfnNote(Flash_Handoff_Failed[nLang()]);
    return false;
  }
  log_me("update: %s handed over (version %u)", boardPath.c_str(), (unsigned)s_u32NewVersion);
  H_DATABASE_bUpdateValueBoolean(FCID("SSRD"), TRUE, P_NORMAL);
  T_KEYBOARD_vRestoreFactoryDefaults();
  // Must be set before the progress layer is registered, as that screen draws nothing in the
  // states of the question. The start time and the text follow for the same reason.
  s_eReflashState = REFLASH_STARTING;
  s_u64StartingSinceMs = L_CLOCK_qwGetTimeInMillis();
  {
    char text[MESSAGE_SIZE];
    T_MMC_vFillVersions(Updating_Flash[nLang()], &s_u32NewVersion, 1, text, sizeof text);
    vSetMessage(text);
  }
  U_KEYBOARD_bRegisterKeys(M_MMC, KEY_MASK_REFLASH_ALL, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_REFLASH);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CMMC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  U_VIEW_bRegisterLayer(T_MMC_vDrawReflashProgressScreen, MMC_FULL_SCREEN, USED_BY_NONE, 0, FCID("CMMC"), TRUE,
                        nullptr, nullptr, nullptr);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), MMC_FULL_SCREEN, P_NORMAL);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // The two pauses let the progress screen be drawn, and drawn once more, before the shutdown
  // begins.
  L_CLOCK_Sleep(100);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  L_CLOCK_Sleep(1000);
  // The list is passed without a count, so the closing 0 marks its end and must stay last.
  static const FOURCHARID noKillList[] = {FCID("TMMC"), FCID("TVUE"), FCID("TDSP"), 0};
  s_end.pfnShutdown(noKillList);
  log_me("update: ending for the updater, status %d", REFLASH_EXIT_BASE + (int)u32Slot);
  // The status tells the updater which slot to use: slot 0 ends with 20, slot 1 with 21. The
  // return below is reached only when a replaced exit function comes back.
  s_end.pfnExit(REFLASH_EXIT_BASE + (int)u32Slot);
  return true;
}

// One image offered to the user; returns when the process goes on
// (declined, aborted, or a hand-off that failed).
void vOffer(U32 u32Slot, const std::string& boardPath, const std::string& host, off_t size, U32 u32Running) {
  // The old state must be fetched before the next line overwrites it, because vEndQuestion
  // restores from s_eSystemState.
  H_DATABASE_bFetchS32(FCID("CCST"), &s_eSystemState, nullptr, nullptr);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_UPDATING_CODE, P_NORMAL);
  U_KEYBOARD_bRegisterKeys(M_MMC, KEY_MASK_REFLASH_QUESTION, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_REFLASH);
  char text[MESSAGE_SIZE];
  // The order follows the marks in the text: the first "#.###" becomes the running version, the
  // second the offered one.
  const U32 first[2] = {u32Running, s_u32NewVersion};
  T_MMC_vFillVersions(flash_update_long[nLang()], first, 2, text, sizeof text);
  log_me("update: %s offers version %u over %u", boardPath.c_str(), (unsigned)s_u32NewVersion, (unsigned)u32Running);
  vShowQuestion(text, REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE);
  vQuestionLoop(REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE);
  // Only a "yes" to the first question leaves this state behind; after an abort the second
  // question is skipped and the end is the same as for a refusal there.
  if (s_eReflashState.load() == REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE) {
    // The second question asks whether to abort. Going back to an older version has its own text
    // with both versions; otherwise only the new version is named.
    if (s_u32NewVersion < u32Running)
      T_MMC_vFillVersions(Abort_Flash_Downgrade[nLang()], first, 2, text, sizeof text);
    else
      T_MMC_vFillVersions(Abort_Flash_Update[nLang()], &s_u32NewVersion, 1, text, sizeof text);
    vShowQuestion(text, REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE);
    vQuestionLoop(REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE);
  }
  // Read once here, before the clean-up, so that the question is taken down in either case and the
  // choice acted on afterwards.
  const bool bProceed = s_eReflashState.load() == REFLASH_PROCEED;
  vEndQuestion();
  if (bProceed) {
    // The result is not needed: a return of either value means that the process is still running,
    // and the steps after it are the same.
    bHandOver(u32Slot, boardPath, host, size);
    // the hand-off failed (or a test's exit returned): the unit runs on
    H_DATABASE_bUpdateValueS32(FCID("CCST"), s_eSystemState, P_NORMAL);
  } else {
    log_me("update: %s declined", boardPath.c_str());
  }
  // Leaves the state ready for the next image on the card, which T_MMC_vCheckForUpdate may offer
  // straight away.
  s_eReflashState = REFLASH_IDLE;
}

}  // namespace

// Walks the zero-ended texts one by one. In "model=PV413", zero, "version=7790", zero, zero, the
// key "version" fails on the first text, matches the second and gives "7790"; the empty text then
// ends the walk. A text with an empty value is passed over and the search goes on.
BOOLEAN T_MMC_bFindDescriptionValue(const U8* pu8Block, size_t nSize, const char* pcKey, char* pcOut) {
  if (pu8Block == nullptr || pcKey == nullptr || pcOut == nullptr) return FALSE;
  const size_t nKey = strlen(pcKey);
  size_t at = 0;
  while (at < nSize && pu8Block[at] != 0) {
    size_t end = at;
    while (end < nSize && pu8Block[end] != 0) end++;
    const char* pcText = reinterpret_cast<const char*>(pu8Block + at);
    const size_t n = end - at;
    // n > nKey keeps the comparison and the look at '=' inside the text, also for a last text that
    // runs to the end of the block without a zero. The '=' test stops "model" from matching a
    // longer key that begins with it.
    if (n > nKey && memcmp(pcText, pcKey, nKey) == 0 && pcText[nKey] == '=') {
      // as "%63s" reads it: blanks skipped, then up to the next blank
      size_t v = nKey + 1;
      while (v < n && (pcText[v] == ' ' || (pcText[v] >= '\t' && pcText[v] <= '\r'))) v++;
      size_t k = 0;
      while (v < n && k < REFLASH_VALUE_CHARS && !(pcText[v] == ' ' || (pcText[v] >= '\t' && pcText[v] <= '\r')))
        pcOut[k++] = pcText[v++];
      pcOut[k] = '\0';
      if (k > 0) return TRUE;
    }
    // Steps over the closing zero. After a text that fills the block this lies past nSize, and the
    // loop condition ends the walk.
    at = end + 1;
  }
  return FALSE;
}

const char* T_MMC_pcUpdateModelCode(U32 u32ModelNumber) {
  for (const UPDATE_MODEL& m : s_aModels)
    if (m.u32Number == u32ModelNumber) return m.pcCode;
  return nullptr;
}

// At most six whole and three fraction digits are read, so the largest result is 999999999 and
// fits a U32. Further fraction digits are dropped: "7.7905" gives 7790.
U32 T_MMC_u32VersionOfText(const char* pcText) {
  if (pcText == nullptr) return 0;
  U32 u32Whole = 0, u32Frac = 0;
  int nWhole = 0, nFrac = 0;
  const char* p = pcText;
  while (*p >= '0' && *p <= '9' && nWhole < 6) u32Whole = u32Whole * 10 + (U32)(*p++ - '0'), nWhole++;
  if (nWhole == 0) return 0;
  if (*p == '.') {
    p++;
    while (*p >= '0' && *p <= '9' && nFrac < 3) u32Frac = u32Frac * 10 + (U32)(*p++ - '0'), nFrac++;
  }
  // Pads the fraction to thousandths: for "1.25" the 25 becomes 250 and the result is 1250.
  // Without it "1.25" would read as 1025.
  for (; nFrac < 3; nFrac++) u32Frac *= 10;
  return u32Whole * 1000 + u32Frac;
}

U32 T_MMC_u32RunningVersion(void) {
  const VERSION_INFO* p = VERSION_pversion_infoGetCurrentVersion();
  // The version field is copied with a zero added, so the parser stops even if the field is filled
  // to its last byte.
  char text[sizeof p->version + 1];
  memcpy(text, p->version, sizeof p->version);
  text[sizeof p->version] = '\0';
  return T_MMC_u32VersionOfText(text);
}

// The model is judged first, so an image for another model reports version 0 whatever its block
// says. A lower version than the running one also counts as REFLASH_IMAGE_NEW_VERSION; vOffer
// tells the two apart by its second question.
REFLASH_IMAGE_VERDICT T_MMC_eJudgeDescriptionBlock(const U8* pu8Block, size_t nSize, const char* pcModelCode,
                                                   U32 u32Running, U32* pu32Version) {
  if (pu32Version != nullptr) *pu32Version = 0;
  char value[REFLASH_VALUE_CHARS + 1];
  if (pcModelCode == nullptr || !T_MMC_bFindDescriptionValue(pu8Block, nSize, "model", value) ||
      (strcmp(value, pcModelCode) != 0 && strcmp(value, "all") != 0))
    return REFLASH_IMAGE_OTHER_MODEL;
  if (!T_MMC_bFindDescriptionValue(pu8Block, nSize, "version", value)) return REFLASH_IMAGE_NO_VERSION;
  // a decimal whole number, as "%u" reads it; more than nine digits is none
  U32 u32Version = 0;
  size_t i = 0;
  // Reading stops at the first character that is no digit, so "7790b" gives 7790. A tenth digit is
  // refused, which keeps the number inside a U32.
  for (; value[i] >= '0' && value[i] <= '9'; i++) {
    if (i == 9) return REFLASH_IMAGE_NO_VERSION;
    u32Version = u32Version * 10 + (U32)(value[i] - '0');
  }
  if (u32Version == 0) return REFLASH_IMAGE_NO_VERSION;
  if (pu32Version != nullptr) *pu32Version = u32Version;
  return u32Version == u32Running ? REFLASH_IMAGE_SAME_VERSION : REFLASH_IMAGE_NEW_VERSION;
}

// The cheap tests come first: the length is settled from the block and the given size, and the
// file is opened only when there is a CRC-32 to compare.
REFLASH_BODY_VERDICT T_MMC_eCheckImageBody(const char* pcHostPath, const U8* pu8Block, size_t nBlock,
                                           U64 u64FileSize) {
  char value[REFLASH_VALUE_CHARS + 1];
  U64 u64Length = 0;
  if (pu8Block == nullptr || !T_MMC_bFindDescriptionValue(pu8Block, nBlock, "length", value) ||
      !bDecimal(value, 12, &u64Length))
    return REFLASH_BODY_NO_LENGTH;
  // The first test guards the subtraction, which would wrap round for a file shorter than a block.
  // A file of 1000512 bytes must name the length 1000000; an empty body is refused.
  if (u64FileSize < REFLASH_BLOCK_SIZE || u64Length != u64FileSize - REFLASH_BLOCK_SIZE || u64Length == 0)
    return REFLASH_BODY_WRONG_LENGTH;
  if (!T_MMC_bFindDescriptionValue(pu8Block, nBlock, "crc32", value)) return REFLASH_BODY_WHOLE;
  U32 u32Want = 0;
  // A "crc32" value that is not eight hex digits counts as a wrong one, not as a missing one, so
  // such an image is not offered.
  if (!bCrcText(value, &u32Want)) return REFLASH_BODY_WRONG_CRC;
  const int fd = pcHostPath != nullptr ? open(pcHostPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) return REFLASH_BODY_UNREADABLE;
  struct stat st;
  // The file is opened anew by its path, so it must still be a regular file of the size the length
  // was judged by.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (U64)st.st_size != u64FileSize) {
    close(fd);
    return REFLASH_BODY_WRONG_LENGTH;
  }
  // Static to keep 64 KiB off the task's stack; the function must therefore not run in two tasks
  // at once.
  static U8 s_au8Chunk[65536];
  uLong crc = crc32(0L, Z_NULL, 0);
  U64 done = 0;
  // Covers exactly the bytes before the description block. Short reads are carried on from the new
  // offset; an early end or an error leaves done below the length and is reported as unreadable,
  // not as a wrong CRC-32.
  while (done < u64Length) {
    const size_t want = (size_t)std::min<U64>(sizeof s_au8Chunk, u64Length - done);
    const ssize_t n = pread(fd, s_au8Chunk, want, (off_t)done);
    if (n <= 0) break;
    crc = crc32(crc, s_au8Chunk, (uInt)n);
    done += (U64)n;
  }
  close(fd);
  if (done != u64Length) return REFLASH_BODY_UNREADABLE;
  return (U32)crc == u32Want ? REFLASH_BODY_WHOLE : REFLASH_BODY_WRONG_CRC;
}

// 7790 is written as "7.790" and 12005 as "12.005". Marks left over when the list runs out stay in
// the text as they are, a null template gives an empty text, and a result too long for pcOut is
// cut.
void T_MMC_vFillVersions(const char* pcTemplate, const U32* pu32Versions, size_t nVersions, char* pcOut,
                         size_t nOutSize) {
  if (pcOut == nullptr || nOutSize == 0) return;
  std::string out;
  size_t next = 0;
  for (const char* p = pcTemplate != nullptr ? pcTemplate : ""; *p != '\0';) {
    if (next < nVersions && strncmp(p, "#.###", 5) == 0) {
      char v[24];
      snprintf(v, sizeof v, "%1u.%03u", (unsigned)(pu32Versions[next] / 1000), (unsigned)(pu32Versions[next] % 1000));
      out += v;
      next++;
      p += 5;
      continue;
    }
    out += *p++;
  }
  snprintf(pcOut, nOutSize, "%s", out.c_str());
}

// Each step runs only if those before it succeeded, and a failure after the file was made ends in
// its removal, so the updater never finds a half-written path.
BOOLEAN T_MMC_bWriteHandoffFile(const char* pcHandoff, const char* pcImage) {
  const std::string host = DD_BOARD_sPath(pcHandoff);
  if (host.empty() || pcImage == nullptr) return FALSE;
  // A file that does not exist is the normal case and no failure.
  if (unlink(host.c_str()) != 0 && errno != ENOENT) {
    log_me("update: stale %s cannot be removed: %s", pcHandoff, strerror(errno));
    return FALSE;
  }
  // O_EXCL makes the call fail if something has appeared under the name since the unlink, instead
  // of writing into it.
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    log_me("update: %s cannot be created: %s", pcHandoff, strerror(errno));
    return FALSE;
  }
  // On success the stream owns the descriptor and fclose closes both; only when fdopen fails must
  // it be closed by hand.
  FILE* f = fdopen(fd, "w");
  if (f == nullptr) {
    close(fd);
    unlink(host.c_str());
    return FALSE;
  }
  bool bOk = true;
  if (fprintf(f, "%s", pcImage) < 0) {
    log_me("fprintf failed: %s", strerror(errno));
    bOk = false;
  }
  if (bOk && fflush(f) != 0) {
    log_me("fflush failed: %s", strerror(errno));
    bOk = false;
  }
  // fsync passes on only what the kernel already has, so the fflush of the stream's own buffer has
  // to come first.
  if (bOk && fsync(fileno(f)) != 0) {
    log_me("fsync failed: %s", strerror(errno));
    bOk = false;
  }
  // Called even after an earlier failure, to release the stream; its own error is logged only when
  // it is the first.
  if (fclose(f) != 0 && bOk) {
    log_me("fclose failed: %s", strerror(errno));
    bOk = false;
  }
  if (bOk) {
    // read back: the updater must find exactly the path
    char back[MAX_IMAGE_NAME + 64] = "";
    // The buffer takes up to 263 bytes, enough for "/mnt/mmc0/" and a name of 200. Asking for more
    // than the path's length lets surplus content show up as a wrong count; a failed read gives
    // -1, which matches no length, so memcmp is not reached.
    const int rfd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ssize_t n = rfd >= 0 ? read(rfd, back, sizeof back - 1) : -1;
    if (rfd >= 0) close(rfd);
    bOk = n == (ssize_t)strlen(pcImage) && memcmp(back, pcImage, (size_t)n) == 0;
    if (!bOk) log_me("update: %s does not read back as written", pcHandoff);
  }
  if (!bOk) unlink(host.c_str());
  return bOk ? TRUE : FALSE;
}

void T_MMC_vCheckForUpdate(U32 u32Slot) {
  // The slot becomes one digit of the mount path and part of the exit status, so only 0 and 1 are
  // accepted.
  if (u32Slot > 1) return;
  const char* pcModel = pcUnitModelCode();
  if (pcModel == nullptr) return;
  const std::string mount = std::string("/mnt/mmc") + (char)('0' + u32Slot);
  const std::string root = DD_BOARD_sPath(mount.c_str());
  std::vector<std::string> names;
  // The names are gathered and the directory closed before any image is examined, so it is not
  // held open while a question waits for the user. A directory that cannot be opened simply gives
  // no names.
  if (DIR* d = opendir(root.c_str())) {
    while (struct dirent* e = readdir(d)) {
      if (!bEndsInBin(e->d_name)) continue;
      if (!bHandOverName(e->d_name)) {
        log_me("update: card %u: %.40s is not looked at (name)", (unsigned)u32Slot, e->d_name);
        continue;
      }
      names.push_back(e->d_name);
    }
    closedir(d);
  }
  // readdir promises no order; sorting by byte value makes the images come up in the same order
  // each time.
  std::sort(names.begin(), names.end());
  const U32 u32Running = T_MMC_u32RunningVersion();
  for (const std::string& name : names) {
    const std::string host = root + "/" + name;
    U8 block[REFLASH_BLOCK_SIZE];
    off_t size = 0;
    if (!bReadBlock(host, block, &size)) continue;
    U32 u32Version = 0;
    const REFLASH_IMAGE_VERDICT e = T_MMC_eJudgeDescriptionBlock(block, sizeof block, pcModel, u32Running, &u32Version);
    // Images for other models or without a usable version are passed over with neither note nor
    // log line.
    if (e == REFLASH_IMAGE_OTHER_MODEL || e == REFLASH_IMAGE_NO_VERSION) continue;
    // Only an image that would be offered has its body read; for the running version the block
    // alone is enough.
    if (e == REFLASH_IMAGE_NEW_VERSION) {
      // A damaged or cut image is never offered: answering its questions
      // would restore the factory defaults for nothing.
      const REFLASH_BODY_VERDICT eBody = T_MMC_eCheckImageBody(host.c_str(), block, sizeof block, (U64)size);
      if (eBody != REFLASH_BODY_WHOLE) {
        char text[MESSAGE_SIZE];
        T_MMC_vFillVersions(Flash_Image_Damaged[nLang()], &u32Version, 1, text, sizeof text);
        log_me("update: %s/%s (version %u) refused: %s", mount.c_str(), name.c_str(), (unsigned)u32Version,
               pcBodyVerdictText(eBody));
        T_MMC_pNavigation()->pfnNote(text);
        continue;
      }
    }
    // Must come before vOffer, which puts this version into its texts and has the hand-off check
    // against it.
    s_u32NewVersion = u32Version;
    if (e == REFLASH_IMAGE_SAME_VERSION) {
      char text[MESSAGE_SIZE];
      const U32 both[2] = {u32Running, u32Version};
      T_MMC_vFillVersions(Flash_no_update[nLang()], both, 2, text, sizeof text);
      log_me("update: %s/%s is the running version", mount.c_str(), name.c_str());
      T_MMC_pNavigation()->pfnNote(text);
      continue;
    }
    // The board path is for the updater and the log, the host path for reading. When the user
    // declines, the loop goes on, so a second fitting image on the card is offered next.
    vOffer(u32Slot, mount + "/" + name, host, size, u32Running);
  }
}

// The side that goes on changes between the questions. East means "yes" to the first and moves to
// the second; there East confirms the abort and West, "no", proceeds. East then West therefore
// starts the update, while East pressed twice aborts it. Exit aborts at either question.
void T_MMC_vHandleKeysReflash(U32 u32Key, CURSOR_POSITION eCursor) {
  const S32 e = s_eReflashState.load();
  S32 next = -1;
  if (e == REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE || e == REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE) {
    const bool bFirst = e == REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE;
    if (u32Key == KEY_MASK_EXIT)
      next = REFLASH_ABORT;
    else if (u32Key == KEY_MASK_CURSOR && eCursor == CURSOR_EAST)
      next = bFirst ? REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE : REFLASH_ABORT;
    else if (u32Key == KEY_MASK_CURSOR && eCursor == CURSOR_WEST)
      next = bFirst ? REFLASH_ABORT : REFLASH_PROCEED;
  }
  // No state is negative, so -1 safely stands for "nothing chosen": the key gets the bad click and
  // the question stays open. This also covers keys that arrive in any other state.
  if (next < 0) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  s_eReflashState = next;
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

REFLASH_STATUS T_MMC_eReflashState(void) { return (REFLASH_STATUS)s_eReflashState.load(); }
void T_MMC_vSetReflashState(REFLASH_STATUS eState) { s_eReflashState = eState; }

// Takes no lock itself. The progress screen calls it while holding s_textLock, and as std::mutex
// is not recursive, locking here would hang that call.
const char* T_MMC_pcReflashMessage(void) {
  switch (s_eReflashState.load()) {
    case REFLASH_COMPLETING:
      return Update_Complete[nLang()];
    case REFLASH_MMC_READ_FAILURE:
      return Update_Failure[nLang()];
    default:
      return s_cMessage;
  }
}

// Each pointer falls back to the real function on its own, so a caller may replace just one of the
// two.
void T_MMC_vSetReflashEnd(const T_MMC_REFLASH_END* pEnd) {
  s_end.pfnShutdown = pEnd != nullptr && pEnd->pfnShutdown != nullptr ? pEnd->pfnShutdown : vRealShutdown;
  s_end.pfnExit = pEnd != nullptr && pEnd->pfnExit != nullptr ? pEnd->pfnExit : vRealExit;
}

void T_MMC_vDrawConfirmMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr || s_numLines.load() == -1) return;
  // Held for the whole draw, since the stored message and its wrapped lines must not change
  // between measuring and drawing.
  std::lock_guard<std::mutex> hold(s_textLock);
  const FONT_DEF* pFont = std_16x17_font_def_ptr;
  if (s_numLines.load() == 0) {
    const S32 width = std::max<S32>(pBitmap->pixels_wide - 28, 1);
    const U16 n = U_DIALOG_u16ExtractTextIntoLines(s_cMessage, s_sTextLines, pFont, (U16)std::min<S32>(width, 0xFFFF));
    // At least 1, because a count of 0 would mean "wrap again" and repeat the work on every draw.
    s_numLines = std::clamp<S32>(n, 1, (S32)MAX_TEXT_LINES);
  }
  const S32 nLines = s_numLines.load();
  const COLOR* table = gCOLOR_pcolColorTable;
  const int lang = nLang();
  const bool bSecond = s_eReflashState.load() == REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE;
  U32 widest = 0;
  for (S32 i = 0; i < nLines; i++) widest = std::max<U32>(widest, s_sTextLines[i].u16WidthOfLine);
  const U32 icon = G_ICON_u32GetWidth(&confirm_icon);
  const U32 title = G_STRING_u32GetWidth(pFont, Confirm_[lang]);
  // Wide enough for the longest line with 10 pixels on each side, or for the title with room for
  // an icon on both sides so that it stays centred. With a widest line of 200, a title of 80 and
  // an icon of 20 this is max(220, 136) = 220, cut to the bitmap.
  const U32 w = std::min<U32>(std::max<U32>(widest + 20, title + 2 * icon + 16), (U32)pBitmap->pixels_wide);
  // Three lines give 24 * 3 + 78 = 150. The last line then sits at y + 42 for any number of lines,
  // clear of the choices at the foot, as long as the height is not cut.
  const U32 h = std::min<U32>(24 * (U32)nLines + 78, (U32)pBitmap->pixels_high);
  const S32 x = (pBitmap->pixels_wide - (S32)w) / 2;
  const S32 y = (pBitmap->pixels_high - (S32)h) / 2;
  POINT at{x, y};
  G_BOX_vDrawRounded(pBitmap, table[67], &at, w, h, 5);
  at = POINT{x + 1, y + 1};
  G_BOX_vDrawRounded(pBitmap, table[67], &at, w - 2, h - 2, 3);
  at = POINT{x + 2, y + 2};
  // The second question gets another background colour, which sets it apart from the first
  // although both share the same layout.
  G_BOX_vDrawRoundedFilled(pBitmap, table[bSecond ? 36 : 71], &at, w - 4, h - 4, 3);
  // As every question of the unit is laid out (rows count up from the
  // bottom): the title on top, under it the text, the choices at the foot.
  const S32 top = y + (S32)h;
  POINT rule{x + 2, top - 36};
  G_BOX_vDrawFilled(pBitmap, table[67], &rule, w - 4, 1);
  const S32 titleX = x + ((S32)w - (S32)title) / 2;
  POINT t{titleX, top - 28};
  G_STRING_vPut(pBitmap, table[68], &t, pFont, Confirm_[lang]);
  POINT i{titleX - 6 - (S32)icon, top - 29};
  G_ICON_vPut(pBitmap, &confirm_icon, &i);
  for (S32 n = 0; n < nLines; n++) {
    char line[256];
    const size_t len = std::min<size_t>(s_sTextLines[n].u8NumberOfCharsInLine, sizeof line - 1);
    // A wrapped line is a start and a length without a closing zero, so it is copied and closed
    // before it can be drawn; it is cut at 255 characters.
    memcpy(line, s_sTextLines[n].pcStartOfText, len);
    line[len] = '\0';
    POINT l{x + 10, top - 36 - 24 - 24 * n};
    G_STRING_vPut(pBitmap, table[68], &l, pFont, line);
  }
  // "No" on the left and "Yes" on the right must agree with CURSOR_WEST and CURSOR_EAST in
  // T_MMC_vHandleKeysReflash.
  U_MENU_vDrawArrowLeft(pBitmap, POINT{x + 23, y + 5}, 26, table[68]);
  POINT no{x + 31, y + 9};
  G_STRING_vPut(pBitmap, table[68], &no, pFont, No[lang]);
  U_MENU_vDrawArrowRight(pBitmap, POINT{x + (S32)w - 24, y + 5}, 26, table[68]);
  POINT yes{x + (S32)w - 28 - (S32)G_STRING_u32GetWidth(pFont, Yes[lang]), y + 9};
  G_STRING_vPut(pBitmap, table[68], &yes, pFont, Yes[lang]);
}

void T_MMC_vDrawReflashProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  S32 colour = -1;
  switch (s_eReflashState.load()) {
    case REFLASH_STARTING:
      // Changes colour every five seconds to show that the unit is alive: 7000 ms after the start
      // 7000 / 5000 is 1, giving 37; at 12000 ms it is 2, giving 36 again.
      colour = ((L_CLOCK_qwGetTimeInMillis() - s_u64StartingSinceMs.load()) / 5000) % 2 == 0 ? 36 : 37;
      break;
    case REFLASH_COMPLETING:
      colour = 39;
      break;
    case REFLASH_MMC_READ_FAILURE:
      colour = 38;
      break;
    default:
      return;
  }
  POINT at{0, 0};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[colour], &at, (U32)pBitmap->pixels_wide,
                    (U32)pBitmap->pixels_high);
  char text[MESSAGE_SIZE];
  {
    // The text is copied under the lock and drawn after it is released, so vSetMessage need not
    // wait for the drawing.
    std::lock_guard<std::mutex> hold(s_textLock);
    snprintf(text, sizeof text, "%s", T_MMC_pcReflashMessage());
  }
  U_DIALOG_vDrawDialog(pBitmap, text, std_16x17_font_def_ptr, 2, (U16)(pBitmap->pixels_wide * 2 / 3), nullptr,
                       nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}
