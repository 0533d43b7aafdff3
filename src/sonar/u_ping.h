// The ping descriptor and its pool, the messages that carry descriptors to
// the processing task, the multicast image of a descriptor, and the ping
// state that the ping task and its network parts share.
//
// Every ping (own transducer, simulator, another unit, a recording) travels
// as one PING_DESCRIPTOR. The 24 descriptors of the pool own their sample
// buffers for the life of the process; a free descriptor's address waits in
// kernel queue Q_PING, and every put into that queue signals SEMA_PING_QNE.
// A descriptor is touched by one task at a time: the one that took it from
// the queue or received it in a message.
#pragma once

#include "common/datadict.h"
#include "common/datatype.h"
#include "common/gmsg.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"
#include "sonar/s_fishmark.h"
#include "sonar/s_transducer.h"

// ---- Beams ----------------------------------------------------------------------

// The receive beam of a ping: 0 low-frequency down beam, 1 high-frequency
// down beam, 2 left and 3 right imaging beam, 255 none.
typedef U8 BEAM;
constexpr BEAM BEAM_NONE = 255;
constexpr U32 PING_NUM_BEAMS = 4;

// The network sonar source of a beam: beams 0 and 1 source 0, beams 2 and 3
// source 2, any other beam source 0.
U32 U_PING_u32SourceOfBeam(BEAM beam);

// ---- The descriptor -----------------------------------------------------------------

constexpr U32 PING_MAX_SAMPLES = 55000;          // room of each sample buffer
constexpr U32 PING_POOL_SIZE = 24;               // descriptors
constexpr U32 PING_DESCRIPTORS_PER_BLOCK = 8;
constexpr U32 PING_BUFFER_STRIDE = 110000;       // raw + gain-corrected buffer of one descriptor
constexpr U32 PING_BLOCK_BYTES = PING_DESCRIPTORS_PER_BLOCK * PING_BUFFER_STRIDE;  // 880,000
constexpr U32 PING_SAMPLE_PERIOD_US = 26;        // every locally acquired ping

// The boat's position at the ping.
typedef struct {
  BOOLEAN bPositionValid;  // both position items were valid
  S32 s32LongitudeMM;      // "ILON", Mercator metres
  S32 s32LatitudeMM;       // "ILAT"
} SONAR_PING_LOCATION;

typedef struct tagPING_DESCRIPTOR {
  BEAM Beam;
  U8 u8AdcChannel;       // as carried by recorded and network pings
  U8 u8TransmitCycles;
  U8 u8TransmitPower;    // 1 for every local ping
  // The sample count and the raw buffer are laid out as a DYNAMIC_ARRAY, so
  // that the typed form carries them as one dynamic array of bytes.
  alignas(DYNAMIC_ARRAY) U32 u32NumberOfSamples;  // valid bytes of pu8RawSonarData, at most 55,000
  U8* pu8RawSonarData;     // owned by the pool
  U8* pu8TvgdData;         // gain-corrected samples, owned by the pool
  BOOLEAN bSimulated;      // the simulator synthesised the return
  U32 u32SamplePeriodMicroSeconds;
  U16 u16MilliSecondsBetweenPings;    // as recorded; 0 live
  U16 u16MilliSecondsBeforeNextPing;  // as recorded; 0 live
  FISH_TARGET_LIST SimulatedFishList;  // used instead of a fish search when bSimulated
  SONAR_PING_LOCATION Location;
  float fDepthMetres;
  float fDepthOffsetFeet;
  U8 u8NoiseLevel;       // sum of the 50 noise bytes / 50
  U8 u8PeakNoiseLevel;   // largest noise byte
  U8 u8Transducer;
  U32 u32TransmitFrequencyHertz;
  U32 u32TimeStampMilliSeconds;  // free-running clock when the answer was asked for
  U8 u8BandwidthControl;
  U32 u32PingIndex;      // index in a recording; 0 live
  BOOLEAN bReversePing;  // a recorded ping played backwards
  U32 u32PPIPositionInfo;  // rotating-sonar position word
  BOOLEAN bIsLocal;      // made or played back here; never on the wire
} PING_DESCRIPTOR;

// ---- The pool -----------------------------------------------------------------------

extern PING_DESCRIPTOR PingDescriptor[PING_POOL_SIZE];

// Defines queue Q_PING, binds SEMA_PING_QNE to its not-empty condition,
// takes the three 880,000-byte sample blocks from the heap (once per
// process) and puts every descriptor into the queue. A queue that cannot be
// defined or filled is fatal.
void U_PING_vCreateDescriptorPool(void);
// TRUE when p is one of the pool's descriptors.
BOOLEAN U_PING_bIsPoolDescriptor(const PING_DESCRIPTOR* p);
// A free descriptor, waiting while all are in flight.
PING_DESCRIPTOR* U_PING_pGetDescriptorWait(void);
// A free descriptor, or null when all are in flight.
PING_DESCRIPTOR* U_PING_pGetDescriptorNoWait(void);
// Puts a descriptor back into the free queue; a full queue (or something
// that is not a pool descriptor) is fatal with the given text.
void U_PING_vReturnDescriptor(PING_DESCRIPTOR* p, const char* pcFatalText = "Couldn't return descriptor to queue");
// Free descriptors now in the queue.
U32 U_PING_u32FreeDescriptors(void);

// ---- Messages to the processing task ------------------------------------------------

// CMD_ID_SONAR_PROCESS_PING: the descriptor goes with the message.
typedef struct {
  GENERIC_MESSAGE Header;
  PING_DESCRIPTOR* pReturnDescriptor;
} PING_MESSAGE;

// CMD_ID_BLANK_SCROLL_PING: one blank column for a beam; owns no descriptor.
typedef struct {
  GENERIC_MESSAGE header;
  BEAM Beam;
  U32 u32TransmitFrequencyHertz;
} MSG_BLANK_SCROLL_PING;

// CMD_ID_SONAR_PROCESS_TRIPLE_PING: declared for a three-dimensional path
// whose task never starts.
typedef struct {
  GENERIC_MESSAGE Header;
  PING_DESCRIPTOR* apReturnDescriptor[3];
  BOOLEAN bBlankPing;
} TRIPLE_PING_MESSAGE;

constexpr PRIORITY PING_MESSAGE_PRIORITY = 3;

// Hands a descriptor to the processing task (bIsLocal set).
void U_PING_vSendToProcessing(PING_DESCRIPTOR* p);
// Asks the processing task to scroll one blank column of the beam.
void U_PING_vSendBlankScroll(BEAM beam);

// ---- The multicast image ------------------------------------------------------------

constexpr U32 PING_IMAGE_HEADER_BYTES = 276;
constexpr U32 PING_IMAGE_FISH_OFFSET = 28;

// Writes the multicast image of a descriptor: the 276-byte record followed
// by its u32NumberOfSamples raw samples (at most 55,000). Little-endian;
// bIsLocal is 0 on the wire, and so are the two buffer address words, which
// mean nothing to a receiver. Returns the bytes written, 0 when the image
// does not fit u32Room.
U32 U_PING_u32MakeMulticastImage(const PING_DESCRIPTOR* p, U8* pau8Out, U32 u32Room);

// ---- The typed form -----------------------------------------------------------------

// DT_PING_DESCRIPTOR: the descriptor through the standard serialiser, the
// body of GMSG_ID_SONAR_RECEIVE_DATA. The sample count and the raw samples
// travel as one dynamic array of bytes (DT_RAW_SONAR_DATA); the
// gain-corrected buffer (DT_EXCLUDE_TVGD), the fish list
// (DT_EXLUDE_FISH_TARGET_LIST) and bIsLocal do not travel. No address
// travels either: a deserialised descriptor owns a fresh block of its
// samples, and its gain-corrected pointer, fish list and bIsLocal are 0.
// Deserialise only into a block of its own (never over a pool descriptor,
// whose buffers it would replace) and bring the ping into the pool with
// U_PING_bCopyReceivedPing.
extern const G_DATA_TYPE DT_BEAM;
extern const G_DATA_TYPE DT_RAW_SONAR_DATA;
extern const G_DATA_TYPE DT_EXCLUDE_TVGD;
extern const G_DATA_TYPE DT_EXLUDE_FISH_TARGET_LIST;
extern const G_DATA_TYPE DT_SONAR_PING_LOCATION;
extern const G_DATA_TYPE DT_PING_DESCRIPTOR;

// Copies a descriptor received in the typed form into a pool descriptor:
// every field but the two buffer addresses, then the samples into the pool
// descriptor's raw buffer; the fish list is left empty and bIsLocal false
// (neither travels). A sample count above 55,000, or one without samples,
// is refused with a log line (FALSE, the pool descriptor unchanged).
BOOLEAN U_PING_bCopyReceivedPing(PING_DESCRIPTOR* pPoolDescriptor, const PING_DESCRIPTOR* pReceived);

// ---- Ping state ---------------------------------------------------------------------

enum NETWORK_CLIENT_STATE : U32 {
  NETWORK_CLIENT_STATE_INIT = 1,
  NETWORK_CLIENT_STATE_LOCAL = 2,
  NETWORK_CLIENT_STATE_REGISTER = 3,
  NETWORK_CLIENT_STATE_CONNECTED = 4,
  NETWORK_CLIENT_STATE_DISCONNECTED = 5
};

// Sources 0..3; index 4 stands for no valid source and stays INIT. Other
// indexes read INIT and are not written.
NETWORK_CLIENT_STATE U_PING_eGetNetworkClientState(U16 u16Index);
void U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE eNewNetworkClientState, U16 u16Index);
// TRUE when any of sources 0..3 is in the state.
BOOLEAN U_PING_bAnySourceInState(NETWORK_CLIENT_STATE eState);

SYSTEM_STATE U_PING_eGetSystemState(void);
void U_PING_vSetSystemState(SYSTEM_STATE eNewSystemState);
BOOLEAN U_PING_bGetPlayback(void);
void U_PING_vSetPlayback(BOOLEAN bNewPlayback);
BOOLEAN U_PING_bGetDeepWaterMode(void);
void U_PING_vSetDeepWaterMode(BOOLEAN bNewDeepWaterMode);
U32 U_PING_u32GetDepthKnownCnt(void);
void U_PING_vSetDepthKnownCnt(U32 u32NewDepthKnownCnt);
void U_PING_vIncrementDepthKnownCnt(U32 u32IncrementValue);
// The server of each of sources 0..3 (all cleared at start). Another index
// reads a cleared address and is not written.
void U_PING_vInitServerAddress(void);
void U_PING_vGetServerAddress(GMSG_ADDRESS* gmsgaddrSourceSpecificServerAddress, U16 u16Index);
void U_PING_vSetServerAddress(GMSG_ADDRESS gmsgaddrNewServerAddress, U16 u16Index);
// A descriptor that becomes readable after U_PING_vSetServerAddress, for the
// multicast receiver to wait on together with its sockets (-1 when none
// could be made); whoever wakes on it reads it empty.
int U_PING_nServerChangeFd(void);
S32 U_PING_s32GetServerMonitorHandle(U16 u16Index);
void U_PING_vSetServerMonitorHandle(S32 s32NewServerMonitorHandle, U16 u16Index);
// The source (0..3) whose server monitor this is, -1 for none.
S32 U_PING_s32GetSonarIndexFromServerMonitorHandle(S32 s32ServerMonitorHandle);
float U_PING_fGetCurrentDepth(void);
void U_PING_vSetCurrentDepth(float fNewCurrentDepth);
BEAM U_PING_beamGetBeamSelected(void);
void U_PING_vSetBeamSelected(BEAM beamNewBeamSelected);
S32 U_PING_layeridGetCurrentView(void);
void U_PING_vSetCurrentView(S32 layeridNewCurrentView);
void U_PING_vSetMSSDeployState(BOOLEAN bDeploy);
BOOLEAN U_PING_bGetMSSDeployState(void);

// ---- Client lists -------------------------------------------------------------------

// One unit registered for a sonar source.
typedef struct sonarRegisteredClientNode {
  U32 u32ClientAddress;  // IPv4
  struct sonarRegisteredClientNode* next;
} SONAR_CLIENT_NODE;

// Appends an address unless it is listed already (then logs it). No memory
// for the node is fatal ("Cannot allocate memory").
void U_PING_vAddClientNode(SONAR_CLIENT_NODE** p, U32 u32ClientAddress);
// Removes the first node of the address; an empty list only logs.
void U_PING_vDeleteClientNode(SONAR_CLIENT_NODE** p, U32 u32ClientAddress);
// Releases every node and empties the list.
void U_PING_vAllDeleteClientNodes(SONAR_CLIENT_NODE** p);
// The ping's position from "ILON" and "ILAT"; valid only when both are.
void U_PING_vFillCurrentLocation(PING_DESCRIPTOR* p);
