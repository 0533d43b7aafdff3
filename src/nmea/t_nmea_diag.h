// The GPS diagnostic view (layer 153) and the small GPS status queries
// other subsystems and the factory test make of the NMEA task.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"

constexpr int DIAG_MAX_SATS = 20;

// One satellite of the sky chart.
typedef struct {
  U8 nSatNum;
  U8 nElevation;  // degrees
  U16 nAzimuth;   // degrees
  U8 nSNR;        // dB-Hz
  BOOLEAN bUsed;  // used in the fix
  U16 nAngle;     // where its label sits on the label circle, degrees
} SAT_INFO;

// The satellites of the 20 satellite items, in azimuth order (an item
// repeating a number replaces its entry); returns how many.
int T_NMEA_nReadSatellites(SAT_INFO* aSatInfo);
// The label angles of n satellites in azimuth order: evenly spread from
// north, then (five or more) pulled towards their satellites as far as the
// label spacing allows.
void T_NMEA_vPlaceLabels(SAT_INFO* aSatInfo, int n);
// The label spacing tables.
U16 T_NMEA_u16UpperLimit(int nAngle);
U16 T_NMEA_u16LowerLimit(int nAngle);
// The distance from the chart's centre, in pixels, of an elevation
// (degrees): 90 at the horizon, 0 overhead; the satellites and the
// elevation rings both stand on it.
S32 T_NMEA_nSkyRadius(int nElevation);
// Where a satellite and its label are drawn around the chart's centre.
POINT T_NMEA_ptSatellite(POINT centre, int nElevation, int nAzimuth);
POINT T_NMEA_ptLabel(POINT centre, int nAngle);
// Free and total size of a card, the unit chosen by the total.
void T_NMEA_vFormatMMCCardInfo(U32 u32AvailKB, U32 u32TotalKB, char* sTemp);
// The card-type text of a card type (0..6); "SD Card" outside.
LANG_TEXT T_NMEA_pCardTypeText(U32 u32Type);
// The name of the GPS source in "CGPS".
LANG_TEXT T_NMEA_pGetGPSSourceText(void);
// The view's draw function (layer 153).
void T_NMEA_vDrawDiagnosticView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_NMEA_vDrawSkyChart(BITMAP* pBitmap, S32 nCenterX, S32 nCenterY, U32 nLang);

// ---- Queries (other tasks; single fields read without a lock) ------------------
U32 T_NMEA_u32GetInternalIPFI(void);
U32 T_NMEA_u32GetExternalIPFI(void);
U32 T_NMEA_u32GetGPSType(BOOLEAN bExternal);
int T_NMEA_u32GetExternalDataTimeout(void);
// The factory test's value for a satellite: the mean of its last ten C/N0
// readings, or 998 (no byte yet), 997 (no sentence yet), 996 (no
// satellite), else 1000 + 100 x satellites + the last one's number.
U32 T_NMEA_u32GetAvgCnoValues(U32 satNum);
// Entry nIndex of the factory test's table (tests).
void T_NMEA_vSetSatelliteTestDataForTest(int nIndex, U8 u8SatNum, const U8* pau8Cno);
// The two u-blox answers (which 1: OTP, else LLC); 412 bytes of room.
void T_NMEA_vGetEfuseData(char* pBuffer, U32 which);
