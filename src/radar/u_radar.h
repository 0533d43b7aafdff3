// The radar's shared vocabulary: its states, the 17 ranges with their ring
// counts, the largest range each scanner model may use, the two mails that
// carry sweeps and blanked sectors to the image data task, and the two
// small messages the radar master and its clients on other units exchange
// (a changed setting, a client's registration).
#pragma once

#include "common/datadict.h"
#include "common/datatype.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

// The radar state, kept in "CRSE" and "IRDR".
enum RADAR_STATE : U32 {
  RADAR_STATE_NOT_PRESENT = 0,
  RADAR_STATE_WARMING_UP = 1,
  RADAR_STATE_STANDBY = 2,
  RADAR_STATE_READY = 3,
  RADAR_STATE_AUTO_TUNING_START = 4,
  RADAR_STATE_AUTO_TUNE = 5,
  RADAR_STATE_MANUAL_TUNING_START = 6,
  RADAR_STATE_MANUAL_TUNE = 7,
  RADAR_STATE_TUNING_DONE = 8,
  RADAR_STATE_ACTIVE = 9,
  RADAR_STATE_TUNE_FAIL = 10,
};
constexpr U32 RADAR_NUM_STATES = 11;

// ---- Ranges -------------------------------------------------------------------------------

constexpr U32 RADAR_NUM_RANGES = 17;
// Each module that needs the nautical miles holds its own copy of this table.
constexpr float RADAR_RANGE_IN_NM[RADAR_NUM_RANGES] = {0.125f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f,
                                                       6.0f,   8.0f,  12.0f, 16.0f, 24.0f, 32.0f, 36.0f, 48.0f};
// The range rings the picture draws at each range.
extern const U8 s_au8NumberOfRangeRings[RADAR_NUM_RANGES];

// The range in nautical miles of a range index; the caller keeps the index
// within 0..16.
float U_RADAR_fConvertIdxToRange(U32 u32Index);
// The largest range index a scanner model may use: 16 (48 NM) for model 10,
// 15 (36 NM) for model 14, 13 (24 NM) for every other code, 0 (not yet
// known) included.
U32 U_RADAR_u32MaxOperationalRange(U32 u32ModelCode);

// ---- Mails to the image data task ---------------------------------------------------------

// The bytes of an image packet a sweep mail carries at most.
constexpr U32 RADAR_DATA_BYTES = 4272;

// CMD_ID_RADAR_DATA to mailbox 60 (priority 3, no acknowledge; the receiver
// frees it): one image packet of sweeps.
typedef struct {
  GENERIC_MESSAGE header;
  U32 u32Step;                 // 4096 / sweeps per turn
  U32 u32SweepPosition;        // the packet's first sweep, 0..R-1
  U32 u32DataLen;              // the packet's used bytes, header included
  U32 u32SweepsPerRevolution;  // R
  U32 u32SweepsPerPacket;      // n
  U32 u32RangeIdx;             // the master's range index
  U32 u32Gain;                 // the master's gain
  U32 u32Data[RADAR_DATA_BYTES / 4];  // the packet's first u32DataLen bytes
} MSG_RADAR_DATA;

// CMD_ID_SECTOR_BLANK_DATA to mailbox 60: the sector without transmission,
// in the display's frame (1/1024 turn, the heading line offset taken out).
typedef struct {
  GENERIC_MESSAGE header;
  U32 u32SectorBlankStart;
  U32 u32SectorBlankEnd;
} MSG_SECTOR_BLANK_DATA;

// Mails one image packet of sweeps (u32Len bytes, at most RADAR_DATA_BYTES)
// to the image data task; a mail the mailbox refuses is freed.
void U_RADAR_vMailSweeps(const U8* pData, U32 u32Len, U32 u32Step, U32 u32SweepPosition, U32 u32SweepsPerRevolution,
                         U32 u32SweepsPerPacket, U32 u32RangeIdx, U32 u32Gain);
// Mails the sector without transmission to the image data task.
void U_RADAR_vMailSectorBlank(U32 u32Start, U32 u32End);

// ---- Messages between units ---------------------------------------------------------------

// GMSG_ID_RADAR_SETTING_CHANGE in both directions: a settings item and its
// value. The value is the item's 32 bits (a float's pattern for "CRRG" and
// "SRPP", 0/1 for "CRXM" and "CRXT", a U32 otherwise), held as a 4-byte word
// so that the record keeps its 16 bytes whatever the host's pointer size.
typedef struct {
  CMD_ID Cmd;  // CMD_ID_RADAR_SETTING_CHANGE when sent
  FOURCHARID FourCharId;
  U32 dbValue;
  BOOLEAN bValid;  // TRUE from the sender; not looked at on receipt
} RADAR_SETTING_CHANGE;
static_assert(sizeof(RADAR_SETTING_CHANGE) == 16);

// GMSG_ID_RADAR_REQUEST_DATA from a client: its registration.
typedef struct {
  U32 registerFlag;   // non-zero registers, 0 unregisters
  U32 u32MacAddress;  // the client's identity
} radarRequestDataType;
static_assert(sizeof(radarRequestDataType) == 8);

extern const G_DATA_TYPE DT_CMD_ID;
extern const G_DATA_TYPE* const DT_RADAR_SETTING_CHANGE_MEMBER_LIST[];
extern const G_DATA_TYPE DT_RADAR_SETTING_CHANGE;
extern const G_DATA_TYPE* const DT_RADAR_REQUEST_DATA_MEMBER_LIST[];
extern const G_DATA_TYPE DT_RADAR_REQUEST_DATA;
