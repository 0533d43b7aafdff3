// The simulated lake: a track of 7200 ping counts over a bottom with slopes
// and a drop-off, fish, bait balls, a thermocline, weeds and surface
// clutter, heard on the four beams (0 low frequency, 1 200 kHz, 2 and 3 the
// left and right imaging beams). Used to write the recorded simulation file
// and to answer the simulated depth. Depends on nothing but the types.
#pragma once

#include "kernel/l_types.h"

constexpr U32 S_LAKE_TRACK_LENGTH = 7200;  // ping counts of one round
constexpr U32 S_LAKE_SAMPLE_PERIOD_US = 26;

// The bottom under the track at a ping count (taken modulo the track
// length) on a beam: depth in metres, hardness (0..255) and slope.
float S_LAKE_fDepth(U32 u32Counter, U8 u8Beam, S32* ps32Hardness, float* pfSlope);

// Fills u32Samples raw samples of one ping of the beam at the ping count,
// for the speed of sound given; pu32Seed carries the speckle's random state.
void S_LAKE_vPing(U32 u32Counter, U8 u8Beam, U32 u32SpeedOfSound, U8* pau8Samples, U32 u32Samples, U32* pu32Seed);

// One ping of a side-looking beam (2 left, 3 right): the down-looking
// ping of the beam (S_LAKE_vPing: the bottom straight below first), then the
// returns of the lake floor out to the side at their slant ranges: a
// sloping bottom, a drop-off, rocks and a sunken tree, each casting its
// acoustic shadow. The floor's returns stay weaker than the bottom below.
void S_LAKE_vSidePing(U32 u32Counter, U8 u8Beam, U32 u32SpeedOfSound, U8* pau8Samples, U32 u32Samples,
                      U32* pu32Seed);
// The height of the lake floor above the bottom straight below at a
// distance out to the side (metres; negative deeper), on beam 2 or 3.
float S_LAKE_fSideFloor(U32 u32Counter, U8 u8Beam, float fAcrossMetres);

// The lake's fish heard on a beam (0..3): how many; with an index below
// that, its ping count, depth in metres and size (0 small, 1 medium, 2
// large).
U32 S_LAKE_u32Fish(U8 u8Beam, U32 u32Index, U32* pu32Ping, float* pfDepth, U8* pu8Size);

// The transmit's ring-down at the start of a ping of the beam (raised, never
// lowered).
void S_LAKE_vRingDown(U8 u8Beam, U8* pau8Samples, U32 u32Samples);

// Sample index of a depth in metres (26 microsecond samples, two-way).
U32 S_LAKE_u32Sample(float fMetres, U32 u32SpeedOfSound);

// A record of the simulation data file: the fields before the samples,
// 23 bytes big-endian.
constexpr U32 S_LAKE_RECORD_HEADER_BYTES = 23;
typedef struct {
  U8 u8Beam;
  U32 u32FrequencyHertz;
  S32 s32LongitudeMM;
  S32 s32LatitudeMM;
  U8 u8TransmitCycles;
  U8 u8TransmitPower;
  U32 u32Samples;
  U32 u32SamplePeriodMicroSeconds;
} S_LAKE_RECORD_HEADER;

void S_LAKE_vEncodeHeader(const S_LAKE_RECORD_HEADER* pHeader, U8 au8Out[S_LAKE_RECORD_HEADER_BYTES]);
void S_LAKE_vDecodeHeader(const U8 au8In[S_LAKE_RECORD_HEADER_BYTES], S_LAKE_RECORD_HEADER* pHeader);

// One channel of the fake coprocessor's answer at a ping count: channel 0
// hears beam 1 at 200 kHz and beam 0 otherwise; channels 1 and 2 hear
// beams 2 and 3, the imaging beams looking to the left and right
// (S_LAKE_vSidePing), or, with bDownImaging (a down-imaging transducer),
// looking down (S_LAKE_vPing); the transmit's ring-down comes first.
void S_LAKE_vScenePing(U32 u32Counter, U8 u8Channel, U16 u16FrequencykHz, BOOLEAN bDownImaging, U8* pau8Samples,
                       U32 u32Samples, U32* pu32Seed);
// The lake as the fake coprocessor's scene (platform/dd_coproc.h): the
// track advances with the clock (20 ping counts a second); the imaging
// channels look down while the test set with S_LAKE_vSetDownImaging says
// the connected transducer is a down-imaging one (none: they look to the
// sides).
void S_LAKE_vCoprocessorScene(U8 u8Channel, U16 u16FrequencykHz, U8* pau8Samples, U32 u32Samples);
typedef BOOLEAN (*S_LAKE_DOWN_IMAGING)(void);
void S_LAKE_vSetDownImaging(S_LAKE_DOWN_IMAGING pfDownImaging);
