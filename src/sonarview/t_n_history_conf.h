// The sonar display's settings: the items of the settings database that the
// sonar history task writes, names and subscribes to, and the task's own
// copies of them.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"

// The history task's copies of the sonar display settings. Read and written
// under resource RES_S_INFO (28); the draw callbacks read them on the view
// task's thread.
struct HISTORY_SETTINGS {
  // 2D image.
  U8 u8FullScreenSensitivity200kHz;  // "SSS2"
  U8 u8PallorbarLevel;               // "SSWF"
  BOOLEAN bSelectTvgView;            // "YTVG"
  S8 s8RelativeGainSetting50kHz;     // "SSS5"
  S8 s8RelativeGainSetting83kHz;     // "SSS8"
  S32 s32SidebeamSensitivity;        // "SSS4"
  // Side (Flankscan), Plumbscan and 360 images.
  U32 u32SideScanSensitivity, u32SideScanContrast, u32SideScanGamma, u32SideScanFilter;
  U32 u32PlumbscanSensitivity, u32PlumbscanContrast, u32PlumbscanGamma, u32PlumbscanFilter;
  U32 u32SweepSensitivity, u32SweepContrast, u32SweepGamma;
  // View-wide picture settings.
  U32 u32RTSWidth;    // "SSRW": width of the real-time strip, 0 none
  U32 u32DepthLines;  // "SSDL"
  U32 u32ZoomLevel;   // "SSZL"
  U32 u32ChartSpeed;  // "SSSP"
  U32 BottomView;     // "SSBV", POST_PROCESS_MODE
  UNIT_TYPE unitsDepth;
  float fMinDepthRangeDifference;  // metres
  BOOLEAN bFishmark;
  BOOLEAN bColorIntensityBar;
  BOOLEAN bBottomLockZoom;
  float fBottomRange;  // metres
  U32 eQuadLayout;     // "SSQL"
  BOOLEAN bTemperatureOverlay;
  BOOLEAN bInitialTemperatureCycle;
  S32 s32ZoomBias;
  U32 u32UnZoomedWidth;
  U32 u32ComboViewSonarWindowHeight;
  U32 u32FishAlarmSize;
  float fCurrentPingDepthMetres;  // "CSPD"
  float fSpeedAlarm;              // "SSAS", internal speed unit
  U32 u32PlumbscanBeamWidth;      // "SDBW": 0 narrow ... 2 wide
  BOOLEAN bTerrainMode, bSweepTerrainMode;
  // Transducers and sources.
  U32 au32TransducerSelect[3];  // [0] 2D ("YST1"), [1] imaging ("YST3"), [2] 360 ("YST4")
  U32 u32LocalTransducer;
  U32 u32SonarElementSelect;  // sources shown
  U32 u32LocalPingMask;       // "ELPM"
  U32 u32NetworkPingMask;     // "ENPM"
  BOOLEAN bSonarEnabled;      // "ISEN"
  U32 u32SystemState;         // "CCST"
  // Side beams shown ("SSWV", 1 left, 2 right, 3 both) and the 2D beam
  // choice ("YSSV": 0, 1, 2 or 4 both).
  U32 u32SideBeamView;
  U32 u32BeamSelect;
};

extern HISTORY_SETTINGS g_sHistorySettings;

// Writes the defaults of the sonar display items (writer priority 14, or 2
// when bForceFactoryDefaults), names them, subscribes the history task's
// mailbox to those it handles, sets g_sHistorySettings, writes the task's
// directory item "TSMG" last and asks for every subscribed item once. Waits
// until "CCST" exists and pauses 2 s while the transducer settles.
void vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults);

// The smallest depth range allowed in a unit (3 m, 10 ft, 2 fathoms), in
// metres; another unit is fatal ("Invalid units").
float T_N_HISTORY_fMinDepthRangeDifference(UNIT_TYPE eUnits);

// A side-beam view ("SSWV", which other units and card scripts write) as
// the display takes it: 1 to 3 as it stands, above 3 both sides (3); 0 is
// not a view and gives u32Previous. Logs a wrong value.
U32 T_N_HISTORY_u32SideBeamViewOf(U32 v, U32 u32Previous);
// A 2D beam choice ("YSSV") as the display takes it: 3 and anything above
// 4 mean both beams (4).
U32 T_N_HISTORY_u32BeamChoiceOf(U32 v);
