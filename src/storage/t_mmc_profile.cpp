// The profile file of a card and the unit's personalization lines. Runs on
// the storage task's thread; the personalization block is read and written
// by the NVRAM task (a request with an acknowledge wait on SEMA_MMC_MISC).
// A card's file is read bounded (512 bytes, each value to its field's size)
// and written under a temporary name that takes the file's name when whole.
#include "storage/t_mmc_profile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/datadict.h"
#include "common/nvr_msg.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "platform/dd_board.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/u_keyboard.h"

namespace {

// The position of a code here is its index into u32IdVals, and T_MMC_vCheckProfile picks values by
// such indices, so the codes cannot be reordered on their own. Each entry has room for four
// characters and a terminating zero, because the codes are also used as C strings.
const char s_acProfileIds[PROFILE_IDS][5] = {"SEDB", "SEDU", "SEIB", "SEIU", "SENB", "SENU",
                                             "SETB", "SMDL", "SIMT", "WVER", "RVER", "TVER"};
// The last three are written as this constant.
constexpr int FIRST_CONSTANT_ID = 9;
constexpr U32 CONSTANT_ID_VALUE = 3;
const char* const PROFILE_FILE = "profile.txt";
const char* const PROFILE_TEMP = "profile.tmp";

// This unit's own profile, shared by the functions below. T_MMC_vCheckProfile refills it on each
// check. T_MMC_bComparePersonalizationData reads it and T_MMC_bWriteProfileFile writes it out, so
// it must be filled before either is called.
MMC_PROFILE_DATA s_sProfileData;

typedef char PROFILE_LINES_T[PROFILE_LINES][PROFILE_LINE_CHARS + 1];

// The slot becomes a single decimal digit, so slot 1 gives "/mnt/mmc1" before the board layer maps
// the path. The public functions that lead here refuse slots above 1 first.
std::string sCardRoot(U32 u32Slot) {
  const std::string mount = std::string("/mnt/mmc") + (char)('0' + u32Slot);
  return DD_BOARD_sPath(mount.c_str());
}

// The NVRAM task's mailbox; FALSE when there is none.
bool bNvramMailbox(MBOX* pMbox) {
  U32 u32Mbox = 0;
  BOOLEAN bValid = FALSE;
  // A stored value counts only when the fetch succeeds, it is marked valid and it is not zero.
  if (!H_DATABASE_bFetchU32(FCID("TNVR"), &u32Mbox, &bValid, nullptr) || !bValid || u32Mbox == 0) return false;
  *pMbox = (MBOX)u32Mbox;
  return true;
}

// A request to the NVRAM task with its block, both from the heap: one the
// task has not answered in time is left to it (never freed under it).
constexpr S32 NVRAM_ANSWER_MS = 5000;
// Outcome of the latest bAsk, which vDoneWith reads to decide who owns the request. Each bAsk must
// therefore be followed by vDoneWith for the same message before another request is sent.
bool s_bUnanswered = false;

MSG_READ_PERSONALIZED* pNewRequest(CMD_ID cmd) {
  auto* pMsg = static_cast<MSG_READ_PERSONALIZED*>(H_MEMORY_pvMalloc(sizeof(MSG_READ_PERSONALIZED)));
  // Zeroing also leaves bSuccess false, so an answer counts as a success only if the flag was set
  // after this point.
  memset(pMsg, 0, sizeof *pMsg);
  pMsg->Header.Cmd = cmd;
  pMsg->pPersonData = static_cast<PERSONALIZATION_DATA_BLOCK*>(H_MEMORY_pvMalloc(sizeof(PERSONALIZATION_DATA_BLOCK)));
  memset(pMsg->pPersonData, 0, sizeof(PERSONALIZATION_DATA_BLOCK));
  return pMsg;
}

// Sends the request and waits for the acknowledge; a nonzero result from the mailbox call means
// none came. After false the caller must not look into the message or its block, which is why
// callers test bSuccess only behind a true result.
bool bAsk(MBOX mbox, MSG_READ_PERSONALIZED* pMsg) {
  s_bUnanswered = L_MBOX_SendWaitTicks(mbox, pMsg, NORMAL_PRIORITY, SEMA_MMC_MISC, NVRAM_ANSWER_MS) != 0;
  if (s_bUnanswered) log_me("profile: the NVRAM task did not answer");
  return !s_bUnanswered;
}

// Frees the block before the message, since the message holds the only pointer to it. After an
// unanswered request both are deliberately kept, because the NVRAM task may still use them.
void vDoneWith(MSG_READ_PERSONALIZED* pMsg) {
  if (s_bUnanswered) return;
  H_MEMORY_vFree(pMsg->pPersonData);
  H_MEMORY_vFree(pMsg);
}

// Stores text in a fixed field, cutting it to nSize - 1 bytes so that a terminating zero always
// remains. nSize must be at least 1, or the subtraction would wrap.
void vCopyText(BYTE* pField, size_t nSize, const char* pcText, size_t nText) {
  memset(pField, 0, nSize);
  memcpy(pField, pcText, std::min(nText, nSize - 1));
}

// The length is bounded by the field, so a field filled to its last byte without a terminating
// zero is still read within its limits.
std::string sField(const BYTE* pField, size_t nSize) {
  return std::string(reinterpret_cast<const char*>(pField), strnlen(reinterpret_cast<const char*>(pField), nSize));
}

// The lines of a text: runs of CR and LF are one separator.
std::vector<std::string> vLines(const char* pcText, size_t nSize) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < nSize) {
    while (i < nSize && (pcText[i] == '\r' || pcText[i] == '\n')) i++;
    size_t end = i;
    while (end < nSize && pcText[end] != '\r' && pcText[end] != '\n') end++;
    // Only runs with text are kept, so blank lines do not shift the line numbers the parser relies
    // on: "A\r\n\r\nB\r\n" gives two lines, A and B.
    if (end > i) lines.emplace_back(pcText + i, end - i);
    i = end;
  }
  return lines;
}

// The text after label up to the next ";" (or the line's end); FALSE when
// the line holds no label.
bool bLabelled(const std::string& line, const char* pcLabel, BYTE* pField, size_t nSize) {
  // The label may stand anywhere in the line, so the order of the fields does not matter. In
  // "Ver.12;Dat.34;" the label "Dat." yields "34". A value too long for its field is cut, not
  // refused.
  const size_t at = line.find(pcLabel);
  if (at == std::string::npos) return false;
  const size_t from = at + strlen(pcLabel);
  const size_t end = line.find(';', from);
  const std::string v = line.substr(from, end == std::string::npos ? std::string::npos : end - from);
  vCopyText(pField, nSize, v.data(), v.size());
  return true;
}

// Compares everything except the personalization lines, which the caller handles separately. Text
// fields are compared up to their terminating zero, so leftover bytes behind it do not count as a
// difference.
bool bSameRecordFacts(const MMC_PROFILE_DATA& a, const MMC_PROFILE_DATA& b) {
  if (a.numVerNumX1000 != b.numVerNumX1000) return false;
  const VERSION_INFO& x = a.sVersionInfo;
  const VERSION_INFO& y = b.sVersionInfo;
  if (sField(x.version, sizeof x.version) != sField(y.version, sizeof y.version) ||
      sField(x.date, sizeof x.date) != sField(y.date, sizeof y.date) ||
      sField(x.speed, sizeof x.speed) != sField(y.speed, sizeof y.speed) ||
      sField(x.rev, sizeof x.rev) != sField(y.rev, sizeof y.rev))
    return false;
  for (int i = 0; i < PROFILE_IDS; i++)
    if (a.u32IdVals[i] != b.u32IdVals[i]) return false;
  return true;
}

// Reads the card's "profile.txt": FALSE when there is none or it is no
// regular file, longer than 512 bytes, or unreadable.
bool bReadProfileFile(U32 u32Slot, std::string* pText) {
  const std::string path = sCardRoot(u32Slot) + "/" + PROFILE_FILE;
  // O_NOFOLLOW refuses a symbolic link as the file itself, and O_NONBLOCK keeps the open from
  // hanging on a FIFO, which the regular-file test below then rejects.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool bOk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (off_t)PROFILE_FILE_MAX;
  if (bOk) {
    // One byte more than the limit, so a file that grows after the size check shows up as 513
    // bytes read and is refused instead of being silently cut.
    char buf[PROFILE_FILE_MAX + 1];
    size_t got = 0;
    ssize_t n = 0;
    while (got < sizeof buf && (n = read(fd, buf + got, sizeof buf - got)) > 0) got += (size_t)n;
    bOk = n >= 0 && got <= PROFILE_FILE_MAX;
    if (bOk) pText->assign(buf, got);
  }
  close(fd);
  if (!bOk) log_me("profile: card %u: profile.txt cannot be used", (unsigned)u32Slot);
  return bOk;
}

}  // namespace

FOURCHARID T_MMC_fcidProfileId(int nIndex) {
  if (nIndex < 0 || nIndex >= PROFILE_IDS) return 0;
  return FCID(s_acProfileIds[nIndex]);
}

// Hands out the shared structure itself, not a copy: its contents change with the next check or
// copy of the lines.
const MMC_PROFILE_DATA* T_MMC_pProfileData(void) { return &s_sProfileData; }

// Joins the lines with a separator between them and none after the last. Empty lines keep their
// separators, so T_MMC_vSplitPersonalization puts each text back in its place. Text beyond nSize -
// 1 bytes is dropped and the block stays zero-terminated.
void T_MMC_vJoinPersonalization(const char (*pacLines)[PROFILE_LINE_CHARS + 1], U8* pu8Block, size_t nSize) {
  if (pu8Block == nullptr || nSize == 0) return;
  memset(pu8Block, 0, nSize);
  std::string s;
  for (int i = 0; i < PROFILE_LINES - 1; i++) {
    s.append(pacLines[i], strnlen(pacLines[i], PROFILE_LINE_CHARS));
    s += PROFILE_LINE_SEPARATOR;
  }
  s.append(pacLines[PROFILE_LINES - 1], strnlen(pacLines[PROFILE_LINES - 1], PROFILE_LINE_CHARS));
  memcpy(pu8Block, s.data(), std::min(s.size(), nSize - 1));
}

void T_MMC_vSplitPersonalization(const U8* pu8Block, size_t nSize, char (*pacLines)[PROFILE_LINE_CHARS + 1]) {
  memset(pacLines, 0, sizeof(PROFILE_LINES_T));
  if (pu8Block == nullptr) return;
  size_t i = 0;
  // A zero byte or the block's end stops the split, and lines not reached stay empty. A separator
  // found at once gives an empty line, and text behind the last line's separator is ignored.
  for (int line = 0; line < PROFILE_LINES && i < nSize && pu8Block[i] != 0; line++) {
    size_t k = 0;
    while (i < nSize && pu8Block[i] != 0 && pu8Block[i] != (U8)PROFILE_LINE_SEPARATOR) {
      // Characters beyond the line's capacity are skipped but still consumed, so the next line
      // starts after the separator and not in the middle of this one.
      if (k < PROFILE_LINE_CHARS) pacLines[line][k++] = (char)pu8Block[i];
      i++;
    }
    if (i < nSize && pu8Block[i] == (U8)PROFILE_LINE_SEPARATOR) i++;
  }
}

// Gathers this unit's facts: format version, software version, identity values and the lines from
// NVRAM. If the NVRAM task has no mailbox or does not deliver, the lines stay empty and the result
// is still TRUE; only a null pointer gives FALSE.
BOOLEAN T_MMC_bFillProfileStruct(MMC_PROFILE_DATA* pData) {
  if (pData == nullptr) return FALSE;
  memset(pData, 0, sizeof *pData);
  pData->numVerNumX1000 = PROFILE_FORMAT_VERSION;
  pData->sVersionInfo = *VERSION_pversion_infoGetCurrentVersion();
  for (int i = 0; i < PROFILE_IDS; i++) {
    // 0xFFFFFFFF stands for a value that could not be fetched. Indices 9 to 11 skip the database
    // and take the constant 3.
    U32 v = 0xFFFFFFFFu;
    if (i >= FIRST_CONSTANT_ID)
      v = CONSTANT_ID_VALUE;
    else if (!H_DATABASE_bFetchU32(T_MMC_fcidProfileId(i), &v, nullptr, nullptr))
      v = 0xFFFFFFFFu;
    pData->u32IdVals[i] = v;
  }
  MBOX mbox = 0;
  if (!bNvramMailbox(&mbox)) return TRUE;
  auto* pMsg = pNewRequest(CMD_ID_READ_PERSONALIZED);
  if (bAsk(mbox, pMsg) && pMsg->bSuccess)
    T_MMC_vSplitPersonalization(reinterpret_cast<const U8*>(pMsg->pPersonData), sizeof(PERSONALIZATION_DATA_BLOCK),
                                pData->PersonalizationData);
  vDoneWith(pMsg);
  return TRUE;
}

// Builds the text that T_MMC_bParseProfile reads back, and returns its length without the
// terminating zero. A return of 0 means nothing was written to pcOut.
size_t T_MMC_nComposeProfile(const MMC_PROFILE_DATA* pData, char* pcOut, size_t nOutSize) {
  if (pData == nullptr || pcOut == nullptr || nOutSize == 0) return 0;
  const VERSION_INFO& v = pData->sVersionInfo;
  std::string s;
  char line[160];
  // The version is kept in thousandths: 1005 is written as "1.005".
  snprintf(line, sizeof line, "Profile:Ver.%1d.%03d\r\n", pData->numVerNumX1000 / 1000, pData->numVerNumX1000 % 1000);
  s += line;
  snprintf(line, sizeof line, "Ver.%s%sDat.%s%sRev.%s%sSpd.%s%s\r\n", sField(v.version, sizeof v.version).c_str(), ";",
           sField(v.date, sizeof v.date).c_str(), ";", sField(v.rev, sizeof v.rev).c_str(), ";",
           sField(v.speed, sizeof v.speed).c_str(), "");
  s += line;
  for (int i = 0; i < PROFILE_IDS; i++) {
    // A value of 42 under SEDB becomes "SEDB;0x0000002a;".
    snprintf(line, sizeof line, "%.4s%s0x%08x%s\r\n", s_acProfileIds[i], ";", (unsigned)pData->u32IdVals[i], ";");
    s += line;
  }
  for (int i = 0; i < PROFILE_LINES; i++) {
    snprintf(line, sizeof line, "P%1d%s%.20s%s\r\n", i + 1, ";", pData->PersonalizationData[i], ";");
    s += line;
  }
  // The first test reserves a byte for the terminating zero; the second keeps to the limit above
  // which bReadProfileFile would refuse the file.
  if (s.size() >= nOutSize || s.size() > PROFILE_FILE_MAX) return 0;
  memcpy(pcOut, s.data(), s.size());
  pcOut[s.size()] = '\0';
  return s.size();
}

// Fills pData step by step, so after FALSE it may be partly filled and must not be used. Lines
// beyond the expected number are ignored.
BOOLEAN T_MMC_bParseProfile(const char* pcText, size_t nSize, MMC_PROFILE_DATA* pData) {
  if (pcText == nullptr || pData == nullptr || nSize > PROFILE_FILE_MAX) return FALSE;
  memset(pData, 0, sizeof *pData);
  // The identity lines may come in any order. If a code is repeated, its last value wins, and a
  // code that never appears keeps 0xFFFFFFFF.
  for (int i = 0; i < PROFILE_IDS; i++) pData->u32IdVals[i] = 0xFFFFFFFFu;
  const std::vector<std::string> lines = vLines(pcText, nSize);
  if (lines.size() < 2 + PROFILE_IDS + PROFILE_LINES) return FALSE;
  // 1: the format version, the number after the first "."
  const size_t dot = lines[0].find('.');
  if (dot == std::string::npos) return FALSE;
  const char* p = lines[0].c_str() + dot + 1;
  int whole = 0, frac = 0, nWhole = 0, nFrac = 0;
  while (*p >= '0' && *p <= '9' && nWhole < 4) whole = whole * 10 + (*p++ - '0'), nWhole++;
  if (nWhole == 0) return FALSE;
  if (*p == '.') {
    p++;
    while (*p >= '0' && *p <= '9' && nFrac < 3) frac = frac * 10 + (*p++ - '0'), nFrac++;
  }
  // Pads the fraction to thousandths: "1.5" gives whole 1 and frac 500, so 1500, and "1.005" gives
  // 1005.
  for (; nFrac < 3; nFrac++) frac *= 10;
  pData->numVerNumX1000 = whole * 1000 + frac;
  // 2: version, date, revision and speed
  VERSION_INFO& v = pData->sVersionInfo;
  if (!bLabelled(lines[1], "Ver.", v.version, sizeof v.version) ||
      !bLabelled(lines[1], "Dat.", v.date, sizeof v.date) || !bLabelled(lines[1], "Rev.", v.rev, sizeof v.rev) ||
      !bLabelled(lines[1], "Spd.", v.speed, sizeof v.speed))
    return FALSE;
  // 3-14: the identity values
  for (int n = 0; n < PROFILE_IDS; n++) {
    const std::string& line = lines[2 + n];
    int id = -1;
    for (int i = 0; i < PROFILE_IDS && line.size() >= 4; i++)
      if (line.compare(0, 4, s_acProfileIds[i]) == 0) id = i;
    if (id < 0) return FALSE;
    size_t at = 4;
    // Both the ";" and the "0x" are optional: "SEDB;0x2A;" and "SEDB2A" each give 42.
    if (at < line.size() && line[at] == ';') at++;
    if (line.compare(at, 2, "0x") == 0 || line.compare(at, 2, "0X") == 0) at += 2;
    U32 u32 = 0;
    int digits = 0;
    for (; at < line.size() && isxdigit((unsigned char)line[at]); at++) {
      // Eight hex digits fill the 32-bit value; a ninth would push the top digit out, so the whole
      // profile is refused.
      if (++digits > 8) return FALSE;
      const char c = line[at];
      // Setting bit 0x20 turns upper-case letters into lower case, so "A" and "a" both give 10.
      u32 = (u32 << 4) | (U32)(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    if (digits == 0) return FALSE;
    pData->u32IdVals[id] = u32;
  }
  // 15-18: the personalization lines "P1" to "P4"
  for (int n = 0; n < PROFILE_LINES; n++) {
    const std::string& line = lines[2 + PROFILE_IDS + n];
    if (line.size() < 2 || line[0] != 'P' || line[1] < '1' || line[1] > '4') return FALSE;
    // The digit, not the position in the file, selects the line: "P2;ANN;" stores "ANN" at index
    // 1. The text ends at the next ";", so a line cannot carry that character.
    const int which = line[1] - '1';
    size_t at = 2;
    if (at < line.size() && line[at] == ';') at++;
    const size_t end = line.find(';', at);
    const std::string text = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // up to 21 characters are read, 20 kept
    memset(pData->PersonalizationData[which], 0, PROFILE_LINE_CHARS + 1);
    memcpy(pData->PersonalizationData[which], text.data(), std::min<size_t>(text.size(), PROFILE_LINE_CHARS));
  }
  return TRUE;
}

BOOLEAN T_MMC_bComparePersonalizationData(const char (*pacLines)[PROFILE_LINE_CHARS + 1]) {
  for (int i = 0; i < PROFILE_LINES; i++)
    if (strncmp(pacLines[i], s_sProfileData.PersonalizationData[i], PROFILE_LINE_CHARS) != 0) return FALSE;
  return TRUE;
}

// Changes only the copy in memory; T_MMC_vUpdatePersonalizationData changes only the NVRAM. Taking
// lines from a card needs both calls. The clearing beforehand leaves a terminating zero behind a
// line of full length.
void T_MMC_vCopyPersonalizationData(const char (*pacLines)[PROFILE_LINE_CHARS + 1]) {
  for (int i = 0; i < PROFILE_LINES; i++) {
    memset(s_sProfileData.PersonalizationData[i], 0, PROFILE_LINE_CHARS + 1);
    strncpy(s_sProfileData.PersonalizationData[i], pacLines[i], PROFILE_LINE_CHARS);
  }
}

void T_MMC_vUpdatePersonalizationData(const char (*pacLines)[PROFILE_LINE_CHARS + 1]) {
  MBOX mbox = 0;
  if (!bNvramMailbox(&mbox)) return;
  auto* pMsg = pNewRequest(CMD_ID_WRITE_PERSONALIZED);
  T_MMC_vJoinPersonalization(pacLines, reinterpret_cast<U8*>(pMsg->pPersonData), sizeof(PERSONALIZATION_DATA_BLOCK));
  // A failure is only logged and not reported to the caller, which goes on with the new lines in
  // memory.
  if (!bAsk(mbox, pMsg) || !pMsg->bSuccess) log_me("profile: the personalization lines were not stored");
  vDoneWith(pMsg);
}

BOOLEAN T_MMC_bWriteProfileFile(U32 u32Slot) {
  if (u32Slot > 1) return FALSE;
  char text[PROFILE_FILE_MAX + 1];
  const size_t n = T_MMC_nComposeProfile(&s_sProfileData, text, sizeof text);
  if (n == 0) return FALSE;
  const std::string root = sCardRoot(u32Slot);
  const std::string temp = root + "/" + PROFILE_TEMP, path = root + "/" + PROFILE_FILE;
  // A temporary file left from an interrupted write would make the O_EXCL open below fail.
  unlink(temp.c_str());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    log_me("profile: card %u: %s cannot be created: %s", (unsigned)u32Slot, PROFILE_FILE, strerror(errno));
    return FALSE;
  }
  // A short write counts as a failure, and so does an error reported only at close. Either way the
  // rename is skipped and the existing profile stays as it was.
  const bool bWritten = write(fd, text, n) == (ssize_t)n;
  const bool bClosed = close(fd) == 0;
  // a link in the name's place is replaced, never written through
  if (!bWritten || !bClosed || rename(temp.c_str(), path.c_str()) != 0) {
    log_me("profile: card %u: %s not written: %s", (unsigned)u32Slot, PROFILE_FILE, strerror(errno));
    unlink(temp.c_str());
    return FALSE;
  }
  log_me("profile: card %u: %s written", (unsigned)u32Slot, PROFILE_FILE);
  return TRUE;
}

// Compares the card's profile with this unit's and decides which side gives way. An unusable or
// absent file is replaced with this unit's profile, if the card is writable. Otherwise the
// identity values tell whether the profile is this unit's own, neutral or another unit's.
void T_MMC_vCheckProfile(U32 u32Slot) {
  if (u32Slot > 1) return;
  const bool bWritable = T_MMC_bIsCardWriteable((S32)u32Slot) != FALSE;
  std::string text;
  MMC_PROFILE_DATA card;
  const bool bUsable = bReadProfileFile(u32Slot, &text) && T_MMC_bParseProfile(text.data(), text.size(), &card);
  // This must come before the comparisons and before any write, since both use the shared
  // structure.
  T_MMC_bFillProfileStruct(&s_sProfileData);
  if (!bUsable) {
    if (bWritable) T_MMC_bWriteProfileFile(u32Slot);
    return;
  }
  const U32* c = card.u32IdVals;
  const U32* u = s_sProfileData.u32IdVals;
  const bool bDiffer = !T_MMC_bComparePersonalizationData(card.PersonalizationData);
  if (c[PROFILE_SEDU] == u[PROFILE_SEDU] && c[PROFILE_SEIU] == u[PROFILE_SEIU] && c[PROFILE_SENU] == u[PROFILE_SENU]) {
    // this unit's own profile
    if (bDiffer) {
      log_me("profile: card %u: the owner lines of this unit's profile are taken", (unsigned)u32Slot);
      T_MMC_vUpdatePersonalizationData(card.PersonalizationData);
      // The copy must precede the write below, so that a rewritten file carries the lines just
      // taken from the card and not the old ones.
      T_MMC_vCopyPersonalizationData(card.PersonalizationData);
    }
    // Differing lines alone need no rewrite, because the card already holds the ones that were
    // taken.
    if (bWritable && !bSameRecordFacts(card, s_sProfileData)) T_MMC_bWriteProfileFile(u32Slot);
  } else if (c[PROFILE_SEDU] == 0 && c[PROFILE_SEIU] == 0 && (c[PROFILE_SENU] == 0 || c[PROFILE_SENU] == 1)) {
    // a neutral profile: its owner lines go to any unit
    if (bDiffer) {
      log_me("profile: card %u: the owner lines of a neutral profile are taken", (unsigned)u32Slot);
      T_MMC_vUpdatePersonalizationData(card.PersonalizationData);
      T_MMC_vCopyPersonalizationData(card.PersonalizationData);
    }
    // With SENU at 1 the file is rewritten with this unit's values and is no longer neutral. With
    // 0 it stays as it is and can pass its lines on to further units.
    if (c[PROFILE_SENU] == 1 && bWritable) T_MMC_bWriteProfileFile(u32Slot);
  } else {
    log_me("profile: card %u: another unit's profile, left alone", (unsigned)u32Slot);
  }
}
