// The fish history of a beam: one fish list per display column in a ring of
// 820 beside the beam's sonar history. Adding a column's list links each new
// fish to the same fish in the twelve columns before it (so a fish arch
// shows one symbol), drops a fish never seen before that fails the strict
// acceptance test, and the alarm check signals the fish alarm for new fish.
// The drawing operations put the fish symbols, and for Fishmark+ the depth
// labels, over the sonar pictures.
//
// RES_FISHMARK (6) is held by add, duplicate, add-empty and the drawing
// operations for their whole run; initialise, reverse scroll and the alarm
// check take no lock and belong to the sonar display task.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/g_icon.h"
#include "kernel/l_types.h"
#include "sonar/s_fishmark.h"
#include "sonar/s_tsu.h"

constexpr U32 FISH_LINK_COLUMNS = 12;        // columns looked back for the same fish
constexpr U32 FISH_ARCH_SAMPLES = 16;        // deeper than this: the symbol stays on the older fish
constexpr U32 FISH_SYMBOL_BEAMS = 4;
constexpr U32 FISH_SYMBOL_SIZES = 3;

// The symbols by beam (row) and size (column).
extern const ICON* const FishIconsHorizontal[FISH_SYMBOL_BEAMS][FISH_SYMBOL_SIZES];
extern const ICON* const FishIconsVertical[FISH_SYMBOL_BEAMS][FISH_SYMBOL_SIZES];

// One foot and three feet of depth in samples at the current speed of sound
// (8 and 23 at 1500 m/s; 8 and 24 at 1463 m/s): the linking distances.
U32 S_FISHMARK_u32OneFootSamples(void);
U32 S_FISHMARK_u32ThreeFeetSamples(void);

// TRUE while recorded sonar plays backwards: new columns go to the slot
// below the newest and the ring is walked the other way.
void S_FISHMARK_vSetReverseScroll(BOOLEAN bState);
// Links and stores a new column's list (its fish are changed in place first).
void S_FISHMARK_vAddFishTargetListToHistory(FISH_TARGET_HISTORY* pFishTargetHistory,
                                            FISH_TARGET_LIST* pFishTargetList);
// Adds a column repeating the newest column's fish; only the copy is drawn.
void S_FISHMARK_vDuplicateFishTargetListInHistory(FISH_TARGET_HISTORY* pFishTargetHistory);
// Adds a column without fish.
void S_FISHMARK_vAddEmptyFishTargetListToHistory(FISH_TARGET_HISTORY* pFishTargetHistory);
// Signals SEMA_FISH_ALARM_LARGE, _MEDIUM or _SMALL (at most one) for a fish
// seen for the first time in the newest column, by the alarm setting.
void S_FISHMARK_vCheckAlarm(const FISH_TARGET_HISTORY* pTargetHistory, U32 FishAlarmSize);

// The views whose columns scroll sideways: columns from NewestColumn to
// OldestColumn, rows BottomPixel to TopPixel (the larger) for samples
// u32UpperSamples to u32LowerSamples; a slanted picture sinks one row per
// column. Labels in DepthUnits and NumberColor.
void S_FISHMARK_vDrawStandardFishHistory(BITMAP* pBmp, FISH_TARGET_HISTORY* pTargetHistory, PIXEL OldestColumn,
                                         PIXEL NewestColumn, PIXEL BottomPixel, PIXEL TopPixel,
                                         U32 u32UpperSamples, U32 u32LowerSamples, UNIT_TYPE DepthUnits,
                                         COLOR NumberColor, BOOLEAN bSlanted);
// The bottom-locked picture: u32UpperSamples above and u32LowerSamples
// below each column's smoothed bottom (from the beam's column store) in the
// top u32DisplayHeight rows. The label is the fish's height above the
// bottom; a fish below the smoothed bottom gets no label.
void S_FISHMARK_vDrawBottomLockFishHistory(BITMAP* pBmp, FISH_TARGET_HISTORY* pTargetHistory,
                                           const FULL_SCREEN_TSU* pTSUStore, PIXEL LeftHandEdgePixel,
                                           PIXEL RightHandEdgePixel, U32 u32DisplayHeight, U32 u32UpperSamples,
                                           U32 u32LowerSamples, UNIT_TYPE DepthUnits, COLOR NumberColor);
// The vertically scrolling pictures: depth runs sideways from
// pShallowestYoungest.x towards pDeepestOldest.x, time downward from
// pShallowestYoungest.y. No labels; with bBroadflankActive only the first
// fish of a column, drawn medium.
void S_FISHMARK_vDrawVerticalFishHistory(FISH_TARGET_HISTORY* pTargetHistory, BITMAP* pBmp,
                                         const POINT* pDeepestOldest, const POINT* pShallowestYoungest,
                                         U32 u32LowerSamples, UNIT_TYPE DepthUnits, BOOLEAN bBroadflankActive);
