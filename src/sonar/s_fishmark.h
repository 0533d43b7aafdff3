// Fish target records: the fish found in one ping or shown in one display
// column, and the per-beam ring of column lists the sonar views draw their
// fish symbols from.
#pragma once

#include "kernel/l_types.h"

// The water-type setting; every value but WATER_FRESH counts as salt water.
enum WATER_TYPE : U32 { WATER_FRESH = 0, WATER_SALT_DEEP = 1, WATER_SALT_SHALLOW = 2 };

// The fish alarm setting: the smallest fish size that sounds the alarm.
enum FISH_SIZE_ALARM : U32 {
  FISH_SIZE_ALARM_OFF = 0,
  FISH_SIZE_ALARM_SML = 1,
  FISH_SIZE_ALARM_ML = 2,
  FISH_SIZE_ALARM_L = 3
};

constexpr U32 FISH_MAX_TARGETS = 6;             // fish of one ping or column
constexpr U32 FISH_MAX_POTENTIAL_TARGETS = 12;  // candidates while one ping is searched
constexpr U32 FISH_HISTORY_COLUMNS = 820;       // width of the column store

// The acceptance window an echo was measured against, kept with the fish so
// that the history can apply the strict test later.
typedef struct {
  U8 u8MinPeakAmplitude;     // the peak must be greater than this
  U8 u8MaxPeakAmplitude;     // the peak must be less than this
  BOOLEAN bRemovedFish;      // failed the strict test and was taken out
  U32 u32MinElongationUs;    // shortest echo accepted by the strict test
  U32 u32MaxElongationUs;    // longest echo accepted by the strict test
  U32 u32ElongationUs;       // measured length of this echo
} FISH_CRITERIA;

typedef struct tagFISH_TARGET {
  U32 u32DepthInSamples;  // sample index of the echo's peak from the transmit
  U8 u8Size;              // 0 small, 1 medium, 2 large
  U8 u8Peak;              // peak of the gain-corrected samples
  U8 beam;                // beam 0..3 of the ping: picks the symbol set
  BOOLEAN bIgnoreThisFish;  // not drawn, not counted, never linked to
  BOOLEAN bIdPlusThisFish;  // drawn with its depth label
  FISH_CRITERIA criteria;
  // The same fish in an older column of the history; null for a new fish,
  // the fish itself for a removed one. Only ever compared with null.
  const struct tagFISH_TARGET* pPreviousInstance;
} FISH_TARGET;

typedef struct {
  U8 u8NumberOfTargets;        // valid entries at the start of target, 0..6
  BOOLEAN bSimulatedFishList;  // planted by the simulator: stored unchecked
  FISH_TARGET target[FISH_MAX_TARGETS];
} FISH_TARGET_LIST;

typedef struct {
  U8 u8NumberOfTargets;  // 0..12
  FISH_TARGET target[FISH_MAX_POTENTIAL_TARGETS];
} POTENTIAL_FISH_TARGET_LIST;

// One fish list per display column, parallel to one beam's sonar history.
// It must stay at one address while in use (fish link into it).
typedef struct {
  U16 u16IndexToMostRecentTargets;  // the newest column, 0..819
  FISH_TARGET_LIST Items[FISH_HISTORY_COLUMNS];
} FISH_TARGET_HISTORY;

// The wire form of a fish list inside the ping descriptor's multicast image:
// 196 bytes, little-endian, a 4-byte head and six 32-byte targets.
constexpr U32 FISH_TARGET_LIST_BYTES = 196;
constexpr U32 FISH_TARGET_BYTES = 32;

// Copies the count, the simulated flag and the valid entries (a count above
// six copies six); the rest of the destination is left as it was.
void S_FISHMARK_vCopyFishTargetList(FISH_TARGET_LIST* pDestination, const FISH_TARGET_LIST* pSource);
// Index 0 and every list empty (count 0, not simulated).
void S_FISHMARK_vInitialiseHistory(FISH_TARGET_HISTORY* pFishTargetHistory);
// Writes the 196-byte wire form. Entries beyond the count and the padding
// go out as zeros, and so does each link word: a receiver never follows it,
// and this unit's addresses are nobody else's business.
void S_FISHMARK_vEncodeFishTargetList(const FISH_TARGET_LIST* pList, U8* pau8Out);
// TRUE for every water type that the fish rules treat as salt water.
BOOLEAN S_FISHMARK_bSaltWater(U32 u32WaterType);

// ---- Finding and sizing fish ------------------------------------------------------

constexpr U32 FISH_SENSITIVITY_ROWS = 11;  // Fishmark sensitivity 0..10
constexpr U8 FISH_SENSITIVITY_MAX = 10;

// Amplitude thresholds of one sensitivity: above u8Large a fish is large,
// above u8Medium medium, else small.
typedef struct {
  U8 u8Small;
  U8 u8Medium;
  U8 u8Large;
} FISH_SIZE_THRESHOLD;

typedef struct {
  U8 u8MaxPeak;  // the peak above which an echo is too strong (before the 5/4 widening)
  FISH_SIZE_THRESHOLD Table[FISH_SENSITIVITY_ROWS];
} FISH_SIZING_TABLE;

extern const FISH_SIZING_TABLE FishThresholdTable50kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTable50kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzFreshOMII;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzSaltOMII;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzFreshOMII;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzSaltOMII;
extern const FISH_SIZING_TABLE FishThresholdTableQuadBeam455kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTableQuadBeam455kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTableBroadflank455kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTableBroadflank455kHzSalt;

struct tagPING_DESCRIPTOR;

// The sizing table of a ping: by beam (0 low-frequency, 1 200 kHz, 2 and 3
// the 455 kHz side beams), the ping's transmit frequency (50,000 Hz picks
// the 50 kHz tables on beam 0), the down-looking (u8Transducer0) and imaging
// (u8Transducer1) transducers of the views (11 the Omnisond 2, 3 Broadflank)
// and the water type. Null for any other beam.
const FISH_SIZING_TABLE* S_FISHMARK_pGetSizingTable(U8 beam, U32 u32TransmitFrequencyHertz, U8 u8Transducer0,
                                                    U8 u8Transducer1, U32 u32WaterType);

// The echo time searched for fish, microseconds: the ping's depth, except
// that salt water on beam 0 from 30 m searches 0.8 of it, but no less than
// 30 m. 0 for a depth that is not a positive number.
U32 S_FISHMARK_u32SearchMicroSeconds(float fDepthMetres, U8 beam, U32 u32WaterType);

// The fish in the water column of a gain-corrected ping, the six strongest
// first, into pFishTargetList (never simulated). eWaterType is a WATER_TYPE;
// the Fishmark sensitivity indexes the table rows: a value above 10 (a
// setting written by another unit or a script) is used as 10, with a log
// line. A ping of a beam other than 0 to 3 has no sizing table: it is
// logged ("Invalid beam") and yields an empty list. Holds RES_FISHMARK.
void S_FISHMARK_vScanForFish(FISH_TARGET_LIST* pFishTargetList, const struct tagPING_DESCRIPTOR* pReturn,
                             U32 eWaterType, U32 u32FishSensitivity);

// Merges the fish of pNewFish into pExistingFish: a fish within the
// duplicate distance (about 0.3 m of echo time) of an existing one only
// raises that one's size and beam; others are appended while the list
// holds fewer than six. A simulated new list marks the existing one
// simulated. Holds RES_FISHMARK.
void S_FISHMARK_vMergeFishTargetLists(FISH_TARGET_LIST* pExistingFish, const FISH_TARGET_LIST* pNewFish);
