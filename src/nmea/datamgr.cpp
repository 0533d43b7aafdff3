// The NMEA 2000 data store. Resource 94 guards the records; the source lists
// (resource 95) are asked for the selected device before it is taken, never
// while it is held. A reader gets all bits set for a value older than 10 s,
// so a gauge never shows a value its device stopped sending.
#include "nmea/datamgr.h"

#include <new>
#include <unordered_map>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nmea/nmea2k_source.h"

namespace {

struct T_DataInfo {
  DATA_TYPE dataType;
  DB_DATA_TYPE dbData;
  U32 u32TimeStamp;
};

std::unordered_map<U32, T_DataInfo> s_NMEAData;  // under resource 94

}  // namespace

BOOLEAN DataMgr_bInit(void) {
  DataMgr_vRemoveAllData();
  return TRUE;
}

void DataMgr_vRemoveAllData(void) {
  L_MUTEX_Hold hold(RES_NMEADATA_MGR);
  s_NMEAData.clear();
}

BOOLEAN DataMgr_bSaveData(U32 u32Key, DATA_TYPE eType, const DB_DATA_TYPE* pValue) {
  if (pValue == nullptr) return FALSE;
  const U32 now = NMEA2kSource_u32Now();
  L_MUTEX_Hold hold(RES_NMEADATA_MGR);
  try {
    T_DataInfo& d = s_NMEAData[u32Key];
    d.dataType = eType;
    d.dbData = *pValue;
    d.u32TimeStamp = now;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

BOOLEAN DataMgr_bGetData(U32 u32DataId, DB_DATA_TYPE* pValue, U32* pu32TimeStamp) {
  if (u32DataId == 0 || u32DataId >= DI_MAX || pValue == nullptr) return FALSE;
  U32 u32Position = 0;
  if (!NMEA2kSource_bGetCurSelectedSource(u32DataId, &u32Position)) {
    pValue->RawData = 0xFFFFFFFFu;
    return FALSE;
  }
  const U32 now = NMEA2kSource_u32Now();
  L_MUTEX_Hold hold(RES_NMEADATA_MGR);
  const auto it = s_NMEAData.find(DataMgr_u32Key(u32DataId, 1, u32Position));
  if (it == s_NMEAData.end()) {
    pValue->RawData = 0xFFFFFFFFu;
    return FALSE;
  }
  if (now - it->second.u32TimeStamp <= DATAMGR_STALE_MS) {
    *pValue = it->second.dbData;
    if (pu32TimeStamp) *pu32TimeStamp = it->second.u32TimeStamp;
  } else {
    pValue->RawData = 0xFFFFFFFFu;
  }
  return TRUE;
}
