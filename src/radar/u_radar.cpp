// The radar's range vocabulary and the descriptors of its two messages
// between units.
#include "radar/u_radar.h"

#include <cstring>

#include "kernel/h_memory.h"
#include "kernel/l_gen.h"

// Chosen so that the rings fall on even distances: 1.5 NM with 6 rings gives 0.25 NM between
// rings, 24 NM with 6 gives 4, and 48 NM with 8 gives 6. A change to a range needs its count
// checked again.
const U8 s_au8NumberOfRangeRings[RADAR_NUM_RANGES] = {2, 2, 2, 3, 4, 6, 8, 6, 8, 6, 8, 6, 8, 6, 8, 6, 8};

float U_RADAR_fConvertIdxToRange(U32 u32Index) { return RADAR_RANGE_IN_NM[u32Index]; }

U32 U_RADAR_u32MaxOperationalRange(U32 u32ModelCode) {
  if (u32ModelCode == 10) return 16;
  if (u32ModelCode == 14) return 15;
  return 13;
}

void U_RADAR_vMailSweeps(const U8* pData, U32 u32Len, U32 u32Step, U32 u32SweepPosition, U32 u32SweepsPerRevolution,
                         U32 u32SweepsPerPacket, U32 u32RangeIdx, U32 u32Gain) {
  auto* m = static_cast<MSG_RADAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_RADAR_DATA)));
  std::memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_RADAR_DATA;
  m->u32Step = u32Step;
  m->u32SweepPosition = u32SweepPosition;
  m->u32DataLen = u32Len;
  m->u32SweepsPerRevolution = u32SweepsPerRevolution;
  m->u32SweepsPerPacket = u32SweepsPerPacket;
  m->u32RangeIdx = u32RangeIdx;
  m->u32Gain = u32Gain;
  std::memcpy(m->u32Data, pData, u32Len);
  // Once the mailbox has accepted the mail it belongs to the receiver, so m must not be touched
  // after a successful send. Only a refused mail is still owned here.
  if (L_MBOX_Send(M_RADAR_DATA, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

// Shares mailbox, priority and ownership rule with the sweeps; the receiver can tell the two apart
// by header.Cmd.
void U_RADAR_vMailSectorBlank(U32 u32Start, U32 u32End) {
  auto* m = static_cast<MSG_SECTOR_BLANK_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_SECTOR_BLANK_DATA)));
  std::memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_SECTOR_BLANK_DATA;
  m->u32SectorBlankStart = u32Start;
  m->u32SectorBlankEnd = u32End;
  if (L_MBOX_Send(M_RADAR_DATA, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

const G_DATA_TYPE DT_CMD_ID = DATATYPE_BLOCK("DT_CMD_ID", G_DF_ENUM, 4, 4);

// Lists the fields in the order of RADAR_SETTING_CHANGE and ends with a null pointer. FourCharId
// and dbValue both travel as plain 32-bit words, so a change to the struct must be repeated here.
const G_DATA_TYPE* const DT_RADAR_SETTING_CHANGE_MEMBER_LIST[] = {&DT_CMD_ID, &DT_UNSIGNED32, &DT_UNSIGNED32,
                                                                  &DT_BOOLEAN, nullptr};
const G_DATA_TYPE DT_RADAR_SETTING_CHANGE =
    DATATYPE_STRUCT("DT_RADAR_SETTING_CHANGE", RADAR_SETTING_CHANGE, DT_RADAR_SETTING_CHANGE_MEMBER_LIST);

const G_DATA_TYPE* const DT_RADAR_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_RADAR_REQUEST_DATA =
    DATATYPE_STRUCT("DT_RADAR_REQUEST_DATA", radarRequestDataType, DT_RADAR_REQUEST_DATA_MEMBER_LIST);
