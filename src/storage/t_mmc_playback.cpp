// Sonar playback: the reader of the recording files of a card, called once a
// ping by the recorded-ping input of the sonar. It plays forwards: the beam
// whose next ping is due first is read, and the delay until the following
// ping of any beam is handed back.
#include "storage/t_mmc.h"

#include <stdio.h>
#include <string.h>

#include <mutex>
#include <string>

#include "common/datadict.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "platform/dd_board.h"
#include "sonar/u_ping.h"
#include "storage/u_file.h"
#include "system/h_database.h"
#include "system/h_memory.h"
#include "system/h_tick.h"


// ---- Ping records -------------------------------------------------------------------------

namespace {

constexpr U32 PLAYBACK_BEAMS = 5;
constexpr U32 INDEX_ENTRY_BYTES = 8;
constexpr S32 DELAY_CAP_MS = 20000;    // delays compared when choosing the beam
constexpr S32 DELIVERED_CAP_MS = 2000; // longest wait handed back
constexpr int MAX_BAD_RECORDS = 10;
// A record: marker, tagged header (72 bytes when written by a unit) and at
// most 55,000 samples; room for a longer header of unknown fields.
constexpr U32 RECORD_BUFFER_BYTES = 65536;

enum : U8 {
  FIELD_PING_INDEX = 0,
  FIELD_TIME_STAMP = 1,
  FIELD_LONGITUDE = 2,
  FIELD_LATITUDE = 3,
  FIELD_PPI_POSITION = 6,
  FIELD_BEAM = 16,
  FIELD_TRANSDUCER = 17,
  FIELD_FREQUENCY = 18,
  FIELD_CYCLES = 19,
  FIELD_POWER = 20,
  FIELD_SAMPLE_PERIOD = 21,
  FIELD_NOISE = 22,
  FIELD_PEAK_NOISE = 23,
  FIELD_SAMPLE_COUNT = 32,
  FIELD_SAMPLES = 33,
};

U32 u32BigEndian(const U8* p, U32 n) {
  U64 v = 0;
  for (U32 i = 0; i < n; i++) v = (v << 8) | p[i];
  return static_cast<U32>(v);
}

}  // namespace

BOOLEAN T_MMC_bParsePingRecord(const U8* pau8Record, U32 u32Size, PING_DESCRIPTOR* pPing) {
  static const U8 s_au8ValueBytes[4] = {0, 1, 4, 8};
  const U8* p = pau8Record;
  if (u32Size < 4 || p[0] != 0xC0 || p[1] != 0xDE || p[2] != 0xAB) return FALSE;
  if (p[3] != 0x20 && p[3] != 0x21 && p[3] != 0xC0 && p[3] != 0xC1) return FALSE;
  pPing->bSimulated = FALSE;
  BOOLEAN bLongitude = FALSE;
  BOOLEAN bLatitude = FALSE;
  U32 u32Count = 0;
  U32 pos = 4;
  while (pos < u32Size) {
    const U8 tag = p[pos++];
    const U32 size = s_au8ValueBytes[tag >> 6];
    if (size > u32Size - pos) return FALSE;
    const U32 v = u32BigEndian(p + pos, size);
    pos += size;
    switch (tag & 0x3F) {
      case FIELD_PING_INDEX: pPing->u32PingIndex = v; break;
      case FIELD_TIME_STAMP: pPing->u32TimeStampMilliSeconds = v; break;
      case FIELD_LONGITUDE:
        pPing->Location.s32LongitudeMM = static_cast<S32>(v);
        bLongitude = TRUE;
        break;
      case FIELD_LATITUDE:
        pPing->Location.s32LatitudeMM = static_cast<S32>(v);
        bLatitude = TRUE;
        break;
      case FIELD_PPI_POSITION: pPing->u32PPIPositionInfo = v; break;
      case FIELD_BEAM: pPing->Beam = static_cast<BEAM>(v); break;
      case FIELD_TRANSDUCER: pPing->u8Transducer = static_cast<U8>(v); break;
      case FIELD_FREQUENCY: pPing->u32TransmitFrequencyHertz = v; break;
      case FIELD_CYCLES: pPing->u8TransmitCycles = static_cast<U8>(v); break;
      case FIELD_POWER: pPing->u8TransmitPower = static_cast<U8>(v); break;
      case FIELD_SAMPLE_PERIOD: pPing->u32SamplePeriodMicroSeconds = v; break;
      case FIELD_NOISE: pPing->u8NoiseLevel = static_cast<U8>(v); break;
      case FIELD_PEAK_NOISE: pPing->u8PeakNoiseLevel = static_cast<U8>(v); break;
      case FIELD_SAMPLE_COUNT: u32Count = v; break;
      case FIELD_SAMPLES: {
        const U32 n = u32Count < PING_MAX_SAMPLES ? u32Count : PING_MAX_SAMPLES;
        if (n > u32Size - pos) return FALSE;
        memcpy(pPing->pu8RawSonarData, p + pos, n);
        pPing->u32NumberOfSamples = n;
        pPing->Location.bPositionValid = (bLongitude && bLatitude) ? TRUE : FALSE;
        return TRUE;
      }
      default:
        break;  // heading, speed, depth and unknown fields: skipped by their size
    }
  }
  return FALSE;
}

// ---- The reader ---------------------------------------------------------------------------

namespace {

struct PlaybackBeam {
  FILE* son = nullptr;
  FILE* idx = nullptr;
  U32 u32SonBytes = 0;
  U32 u32Entries = 0;
  U32 u32NextEntry = 0;     // the entry whose record is read next
  U32 u32NextTimeMs = 0;    // its time stamp
  S32 s32DelayTillPing = -1;  // -1: exhausted or not positioned
  U32 u32SkipCount = 0;     // fast modes
};

// Opening and closing (view and ping tasks), seeking (processing task) and
// reading (playback task) come from different tasks: each holds the lock.
struct Playback {
  std::mutex lock;
  PlaybackBeam beam[PLAYBACK_BEAMS];
  BOOLEAN bInitBeamTimeStamps = FALSE;
  BOOLEAN bSeekRequest = FALSE;
  S32 as32SeekTimeStamps[PING_NUM_BEAMS] = {};
  PLAYBACK_MODE_TYPE ePreviousMode = PLAYBACK_MODE_NONE;
  U8 au8Record[RECORD_BUFFER_BYTES];
};

Playback s_playback;

U32 u32FileBytes(FILE* f) {
  if (fseek(f, 0, SEEK_END) != 0) return 0;
  const long n = ftell(f);
  return n > 0 && static_cast<unsigned long>(n) <= 0xFFFFFFFFul ? static_cast<U32>(n) : 0;
}

// Entry k of a beam's index: its time stamp and record offset.
BOOLEAN bReadIndexEntry(const PlaybackBeam& b, U32 k, U32* pu32TimeMs, U32* pu32Offset) {
  U8 entry[INDEX_ENTRY_BYTES];
  if (k >= b.u32Entries || fseek(b.idx, static_cast<long>(k) * INDEX_ENTRY_BYTES, SEEK_SET) != 0 ||
      fread(entry, 1, sizeof entry, b.idx) != sizeof entry)
    return FALSE;
  if (pu32TimeMs) *pu32TimeMs = u32BigEndian(entry, 4);
  if (pu32Offset) *pu32Offset = u32BigEndian(entry + 4, 4);
  return TRUE;
}

void vCloseBeam(PlaybackBeam& b) {
  if (b.son) fclose(b.son);
  if (b.idx) fclose(b.idx);
  b = PlaybackBeam();
}

// Each open beam from its first entry whose time stamp is at or after the
// stamp (the first entry without stamps); a beam with no such entry is
// exhausted. Beams without a stamp (negative) stay where they are.
void vPosition(const S32* ps32Stamps) {
  for (U32 i = 0; i < PLAYBACK_BEAMS; i++) {
    PlaybackBeam& b = s_playback.beam[i];
    if (!b.idx) continue;
    b.u32SkipCount = 0;
    if (ps32Stamps && (i >= PING_NUM_BEAMS || ps32Stamps[i] < 0)) continue;
    const U32 stamp = ps32Stamps ? static_cast<U32>(ps32Stamps[i]) : 0;
    b.s32DelayTillPing = -1;
    for (U32 k = 0; k < b.u32Entries; k++) {
      U32 t = 0;
      if (!bReadIndexEntry(b, k, &t, nullptr)) break;
      if (ps32Stamps && t < stamp) continue;
      b.u32NextEntry = k;
      b.u32NextTimeMs = t;
      const U32 d = ps32Stamps ? t - stamp : t;
      b.s32DelayTillPing = d < static_cast<U32>(DELAY_CAP_MS) ? static_cast<S32>(d) : DELAY_CAP_MS;
      break;
    }
  }
}

// The beam whose ping is due first; beam 0 when none is.
U32 u32ChooseBeam(void) {
  U32 chosen = 0;
  S32 best = -1;
  for (U32 i = 0; i < PLAYBACK_BEAMS; i++) {
    const S32 d = s_playback.beam[i].s32DelayTillPing;
    if (!s_playback.beam[i].idx || d < 0) continue;
    const S32 capped = d < DELAY_CAP_MS ? d : DELAY_CAP_MS;
    if (best < 0 || capped < best) {
      best = capped;
      chosen = i;
    }
  }
  return chosen;
}

void vSetPlaybackMode(PLAYBACK_MODE_TYPE eMode) { H_DATABASE_bUpdateValueU32(FCID("CPSP"), eMode, P_NORMAL); }

BOOLEAN bForwardMode(PLAYBACK_MODE_TYPE eMode) {
  return eMode >= PLAYBACK_MODE_FORWARD_SLOW && eMode <= PLAYBACK_MODE_4XFORWARD;
}

S32 s32Scaled(S32 s32Delay, PLAYBACK_MODE_TYPE eMode) {
  switch (eMode) {
    case PLAYBACK_MODE_FORWARD_SLOW: return s32Delay * 2;
    case PLAYBACK_MODE_2XFORWARD: return s32Delay / 2;
    case PLAYBACK_MODE_4XFORWARD: return s32Delay / 4;
    default: return s32Delay;
  }
}

// Fast modes deliver every second (2x) or fourth (4x) ping of a beam that
// has transmit cycles.
BOOLEAN bSkipForSpeed(PlaybackBeam& b, const PING_DESCRIPTOR* p, PLAYBACK_MODE_TYPE eMode) {
  if (eMode != PLAYBACK_MODE_2XFORWARD && eMode != PLAYBACK_MODE_4XFORWARD) return FALSE;
  if (p->Beam >= PING_NUM_BEAMS || p->u8TransmitCycles == 0) return FALSE;
  if (b.u32SkipCount == 0) {
    b.u32SkipCount = eMode == PLAYBACK_MODE_2XFORWARD ? 1 : 3;
    return FALSE;
  }
  b.u32SkipCount--;
  return TRUE;
}

U32 u32Nothing(S32* ps32DelayMs, S32 s32Delay) {
  *ps32DelayMs = s32Delay;
  return MMC_PLAYBACK_NOTHING;
}

}  // namespace

BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpenFile, const char* pcHeaderFileName) {
  std::lock_guard<std::mutex> hold(s_playback.lock);
  for (PlaybackBeam& b : s_playback.beam) vCloseBeam(b);
  if (!bOpenFile) return TRUE;
  if (!pcHeaderFileName) return FALSE;
  std::string folder = DD_BOARD_sPath(pcHeaderFileName);
  const size_t slash = folder.rfind('/');
  const size_t dot = folder.find('.', slash == std::string::npos ? 0 : slash);
  if (folder.empty() || dot == std::string::npos) return FALSE;
  folder.resize(dot);
  BOOLEAN bAny = FALSE;
  for (U32 i = 0; i < PLAYBACK_BEAMS; i++) {
    char name[32];
    PlaybackBeam& b = s_playback.beam[i];
    snprintf(name, sizeof name, "/B%03u.SON", static_cast<unsigned>(i));
    b.son = U_FILE_pOpenCardFile((folder + name).c_str());
    snprintf(name, sizeof name, "/B%03u.IDX", static_cast<unsigned>(i));
    b.idx = U_FILE_pOpenCardFile((folder + name).c_str());
    if (!b.son || !b.idx) {
      vCloseBeam(b);
      continue;
    }
    b.u32SonBytes = u32FileBytes(b.son);
    b.u32Entries = u32FileBytes(b.idx) / INDEX_ENTRY_BYTES;
    bAny = TRUE;
  }
  s_playback.bInitBeamTimeStamps = TRUE;
  log_me("playback of %s: %s", folder.c_str(), bAny ? "open" : "no beam found");
  return bAny;
}

void T_MMC_vSeekPingsInPlaybackFile(const U32* pu32TimeStamps) {
  std::lock_guard<std::mutex> hold(s_playback.lock);
  for (U32 i = 0; i < PING_NUM_BEAMS; i++) s_playback.as32SeekTimeStamps[i] = static_cast<S32>(pu32TimeStamps[i]);
  s_playback.bSeekRequest = TRUE;
}

U32 T_MMC_u32ReadPingFromMMC(PING_DESCRIPTOR* pPing, S32* ps32DelayMs, PLAYBACK_MODE_TYPE eMode,
                             BOOLEAN* pbSeekNeeded) {
  std::lock_guard<std::mutex> hold(s_playback.lock);
  const U32 u32Start = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  if (eMode != s_playback.ePreviousMode)
    for (PlaybackBeam& b : s_playback.beam) b.u32SkipCount = 0;
  s_playback.ePreviousMode = eMode;

  if (s_playback.bInitBeamTimeStamps) {
    vPosition(nullptr);
    s_playback.bInitBeamTimeStamps = FALSE;
  }
  if (s_playback.bSeekRequest) {
    vPosition(s_playback.as32SeekTimeStamps);
    s_playback.bSeekRequest = FALSE;
    if (pbSeekNeeded) *pbSeekNeeded = FALSE;
  }
  if (pbSeekNeeded && *pbSeekNeeded) return u32Nothing(ps32DelayMs, 100);

  if (eMode == PLAYBACK_MODE_BEGIN) {
    vPosition(nullptr);
    vSetPlaybackMode(PLAYBACK_MODE_PAUSED_BEGIN);
    return u32Nothing(ps32DelayMs, 300);
  }
  if (!bForwardMode(eMode)) return u32Nothing(ps32DelayMs, 300);

  const U32 chosen = u32ChooseBeam();
  PlaybackBeam& b = s_playback.beam[chosen];
  if (!b.idx) return u32Nothing(ps32DelayMs, 100);
  // The other beams come nearer by the chosen beam's wait.
  const S32 s32Wait = b.s32DelayTillPing > 0 ? b.s32DelayTillPing : 0;
  for (U32 i = 0; i < PLAYBACK_BEAMS; i++) {
    PlaybackBeam& o = s_playback.beam[i];
    if (i != chosen && o.idx && o.s32DelayTillPing >= 0)
      o.s32DelayTillPing = o.s32DelayTillPing > s32Wait ? o.s32DelayTillPing - s32Wait : 0;
  }
  const U32 u32CurrentTimeMs = b.u32NextTimeMs;

  for (int failures = 0; failures < MAX_BAD_RECORDS; failures++) {
    U32 u32Offset = 0;
    if (b.s32DelayTillPing < 0 || !bReadIndexEntry(b, b.u32NextEntry, nullptr, &u32Offset) ||
        u32Offset >= b.u32SonBytes) {
      vSetPlaybackMode(PLAYBACK_MODE_PAUSED);
      return u32Nothing(ps32DelayMs, 300);
    }
    U32 u32NextTimeMs = 0;
    if (!bReadIndexEntry(b, b.u32NextEntry + 1, &u32NextTimeMs, nullptr)) {
      b.s32DelayTillPing = -1;
      pPing->Beam = static_cast<BEAM>(chosen);
      *ps32DelayMs = 10;
      return MMC_PLAYBACK_END_OF_BEAM;
    }
    b.u32NextEntry++;
    b.u32NextTimeMs = u32NextTimeMs;
    const U32 u32Gap = u32NextTimeMs >= u32CurrentTimeMs ? u32NextTimeMs - u32CurrentTimeMs : 0;
    b.s32DelayTillPing = u32Gap < static_cast<U32>(DELAY_CAP_MS) ? static_cast<S32>(u32Gap) : DELAY_CAP_MS;

    const U32 u32Left = b.u32SonBytes - u32Offset;
    const U32 u32Room = u32Left < RECORD_BUFFER_BYTES ? u32Left : RECORD_BUFFER_BYTES;
    if (fseek(b.son, static_cast<long>(u32Offset), SEEK_SET) != 0 ||
        fread(s_playback.au8Record, 1, u32Room, b.son) != u32Room ||
        !T_MMC_bParsePingRecord(s_playback.au8Record, u32Room, pPing))
      continue;
    if (bSkipForSpeed(b, pPing, eMode)) return u32Nothing(ps32DelayMs, 5);

    S32 s32Delay = s32Scaled(b.s32DelayTillPing < DELIVERED_CAP_MS ? b.s32DelayTillPing : DELIVERED_CAP_MS, eMode);
    const U32 u32Took = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - u32Start;
    s32Delay = u32Took < static_cast<U32>(s32Delay) ? s32Delay - static_cast<S32>(u32Took) : 0;
    *ps32DelayMs = s32Delay;
    return MMC_PLAYBACK_PING;
  }
  return u32Nothing(ps32DelayMs, 100);
}

void T_MMC_vCleanupDatabaseAfterPlayback(void) {
  for (FOURCHARID id : {FCID("ILAT"), FCID("ILON"), FCID("ILTD"), FCID("ILND"), FCID("IHDG"), FCID("IDTM"),
                        FCID("ISOG"), FCID("ISPD")})
    H_DATABASE_vDeleteEntry(id);
}

// The reader plays forwards only so far: it never waits for an end fill, so
// the end of one changes nothing.
void T_MMC_vSetEndFillDone(void) {}
