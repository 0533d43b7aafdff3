// Sonar playback: the reader of the recording files of a card, called once a
// ping by the recorded-ping input of the sonar. The beam whose next ping is
// due first is read, in the mode's direction, and the delay until the
// following ping of any beam is handed back. A beam with nothing behind it
// while reading backwards gives blank pings at its average interval, so the
// history still scrolls. The end fill reads backwards from the end at 5 ms a
// ping, without touching the database.
//
// A recording may come from any unit or be damaged: every index entry is
// read whole, an offset at or past the end of the ping file ends the beam,
// and the record parser checks the marker, each field's size and the sample
// count against the bytes read.
#include "storage/t_mmc.h"

#include <stdio.h>
#include <string.h>

#include <mutex>
#include <string>

#include "common/datadict.h"
#include "common/u_datum.h"
#include "graphics/nv_mercator.h"
#include "graphics/u_view.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "platform/dd_board.h"
#include "sonar/s_tsu.h"
#include "sonar/u_ping.h"
#include "sonarview/t_n_history_redraw.h"
#include "ui/u_file.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"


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
  FIELD_HEADING = 4,
  FIELD_SPEED = 5,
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

namespace {

// Fields of a record the descriptor has no room for.
struct RecordExtras {
  U32 u32HeadingWord = 0;
  U32 u32SpeedWord = 0;
  BOOLEAN bPosition = FALSE;
};

BOOLEAN bParseRecord(const U8* pau8Record, U32 u32Size, PING_DESCRIPTOR* pPing, RecordExtras* pExtras) {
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
      case FIELD_HEADING:
        if (pExtras) pExtras->u32HeadingWord = v;
        break;
      case FIELD_SPEED:
        if (pExtras) pExtras->u32SpeedWord = v;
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
        if (pExtras) pExtras->bPosition = pPing->Location.bPositionValid;
        return TRUE;
      }
      default:
        break;  // depth and unknown fields: skipped by their size
    }
  }
  return FALSE;
}

}  // namespace

BOOLEAN T_MMC_bParsePingRecord(const U8* pau8Record, U32 u32Size, PING_DESCRIPTOR* pPing) {
  return bParseRecord(pau8Record, u32Size, pPing, nullptr);
}

// ---- The reader ---------------------------------------------------------------------------

namespace {

constexpr S32 BLANK_DELAY_DEFAULT_MS = 300;
constexpr U32 BLANK_DELAY_ENTRIES = 5;
constexpr U32 NO_PACING_BEAM = 255;

struct PlaybackBeam {
  FILE* son = nullptr;
  FILE* idx = nullptr;
  U32 u32SonBytes = 0;
  U32 u32Entries = 0;
  S32 s32Entry = 0;           // the entry whose record is read next (-1: before the first)
  S32 s32NextTimeMs = -1;     // its time stamp; -1 none
  S32 s32DelayTillPing = -1;  // -1: exhausted or not positioned
  S32 s32BlankDelay = BLANK_DELAY_DEFAULT_MS;
  BOOLEAN bBlank = FALSE;     // nothing to read at this place: blank pings
  BOOLEAN bEndPending = FALSE;  // the last record was delivered; the next call ends the beam
  U32 u32SkipCount = 0;       // fast modes
  U32 u32PlayedBytes = 0;     // of the ping file, before the place played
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
  U32 u32PingTimeStamp = 0;
  U32 u32RevPingOffsetMs = 0;
  // Transducer tracking.
  BOOLEAN bFirstTransducerPing = TRUE;
  U32 u32LastTransducer = 0;
  U32 au32LastFrequency[PING_NUM_BEAMS] = {};
  U8 au8Record[RECORD_BUFFER_BYTES];
};

Playback s_playback;

U32 u32FileBytes(FILE* f) {
  if (fseek(f, 0, SEEK_END) != 0) return 0;
  const long n = ftell(f);
  return n > 0 && static_cast<unsigned long>(n) <= 0xFFFFFFFFul ? static_cast<U32>(n) : 0;
}

// Entry k of a beam's index: its time stamp and record offset.
BOOLEAN bReadIndexEntry(const PlaybackBeam& b, S32 k, U32* pu32TimeMs, U32* pu32Offset) {
  U8 entry[INDEX_ENTRY_BYTES];
  if (k < 0 || static_cast<U32>(k) >= b.u32Entries ||
      fseek(b.idx, static_cast<long>(k) * INDEX_ENTRY_BYTES, SEEK_SET) != 0 ||
      fread(entry, 1, sizeof entry, b.idx) != sizeof entry)
    return FALSE;
  if (pu32TimeMs) *pu32TimeMs = u32BigEndian(entry, 4);
  if (pu32Offset) *pu32Offset = u32BigEndian(entry + 4, 4);
  return TRUE;
}

// The bytes of a beam's ping file before its entry k (all of them past the
// last entry); within the file whatever the index says.
U32 u32BytesBefore(const PlaybackBeam& b, S32 k) {
  U32 u32Offset = 0;
  if (k < 0) return 0;
  if (!bReadIndexEntry(b, k, nullptr, &u32Offset)) return b.u32SonBytes;
  return u32Offset < b.u32SonBytes ? u32Offset : b.u32SonBytes;
}

// The bytes of the whole recording before the place played, over all beams:
// what the progress counts, so that at the end nothing remains.
U32 u32PlayedBytes(void) {
  U64 u64Sum = 0;
  for (const PlaybackBeam& b : s_playback.beam)
    if (b.idx) u64Sum += b.u32PlayedBytes;
  return u64Sum < 0xFFFFFFFFull ? static_cast<U32>(u64Sum) : 0xFFFFFFFFu;
}

S32 s32Ms(U32 u) { return u < static_cast<U32>(DELAY_CAP_MS) ? static_cast<S32>(u) : DELAY_CAP_MS; }
// Time stamps are kept as S32 (-1 none); a damaged index may hold larger ones.
S32 s32Stamp(U32 u) { return u <= 0x7FFFFFFFu ? static_cast<S32>(u) : 0x7FFFFFFF; }

void vCloseBeam(PlaybackBeam& b) {
  if (b.son) fclose(b.son);
  if (b.idx) fclose(b.idx);
  b = PlaybackBeam();
}

BOOLEAN bReverseMode(PLAYBACK_MODE_TYPE eMode) {
  return (eMode >= PLAYBACK_MODE_4XREVERSE && eMode <= PLAYBACK_MODE_REVERSE_SLOW) ||
         eMode == PLAYBACK_MODE_END_FILL;
}

BOOLEAN bForwardMode(PLAYBACK_MODE_TYPE eMode) {
  return eMode >= PLAYBACK_MODE_FORWARD_SLOW && eMode <= PLAYBACK_MODE_4XFORWARD;
}

void vSetPlaybackMode(PLAYBACK_MODE_TYPE eMode) { H_DATABASE_bUpdateValueU32(FCID("CPSP"), eMode, P_NORMAL); }

constexpr U32 POSITION_START = 0;
constexpr U32 POSITION_END = 2;

// Places every beam with an index: at the end (each beam's delay its
// distance from the latest beam), or at the first entry at or after the
// beam's seek stamp (a negative stamp leaves the beam where it is), or at
// the first entry. Reading backwards from the start gives blank pings.
void vSetFilePosition(const S32* ps32Stamps, U32 u32PositionMode, PLAYBACK_MODE_TYPE eMode, BOOLEAN bOpening) {
  const BOOLEAN bReverse = bReverseMode(eMode);
  for (U32 i = 0; i < PLAYBACK_BEAMS; i++) {
    PlaybackBeam& b = s_playback.beam[i];
    if (!b.idx) continue;
    b.u32SkipCount = 0;
    if (u32PositionMode != POSITION_END && ps32Stamps && (i >= PING_NUM_BEAMS || ps32Stamps[i] < 0)) continue;
    b.s32NextTimeMs = -1;
    b.s32DelayTillPing = -1;
    b.bBlank = FALSE;
    b.bEndPending = FALSE;
    if (bOpening) {
      U32 t0 = 0, t5 = 0;
      b.s32BlankDelay = bReadIndexEntry(b, 0, &t0, nullptr) && bReadIndexEntry(b, BLANK_DELAY_ENTRIES, &t5, nullptr) &&
                                t5 >= t0
                            ? s32Ms((t5 - t0) / BLANK_DELAY_ENTRIES)
                            : BLANK_DELAY_DEFAULT_MS;
    }
    if (u32PositionMode == POSITION_END) {
      U32 t = 0;
      if (b.u32Entries > 0 && bReadIndexEntry(b, static_cast<S32>(b.u32Entries - 1), &t, nullptr)) {
        b.s32Entry = static_cast<S32>(b.u32Entries - 1);
        b.s32NextTimeMs = s32Stamp(t);
      }
      continue;
    }
    if (ps32Stamps) {
      const U32 stamp = static_cast<U32>(ps32Stamps[i]);
      if (bReverse && stamp == 0) {
        b.bBlank = TRUE;
        b.s32Entry = -1;
        b.s32DelayTillPing = b.s32BlankDelay;
        continue;
      }
      S32 s32Before = -1;  // the last entry before the stamp
      U32 u32BeforeMs = 0;
      for (U32 k = 0; k < b.u32Entries; k++) {
        U32 t = 0;
        if (!bReadIndexEntry(b, static_cast<S32>(k), &t, nullptr)) break;
        if (t < stamp) {
          s32Before = static_cast<S32>(k);
          u32BeforeMs = t;
          continue;
        }
        b.s32Entry = static_cast<S32>(k);
        b.s32NextTimeMs = s32Stamp(t);
        b.s32DelayTillPing = s32Ms(t - stamp);
        break;
      }
      // Backwards from a stamp past the beam's last ping (a picture newer
      // than the recording): its last ping is the next one back, not the end.
      if (bReverse && b.s32NextTimeMs < 0 && s32Before >= 0) {
        b.s32Entry = s32Before;
        b.s32NextTimeMs = s32Stamp(u32BeforeMs);
        b.s32DelayTillPing = 0;
      }
      continue;
    }
    U32 t = 0;
    if (!bReadIndexEntry(b, 0, &t, nullptr)) continue;
    b.s32Entry = 0;
    b.s32NextTimeMs = s32Stamp(t);
    b.s32DelayTillPing = s32Ms(t);
    if (bReverse) {
      b.bBlank = TRUE;
      b.s32Entry = -1;
    }
  }
  // Where each beam now stands: reading backwards its next entry is still
  // behind the place, forwards ahead of it; a beam at its end has played all.
  for (PlaybackBeam& b : s_playback.beam) {
    if (!b.idx) continue;
    if (u32PositionMode == POSITION_END)
      b.u32PlayedBytes = b.u32SonBytes;
    else if (b.bBlank || b.s32Entry < 0)
      b.u32PlayedBytes = 0;
    else
      b.u32PlayedBytes = u32BytesBefore(b, bReverse ? b.s32Entry + 1 : b.s32Entry);
  }
  if (u32PositionMode == POSITION_END) {
    S32 latest = -1;
    for (const PlaybackBeam& b : s_playback.beam)
      if (b.idx && b.s32NextTimeMs > latest) latest = b.s32NextTimeMs;
    for (PlaybackBeam& b : s_playback.beam)
      if (b.idx && b.s32NextTimeMs >= 0) b.s32DelayTillPing = s32Ms(static_cast<U32>(latest - b.s32NextTimeMs));
  }
  T_MMC_vInitViewParameters();
}

// The beam whose ping is due first (a tie to the lower beam); beam 0 when none is.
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

S32 s32Scaled(S32 s32Delay, PLAYBACK_MODE_TYPE eMode) {
  switch (eMode) {
    case PLAYBACK_MODE_FORWARD_SLOW:
    case PLAYBACK_MODE_REVERSE_SLOW: return s32Delay * 2;
    case PLAYBACK_MODE_2XFORWARD:
    case PLAYBACK_MODE_2XREVERSE: return s32Delay / 2;
    case PLAYBACK_MODE_4XFORWARD:
    case PLAYBACK_MODE_4XREVERSE: return s32Delay / 4;
    default: return s32Delay;
  }
}

// Fast modes deliver every second (2x) or fourth (4x) ping of a beam that
// has transmit cycles.
BOOLEAN bSkipForSpeed(PlaybackBeam& b, const PING_DESCRIPTOR* p, PLAYBACK_MODE_TYPE eMode) {
  const BOOLEAN b2x = eMode == PLAYBACK_MODE_2XFORWARD || eMode == PLAYBACK_MODE_2XREVERSE;
  const BOOLEAN b4x = eMode == PLAYBACK_MODE_4XFORWARD || eMode == PLAYBACK_MODE_4XREVERSE;
  if (!b2x && !b4x) return FALSE;
  if (p->Beam >= PING_NUM_BEAMS || p->u8TransmitCycles == 0) return FALSE;
  if (b.u32SkipCount == 0) {
    b.u32SkipCount = b2x ? 1 : 3;
    return FALSE;
  }
  b.u32SkipCount--;
  return TRUE;
}

U32 u32Nothing(S32* ps32DelayMs, S32 s32Delay) {
  *ps32DelayMs = s32Delay;
  return MMC_PLAYBACK_NOTHING;
}

void vProgress(U32 u32Beam, PLAYBACK_MODE_TYPE eMode) {
  const U32 stamp = s_playback.u32PingTimeStamp + (bReverseMode(eMode) ? s_playback.u32RevPingOffsetMs : 0);
  T_MMC_vUpdateViewProgress(u32Beam, T_MMC_u32LowBeamPinging(), stamp, u32PlayedBytes(), eMode);
}

// Position, heading, speed and time of the ping as if the instruments gave them.
void vRestoreInstruments(const PING_DESCRIPTOR* p, const RecordExtras& x, U32 u32StampMs) {
  if (x.bPosition) T_MMC_vRestorePlaybackPosition(p->Location.s32LatitudeMM, p->Location.s32LongitudeMM);
  if (x.u32HeadingWord & 0x10000u)
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), static_cast<float>(x.u32HeadingWord & 0xFFFFu) * 0.1f, P_NORMAL,
                                      D_HEADING, nullptr, DB_TIMEOUT_NEVER);
  if (x.u32SpeedWord & 0x10000u) {
    const float f = static_cast<float>(x.u32SpeedWord & 0xFFFFu) * 0.1f;
    H_DATABASE_bUpdateEverythingFloat(FCID("ISPD"), f, P_NORMAL, D_SPEED, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), f, P_NORMAL, D_SPEED, nullptr, DB_TIMEOUT_NEVER);
  }
  U32 u32Start = 0;
  if (H_DATABASE_bFetchU32(FCID("CRST"), &u32Start, nullptr, nullptr))
    H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), u32Start + u32StampMs / 1000, P_NORMAL, D_DATETIME, nullptr,
                                    DB_TIMEOUT_NEVER);
  const LAYER_ID view = U_VIEW_eCurrentView();
  if (view >= BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY && view <= CHART_PLUS_SIDESCAN_VIEW_PRIORITY)
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

U32 u32EndOfBeam(PlaybackBeam& b, U32 u32Beam, PING_DESCRIPTOR* pPing, S32* ps32DelayMs) {
  b.s32DelayTillPing = -1;
  b.u32PlayedBytes = b.u32SonBytes;
  b.bEndPending = FALSE;
  pPing->Beam = static_cast<BEAM>(u32Beam);
  *ps32DelayMs = 10;
  return MMC_PLAYBACK_END_OF_BEAM;
}

}  // namespace

U32 T_MMC_u32LowBeamPinging(void) {
  U32 mask = 0;
  if (!H_DATABASE_bFetchU32(FCID("CSBP"), &mask, nullptr, nullptr)) return NO_PACING_BEAM;
  for (U32 b = 0; b < PING_NUM_BEAMS; b++)
    if (mask & (1u << b)) return b;
  return NO_PACING_BEAM;
}

void T_MMC_vSetPlaybackTransducer(const PING_DESCRIPTOR* pPing, BOOLEAN bReset) {
  if (bReset) {
    s_playback.bFirstTransducerPing = TRUE;
    return;
  }
  const BOOLEAN bFirst = s_playback.bFirstTransducerPing;
  s_playback.bFirstTransducerPing = FALSE;
  if (bFirst || pPing->u8Transducer != s_playback.u32LastTransducer) {
    s_playback.u32LastTransducer = pPing->u8Transducer;
    H_DATABASE_bUpdateValueU32(FCID("CPTS"), pPing->u8Transducer, P_NORMAL);
  }
  const U32 b = static_cast<U32>(pPing->Beam);
  if (b >= PING_NUM_BEAMS) return;
  if (bFirst || pPing->u32TransmitFrequencyHertz != s_playback.au32LastFrequency[b]) {
    s_playback.au32LastFrequency[b] = pPing->u32TransmitFrequencyHertz;
    const FOURCHARID id = b == 0 ? FCID("CPFL") : b == 1 ? FCID("CPF2") : FCID("CPFS");
    H_DATABASE_bUpdateValueU32(id, pPing->u32TransmitFrequencyHertz, P_NORMAL);
  }
}

BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpenFile, const char* pcHeaderFileName) {
  std::lock_guard<std::mutex> hold(s_playback.lock);
  for (PlaybackBeam& b : s_playback.beam) vCloseBeam(b);
  if (!bOpenFile) {
    if (T_MMC_eStatus() == BUSY_ENDFILL) T_MMC_vSetStatusOnly(BUSY_ENDFILL_DONE);
    return TRUE;
  }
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
  s_playback.bSeekRequest = FALSE;
  s_playback.u32PingTimeStamp = 0;
  s_playback.u32RevPingOffsetMs = 0;
  T_MMC_vInitViewParameters();
  log_me("playback of %s: %s", folder.c_str(), bAny ? "open" : "no beam found");
  return bAny;
}

U32 T_MMC_u32PlaybackTotalBytes(void) {
  std::lock_guard<std::mutex> hold(s_playback.lock);
  U64 u64Sum = 0;
  for (const PlaybackBeam& b : s_playback.beam)
    if (b.idx) u64Sum += b.u32SonBytes;
  return u64Sum < 0xFFFFFFFFull ? static_cast<U32>(u64Sum) : 0xFFFFFFFFu;
}

void T_MMC_vSeekPingsInPlaybackFile(const U32* pu32TimeStamps) {
  std::lock_guard<std::mutex> hold(s_playback.lock);
  for (U32 i = 0; i < PING_NUM_BEAMS; i++) s_playback.as32SeekTimeStamps[i] = static_cast<S32>(pu32TimeStamps[i]);
  s_playback.bSeekRequest = TRUE;
}

U32 T_MMC_u32ReadPingFromMMC(PING_DESCRIPTOR* pPing, S32* ps32DelayMs, PLAYBACK_MODE_TYPE eMode,
                             BOOLEAN* pbSeekNeeded) {
  std::lock_guard<std::mutex> hold(s_playback.lock);
  if (eMode != s_playback.ePreviousMode)
    for (PlaybackBeam& b : s_playback.beam) b.u32SkipCount = 0;
  s_playback.ePreviousMode = eMode;
  if (eMode != PLAYBACK_MODE_END_FILL && T_MMC_eStatus() == BUSY_ENDFILL) T_MMC_vSetStatusOnly(BUSY_ENDFILL_DONE);
  const U32 u32Start = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();

  if (s_playback.bInitBeamTimeStamps) {
    vSetFilePosition(nullptr, POSITION_START, eMode, TRUE);
    s_playback.bInitBeamTimeStamps = FALSE;
  }
  if (s_playback.bSeekRequest) {
    vSetFilePosition(s_playback.as32SeekTimeStamps, POSITION_START, eMode, FALSE);
    s_playback.bSeekRequest = FALSE;
    if (pbSeekNeeded) *pbSeekNeeded = FALSE;
  }
  if (pbSeekNeeded && *pbSeekNeeded) return u32Nothing(ps32DelayMs, 100);

  if (eMode == PLAYBACK_MODE_BEGIN) {
    vSetFilePosition(nullptr, POSITION_START, eMode, FALSE);
    T_N_HISTORY_vPrepareForPlayback();
    vSetPlaybackMode(PLAYBACK_MODE_PAUSED_BEGIN);
    T_MMC_vSetPlaybackTransducer(pPing, TRUE);
    return u32Nothing(ps32DelayMs, 300);
  }
  if (eMode == PLAYBACK_MODE_END) {
    vSetFilePosition(nullptr, POSITION_END, eMode, FALSE);
    vSetPlaybackMode(PLAYBACK_MODE_END_FILL);
    if (!T_MMC_bMessageShowing()) T_MMC_vSetStatus(BUSY_ENDFILL, nullptr);
    return u32Nothing(ps32DelayMs, 50);
  }
  const BOOLEAN bReverse = bReverseMode(eMode);
  if (!bReverse && !bForwardMode(eMode)) return u32Nothing(ps32DelayMs, 300);

  const U32 chosen = u32ChooseBeam();
  PlaybackBeam& b = s_playback.beam[chosen];
  if (!b.idx || b.s32DelayTillPing < 0) {
    BOOLEAN bOpen = FALSE;
    for (const PlaybackBeam& o : s_playback.beam) bOpen = bOpen || o.idx != nullptr;
    if (!bOpen) return u32Nothing(ps32DelayMs, 100);
    // No beam has a ping left: the recording has ended.
    vSetPlaybackMode(PLAYBACK_MODE_PAUSED);
    return u32Nothing(ps32DelayMs, 300);
  }
  // The other beams come nearer by the chosen beam's wait.
  const S32 s32Wait = b.s32DelayTillPing;
  for (U32 i = 0; i < PLAYBACK_BEAMS; i++) {
    PlaybackBeam& o = s_playback.beam[i];
    if (i != chosen && o.idx && o.s32DelayTillPing >= 0)
      o.s32DelayTillPing = o.s32DelayTillPing > s32Wait ? o.s32DelayTillPing - s32Wait : 0;
  }
  if (b.bEndPending && bReverse) {
    // Turned round after the last ping was delivered: the one before it is next.
    b.bEndPending = FALSE;
    b.s32Entry = static_cast<S32>(b.u32Entries) - 2;
    U32 t = 0;
    if (bReadIndexEntry(b, b.s32Entry, &t, nullptr)) {
      b.s32NextTimeMs = s32Stamp(t);
    } else {
      b.bBlank = TRUE;
      b.s32DelayTillPing = b.s32BlankDelay;
    }
  }
  if (b.bEndPending) return u32EndOfBeam(b, chosen, pPing, ps32DelayMs);
  // Forwards again after blank pings at the start: the first ping is next.
  if (!bReverse && b.bBlank) {
    b.bBlank = FALSE;
    b.s32Entry = 0;
    U32 t = 0;
    b.s32NextTimeMs = bReadIndexEntry(b, 0, &t, nullptr) ? s32Stamp(t) : -1;
  }
  s_playback.u32RevPingOffsetMs = 0;
  if (bReverse) {
    U32 columns[TSU_BEAMS] = {};
    T_N_HISTORY_vLookupColumnPingTimeStamps(TRUE, columns);
    if (chosen < TSU_BEAMS && columns[chosen] != 0xFFFFFFFFu)
      s_playback.u32RevPingOffsetMs =
          b.bBlank ? columns[chosen] : columns[chosen] - static_cast<U32>(b.s32NextTimeMs < 0 ? 0 : b.s32NextTimeMs);
  }
  if (b.s32NextTimeMs >= 0) s_playback.u32PingTimeStamp = static_cast<U32>(b.s32NextTimeMs);

  if (b.bBlank) {
    S32 d = b.s32DelayTillPing;
    if (d < 1 || d > 1999) d = 100;
    d = eMode == PLAYBACK_MODE_END_FILL ? 5 : s32Scaled(d, eMode);
    vProgress(chosen, eMode);
    b.s32DelayTillPing = b.s32BlankDelay;
    pPing->Beam = static_cast<BEAM>(chosen);
    *ps32DelayMs = d;
    return MMC_PLAYBACK_BLANK;
  }
  pPing->bReversePing = bReverse;

  for (int failures = 0; failures < MAX_BAD_RECORDS; failures++) {
    U32 u32Offset = 0;
    if (!bReadIndexEntry(b, b.s32Entry, nullptr, &u32Offset)) {
      if (bReverse) {
        b.bBlank = TRUE;
        b.s32DelayTillPing = b.s32BlankDelay;
        return u32Nothing(ps32DelayMs, 5);
      }
      vSetPlaybackMode(PLAYBACK_MODE_PAUSED);
      return u32Nothing(ps32DelayMs, 300);
    }
    if (u32Offset >= b.u32SonBytes) {
      log_me("playback: beam %u entry %d points past its ping file (%u of %u bytes)", static_cast<unsigned>(chosen),
             static_cast<int>(b.s32Entry), static_cast<unsigned>(u32Offset), static_cast<unsigned>(b.u32SonBytes));
      return u32EndOfBeam(b, chosen, pPing, ps32DelayMs);
    }
    const U32 u32CurrentTimeMs = static_cast<U32>(b.s32NextTimeMs < 0 ? 0 : b.s32NextTimeMs);
    // Look ahead: the ping after this one in the mode's direction.
    U32 u32NextTimeMs = 0;
    const S32 s32Next = bReverse ? b.s32Entry - 1 : b.s32Entry + 1;
    if (!bReadIndexEntry(b, s32Next, &u32NextTimeMs, nullptr)) {
      if (bReverse) {
        b.bBlank = TRUE;
        b.s32DelayTillPing = b.s32BlankDelay;
      } else {
        // This record is still delivered; the next call ends the beam.
        b.bEndPending = TRUE;
        b.s32DelayTillPing = 0;
      }
      b.s32Entry = s32Next;
    } else {
      b.s32Entry = s32Next;
      b.s32NextTimeMs = s32Stamp(u32NextTimeMs);
      const U32 u32Gap = u32NextTimeMs >= u32CurrentTimeMs ? u32NextTimeMs - u32CurrentTimeMs
                                                           : u32CurrentTimeMs - u32NextTimeMs;
      b.s32DelayTillPing = s32Ms(u32Gap);
    }
    // Forwards the record is played once delivered, backwards the place
    // moves to its start.
    b.u32PlayedBytes = bReverse ? u32Offset : u32BytesBefore(b, b.s32Entry);

    const U32 u32Left = b.u32SonBytes - u32Offset;
    const U32 u32Room = u32Left < RECORD_BUFFER_BYTES ? u32Left : RECORD_BUFFER_BYTES;
    RecordExtras extras;
    if (fseek(b.son, static_cast<long>(u32Offset), SEEK_SET) != 0 ||
        fread(s_playback.au8Record, 1, u32Room, b.son) != u32Room ||
        !bParseRecord(s_playback.au8Record, u32Room, pPing, &extras)) {
      log_me("playback: beam %u record at %u is damaged", static_cast<unsigned>(chosen),
             static_cast<unsigned>(u32Offset));
      if (b.bEndPending) return u32EndOfBeam(b, chosen, pPing, ps32DelayMs);
      if (b.bBlank) return u32Nothing(ps32DelayMs, 5);
      continue;
    }
    if (static_cast<U32>(pPing->Beam) >= PLAYBACK_BEAMS) {
      log_me("playback: beam %u record at %u names beam %u", static_cast<unsigned>(chosen),
             static_cast<unsigned>(u32Offset), static_cast<unsigned>(pPing->Beam));
      if (b.bEndPending) return u32EndOfBeam(b, chosen, pPing, ps32DelayMs);
      if (b.bBlank) return u32Nothing(ps32DelayMs, 5);
      continue;
    }
    pPing->bReversePing = bReverse;
    if (bSkipForSpeed(b, pPing, eMode)) return u32Nothing(ps32DelayMs, 5);
    if (eMode == PLAYBACK_MODE_END_FILL) {
      *ps32DelayMs = 5;
      return MMC_PLAYBACK_PING;
    }
    T_MMC_vSetPlaybackTransducer(pPing, FALSE);
    vRestoreInstruments(pPing, extras, u32CurrentTimeMs);

    const S32 own = b.bBlank ? b.s32BlankDelay : b.s32DelayTillPing;
    S32 s32Delay = s32Scaled(own < DELIVERED_CAP_MS ? own : DELIVERED_CAP_MS, eMode);
    const U32 u32Took = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - u32Start;
    s32Delay = u32Took < static_cast<U32>(s32Delay) ? s32Delay - static_cast<S32>(u32Took) : 0;
    *ps32DelayMs = s32Delay;
    vProgress(chosen, eMode);
    return MMC_PLAYBACK_PING;
  }
  return u32Nothing(ps32DelayMs, 100);
}

void T_MMC_vRestorePlaybackPosition(S32 s32LatitudeMM, S32 s32LongitudeMM) {
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), s32LatitudeMM, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), s32LongitudeMM, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                  DB_TIMEOUT_NEVER);
  const POINT mm = {s32LongitudeMM, s32LatitudeMM};
  POSITION pos;
  if (!NV_bGood(nv_MeterToDegr(&mm, &pos))) return;
  U32 u32Datum = 0;
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr))
    WGS84_2_Datum(pos.lat, pos.lon, &pos.lat, &pos.lon, static_cast<DATUM_PLANE>(u32Datum));
  H_DATABASE_bUpdateEverythingFloat(FCID("ILTD"), static_cast<float>(pos.lat), P_NORMAL, D_POSITION_LAT, nullptr,
                                    DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("ILND"), static_cast<float>(pos.lon), P_NORMAL, D_POSITION_LON, nullptr,
                                    DB_TIMEOUT_NEVER);
}

void T_MMC_vCleanupDatabaseAfterPlayback(void) {
  for (FOURCHARID id : {FCID("ILAT"), FCID("ILON"), FCID("ILTD"), FCID("ILND"), FCID("IHDG"), FCID("IDTM"),
                        FCID("ISOG"), FCID("ISPD")})
    H_DATABASE_vDeleteEntry(id);
}

void T_MMC_vSetEndFillDone(void) {
  if (T_MMC_eStatus() == BUSY_ENDFILL) T_MMC_vSetStatusOnly(BUSY_ENDFILL_DONE);
}
