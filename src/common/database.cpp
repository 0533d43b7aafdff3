/*
 * Builds the client's requests to the database server and unpacks the values it sends back. Each
 * request fills a body on the stack and hands it, with the matching type descriptor, to bRequest,
 * which takes the mailbox and server address stored in the client, so DATABASE_bClientInitDatabase
 * has to run first. Values travel as bytes made by their own descriptor, so sender and receiver
 * must agree on it.
 */
#include "common/database.h"

#include "common/u_gmsg.h"
#include "kernel/l_log.h"
#include "kernel/h_memory.h"

// The members stand in the order of the struct's fields and end with a null pointer. The
// unregister message shares this list, since its struct has the same single text field.
const G_DATA_TYPE* const D_GMSG_DATABASE_FETCH_MEMBER_LIST[] = {&DT_PTR_TO_STRING, nullptr};
const G_DATA_TYPE D_GMSG_DATABASE_FETCH =
    DATATYPE_STRUCT("D_GMSG_DATABASE_FETCH", GMSG_DATABASE_FETCH, D_GMSG_DATABASE_FETCH_MEMBER_LIST);
const G_DATA_TYPE* const D_GMSG_DATABASE_REGISTER_MEMBER_LIST[] = {&DT_PTR_TO_STRING, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE D_GMSG_DATABASE_REGISTER =
    DATATYPE_STRUCT("D_GMSG_DATABASE_REGISTER", GMSG_DATABASE_REGISTER, D_GMSG_DATABASE_REGISTER_MEMBER_LIST);
const G_DATA_TYPE D_GMSG_DATABASE_UNREGISTER =
    DATATYPE_STRUCT("D_GMSG_DATABASE_UNREGISTER", GMSG_DATABASE_UNREGISTER, D_GMSG_DATABASE_FETCH_MEMBER_LIST);
const G_DATA_TYPE* const D_GMSG_DATABASE_UPDATE_MEMBER_LIST[] = {&DT_PTR_TO_STRING, &DT_BUFFER, nullptr};
const G_DATA_TYPE D_GMSG_DATABASE_UPDATE =
    DATATYPE_STRUCT("D_GMSG_DATABASE_UPDATE", GMSG_DATABASE_UPDATE, D_GMSG_DATABASE_UPDATE_MEMBER_LIST);
const G_DATA_TYPE* const D_GMSG_DATABASE_NEW_DATA_MEMBER_LIST[] = {&DT_PTR_TO_STRING, &DT_UNSIGNED32, &DT_BUFFER,
                                                                   nullptr};
const G_DATA_TYPE D_GMSG_DATABASE_NEW_DATA =
    DATATYPE_STRUCT("D_GMSG_DATABASE_NEW_DATA", GMSG_DATABASE_NEW_DATA, D_GMSG_DATABASE_NEW_DATA_MEMBER_LIST);

namespace {

// Callers pass bodies that live on their stack, and the update call frees its buffer straight
// after, so the request must be finished with the body when it returns.
BOOLEAN bRequest(const DATABASE_CLIENT* c, U32 id, const G_DATA_TYPE* type, void* body, U64 token) {
  if (!c) return FALSE;
  return U_GMSG_bRequest(c->Mailbox, &c->DatabaseAddress, id, type, body, token);
}

}  // namespace

BOOLEAN DATABASE_bClientInitDatabase(DATABASE_CLIENT* pDatabaseClient, const GMSG_ADDRESS* pDatabaseAddress,
                                     MBOX Mailbox) {
  if (!pDatabaseClient || !pDatabaseAddress) return FALSE;
  // The address is copied, so the caller's own structure need not outlive the call.
  pDatabaseClient->DatabaseAddress = *pDatabaseAddress;
  pDatabaseClient->Mailbox = Mailbox;
  return TRUE;
}

BOOLEAN DATABASE_bClientRegisterData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, BOOLEAN bChanged,
                                     BOOLEAN bInvalid, BOOLEAN bUpdated, U64 u64Token) {
  // Each condition is one bit, so changed and updated together give 1 | 4 = 5.
  GMSG_DATABASE_REGISTER body = {const_cast<char*>(pcDataId), (bChanged ? DATABASE_NOTIFY_CHANGED : 0u) |
                                                                 (bInvalid ? DATABASE_NOTIFY_INVALID : 0u) |
                                                                 (bUpdated ? DATABASE_NOTIFY_UPDATED : 0u)};
  return bRequest(pDatabaseClient, GMSG_ID_DATABASE_REGISTER, &D_GMSG_DATABASE_REGISTER, &body, u64Token);
}

BOOLEAN DATABASE_bClientUnregisterData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, U64 u64Token) {
  GMSG_DATABASE_UNREGISTER body = {const_cast<char*>(pcDataId)};
  return bRequest(pDatabaseClient, GMSG_ID_DATABASE_UNREGISTER, &D_GMSG_DATABASE_UNREGISTER, &body, u64Token);
}

BOOLEAN DATABASE_bClientFetchData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, U64 u64Token) {
  GMSG_DATABASE_FETCH body = {const_cast<char*>(pcDataId)};
  return bRequest(pDatabaseClient, GMSG_ID_DATABASE_FETCH, &D_GMSG_DATABASE_FETCH, &body, u64Token);
}

BOOLEAN DATABASE_bClientUpdateData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId,
                                   const G_DATA_TYPE* pDataType, void* pData, U64 u64Token) {
  void* serialized = nullptr;
  int remaining = 0, size = 0;
  // The checks run left to right, so the descriptor and its serialiser are known to exist before
  // the call. A call that reports success but leaves no buffer counts as a failure.
  if (!pDataType || !pDataType->pfSerialize ||
      pDataType->pfSerialize(pData, &serialized, &remaining, &size, pDataType) < 0 || !serialized) {
    log_me("DATABASE_bClientUpdateData: Error Serializing Data for %s", pcDataId ? pcDataId : "(null)");
    if (serialized) H_MEMORY_vFree(serialized);
    return FALSE;
  }
  GMSG_DATABASE_UPDATE body = {const_cast<char*>(pcDataId), {size, serialized}};
  const BOOLEAN ok = bRequest(pDatabaseClient, GMSG_ID_DATABASE_UPDATE, &D_GMSG_DATABASE_UPDATE, &body, u64Token);
  if (!ok) log_me("DATABASE_bClientUpdateData: Error Processing Request for %s", pcDataId ? pcDataId : "(null)");
  H_MEMORY_vFree(serialized);
  return ok;
}

BOOLEAN DATABASE_bGetNewData(const GMSG_DATABASE_NEW_DATA* pNewDataMsg, void** ppStruct, const G_DATA_TYPE* pDataType) {
  if (!ppStruct) return FALSE;
  *ppStruct = nullptr;
  if (!pNewDataMsg || !pDataType || pNewDataMsg->Buffer.nSize <= 0 || !pNewDataMsg->Buffer.pData) return FALSE;
  // The size goes in by pointer, so a copy is passed and the const message stays unchanged.
  int remaining = pNewDataMsg->Buffer.nSize, size = 0;
  void* value = nullptr;
  if (pDataType->pfDeserialize(&value, pNewDataMsg->Buffer.pData, &remaining, &size, pDataType) < 0) {
    log_me("DATABASE_bGetNewData: Deserialization failed");
    // A failed read can leave a partly built value, which is released here because the caller gets
    // only NULL.
    if (value) pDataType->pfDeallocate(value, TRUE, pDataType);
    return FALSE;
  }
  *ppStruct = value;
  return TRUE;
}

// The message is needed as well as the value: its buffer is tested as in DATABASE_bGetNewData, and
// if it is empty by now nothing is released. Free the value before the message is cleared.
BOOLEAN DATABASE_bFreeNewData(const GMSG_DATABASE_NEW_DATA* pNewDataMsg, void* pStruct, const G_DATA_TYPE* pDataType) {
  if (!pNewDataMsg || pNewDataMsg->Buffer.nSize <= 0 || !pNewDataMsg->Buffer.pData || !pStruct || !pDataType)
    return FALSE;
  if (pDataType->pfDeallocate(pStruct, TRUE, pDataType) < 0) {
    log_me("DATABASE_bFreeNewData: Deallocation failed");
    return FALSE;
  }
  return TRUE;
}
