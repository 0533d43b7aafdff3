// The current-track log: the track being recorded, kept across a power cut
// as an append-only log in the cr_track folder of the store ("track.2", the
// active log, and "track.1", the one before it).
#pragma once

#include "navdata/t_nav_data.h"

// Size of the base record and of every record after it.
constexpr int CRTRACK_BASE_SIZE = 10;
constexpr int CRTRACK_RECORD_SIZE = 6;
// An append that finds the log longer than this starts a new "track.2".
constexpr int CRTRACK_ROLL_OVER = 131019;

// Appends ring entry nDeltaIndex of the current track (the whole gap marker
// and the step after it when bGapPoint), or a base record when the log is
// new. nLastDeltaIndex is the ring's newest entry, 0xFFFF when the track
// holds one point. Nothing is written before this run's first replay or
// erase. The caller holds RES_NAV_DATA.
void T_NAV_NVRAM_vAddCurrentTrackPoint(const TRACK* pTrack, U16 nDeltaIndex, U16 nLastDeltaIndex, BOOLEAN bGapPoint);
// In the normal-run state only: empties the track and replays "track.1" then
// "track.2" into it. The caller holds RES_NAV_DATA.
void T_NAV_NVRAM_vScanCurrentTrack(TRACK* pTrack);
// Replays one log file into the track; the bytes of whole records it used.
int T_NAV_NVRAM_vScanCurrentTrackFile(TRACK* pTrack, const char* pcFileName);
// In the normal-run state only: removes both files. The caller holds
// RES_NAV_DATA.
void T_NAV_NVRAM_vEraseCurrentTrack(void);
// The log's length: bytes of "track.2" that later appends continue from.
int T_NAV_NVRAM_nCurrentTrackLogLength(void);
// Sets the log's length as a replay would (the tests reach the roll-over
// threshold with it).
void T_NAV_NVRAM_vSetCurrentTrackLogLength(int nLength);
// The full name of "track.1" or "track.2" (nFile 1 or 2).
const char* T_NAV_NVRAM_pcCurrentTrackFile(int nFile);
