// Ping descriptors, their pool and messages, the multicast image and the
// shared ping state.
#include "sonar/u_ping.h"

#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <stddef.h>

#include <atomic>
#include <mutex>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_queue.h"
#include "common/datadict.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"
#include "sonar/u_le.h"

// Circulates a fixed set of ping descriptors through the free queue Q_PING and holds the ping
// settings that threads share. U_PING_vCreateDescriptorPool has to run first; after that a
// descriptor is taken from the queue, filled, passed on by message to M_PROCESS and finally put
// back with U_PING_vReturnDescriptor. For the network a ping is either flattened into a byte image
// or described member by member by the DT_ tables, and a received ping is copied into a pool
// descriptor. Single settings are atomics, server addresses sit behind a mutex with an eventfd to
// announce changes, and the client lists take no lock.
PING_DESCRIPTOR PingDescriptor[PING_POOL_SIZE];

namespace {

constexpr U32 POOL_BLOCKS = PING_POOL_SIZE / PING_DESCRIPTORS_PER_BLOCK;
// Without this the division above would round down and the last descriptors would index past
// s_apu8SampleBlock: 10 descriptors at 4 per block give 2 blocks, yet descriptor 9 asks for block
// 2.
static_assert(PING_POOL_SIZE % PING_DESCRIPTORS_PER_BLOCK == 0);
// Each stride holds two buffers of equal size, the raw samples first and the TVGD data behind
// them.
static_assert(PING_BUFFER_STRIDE == 2 * PING_MAX_SAMPLES);

// The free queue holds descriptor addresses (pointer-sized elements).
PING_DESCRIPTOR* QueueOfAvailableDescriptorPointers[PING_POOL_SIZE];
U8* s_apu8SampleBlock[POOL_BLOCKS];

// Callers rely on this not returning: U_PING_vAddClientNode, for example, writes to its node
// straight after the null check.
[[noreturn]] void vFatal(const char* pcFile, int nLine, const char* pcText) {
  ERROR_error(pcFile, static_cast<U32>(nLine), pcText);
  U_RESET_vReset(FALSE, FALSE);
}

}  // namespace

// Beams 0 and 1 belong to the 2D source, 2 and 3 to FK. A beam outside the table falls back to 2D,
// so the result can always be used as a source.
U32 U_PING_u32SourceOfBeam(BEAM beam) {
  static const U32 s_au32Source[PING_NUM_BEAMS] = {SONAR_SOURCE_2D, SONAR_SOURCE_2D, SONAR_SOURCE_FK, SONAR_SOURCE_FK};
  return beam < PING_NUM_BEAMS ? s_au32Source[beam] : SONAR_SOURCE_2D;
}

// ---- Pool -----------------------------------------------------------------------------

void U_PING_vCreateDescriptorPool(void) {
  if (L_QUEUE_Define(Q_PING, sizeof(PING_DESCRIPTOR*), PING_POOL_SIZE, QueueOfAvailableDescriptorPointers, 0) != 0)
    vFatal(__FILE__, __LINE__, "Couldn't define queue");
  L_QUEUE_DefineSema(Q_PING, SEMA_PING_QNE, QNE);
  for (U32 i = 0; i < PING_POOL_SIZE; i++) {
    const U32 block = i / PING_DESCRIPTORS_PER_BLOCK;
    // Only the first descriptor of a block finds the pointer null and allocates; the others of
    // that block share the memory.
    if (!s_apu8SampleBlock[block]) s_apu8SampleBlock[block] = static_cast<U8*>(H_MEMORY_pvMalloc(PING_BLOCK_BYTES));
    PING_DESCRIPTOR* p = &PingDescriptor[i];
    // The remainder picks the stride inside the block: with 4 descriptors per block, descriptor 6
    // gets block 1, stride 2. These two pointers stay with the descriptor for good, which is why
    // U_PING_bCopyReceivedPing has to preserve them.
    p->pu8RawSonarData = s_apu8SampleBlock[block] + (i % PING_DESCRIPTORS_PER_BLOCK) * PING_BUFFER_STRIDE;
    p->pu8TvgdData = p->pu8RawSonarData + PING_MAX_SAMPLES;
    p->u16MilliSecondsBetweenPings = 0;
    p->u16MilliSecondsBeforeNextPing = 0;
    // The queue element is the pointer itself, so the address of p is passed, not p.
    if (L_QUEUE_Put(Q_PING, &p) != 0) vFatal(__FILE__, __LINE__, "Queue initialization failure");
  }
}

// Compares addresses without reading through p, so null, a foreign pointer or one into the middle
// of a descriptor simply gives FALSE.
BOOLEAN U_PING_bIsPoolDescriptor(const PING_DESCRIPTOR* p) {
  for (const PING_DESCRIPTOR& d : PingDescriptor)
    if (&d == p) return TRUE;
  return FALSE;
}

// Even this waiting form can give null, when the queue call reports an error, so callers have to
// test the result.
PING_DESCRIPTOR* U_PING_pGetDescriptorWait(void) {
  PING_DESCRIPTOR* p = nullptr;
  return L_QUEUE_GetWait(Q_PING, &p) == 0 ? p : nullptr;
}

PING_DESCRIPTOR* U_PING_pGetDescriptorNoWait(void) {
  PING_DESCRIPTOR* p = nullptr;
  return L_QUEUE_Get(Q_PING, &p) == 0 ? p : nullptr;
}

// The pool test comes first, so a foreign address never enters the queue. Either failure resets
// the unit with the caller's text. After the call p belongs to whoever takes it next and must not
// be touched.
void U_PING_vReturnDescriptor(PING_DESCRIPTOR* p, const char* pcFatalText) {
  if (!U_PING_bIsPoolDescriptor(p) || L_QUEUE_Put(Q_PING, &p) != 0) vFatal(__FILE__, __LINE__, pcFatalText);
}

U32 U_PING_u32FreeDescriptors(void) {
  const ERC n = L_QUEUE_Inquire(Q_PING);
  // A zero or negative result of the inquiry both count as no free descriptor.
  return n > 0 ? static_cast<U32>(n) : 0;
}

// ---- Messages -------------------------------------------------------------------------

void U_PING_vSendToProcessing(PING_DESCRIPTOR* p) {
  auto* msg = static_cast<PING_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(PING_MESSAGE)));
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
  msg->pReturnDescriptor = p;
  // Must be set before the send, because the receiver may use the descriptor as soon as the
  // message is in the mailbox. A ping filled by U_PING_bCopyReceivedPing would lose its FALSE mark
  // if it were sent this way.
  p->bIsLocal = TRUE;
  L_MBOX_Send(M_PROCESS, msg, PING_MESSAGE_PRIORITY, 0);
}

void U_PING_vSendBlankScroll(BEAM beam) {
  // Uses the same mailbox and priority as a real ping but carries only the beam, so no descriptor
  // is taken from the pool.
  auto* msg = static_cast<MSG_BLANK_SCROLL_PING*>(H_MEMORY_pvMalloc(sizeof(MSG_BLANK_SCROLL_PING)));
  memset(msg, 0, sizeof *msg);
  msg->header.Cmd = CMD_ID_BLANK_SCROLL_PING;
  msg->Beam = beam;
  L_MBOX_Send(M_PROCESS, msg, PING_MESSAGE_PRIORITY, 0);
}

// ---- Multicast image ------------------------------------------------------------------

U32 U_PING_u32MakeMulticastImage(const PING_DESCRIPTOR* p, U8* pau8Out, U32 u32Room) {
  const U32 n = p->u32NumberOfSamples;
  // The room is compared with the header size before the subtraction, which is unsigned and would
  // otherwise wrap to a huge value. With room for the header and 99 bytes, a ping of 100 samples
  // gives 0 and nothing is written.
  if (n > PING_MAX_SAMPLES || u32Room < PING_IMAGE_HEADER_BYTES || u32Room - PING_IMAGE_HEADER_BYTES < n) return 0;
  U8* o = pau8Out;
  // Clears the gaps between fields too, such as bytes 17 to 19, so that no old buffer contents go
  // out on the network.
  memset(o, 0, PING_IMAGE_HEADER_BYTES);
  o[0] = p->Beam;
  o[1] = p->u8AdcChannel;
  o[2] = p->u8TransmitCycles;
  o[3] = p->u8TransmitPower;
  U_LE_vPut32(o + 4, n);
  // 8, 12: the sender's buffer addresses, sent as 0.
  o[16] = p->bSimulated;
  U_LE_vPut32(o + 20, p->u32SamplePeriodMicroSeconds);
  U_LE_vPut16(o + 24, p->u16MilliSecondsBetweenPings);
  U_LE_vPut16(o + 26, p->u16MilliSecondsBeforeNextPing);
  S_FISHMARK_vEncodeFishTargetList(&p->SimulatedFishList, o + PING_IMAGE_FISH_OFFSET);
  o[224] = p->Location.bPositionValid;
  // The cast keeps the two's complement bits, so -1 mm goes out as four FF bytes and a signed
  // reader gets it back.
  U_LE_vPut32(o + 228, static_cast<U32>(p->Location.s32LongitudeMM));
  U_LE_vPut32(o + 232, static_cast<U32>(p->Location.s32LatitudeMM));
  U32 bits;
  // Floats travel as their bit pattern in little-endian order: 1.0 is 3F800000 and is written as
  // 00 00 80 3F.
  memcpy(&bits, &p->fDepthMetres, 4);
  U_LE_vPut32(o + 236, bits);
  memcpy(&bits, &p->fDepthOffsetFeet, 4);
  U_LE_vPut32(o + 240, bits);
  o[244] = p->u8NoiseLevel;
  o[245] = p->u8PeakNoiseLevel;
  o[246] = p->u8Transducer;
  U_LE_vPut32(o + 248, p->u32TransmitFrequencyHertz);
  U_LE_vPut32(o + 252, p->u32TimeStampMilliSeconds);
  o[256] = p->u8BandwidthControl;
  U_LE_vPut32(o + 260, p->u32PingIndex);
  o[264] = p->bReversePing;
  U_LE_vPut32(o + 268, p->u32PPIPositionInfo);
  // 272: bIsLocal, always 0 on the wire.
  if (n) memcpy(o + PING_IMAGE_HEADER_BYTES, p->pu8RawSonarData, n);
  // The number of bytes to send. A ping without samples still gives the header size, so 0 always
  // means refused.
  return PING_IMAGE_HEADER_BYTES + n;
}

// ---- Typed form -----------------------------------------------------------------------

// The descriptors lay the members out as the compiler lays out the records
// on this host: the sample count and the raw buffer pointer must sit where a
// DYNAMIC_ARRAY keeps its count and its data, and the two excluded members
// take the memory of the pointer and the fish list they stand for (4 and
// 196 bytes on the unit; they never reach the stream on any host).
static_assert(sizeof(int) == sizeof(U32));
static_assert(offsetof(PING_DESCRIPTOR, u32NumberOfSamples) % alignof(DYNAMIC_ARRAY) == 0);
// DT_RAW_SONAR_DATA treats the count and the raw pointer as one DYNAMIC_ARRAY, so any member
// inserted between them would break the typed form; this stops the build instead.
static_assert(offsetof(PING_DESCRIPTOR, pu8RawSonarData) - offsetof(PING_DESCRIPTOR, u32NumberOfSamples) ==
              offsetof(DYNAMIC_ARRAY, pData));
// The next entry of the member list is DT_EXCLUDE_TVGD, so the TVGD pointer has to start exactly
// where the overlaid array ends.
static_assert(offsetof(PING_DESCRIPTOR, pu8TvgdData) - offsetof(PING_DESCRIPTOR, u32NumberOfSamples) ==
              sizeof(DYNAMIC_ARRAY));

namespace {
const G_DATA_TYPE* const DT_U8_ELEMENT[] = {&DT_UNSIGNED8, nullptr};
const G_DATA_TYPE* const DT_SONAR_PING_LOCATION_MEMBER_LIST[] = {&DT_BOOLEAN, &DT_SIGNED32, &DT_SIGNED32, nullptr};
// The entries have to follow the declaration order of PING_DESCRIPTOR, since the offsets come from
// the sizes and alignments of the entries before. A member added to the record needs its entry at
// the same place here.
const G_DATA_TYPE* const DT_PING_DESCRIPTOR_MEMBER_LIST[] = {
    &DT_BEAM,           &DT_UNSIGNED8,  &DT_UNSIGNED8,    &DT_UNSIGNED8,
    &DT_RAW_SONAR_DATA, &DT_EXCLUDE_TVGD,  // the sample count and the two buffers
    &DT_BOOLEAN,        &DT_UNSIGNED32, &DT_UNSIGNED16,   &DT_UNSIGNED16,
    &DT_EXLUDE_FISH_TARGET_LIST,        &DT_SONAR_PING_LOCATION,
    &DT_FLOAT,          &DT_FLOAT,      &DT_UNSIGNED8,    &DT_UNSIGNED8,  &DT_UNSIGNED8,
    &DT_UNSIGNED32,     &DT_UNSIGNED32, &DT_UNSIGNED8,    &DT_UNSIGNED32, &DT_BOOLEAN,  &DT_UNSIGNED32,
    nullptr};  // bIsLocal is not a member
}  // namespace

const G_DATA_TYPE DT_BEAM = DATATYPE_BLOCK("DT_BEAM", G_DF_UNSIGNED8, sizeof(BEAM), 0);
const G_DATA_TYPE DT_RAW_SONAR_DATA =
    DATATYPE_OF_ELEMENT("DT_RAW_SONAR_DATA", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), DT_U8_ELEMENT);
const G_DATA_TYPE DT_EXCLUDE_TVGD = DATATYPE_BLOCK("DT_EXCLUDE_TVGD", G_DF_EXCLUDED, sizeof(U8*), alignof(U8*));
const G_DATA_TYPE DT_EXLUDE_FISH_TARGET_LIST = DATATYPE_BLOCK("DT_EXLUDE_FISH_TARGET_LIST", G_DF_EXCLUDED,
                                                              sizeof(FISH_TARGET_LIST), alignof(FISH_TARGET_LIST));
const G_DATA_TYPE DT_SONAR_PING_LOCATION =
    DATATYPE_STRUCT("DT_SONAR_PING_LOCATION", SONAR_PING_LOCATION, DT_SONAR_PING_LOCATION_MEMBER_LIST);
const G_DATA_TYPE DT_PING_DESCRIPTOR =
    DATATYPE_STRUCT("DT_PING_DESCRIPTOR", PING_DESCRIPTOR, DT_PING_DESCRIPTOR_MEMBER_LIST);

BOOLEAN U_PING_bCopyReceivedPing(PING_DESCRIPTOR* pPoolDescriptor, const PING_DESCRIPTOR* pReceived) {
  const U32 n = pReceived->u32NumberOfSamples;
  // Checked before anything is written, so a refused ping leaves the pool descriptor as it was. A
  // null sample pointer is accepted only with a count of 0.
  if (n > PING_MAX_SAMPLES || (n > 0 && !pReceived->pu8RawSonarData)) {
    log_me("u_ping - received ping of %u samples refused", n);
    return FALSE;
  }
  PING_DESCRIPTOR* d = pPoolDescriptor;
  // The structure assignment below overwrites both buffer pointers with the sender's. They are
  // saved here and restored after it; otherwise the descriptor would lose its own memory and go
  // back to the pool pointing into the received record.
  U8* const raw = d->pu8RawSonarData;
  U8* const tvgd = d->pu8TvgdData;
  *d = *pReceived;
  d->pu8RawSonarData = raw;
  d->pu8TvgdData = tvgd;
  // The typed form brings no fish: an empty list, so that a ping marked
  // simulated never shows the fish of the descriptor's previous use.
  d->SimulatedFishList.u8NumberOfTargets = 0;
  d->SimulatedFishList.bSimulatedFishList = FALSE;
  d->bIsLocal = FALSE;
  // Fits because n was limited to PING_MAX_SAMPLES, where the TVGD half begins. The TVGD data is
  // not copied and still holds the previous use.
  if (n) memcpy(raw, pReceived->pu8RawSonarData, n);
  return TRUE;
}

// ---- Ping state -----------------------------------------------------------------------

namespace {

// The getter accepts all five slots while the setter stops at NUM_SONAR_SOURCES, so any slot from
// there on keeps reading as INIT.
constexpr U16 CLIENT_STATE_SLOTS = 5;
std::atomic<NETWORK_CLIENT_STATE> s_eNetworkClientState[CLIENT_STATE_SLOTS] = {
    NETWORK_CLIENT_STATE_INIT, NETWORK_CLIENT_STATE_INIT, NETWORK_CLIENT_STATE_INIT, NETWORK_CLIENT_STATE_INIT,
    NETWORK_CLIENT_STATE_INIT};
std::atomic<S32> s_eSystemState{0};
std::atomic<BOOLEAN> s_bPlayback{FALSE};
std::atomic<BOOLEAN> s_bDeepWaterMode{FALSE};
std::atomic<U32> s_u32DepthKnownCnt{0};
// Addresses are copied whole under their own lock, so that a reader never
// sees half of an address being written.
std::mutex s_ServerAddressLock;
GMSG_ADDRESS ServerAddress[NUM_SONAR_SOURCES];
std::atomic<S32> s_s32ServerMonitorHandle[NUM_SONAR_SOURCES] = {-1, -1, -1, -1};
std::atomic<float> s_fCurrentDepth{0.0f};
std::atomic<BEAM> s_BeamSelected{1};
std::atomic<S32> s_CurrentView{-2};
std::atomic<BOOLEAN> s_bDeploy{FALSE};

}  // namespace

NETWORK_CLIENT_STATE U_PING_eGetNetworkClientState(U16 u16Index) {
  return u16Index < CLIENT_STATE_SLOTS ? s_eNetworkClientState[u16Index].load() : NETWORK_CLIENT_STATE_INIT;
}

void U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE eNewNetworkClientState, U16 u16Index) {
  if (u16Index < NUM_SONAR_SOURCES) s_eNetworkClientState[u16Index] = eNewNetworkClientState;
}

// Reads the slots one after another, not as a snapshot: a state that changes during the loop may
// be missed or seen.
BOOLEAN U_PING_bAnySourceInState(NETWORK_CLIENT_STATE eState) {
  for (U16 i = 0; i < NUM_SONAR_SOURCES; i++)
    if (s_eNetworkClientState[i].load() == eState) return TRUE;
  return FALSE;
}

SYSTEM_STATE U_PING_eGetSystemState(void) { return static_cast<SYSTEM_STATE>(s_eSystemState.load()); }
void U_PING_vSetSystemState(SYSTEM_STATE eNewSystemState) { s_eSystemState = eNewSystemState; }
BOOLEAN U_PING_bGetPlayback(void) { return s_bPlayback.load(); }
void U_PING_vSetPlayback(BOOLEAN bNewPlayback) { s_bPlayback = bNewPlayback; }
BOOLEAN U_PING_bGetDeepWaterMode(void) { return s_bDeepWaterMode.load(); }
void U_PING_vSetDeepWaterMode(BOOLEAN bNewDeepWaterMode) { s_bDeepWaterMode = bNewDeepWaterMode; }
U32 U_PING_u32GetDepthKnownCnt(void) { return s_u32DepthKnownCnt.load(); }
void U_PING_vSetDepthKnownCnt(U32 u32NewDepthKnownCnt) { s_u32DepthKnownCnt = u32NewDepthKnownCnt; }
// One atomic addition, so increments from several threads are not lost, as they could be with a
// get followed by a set.
void U_PING_vIncrementDepthKnownCnt(U32 u32IncrementValue) { s_u32DepthKnownCnt += u32IncrementValue; }

void U_PING_vInitServerAddress(void) {
  std::lock_guard<std::mutex> lock(s_ServerAddressLock);
  memset(ServerAddress, 0, sizeof ServerAddress);
}

// The output is written in every case; an index out of range gives the same zeros as a slot
// cleared by U_PING_vInitServerAddress.
void U_PING_vGetServerAddress(GMSG_ADDRESS* gmsgaddrSourceSpecificServerAddress, U16 u16Index) {
  std::lock_guard<std::mutex> lock(s_ServerAddressLock);
  if (u16Index < NUM_SONAR_SOURCES)
    *gmsgaddrSourceSpecificServerAddress = ServerAddress[u16Index];
  else
    memset(gmsgaddrSourceSpecificServerAddress, 0, sizeof *gmsgaddrSourceSpecificServerAddress);
}

int U_PING_nServerChangeFd(void) {
  // Created once, at the first call from any thread. The counter adds up changes until it is read,
  // so three changes may wake the reader once: it learns only that something changed and has to
  // fetch the addresses again.
  static const int s_nFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return s_nFd;
}

void U_PING_vSetServerAddress(GMSG_ADDRESS gmsgaddrNewServerAddress, U16 u16Index) {
  {
    std::lock_guard<std::mutex> lock(s_ServerAddressLock);
    if (u16Index < NUM_SONAR_SOURCES) ServerAddress[u16Index] = gmsgaddrNewServerAddress;
  }
  // Signalled after the address is stored, so a woken reader finds the new one, and after the lock
  // is released, so it does not have to wait for it. An index out of range stores nothing but
  // still signals.
  const int fd = U_PING_nServerChangeFd();
  // An eventfd write takes an eight-byte integer and adds it to the counter.
  const uint64_t one = 1;
  if (fd >= 0 && write(fd, &one, sizeof one) < 0) {
    // Full only after 2^64 - 1 unread changes: the receiver is woken anyway.
  }
}

S32 U_PING_s32GetServerMonitorHandle(U16 u16Index) {
  return u16Index < NUM_SONAR_SOURCES ? s_s32ServerMonitorHandle[u16Index].load() : -1;
}

void U_PING_vSetServerMonitorHandle(S32 s32NewServerMonitorHandle, U16 u16Index) {
  if (u16Index < NUM_SONAR_SOURCES) s_s32ServerMonitorHandle[u16Index] = s32NewServerMonitorHandle;
}

// Gives the first match. With handles -1, 7, -1, -1 a search for 7 gives 1 and for 9 gives -1, but
// a search for -1 finds the unset slot 0, so pass only real handles.
S32 U_PING_s32GetSonarIndexFromServerMonitorHandle(S32 s32ServerMonitorHandle) {
  for (U16 i = 0; i < NUM_SONAR_SOURCES; i++)
    if (s_s32ServerMonitorHandle[i].load() == s32ServerMonitorHandle) return i;
  return -1;
}

float U_PING_fGetCurrentDepth(void) { return s_fCurrentDepth.load(); }
void U_PING_vSetCurrentDepth(float fNewCurrentDepth) { s_fCurrentDepth = fNewCurrentDepth; }
BEAM U_PING_beamGetBeamSelected(void) { return s_BeamSelected.load(); }
void U_PING_vSetBeamSelected(BEAM beamNewBeamSelected) { s_BeamSelected = beamNewBeamSelected; }
S32 U_PING_layeridGetCurrentView(void) { return s_CurrentView.load(); }
void U_PING_vSetCurrentView(S32 layeridNewCurrentView) { s_CurrentView = layeridNewCurrentView; }
void U_PING_vSetMSSDeployState(BOOLEAN bDeploy) { s_bDeploy = bDeploy; }
BOOLEAN U_PING_bGetMSSDeployState(void) { return s_bDeploy.load(); }

// ---- Client lists ---------------------------------------------------------------------

void U_PING_vAddClientNode(SONAR_CLIENT_NODE** p, U32 u32ClientAddress) {
  // Allocated before the search for a duplicate, hence the free on that path. The non-waiting
  // allocation can give null, which is fatal here.
  auto* node = static_cast<SONAR_CLIENT_NODE*>(H_MEMORY_pvMallocNoWait(sizeof(SONAR_CLIENT_NODE)));
  if (!node) vFatal(__FILE__, __LINE__, "Cannot allocate memory");
  node->u32ClientAddress = u32ClientAddress;
  node->next = nullptr;
  if (!*p) {
    *p = node;
    return;
  }
  SONAR_CLIENT_NODE* last = nullptr;
  for (SONAR_CLIENT_NODE* n = *p; n; n = n->next) {
    if (n->u32ClientAddress == u32ClientAddress) {
      log_me("[%d]: u_ping - client at %08X already registered", __LINE__, u32ClientAddress);
      H_MEMORY_vFree(node);
      return;
    }
    last = n;
  }
  // The list was not empty, so the loop has left its tail in last. New clients go to the end and
  // the list keeps the order of registration.
  last->next = node;
}

void U_PING_vDeleteClientNode(SONAR_CLIENT_NODE** p, U32 u32ClientAddress) {
  if (!*p) {
    log_me("[%d]: u_ping - empty list for sonar source, cannot delete address %08X", __LINE__, u32ClientAddress);
    return;
  }
  // Walks the links rather than the nodes, so removing the head changes *p by the same assignment
  // as any other removal. An address that is not in the list changes nothing and is not logged.
  for (SONAR_CLIENT_NODE** link = p; *link; link = &(*link)->next) {
    if ((*link)->u32ClientAddress == u32ClientAddress) {
      SONAR_CLIENT_NODE* gone = *link;
      *link = gone->next;
      H_MEMORY_vFree(gone);
      return;
    }
  }
}

void U_PING_vAllDeleteClientNodes(SONAR_CLIENT_NODE** p) {
  SONAR_CLIENT_NODE* n = *p;
  while (n) {
    // Read before the free, because the node's memory may not be touched afterwards.
    SONAR_CLIENT_NODE* next = n->next;
    H_MEMORY_vFree(n);
    n = next;
  }
  *p = nullptr;
}

void U_PING_vFillCurrentLocation(PING_DESCRIPTOR* p) {
  // Start at 0 so that the descriptor gets defined coordinates even if a fetch delivers nothing.
  S32 lon = 0, lat = 0;
  BOOLEAN bLonValid = FALSE, bLatValid = FALSE;
  const BOOLEAN bLon = H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLonValid, nullptr);
  const BOOLEAN bLat = H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLatValid, nullptr);
  p->Location.s32LongitudeMM = lon;
  p->Location.s32LatitudeMM = lat;
  // The coordinates are stored whether valid or not, so readers have to check this flag first. One
  // failed fetch or one invalid item is enough to clear it for both.
  p->Location.bPositionValid = (bLon && bLat && bLonValid && bLatValid) ? TRUE : FALSE;
}
