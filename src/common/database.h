// Client of a database served by another unit over gmsg: subscribe to,
// unsubscribe from, fetch and update items named by text ids, and unpack the
// new-data messages the server sends back. Every call is a gmsg request of
// class SERVICE_CLASS_DATABASE from the task's registered network mailbox;
// the answer arrives later through the task's map (matched by the reply
// token) or as a status 3 when none comes in time. This unit serves no
// database ids: such a request to it is answered with the status 2.
#pragma once

#include "common/gmsg.h"
#include "kernel/l_types.h"

typedef struct {
  GMSG_ADDRESS DatabaseAddress;  // the server's network mailbox
  MBOX Mailbox;                  // the client task's registered mailbox
} DATABASE_CLIENT;

// Condition flags of a subscription.
constexpr U32 DATABASE_NOTIFY_CHANGED = 1;
constexpr U32 DATABASE_NOTIFY_INVALID = 2;
constexpr U32 DATABASE_NOTIFY_UPDATED = 4;

typedef struct {
  char* pDataId;
} GMSG_DATABASE_FETCH;

typedef struct {
  char* pDataId;
  U32 u32ConditionFlags;
} GMSG_DATABASE_REGISTER;

typedef struct {
  char* pDataId;
} GMSG_DATABASE_UNREGISTER;

typedef struct {
  char* pDataId;
  C_BUFFER Buffer;  // the value serialised with its own descriptor
} GMSG_DATABASE_UPDATE;

typedef struct {
  char* pDataId;
  U32 bValid;
  C_BUFFER Buffer;  // the value serialised with its own descriptor
} GMSG_DATABASE_NEW_DATA;

extern const G_DATA_TYPE D_GMSG_DATABASE_FETCH;
extern const G_DATA_TYPE D_GMSG_DATABASE_REGISTER;
extern const G_DATA_TYPE D_GMSG_DATABASE_UNREGISTER;
extern const G_DATA_TYPE D_GMSG_DATABASE_UPDATE;
extern const G_DATA_TYPE D_GMSG_DATABASE_NEW_DATA;

// Stores the server's address and the client's mailbox; TRUE.
BOOLEAN DATABASE_bClientInitDatabase(DATABASE_CLIENT* pDatabaseClient, const GMSG_ADDRESS* pDatabaseAddress,
                                     MBOX Mailbox);
BOOLEAN DATABASE_bClientRegisterData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, BOOLEAN bChanged,
                                     BOOLEAN bInvalid, BOOLEAN bUpdated, U64 u64Token);
BOOLEAN DATABASE_bClientUnregisterData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, U64 u64Token);
BOOLEAN DATABASE_bClientFetchData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId, U64 u64Token);
// Serialises the value with pDataType into a new buffer and sends it.
BOOLEAN DATABASE_bClientUpdateData(DATABASE_CLIENT* pDatabaseClient, const char* pcDataId,
                                   const G_DATA_TYPE* pDataType, void* pData, U64 u64Token);
// *ppStruct = a new value read from the message's buffer with pDataType;
// FALSE (and NULL) when the buffer is empty or does not deserialise.
BOOLEAN DATABASE_bGetNewData(const GMSG_DATABASE_NEW_DATA* pNewDataMsg, void** ppStruct, const G_DATA_TYPE* pDataType);
// Releases a value DATABASE_bGetNewData gave.
BOOLEAN DATABASE_bFreeNewData(const GMSG_DATABASE_NEW_DATA* pNewDataMsg, void* pStruct, const G_DATA_TYPE* pDataType);
