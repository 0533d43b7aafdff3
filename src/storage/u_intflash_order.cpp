// Service orders of a card for the internal flash ("intflash.inf"). The
// order is read bounded (512 bytes, 10 lines) and its FILE must name
// something inside the card: a relative name without "..", resolved
// (links followed) below the card's root. The transfers run on the storage
// task after every other task but the view and display tasks has stopped;
// their texts are service texts, in English only.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "graphics/g_box.h"
#include "graphics/g_fonts.h"
#include "ui/u_dialog.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "platform/dd_board.h"
#include "platform/dd_intflash.h"
#include "storage/u_intflash.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"
#include "system/u_shutdown.h"

namespace {

// Carries out one card order from its text to the final reset or halt. U_INTFLASH_bUpdateIntFlash
// drives it: it parses the order, asks U_INTFLASH_bOrderActs whether the flash signature calls for
// action, puts up the service screen, stops the other tasks and hands over to
// U_INTFLASH_bRunOrder. That checks the path and picks the compare, imaging or copy worker. The
// workers report through two shared texts, progress and result, written under s_mvnLock; the
// drawing side copies the progress text under the same lock.
constexpr COLOR SERVICE_SCREEN_COLOUR = 0x2080;
constexpr size_t MAX_FILE_NAME = 200;
// Holds an image order's longest name with its message: the 41 characters before the name in the
// copy failure text, 200 for the name and 7 for "ERROR: " make 248.
constexpr size_t MESSAGE_CHARS = 300;
constexpr int MAX_FOLDER_DEPTH = 32;

std::mutex s_mvnLock;
char s_cMvnMessage[MESSAGE_CHARS] = "";
char s_cMvnSubMsg[MESSAGE_CHARS] = "";

void vRealStopTasks(void) {
  // The storage task must be spared because it is the one running the order; the 0 ends the list.
  static const FOURCHARID noKillList[] = {FCID("TMMC"), FCID("TVUE"), FCID("TDSP"), 0};
  U_SHUTDOWN_vShutdown(noKillList);
  L_TASK_Terminate(CHARTTASK);
}
void vRealEnd(BOOLEAN bReset) {
  if (bReset) U_RESET_vReset(FALSE, FALSE);
  log_me("intflash: halted until the unit is switched off");
  // Keeps the storage task here for good, so it takes up no further card work. The loop is also
  // where a reset that returns would end up.
  for (;;) L_CLOCK_Sleep(60000);
}
U_INTFLASH_SERVICE s_service = {vRealStopTasks, vRealEnd};

void vProgress(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
void vProgress(const char* pcFormat, ...) {
  {
    // The inner block releases the lock before the signal, so a view task woken at once does not
    // find it still held.
    std::lock_guard<std::mutex> hold(s_mvnLock);
    va_list ap;
    va_start(ap, pcFormat);
    vsnprintf(s_cMvnMessage, sizeof s_cMvnMessage, pcFormat, ap);
    va_end(ap);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Sets the result text; always FALSE (the failures return it).
bool bResult(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
// The constant false lets a failure set the text and the outcome in one assignment. Success texts
// go through here too, so their callers ignore the value or negate it.
bool bResult(const char* pcFormat, ...) {
  std::lock_guard<std::mutex> hold(s_mvnLock);
  va_list ap;
  va_start(ap, pcFormat);
  vsnprintf(s_cMvnSubMsg, sizeof s_cMvnSubMsg, pcFormat, ap);
  va_end(ap);
  return false;
}

char* pcHeapText(const std::string& s) {
  char* p = static_cast<char*>(H_MEMORY_pvMalloc(s.size() + 1));
  memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

std::string sTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) a++;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) b--;
  return s.substr(a, b - a);
}

// A FILE of an order: relative, no ".." component, printable, not too long.
bool bPlainOrderName(const char* pcName) {
  const size_t n = strlen(pcName);
  if (n == 0 || n > MAX_FILE_NAME || pcName[0] == '/') return false;
  for (size_t i = 0; i < n; i++)
    if ((unsigned char)pcName[i] < 0x20 || pcName[i] == 0x7F || pcName[i] == '\\') return false;
  // With a slash added at both ends one search finds the component anywhere: "..", "../x",
  // "a/../b" and "x/.." all contain "/../" then, while "a..b" does not and is accepted.
  const std::string s = std::string("/") + pcName + "/";
  return s.find("/../") == std::string::npos;
}

// Reads at most nMax bytes of a regular file (no link followed, never
// waiting); FALSE when it is missing or no regular file.
bool bReadSmallFile(const std::string& path, size_t nMax, std::string* pText) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool bOk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (bOk) {
    // A longer file is cut to nMax bytes and still counts as read; an empty one gives an empty
    // text and success.
    std::string s(nMax, '\0');
    size_t got = 0;
    ssize_t n = 0;
    while (got < nMax && (n = read(fd, &s[got], nMax - got)) > 0) got += (size_t)n;
    bOk = n >= 0;
    s.resize(got);
    *pText = s;
  }
  close(fd);
  return bOk;
}

// The signature file's text (up to its first zero byte); FALSE without one.
bool bReadSignature(std::string* pText) {
  std::string s;
  if (!bReadSmallFile(DD_INTFLASH_sRoot() + "/intflash.sig", INTFLASH_INF_BYTES, &s)) return false;
  // Line ends are kept, so a signature file with a newline after its text does not equal the
  // order's SIGNATURE.
  pText->assign(s.c_str());
  return true;
}

// Whether path (which exists) lies inside root, links followed.
bool bInside(const std::string& root, const std::string& path) {
  char acRoot[PATH_MAX], acPath[PATH_MAX];
  // realpath fails for a path that does not exist, which therefore counts as outside.
  if (realpath(root.c_str(), acRoot) == nullptr || realpath(path.c_str(), acPath) == nullptr) return false;
  const size_t n = strlen(acRoot);
  // The character after the prefix decides: with root "/mnt/mmc1", the path "/mnt/mmc10/a" has the
  // same first nine characters but goes on with "0" and is refused.
  return strncmp(acPath, acRoot, n) == 0 && (acPath[n] == '/' || acPath[n] == '\0');
}

// Reads up to nWant bytes (fewer only at the end or on an error: -1).
ssize_t nReadFull(int fd, U8* p, size_t nWant) {
  size_t got = 0;
  while (got < nWant) {
    const ssize_t n = read(fd, p + got, nWant - got);
    // A signal can interrupt a read before it delivers anything; that is no error, so the same
    // piece is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += (size_t)n;
  }
  return (ssize_t)got;
}

bool bWriteFull(int fd, const U8* p, size_t n) {
  size_t put = 0;
  while (put < n) {
    const ssize_t k = write(fd, p + put, n - put);
    if (k < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as a failure, as the loop would otherwise turn without
    // end.
    if (k <= 0) return false;
    put += (size_t)k;
  }
  return true;
}

int nPercent(unsigned long long done, unsigned long long total) {
  // Multiplied before dividing, in 64 bits, to keep the fraction: 3 MiB of 8 MiB gives 37. An
  // empty file is complete at once and must not be divided by.
  return total == 0 ? 100 : (int)(done * 100 / total);
}

// The first path is taken as the card's side and the second as the flash's, which is how the
// failure texts name them; swapping the arguments would blame the wrong medium.
bool bCompareFiles(const std::string& a, const std::string& b, const char* pcShown) {
  const int fa = open(a.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const int fb = open(b.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat sa, sb;
  bool bOk = fa >= 0 && fb >= 0 && fstat(fa, &sa) == 0 && fstat(fb, &sb) == 0 && S_ISREG(sa.st_mode) &&
             S_ISREG(sb.st_mode);
  if (!bOk) bResult("Open file failed on compare %s", pcShown);
  // From here on one total serves both files, so a short read on either side is a failure and not
  // an end of file. Two empty files are equal without a read.
  if (bOk && sa.st_size != sb.st_size) bOk = bResult("File size mismatch on compare %s", pcShown);
  if (bOk) {
    std::vector<U8> pa(INTFLASH_PIECE_BYTES), pb(INTFLASH_PIECE_BYTES);
    const unsigned long long total = (unsigned long long)sa.st_size;
    unsigned long long done = 0;
    while (bOk && done < total) {
      vProgress("Comparing %s to IntFlash (%d%%)", pcShown, nPercent(done, total));
      // The last piece is shorter: 2,500,000 bytes go as 1048576, 1048576 and 402848.
      const size_t want = (size_t)std::min<unsigned long long>(INTFLASH_PIECE_BYTES, total - done);
      if (nReadFull(fa, pa.data(), want) != (ssize_t)want)
        bOk = bResult("MMC Read failed on compare %s", pcShown);
      else if (nReadFull(fb, pb.data(), want) != (ssize_t)want)
        bOk = bResult("IntFlash Read failed on compare %s", pcShown);
      else if (memcmp(pa.data(), pb.data(), want) != 0)
        bOk = bResult("File data mismatch on compare %s", pcShown);
      done += want;
    }
    if (bOk) vProgress("Comparing %s to IntFlash (%d%%)", pcShown, 100);
  }
  if (fa >= 0) close(fa);
  if (fb >= 0) close(fb);
  return bOk;
}

// Walks the first folder and looks up each of its names in the second. Entries found just in the
// second folder are not noticed, so the order of the arguments matters.
bool bCompareFolders(const std::string& one, const std::string& two, int depth) {
  const std::string a = one + "/", b = two + "/";
  DIR* da = opendir(a.c_str());
  DIR* db = opendir(b.c_str());
  // The second folder is opened merely to prove that it exists; its entries are reached by name.
  if (db != nullptr) closedir(db);
  // The starting folder has depth 0, so 32 levels below it are accepted. The limit bounds the
  // recursion, and a deeper tree fails with the same text as a missing folder.
  if (da == nullptr || db == nullptr || depth > MAX_FOLDER_DEPTH) {
    if (da != nullptr) closedir(da);
    return bResult("Couldn't find directories %s %s", a.c_str(), b.c_str());
  }
  std::vector<std::string> names;
  while (struct dirent* e = readdir(da))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  // The names are collected and the folder closed before the descent, so the recursion does not
  // hold one open folder per level.
  closedir(da);
  // readdir gives no fixed order; sorting makes the first difference, and so the result text, the
  // same at each run.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    struct stat st;
    // lstat does not follow links, so a link to a folder is not descended into. It goes to
    // bCompareFiles, whose O_NOFOLLOW refuses it and makes the comparison fail.
    if (lstat((a + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (!bCompareFolders(a + n, b + n, depth + 1)) return false;
    } else if (!bCompareFiles(a + n, b + n, (a + n).c_str())) {
      return false;
    }
  }
  return true;
}

// The card path may be a link here, as the caller has already resolved it and found it inside the
// card.
bool bCompareImage(const std::string& card, const char* pcFile) {
  const int fc = open(card.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int ff = open(DD_INTFLASH_sImage().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  bool bOk = fc >= 0 && ff >= 0 && fstat(fc, &st) == 0 && S_ISREG(st.st_mode);
  if (!bOk) bResult("Couldn't open image %s", pcFile);
  if (bOk) {
    std::vector<U8> pc(INTFLASH_PIECE_BYTES), pf(INTFLASH_PIECE_BYTES);
    // The card image's length sets how much is compared. The flash may go on behind it, which fits
    // the images of bImageToCard, since those end at the signature block.
    const unsigned long long total = (unsigned long long)st.st_size;
    unsigned long long done = 0;
    while (bOk && done < total) {
      vProgress("Comparing SD Image to IntFlash (%d%%)", nPercent(done, total));
      const size_t want = (size_t)std::min<unsigned long long>(INTFLASH_PIECE_BYTES, total - done);
      if (nReadFull(fc, pc.data(), want) != (ssize_t)want)
        bOk = bResult("MMC Read failed on compare image %s", pcFile);
      else if (nReadFull(ff, pf.data(), want) != (ssize_t)want || memcmp(pc.data(), pf.data(), want) != 0)
        bOk = bResult("File data mismatch on compare image %s", pcFile);
      done += want;
    }
    if (bOk) bResult("Image %s was compared successfully", pcFile);
  }
  if (fc >= 0) close(fc);
  if (ff >= 0) close(ff);
  return bOk;
}

bool bImageToCard(const std::string& card, const char* pcFile) {
  const INTFLASH_STATE eState = U_INTFLASH_eGetIntflashState(0);
  // These texts must stay equal to the table in u_intflash.cpp: the state was found by them, and
  // the same bytes are searched for in the image below.
  const char* pcSignature = eState == INTFLASH_STATE_CHARTAQ ? "INTFLASH_SIGNATURE_CHARTAQ"
                            : eState == INTFLASH_STATE_NVB   ? "INTFLASH_SIGNATURE_NVBMAP"
                                                             : nullptr;
  const int ff = pcSignature != nullptr ? open(DD_INTFLASH_sImage().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (ff < 0) return bResult("Nothing to image");
  const int fc = open(card.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fc < 0) {
    close(ff);
    return bResult("Couldn't create image %s", pcFile);
  }
  const size_t nSig = strlen(pcSignature);
  std::vector<U8> piece(INTFLASH_PIECE_BYTES);
  unsigned long long written = 0;
  bool bOk = true, bDone = false;
  while (bOk && !bDone) {
    vProgress("Copying IntFlash to SD Image (%d MB)", (int)(written / INTFLASH_PIECE_BYTES));
    const ssize_t n = nReadFull(ff, piece.data(), INTFLASH_PIECE_BYTES);
    // The end of the flash before a signature was seen is a failure, because the signature is what
    // marks where the image stops.
    if (n <= 0) {
      bOk = bResult(n < 0 ? "IntFlash Read failed on imaging to %s" : "No signature found imaging to %s", pcFile);
      break;
    }
    size_t keep = (size_t)n;
    // The signature is looked for at block starts alone. A piece is 1048576 / 16384 = 64 blocks,
    // so block starts stay aligned from piece to piece and a signature there is not split between
    // two.
    for (size_t at = 0; at + nSig <= (size_t)n; at += INTFLASH_SIGNATURE_BLOCK) {
      if (memcmp(piece.data() + at, pcSignature, nSig) == 0) {
        // The block that starts with the signature is still written, and nothing after it. Found
        // at 32768 in the third piece, it gives keep = 49152 and an image of 2 * 1048576 + 49152 =
        // 2146304 bytes.
        keep = std::min<size_t>((size_t)n, at + INTFLASH_SIGNATURE_BLOCK);
        bDone = true;
        break;
      }
    }
    if (!bWriteFull(fc, piece.data(), keep)) bOk = bResult("Write failed on imaging to %s", pcFile);
    written += keep;
  }
  close(ff);
  // close stands first in the test so that it runs after a failure too. Its own error counts,
  // since a write may be reported as failed as late as here, but it does not replace an earlier
  // text.
  if (close(fc) != 0 && bOk) bOk = bResult("Write failed on imaging to %s", pcFile);
  if (bOk) bResult("Image %s was created successfully", pcFile);
  return bOk;
}

// Writes a small file whole under a temporary name, then gives it its name.
bool bReplaceFile(const std::string& path, const std::string& text) {
  const std::string temp = path + ".new";
  // A file left by an interrupted run would make O_EXCL fail, so it goes first.
  unlink(temp.c_str());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The data is forced out before the rename; otherwise a power cut could leave the final name on
  // a file without its contents.
  const bool bOk = bWriteFull(fd, reinterpret_cast<const U8*>(text.data()), text.size()) && fsync(fd) == 0;
  // The order matters: the file is closed in any case, and the rename is tried after a full write
  // alone. Until then the old file stays in place under its name.
  if (close(fd) != 0 || !bOk || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

bool bCopyImage(const std::string& card, const char* pcFile, const char* pcSignature) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the check for a regular file then
  // turns away.
  const int fc = open(card.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fc < 0 || fstat(fc, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fc >= 0) close(fc);
    return bResult("Couldn't open image %s", pcFile);
  }
  // The image is written whole beside the old one and then takes its place.
  const std::string image = DD_INTFLASH_sImage(), temp = image + ".new";
  unlink(temp.c_str());
  const int ff = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (ff < 0) {
    close(fc);
    return bResult("IntFlash Write failed on image copy from %s", pcFile);
  }
  std::vector<U8> piece(INTFLASH_PIECE_BYTES);
  const unsigned long long total = (unsigned long long)st.st_size;
  unsigned long long done = 0;
  bool bOk = true;
  while (bOk && done < total) {
    vProgress("Copying SD Image to IntFlash (%d%%)", nPercent(done, total));
    const size_t want = (size_t)std::min<unsigned long long>(INTFLASH_PIECE_BYTES, total - done);
    // A card file that became shorter than its size at the start ends the copy as a read failure.
    if (nReadFull(fc, piece.data(), want) != (ssize_t)want)
      bOk = bResult("Read failed on image copy from %s", pcFile);
    else if (!bWriteFull(ff, piece.data(), want))
      bOk = bResult("IntFlash Write failed on image copy from %s", pcFile);
    done += want;
  }
  close(fc);
  if ((fsync(ff) != 0 || close(ff) != 0) && bOk) bOk = bResult("IntFlash Write failed on image copy from %s", pcFile);
  // Reached with the whole image written. A rename within the folder swaps the images in one step,
  // so a failure before it leaves the old one in use.
  if (bOk && rename(temp.c_str(), image.c_str()) != 0)
    bOk = bResult("IntFlash Write failed on image copy from %s", pcFile);
  if (!bOk) {
    unlink(temp.c_str());
    return false;
  }
  // the flash now carries the image the order names
  if (!bReplaceFile(DD_INTFLASH_sRoot() + "/intflash.sig", pcSignature))
    return bResult("IntFlash Write failed on image copy from %s", pcFile);
  bResult("Image %s was copied successfully", pcFile);
  return true;
}

}  // namespace

char* U_INTFLASH_psParseIntflashInfLine(const char* pcLine, const char* pcKey) {
  if (pcLine == nullptr || pcKey == nullptr || *pcKey == '\0') return nullptr;
  const char* pcEq = strchr(pcLine, '=');
  if (strstr(pcLine, pcKey) == nullptr || pcEq == nullptr) return nullptr;
  // The whole trimmed text before the first "=" must be the key, in the same case, so "MYFILE = x"
  // does not count as FILE.
  if (sTrim(std::string(pcLine, (size_t)(pcEq - pcLine))) != pcKey) return nullptr;
  // Later equals signs belong to the value: "FILE = a=b.img" gives "a=b.img". A key without a
  // value is treated like a missing one.
  const std::string value = sTrim(pcEq + 1);
  if (value.empty()) return nullptr;
  return pcHeapText(value);
}

// Also resets the method and the pointers, so a second call on the same order does nothing;
// whoever needs the method must take it before.
void U_INTFLASH_vFreeInf(INTFLASH_INF_DATA* pData) {
  if (pData == nullptr) return;
  if (pData->pFileName != nullptr) H_MEMORY_vFree(pData->pFileName);
  if (pData->pSignature != nullptr) H_MEMORY_vFree(pData->pSignature);
  pData->pFileName = nullptr;
  pData->pSignature = nullptr;
  pData->eMethod = INTFLASH_METHOD_UNDEFINED;
}

BOOLEAN U_INTFLASH_bParseIntflashInfText(const char* pcText, size_t nSize, INTFLASH_INF_DATA* pData) {
  if (pData == nullptr) return FALSE;
  // The fields are overwritten without being freed, so an order still holding texts must go
  // through U_INTFLASH_vFreeInf first.
  memset(pData, 0, sizeof *pData);
  if (pcText == nullptr) return FALSE;
  nSize = std::min<size_t>(nSize, INTFLASH_INF_BYTES);
  std::vector<std::string> lines;
  // Runs of line breaks are skipped together, so blank lines do not count towards the ten. A zero
  // byte ends the text, though the line before it is still taken.
  for (size_t i = 0; i < nSize && lines.size() < INTFLASH_INF_LINES;) {
    while (i < nSize && (pcText[i] == '\r' || pcText[i] == '\n')) i++;
    size_t end = i;
    while (end < nSize && pcText[end] != '\r' && pcText[end] != '\n' && pcText[end] != '\0') end++;
    if (end > i) lines.emplace_back(pcText + i, end - i);
    if (end < nSize && pcText[end] == '\0') break;
    i = end;
  }
  char* pcMethod = nullptr;
  for (const std::string& line : lines) {
    // The first line that yields a value wins; a repeated key is ignored once its field is set.
    if (pData->pFileName == nullptr) pData->pFileName = U_INTFLASH_psParseIntflashInfLine(line.c_str(), "FILE");
    if (pcMethod == nullptr) pcMethod = U_INTFLASH_psParseIntflashInfLine(line.c_str(), "METHOD");
    if (pData->pSignature == nullptr) pData->pSignature = U_INTFLASH_psParseIntflashInfLine(line.c_str(), "SIGNATURE");
  }
  if (pcMethod != nullptr) {
    // The method's case does not matter, unlike that of the keys. An unknown word leaves the
    // method undefined, and the order is refused below.
    if (strcasecmp(pcMethod, "COPY") == 0)
      pData->eMethod = INTFLASH_METHOD_COPY;
    else if (strcasecmp(pcMethod, "COMPARE") == 0)
      pData->eMethod = INTFLASH_METHOD_COMPARE;
    else if (strcasecmp(pcMethod, "IMAGE") == 0)
      pData->eMethod = INTFLASH_METHOD_IMAGE;
    H_MEMORY_vFree(pcMethod);
  }
  if (pData->pFileName == nullptr || pData->pSignature == nullptr || pData->eMethod == INTFLASH_METHOD_UNDEFINED) {
    U_INTFLASH_vFreeInf(pData);
    return FALSE;
  }
  if (!bPlainOrderName(pData->pFileName)) {
    log_me("intflash: order refused, FILE %.60s leaves the card", pData->pFileName);
    U_INTFLASH_vFreeInf(pData);
    return FALSE;
  }
  return TRUE;
}

BOOLEAN U_INTFLASH_bParseIntflashInf(const char* pcPath, INTFLASH_INF_DATA* pData) {
  std::string text;
  // Cleared here as well, because a file that cannot be read returns before the text parser would
  // do it.
  if (pData != nullptr) memset(pData, 0, sizeof *pData);
  if (pcPath == nullptr || !bReadSmallFile(pcPath, INTFLASH_INF_BYTES, &text)) return FALSE;
  return U_INTFLASH_bParseIntflashInfText(text.data(), text.size(), pData);
}

BOOLEAN U_INTFLASH_bOrderActs(const INTFLASH_INF_DATA* pData, const char* pcSignatureFile) {
  if (pData == nullptr || pData->pSignature == nullptr) return FALSE;
  // A missing signature file counts as different: a COPY then acts, while COMPARE and IMAGE do
  // not.
  const bool bEqual = pcSignatureFile != nullptr && strcmp(pcSignatureFile, pData->pSignature) == 0;
  switch (pData->eMethod) {
    case INTFLASH_METHOD_COPY:
      return bEqual ? FALSE : TRUE;
    case INTFLASH_METHOD_COMPARE:
    case INTFLASH_METHOD_IMAGE:
      return bEqual ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

BOOLEAN U_INTFLASH_bCompareDirectory(const char* pcFolder1, const char* pcFolder2) {
  if (pcFolder1 == nullptr || pcFolder2 == nullptr) return FALSE;
  return bCompareFolders(pcFolder1, pcFolder2, 0) ? TRUE : FALSE;
}

BOOLEAN U_INTFLASH_bRunOrder(const INTFLASH_INF_DATA* pData, const char* pcCardRoot) {
  if (pData == nullptr || pData->pFileName == nullptr || pcCardRoot == nullptr) return FALSE;
  const char* pcFile = pData->pFileName;
  const std::string root = pcCardRoot;
  const std::string path = root + "/" + pcFile;
  struct stat st;
  // st is filled when stat succeeds, so the cases below look at it after bThere alone. bInside
  // comes second because it needs an existing path.
  const bool bThere = stat(path.c_str(), &st) == 0 && bInside(root, path);
  bool bOk = false;
  switch (pData->eMethod) {
    case INTFLASH_METHOD_COMPARE:
      if (!bThere) {
        bResult("Couldn't find image/directory %s for compare", pcFile);
      } else if (S_ISDIR(st.st_mode)) {
        std::string sig;
        if (!bCompareFolders(path, DD_INTFLASH_sRoot(), 0))
          break;
        // Equal files are not enough; the flash must also carry the signature the order names.
        // bCompareFolders has already set the text for its own failures.
        if (!bReadSignature(&sig))
          bResult("Signature open failure");
        else if (sig != pData->pSignature)
          bResult("Signature mismatch");
        else
          bOk = !bResult("Directory %s was compared successfully", pcFile);
      } else {
        bOk = bCompareImage(path, pcFile);
      }
      break;
    case INTFLASH_METHOD_IMAGE: {
      // the image is made in a folder of the card, never through a link
      const size_t slash = path.rfind('/');
      struct stat lst;
      // The image need not exist yet, so its folder is checked instead of the file. An existing
      // name must be a regular file, which is then overwritten; a link or a folder is refused.
      if (!bInside(root, path.substr(0, slash)) || (lstat(path.c_str(), &lst) == 0 && !S_ISREG(lst.st_mode)))
        bResult("Couldn't create image %s", pcFile);
      else
        bOk = bImageToCard(path, pcFile);
      break;
    }
    case INTFLASH_METHOD_COPY:
      if (!bThere)
        bResult("Couldn't find image/directory %s for copy", pcFile);
      else if (S_ISDIR(st.st_mode))
        bResult("Directory %s cannot be copied, only an image", pcFile);
      else
        bOk = bCopyImage(path, pcFile, pData->pSignature);
      break;
    default:
      break;
  }
  return bOk ? TRUE : FALSE;
}

const char* U_INTFLASH_pcProgressText(void) { return s_cMvnMessage; }
const char* U_INTFLASH_pcResultText(void) { return s_cMvnSubMsg; }

void U_INTFLASH_vSetService(const U_INTFLASH_SERVICE* pService) {
  // Each pointer falls back to the real function on its own, so a test may replace just one of
  // them.
  s_service.pfnStopTasks = pService != nullptr && pService->pfnStopTasks != nullptr ? pService->pfnStopTasks
                                                                                   : vRealStopTasks;
  s_service.pfnEnd = pService != nullptr && pService->pfnEnd != nullptr ? pService->pfnEnd : vRealEnd;
}

BOOLEAN U_INTFLASH_bUpdateIntFlash(U32 u32Slot) {
  if (u32Slot > 1) return FALSE;
  const std::string mount = std::string("/mnt/mmc") + (char)('0' + u32Slot);
  const std::string root = DD_BOARD_sPath(mount.c_str());
  const std::string inf = root + "/intflash.inf";
  struct stat st;
  // A card without the file is the plain case and returns without a log line.
  if (lstat(inf.c_str(), &st) != 0) return FALSE;
  INTFLASH_INF_DATA order;
  if (!U_INTFLASH_bParseIntflashInf(inf.c_str(), &order)) {
    log_me("intflash: card %u: intflash.inf is no order", (unsigned)u32Slot);
    return FALSE;
  }
  std::string sig;
  const bool bSig = bReadSignature(&sig);
  // Decided before anything is shown or stopped, so a card left in the slot after its copy does
  // not disturb normal running.
  if (!U_INTFLASH_bOrderActs(&order, bSig ? sig.c_str() : nullptr)) {
    log_me("intflash: card %u: order for %s not needed", (unsigned)u32Slot, order.pFileName);
    U_INTFLASH_vFreeInf(&order);
    return FALSE;
  }
  log_me("intflash: card %u: order %d for %s", (unsigned)u32Slot, (int)order.eMethod, order.pFileName);
  {
    // An order that fails without setting a text must not show the result of an earlier one.
    std::lock_guard<std::mutex> hold(s_mvnLock);
    s_cMvnSubMsg[0] = '\0';
  }
  vProgress("Starting");
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVL9"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  U_VIEW_bRegisterLayer(U_INTFLASH_vDrawProgressScreen, COLOR_TEST9_PRIORITY, USED_BY_NONE, 0, FCID("SVL9"), TRUE,
                        nullptr, nullptr, nullptr);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), COLOR_TEST9_PRIORITY, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_UPDATING_CODE, P_NORMAL);
  // From here on there is no way back to normal running, as the stopped tasks are not started
  // again here; every refusal has to come before this line.
  s_service.pfnStopTasks();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  L_CLOCK_Sleep(1000);
  const bool bOk = U_INTFLASH_bRunOrder(&order, root.c_str()) != FALSE;
  // The result text is formatted into the other buffer, so source and target do not overlap.
  vProgress("%s: %s", bOk ? "DONE" : "ERROR", U_INTFLASH_pcResultText());
  log_me("intflash: %s", U_INTFLASH_pcProgressText());
  L_SEMA_Signal(bOk ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // Taken before the order is freed, since U_INTFLASH_vFreeInf sets the method to undefined and a
  // copy would then end in a halt. A failed copy also resets.
  const BOOLEAN bReset = order.eMethod == INTFLASH_METHOD_COPY ? TRUE : FALSE;
  U_INTFLASH_vFreeInf(&order);
  // Leaves the outcome on the screen for ten seconds before a reset wipes it.
  L_CLOCK_Sleep(10000);
  s_service.pfnEnd(bReset);
  return TRUE;
}

void U_INTFLASH_vDrawProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  POINT at{0, 0};
  G_BOX_vDrawFilled(pBitmap, SERVICE_SCREEN_COLOUR, &at, (U32)pBitmap->pixels_wide, (U32)pBitmap->pixels_high);
  char text[MESSAGE_CHARS];
  {
    // The text is copied and the lock released before drawing, so a transfer reporting progress
    // does not wait for the screen.
    std::lock_guard<std::mutex> hold(s_mvnLock);
    memcpy(text, s_cMvnMessage, sizeof text);
  }
  U_DIALOG_vDrawDialog(pBitmap, text, std_16x17_font_def_ptr, 2, (U16)(pBitmap->pixels_wide * 2 / 3), nullptr,
                       nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}
