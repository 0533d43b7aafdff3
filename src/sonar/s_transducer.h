// The transducer database: what each transducer (ids 0 to 18) can do, and
// the transducer selection.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"

constexpr U32 NUM_TRANSDUCERS = 19;

// Sources of network data, the sonar sources first (bit n of a sonar source
// mask is source n).
enum NET_SOURCE_TYPE : U32 {
  SONAR_SOURCE_2D = 0,
  SONAR_SOURCE_PB = 1,   // Plumbscan: down-looking imaging
  SONAR_SOURCE_FK = 2,   // Flankscan: side-looking imaging
  SONAR_SOURCE_360 = 3,  // Orbiscan: the rotating sonar
  TEMP_SOURCE = 4,
  GPS_SOURCE = 5,
  STATUS_SOURCE = 6,
  RADAR_SOURCE = 7,
  INVALID_SOURCE = 8
};
constexpr U32 NUM_SONAR_SOURCES = 4;

// Beam element bits of a transducer.
constexpr U32 BEAMBIT_200KHZ = 0x1;
constexpr U32 BEAMBIT_83KHZ = 0x2;
constexpr U32 BEAMBIT_50KHZ = 0x4;
constexpr U32 BEAMBIT_455KHZ_DOWN = 0x8;
constexpr U32 BEAMBIT_QUAD_455KHZ = 0x100;
constexpr U32 BEAMBIT_BROADFLANK_455KHZ = 0x200;
constexpr U32 BEAMBIT_455KHZ_SIDE = 0x400;
constexpr U32 BEAMBIT_800KHZ_SIDE = 0x800;
constexpr U32 BEAMBIT_262KHZ_SIDE = 0x1000;
constexpr U32 BEAMBIT_3D = 0x10000;
constexpr U32 BEAMBIT_800KHZ_PLUMBSCAN = 0x100000;
constexpr U32 BEAMBIT_455KHZ_PLUMBSCAN = 0x200000;
constexpr U32 BEAMBIT_455KHZ_ORBISCAN = 0x1000000;

// One row per transducer id.
typedef struct {
  U8 u8TransducerID;         // equal to the row index
  const char* pFrequencies;  // frequency text for lists
  LANG_TEXT pString;         // name
  U32 u32BeamsSupported;     // BEAMBIT_ mask
  U32 u32SonarSources;       // bit 0 2D, 1 Plumbscan, 2 Flankscan, 3 Orbiscan
} TRANSDUCER_SPECIFICS;

extern const TRANSDUCER_SPECIFICS s_sTransducerSpecifics[NUM_TRANSDUCERS];

// The row's beam mask; 0 for ids outside 0 to 18.
U32 S_TRANSDUCER_u32GetBeamsForTransducer(U8 u8Transducer);
// The beam mask of one source: 2D 0xF, Plumbscan 0x300000, Flankscan
// 0x1C00, 360 0x1000000 (the quad-beam transducer's imaging sources 0x100);
// other source types the whole mask.
U32 S_TRANSDUCER_u32GetBeamsForTransducerAndSource(U8 u8Transducer, U16 u16SourceType);
// Every beam this model can show.
U32 S_TRANSDUCER_u32GetBeamsSupportedByModel(void);
// The row's beams this model can show; 0 for ids above 18.
U32 S_TRANSDUCER_u32GetBeamsToDisplay(U8 u8Transducer);
// The row's sonar source mask; 0 for ids above 18.
U32 S_TRANSDUCER_u32GetSonarSources(U8 u8Transducer);
// The row's name; "Unknown" for ids above 18.
LANG_TEXT S_TRANSDUCER_pasGetTransducerName(U8 u8Transducer);
// The frequencies of one source of a transducer as a list shows them
// ("200/83", "455/800", "/83", "NONE"...). The text stays valid until the
// calling thread's next call.
const char* S_TRANSDUCER_pbyteGetFrequencyString(U8 u8Transducer, U8 u8SonarSource);
// The lowest id whose beam mask is exactly the capability; 0 when none.
U8 S_TRANSDUCER_u8GetTransducerByCapability(U32 u32Capability);
// TRUE for the transducers this model supports (logged).
BOOLEAN S_TRANSDUCER_bIsSupportedTransducer(U8 u8TransducerID);
// The transducer whose down-looking (0) or imaging (1) views are enabled.
U8 S_TRANSDUCER_u8CurrentTransducer(U8 u8Index);
void S_TRANSDUCER_vSetCurrentTransducer(U8 u8Index, U8 u8Transducer);

// TRUE when the selected transducer ("SSTS") is the unit's default one
// ("SSTD"; 10 when that is unknown), or when no selection is known.
BOOLEAN S_TRANSDUCER_bIsDefaultTransducer(void);
// The selected transducer is a Flankscan (5, 9, 10, 16) or a Plumbscan (15,
// 17, 18) transducer.
BOOLEAN S_TRANSDUCER_bIsFlankscan(void);
BOOLEAN S_TRANSDUCER_bIsPlumbscan(void);
// "CSFL" in Hz; 0 when it cannot be read.
U32 S_TRANSDUCER_u32LFBeamFrequencyHertz(void);
// The deepest range of the lower-range choices, metres (200 at start).
float S_TRANSDUCER_fMaximumDepthRangeMetres(void);

// The bit of a source type (2D 1, Plumbscan 2, Flankscan 4, 360 8) in a
// sonar element selection: the bit, or 0; 0 for other types.
U32 S_TRANSDUCER_u32GetElementBit(U32 u32SonarElementSelection, NET_SOURCE_TYPE eNetSourceType);
void S_TRANSDUCER_vSetElementBit(U32* pu32SonarElementSelection, NET_SOURCE_TYPE eNetSourceType);
void S_TRANSDUCER_vUnsetElementBit(U32* pu32SonarElementSelection, NET_SOURCE_TYPE eNetSourceType);

// Views and menus of the transducer in use. vEnable switches every
// transducer view and menu off; the others switch on those of one source's
// transducer: 2D (which becomes current element 0), imaging (element 1),
// the rotating sonar, and the views that combine sources (the source mask
// has bits 1 2D, 2 Plumbscan, 4 Flankscan, 8 Orbiscan).
void S_TRANSDUCER_vEnable(BOOLEAN bTransducerConnected);
void S_TRANSDUCER_v2DEnable(U8 u8RequestedTransducer);
void S_TRANSDUCER_vImagingEnable(U8 u8RequestedTransducer);
void S_TRANSDUCER_vOrbiscanEnable(U8 u8RequestedTransducer);
void S_TRANSDUCER_vCompositeEnable(U8 u8RequestedTransducer, U32 u32RequestedTransducerElement);
void S_TRANSDUCER_vComposite360Enable(U8 u8RequestedTransducer, U32 u32RequestedTransducerElement);
