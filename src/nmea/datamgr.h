// The NMEA 2000 data store: the latest raw value of each data id from each
// selected device, keyed 0x10000 + (id + instance) x 256 + list position,
// with the millisecond tick it was stored at.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"

constexpr U32 DATAMGR_STALE_MS = 10000;

inline U32 DataMgr_u32Key(U32 u32DataId, U32 u32Instance, U32 u32Position) {
  return 0x10000u + (u32DataId + u32Instance) * 256u + u32Position;
}

BOOLEAN DataMgr_bInit(void);
void DataMgr_vRemoveAllData(void);
// Updates the key's value and time stamp or adds it; FALSE when memory runs out.
BOOLEAN DataMgr_bSaveData(U32 u32Key, DATA_TYPE eType, const DB_DATA_TYPE* pValue);
// The value of the device selected for the id: TRUE with the value when at
// most 10 s old, TRUE with all bits set when older; FALSE (all bits set)
// when nothing is stored or no device is selected.
BOOLEAN DataMgr_bGetData(U32 u32DataId, DB_DATA_TYPE* pValue, U32* pu32TimeStamp);
