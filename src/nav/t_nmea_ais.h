// The AIS target table s_aAisDB: up to 150 vessels by ascending MMSI, filled
// by the decoder (ais/ais.h) from VDM sentences, with each vessel's closest
// point of approach to the boat, the collision alarm test and the time-out
// that drops a silent vessel. Resource 68 guards it.
#pragma once

#include "ais/ais.h"
#include "kernel/l_types.h"
#include "graphics/nv_mercator.h"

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
// still ahead, within the time limit "STCP" (seconds) or found within
// "SCPA" when both are carried "STCP" ahead. FALSE without a valid boat
// position; a limit that cannot be read counts as 0.
BOOLEAN T_NMEA_bAisHasAlarm(const ais_DeviceInfo* pInfo);
// Recomputes CPA (nautical miles) and TCPA (minutes) of every target
// against the boat; changes nothing without the boat's position, speed and
// heading. The caller holds resource 68.
void T_NMEA_vAisCalculateCollisionValue(void);
// Brings the figures up to date for whoever reads them (the navigation
// tick's alarm walk, the target list): every target when the boat's items
// changed since the last walk over them all, else only a target whose
// record changed other than by a decoded report. The result equals a full
// recomputation. The caller holds resource 68.
void T_NMEA_vAisRefreshCollisionValues(void);
// The same for a caller without resource 68: takes it, unless the table has
// no target, when there is nothing to work out.
void T_NMEA_vAisUpdateCollisionValues(void);
// How many targets have been worked out since the start (tests).
U32 T_NMEA_u32AisFiguresWorkedOut(void);
// Dead reckoning in the Mercator-metre grid: where ptCurPointMM is after
// timeMin minutes at speed knots on course cog.
void T_NMEA_vCalFuturePos(const POINT* ptCurPointMM, POINT* ptFuturePointMM, double speed, double cog,
                          double timeMin);
// The parser's road into the table: decodes a VDM sentence of port nPort
// into s_aAisDB at time u32Time and, when that completes a report, works
// out that vessel's CPA and TCPA. The decoder's result. The caller holds
// resource 68.
ERRORCODE T_NMEA_u32AisDecode(const char* pcSentence, U32 u32Time, int nPort);
// Number of targets, read without the lock.
U32 T_NMEA_u32GetAisNumOfTargets(void);
// Under resource 68: the index of the target of this MMSI, else -1.
S32 T_NMEA_s32GetAisIndex(U32 nMMSI);
// The ship-type text in language nLang into pShipTypeStr (room for 32
// bytes); " " for a type without one.
void T_NMEA_vGetShipTypeStr(U32 nShipType, U32 nLang, char* pShipTypeStr);
// Adds a target (tests, simulations): replaces the record of its MMSI, or
// takes a slot in MMSI order with its ReceiveLastTime; FALSE when the table
// is full. Its CPA and TCPA are taken as given and stand until the record
// or the boat changes.
BOOLEAN T_NMEA_bAisAddTarget(const ais_DeviceInfo* pInfo);
// Empties the table and forgets unfinished messages.
void T_NMEA_vAisClear(void);
