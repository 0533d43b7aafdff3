// The radar's range vocabulary and the descriptors of its two messages
// between units.
#include "radar/u_radar.h"

const U8 s_au8NumberOfRangeRings[RADAR_NUM_RANGES] = {2, 2, 2, 3, 4, 6, 8, 6, 8, 6, 8, 6, 8, 6, 8, 6, 8};

float U_RADAR_fConvertIdxToRange(U32 u32Index) { return RADAR_RANGE_IN_NM[u32Index]; }

U32 U_RADAR_u32MaxOperationalRange(U32 u32ModelCode) {
  if (u32ModelCode == 10) return 16;
  if (u32ModelCode == 14) return 15;
  return 13;
}

const G_DATA_TYPE DT_CMD_ID = DATATYPE_BLOCK("DT_CMD_ID", G_DF_ENUM, 4, 4);

const G_DATA_TYPE* const DT_RADAR_SETTING_CHANGE_MEMBER_LIST[] = {&DT_CMD_ID, &DT_UNSIGNED32, &DT_UNSIGNED32,
                                                                  &DT_BOOLEAN, nullptr};
const G_DATA_TYPE DT_RADAR_SETTING_CHANGE =
    DATATYPE_STRUCT("DT_RADAR_SETTING_CHANGE", RADAR_SETTING_CHANGE, DT_RADAR_SETTING_CHANGE_MEMBER_LIST);

const G_DATA_TYPE* const DT_RADAR_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_RADAR_REQUEST_DATA =
    DATATYPE_STRUCT("DT_RADAR_REQUEST_DATA", radarRequestDataType, DT_RADAR_REQUEST_DATA_MEMBER_LIST);
