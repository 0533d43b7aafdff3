// The radar view's state, shared by its modules: the task, its keys and
// messages (t_radar.cpp) and the set-up of views, defaults and menus
// (t_radar_setup.cpp). The radar task writes it; the view task's drawing
// and the predicates only read single words of it.
#pragma once

#include "graphics/u_view.h"
#include "kernel/l_timer.h"
#include "radar/t_radar_data.h"
#include "radar/u_radar.h"
#include "ui/u_menu.h"

// The status messages of the radar, shown one at a time in a dialog.
enum RADAR_DISPLAY_MSG : U32 {
  RADAR_MANUAL_TUNE_MSG = 0,
  RADAR_AUTO_TUNE_MSG = 1,
  RADAR_IS_TUNING_MSG = 2,
  RADAR_READY_MSG = 3,
  RADAR_NOT_ALLOWED_MSG = 4,
  RADAR_TUNE_FAIL = 5,
  RADAR_TRIGGER_DELAY = 6,
  RADAR_RESTART_TRANSMISSION = 7,
};
constexpr U32 RADAR_NUM_DISPLAY_MSGS = 8;

enum SECTOR_BLANKING_STATE : U32 {
  SECTOR_BLANKING_STATE_NONE = 0,
  SECTOR_BLANKING_STATE_BEGIN = 1,
  SECTOR_BLANKING_STATE_END = 2,
  SECTOR_BLANKING_STATE_EXIST = 3,
};

enum RADAR_ORIENTATION : U32 { RADAR_COURSEUP = 0, RADAR_HEADUP = 1, RADAR_NORTHUP = 2 };

// An EBL or VRM not placed.
constexpr float RADAR_MARKER_NOT_PLACED = 999.0f;
// The writer priority of the radar view's own writes.
constexpr U32 RADAR_PRIO = 2;

struct RadarViewState {
  RADAR_STATE eRadarState = RADAR_STATE_NOT_PRESENT;
  // The text of the status message shown (the current language's), or none;
  // and which message it is.
  const char* psRadarMsgShowing = nullptr;
  U32 u32MsgShowing = RADAR_NUM_DISPLAY_MSGS;
  TIMER_INFO* pUpdateTimer = nullptr;
  TIMER_INFO* pStandbyMessageTimer = nullptr;
  TIMER_INFO* pSimMessageTimer = nullptr;
  BOOLEAN bDisplaySimMessage = FALSE;
  BOOLEAN bDisplayStandbyMessage = FALSE;
  U32 u32SimTicks = 0;
  U32 u32StandbyTicks = 0;
  BOOLEAN bRadarTriggerDelayMsg = FALSE;
  BOOLEAN bRadarRestartTransmissionMsg = FALSE;
  BOOLEAN bAutoTuneFailMsg = FALSE;
  U32 u32AutoTune = 0;
  BOOLEAN bRemoteStartedAutoTune = FALSE;
  U32 u32ManualTune = 0;
  // Blank sector, in 1/1024 turn (1024 the same as 0).
  BOOLEAN bSectorBlankingInProgress = FALSE;
  SECTOR_BLANKING_STATE eSectorBlankingState = SECTOR_BLANKING_STATE_NONE;
  U32 u32SectorBlankingStart = 0;
  U32 u32SectorBlankingEnd = 0;
  U32 u32SavedSectorBlankingStart = 0;
  U32 u32SavedSectorBlankingEnd = 0;
  S8 s8SectorFillDirection = 0;
  S32 s32SectorDelta = 0;
  // Heading line, 1/1024 turn.
  BOOLEAN bHeadingLineAdjustmentInProgress = FALSE;
  U32 u32HeadingLineAdjustment = 0;
  U32 u32SavedHeadingLineAdjustment = 0;
  // EBL (degrees) and VRM (nautical miles) of the two pairs.
  BOOLEAN bEblVrmInProgress = FALSE;
  U8 u8EblVrm = 0;
  float fEbl[2] = {RADAR_MARKER_NOT_PLACED, RADAR_MARKER_NOT_PLACED};
  float fVrm[2] = {RADAR_MARKER_NOT_PLACED, RADAR_MARKER_NOT_PLACED};
  float fSavedEbl = RADAR_MARKER_NOT_PLACED;
  float fSavedVrm = RADAR_MARKER_NOT_PLACED;
  // Scanner and range.
  U32 u32ModelCode = 0;
  U32 u32RangeIdx = 0;
  U8 u8NumberOfRangeRings = 0;
  float fRadarRangeInNM = 0.125f;
  float fRadarRangeInterval = 0.0f;
  float fPixelsPerMM = 0.0f;
  // Display options.
  U32 eRadarColorPalette = 1;
  U32 eRadarOrientation = RADAR_HEADUP;
  BOOLEAN bAisOverlayOn = TRUE;
  BOOLEAN bRangeRingOverlayOn = TRUE;
  BOOLEAN bBearingScaleOn = TRUE;
  BOOLEAN bNavigationOverlayOn = FALSE;
  S32 eCurrentView = UNKNOWN_VIEW;
  BOOLEAN bIsAisMenuSetup = FALSE;
  BOOLEAN bInstallationMenuSetup = FALSE;
  BOOLEAN bKeysRegistered = FALSE;
  U32 u32SystemState = 0;
  BOOLEAN bPOS_mode = FALSE;
  BOOLEAN bViewSetup = FALSE;
  BOOLEAN bUnitFound = FALSE;
};

extern RadarViewState s_RadarView;
// The view's copy of the radar picture (written under resource 90).
extern RADAR_IMAGE_DATA_STRUCT s_RadarImageData;

// The two radar views and their windows.
struct RadarViewWindow {
  LAYER_ID eView;
  SPLIT_WINDOW_TYPE eSplit;
};
constexpr RadarViewWindow s_aRadarViews[2] = {{RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                              {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}};

// The ring count, pixels per metre and ring interval of the range index in
// "SRRI" (an index past the table is logged and left alone).
void T_RADAR_vTakeRangeIndex(U32 u32Index);
