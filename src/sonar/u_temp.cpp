// The bodies of the temperature messages between units.
#include "sonar/u_temp.h"

#include <cstring>

const G_DATA_TYPE* const DT_TEMP_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_TEMP_REQUEST_DATA =
    DATATYPE_STRUCT("DT_TEMP_REQUEST_DATA", tempRequestDataType, DT_TEMP_REQUEST_DATA_MEMBER_LIST);
const G_DATA_TYPE* const DT_TEMP_NETWORK_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_FLOAT, nullptr};
const G_DATA_TYPE DT_TEMP_NETWORK_DATA =
    DATATYPE_STRUCT("DT_TEMP_NETWORK_DATA", tempNetworkDataType, DT_TEMP_NETWORK_DATA_MEMBER_LIST);

namespace {

// The received body of a map row: the right descriptor, exactly the bytes of
// one value, and the value deserialised.
const void* pvCheckedBody(const GMSG_INFO* pMsgInfo, const G_DATA_TYPE* pDataType, U32 u32WireSize) {
  if (!pMsgInfo || !pMsgInfo->pMsgHeader || pMsgInfo->pDataType != pDataType || !pMsgInfo->pStructMsg) return nullptr;
  if (pMsgInfo->pMsgHeader->u32MsgSize != u32WireSize) return nullptr;
  return pMsgInfo->pStructMsg;
}

// On the wire: the struct's version word and two 32-bit fields.
constexpr U32 TEMP_BODY_WIRE_SIZE = 12;

}  // namespace

BOOLEAN U_TEMP_bReadRequestData(const GMSG_INFO* pMsgInfo, tempRequestDataType* pOut) {
  const void* p = pvCheckedBody(pMsgInfo, &DT_TEMP_REQUEST_DATA, TEMP_BODY_WIRE_SIZE);
  if (!p) return FALSE;
  std::memcpy(pOut, p, sizeof *pOut);
  return TRUE;
}

BOOLEAN U_TEMP_bReadNetworkData(const GMSG_INFO* pMsgInfo, tempNetworkDataType* pOut) {
  const void* p = pvCheckedBody(pMsgInfo, &DT_TEMP_NETWORK_DATA, TEMP_BODY_WIRE_SIZE);
  if (!p) return FALSE;
  std::memcpy(pOut, p, sizeof *pOut);
  return TRUE;
}
