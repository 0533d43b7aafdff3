// The Trekla path table: up to 50 recorded paths the trolling motor can
// follow, each a 256-byte header and up to 352 points (Mercator metres),
// mirrored in the store's "treklas" folder. A slot is free when its count
// is 0; a deleted path keeps the rest of its record until the slot is used.
#pragma once

#include "navdata/t_nav_data.h"

// The longest back-track path's defaults and limits ("SIBT", statute miles).
constexpr float TREKLA_BACKTRACK_DEFAULT_M = 528.0f;
// A leg this long (nautical miles) is a gap in the track: a back-track path
// stops before it.
constexpr double TREKLA_BACKTRACK_GAP_NM = 0.10862203;

// FALSE, with a log line naming pcFrom, for a record no loop may trust: a
// count above 352 or a name without its terminator.
BOOLEAN T_NAV_bTreklaRecordValid(const TREKLA* pTrekla, const char* pcFrom);

// No lock: the caller holds RES_NAV_DATA. Null only for a slot of 50 or more.
TREKLA* T_NAV_pGetTrekla(U32 nSlot);
TREKLA_HEADER* T_NAV_pGetTreklaHeader(U32 nSlot);
void T_NAV_vCopyTreklaHeader(U32 nSlot, TREKLA_HEADER* pHeader);

U16 T_NAV_u16FindAvailableTrekla(void);
// Adds into the first free slot (a time of 0 becomes "IDTM"); slot or 0xFFFF.
U16 T_NAV_u16TreklaAdd(TREKLA* pTrekla);
// A path from the motor: wide line, colour 17, linked into the default group.
U16 T_NAV_u16SaveTreklaFromGlidra(TREKLA* pTrekla);
// Store into a given slot: without the lock, and under it.
void T_NAV_vTreklaStore(U32 nSlot, const TREKLA* pTrekla, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway);
BOOLEAN T_NAV_bSaveTrekla(U32 nSlot, const TREKLA* pTrekla, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bDeleteTrekla(U32 nSlot, BOOLEAN bOverridePointOfSale);

U16 T_NAV_u16FindTrekla(const TREKLA* pTrekla);
U16 T_NAV_u16FindTreklaByUid(U64 u64Uid);
U16 T_NAV_u16FindTreklaTrackPoints(const TREKLA* pTrekla);
BOOLEAN T_NAV_bCompareTreklas(const TREKLA* pA, const TREKLA* pB);
// The slots with points, sorted by name, under the lock; pu16Slots holds 50.
void T_NAV_vGetTreklas(U32* pnCount, U16* pu16Slots);
U16 T_NAV_TWR_u16GetMaxUsedTrekla(void);
U16 T_NAV_TWR_u16GetTreklaCount(void);
BOOLEAN T_NAV_TWR_bTreklaExist(void);

// At most 11 characters and the terminator; no file is written.
void T_NAV_vRenameTrekla(U32 nSlot, const char* sName);
BOOLEAN T_NAV_bGetTreklaVisibility(U32 nSlot);
void T_NAV_vSetTreklaVisibility(U32 nSlot, BOOLEAN bVisible);
U32 T_NAV_nGetTreklaStyle(U32 nSlot);
void T_NAV_bSetTreklaStyle(U32 nSlot, U32 u32Style);
U32 T_NAV_nGetTreklaColor(U32 nSlot);
void T_NAV_bSetTreklaColor(U32 nSlot, U32 u32Color);
void T_NAV_GLIDRA_vCalculateLLURPoints(TREKLA* pTrekla);

// Closest points (index, whole-degree bearing, distance in metres), to the
// boat ("ILAT", "ILON"; (0, 0) when missing) or to a position; of equal
// points the lower index.
void T_NAV_vSetTreklaClosest(U32 nSlot);
void T_NAV_vSetAllTreklaClosest(void);
void T_NAV_vSetAllTreklaClosest2Pos(const POINT* pPt);
U32 T_NAV_u32FindClosestTreklaPoint(const TREKLA* pTrekla, U32* pu32Bearing, U32* pu32Distance);
U32 T_NAV_u32FindClosestTreklaPoint2Pos(const POINT* pPt, const TREKLA* pTrekla, U32* pu32Bearing,
                                         U32* pu32Distance);
// The first shown path whose closest point lies within the larger of the
// two sizes of ptMM; 0xFFFF.
U16 T_NAV_nFindNearbyTrekla(POINT ptMM, S32 nWidthMM, S32 nLengthMM);
// The shown path whose start (or else end) lies nearest in the box ahead
// of ptMM along nDirection; its point in *pptNear; 0xFFFF.
U16 T_NAV_nFindNearbyTreklaStartEnd(POINT ptMM, S32 nWidthMM, S32 nLengthMM, U16 nDirection, POINT* pptNear);
// A path home along the current track, newest point first, "TK%04d" from
// "SIID"; the motor is told to follow it.
void T_NAV_TWR_vCreateBackTrackTrkq(float fSpacingInMeters);
