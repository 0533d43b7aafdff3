// The AIS target table as navigation reads it: up to 150 targets, each with
// the three fields of navigation's AIS alarm. No AIS sentence is decoded
// yet, so the table stays empty; the scan, the time-out and the alarm test
// already work on what it holds.
#pragma once

#include "kernel/l_types.h"

constexpr int AIS_MAX_TARGETS = 150;
// A target not heard from for this many seconds is dropped.
constexpr U32 AIS_TARGET_TIMEOUT_S = 960;

// What a target reports.
typedef struct {
  U32 MMSI;
  double dLat;  // degrees, north positive
  double dLon;  // degrees, east positive
  float fSog;   // knots
  float fCog;   // degrees true
  float fCPA;   // closest point of approach to the boat, nautical miles
  float fTCPA;  // minutes to it; 0 or less: passed
} aisTargetINFO;

typedef struct {
  aisTargetINFO aisInfo;
  U32 ReceiveLastTime;  // "IDTM" of the last report
  // Navigation's AIS alarm; created zeroed with the target.
  BOOLEAN bAisAlarmActive;
  BOOLEAN bAisAlarmCleared;
  char sAlarmString[21];
} ais_DeviceInfo;

// Entry nIndex of the table in *ppInfo and TRUE while 0 <= nIndex < the
// number of targets; FALSE otherwise, the pointer left alone. The caller
// holds resource 68 while it walks the table.
BOOLEAN T_NMEA_bScanAisPoints(int nIndex, ais_DeviceInfo** ppInfo);
// TRUE, with the target removed from the table and from navigation's target
// list, when "IDTM" is AIS_TARGET_TIMEOUT_S or more past its last report.
// The caller holds resource 68.
BOOLEAN T_NMEA_bAisCheckTimeout(ais_DeviceInfo* pInfo, int nIndex);
// Whether the target is close enough to alarm: within the alarm distance
// "SCPA" (nautical miles) now; or, with its closest approach within "SCPA"
// still ahead, within the time limit "STCP" (minutes) or found within
// "SCPA" when both are carried "STCP" minutes ahead. FALSE without a valid
// boat position.
BOOLEAN T_NMEA_bAisHasAlarm(const ais_DeviceInfo* pInfo);
// Adds a target (the decoder's; tests): FALSE when the table is full.
BOOLEAN T_NMEA_bAisAddTarget(const ais_DeviceInfo* pInfo);
// Empties the table.
void T_NMEA_vAisClear(void);
