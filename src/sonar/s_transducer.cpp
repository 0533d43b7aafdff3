// The transducer database and the transducer selection.
#include "sonar/s_transducer.h"

#include "system/h_database.h"

namespace {

#define S_TRANSDUCER_ALL(s) {s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s}
const char* const Unknown[NUM_LANGUAGES] = S_TRANSDUCER_ALL("Unknown");
const char* const Dual_Beam[NUM_LANGUAGES] = S_TRANSDUCER_ALL("Dual Beam");
const char* const Quad_Beam[NUM_LANGUAGES] = S_TRANSDUCER_ALL("Quad Beam");
const char* const Broadflank[NUM_LANGUAGES] = S_TRANSDUCER_ALL("Broadflank");
const char* const Dual_50_200[NUM_LANGUAGES] = S_TRANSDUCER_ALL("Dual 50/200");
const char* const VD_50_200_262_455_FK[NUM_LANGUAGES] = S_TRANSDUCER_ALL("VD 50/200 kHz + 262/455 kHz FK");
const char* const Three_D[NUM_LANGUAGES] = S_TRANSDUCER_ALL("3D");
const char* const Single_Beam[NUM_LANGUAGES] = S_TRANSDUCER_ALL("Single Beam");
const char* const Dual_50_200D[NUM_LANGUAGES] = S_TRANSDUCER_ALL("Dual 50/200D");
const char* const Compact_Sidescan[NUM_LANGUAGES] = S_TRANSDUCER_ALL("Compact Sidescan");
const char* const Hi_Def_Sidescan[NUM_LANGUAGES] = S_TRANSDUCER_ALL("Hi-Def Sidescan");
const char* const Omnisond_2[NUM_LANGUAGES] = S_TRANSDUCER_ALL("Omnisond 2");
const char* const PB_200_455[NUM_LANGUAGES] = S_TRANSDUCER_ALL("PB 200/455 kHz");
const char* const QXR_4[NUM_LANGUAGES] = S_TRANSDUCER_ALL("QXR 4");
const char* const PB_83_200[NUM_LANGUAGES] = S_TRANSDUCER_ALL("PB 83/200 kHz");
const char* const PB_50_200[NUM_LANGUAGES] = S_TRANSDUCER_ALL("PB 50/200 kHz");
#undef S_TRANSDUCER_ALL

}  // namespace

const TRANSDUCER_SPECIFICS s_sTransducerSpecifics[NUM_TRANSDUCERS] = {
    {0, "", Unknown, 0x0, 0},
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
    {12, "200/83", Unknown, 0x3, 1},
    {13, "200/83", Unknown, 0x3, 1},
    {14, "200/50", Unknown, 0x5, 1},
    {15, "455/200 800/455", PB_200_455, 0x300009, 3},
    {16, "455", QXR_4, 0x1000400, 12},
    {17, "83/200 800/455", PB_83_200, 0x300003, 3},
    {18, "50/200 800/455", PB_50_200, 0x300005, 3},
};

U32 S_TRANSDUCER_u32GetBeamsForTransducer(U8 u8Transducer) {
  return u8Transducer < NUM_TRANSDUCERS ? s_sTransducerSpecifics[u8Transducer].u32BeamsSupported : 0;
}

U32 S_TRANSDUCER_u32GetSonarSources(U8 u8Transducer) {
  return u8Transducer < NUM_TRANSDUCERS ? s_sTransducerSpecifics[u8Transducer].u32SonarSources : 0;
}

BOOLEAN S_TRANSDUCER_bIsDefaultTransducer(void) {
  U32 selected = 0;
  U32 unitDefault = 0;
  if (!H_DATABASE_bFetchU32(FCID("SSTS"), &selected, nullptr, nullptr)) return TRUE;
  if (!H_DATABASE_bFetchU32(FCID("SSTD"), &unitDefault, nullptr, nullptr)) return selected == 10;
  return selected == unitDefault;
}
