// Sonar recording to a card: the processing task opens a recording, hands
// over each processed ping and closes it; every call runs on that task's
// thread. A recording is the folder "R%05d" in the card's "RECORD" folder
// with a ping file and an index file per beam, and the header file
// "R%05d.DAT" beside the folder.
//
// What a crash (or a pulled card) at any moment leaves behind: the ping
// and index files are flushed to the card every RECORD_FLUSH_MS of pings
// (and in between whenever a 16 KB ping buffer or a 4 KB index buffer
// fills), so they hold every ping but those of the last two seconds; a
// record is handed to the stream in one write, so a cut falls between or
// inside the last one, which the reader passes over. The header file holds
// only its first RECORD_HEADER_START_BYTES (the start: version, model,
// place, time, name) until the close writes all 64, so the review list,
// which passes over headers shorter than 64 bytes, never offers a recording
// whose counts were not written; when the card is next looked at, such a
// recording that is not the open one is finished from its ping files
// (T_MMC_bFinishUnclosedRecording), or removed when it holds no whole ping.
// A recording closed without a ping is removed at once.
//
// The storage task reads the flags below (is a recording open) and the
// message status, both atomic, and asks which header is the open one under
// s_openLock: the open holds it from choosing the folder until its header is
// named, the close until the header is whole, so a recording is never taken
// for unfinished while it is being opened or closed.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "common/datadict.h"
#include "ui/t_view_capture.h"
#include "ui/t_view_review.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_fs.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "platform/dd_board.h"
#include "sonar/u_ping.h"
#include "storage/t_mmc.h"
#include "storage/t_mmc_nav.h"
#include "storage/u_mmc.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_client.h"

namespace {

constexpr U32 RECORD_BEAMS = 5;
constexpr U32 PACED_BEAMS = 4;  // beam 4 never paces the progress items
constexpr U32 NO_PACING_BEAM = 255;
constexpr U8 PACING_COUNTDOWN = 8;
constexpr U32 LAST_RECORDING_NUMBER = 99999;
constexpr U32 FOLDER_TRIES = 21;
constexpr U32 LEAST_FREE_KB = 200;
constexpr U32 RECORDING_ICON = 28;
constexpr int INDEX_BUFFER_BYTES = 4096;
// The ping and index files reach the card at least this often (ping time).
constexpr U32 RECORD_FLUSH_MS = 2000;
constexpr int PRIORITY_RAISE = 10;

size_t nRealWrite(const void* p, size_t size, size_t n, FILE* f) { return fwrite(p, size, n, f); }
long nRealTell(FILE* f) { return ftell(f); }
BOOLEAN bRealVolume(const char* pcPath, VOL_INFO* pInfo) { return T_MMC_bGetVolumeInfoFromDeviceName(pcPath, pInfo); }
const T_MMC_RECORD_IO s_realIO = {nRealWrite, nRealTell, bRealVolume};

struct Writer {
  T_MMC_RECORD_IO io = s_realIO;
  std::string sFolder;      // board path of the recording folder; empty: no recording
  std::string sHeaderPath;  // board path of the header file
  std::string sName;        // "R%05d"
  FILE* pHeader = nullptr;
  FILE* apSon[RECORD_BEAMS] = {};
  FILE* apIdx[RECORD_BEAMS] = {};
  SONAR_RECORD_THUMB_HEADER header{};
  U32 u32PingIndex = 0;
  U32 u32StartMs = 0;
  U32 u32PingTimeStamp = 0;
  U32 u32FirstPingPeriod = 0;
  U32 u32PingSizeBytes = 0;
  U32 u32RecordingSizeBytes = 0;
  U32 u32LastFlushStamp = 0;  // ping time of the last flush
  BOOLEAN bVolumeKnown = FALSE;
  VOL_INFO info{};
  U8 au8Countdown[PACED_BEAMS] = {};
  U32 u32LowBeamPinging = NO_PACING_BEAM;
  BOOLEAN bValidRecordingComplete = FALSE;
};

Writer s_w;
char s_aacSonBuffer[RECORD_BEAMS][16384];
char s_aacIdxBuffer[RECORD_BEAMS][INDEX_BUFFER_BYTES];
std::atomic<bool> s_bRecordingOpen{false};
std::mutex s_openLock;
std::string s_sOpenHeader;  // board path of the open recording's header; guarded by s_openLock
// The record as written: tagged header and at most PING_MAX_SAMPLES samples.
U8 s_au8Record[SONAR_RECORD_PING_HEADER_BYTES + PING_MAX_SAMPLES];

void vPutU32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(v >> (24 - 8 * i));
}

U8* pPut4(U8* p, U8 tag, U32 v) {
  *p++ = tag;
  vPutU32(p, v);
  return p + 4;
}

U8* pPut1(U8* p, U8 tag, U8 v) {
  *p++ = tag;
  *p++ = v;
  return p + 0;
}

BOOLEAN bFloat(FOURCHARID id, float* pf) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(id, pf, &bValid, nullptr) && bValid && std::isfinite(*pf) ? TRUE : FALSE;
}

// A value x 10, truncated, with bit 16 marking it present; 0 when absent.
U32 u32TenthsWord(BOOLEAN bHave, float f) {
  if (!bHave || f < 0.0f) return 0;
  const float t = f * 10.0f;
  return 0x10000u | (t >= 65535.0f ? 0xFFFFu : static_cast<U32>(t));
}

U32 u32HeadingWord(void) {
  float f = 0.0f;
  // A compass heading, when one can be read at all, is preferred to the GPS one.
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &f, nullptr, nullptr) && std::isfinite(f)) return u32TenthsWord(TRUE, f);
  const BOOLEAN bHave = bFloat(FCID("IHDG"), &f);
  return u32TenthsWord(bHave, f);
}

U32 u32DepthTenths(void) {
  float f = 0.0f;
  if (!bFloat(FCID("IDEP"), &f) || f <= 0.0f) return 0;
  const float t = f * 10.0f;
  return t >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<U32>(t);
}

U32 u32Rounded(FOURCHARID id) {
  float f = 0.0f;
  if (!bFloat(id, &f) || f <= 0.0f) return 0;
  return f >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<U32>(lroundf(f));
}

void vCloseFiles(void) {
  for (U32 b = 0; b < RECORD_BEAMS; b++) {
    if (s_w.apSon[b]) fclose(s_w.apSon[b]);
    s_w.apSon[b] = nullptr;
    if (s_w.apIdx[b] && fclose(s_w.apIdx[b]) != 0)
      log_me("recording: index of beam %u could not be finished", static_cast<unsigned>(b));
    s_w.apIdx[b] = nullptr;
  }
}

void vRemoveRecording(const std::string& folder, const std::string& header) {
  const std::string host = DD_BOARD_sPath(folder.c_str());
  if (PELVAR_DIR* pDir = FS_OpenDir(host.c_str())) {
    std::string names;
    while (PELVAR_DIRENT* pEntry = FS_ReadDir(pDir)) {
      const char* pc = pEntry->pDirent->d_name;
      if (pc[0] != '.' && pEntry->attr != FS_ATTR_DIRECTORY) unlink((host + "/" + pc).c_str());
    }
    FS_CloseDir(pDir);
  }
  if (rmdir(host.c_str()) != 0 && errno != ENOENT)
    log_me("recording: folder %s could not be removed (%s)", folder.c_str(), strerror(errno));
  unlink(DD_BOARD_sPath(header.c_str()).c_str());
}

// Stops the recording on a write fault: files kept, the switch turned off.
void vStopWithError(SAVE_STATUS eStatus) {
  T_MMC_vCloseSonarMMCFiles(FALSE);
  T_MMC_vSetStatus(eStatus, nullptr);
  H_DATABASE_bUpdateValueU32(FCID("CSRE"), 0, P_NORMAL);
}

void vSendViewStart(U32 u32Slot) {
  MBOX mbox = 0;
  if (!U_CLIENT_bFetchMailbox(FCID("TVUE"), &mbox)) return;
  auto* pMsg = U_CLIENT_pNewMessage<MSG_PING_VIEW_START>(CMD_ID_PING_START);
  pMsg->u32StartDateTime = s_w.header.RecordingStartWaypoint.u32DateTime;
  pMsg->u32CardAvailableKB = s_w.info.u32FreeKB;
  pMsg->u32CardSizeKB = s_w.info.u32TotalKB;
  pMsg->u8DeviceNumber = static_cast<U8>(u32Slot);
  snprintf(pMsg->sFileName, sizeof pMsg->sFileName, "%s", s_w.sName.c_str());
  U_CLIENT_bPost(mbox, pMsg, NORMAL_PRIORITY);
}

void vFillHeader(void) {
  SONAR_RECORD_THUMB_HEADER& h = s_w.header;
  h = SONAR_RECORD_THUMB_HEADER();
  h.u8Version = SONAR_RECORD_VERSION;
  U32 u = 0;
  h.u8WaterType = H_DATABASE_bFetchU32(FCID("YSWA"), &u, nullptr, nullptr) ? static_cast<U8>(u) : 255;
  float f = 0.0f;
  h.u8BatteryVoltage = bFloat(FCID("IVLT"), &f) && f > 0.0f ? static_cast<U8>(std::min(255L, lroundf(f * 10.0f))) : 0;
  h.u32ModelNumber = H_DATABASE_bFetchU32(FCID("SMDL"), &u, nullptr, nullptr) ? u : 0;
  h.u32Temperature = u32Rounded(FCID("ITMP"));
  h.u32Pressure = u32Rounded(FCID("IBAR"));
  S32 lat = 0, lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat, nullptr);
  H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon, nullptr);
  h.bWaypointValid = bLat && bLon ? TRUE : FALSE;
  h.RecordingStartWaypoint.pt.x = lon;
  h.RecordingStartWaypoint.pt.y = lat;
  h.RecordingStartWaypoint.u32DateTime = H_DATABASE_bFetchU32(FCID("IDTM"), &u, nullptr, nullptr) ? u : 0;
  snprintf(h.RecordingStartWaypoint.sName, sizeof h.RecordingStartWaypoint.sName, "%s.SON", s_w.sName.c_str());
}

void vPacing(U32 u32Beam) {
  if (u32Beam >= PACED_BEAMS) return;
  U32 pacing = NO_PACING_BEAM;
  for (U32 b = 0; b < PACED_BEAMS; b++) {
    if (s_w.au8Countdown[b] == 0) continue;
    s_w.au8Countdown[b]--;
    if (pacing == NO_PACING_BEAM) pacing = b;
  }
  s_w.u32LowBeamPinging = pacing;
  s_w.au8Countdown[u32Beam] = PACING_COUNTDOWN;
}

BOOLEAN bOpenBeam(U32 b) {
  char name[16];
  snprintf(name, sizeof name, "/B%03u.SON", static_cast<unsigned>(b));
  s_w.apSon[b] = fopen(DD_BOARD_sPath((s_w.sFolder + name).c_str()).c_str(), "wb");
  snprintf(name, sizeof name, "/B%03u.IDX", static_cast<unsigned>(b));
  s_w.apIdx[b] = fopen(DD_BOARD_sPath((s_w.sFolder + name).c_str()).c_str(), "wb");
  if (s_w.apSon[b] && s_w.apIdx[b]) {
    // Records reach the card in 16 KB writes, the index 512 entries at a
    // time, or less at a flush.
    setvbuf(s_w.apSon[b], s_aacSonBuffer[b], _IOFBF, sizeof s_aacSonBuffer[b]);
    setvbuf(s_w.apIdx[b], s_aacIdxBuffer[b], _IOFBF, sizeof s_aacIdxBuffer[b]);
    return TRUE;
  }
  log_me("recording: files of beam %u cannot be made in %s (%s)", static_cast<unsigned>(b), s_w.sFolder.c_str(),
         strerror(errno));
  return FALSE;
}

// Hands what the ping and index streams hold to the card and waits for it
// (a power cut then costs only the pings since). The error of the first
// that fails, 0 when all went.
int nFlushFiles(void) {
  int nError = 0;
  for (U32 b = 0; b < RECORD_BEAMS; b++) {
    for (FILE* f : {s_w.apSon[b], s_w.apIdx[b]}) {
      if (f == nullptr) continue;
      if ((fflush(f) != 0 || fdatasync(fileno(f)) != 0) && nError == 0) nError = errno != 0 ? errno : EIO;
    }
  }
  return nError;
}

}  // namespace

void T_MMC_vEncodeRecordHeader(const SONAR_RECORD_THUMB_HEADER* h, U8* p) {
  memset(p, 0, SONAR_RECORD_THUMB_HEADER_SIZE);
  p[0] = h->u8Version;
  p[1] = h->u8WaterType;
  p[2] = h->u8BatteryVoltage;
  p[3] = h->bWaypointValid ? 1 : 0;
  vPutU32(p + 4, h->u32ModelNumber);
  vPutU32(p + 8, h->u32Temperature);
  vPutU32(p + 12, h->u32Pressure);
  // The waypoint's status, icon and depth bytes stay 0.
  vPutU32(p + 20, h->RecordingStartWaypoint.u32DateTime);
  vPutU32(p + 24, static_cast<U32>(h->RecordingStartWaypoint.pt.x));
  vPutU32(p + 28, static_cast<U32>(h->RecordingStartWaypoint.pt.y));
  memcpy(p + 32, h->RecordingStartWaypoint.sName, sizeof h->RecordingStartWaypoint.sName);
  vPutU32(p + 44, h->u32NumberOfPings);
  vPutU32(p + 48, h->u32TotalTimeMs);
  vPutU32(p + 52, h->u32PingSizeBytes);
  vPutU32(p + 56, h->u32FirstPingPeriodMs);
  vPutU32(p + 60, h->u32BeamMask);
}

U32 T_MMC_u32EncodePingRecord(const PING_DESCRIPTOR* pPing, U32 u32PingIndex, U32 u32TimeStampMs, U32 u32Heading,
                              U32 u32Speed, U32 u32Depth, U8* pu8Out) {
  const U32 n = pPing->u32NumberOfSamples < PING_MAX_SAMPLES ? pPing->u32NumberOfSamples : PING_MAX_SAMPLES;
  U8* p = pu8Out;
  *p++ = 0xC0;
  *p++ = 0xDE;
  *p++ = 0xAB;
  *p++ = pPing->bSimulated ? 0x20 : 0x21;
  p = pPut4(p, 0x80, u32PingIndex);
  p = pPut4(p, 0x81, u32TimeStampMs);
  p = pPut4(p, 0x82, static_cast<U32>(pPing->Location.s32LongitudeMM));
  p = pPut4(p, 0x83, static_cast<U32>(pPing->Location.s32LatitudeMM));
  p = pPut4(p, 0x84, u32Heading);
  p = pPut4(p, 0x85, u32Speed);
  p = pPut4(p, 0x86, pPing->u32PPIPositionInfo);
  p = pPut4(p, 0x87, u32Depth);
  p = pPut1(p, 0x50, static_cast<U8>(pPing->Beam));
  p = pPut1(p, 0x51, pPing->u8Transducer);
  p = pPut4(p, 0x92, pPing->u32TransmitFrequencyHertz);
  p = pPut1(p, 0x53, pPing->u8TransmitCycles);
  p = pPut1(p, 0x54, pPing->u8TransmitPower);
  p = pPut4(p, 0x95, pPing->u32SamplePeriodMicroSeconds);
  p = pPut1(p, 0x56, pPing->u8NoiseLevel);
  p = pPut1(p, 0x57, pPing->u8PeakNoiseLevel);
  p = pPut4(p, 0xA0, n);
  *p++ = 0x21;
  if (n > 0 && pPing->pu8RawSonarData) memcpy(p, pPing->pu8RawSonarData, n);
  return SONAR_RECORD_PING_HEADER_BYTES + n;
}

BOOLEAN T_MMC_bIsOpenRecording(const char* pcBoardHeader) {
  std::lock_guard<std::mutex> hold(s_openLock);
  return pcBoardHeader != nullptr && s_sOpenHeader == pcBoardHeader ? TRUE : FALSE;
}

void T_MMC_vRemoveRecording(const char* pcBoardFolder, const char* pcBoardHeader) {
  vRemoveRecording(pcBoardFolder, pcBoardHeader);
}

void T_MMC_vSetRecordIO(const T_MMC_RECORD_IO* pIO) { s_w.io = pIO ? *pIO : s_realIO; }

U32 T_MMC_u32RecordingPacingBeam(void) { return s_w.u32LowBeamPinging; }

BOOLEAN T_MMC_bRecordingOpen(void) { return s_bRecordingOpen.load() ? TRUE : FALSE; }

BOOLEAN T_MMC_bOpenSonarMMCFiles(void) {
  if (!s_w.sFolder.empty()) T_MMC_vCloseSonarMMCFiles(FALSE);
  s_w.u32PingIndex = 0;
  s_w.u32RecordingSizeBytes = 0;
  s_w.u32PingSizeBytes = 0;
  s_w.u32FirstPingPeriod = 0;
  s_w.u32PingTimeStamp = 0;
  s_w.u32LowBeamPinging = NO_PACING_BEAM;
  memset(s_w.au8Countdown, 0, sizeof s_w.au8Countdown);

  static const char* const s_apcFolders[] = {MMC_RECORD_FOLDER, nullptr};
  char* pcBase = T_MMC_pcDeviceMakeDirectory(s_apcFolders, nullptr);
  if (pcBase == nullptr) {
    log_me("recording: no card folder can take a recording");
    return FALSE;
  }
  const std::string base = std::string(pcBase) + "/";
  H_MEMORY_vFree(pcBase);
  U32 u32Last = 0;
  const BOOLEAN bCounter = H_DATABASE_bFetchU32(FCID("SFSR"), &u32Last, nullptr, nullptr);
  const U32 u32First = !bCounter || u32Last >= LAST_RECORDING_NUMBER ? 1 : u32Last + 1;
  U32 u32Number = u32First;
  BOOLEAN bMade = FALSE;
  char name[16];
  std::unique_lock<std::mutex> openHold(s_openLock);
  for (U32 t = 0; t < FOLDER_TRIES; t++) {
    snprintf(name, sizeof name, "R%05u", static_cast<unsigned>(u32Number));
    if (mkdir(DD_BOARD_sPath((base + name).c_str()).c_str(), 0777) == 0) {
      bMade = TRUE;
      break;
    }
    u32Number = u32Number >= LAST_RECORDING_NUMBER ? 1 : u32Number + 1;
  }
  if (!bMade) {
    H_DATABASE_bUpdateValueU32(FCID("SFSR"), u32First, P_NORMAL);
    log_me("recording: folders R%05u and the %u after it are taken", static_cast<unsigned>(u32First),
           static_cast<unsigned>(FOLDER_TRIES - 1));
    return FALSE;
  }
  H_DATABASE_bUpdateValueU32(FCID("SFSR"), u32Number, P_NORMAL);
  s_w.sName = name;
  s_w.sFolder = base + name;
  s_w.sHeaderPath = s_w.sFolder + ".DAT";
  s_w.pHeader = fopen(DD_BOARD_sPath(s_w.sHeaderPath.c_str()).c_str(), "wb");
  if (s_w.pHeader == nullptr) {
    log_me("recording: %s cannot be made (%s)", s_w.sHeaderPath.c_str(), strerror(errno));
    vRemoveRecording(s_w.sFolder, s_w.sHeaderPath);
    s_w.sFolder.clear();
    return FALSE;
  }
  s_sOpenHeader = s_w.sHeaderPath;
  openHold.unlock();
  std::string mount = base;
  const size_t cut = mount.find('/', strlen("/mnt/mmc"));
  if (cut != std::string::npos) mount.resize(cut);
  s_w.info = VOL_INFO();
  s_w.bVolumeKnown = s_w.io.pfnVolume(mount.c_str(), &s_w.info);
  if (s_w.bVolumeKnown && s_w.info.u32FreeKB <= LEAST_FREE_KB) {
    log_me("recording: %u KB free on %s, too little to record", static_cast<unsigned>(s_w.info.u32FreeKB),
           mount.c_str());
    T_MMC_vCloseSonarMMCFiles(TRUE);
    return FALSE;
  }
  vFillHeader();
  {
    // The start of the header now, so that a recording cut off by a power
    // cut can be finished with its place and time.
    U8 bytes[SONAR_RECORD_THUMB_HEADER_SIZE];
    T_MMC_vEncodeRecordHeader(&s_w.header, bytes);
    if (fwrite(bytes, 1, T_MMC_RECORD_HEADER_START_BYTES, s_w.pHeader) != T_MMC_RECORD_HEADER_START_BYTES ||
        fflush(s_w.pHeader) != 0 || fdatasync(fileno(s_w.pHeader)) != 0)
      log_me("recording: the start of %s cannot be written (%s)", s_w.sHeaderPath.c_str(), strerror(errno));
  }
  s_w.u32LastFlushStamp = 0;
  const U32 u32Slot = mount.size() > 0 && mount.back() == '1' ? 1 : 0;
  s_bRecordingOpen = true;
  vSendViewStart(u32Slot);
  T_MMC_pNavigation()->pfnMarkNamed(s_w.sName.c_str(), RECORDING_ICON, nullptr, nullptr);
  T_MMC_vInitViewParameters();
  log_me("recording: %s opened", s_w.sFolder.c_str());
  return TRUE;
}

void T_MMC_vSaveRawDataToMMC(const PING_DESCRIPTOR* pPing) {
  if (s_w.sFolder.empty() || pPing == nullptr) return;
  const U32 b = static_cast<U32>(pPing->Beam);
  if (b >= RECORD_BEAMS) {
    log_me("recording: a ping of beam %u cannot be recorded", b);
    vStopWithError(MMC_WRITE_ERROR);
    return;
  }
  if ((s_w.apSon[b] == nullptr || s_w.apIdx[b] == nullptr) && !bOpenBeam(b)) {
    vStopWithError(MMC_WRITE_ERROR);
    return;
  }
  const ERC ercPriority = L_TASK_GetPriority(0);
  if (ercPriority > PRIORITY_RAISE) L_TASK_SetPriority(0, static_cast<PRIORITY>(ercPriority - PRIORITY_RAISE));

  errno = 0;
  const long lOffset = s_w.io.pfnTell(s_w.apSon[b]);
  U32 u32Stamp = 0;
  if (s_w.u32PingIndex == 0) {
    s_w.u32StartMs = pPing->u32TimeStampMilliSeconds;
  } else {
    u32Stamp = pPing->u32TimeStampMilliSeconds - s_w.u32StartMs;
    if (s_w.u32PingIndex == 1) s_w.u32FirstPingPeriod = u32Stamp;
  }
  float fSpeed = 0.0f;
  const BOOLEAN bSpeed = bFloat(FCID("ISPD"), &fSpeed);
  const U32 u32Size = T_MMC_u32EncodePingRecord(pPing, s_w.u32PingIndex, u32Stamp, u32HeadingWord(),
                                                u32TenthsWord(bSpeed, fSpeed), u32DepthTenths(), s_au8Record);
  SAVE_STATUS eFault = SUCCESS;
  if (lOffset < 0 || static_cast<unsigned long>(lOffset) > 0xFFFFFFFFul) {
    const int e = errno;
    log_me("recording: beam %u ping file at its limit: error %d (%s), ping %u bytes, position %ld",
           static_cast<unsigned>(b), e, strerror(e), static_cast<unsigned>(u32Size), lOffset);
    eFault = MMC_FILE_TOO_BIG;
  } else {
    errno = 0;
    const size_t nWritten = s_w.io.pfnWrite(s_au8Record, 1, u32Size, s_w.apSon[b]);
    const int e = errno;
    U8 entry[8];
    vPutU32(entry, u32Stamp);
    vPutU32(entry + 4, static_cast<U32>(lOffset));
    if (nWritten != u32Size) {
      log_me("recording: beam %u ping of %u bytes cut at %u: error %d (%s)", static_cast<unsigned>(b),
             static_cast<unsigned>(u32Size), static_cast<unsigned>(nWritten), e, strerror(e));
      eFault = e == EFBIG ? MMC_FILE_TOO_BIG : e == ENOSPC ? MMC_FULL : MMC_WRITE_ERROR;
    } else if (fwrite(entry, 1, sizeof entry, s_w.apIdx[b]) != sizeof entry) {
      log_me("recording: index of beam %u cannot be written", static_cast<unsigned>(b));
      eFault = MMC_WRITE_ERROR;
    } else {
      s_w.u32RecordingSizeBytes += u32Size;
      s_w.u32PingIndex++;
      s_w.u32PingTimeStamp = u32Stamp;
      s_w.u32PingSizeBytes = u32Size;
      s_w.header.u32BeamMask |= 1u << b;
      if (u32Stamp - s_w.u32LastFlushStamp >= RECORD_FLUSH_MS) {
        s_w.u32LastFlushStamp = u32Stamp;
        if (const int e = nFlushFiles()) {
          log_me("recording: pings cannot be flushed to the card: error %d (%s)", e, strerror(e));
          eFault = e == ENOSPC ? MMC_FULL : MMC_WRITE_ERROR;
        }
      }
    }
  }
  if (ercPriority > PRIORITY_RAISE) L_TASK_SetPriority(0, static_cast<PRIORITY>(ercPriority));

  if (eFault == MMC_FILE_TOO_BIG) {
    // The notice stays until EXIT (the status registers the key for the storage task).
    vStopWithError(MMC_FILE_TOO_BIG);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  if (eFault != SUCCESS) {
    vStopWithError(eFault);
    return;
  }
  vPacing(b);
  T_MMC_vUpdateViewProgress(b, s_w.u32LowBeamPinging, u32Stamp, s_w.u32RecordingSizeBytes, PLAYBACK_MODE_RECORD);
  if (b != s_w.u32LowBeamPinging && s_w.bVolumeKnown && s_w.info.u32FreeKB > 0 &&
      s_w.info.u32FreeKB - std::min(s_w.info.u32FreeKB, s_w.u32RecordingSizeBytes / 1024) <= LEAST_FREE_KB &&
      T_MMC_eStatus() != MMC_FULL) {
    T_MMC_vSetStatus(MMC_FULL, nullptr);
    T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  }
}

void T_MMC_vCloseSonarMMCFiles(U32 u32Reason) {
  // A recording without a ping is nothing anyone could play: not kept.
  const BOOLEAN bRemove = u32Reason || (!s_w.sFolder.empty() && s_w.u32PingIndex == 0) ? TRUE : FALSE;
  const std::string folder = s_w.sFolder;
  std::unique_lock<std::mutex> openHold(s_openLock);
  vCloseFiles();
  s_w.sFolder.clear();
  s_bRecordingOpen = false;
  if (s_w.pHeader != nullptr) {
    s_w.header.u32NumberOfPings = s_w.u32PingIndex;
    s_w.header.u32TotalTimeMs = s_w.u32PingTimeStamp;
    s_w.header.u32PingSizeBytes = s_w.u32PingSizeBytes;
    s_w.header.u32FirstPingPeriodMs = s_w.u32FirstPingPeriod;
    if (s_w.u32PingIndex > 0 && !bRemove) {
      U8 bytes[SONAR_RECORD_THUMB_HEADER_SIZE];
      T_MMC_vEncodeRecordHeader(&s_w.header, bytes);
      if (fseek(s_w.pHeader, 0, SEEK_SET) == 0 && fwrite(bytes, 1, sizeof bytes, s_w.pHeader) == sizeof bytes)
        s_w.bValidRecordingComplete = TRUE;
      else
        log_me("recording: header %s cannot be written (%s)", s_w.sHeaderPath.c_str(), strerror(errno));
    }
    if (fclose(s_w.pHeader) != 0) {
      log_me("recording: header %s cannot be closed (%s)", s_w.sHeaderPath.c_str(), strerror(errno));
      s_w.bValidRecordingComplete = FALSE;
    }
    s_w.pHeader = nullptr;
  }
  if (bRemove) {
    if (!folder.empty()) vRemoveRecording(folder, s_w.sHeaderPath);
    s_w.bValidRecordingComplete = FALSE;
  }
  s_sOpenHeader.clear();
  openHold.unlock();
  if (!bRemove && s_w.bValidRecordingComplete) {
    s_w.bValidRecordingComplete = FALSE;
    T_MMC_vInvalidateThumbnailList();
    T_VIEW_vRecordingSaveComplete();
  }
  if (!folder.empty()) log_me("recording: %s closed%s", folder.c_str(), bRemove ? " and removed" : "");
  // The card's file system to the card before anyone pulls it; only that
  // one, as a whole-machine flush stalls on every other disk too.
  const std::string card = folder.empty() ? std::string() : DD_BOARD_sPath(folder.c_str());
  const int fd = card.empty() ? -1 : open(card.substr(0, card.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0 || syncfs(fd) != 0) sync();
  if (fd >= 0) close(fd);
}
