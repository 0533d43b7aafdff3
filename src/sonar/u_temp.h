// The bodies of the temperature messages between units (gmsg service class
// 23, port 50624) and their checked readers.
#pragma once

#include "common/datatype.h"
#include "common/gmsg.h"

// User data: bit 0 the served input, / 64 the requester's slot (0..3).
constexpr U32 TEMP_USER_DATA_LIMIT = 256;

typedef struct {
  U32 registerFlag;  // 1 register, 0 unregister
  U32 u32UserData;
} tempRequestDataType;

typedef struct {
  U32 u32UserData;
  float fTempCelsius;
} tempNetworkDataType;

extern const G_DATA_TYPE DT_TEMP_REQUEST_DATA;
extern const G_DATA_TYPE DT_TEMP_NETWORK_DATA;

// The body of a received message, checked: it holds exactly one value of the
// descriptor (12 bytes on the wire) and was deserialised. FALSE otherwise.
BOOLEAN U_TEMP_bReadRequestData(const GMSG_INFO* pMsgInfo, tempRequestDataType* pOut);
BOOLEAN U_TEMP_bReadNetworkData(const GMSG_INFO* pMsgInfo, tempNetworkDataType* pOut);
