// The radar master's state, shared by its modules (the scanner link in
// t_radar_server.cpp, the client service and demonstration playback in
// t_radar_server_clients.cpp). Only the master's task touches it.
#pragma once

#include <cstdio>

#include "radar/u_radar.h"

// Gain or STC by range index.
typedef struct {
  U32 Data[RADAR_NUM_RANGES];
} RADAR_DEFAULT_TABLE;

constexpr U32 RADAR_NO_SWEEP = 0xFFFFFFFFu;

struct MasterState {
  RADAR_STATE eRadarState = RADAR_STATE_NOT_PRESENT;
  U32 u32SystemState = 0;
  BOOLEAN bRadarMaster = TRUE;
  U32 u32RangeIdx = 0;
  float fRangeInNM = 0.125f;
  U32 u32MaxOperationRange = 13;
  U32 u32ModelCode = 0;
  RADAR_DEFAULT_TABLE GainTable = {};
  RADAR_DEFAULT_TABLE STCTable = {};
  U32 u32Gain = 50;
  U32 u32STC = 0;
  U32 u32FTC = 0;
  U32 u32IR = 0;
  U32 u32TriggerDelay = 0;
  U32 u32MainBangSuppression = 0;
  U32 u32HeadingLineAdjustment = 0;
  U32 u32CoarseTune = 0;
  U32 u32FineTune = 0;
  U32 u32SectorStart = 0;
  U32 u32SectorEnd = 0;
  float fParkDegree = 0.0f;
  U32 u32ParkPosition = 0;
  U32 u32TimedTransmissionOn = 30;
  U32 u32TimedTransmissionPause = 30;
  BOOLEAN bSectorStartSet = FALSE;
  BOOLEAN bSectorEndSet = FALSE;
  BOOLEAN bTransmissionOn = FALSE;
  BOOLEAN bTimedTransmissionOn = FALSE;
  U32 u32RadarLastResponse = 0;
  U32 u32AutoTuneStartTime = 0;
  U32 u32CurrentView = 0;
  BOOLEAN bSimulateRadarData = FALSE;
  U32 u32RadarMulticastIpAddress = 0;
  BOOLEAN bRegistered = FALSE;
  BOOLEAN bFirstTime = TRUE;
  U32 u32LastSweep = RADAR_NO_SWEEP;
  U8 u8LastImageErrors = 0;
  char cLastErrorLetter = 0;
  // The scanner's address once pinned (network order), 0 before.
  U32 u32ScannerAddress = 0;
  // The registered clients (a network destination list), none before the
  // first network set-up; the playback file of the demonstration.
  void* pNetworkDestinations = nullptr;
  FILE* pRadarPlaybackFile = nullptr;
  // Datagrams dropped (another sender, a reply cut short, a packet that
  // does not fit): the first and every 1000th logged.
  U32 u32Dropped = 0;
};


extern MasterState s_RadarMaster;
