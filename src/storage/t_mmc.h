// The storage task, and sonar playback from a recording on a card.
#pragma once

#include "kernel/l_types.h"

struct tagPING_DESCRIPTOR;

void T_MMC_vMain(void);

// ---- Sonar playback -------------------------------------------------------------------
//
// A recording is a header file "R%05d.DAT" beside a folder "R%05d" holding,
// for each recorded beam b (0 to 4), a ping file "B%03d.SON" (tagged ping
// records back to back) and an index file "B%03d.IDX" (8 bytes a ping: time
// stamp and record offset). Every number is big-endian. The reader plays
// forwards; the other modes wait.

// The playback state, item "CPSP".
enum PLAYBACK_MODE_TYPE : U32 {
  PLAYBACK_MODE_NONE = 0,  // before any mode was set
  PLAYBACK_MODE_BEGIN = 1,
  PLAYBACK_MODE_4XREVERSE = 2,
  PLAYBACK_MODE_2XREVERSE = 3,
  PLAYBACK_MODE_REVERSE = 4,
  PLAYBACK_MODE_REVERSE_SLOW = 5,
  PLAYBACK_MODE_PAUSED = 6,
  PLAYBACK_MODE_FORWARD_SLOW = 7,
  PLAYBACK_MODE_FORWARD = 8,
  PLAYBACK_MODE_2XFORWARD = 9,
  PLAYBACK_MODE_4XFORWARD = 10,
  PLAYBACK_MODE_END = 11,
  PLAYBACK_MODE_END_FILL = 12,
  PLAYBACK_MODE_STOP = 13,
  PLAYBACK_MODE_RECORD = 14,
  PLAYBACK_MODE_PAUSED_BEGIN = 15,
  PLAYBACK_MODE_PAUSED_END = 16
};

// Results of T_MMC_u32ReadPingFromMMC.
constexpr U32 MMC_PLAYBACK_NOTHING = 0;      // no ping this time: wait the delay
constexpr U32 MMC_PLAYBACK_PING = 1;         // a ping was read into the descriptor
constexpr U32 MMC_PLAYBACK_END_OF_BEAM = 2;  // the descriptor's beam has no more pings
constexpr U32 MMC_PLAYBACK_BLANK = 238;      // a blank step for the descriptor's beam

// With TRUE opens the recording of the header file (a board path such as
// "/mnt/mmc0/RECORD/R00001.DAT"): TRUE when at least one beam opened. With
// FALSE closes whatever is open: TRUE.
BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpenFile, const char* pcHeaderFileName);
// Reads the next recorded ping for the mode into the descriptor (beam,
// position, transmit facts, samples: at most 55,000, more are cut) and sets
// the delay in ms before the next call. A damaged record is skipped (up to
// ten in one call). The end of the data writes "CPSP" PLAYBACK_MODE_PAUSED.
U32 T_MMC_u32ReadPingFromMMC(struct tagPING_DESCRIPTOR* pPing, S32* ps32DelayMs, PLAYBACK_MODE_TYPE eMode,
                             BOOLEAN* pbSeekNeeded);
// Asks the reader to go on from the pings with these time stamps (ms, one
// per beam 0 to 3; a negative stamp leaves the beam where it is).
void T_MMC_vSeekPingsInPlaybackFile(const U32* pu32TimeStamps);
// Removes the position, heading, time and speed items that playback wrote.
void T_MMC_vCleanupDatabaseAfterPlayback(void);

// Fills the descriptor from one ping record (marker, tagged fields, samples)
// of u32Size bytes. FALSE for a bad marker, a field or sample run cut short,
// or a record without samples. Position and transmit fields not in the
// record keep what the descriptor held; bSimulated becomes FALSE.
BOOLEAN T_MMC_bParsePingRecord(const U8* pau8Record, U32 u32Size, struct tagPING_DESCRIPTOR* pPing);
