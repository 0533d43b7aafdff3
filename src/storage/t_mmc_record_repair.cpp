// Finishing a sonar recording that was not closed. The writer flushes its
// ping and index files every two seconds of pings and writes the header's
// start when it opens, its counts only at the close; a power cut, a crash or
// a kill in between leaves a header shorter than 64 bytes, which the review
// list passes over. Such a recording (not the open one: the writer is asked
// under its lock, and a folder once taken is never opened again) is made
// whole from what its ping files hold:
//
// 1. Each beam's ping file is walked from its start, record by record (the
//    72-byte tagged header, then the samples), as far as the records are
//    whole and sound; a cut last record and anything after a damaged one is
//    left where it is (the reader never reaches it: no index entry points
//    there).
// 2. Each beam's index file is written afresh from those records under a
//    temporary name, then renamed over the old one.
// 3. The header: the start the writer left (or, when it left none, the
//    version, the unit's model and the name, with no place), the counts from
//    the walk; written under a temporary name, then renamed over.
//
// A crash during the repair leaves the old files or the new ones, never a
// half-written one, and the header is renamed last, so the recording is
// listed only once its index files are whole. A recording without a single
// whole ping is removed. Everything read is outside input: sizes are
// checked before use, a sample count above PING_MAX_SAMPLES ends the walk.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kernel/l_log.h"
#include "platform/dd_board.h"
#include "sonar/u_ping.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"

namespace {

constexpr U32 REPAIR_BEAMS = 5;
constexpr U32 RECORD_HEAD = SONAR_RECORD_PING_HEADER_BYTES;

// The tag bytes of a record's header and where they stand.
struct TAG_AT {
  U8 u8Offset;
  U8 u8Tag;
};
const TAG_AT s_aTags[] = {{4, 0x80},  {9, 0x81},  {14, 0x82}, {19, 0x83}, {24, 0x84}, {29, 0x85},
                          {34, 0x86}, {39, 0x87}, {44, 0x50}, {46, 0x51}, {48, 0x92}, {53, 0x53},
                          {55, 0x54}, {57, 0x95}, {62, 0x56}, {64, 0x57}, {66, 0xA0}, {71, 0x21}};
constexpr U32 RECORD_BEAM_AT = 45, RECORD_INDEX_AT = 5, RECORD_STAMP_AT = 10, RECORD_SAMPLES_AT = 67;

U32 u32Be(const U8* p) { return ((U32)p[0] << 24) | ((U32)p[1] << 16) | ((U32)p[2] << 8) | p[3]; }
void vPutBe(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = (U8)(v >> (24 - 8 * i));
}

BOOLEAN bReadFd(void* pvContext, U64 u64Offset, U8* pu8Out, U32 nBytes) {
  const int fd = *static_cast<const int*>(pvContext);
  U32 got = 0;
  while (got < nBytes) {
    const ssize_t n = pread(fd, pu8Out + got, nBytes - got, (off_t)(u64Offset + got));
    if (n <= 0) return FALSE;
    got += (U32)n;
  }
  return TRUE;
}

// Writes the bytes as the file at host path, whole or not at all: under a
// temporary name, flushed, then renamed over.
bool bWriteWhole(const std::string& host, const U8* p, size_t n) {
  const std::string temp = host + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < n) {
    const ssize_t w = write(fd, p + done, n - done);
    if (w <= 0) break;
    done += (size_t)w;
  }
  const bool bOk = done == n && fdatasync(fd) == 0;
  if (close(fd) != 0 || !bOk || rename(temp.c_str(), host.c_str()) != 0) {
    const int e = errno;
    unlink(temp.c_str());
    errno = e;
    return false;
  }
  return true;
}

void vAddEntry(void* pvContext, U32 u32StampMs, U32 u32Offset) {
  auto* pIndex = static_cast<std::vector<U8>*>(pvContext);
  U8 entry[SONAR_RECORD_INDEX_ENTRY_BYTES];
  vPutBe(entry, u32StampMs);
  vPutBe(entry + 4, u32Offset);
  pIndex->insert(pIndex->end(), entry, entry + sizeof entry);
}

// The start of the header the writer left, or a stand-in: the version, the
// unit's model and the name, no place or time.
void vStartOfHeader(const std::string& hostHeader, const std::string& name, SONAR_RECORD_THUMB_HEADER* pHeader) {
  U8 bytes[SONAR_RECORD_THUMB_HEADER_SIZE] = {};
  size_t n = 0;
  if (FILE* f = fopen(hostHeader.c_str(), "rb")) {
    n = fread(bytes, 1, sizeof bytes, f);
    fclose(f);
  }
  if (n >= T_MMC_RECORD_HEADER_START_BYTES && bytes[0] == SONAR_RECORD_VERSION) {
    memset(bytes + T_MMC_RECORD_HEADER_START_BYTES, 0, sizeof bytes - T_MMC_RECORD_HEADER_START_BYTES);
    T_MMC_vDecodeRecordHeader(bytes, pHeader);
    return;
  }
  *pHeader = SONAR_RECORD_THUMB_HEADER();
  pHeader->u8Version = SONAR_RECORD_VERSION;
  pHeader->u8WaterType = 255;
  U32 u32Model = 0;
  pHeader->u32ModelNumber = H_DATABASE_bFetchU32(FCID("SMDL"), &u32Model, nullptr, nullptr) ? u32Model : 0;
  pHeader->bWaypointValid = FALSE;
  snprintf(pHeader->RecordingStartWaypoint.sName, sizeof pHeader->RecordingStartWaypoint.sName, "%s.SON",
           name.c_str());
}

}  // namespace

void T_MMC_vWalkPingFile(const T_MMC_PING_FILE* pFile, U32 u32Beam,
                         void (*pfEntry)(void* pvContext, U32 u32StampMs, U32 u32Offset), void* pvEntryContext,
                         T_MMC_PING_WALK* pWalk) {
  *pWalk = T_MMC_PING_WALK();
  if (pFile == nullptr || pFile->pfRead == nullptr) return;
  U64 at = 0;
  U32 u32LastStamp = 0;
  for (;;) {
    // An index entry holds a 32-bit offset: a record starting past it is
    // out of the index's reach.
    if (at > 0xFFFFFFFFull || pFile->u64Size < RECORD_HEAD || at > pFile->u64Size - RECORD_HEAD) break;
    U8 head[RECORD_HEAD];
    if (!pFile->pfRead(pFile->pvContext, at, head, RECORD_HEAD)) break;
    if (head[0] != 0xC0 || head[1] != 0xDE || head[2] != 0xAB || (head[3] & 0xFE) != 0x20) break;
    bool bTags = true;
    for (const TAG_AT& t : s_aTags) bTags = bTags && head[t.u8Offset] == t.u8Tag;
    if (!bTags || head[RECORD_BEAM_AT] != u32Beam) break;
    const U32 u32Samples = u32Be(head + RECORD_SAMPLES_AT);
    const U32 u32Stamp = u32Be(head + RECORD_STAMP_AT);
    if (u32Samples > PING_MAX_SAMPLES || pFile->u64Size - at - RECORD_HEAD < u32Samples) break;
    if (pWalk->u32Records > 0 && u32Stamp < u32LastStamp) break;
    const U32 u32Index = u32Be(head + RECORD_INDEX_AT);
    const U32 u32Size = RECORD_HEAD + u32Samples;
    if (pfEntry != nullptr) pfEntry(pvEntryContext, u32Stamp, (U32)at);
    if (pWalk->u32Records == 0 || u32Index >= pWalk->u32HighestIndex) {
      pWalk->u32HighestIndex = u32Index;
      pWalk->u32SizeOfHighest = u32Size;
    }
    if (u32Index == 1) {
      pWalk->bHaveIndexOne = TRUE;
      pWalk->u32StampOfIndexOne = u32Stamp;
    }
    pWalk->u32Records++;
    pWalk->u32LastStampMs = u32LastStamp = u32Stamp;
    at += u32Size;
    pWalk->u64WholeBytes = at;
    if (pWalk->u32Records == 0xFFFFFFFFu) break;
  }
}

BOOLEAN T_MMC_bFinishUnclosedRecording(const char* pcBoardHeader) {
  const size_t nName = pcBoardHeader != nullptr ? strlen(pcBoardHeader) : 0;
  if (nName < 10 || strcasecmp(pcBoardHeader + nName - 4, ".DAT") != 0) return FALSE;
  if (T_MMC_bIsOpenRecording(pcBoardHeader)) return FALSE;
  const std::string boardHeader = pcBoardHeader;
  const std::string boardFolder = boardHeader.substr(0, nName - 4);
  const std::string name = boardFolder.substr(boardFolder.rfind('/') + 1);
  const std::string hostHeader = DD_BOARD_sPath(boardHeader.c_str());
  const std::string hostFolder = DD_BOARD_sPath(boardFolder.c_str());
  struct stat st;
  if (lstat(hostHeader.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size >= (off_t)SONAR_RECORD_THUMB_HEADER_SIZE))
    return S_ISREG(st.st_mode) ? TRUE : FALSE;

  SONAR_RECORD_THUMB_HEADER header;
  vStartOfHeader(hostHeader, name, &header);
  header.u32NumberOfPings = header.u32TotalTimeMs = header.u32PingSizeBytes = 0;
  header.u32FirstPingPeriodMs = header.u32BeamMask = 0;
  U32 u32Highest = 0;
  bool bAny = false;
  for (U32 b = 0; b < REPAIR_BEAMS; b++) {
    char file[16];
    snprintf(file, sizeof file, "/B%03u.SON", (unsigned)b);
    const std::string son = hostFolder + file;
    int fd = open(son.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat sonStat;
    if (fstat(fd, &sonStat) != 0 || !S_ISREG(sonStat.st_mode)) {
      close(fd);
      continue;
    }
    std::vector<U8> index;
    T_MMC_PING_FILE source = {bReadFd, &fd, (U64)sonStat.st_size};
    T_MMC_PING_WALK walk;
    T_MMC_vWalkPingFile(&source, b, vAddEntry, &index, &walk);
    close(fd);
    snprintf(file, sizeof file, "/B%03u.IDX", (unsigned)b);
    if (!bWriteWhole(hostFolder + file, index.data(), index.size())) {
      log_me("recording: %s cannot be finished, its index %s cannot be written (%s)", name.c_str(), file + 1,
             strerror(errno));
      return FALSE;
    }
    if (walk.u32Records == 0) continue;
    if ((U64)walk.u64WholeBytes < (U64)sonStat.st_size)
      log_me("recording: %s beam %u: %llu bytes after its last whole ping passed over", name.c_str(), (unsigned)b,
             (unsigned long long)((U64)sonStat.st_size - walk.u64WholeBytes));
    header.u32BeamMask |= 1u << b;
    header.u32NumberOfPings += walk.u32Records;
    if (walk.u32LastStampMs > header.u32TotalTimeMs) header.u32TotalTimeMs = walk.u32LastStampMs;
    if (!bAny || walk.u32HighestIndex >= u32Highest) {
      u32Highest = walk.u32HighestIndex;
      header.u32PingSizeBytes = walk.u32SizeOfHighest;
    }
    if (walk.bHaveIndexOne) header.u32FirstPingPeriodMs = walk.u32StampOfIndexOne;
    bAny = true;
  }
  if (!bAny) {
    log_me("recording: %s was not closed and holds no whole ping: removed", name.c_str());
    T_MMC_vRemoveRecording(boardFolder.c_str(), boardHeader.c_str());
    return FALSE;
  }
  U8 bytes[SONAR_RECORD_THUMB_HEADER_SIZE];
  T_MMC_vEncodeRecordHeader(&header, bytes);
  if (!bWriteWhole(hostHeader, bytes, sizeof bytes)) {
    log_me("recording: %s cannot be finished, its header cannot be written (%s)", name.c_str(), strerror(errno));
    return FALSE;
  }
  log_me("recording: %s was not closed: finished from its ping files, %u pings, %u ms", name.c_str(),
         (unsigned)header.u32NumberOfPings, (unsigned)header.u32TotalTimeMs);
  return TRUE;
}
