// NMEA 0183 output on the external port (UART channel 3): the sentences
// the unit sends while "NMEA 0183 Output" is on.
#pragma once

#include "kernel/l_types.h"

// Everything one output pass sends, gathered afresh on every pass.
typedef struct {
  BOOLEAN bNMEAOutEnabled;  // "SNOE"
  BOOLEAN bGPSOutEnabled;   // "SNGE" and "SNOE"
  BOOLEAN bGPSValid;
  char sPosition[28];  // "ddmm.mmmm,N,dddmm.mmmm,E," or ","
  char sTime[8];       // "hhmmss," (UTC) or ","
  char sDate[8];       // "ddmmyy," (UTC) or ","
  U32 nFixIndicator;   // "IPFI"
  float fHeading;      // "IHDG", course over ground, degrees true
  float fMagneticVariation;  // "IMGV", degrees, east positive
  float fSpeed;              // "ISPD", m/s
  S32 nLocalTimeZone;        // minutes: "SLTZ", plus 60 in daylight saving time
  BOOLEAN bNavOutEnabled;    // "SNNE" and a navigation in progress
  BOOLEAN bNavValid;
  BOOLEAN bACE;  // "IACE", arrival circle entered
  BOOLEAN bPPD;  // "IPPD", perpendicular passed
  char sOrigName[12];
  char sDestName[12];
  char sDestPosition[28];
  float fTRK;  // "TRKQ", desired track, degrees true
  float fBRG;  // "IBRG", degrees true
  float fXTE;  // "IXTE", metres; negative steers right
  float fDTG;  // "IDTG", metres
  float fDCV;  // "IDCV", m/s
  BOOLEAN bDepthValid;
  float fDepth;        // "IDEP", metres
  float fDepthOffset;  // "YDPO", metres
  BOOLEAN bTempValid;
  float fTemp;                   // "ITMP", degrees C
  float fHeadingTrue;            // "IHDC"
  float fMagneticSensorHeading;  // "IHDM"
} NMEA_OUT_DATA;

// One output pass: DPT, HDG, HDT, then the step of the four-step cycle.
void T_NMEA_vHandleTransmit(void);
void T_NMEA_vFetchData(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitDPT(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitHDG(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitHDT(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitAPB(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitBWR(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitGLL(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitVTG(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitMTW(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitRMC(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitGGA(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitZDA(const NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitRMB(const NMEA_OUT_DATA* pData);
// A waypoint name made safe for a sentence field: the characters that
// frame or split a sentence ("$", "!", "*", ",", "\", "^", "~") and
// anything outside printable ASCII become blanks.
void T_NMEA_vCleanFieldText(char* s);
// The cycle step (0..3) of the next pass; tests start it where they need.
int T_NMEA_nOutputStep(void);
void T_NMEA_vSetOutputStep(int nStep);
// The deviation and its direction letter a compass last reported
// (0 and 'E' before any).
void T_NMEA_vGetMagDeviation(float* pfDeviation, char* pcDirection);
