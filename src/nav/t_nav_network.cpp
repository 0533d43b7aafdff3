// Waypoint sharing between the units of a boat: the peer table, the
// request, slice and status messages of the navigation data service, and the
// change notifications of the waypoint store that become slices.
//
// Entry 0 of the peer table is this unit's own address; entries 1 to 3 tie
// the waypoint spaces 1 to 3 to the units whose waypoints they hold. The
// table, the spaces, the pending requests and the destination list are
// guarded by RES_NAV_DATA. Nothing is sent under it: what goes out (a slice,
// a request, a status) is copied under the lock into the outbox, and one
// sender thread sends it, in the order posted, holding no lock of the store.
// A unit that stopped answering costs that thread its five seconds a send,
// never the chart, the tick or the keys; being the only one that sends, it
// alone waits on mailbox 16's acknowledge semaphore, and it alone keeps the
// count of failed sends. The outbox holds at most OUTBOX_JOBS jobs: past
// that the slices to every destination are folded into one slice of every
// slot, copied when it is sent, and other jobs are dropped with a log line.
//
// What arrives from the network is believed only as far as it can be
// checked: a sender is the connection's real peer (never the header's
// SrcAddress); an accepting status makes a peer only when it answers a
// request this unit sent to that very address, and a time-out only when this
// unit's own message layer reports it; a slice is applied only when its
// slots, counts, statuses, icons and names are sound, and never to this
// unit's own space. A locked waypoint never leaves the unit: every record
// sent goes out as a free slot when it is locked.
#include "nav/t_nav_network.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "common/gsocket.h"
#include "common/u_gmsg.h"
#include "common/u_networkdest.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_task.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_peer_space.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"

const G_DATA_TYPE* const DT_NAV_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_SIGNED32, nullptr};
const G_DATA_TYPE DT_NAV_REQUEST_DATA =
    DATATYPE_STRUCT("DT_NAV_REQUEST_DATA", NAVRequestDataType, DT_NAV_REQUEST_DATA_MEMBER_LIST);

const G_DATA_TYPE DT_WAYPOINT_TYPE = DATATYPE_BLOCK("DT_WAYPOINT_TYPE", G_DF_OPAQUE, sizeof(NAV_WAYPOINT_IMAGE), 1);
const G_DATA_TYPE* const DT_WAYPOINT_TYPE_LIST[] = {&DT_WAYPOINT_TYPE, nullptr};
const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_TYPE =
    DATATYPE_OF_ELEMENT("DT_DYNAMIC_WAYPOINT_TYPE", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), DT_WAYPOINT_TYPE_LIST);
const G_DATA_TYPE* const DT_DYNAMIC_WAYPOINT_ARRAY_SLICE_MEMBER_LIST[] = {&DT_SIGNED32, &DT_SIGNED32, &DT_SIGNED32,
                                                                          &DT_DYNAMIC_WAYPOINT_TYPE, nullptr};
const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_ARRAY_SLICE = DATATYPE_STRUCT(
    "DT_DYNAMIC_WAYPOINT_ARRAY_SLICE", DynamicWaypointArraySlice, DT_DYNAMIC_WAYPOINT_ARRAY_SLICE_MEMBER_LIST);

const GMSG_MAP_INFO s_NAV_MsgMapInfo[] = {
    {GMSG_ID_NAV_REQUEST_DATA, T_NAV_bHandleNewDataRequest, &DT_NAV_REQUEST_DATA, nullptr, nullptr},
    {GMSG_ID_NAV_RECEIVE_DATA, T_NAV_bHandleRecieveWaypointArraySlice, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, nullptr,
     nullptr},
    {GMSG_ID_STATUS, T_NAV_bHandleStatus, &DT_GMSG_STATUS, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

namespace {

constexpr U32 LOOPBACK = 0x7F000001u;
constexpr int PEERS = 4;
constexpr U32 STAND_IN_RETRY_MS = 3000;
// A request not answered within this time is no longer waited for (the
// message layer reports its time-out after three seconds).
constexpr U64 PENDING_MS = 20000;

U32 s_NavPeers[PEERS];  // entry 0 this unit
NAV_WAYPOINT_CALLBACK s_pfWaypointCallback = nullptr;
S32 s_s32BulkTransfer = 0;

// Requests for waypoints this unit sent, by the token that their answer
// carries back.
struct PENDING {
  U32 u32Address;
  U64 u64Token;
  U64 u64SentMs;
  bool bUsed;
};
PENDING s_aPending[8];
U32 s_u32NextPending = 0;

// ---- the ways out ---------------------------------------------------------------

BOOLEAN bGmsgSend(const GMSG_ADDRESS* a, U32 id, const G_DATA_TYPE* t, void* d) {
  return U_GMSG_bSendMsgNoReply(M_NAV, a, id, t, d, 0);
}
BOOLEAN bGmsgRequest(const GMSG_ADDRESS* a, U32 id, const G_DATA_TYPE* t, void* d, U64 token) {
  return U_GMSG_bRequest(M_NAV, a, id, t, d, token);
}
BOOLEAN bGmsgReply(GMSG_INFO* p, U32 status) { return U_GMSG_bReplyWithStatus(M_NAV, p, status); }
BOOLEAN bGmsgDisconnect(const GMSG_ADDRESS* a) { return U_GMSG_bDisconnect(M_NAV, a); }

const NAV_NETWORK_TRANSPORT s_GmsgTransport = {bGmsgSend, bGmsgRequest, bGmsgReply, bGmsgDisconnect, nullptr};
std::atomic<const NAV_NETWORK_TRANSPORT*> s_pTransport{&s_GmsgTransport};

// The caller holds RES_NAV_DATA.
void* pvDestinations(void) {
  const NAV_NETWORK_TRANSPORT* t = s_pTransport.load();
  return t->pvDestinations ? t->pvDestinations : T_NAV_pvNetworkDestinations();
}

// ---- helpers --------------------------------------------------------------------

const char* pcIp(U32 u32Address, char (&text)[16]) {
  const U8* ip = reinterpret_cast<const U8*>(&u32Address);
  snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
  return text;
}

BOOLEAN bSharingOn(void) {
  BOOLEAN b = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SEND"), &b, &bValid, nullptr) && bValid && b ? TRUE : FALSE;
}

bool bOwnAddress(U32 u32Address) {
  return u32Address == 0 || u32Address == htonl(LOOPBACK) || u32Address == s_NavPeers[0];
}

// Lines a peer can cause at will: at most one a second, with the count of
// those left out.
bool bLogDue(U64* pu64Last, U32* pu32Skipped) {
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  if (*pu64Last != 0 && now - *pu64Last < 1000) {
    ++*pu32Skipped;
    return false;
  }
  *pu64Last = now;
  return true;
}

void vDrop(U32 u32Sender, const char* pcWhy) {
  static U64 s_u64Last = 0;
  static U32 s_u32Skipped = 0;
  if (!bLogDue(&s_u64Last, &s_u32Skipped)) return;
  char text[16];
  log_me("navigation: waypoint slice from %s dropped: %s (%u more dropped before)", pcIp(u32Sender, text), pcWhy,
         (unsigned)s_u32Skipped);
  s_u32Skipped = 0;
}

U64 u64NewToken(void) {
  static U64 s_u64Token = 0;
  if (s_u64Token == 0) {
    std::random_device rd;
    s_u64Token = ((U64)rd() << 32 | rd()) | 1;
  }
  return s_u64Token += 0x9E3779B97F4A7C15ull;
}

PENDING* pFindPending(U64 u64Token) {
  for (PENDING& p : s_aPending)
    if (p.bUsed && p.u64Token == u64Token) return &p;
  return nullptr;
}

bool bWaitingFor(U32 u32Address) {
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  for (const PENDING& p : s_aPending)
    if (p.bUsed && p.u32Address == u32Address && now - p.u64SentMs < PENDING_MS) return true;
  return false;
}

// The image a record goes out as: a locked slot as a free one, nothing of it
// on the wire.
void vImageOf(const WAYPOINT& w, NAV_WAYPOINT_IMAGE* pImage) {
  if (w.bWpNotShared)
    std::memset(pImage, 0, sizeof *pImage);
  else
    T_NAV_DATA_vEncodeWaypoint(&w, pImage->au8Image);
}

// ---- the outbox ------------------------------------------------------------------

constexpr size_t OUTBOX_JOBS = 64;

// One thing to send, with everything it needs copied.
struct OUT_JOB {
  enum KIND { SLICE, REQUEST, WITHDRAW, STATUS } eKind = SLICE;
  // SLICE: to one unit (not counted), or to every destination listed (each
  // failure counted); bEverySlot: the images and the destinations are
  // copied when it is sent.
  std::vector<GMSG_ADDRESS> to;
  bool bDestinations = false;
  bool bEverySlot = false;
  S32 s32Op = 0, s32Start = 0, s32Count = 0;
  std::vector<NAV_WAYPOINT_IMAGE> images;
  // REQUEST, WITHDRAW
  NAVRequestDataType request{};
  U64 u64Token = 0;
  // STATUS: the answer to a received message
  GMSG_HEADER header{};
  U64 u64Connection = 0;
  U32 u32Peer = 0;
  U32 u32Status = 0;
};

// The outbox lives as long as the process, never destroyed: the sender
// thread may still wait on it while the process ends (destroying a
// condition a thread waits on would hold up the end).
struct OUTBOX {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<OUT_JOB> jobs;
  bool bSending = false;
  bool bSenderStarted = false;
};
OUTBOX& s_out = *new OUTBOX;
U32 s_u32SendConsecutiveErrorCount = 0;  // the sender thread's alone

bool bEveryDestinationSlice(const OUT_JOB& j) { return j.eKind == OUT_JOB::SLICE && j.bDestinations; }

void* SenderThread(void*);

// Puts a job at the end of the outbox.
void vPost(OUT_JOB&& job) {
  std::lock_guard<std::mutex> hold(s_out.lock);
  if (!s_out.bSenderStarted) {
    s_out.bSenderStarted = L_UTILS_threadCreateSimpleThread("navsend", SenderThread, nullptr) != 0;
    if (!s_out.bSenderStarted) log_me("navigation: no sender thread, nothing is sent");
  }
  if (!s_out.bSenderStarted) return;
  if (s_out.jobs.size() >= OUTBOX_JOBS) {
    static U64 s_u64Last = 0;
    static U32 s_u32Skipped = 0;
    if (!bEveryDestinationSlice(job)) {
      if (bLogDue(&s_u64Last, &s_u32Skipped)) {
        log_me("navigation: %u things to send wait, one dropped (%u more dropped before)", (unsigned)s_out.jobs.size(),
               (unsigned)s_u32Skipped);
        s_u32Skipped = 0;
      }
      return;
    }
    // The waiting changes of the own waypoints become one slice of every
    // slot, which carries them all.
    bool bFolded = false;
    for (auto it = s_out.jobs.begin(); it != s_out.jobs.end();) {
      if (!bEveryDestinationSlice(*it)) {
        ++it;
        continue;
      }
      if (it->bEverySlot) bFolded = true;
      it = s_out.jobs.erase(it);
    }
    if (bFolded) return;
    job = OUT_JOB();
    job.bDestinations = true;
    job.bEverySlot = true;
  }
  s_out.jobs.push_back(std::move(job));
  s_out.changed.notify_all();
}

void vSendSlice(const NAV_NETWORK_TRANSPORT* t, OUT_JOB& job) {
  if (job.bEverySlot) {
    // Copied now, under the lock, and sent after it.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    job.to.clear();
    if (void* pDestinations = pvDestinations()) {
      U32 index = 0, u32User = 0;
      while (const GMSG_ADDRESS* pNext = U_NETWORKDEST_gapNext(pDestinations, &index, &u32User)) job.to.push_back(*pNext);
    }
    job.images.resize(MAX_WAYPOINTS);
    for (int i = 0; i < MAX_WAYPOINTS; i++) vImageOf(s_Waypoint[0][i], &job.images[(size_t)i]);
    job.s32Op = NAV_NETWORK_OP_EDIT;
    job.s32Start = 0;
    job.s32Count = MAX_WAYPOINTS;
  }
  DynamicWaypointArraySlice slice = {job.s32Op, job.s32Start, job.s32Count,
                                     {(int)job.images.size(), job.images.empty() ? nullptr : job.images.data()}};
  for (const GMSG_ADDRESS& to : job.to) {
    GMSG_ADDRESS address = to;
    const BOOLEAN bSent = t->pfSend(&address, GMSG_ID_NAV_RECEIVE_DATA, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, &slice);
    if (!job.bDestinations) continue;
    if (bSent) {
      s_u32SendConsecutiveErrorCount = 0;
      continue;
    }
    const bool bGiveUp = s_u32SendConsecutiveErrorCount > 10;
    s_u32SendConsecutiveErrorCount++;
    if (!bGiveUp) continue;
    char text[16];
    log_me("navigation: %s no longer takes waypoint updates (%u failed sends in a row), dropped",
           pcIp(address.u.Socket.u32Address, text), (unsigned)s_u32SendConsecutiveErrorCount);
    t->pfDisconnect(&address);
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (void* pDestinations = pvDestinations())
      U_NETWORKDEST_bRegisterNetworkDestination(pDestinations, &address, FALSE, U_NETWORKDEST_ANY_USER_DATA);
  }
}

void vPerform(OUT_JOB& job) {
  const NAV_NETWORK_TRANSPORT* t = s_pTransport.load();
  switch (job.eKind) {
    case OUT_JOB::SLICE: vSendSlice(t, job); break;
    case OUT_JOB::REQUEST:
      if (!t->pfRequest(&job.to[0], GMSG_ID_NAV_REQUEST_DATA, &DT_NAV_REQUEST_DATA, &job.request, job.u64Token) &&
          job.u64Token != 0) {
        // Not sent: no answer is waited for.
        L_MUTEX_Hold hold(RES_NAV_DATA);
        if (PENDING* p = pFindPending(job.u64Token)) p->bUsed = false;
      }
      break;
    case OUT_JOB::WITHDRAW: t->pfSend(&job.to[0], GMSG_ID_NAV_REQUEST_DATA, &DT_NAV_REQUEST_DATA, &job.request); break;
    case OUT_JOB::STATUS: {
      GMSG_INFO info{};
      info.pMsgHeader = &job.header;
      info.u64Connection = job.u64Connection;
      info.u32PeerAddress = job.u32Peer;
      info.bReceived = TRUE;
      t->pfReplyWithStatus(&info, job.u32Status);
      break;
    }
  }
}

void* SenderThread(void*) {
  for (;;) {
    OUT_JOB job;
    {
      std::unique_lock<std::mutex> hold(s_out.lock);
      s_out.changed.wait(hold, [] { return !s_out.jobs.empty(); });
      job = std::move(s_out.jobs.front());
      s_out.jobs.pop_front();
      s_out.bSending = true;
    }
    vPerform(job);
    {
      std::lock_guard<std::mutex> hold(s_out.lock);
      s_out.bSending = false;
    }
    s_out.changed.notify_all();
  }
  return nullptr;
}

// A slice to one unit, or (pTo null) to every destination; the caller holds
// RES_NAV_DATA and the images are copied.
void vPostSlice(const GMSG_ADDRESS* pTo, S32 s32Op, S32 s32Start, S32 s32Count,
                std::vector<NAV_WAYPOINT_IMAGE>&& images) {
  OUT_JOB job;
  job.eKind = OUT_JOB::SLICE;
  if (pTo != nullptr) {
    job.to.push_back(*pTo);
  } else {
    void* pDestinations = pvDestinations();
    if (pDestinations == nullptr) return;
    U32 index = 0, u32User = 0;
    while (const GMSG_ADDRESS* pNext = U_NETWORKDEST_gapNext(pDestinations, &index, &u32User)) job.to.push_back(*pNext);
    if (job.to.empty()) return;
    job.bDestinations = true;
  }
  job.s32Op = s32Op;
  job.s32Start = s32Start;
  job.s32Count = s32Count;
  job.images = std::move(images);
  vPost(std::move(job));
}

// The answer to a received message, sent after the handler's lock.
void vPostStatus(const GMSG_INFO* pMsgInfo, U32 u32Status) {
  if (pMsgInfo == nullptr || pMsgInfo->pMsgHeader == nullptr) return;
  OUT_JOB job;
  job.eKind = OUT_JOB::STATUS;
  job.header = *pMsgInfo->pMsgHeader;
  job.u64Connection = pMsgInfo->u64Connection;
  job.u32Peer = pMsgInfo->u32PeerAddress;
  job.u32Status = u32Status;
  vPost(std::move(job));
}

bool bGroupStatus(U8 u8Status) {
  return u8Status == WPT_STATUS_GROUP_HEADER || u8Status == WPT_STATUS_GROUP_BODY ||
         u8Status == WPT_STATUS_GROUP_RESERVED;
}

// Why a received slice cannot be taken, or null when it can.
const char* pcUnsound(const DynamicWaypointArraySlice& s) {
  const S32 op = s.s32NetworkOperation;
  if (op != NAV_NETWORK_OP_ADD && op != NAV_NETWORK_OP_EDIT && op != NAV_NETWORK_OP_DELETE) return "unknown operation";
  if (s.s32StartIndex < 0 || s.s32Count < 0 || s.s32StartIndex > MAX_WAYPOINTS ||
      s.s32Count > MAX_WAYPOINTS - s.s32StartIndex)
    return "slots outside the table";
  if (op == NAV_NETWORK_OP_DELETE) return nullptr;
  if (s.dwtDynamicArray.nMembers != s.s32Count) return "records carried differ from the slot count";
  if (s.s32Count > 0 && s.dwtDynamicArray.pData == nullptr) return "records missing";
  const auto* a = static_cast<const NAV_WAYPOINT_IMAGE*>(s.dwtDynamicArray.pData);
  for (S32 i = 0; i < s.s32Count; i++) {
    const U8* p = a[i].au8Image;
    const U8 u8Status = p[0] & 0x3F;
    // A peer's group slots travel with its waypoints; they are not taken.
    if (u8Status == WPT_STATUS_FREE || bGroupStatus(u8Status)) continue;
    if (u8Status > WPT_STATUS_MOB) return "a record of an unknown status";
    if (p[1] >= NAV_ICON_COUNT) return "a record of an unknown icon";
    if (std::memchr(p + 16, 0, WAYPOINT_NAME_SIZE) == nullptr) return "a name without its end";
  }
  return nullptr;
}

}  // namespace

// ---- the peer table -------------------------------------------------------------------

BOOLEAN T_NAV_NETWORK_bInit(NAV_WAYPOINT_CALLBACK pfWaypointCallback) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U32 u32Own = 0;
  if (!GSOCKET_bGetUnitAddress(&u32Own)) return FALSE;
  s_NavPeers[0] = u32Own;
  s_pfWaypointCallback = pfWaypointCallback;
  return TRUE;
}

int T_NAV_NETWORK_nGetPeer(U32 u32Address) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (bOwnAddress(u32Address)) return 0;
  for (int i = 1; i < PEERS; i++)
    if (s_NavPeers[i] == u32Address) return i;
  return -1;
}

int T_NAV_NETWORK_nAddPeer(U32 u32Address) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const int nSpace = T_NAV_NETWORK_nGetPeer(u32Address);
  if (nSpace >= 0) return nSpace;
  for (int i = 1; i < PEERS; i++) {
    if (s_NavPeers[i] != 0) continue;
    T_NAV_TWR_vInitWaypointTable(i);
    s_NavPeers[i] = u32Address;
    return i;
  }
  return -1;
}

int T_NAV_NETWORK_nDeletePeer(U32 u32Address) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const int nSpace = T_NAV_NETWORK_nGetPeer(u32Address);
  if (nSpace <= 0) return -1;
  s_NavPeers[nSpace] = 0;
  T_NAV_TWR_vInitWaypointTable(nSpace);
  return nSpace;
}

int T_NAV_NETWORK_nGetMaxWaypointIndex(U32 u32Address) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const int nSpace = T_NAV_NETWORK_nGetPeer(u32Address);
  if (nSpace < 0) return -1;
  return T_NAV_TWR_nGetMaxUsedWaypointIndex(nSpace);
}

BOOLEAN T_NAV_NETWORK_bFetchWaypointData(U32 u32Address, U16 u16Slot, U16 u16Count, WAYPOINT* pRecords) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const int nSpace = T_NAV_NETWORK_nGetPeer(u32Address);
  if (nSpace < 0 || pRecords == nullptr) return FALSE;
  for (U32 i = 0; i < u16Count; i++) {
    const U32 nSlot = (U32)u16Slot + i;
    if (nSlot < (U32)MAX_WAYPOINTS)
      pRecords[i] = s_Waypoint[nSpace][nSlot];
    else
      std::memset(&pRecords[i], 0, sizeof pRecords[i]);
  }
  return TRUE;
}

BOOLEAN T_NAV_NETWORK_bSetWaypointData(U32 u32Address, U16 u16Slot, U16 u16Count, const WAYPOINT* pRecords,
                                       NAV_NETWORK_OP eOp) {
  BOOLEAN bResult = TRUE;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // A bulk change another task has begun is left for that task to end.
    const bool bBulk = u16Count > 1 && !T_NAV_TWR_bGetMultiWaypointFlag();
    if (bBulk) T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    const int nSpace = T_NAV_NETWORK_nGetPeer(u32Address);
    if (nSpace <= 0 || (eOp != NAV_NETWORK_OP_DELETE && u16Count > 0 && pRecords == nullptr)) {
      bResult = FALSE;
    } else if (eOp == NAV_NETWORK_OP_ADD || eOp == NAV_NETWORK_OP_EDIT) {
      for (U32 i = 0; i < u16Count && (U32)u16Slot + i < (U32)MAX_WAYPOINTS; i++) {
        WAYPOINT w = pRecords[i];
        if (w.u8Status >= WPT_STATUS_SAVED && w.u8Status <= WPT_STATUS_MOB)
          T_NAV_TWR_nAddNetworkWaypoint((U32)u16Slot + i, &w, nSpace);
        else if (w.u8Status == WPT_STATUS_FREE && eOp == NAV_NETWORK_OP_EDIT)
          T_NAV_TWR_bDeleteNetworkWaypoint((U32)u16Slot + i, nSpace);
      }
    } else if (eOp == NAV_NETWORK_OP_DELETE) {
      for (U32 i = 0; i < u16Count && (U32)u16Slot + i < (U32)MAX_WAYPOINTS; i++)
        T_NAV_TWR_bDeleteNetworkWaypoint((U32)u16Slot + i, nSpace);
    } else {
      bResult = FALSE;
    }
    if (bBulk) T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  }
  T_NAV_GROUP_vRefreshDirectory();
  return bResult;
}

BOOLEAN T_NAV_NETWORK_bRequestWaypoints(U32 u32Address, U32 u32Port, U32 u32RegisterFlag) {
  // Without its registered mailbox the message layer sends nothing.
  if (s_pTransport.load() == &s_GmsgTransport && !T_NAV_bNetworkRegistered()) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  GMSG_ADDRESS address{};
  GMSG_vMakeSocketAddress(&address, u32Address, u32Port);
  NAVRequestDataType body = {u32RegisterFlag, 0};
  PENDING* p = nullptr;
  U64 u64Token = 0;
  if (u32RegisterFlag) {
    p = &s_aPending[s_u32NextPending++ % std::size(s_aPending)];
    u64Token = u64NewToken();
    *p = {u32Address, u64Token, L_CLOCK_qwGetTimeInMillis(), true};
  }
  OUT_JOB job;
  job.eKind = OUT_JOB::REQUEST;
  job.to.push_back(address);
  job.request = body;
  job.u64Token = u64Token;
  vPost(std::move(job));
  return TRUE;
}

void T_NAV_NETWORK_vWithdraw(U32 u32Address, U32 u32Port) {
  OUT_JOB job;
  job.eKind = OUT_JOB::WITHDRAW;
  GMSG_ADDRESS address{};
  GMSG_vMakeSocketAddress(&address, u32Address, u32Port);
  job.to.push_back(address);
  job.request = {0, 0};
  vPost(std::move(job));
}

BOOLEAN T_NAV_NETWORK_bOutboxIdle(S32 nWaitMs) {
  std::unique_lock<std::mutex> hold(s_out.lock);
  return s_out.changed.wait_for(hold, std::chrono::milliseconds(nWaitMs),
                               [] { return s_out.jobs.empty() && !s_out.bSending; })
             ? TRUE
             : FALSE;
}

void T_NAV_NETWORK_vSetTransport(const NAV_NETWORK_TRANSPORT* pTransport) {
  // What the old way was given goes out by it first.
  T_NAV_NETWORK_bOutboxIdle(30000);
  L_MUTEX_Hold hold(RES_NAV_DATA);
  s_pTransport = pTransport ? pTransport : &s_GmsgTransport;
}

void T_NAV_NETWORK_vStandInPeer(void) {
  static U64 s_u64LastTry = 0;
  const char* pcPeer = getenv("PELVAR_NAV_PEER");
  in_addr a{};
  if (pcPeer == nullptr || !inet_aton(pcPeer, &a) || !T_NAV_bNetworkRegistered() || !bSharingOn()) return;
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  if (s_u64LastTry != 0 && now - s_u64LastTry < STAND_IN_RETRY_MS) return;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (T_NAV_NETWORK_nGetPeer(a.s_addr) != -1 || bWaitingFor(a.s_addr)) return;
  }
  s_u64LastTry = now;
  log_me("navigation test: asking %s for its waypoints", pcPeer);
  T_NAV_NETWORK_bRequestWaypoints(a.s_addr, NAV_SERVICE_PORT, 1);
}

// ---- sending ------------------------------------------------------------------------

void T_NAV_vWaypointCallback(U32 u32Address, U16 u16Slot, U16 u16Count, const void* pRecords, S32 eOp) {
  if (!bSharingOn()) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  std::vector<NAV_WAYPOINT_IMAGE> images(pRecords ? u16Count : 0);
  const auto* pw = static_cast<const WAYPOINT*>(pRecords);
  for (size_t i = 0; i < images.size(); i++) vImageOf(pw[i], &images[i]);
  if (u32Address != 0) {
    if (T_NAV_NETWORK_nGetPeer(u32Address) <= 0) return;
    GMSG_ADDRESS to{};
    GMSG_vMakeSocketAddress(&to, u32Address, NAV_SERVICE_PORT);
    vPostSlice(&to, eOp, u16Slot, u16Count, std::move(images));
    return;
  }
  vPostSlice(nullptr, eOp, u16Slot, u16Count, std::move(images));
}

// ---- change notifications of the store --------------------------------------------------

void T_NAV_NETWORK_vAddWaypoint(U16 u16Slot, U16 u16Count, const WAYPOINT* pRecords) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (T_NAV_TWR_bGetMultiWaypointFlag()) {
    s_s32BulkTransfer++;
    return;
  }
  if (s_pfWaypointCallback == nullptr || u16Slot + u16Count > MAX_WAYPOINTS || pRecords == nullptr) return;
  s_pfWaypointCallback(0, u16Slot, u16Count, pRecords, NAV_NETWORK_OP_ADD);
}

void T_NAV_NETWORK_vEditWaypoint(U16 u16Slot, U16 u16Count, const WAYPOINT* pRecords, int nSpace) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (T_NAV_TWR_bGetMultiWaypointFlag()) {
    s_s32BulkTransfer++;
    return;
  }
  if (s_pfWaypointCallback == nullptr || u16Slot + u16Count > MAX_WAYPOINTS || pRecords == nullptr || nSpace < 0 ||
      nSpace >= PEERS)
    return;
  const U32 u32Address = nSpace == 0 ? 0 : s_NavPeers[nSpace];
  if (nSpace != 0 && u32Address == 0) return;
  s_pfWaypointCallback(u32Address, u16Slot, u16Count, pRecords, NAV_NETWORK_OP_EDIT);
}

void T_NAV_NETWORK_vDeleteWaypoint(U16 u16Slot, U16 u16Count, int nSpace) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (T_NAV_TWR_bGetMultiWaypointFlag()) {
    s_s32BulkTransfer++;
    return;
  }
  if (s_pfWaypointCallback == nullptr || u16Slot + u16Count > MAX_WAYPOINTS || nSpace < 0 || nSpace >= PEERS) return;
  const U32 u32Address = nSpace == 0 ? 0 : s_NavPeers[nSpace];
  if (nSpace != 0 && u32Address == 0) return;
  s_pfWaypointCallback(u32Address, u16Slot, u16Count, nullptr, NAV_NETWORK_OP_DELETE);
}

void T_NAV_NETWORK_vMultiWaypointTransfer(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (s_s32BulkTransfer <= 0) return;
  s_s32BulkTransfer = 0;
  if (T_NAV_TWR_bGetMultiWaypointFlag()) {
    s_s32BulkTransfer = 1;
    return;
  }
  if (s_pfWaypointCallback != nullptr) s_pfWaypointCallback(0, 0, MAX_WAYPOINTS, s_Waypoint[0], NAV_NETWORK_OP_EDIT);
}

// ---- message handlers ----------------------------------------------------------------

BOOLEAN T_NAV_bHandleNewDataRequest(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const U32 u32Unit = pMsgInfo->u32PeerAddress;
  const auto* pBody = static_cast<const NAVRequestDataType*>(pMsgInfo->pStructMsg);
  char text[16];
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (!bSharingOn() || pBody == nullptr) {
    log_me("navigation: data request from %s refused, waypoints are not shared", pcIp(u32Unit, text));
    T_NAV_NETWORK_nDeletePeer(u32Unit);
    vPostStatus(pMsgInfo, NAV_STATUS_REFUSED);
    return TRUE;
  }
  GMSG_ADDRESS unit{};
  GMSG_vMakeSocketAddress(&unit, u32Unit, NAV_SERVICE_PORT);
  if (void* pDestinations = pvDestinations())
    U_NETWORKDEST_bRegisterNetworkDestination(pDestinations, &unit, pBody->registerFlag ? TRUE : FALSE,
                                              (U32)pBody->source);
  if (pBody->registerFlag == 0) {
    log_me("navigation: %s no longer asks for waypoints", pcIp(u32Unit, text));
    T_NAV_NETWORK_nDeletePeer(u32Unit);
    vPostStatus(pMsgInfo, NAV_STATUS_REFUSED);
    return TRUE;
  }
  vPostStatus(pMsgInfo, NAV_STATUS_ACCEPTED);
  const int nUsed = T_NAV_NETWORK_nGetMaxWaypointIndex(0);
  log_me("navigation: data request from %s accepted, %d slots sent", pcIp(u32Unit, text), nUsed > 0 ? nUsed : 0);
  if (nUsed > 0) {
    std::vector<NAV_WAYPOINT_IMAGE> images((size_t)nUsed);
    for (int i = 0; i < nUsed; i++) vImageOf(s_Waypoint[0][i], &images[(size_t)i]);
    vPostSlice(&unit, NAV_NETWORK_OP_ADD, 0, nUsed, std::move(images));
  }
  if (T_NAV_NETWORK_nGetPeer(u32Unit) == -1) T_NAV_NETWORK_bRequestWaypoints(u32Unit, NAV_SERVICE_PORT, 1);
  return TRUE;
}

BOOLEAN T_NAV_bHandleRecieveWaypointArraySlice(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const U32 u32Sender = pMsgInfo->u32PeerAddress;
  const auto* pSlice = static_cast<const DynamicWaypointArraySlice*>(pMsgInfo->pStructMsg);
  if (pSlice == nullptr) return TRUE;
  const int nSpace = T_NAV_NETWORK_nGetPeer(u32Sender);
  if (nSpace < 0) {
    vDrop(u32Sender, "not a peer");
    return TRUE;
  }
  if (nSpace == 0) {
    vDrop(u32Sender, "this unit's own space is not written from the network");
    return TRUE;
  }
  if (const char* pcWhy = pcUnsound(*pSlice)) {
    vDrop(u32Sender, pcWhy);
    return TRUE;
  }
  std::vector<WAYPOINT> records;
  if (pSlice->s32NetworkOperation != NAV_NETWORK_OP_DELETE) {
    records.resize((size_t)pSlice->s32Count);
    const auto* a = static_cast<const NAV_WAYPOINT_IMAGE*>(pSlice->dwtDynamicArray.pData);
    for (size_t i = 0; i < records.size(); i++) T_NAV_DATA_vDecodeWaypoint(a[i].au8Image, &records[i]);
  }
  static const char* const apcOp[] = {"add", "edit", "delete"};
  char text[16];
  log_me("navigation: %s slice of %d slots from %d on from %s, space %d", apcOp[pSlice->s32NetworkOperation],
         (int)pSlice->s32Count, (int)pSlice->s32StartIndex, pcIp(u32Sender, text), nSpace);
  T_NAV_NETWORK_bSetWaypointData(u32Sender, (U16)pSlice->s32StartIndex, (U16)pSlice->s32Count,
                                 records.empty() ? nullptr : records.data(),
                                 (NAV_NETWORK_OP)pSlice->s32NetworkOperation);
  return TRUE;
}

BOOLEAN T_NAV_bHandleStatus(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* pStatus = static_cast<const GMSG_STATUS*>(pMsgInfo->pStructMsg);
  if (pStatus == nullptr || pStatus->u32MsgId != GMSG_ID_NAV_REQUEST_DATA) return TRUE;
  const U32 u32Sender = pMsgInfo->u32PeerAddress;
  char text[16], asked[16];
  L_MUTEX_Hold hold(RES_NAV_DATA);
  PENDING* p = pFindPending(pStatus->u64Token);
  if (p == nullptr) {
    static U64 s_u64Last = 0;
    static U32 s_u32Skipped = 0;
    if (bLogDue(&s_u64Last, &s_u32Skipped)) {
      log_me("navigation: status %X from %s answers no request of this unit: ignored", (unsigned)pStatus->u32MsgStatus,
             pcIp(u32Sender, text));
      s_u32Skipped = 0;
    }
    return TRUE;
  }
  const U32 u32Asked = p->u32Address;
  if (pStatus->u32MsgStatus == GMSG_STATUS_TIMEOUT) {
    // Only this unit's own message layer reports a time-out.
    if (!bOwnAddress(u32Sender)) return TRUE;
    p->bUsed = false;
    log_me("navigation: %s did not answer the request for its waypoints", pcIp(u32Asked, asked));
    T_NAV_NETWORK_nDeletePeer(u32Asked);
    return TRUE;
  }
  if (u32Sender != u32Asked) {
    log_me("navigation: status from %s for a request to %s: ignored", pcIp(u32Sender, text), pcIp(u32Asked, asked));
    return TRUE;
  }
  if (pStatus->u32MsgStatus == NAV_STATUS_ACCEPTED) {
    p->bUsed = false;
    const int nSpace = T_NAV_NETWORK_nAddPeer(u32Asked);
    if (nSpace > 0)
      log_me("navigation: %s shares its waypoints, space %d", pcIp(u32Asked, asked), nSpace);
    else
      log_me("navigation: %s shares its waypoints, no space left for them", pcIp(u32Asked, asked));
  } else if (pStatus->u32MsgStatus == NAV_STATUS_REFUSED) {
    p->bUsed = false;
    log_me("navigation: %s refused the request for its waypoints", pcIp(u32Asked, asked));
    T_NAV_NETWORK_nDeletePeer(u32Asked);
  }
  return TRUE;
}
