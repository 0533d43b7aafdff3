// Service location: how the unit announces its services on the boat's
// network and finds those of other units, over SLPv2 (RFC 2608, common/slp.h)
// with the unit's own small agent and no directory agent.
//
// Every service of this system lives under the naming authority "dravelkin":
// its type is service:<name>.dravelkin and its URL says where its network
// mailbox listens. Registrations are kept in the process; the SLPD task
// answers SrvRqst, AttrRqst and SrvTypeRqst for them on the SLP port and the
// multicast group 239.255.255.253 (SERVICE_nAnswer). Searches ask one unit by
// unicast, or every unit by multicast with a bounded convergence wait, always
// through the unit's configured interface. The calls are synchronous and
// return within a few seconds at most.
#pragma once

#include <cstddef>

#include "common/gmsg.h"
#include "kernel/l_types.h"

constexpr const char* SERVICE_NAMING_AUTHORITY = "dravelkin";
constexpr U16 SERVICE_LIFETIME = 65535;

typedef struct SERVICE_HANDLE_REC* SERVICE_HANDLE;

typedef struct {
  char* pcURL;
  char* pcService;   // e.g. "sonar2DStream"
  char* pcInstance;  // NULL for "NULL"
  GMSG_ADDRESS MsgAddress;
} SERVICE_ENTRY;

typedef struct {
  int nCount;
  SERVICE_ENTRY* ServiceInfoArray;  // grows by 4 entries
} SERVICE_SEARCH_INFO;

typedef struct {
  int nCount;
  char** pcServiceTypes;  // grows by 4
} SERVICE_TYPE_INFO;

typedef enum {
  SERVICE_SEARCH_LOCAL = 0,    // services of this unit
  SERVICE_SEARCH_ADDRESS = 1,  // services of the unit at an address
  SERVICE_SEARCH_GLOBAL = 2,   // all units
} SERVICE_SEARCH_SCOPE;

// A handle for language "en"; NULL when memory is short.
SERVICE_HANDLE SERVICE_hOpenServiceHandle(void);
void SERVICE_vCloseServiceHandle(SERVICE_HANDLE hServiceHandle);

// Registers the service of this unit: URL
// service:<service>.dravelkin://<a.b.c.d>:<port>/<instance> and attribute list
// (service=..),(instance=..),(address=..),(port=..),<pcAttributes> (a queue
// address: port 0, this unit's address, (queue=<name>)). An absent instance
// is "NULL". FALSE for an address of another kind or when this unit has no
// address for a queue.
BOOLEAN SERVICE_bRegister(SERVICE_HANDLE hServiceHandle, const char* pcService, const char* pcInstance,
                          const GMSG_ADDRESS* pServiceAddress, const char* pcAttributes);
BOOLEAN SERVICE_bUnregister(SERVICE_HANDLE hServiceHandle, const char* pcService, const char* pcInstance,
                            const GMSG_ADDRESS* pServiceAddress);

// The service types known under "dravelkin" on the network (service:<name>).
BOOLEAN SERVICE_bGetServiceTypeInfo(SERVICE_HANDLE hServiceHandle, SERVICE_TYPE_INFO* pServiceTypeInfo);
BOOLEAN SERVICE_bFreeServiceTypeInfo(SERVICE_TYPE_INFO* pServiceTypeInfo);

// The services of one name: this unit's, the unit's at u32IpAddress (network
// order) or every unit's; filtered by instance, address and the caller's
// filter text. Instance and address are escaped into the filter.
BOOLEAN SERVICE_bSearch(SERVICE_HANDLE hServiceHandle, SERVICE_SEARCH_INFO* pSearchInfo, const char* pcService,
                        const char* pcInstance, U32 u32IpAddress, const char* pcAttributeFilter,
                        SERVICE_SEARCH_SCOPE eSearchScope);
BOOLEAN SERVICE_bFreeSearchInfo(SERVICE_SEARCH_INFO* pServiceSearchInfo);

// The attribute list of the entry's URL (only the tags pAttributeIds names,
// all when it is NULL or empty) as a heap copy.
BOOLEAN SERVICE_bGetAttributes(SERVICE_HANDLE hServiceHandle, const SERVICE_ENTRY* pServiceEntry,
                               const char* pAttributeIds, char** ppAttributeList);
// The value of one attribute of a list (escapes resolved) as a heap copy;
// FALSE when absent.
BOOLEAN SERVICE_bParseAttribute(const char* pAttributeList, const char* pAttribute, char** ppValue);
BOOLEAN SERVICE_bFreeAttribute(char* pAttributeListOrValue);

// Registers a URL exactly as given (its service type is the part before
// "://", which may name a concrete type after the abstract one:
// "service:ethhost.dravelkin:1300:...://a.b.c.d,50001") with the attribute
// list; a search for the abstract type finds it. FALSE for a text that is
// no service URL or too long for a datagram.
BOOLEAN SERVICE_bRegisterURL(SERVICE_HANDLE hServiceHandle, const char* pcURL, const char* pcAttributes);
BOOLEAN SERVICE_bUnregisterURL(SERVICE_HANDLE hServiceHandle, const char* pcURL);
// Every URL of the type (abstract or concrete) that other units announce,
// asked by multicast, handed to the callback with the address (network
// order) of the unit whose reply carried it, until the callback answers
// FALSE. The URLs are other units' texts, not checked here.
typedef BOOLEAN SERVICE_URL_CALLBACK(const char* pcURL, U32 u32From, void* pvCookie);
BOOLEAN SERVICE_bFindURLs(SERVICE_HANDLE hServiceHandle, const char* pcType, SERVICE_URL_CALLBACK* pfnCallback,
                          void* pvCookie);

// ---- The agent's side ----------------------------------------------------------
// The UDP port of the agent: 427, or PELVAR_SLP_PORT (units side by side on
// one loopback address in tests).
U16 SERVICE_u16SlpPort(void);
// The answer of this unit's registrations to one request datagram from the
// network (u32OwnAddress: this unit's address, network order, for the
// previous-responder list; bMulticast: it came to the group). Its length in
// pOut, 0 when nothing is to be sent (a malformed request, or a multicast
// one with nothing to say).
size_t SERVICE_nAnswer(const U8* pRequest, size_t nLen, U32 u32OwnAddress, BOOLEAN bMulticast, U8* pOut,
                       size_t nRoom);
// Drops every registration (tests).
void SERVICE_vClearRegistrations(void);
