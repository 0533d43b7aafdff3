// The settings database.
//
// Items live in 512 hash buckets of singly linked chains. Nodes are appended
// fully built and are never unlinked or freed, so a walk cursor stays valid
// between steps. Every operation holds resource RES_DATABASE (nestable) for
// its whole run, notifications included; inside a batch the batch holds it
// for all of them.
//
// Beside its bucket chain each node sits in the list of its first letter,
// kept in walk order (bucket by bucket, each chain in order), so that a walk
// over one letter visits only that letter's items and meets them in the
// same order as a walk over the buckets would.
//
// Ages are measured on the monotonic kernel clock, in milliseconds, so that
// setting the calendar date (from the GPS) does not time every item out. The
// clock is read only where an age or a time stamp is needed: a value that
// never times out is fresh without it, and a batch reads it once for all its
// operations (only the batch's thread, holding the database, sees its reading)
// or takes the reading a caller's earlier batch left in a shared clock.

#include "system/h_database.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "platform/error.h"
#include "kernel/h_memory.h"
#include "system/model.h"
#include "platform/u_reset.h"

namespace {

constexpr U32 NUM_BUCKETS = 512;
constexpr PRIORITY NOTICE_PRIORITY = 3;

DATABASE_LIST_NODE* s_apHead[NUM_BUCKETS];
DATABASE_LIST_NODE* s_apTail[NUM_BUCKETS];

// A node as the table allocates it: the chain node and its place in the
// list of its first letter.
struct ITEM_NODE {
  DATABASE_LIST_NODE Node;  // first: a node's address is its ITEM_NODE's
  ITEM_NODE* pNextOfLetter;
  U32 u32Bucket;
};
static_assert(offsetof(ITEM_NODE, Node) == 0);

inline ITEM_NODE* pItemNode(DATABASE_LIST_NODE* p) { return reinterpret_cast<ITEM_NODE*>(p); }

// The items of each first letter in walk order.
ITEM_NODE* s_apLetterHead[256];

// Item nodes: a static area first, then blocks of the program heap. Nodes are
// never freed.
constexpr U32 STATIC_ITEM_NODES = 4096;
ITEM_NODE s_aItemArea[STATIC_ITEM_NODES];
U32 s_u32ItemAreaUsed;
ITEM_NODE* s_pItemChunk;
U32 s_u32ItemChunkLeft;

// Subscription nodes: a static area, a free list, then the program heap.
constexpr U32 STATIC_SUB_NODES = 4096;
MAILBOX_LIST_NODE s_aSubArea[STATIC_SUB_NODES];
U32 s_u32SubAreaUsed;
MAILBOX_LIST_NODE* s_pSubFree;

inline U32 u32Bucket(FOURCHARID id) { return (id ^ (id >> 10) ^ (id >> 5)) & (NUM_BUCKETS - 1); }

inline U8 u8Letter(FOURCHARID id) { return (U8)(id & 0xFF); }

inline U64 u64Now(void) { return L_CLOCK_qwGetTimeInMillis(); }

// The batches this thread has open (it holds the database while any is),
// and the clock reading they share, which only the holder touches.
thread_local U32 t_u32BatchDepth;
bool s_bBatchNowRead;
U64 s_u64BatchNow;
H_DATABASE_CLOCK* s_pBatchClock;  // the outermost batch's shared reading, if any

// An operation's hold of the database: inside its thread's batch the
// database is held already, and a nested take would only cost time.
class DB_HOLD {
 public:
  DB_HOLD() : m_bTake(t_u32BatchDepth == 0) {
    if (m_bTake) L_MUTEX_LockWait(RES_DATABASE);
  }
  ~DB_HOLD() {
    if (m_bTake) L_MUTEX_Unlock(RES_DATABASE);
  }
  DB_HOLD(const DB_HOLD&) = delete;
  DB_HOLD& operator=(const DB_HOLD&) = delete;

 private:
  bool m_bTake;
};

U64 u64BatchNow(void) {
  if (!s_bBatchNowRead) {
    s_u64BatchNow = u64Now();
    s_bBatchNowRead = true;
    if (s_pBatchClock != nullptr) {
      s_pBatchClock->u64Millis = s_u64BatchNow;
      s_pBatchClock->bRead = TRUE;
    }
  }
  return s_u64BatchNow;
}

// The clock read once, at the first need of an operation (or of its batch).
class LAZY_NOW {
 public:
  U64 operator()() {
    if (!m_bRead) {
      m_u64Now = t_u32BatchDepth != 0 ? u64BatchNow() : u64Now();
      m_bRead = true;
    }
    return m_u64Now;
  }

 private:
  U64 m_u64Now = 0;
  bool m_bRead = false;
};

inline BOOLEAN bSameBits(const DB_DATA_TYPE& a, const DB_DATA_TYPE& b) {
  return std::memcmp(&a, &b, sizeof(DB_DATA_TYPE)) == 0;
}

// Fresh: never times out, or its age is below its time-out.
inline BOOLEAN bFresh(const DATABASE_ELEMENT& e, LAZY_NOW& now) {
  if (e.ExtraData.u32TimeOut == DB_TIMEOUT_NEVER) return TRUE;
  return (now() - e.TimeStamp) < (U64)e.ExtraData.u32TimeOut * 1000u;
}

ITEM_NODE* pNewItemNode(void) {
  if (s_u32ItemAreaUsed < STATIC_ITEM_NODES) return &s_aItemArea[s_u32ItemAreaUsed++];
  if (s_u32ItemChunkLeft == 0) {
    constexpr U32 CHUNK_BYTES = 4096;
    s_pItemChunk = static_cast<ITEM_NODE*>(H_MEMORY_pvMalloc(CHUNK_BYTES));
    s_u32ItemChunkLeft = CHUNK_BYTES / sizeof(ITEM_NODE);
  }
  s_u32ItemChunkLeft--;
  return s_pItemChunk++;
}

// Puts a new node, the last of its bucket's chain, into its letter's list:
// after every node of its letter in a bucket up to its own.
void vLinkLetter(ITEM_NODE* n) {
  ITEM_NODE** pp = &s_apLetterHead[u8Letter(n->Node.Element.Id)];
  while (*pp && (*pp)->u32Bucket <= n->u32Bucket) pp = &(*pp)->pNextOfLetter;
  n->pNextOfLetter = *pp;
  *pp = n;
}

MAILBOX_LIST_NODE* pNewSubNode(void) {
  if (s_pSubFree) {
    MAILBOX_LIST_NODE* p = s_pSubFree;
    s_pSubFree = p->pNext;
    return p;
  }
  if (s_u32SubAreaUsed < STATIC_SUB_NODES) return &s_aSubArea[s_u32SubAreaUsed++];
  return static_cast<MAILBOX_LIST_NODE*>(H_MEMORY_pvMalloc(sizeof(MAILBOX_LIST_NODE)));
}

void vFreeSubNode(MAILBOX_LIST_NODE* p) {
  p->pNext = s_pSubFree;
  s_pSubFree = p;
}

DATABASE_LIST_NODE* pFind(FOURCHARID id) {
  for (DATABASE_LIST_NODE* p = s_apHead[u32Bucket(id)]; p; p = p->pNext)
    if (p->Element.Id == id) return p;
  return nullptr;
}

// Finds the item or appends a new one in its default state.
DATABASE_ELEMENT& rFindOrCreate(FOURCHARID id) {
  U32 b = u32Bucket(id);
  for (DATABASE_LIST_NODE* p = s_apHead[b]; p; p = p->pNext)
    if (p->Element.Id == id) return p->Element;
  ITEM_NODE* item = pNewItemNode();
  std::memset(item, 0, sizeof *item);
  item->u32Bucket = b;
  DATABASE_LIST_NODE* n = &item->Node;
  DATABASE_ELEMENT& e = n->Element;
  e.Id = id;
  e.ExtraData.DataType = D_UNKNOWN;
  e.ExtraData.ppcText = nullptr;
  e.ExtraData.u32TimeOut = DB_TIMEOUT_NEVER;
  e.TimeStamp = u64Now();
  e.u32Priority = P_UNOWNED;
  e.mboxOwner = 0;
  e.pMboxList = nullptr;
  e.Condition.bChanged = FALSE;
  e.Condition.bUpdated = FALSE;
  e.Condition.bInvalid = TRUE;
  e.bCreated = FALSE;
  n->pNext = nullptr;
  vLinkLetter(item);
  // Publish the node fully built: walks without the lock may follow pNext.
  if (s_apTail[b])
    __atomic_store_n(&s_apTail[b]->pNext, n, __ATOMIC_RELEASE);
  else
    __atomic_store_n(&s_apHead[b], n, __ATOMIC_RELEASE);
  s_apTail[b] = n;
  return e;
}

void vSendNotice(MBOX mbox, const DATABASE_ELEMENT& e) {
  auto* msg = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
  std::memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = CMD_ID_NEW_DATA;
  msg->FourCharId = e.Id;
  msg->dbValue = e.dbValue;
  msg->bValid = e.Condition.bInvalid ? FALSE : TRUE;
  if (L_MBOX_Send(mbox, msg, NOTICE_PRIORITY, 0) != 0) H_MEMORY_vFree(msg);
}

// Sends the notices the item's flags call for, then clears bChanged and bUpdated.
void vNotify(DATABASE_ELEMENT& e, MBOX exceptThisOne) {
  const DB_CONDITION_FLAGS c = e.Condition;
  if (c.bChanged || c.bUpdated || c.bInvalid) {
    for (MAILBOX_LIST_NODE* s = e.pMboxList; s; s = s->pNext) {
      const REGISTERED_MBOX& r = s->RegisteredMbox;
      if (r.Mailbox == 0 || (exceptThisOne != 0 && r.Mailbox == exceptThisOne)) continue;
      if ((r.Condition.bChanged && c.bChanged) || (r.Condition.bUpdated && c.bUpdated) ||
          (r.Condition.bInvalid && c.bInvalid))
        vSendNotice(r.Mailbox, e);
    }
  }
  e.Condition.bChanged = FALSE;
  e.Condition.bUpdated = FALSE;
}

// PELVAR_WATCH, a test aid: up to 16 comma-separated item ids whose every
// write is logged with the value and whether the item is valid afterwards
// (nothing else shows positions to 1e-6). Read once; unset, a write pays
// one relaxed load.
constexpr int MAX_WATCHED = 16;
FOURCHARID s_aWatched[MAX_WATCHED];
std::atomic<int> s_nWatched{-1};  // -1: not read yet

int nWatched(void) {
  int n = s_nWatched.load(std::memory_order_relaxed);
  if (n >= 0) return n;
  L_MUTEX_Hold hold(RES_DATABASE);
  n = s_nWatched.load(std::memory_order_relaxed);
  if (n >= 0) return n;
  n = 0;
  if (const char* env = getenv("PELVAR_WATCH")) {
    for (const char* p = env; *p != '\0' && n < MAX_WATCHED;) {
      const char* end = std::strchr(p, ',');
      const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
      if (len == 4) {
        const char id[5] = {p[0], p[1], p[2], p[3], '\0'};
        s_aWatched[n++] = FCID(id);
      }
      if (end == nullptr) break;
      p = end + 1;
    }
  }
  s_nWatched.store(n, std::memory_order_release);
  return n;
}

// The storage form of a kind; DF_ERROR for a kind that has none.
DATA_FORMAT eStorageFormat(DATA_TYPE DataType) {
  switch (DataType) {
    case D_TEMPERATURE:
    case D_SPEED:
    case D_DISTANCE:
    case D_HEADING:
    case D_DEPTH:
    case D_PRESSURE:
    case D_VOLUME:
    case D_PH:
    case D_CONCENTRATION:
    case D_VOLTAGE:
    case D_CURRENT:
    case D_POSITION_LAT:
    case D_POSITION_LON:
    case D_ALTITUDE:
    case D_FLOAT:
    case D_TEMPERATURE_OFFSET:
      return DF_FLOAT;
    case D_UNKNOWN:
    case D_DATETIME:
    case D_TIME:
    case D_LONG_TIME:
    case D_MAILBOX:
    case D_FCID:
    case D_SAT_DATA:
    case D_UNSIGNED32:
      return DF_UNSIGNED32;
    case D_POSITION_LAT_MM:
    case D_POSITION_LON_MM:
    case D_PERCENT:
    case D_SIGNED32:
    case D_ELEVATION_ANGLE:
      return DF_SIGNED32;
    case D_POINTER:
      return DF_VOID_POINTER;
    case D_UNITS:
      return DF_ENUMERATED;
    default:
      break;
  }
  return DF_ERROR;
}

// How the watch logs a kind. A test aid never resets the unit: the kinds
// without a storage form (a waypoint id, a packed position, a fixed-point
// number), and any value outside the list, are logged as whole numbers, the
// fixed-point ones signed, as the readouts read them.
DATA_FORMAT eWatchFormat(DATA_TYPE t) {
  if (t == D_FIXED_POINT) return DF_SIGNED32;
  const DATA_FORMAT f = eStorageFormat(t);
  return f == DF_ERROR ? DF_UNSIGNED32 : f;
}

void vWatch(const DATABASE_ELEMENT& e, const DB_DATA_TYPE& v) {
  bool bWatched = false;
  for (int i = 0, n = nWatched(); i < n && !bWatched; ++i) bWatched = s_aWatched[i] == e.Id;
  if (!bWatched) return;
  char text[32];
  switch (eWatchFormat(e.ExtraData.DataType)) {
    case DF_FLOAT: {
      const auto r = std::to_chars(text, text + sizeof text - 1, v.fVal);
      *r.ptr = '\0';
      break;
    }
    case DF_SIGNED32:
      snprintf(text, sizeof text, "%d", static_cast<int>(v.s32Val));
      break;
    default:
      snprintf(text, sizeof text, "%u", static_cast<unsigned>(v.u32Val));
      break;
  }
  char name[5];
  log_me("watch %s = %s %s", FCID_pcText(e.Id, name), text,
         e.Condition.bInvalid ? "invalid" : (bSameBits(e.dbValue, v) ? "valid" : "refused"));
}

// The write rule. Returns TRUE when the stored value differs from v.
BOOLEAN bWrite(FOURCHARID id, const DB_DATA_TYPE& v, U32 p, const DB_ATTRIBUTES* pA, BOOLEAN bNotify,
               MBOX exceptThisOne) {
  DB_HOLD hold;
  DATABASE_ELEMENT& e = rFindOrCreate(id);
  LAZY_NOW now;
  BOOLEAN bRefused = e.bCreated && e.u32Priority < p && bFresh(e, now);
  // A task-directory item (a 'T' id holding a mailbox) is created once: a
  // second registration of the same id, at any rank, does not stick, so the
  // registering task notices. Other 'T' items ("TRKQ", "TVER") are ordinary.
  if (e.bCreated && FCID_cFirst(id) == 'T' &&
      (e.ExtraData.DataType == D_MAILBOX || (pA && pA->DataType == D_MAILBOX)))
    bRefused = TRUE;
  if (bRefused) {
    if (pA && e.ExtraData.DataType == D_UNKNOWN && e.ExtraData.ppcText == nullptr &&
        e.ExtraData.u32TimeOut == DB_TIMEOUT_NEVER)
      e.ExtraData = *pA;
  } else {
    e.Condition.bChanged = (e.Condition.bInvalid || !bSameBits(e.dbValue, v)) ? TRUE : FALSE;
    e.Condition.bUpdated = TRUE;
    e.Condition.bInvalid = FALSE;
    e.u32Priority = p;
    e.TimeStamp = now();
    e.dbValue = v;
    e.bCreated = TRUE;
    if (pA) {
      e.ExtraData.DataType = pA->DataType;
      e.ExtraData.ppcText = pA->ppcText;
      if (pA->u32TimeOut != 0) e.ExtraData.u32TimeOut = pA->u32TimeOut;
    }
  }
  if (s_nWatched.load(std::memory_order_relaxed) != 0) vWatch(e, v);
  if (bNotify) {
    vNotify(e, exceptThisOne);
  } else {
    e.Condition.bChanged = FALSE;
    e.Condition.bUpdated = FALSE;
  }
  return bSameBits(e.dbValue, v) ? FALSE : TRUE;
}

BOOLEAN bWriteEverything(FOURCHARID id, const DB_DATA_TYPE& v, U32 p, DATA_TYPE t, LANG_TEXT s, U32 to) {
  DB_ATTRIBUTES a;
  a.DataType = t;
  a.ppcText = s;
  a.u32TimeOut = to;
  return bWrite(id, v, p, &a, TRUE, 0);
}

[[noreturn]] void vFatal(const char* file, int line, const char* text) {
  ERROR_error(file, (U32)line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// ---- Unit abbreviations -----------------------------------------------------
// Texts are single-byte codes of the language's font set (po/, common/ui_text.h).

const char* const sm[NUM_LANGUAGES] = UI_TEXT(sm);
const char* const km[NUM_LANGUAGES] = UI_TEXT(km);
const char* const kts_LC[NUM_LANGUAGES] = UI_TEXT(kts_LC);
const char* const mph_LC[NUM_LANGUAGES] = UI_TEXT(mph_LC);
const char* const kph_LC[NUM_LANGUAGES] = UI_TEXT(kph_LC);
const char* const m[NUM_LANGUAGES] = UI_TEXT(m);
const char* const ft[NUM_LANGUAGES] = UI_TEXT(ft);
const char* const fthm[NUM_LANGUAGES] = UI_TEXT(fthm);
const char* const seconds[NUM_LANGUAGES] = UI_TEXT(seconds);
const char* const InHg[NUM_LANGUAGES] = UI_TEXT(InHg);
const char* const mmHg[NUM_LANGUAGES] = UI_TEXT(mmHg);
const char* const mb[NUM_LANGUAGES] = UI_TEXT(mb);
const char* const hPa[NUM_LANGUAGES] = UI_TEXT(hPa);
const char* const Volume_Gallons[NUM_LANGUAGES] = UI_TEXT(Volume_Gallons);
const char* const Volume_Liters[NUM_LANGUAGES] = UI_TEXT(Volume_Liters);
const char* const V[NUM_LANGUAGES] = UI_TEXT(V);
const char* const Degrees_C[NUM_LANGUAGES] = UI_TEXT(Degrees_C);
const char* const Degrees_F[NUM_LANGUAGES] = UI_TEXT(Degrees_F);
const char* const Degrees_T[NUM_LANGUAGES] = UI_TEXT(Degrees_T);
const char* const Degrees_M[NUM_LANGUAGES] = UI_TEXT(Degrees_M);
const char* const nm[NUM_LANGUAGES] = UI_TEXT(nm);
const char* const Degrees[NUM_LANGUAGES] = UI_TEXT(Degrees);
const char* const PSI[NUM_LANGUAGES] = UI_TEXT(PSI);
const char* const Mid_kpa[NUM_LANGUAGES] = UI_TEXT(Mid_kpa);
const char* const Empty[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("");

}  // namespace

// ---- Writes -----------------------------------------------------------------

BOOLEAN H_DATABASE_bUpdateValue(FOURCHARID FourCharId, DB_DATA_TYPE dbValue, U32 u32Priority) {
  return bWrite(FourCharId, dbValue, u32Priority, nullptr, TRUE, 0);
}
BOOLEAN H_DATABASE_bUpdateValueU32(FOURCHARID FourCharId, U32 Value, U32 u32Priority) {
  return bWrite(FourCharId, DB_VALUE_U32(Value), u32Priority, nullptr, TRUE, 0);
}
BOOLEAN H_DATABASE_bUpdateValueS32(FOURCHARID FourCharId, S32 Value, U32 u32Priority) {
  return bWrite(FourCharId, DB_VALUE_S32(Value), u32Priority, nullptr, TRUE, 0);
}
BOOLEAN H_DATABASE_bUpdateValueFloat(FOURCHARID FourCharId, float Value, U32 u32Priority) {
  return bWrite(FourCharId, DB_VALUE_FLOAT(Value), u32Priority, nullptr, TRUE, 0);
}
BOOLEAN H_DATABASE_bUpdateValueVoidPointer(FOURCHARID FourCharId, void* Value, U32 u32Priority) {
  return bWrite(FourCharId, DB_VALUE_POINTER(Value), u32Priority, nullptr, TRUE, 0);
}
BOOLEAN H_DATABASE_bUpdateValueBoolean(FOURCHARID FourCharId, BOOLEAN Value, U32 u32Priority) {
  return bWrite(FourCharId, DB_VALUE_U32(Value ? 1u : 0u), u32Priority, nullptr, TRUE, 0);
}
BOOLEAN H_DATABASE_bUpdateValueU32Except(FOURCHARID FourCharId, U32 Value, U32 u32Priority, MBOX exceptThisOne) {
  return bWrite(FourCharId, DB_VALUE_U32(Value), u32Priority, nullptr, TRUE, exceptThisOne);
}

BOOLEAN H_DATABASE_bUpdateEverything(FOURCHARID FourCharId, DB_DATA_TYPE dbValue, U32 u32Priority,
                                     DATA_TYPE DataType, LANG_TEXT pString, U32 u32TimeOut) {
  return bWriteEverything(FourCharId, dbValue, u32Priority, DataType, pString, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingU32(FOURCHARID FourCharId, U32 Value, U32 u32Priority, DATA_TYPE DataType,
                                        LANG_TEXT pString, U32 u32TimeOut) {
  return bWriteEverything(FourCharId, DB_VALUE_U32(Value), u32Priority, DataType, pString, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingS32(FOURCHARID FourCharId, S32 Value, U32 u32Priority, DATA_TYPE DataType,
                                        LANG_TEXT pString, U32 u32TimeOut) {
  return bWriteEverything(FourCharId, DB_VALUE_S32(Value), u32Priority, DataType, pString, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingFloat(FOURCHARID FourCharId, float Value, U32 u32Priority,
                                          DATA_TYPE DataType, LANG_TEXT pString, U32 u32TimeOut) {
  return bWriteEverything(FourCharId, DB_VALUE_FLOAT(Value), u32Priority, DataType, pString, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingVoidPointer(FOURCHARID FourCharId, void* Value, U32 u32Priority,
                                                DATA_TYPE DataType, LANG_TEXT pString, U32 u32TimeOut) {
  return bWriteEverything(FourCharId, DB_VALUE_POINTER(Value), u32Priority, DataType, pString, u32TimeOut);
}
BOOLEAN H_DATABASE_bUpdateEverythingBoolean(FOURCHARID FourCharId, BOOLEAN Value, U32 u32Priority,
                                            DATA_TYPE DataType, LANG_TEXT pString, U32 u32TimeOut) {
  return bWriteEverything(FourCharId, DB_VALUE_U32(Value ? 1u : 0u), u32Priority, DataType, pString, u32TimeOut);
}

void H_DATABASE_vBeginBatch(void) {
  L_MUTEX_LockWait(RES_DATABASE);
  t_u32BatchDepth++;
}

void H_DATABASE_vBeginBatchOn(H_DATABASE_CLOCK* pClock) {
  H_DATABASE_vBeginBatch();
  if (t_u32BatchDepth != 1 || pClock == nullptr) return;
  s_pBatchClock = pClock;
  if (pClock->bRead) {
    s_u64BatchNow = pClock->u64Millis;
    s_bBatchNowRead = true;
  }
}

void H_DATABASE_vEndBatch(void) {
  if (t_u32BatchDepth == 0) return;
  if (--t_u32BatchDepth == 0) {
    s_bBatchNowRead = false;
    s_pBatchClock = nullptr;
  }
  L_MUTEX_Unlock(RES_DATABASE);
}

// ---- Reads ------------------------------------------------------------------

BOOLEAN H_DATABASE_bFetch(FOURCHARID FourChardId, DB_DATA_TYPE* pdbDestination, BOOLEAN* pbValid,
                          DB_ATTRIBUTES* pExtra) {
  DB_HOLD hold;
  DATABASE_LIST_NODE* p = pFind(FourChardId);
  if (!p || !p->Element.bCreated) {
    if (pbValid) *pbValid = FALSE;
    return FALSE;
  }
  const DATABASE_ELEMENT& e = p->Element;
  if (pdbDestination) *pdbDestination = e.dbValue;
  if (pExtra) *pExtra = e.ExtraData;
  if (pbValid) {
    LAZY_NOW now;
    *pbValid = bFresh(e, now);
  }
  return TRUE;
}

BOOLEAN H_DATABASE_bFetchU32(FOURCHARID FourCharId, U32* pValue, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
  DB_DATA_TYPE v;
  if (!H_DATABASE_bFetch(FourCharId, &v, pbValid, pExtra)) return FALSE;
  if (pValue) *pValue = v.u32Val;
  return TRUE;
}
BOOLEAN H_DATABASE_bFetchS32(FOURCHARID FourCharId, S32* pValue, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
  DB_DATA_TYPE v;
  if (!H_DATABASE_bFetch(FourCharId, &v, pbValid, pExtra)) return FALSE;
  if (pValue) *pValue = v.s32Val;
  return TRUE;
}
BOOLEAN H_DATABASE_bFetchFloat(FOURCHARID FourCharId, float* pValue, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
  DB_DATA_TYPE v;
  if (!H_DATABASE_bFetch(FourCharId, &v, pbValid, pExtra)) return FALSE;
  if (pValue) *pValue = v.fVal;
  return TRUE;
}
BOOLEAN H_DATABASE_bFetchVoidPointer(FOURCHARID FourCharId, void** pValue, BOOLEAN* pbValid,
                                     DB_ATTRIBUTES* pExtra) {
  DB_DATA_TYPE v;
  if (!H_DATABASE_bFetch(FourCharId, &v, pbValid, pExtra)) return FALSE;
  if (pValue) *pValue = v.vpPointer;
  return TRUE;
}
BOOLEAN H_DATABASE_bFetchBoolean(FOURCHARID FourCharId, BOOLEAN* pValue, BOOLEAN* pbValid,
                                 DB_ATTRIBUTES* pExtra) {
  DB_DATA_TYPE v;
  if (!H_DATABASE_bFetch(FourCharId, &v, pbValid, pExtra)) return FALSE;
  if (pValue) *pValue = (BOOLEAN)(v.RawData & 0xFF);
  return TRUE;
}

BOOLEAN H_DATABASE_bFetchNextBeginningWith(MULTI_FETCH_CONTROL_STRUCTURE* pControl) {
  return H_DATABASE_u32FetchNextBatchBeginningWith(pControl, nullptr, 1) != 0 ? TRUE : FALSE;
}

U32 H_DATABASE_u32FetchNextBatchBeginningWith(MULTI_FETCH_CONTROL_STRUCTURE* pControl, DB_WALK_ITEM* pItems,
                                              U32 u32Max) {
  if (!pControl || u32Max == 0) return 0;
  DB_HOLD hold;
  ITEM_NODE* p;
  if (!pControl->__bNotFirst) {
    if (pControl->cMatch < 'A' || pControl->cMatch > 'Z') return 0;
    pControl->__bNotFirst = TRUE;
    pControl->__cMatch = pControl->cMatch;
    pControl->__index = 0;
    pControl->__pItem = nullptr;
    p = s_apLetterHead[pControl->__cMatch];
  } else {
    if (pControl->__index >= NUM_BUCKETS) return 0;
    p = pControl->__pItem ? pItemNode(pControl->__pItem)->pNextOfLetter : s_apLetterHead[pControl->__cMatch];
  }
  LAZY_NOW now;
  U32 n = 0;
  for (; p && n < u32Max; p = p->pNextOfLetter) {
    const DATABASE_ELEMENT& e = p->Node.Element;
    if (!e.bCreated) continue;
    pControl->id = e.Id;
    pControl->data = e.dbValue;
    pControl->extras = e.ExtraData;
    pControl->bValid = bFresh(e, now);
    pControl->__index = p->u32Bucket;
    pControl->__pItem = &p->Node;
    if (pItems) {
      DB_WALK_ITEM& out = pItems[n];
      out.id = e.Id;
      out.data = e.dbValue;
      out.extras = e.ExtraData;
      out.bValid = pControl->bValid;
    }
    n++;
  }
  if (n == 0) {
    pControl->__index = NUM_BUCKETS;
    pControl->__pItem = nullptr;
  }
  return n;
}

// ---- Subscriptions ----------------------------------------------------------

BOOLEAN H_DATABASE_bRegisterForDataWithConditions(FOURCHARID FourCharId, MBOX Mailbox, BOOLEAN bChanged,
                                                  BOOLEAN bInvalid, BOOLEAN bUpdated) {
  DB_HOLD hold;
  DATABASE_ELEMENT& e = rFindOrCreate(FourCharId);
  DB_CONDITION_FLAGS c;
  c.bChanged = bChanged ? TRUE : FALSE;
  c.bUpdated = bUpdated ? TRUE : FALSE;
  c.bInvalid = bInvalid ? TRUE : FALSE;
  for (MAILBOX_LIST_NODE* s = e.pMboxList; s; s = s->pNext) {
    if (s->RegisteredMbox.Mailbox == Mailbox) {
      s->RegisteredMbox.Condition = c;
      return TRUE;
    }
  }
  MAILBOX_LIST_NODE* n = pNewSubNode();
  n->RegisteredMbox.Condition = c;
  n->RegisteredMbox.Mailbox = Mailbox;
  n->pNext = e.pMboxList;
  e.pMboxList = n;
  return TRUE;
}

void H_DATABASE_vUnregisterMailbox(FOURCHARID FourCharId, MBOX Mailbox) {
  DB_HOLD hold;
  // Subscriptions are removed whether or not the item has been written, so a
  // task that leaves stops receiving notices for good.
  DATABASE_LIST_NODE* p = pFind(FourCharId);
  if (!p) return;
  MAILBOX_LIST_NODE** pp = &p->Element.pMboxList;
  while (*pp) {
    if ((*pp)->RegisteredMbox.Mailbox == Mailbox) {
      MAILBOX_LIST_NODE* gone = *pp;
      *pp = gone->pNext;
      vFreeSubNode(gone);
    } else {
      pp = &(*pp)->pNext;
    }
  }
}

void H_DATABASE_vSendMailboxAllRegisteredItems(MBOX cmMailbox) {
  DB_HOLD hold;
  for (U32 b = 0; b < NUM_BUCKETS; b++) {
    for (DATABASE_LIST_NODE* p = s_apHead[b]; p; p = p->pNext) {
      const DATABASE_ELEMENT& e = p->Element;
      if (!e.bCreated) continue;
      for (MAILBOX_LIST_NODE* s = e.pMboxList; s; s = s->pNext) {
        if (s->RegisteredMbox.Mailbox == cmMailbox) {
          vSendNotice(cmMailbox, e);
          break;
        }
      }
    }
  }
}

void H_DATABASE_vSendMailboxAllItemsBeginningWith(char cMatch, MBOX cmMailbox) {
  DB_HOLD hold;
  for (U32 b = 0; b < NUM_BUCKETS; b++) {
    for (DATABASE_LIST_NODE* p = s_apHead[b]; p; p = p->pNext) {
      const DATABASE_ELEMENT& e = p->Element;
      if (!e.bCreated) continue;
      if (cMatch != 0 && (U8)(e.Id & 0xFF) != (U8)cMatch) continue;
      vSendNotice(cmMailbox, e);
    }
  }
}

// ---- Maintenance ------------------------------------------------------------

void H_DATABASE_vInit(void) {
  DB_HOLD hold;
  for (U32 b = 0; b < NUM_BUCKETS; b++) {
    s_apHead[b] = nullptr;
    s_apTail[b] = nullptr;
  }
  for (ITEM_NODE*& l : s_apLetterHead) l = nullptr;
}

void H_DATABASE_vSeedFromEnvironment(void) {
  const char* env = getenv("PELVAR_SEED");
  if (env == nullptr) return;
  for (const char* p = env; *p != '\0';) {
    const char* end = std::strchr(p, ',');
    const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    char entry[32] = {0};
    std::memcpy(entry, p, std::min(len, sizeof entry - 1));
    char* rest = nullptr;
    const long v = len > 5 && len < sizeof entry && entry[4] == '=' ? std::strtol(entry + 5, &rest, 0) : 0;
    if (rest == nullptr || rest == entry + 5 || *rest != '\0' || v < INT32_MIN || v > (long)UINT32_MAX) {
      log_me("database: seed \"%s\" not understood", entry);
    } else {
      const char id[5] = {entry[0], entry[1], entry[2], entry[3], '\0'};
      H_DATABASE_bUpdateValueU32(FCID(id), (U32)v, P_NORMAL);
      log_me("database: seed %s = %ld", id, v);
    }
    if (end == nullptr) break;
    p = end + 1;
  }
}

void H_DATABASE_vSendAllInvalidData(void) {
  DB_HOLD hold;
  LAZY_NOW now;
  for (U32 b = 0; b < NUM_BUCKETS; b++) {
    for (DATABASE_LIST_NODE* p = s_apHead[b]; p; p = p->pNext) {
      DATABASE_ELEMENT& e = p->Element;
      if (!e.bCreated || e.Condition.bInvalid || e.ExtraData.u32TimeOut == DB_TIMEOUT_NEVER) continue;
      if (bFresh(e, now)) continue;
      e.Condition.bChanged = TRUE;
      e.Condition.bUpdated = TRUE;
      e.Condition.bInvalid = TRUE;
      vNotify(e, 0);
    }
  }
}

void H_DATABASE_vRelinquishOwnership(FOURCHARID FourCharId) {
  {
    DB_HOLD hold;
    DATABASE_LIST_NODE* p = pFind(FourCharId);
    if (p && p->Element.bCreated) {
      DATABASE_ELEMENT& e = p->Element;
      e.Condition.bInvalid = TRUE;
      e.Condition.bChanged = TRUE;
      e.u32Priority = P_UNOWNED;
      vNotify(e, 0);
      return;
    }
  }
  vFatal(__FILE__, __LINE__, "Requested ID not found");
}

void H_DATABASE_vReadOrSetDefault(FOURCHARID FourCharId, DB_DATA_TYPE* dbValue, U32 u32Priority,
                                  const DB_ATTRIBUTES* pExtraData) {
  DB_HOLD hold;
  DATABASE_LIST_NODE* p = pFind(FourCharId);
  if (p && p->Element.bCreated) {
    if (pExtraData) p->Element.ExtraData = *pExtraData;
    if (dbValue) *dbValue = p->Element.dbValue;
    return;
  }
  if (!dbValue) return;
  bWrite(FourCharId, *dbValue, u32Priority, pExtraData, FALSE, 0);
}

void H_DATABASE_vDeleteEntry(FOURCHARID FourCharId) {
  DB_HOLD hold;
  DATABASE_LIST_NODE* p = pFind(FourCharId);
  if (p) p->Element.bCreated = FALSE;
}

DATA_FORMAT H_DATABASE_DataType(DATA_TYPE DataType) {
  const DATA_FORMAT f = eStorageFormat(DataType);
  if (f == DF_ERROR) vFatal(__FILE__, __LINE__, "Invalid data type");
  return f;
}

UNIT_TYPE H_DATABASE_CurrentUnits(DATA_TYPE DataType) {
  FOURCHARID id;
  switch (DataType) {
    case D_TEMPERATURE:
    case D_TEMPERATURE_OFFSET:
      id = FCID("SUTE");
      break;
    case D_SPEED:
      id = FCID("SUSP");
      break;
    case D_DISTANCE:
      id = FCID("SUDS");
      break;
    case D_HEADING:
      id = FCID("SUHD");
      break;
    case D_DEPTH:
      id = FCID("YUDP");
      break;
    case D_PRESSURE:
      id = FCID("SUPR");
      break;
    case D_ALTITUDE:
      id = FCID("SUAT");
      break;
    default:
      return U_NONE;
  }
  U32 u = 0;
  if (!H_DATABASE_bFetchU32(id, &u, nullptr, nullptr)) return U_NONE;
  return (UNIT_TYPE)u;
}

const char* H_DATABASE_pcUnitsString(UNIT_TYPE UnitType, U32 u32Lang) {
  if (u32Lang >= (U32)NUM_LANGUAGES) u32Lang = 0;
  LANG_TEXT t = nullptr;
  switch (UnitType) {
    case U_STAT_MILES: t = sm; break;
    case U_KM: t = km; break;
    case U_KNOTS: t = kts_LC; break;
    case U_MPH: t = mph_LC; break;
    case U_KPH: t = kph_LC; break;
    case U_METRES: t = m; break;
    case U_FEET: t = ft; break;
    case U_FATHOMS: t = fthm; break;
    case U_SECONDS: t = seconds; break;
    case U_INCHESHG: t = InHg; break;
    case U_MMHG: t = mmHg; break;
    case U_MILLIBAR: t = mb; break;
    case U_HECTOPASCALS: t = hPa; break;
    case U_USGALLONS:
    case U_UKGALLONS: t = Volume_Gallons; break;
    case U_LITRES: t = Volume_Liters; break;
    case U_VOLTS: t = V; break;
    case U_CELSIUS: t = Degrees_C; break;
    case U_FAHRENHEIT: t = Degrees_F; break;
    case U_DEG_TRUE: t = Degrees_T; break;
    case U_DEG_MAGNETIC: t = Degrees_M; break;
    case U_NAUT_MILES_FT:
    case U_NAUT_MILES_M: t = nm; break;
    case U_DEG_GEOMETRIC: t = Degrees; break;
    case U_PSI: t = PSI; break;
    case U_KPA: t = Mid_kpa; break;
    case U_NONE:
    case U_MPS:
    case U_NAUT_MILES:
    case U_LATLON:
    case U_INCH:
    case U_M3:
    case U_PPMO2:
    case U_MOLPERM3:
    case U_AMPERES:
    case U_MILLIAMPERES: t = Empty; break;
    default:
      break;
  }
  if (!t) vFatal(__FILE__, __LINE__, "Unknown units");
  return t[u32Lang];
}

int nCurrentLanguage(void) {
  U32 u = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("SLNG"), &u, &bValid, nullptr) && bValid && u < (U32)NUM_LANGUAGES) return (int)u;
  return 0;
}

void H_DATABASE_vCheckForValidUnits(FOURCHARID FourCharId, const UNIT_TYPE* pValidUnits, U8 u8NumValidUnitTypes,
                                    UNIT_TYPE defaultUnits) {
  if (!MODEL_bDomesticModel()) return;
  DB_HOLD hold;
  DATABASE_ELEMENT& e = rFindOrCreate(FourCharId);
  for (U8 i = 0; pValidUnits && i < u8NumValidUnitTypes; i++)
    if (e.bCreated && e.dbValue.u32Val == (U32)pValidUnits[i]) return;
  bWrite(FourCharId, DB_VALUE_U32((U32)defaultUnits), P_NORMAL, nullptr, TRUE, 0);
}

BOOLEAN H_DATABASE_bFetchElement(FOURCHARID FourCharId, DATABASE_ELEMENT* pElement) {
  DB_HOLD hold;
  DATABASE_LIST_NODE* p = pFind(FourCharId);
  if (!p) return FALSE;
  if (pElement) *pElement = p->Element;
  return TRUE;
}
