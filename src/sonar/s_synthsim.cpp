// The sonar simulator: the recorded simulation file and the lake's depth.
#include "sonar/s_synthsim.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "common/datadict.h"
#include "kernel/l_log.h"
#include "sonar/s_lake.h"
#include "system/h_database.h"
#include "platform/h_tick.h"

namespace {

constexpr size_t FILE_BUFFER = 16384;

FILE* s_pData = nullptr;
// Outside bOpen both files are open or both are null, so testing s_pData alone tells whether the
// simulator is open.
FILE* s_pIndex = nullptr;
char s_acDataBuffer[FILE_BUFFER];
char s_acIndexBuffer[FILE_BUFFER];
long s_lDataSize = 0;
long s_lIndexEntries = 0;
BOOLEAN s_bNoIndex = FALSE;    // the index is missing: never looked for again
BOOLEAN s_bStopped = FALSE;    // a whole round held no good record
BOOLEAN s_bMissingLogged = FALSE;
long s_lBadInARow = 0;

U32 s_u32PingCounter = 0;
U32 s_TimeStamp = 0;

// Leaves the file at its start, ready for the first read. A seek or position that fails counts as
// size 0.
long lFileSize(FILE* f) {
  if (fseek(f, 0, SEEK_END) != 0) return 0;
  const long size = ftell(f);
  rewind(f);
  return size > 0 ? size : 0;
}

std::string sPath(const char* pcFile) { return std::string(L_UTILS_cpGetPathnamePtr()) + "/" + pcFile; }

// A missing data file is tried again on every call but logged once, while a missing index sets
// s_bNoIndex and ends the attempts until S_SYNTHSIM_vClose.
BOOLEAN bOpen(void) {
  if (s_pData) return TRUE;
  if (s_bNoIndex) return FALSE;
  s_pData = fopen(sPath(S_SYNTHSIM_DATA_FILE).c_str(), "rb");
  if (!s_pData) {
    if (!s_bMissingLogged) log_me("simulator: no %s, pings stay empty", S_SYNTHSIM_DATA_FILE);
    s_bMissingLogged = TRUE;
    return FALSE;
  }
  s_pIndex = fopen(sPath(S_SYNTHSIM_INDEX_FILE).c_str(), "rb");
  if (!s_pIndex) {
    log_me("simulator: no %s, pings stay empty", S_SYNTHSIM_INDEX_FILE);
    fclose(s_pData);
    s_pData = nullptr;
    s_bNoIndex = TRUE;
    return FALSE;
  }
  // setvbuf has to come before any other operation on the stream, so it precedes the seeks in
  // lFileSize. The buffers are static because they must outlive the open files.
  setvbuf(s_pData, s_acDataBuffer, _IOFBF, FILE_BUFFER);
  setvbuf(s_pIndex, s_acIndexBuffer, _IOFBF, FILE_BUFFER);
  s_lDataSize = lFileSize(s_pData);
  // Entries are 4 bytes each; a shorter rest at the end is not counted.
  s_lIndexEntries = lFileSize(s_pIndex) / 4;
  s_lBadInARow = 0;
  log_me("simulator: pinging from %s (%ld records, %ld bytes)", S_SYNTHSIM_DATA_FILE, s_lIndexEntries, s_lDataSize);
  return TRUE;
}

// The next index entry; back to the first at the end of the index or when
// the last record ended at the end of the data.
BOOLEAN bNextOffset(U32* pu32Offset) {
  U8 e[4];
  // Nothing has moved the data file since the last record was read, so this is where that record
  // ended.
  const long at = ftell(s_pData);
  if (fread(e, 1, 4, s_pIndex) != 4 || at >= s_lDataSize) {
    // When the data ran out first, the entry just read is dropped and the round starts again from
    // entry 0. rewind also clears the end-of-file state.
    rewind(s_pIndex);
    rewind(s_pData);
    if (fread(e, 1, 4, s_pIndex) != 4) return FALSE;
  }
  *pu32Offset = (static_cast<U32>(e[0]) << 24) | (static_cast<U32>(e[1]) << 16) | (static_cast<U32>(e[2]) << 8) | e[3];
  return TRUE;
}

// Reads the record at the offset into the ping; FALSE (logged) when it is bad.
BOOLEAN bReadRecord(U32 u32Offset, PING_DESCRIPTOR* p) {
  U8 head[S_LAKE_RECORD_HEADER_BYTES];
  // An offset equal to the data size still passes here and then fails on the header read.
  if (u32Offset > static_cast<U32>(s_lDataSize) || fseek(s_pData, static_cast<long>(u32Offset), SEEK_SET) != 0) {
    log_me("simulator: record offset %u outside the data: skipped", u32Offset);
    return FALSE;
  }
  clearerr(s_pData);
  if (fread(head, 1, sizeof head, s_pData) != sizeof head) {
    log_me("simulator: record at %u cut short: skipped", u32Offset);
    return FALSE;
  }
  S_LAKE_RECORD_HEADER h;
  S_LAKE_vDecodeHeader(head, &h);
  if (h.u8Beam > 3) {
    log_me("simulator: Invalid simulation Beam number %u at %u: record skipped", h.u8Beam, u32Offset);
    return FALSE;
  }
  // Must come before the samples are read: they go straight into the ping's buffer, which has room
  // for PING_MAX_SAMPLES.
  if (h.u32Samples > PING_MAX_SAMPLES) {
    log_me("simulator: Invalid Simulation sample size %u at %u: record skipped", h.u32Samples, u32Offset);
    return FALSE;
  }
  if (fread(p->pu8RawSonarData, 1, h.u32Samples, s_pData) != h.u32Samples) {
    log_me("simulator: samples of the record at %u cut short: skipped", u32Offset);
    return FALSE;
  }
  // The ping's fields are set only after every check and read has succeeded.
  p->Beam = h.u8Beam;
  p->u32TransmitFrequencyHertz = h.u32FrequencyHertz;
  p->u8TransmitCycles = h.u8TransmitCycles;
  p->u8TransmitPower = h.u8TransmitPower;
  p->u32NumberOfSamples = h.u32Samples;
  p->u32SamplePeriodMicroSeconds = h.u32SamplePeriodMicroSeconds;
  return TRUE;
}

// Moves along the lake track by elapsed time: after 1000 ms the counter advances (1000 / 2) * 100
// / 1000 = 50 places, wrapping at S_LAKE_TRACK_LENGTH. The unsigned subtraction stays right when
// the timer wraps.
float fModelDepth(void) {
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  const U32 ticks = now - s_TimeStamp;
  if (ticks > 1) {
    s_u32PingCounter = (s_u32PingCounter + (ticks / 2) * 100 / 1000) % S_LAKE_TRACK_LENGTH;
    s_TimeStamp = now;
  }
  return S_LAKE_fDepth(s_u32PingCounter, 1, nullptr, nullptr);
}

}  // namespace

// Tries index entries until one gives a good record. The loop also ends, for good, when the index
// is empty or a full round of entries failed.
float S_SYNTHSIM_fSynthesizeReturn(PING_DESCRIPTOR* pPing) {
  if (!pPing) return fModelDepth();
  if (s_bStopped || !bOpen()) return 0.0f;
  for (;;) {
    U32 offset = 0;
    if (!bNextOffset(&offset)) {
      log_me("simulator: %s holds no entry: stopped", S_SYNTHSIM_INDEX_FILE);
      s_bStopped = TRUE;
      return 0.0f;
    }
    if (bReadRecord(offset, pPing)) {
      // Only failures in a row count, so scattered bad records never stop the simulator.
      s_lBadInARow = 0;
      break;
    }
    // A round of the index without one good record ends the simulation.
    if (++s_lBadInARow >= (s_lIndexEntries > 0 ? s_lIndexEntries : 1)) {
      log_me("simulator: no good record in %s: stopped", S_SYNTHSIM_DATA_FILE);
      s_bStopped = TRUE;
      return 0.0f;
    }
  }
  U_PING_vFillCurrentLocation(pPing);
  pPing->bSimulated = FALSE;
  return 0.0f;
}

// Clearing the flags lets a stopped simulator start again, and missing files are looked for and
// logged afresh.
void S_SYNTHSIM_vClose(void) {
  if (s_pData) fclose(s_pData);
  if (s_pIndex) fclose(s_pIndex);
  s_pData = s_pIndex = nullptr;
  s_bNoIndex = s_bStopped = s_bMissingLogged = FALSE;
  s_lBadInARow = 0;
}
