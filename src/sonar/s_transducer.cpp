// The transducer database and the transducer selection.
#include "sonar/s_transducer.h"

#include <stdio.h>

#include <initializer_list>

#include "common/ui_text.h"
#include "kernel/l_log.h"
#include "sonar/s_transducer_menus.h"
#include "system/h_database.h"

namespace {

// Names that describe the transducer are translated; model names stay as
// the maker writes them.
const char* const Unknown_Transducer[NUM_LANGUAGES] = UI_TEXT(Unknown_Transducer);
const char* const Dual_Beam[NUM_LANGUAGES] = UI_TEXT(Dual_Beam);
const char* const Quad_Beam[NUM_LANGUAGES] = UI_TEXT(Quad_Beam);
const char* const Broadflank[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Broadflank");
const char* const Dual_50_200[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Dual 50/200");
const char* const VD_50_200_262_455_FK[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("VD 50/200 kHz + 262/455 kHz FK");
const char* const Three_D[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("3D");
const char* const Single_Beam[NUM_LANGUAGES] = UI_TEXT(Single_Beam);
const char* const Dual_50_200D[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Dual 50/200D");
const char* const Compact_Sidescan[NUM_LANGUAGES] = UI_TEXT(Compact_Sidescan);
const char* const Hi_Def_Sidescan[NUM_LANGUAGES] = UI_TEXT(Hi_Def_Sidescan);
const char* const Omnisond_2[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Omnisond 2");
const char* const PB_200_455[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("PB 200/455 kHz");
const char* const QXR_4[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("QXR 4");
const char* const PB_83_200[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("PB 83/200 kHz");
const char* const PB_50_200[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("PB 50/200 kHz");

}  // namespace

// Lookups index this table directly by id, so a row must stand at the place of its id. Row 10
// reads: 0xC03 is 200 and 83 kHz down plus 455 and 800 kHz side, and sources 5 is 1 (2D) + 4
// (Flankscan).
const TRANSDUCER_SPECIFICS s_sTransducerSpecifics[NUM_TRANSDUCERS] = {
    {0, "", Unknown_Transducer, 0x0, 0},
    {1, "200/83", Dual_Beam, 0x3, 1},
    {2, "200/83 455", Quad_Beam, 0x103, 7},
    {3, "200/83 455", Broadflank, 0x203, 5},
    {4, "200/50", Dual_50_200, 0x5, 1},
    {5, "200/50 262/455", VD_50_200_262_455_FK, 0x1405, 5},
    {6, "83 455", Three_D, 0x10002, 0},
    {7, "200", Single_Beam, 0x1, 1},
    {8, "200/50", Dual_50_200D, 0x5, 1},
    {9, "200/83 455", Compact_Sidescan, 0x403, 5},
    {10, "200/83 455/800", Hi_Def_Sidescan, 0xC03, 5},
    {11, "200/83", Omnisond_2, 0x3, 1},
    {12, "200/83", Unknown_Transducer, 0x3, 1},
    {13, "200/83", Unknown_Transducer, 0x3, 1},
    {14, "200/50", Unknown_Transducer, 0x5, 1},
    {15, "455/200 800/455", PB_200_455, 0x300009, 3},
    {16, "455", QXR_4, 0x1000400, 12},
    {17, "83/200 800/455", PB_83_200, 0x300003, 3},
    {18, "50/200 800/455", PB_50_200, 0x300005, 3},
};

U32 S_TRANSDUCER_u32GetBeamsForTransducer(U8 u8Transducer) {
  return u8Transducer < NUM_TRANSDUCERS ? s_sTransducerSpecifics[u8Transducer].u32BeamsSupported : 0;
}

namespace {

U8 s_u8CurrentSelectedTransducer[2] = {0, 0};
// Overwritten by vLowerRange in the menu code whenever a lower-range menu is switched on or off.
float s_fMaximumDepthRangeMetres = 200.0f;

// Reads the selection from the database on each call, so a change takes effect at once. An
// unreadable selection matches no id.
BOOLEAN bSelectedIsOneOf(std::initializer_list<U32> ids) {
  U32 t = 0;
  if (!H_DATABASE_bFetchU32(FCID("SSTS"), &t, nullptr, nullptr)) return FALSE;
  for (U32 id : ids)
    if (t == id) return TRUE;
  return FALSE;
}

// Source types from TEMP_SOURCE upwards give 0, which turns setting or clearing their bit into a
// no-op.
U32 u32SourceBit(NET_SOURCE_TYPE e) { return e < NUM_SONAR_SOURCES ? 1u << e : 0; }

}  // namespace

// Cuts the transducer's mask down to the beams of one source. Transducer 5 has 0x1405: 2D keeps
// 0x5, the 200 and 50 kHz beams, and Flankscan keeps 0x1400, the 262 and 455 kHz side beams.
U32 S_TRANSDUCER_u32GetBeamsForTransducerAndSource(U8 u8Transducer, U16 u16SourceType) {
  // Indexed by NET_SOURCE_TYPE, so the order must follow the enum.
  static const U32 s_au32Group[NUM_SONAR_SOURCES] = {0xF, 0x300000, 0x1C00, 0x1000000};
  const U32 mask = S_TRANSDUCER_u32GetBeamsForTransducer(u8Transducer);
  if (u16SourceType >= NUM_SONAR_SOURCES) return mask;
  // The quad beam's 455 kHz bit, 0x100, is in none of the group masks; without this case
  // transducer 2 would have no imaging beams.
  if (u8Transducer == 2 && (u16SourceType == SONAR_SOURCE_PB || u16SourceType == SONAR_SOURCE_FK))
    return mask & BEAMBIT_QUAD_455KHZ;
  return mask & s_au32Group[u16SourceType];
}

// Joins the beams of all named rows to two fixed masks. With the present table that gives
// 0x1311F0F, which covers every row, so S_TRANSDUCER_u32GetBeamsToDisplay returns a row's mask
// unchanged.
U32 S_TRANSDUCER_u32GetBeamsSupportedByModel(void) {
  U32 beams = 0xC03;
  for (const TRANSDUCER_SPECIFICS& row : s_sTransducerSpecifics)
    if (row.pString) beams |= row.u32BeamsSupported;
  return beams | 0x1000400;
}

U32 S_TRANSDUCER_u32GetBeamsToDisplay(U8 u8Transducer) {
  return S_TRANSDUCER_u32GetBeamsForTransducer(u8Transducer) & S_TRANSDUCER_u32GetBeamsSupportedByModel();
}

U32 S_TRANSDUCER_u32GetSonarSources(U8 u8Transducer) {
  return u8Transducer < NUM_TRANSDUCERS ? s_sTransducerSpecifics[u8Transducer].u32SonarSources : 0;
}

LANG_TEXT S_TRANSDUCER_pasGetTransducerName(U8 u8Transducer) {
  return u8Transducer < NUM_TRANSDUCERS ? s_sTransducerSpecifics[u8Transducer].pString : Unknown_Transducer;
}

// Picks at most two frequencies from the source's beams and joins them with a slash. The 360
// source answers "455" whatever the transducer. The buffer is one per thread, so a caller that
// needs two texts must copy the first.
const char* S_TRANSDUCER_pbyteGetFrequencyString(U8 u8Transducer, U8 u8SonarSource) {
  thread_local char text[16];
  if (u8SonarSource == SONAR_SOURCE_360) return "455";
  if (u8SonarSource > SONAR_SOURCE_360) return "NONE";
  const U32 b =
      S_TRANSDUCER_u32GetBeamsForTransducerAndSource(u8Transducer, u8SonarSource) & S_TRANSDUCER_u32GetBeamsSupportedByModel();
  const char* first = "";
  const char* second = nullptr;
  // Later tests replace earlier ones, so the second place goes to 455 before 50 and to 50 before
  // 83. Transducer 15 with 0x9 gives "200/455".
  if (u8SonarSource == SONAR_SOURCE_2D) {
    if (b & BEAMBIT_200KHZ) first = "200";
    if (b & BEAMBIT_83KHZ) second = "83";
    if (b & BEAMBIT_50KHZ) second = "50";
    if (b & BEAMBIT_455KHZ_DOWN) second = "455";
  } else {
    if (b & (BEAMBIT_QUAD_455KHZ | BEAMBIT_BROADFLANK_455KHZ | BEAMBIT_455KHZ_SIDE | BEAMBIT_455KHZ_PLUMBSCAN))
      first = "455";
    // 800 kHz takes the second place from 262 kHz when a transducer has both.
    if (b & BEAMBIT_262KHZ_SIDE) second = "262";
    if (b & (BEAMBIT_800KHZ_SIDE | BEAMBIT_800KHZ_PLUMBSCAN)) second = "800";
  }
  // Only a first frequency on its own is written without a slash. Transducer 6 has just 83 kHz
  // down, so its 2D text is "/83".
  if (*first && !second)
    snprintf(text, sizeof text, "%s", first);
  else
    snprintf(text, sizeof text, "%s/%s", first, second ? second : "");
  return text;
}

// Rows are searched in id order for an equal mask, not a containing one: 0x3 gives 1 although 11,
// 12 and 13 have the same beams. A result of 0 can also be row 0 itself, matched by a capability
// of 0.
U8 S_TRANSDUCER_u8GetTransducerByCapability(U32 u32Capability) {
  for (const TRANSDUCER_SPECIFICS& row : s_sTransducerSpecifics)
    if (row.u32BeamsSupported == u32Capability) return row.u8TransducerID;
  return 0;
}

// Writes a log line on every call, so it is not meant for a loop.
BOOLEAN S_TRANSDUCER_bIsSupportedTransducer(U8 u8TransducerID) {
  BOOLEAN b = FALSE;
  for (U8 id : {0, 1, 4, 5, 9, 10, 16})
    if (u8TransducerID == id) b = TRUE;
  log_me("transducer %u %s", u8TransducerID, b ? "supported" : "not supported");
  return b;
}

U8 S_TRANSDUCER_u8CurrentTransducer(U8 u8Index) { return u8Index < 2 ? s_u8CurrentSelectedTransducer[u8Index] : 0; }

BOOLEAN S_TRANSDUCER_bIsFlankscan(void) { return bSelectedIsOneOf({5, 9, 10, 16}); }

BOOLEAN S_TRANSDUCER_bIsPlumbscan(void) { return bSelectedIsOneOf({15, 17, 18}); }

// The item holds kHz, as vSetLFBeam writes it: 83 becomes 83000.
U32 S_TRANSDUCER_u32LFBeamFrequencyHertz(void) {
  U32 khz = 0;
  return H_DATABASE_bFetchU32(FCID("CSFL"), &khz, nullptr, nullptr) ? khz * 1000 : 0;
}

float S_TRANSDUCER_fMaximumDepthRangeMetres(void) { return s_fMaximumDepthRangeMetres; }

void S_TRANSDUCER_vSetMaximumDepthRangeMetres(float fMetres) { s_fMaximumDepthRangeMetres = fMetres; }

// An index above 1 is ignored, and the transducer id is stored without a check.
void S_TRANSDUCER_vSetCurrentTransducer(U8 u8Index, U8 u8Transducer) {
  if (u8Index < 2) s_u8CurrentSelectedTransducer[u8Index] = u8Transducer;
}

// Gives the bit itself and not 1: a selected Flankscan yields 4.
U32 S_TRANSDUCER_u32GetElementBit(U32 u32SonarElementSelection, NET_SOURCE_TYPE eNetSourceType) {
  return u32SonarElementSelection & u32SourceBit(eNetSourceType);
}

void S_TRANSDUCER_vSetElementBit(U32* pu32SonarElementSelection, NET_SOURCE_TYPE eNetSourceType) {
  *pu32SonarElementSelection |= u32SourceBit(eNetSourceType);
}

void S_TRANSDUCER_vUnsetElementBit(U32* pu32SonarElementSelection, NET_SOURCE_TYPE eNetSourceType) {
  *pu32SonarElementSelection &= ~u32SourceBit(eNetSourceType);
}

BOOLEAN S_TRANSDUCER_bIsDefaultTransducer(void) {
  U32 selected = 0;
  U32 unitDefault = 0;
  if (!H_DATABASE_bFetchU32(FCID("SSTS"), &selected, nullptr, nullptr)) return TRUE;
  if (!H_DATABASE_bFetchU32(FCID("SSTD"), &unitDefault, nullptr, nullptr)) return selected == 10;
  return selected == unitDefault;
}


