// The NMEA 2000 GPS adaptor: the chosen NMEA 2000 GPS's values go to the
// NMEA task as messages (written there like a serial GPS), its satellites
// are kept for the GSA and GSV texts; and the gauge range table.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"

constexpr U32 NMEA2K_SATELLITES = 64;
constexpr U32 NMEA2K_SAT_TEXT = 100;
constexpr U32 NMEA2K_SAT_PERIOD_MS = 1500;
constexpr U32 NMEA2K_SAT_STALE_MS = 5000;

// bToGui TRUE: the value is for the instrument GUI (nothing to do here);
// otherwise a value of the chosen GPS for the NMEA task.
void U_NMEA_Adaptor_vDataAdapt(BOOLEAN bToGui, U32 u32DataId, FOURCHARID fcidTarget, const void* pValue);
BOOLEAN U_NMEA_Adaptor_bNMEA2kGPSSelected(void);
// The NMEA 2000 GPS is not in use (its network source went away).
void U_NMEA_Adaptor_vRegisterToNMEA2kView(U32 u32Device, U32 u32SourceKind);
// The NMEA 2000 GPS is in use again; the GNSS satellites are forgotten.
void U_NMEA_Adaptor_vUnregisterToNMEA2kView(U32 u32Device);
// GSA into ppText[0], GSV 1 to 5 into ppText[1..5] (each NMEA2K_SAT_TEXT
// bytes; a null buffer is skipped); FALSE within 1,500 ms of the last
// composition or with no satellite in view.
BOOLEAN U_NMEA_Adaptor_bFetchSatellites(char* ppText[6]);
// The default gauge range of a data id in a unit; FALSE when the table has
// no row for them.
BOOLEAN bGetRange(U32 u32DataId, U32 u32Unit, S32* ps32Min, S32* ps32Max);
// Forgets the satellites and the composition time (tests).
void U_NMEA_Adaptor_vReset(void);
