// The 360 picture of the rotating imaging unit: a polar store of finished
// colours, one row per motor step (1600 per turn, step 0 straight up,
// clockwise), element i the colour i pixels from the centre of the circle;
// the placement of every ping of beams 2 and 3 into it (heading offset,
// lost steps, interpolation), the rebuild from the raw 360 store, its
// drawing (pixel map, rings, sweep line, readings) and the sweep modes.
//
// The processing task places pings; the view task draws; the history task
// changes modes. Resource RES_MSS (98) guards the raw store and the pixel
// map, RES_S_INFO (28) the geometry. The colour store has no lock: a drawing
// may show a row being rewritten.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/g_icon.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "sonarview/s_grayscale.h"

constexpr U32 PPI_STEPS = 1600;          // motor steps per turn
constexpr U32 PPI_ROW_SAMPLES = 976;     // colours per store row
constexpr U32 PPI_INTERPOLATED_ROWS = 16;
constexpr double PPI_STEPS_PER_DEGREE = 4.45;

enum SWEEP_STATUS : U32 {
  SWEEP_NO_PINGING = 0,
  FULL_SWEEP = 1,
  SIDE_SWEEP = 2,
  SWEEP_IN_AREA = 3,
  SWEEP_STATUS_NUM_ITEMS = 4
};

enum SWEEPING_SETTING_STATUS : U32 {
  SWEEP_SETTING_OFF = 0,
  QUICK_SWEEP_SETTING = 1,
  QUICK_SWEEP_ON = 2,
  ISOLATE_SWEEP_SETTING = 3,
  ISOLATE_SWEEP_ON = 4,
  QUICK_SWEEP_IN_ISOLATE_SETTING = 5,
  QUICK_SWEEP_IN_ISOLATE_ON = 6,
  SWEEP_NUM_ITEMS = 7
};

typedef struct {
  SWEEP_STATUS SweepStatus;             // what the unit is asked to do ("YSPL")
  BOOLEAN bMSSEnabled;
  U8 u8CurrentTransducer;
  U32 u8LocalTransducer;
  BOOLEAN bSweep_Navigation;
  SWEEPING_SETTING_STATUS SweepingSetting;  // the active sweep mode ("YASS")
  S32 bIsLastSweepFull;
  S32 s32SweepStart;                    // the area runs from start - range to start; -1 none
  S32 s32SweepRange;                    // steps; -1 none
  S32 s32QuickSweepRangeInIsolate;
  S32 s32SweepDisplayStart;             // quick sweep shown inside an isolated area; -1600 none
  S32 s32SweepDisplayRange;
  S32 s32SweepStartSaved;               // the isolated area kept for the next isolation
  S32 s32SweepRangeSaved;
  BOOLEAN bPassedZero;
  BOOLEAN bMSSDeployed;
  U32 u32PPISectorStepFactor;
  S32 s32PPISector;
  U32 u32PPIViewOffset;
  U32 u32PPIViewOffsetSaved;
  BOOLEAN bLastSonarIsSweepingView;
} MSS_STATUS_DESCRIPTOR;

typedef struct {
  PIXEL CenterX, CenterY;               // centre of the circle (y up from the bottom row)
  PIXEL IsolateCenterX, IsolateCenterY; // centre as last fitted to an isolated area
  U16 u32CenterRadius;                  // empty hole at the centre (2)
  U16 u32Width;                         // radius of the picture outside the hole
  U16 u32MaxSamples;                    // u32Width + 11, at most PPI_ROW_SAMPLES
  POINT s32CursorOffset;                // the user's shift of the centre
  POINT s32IsolateCursorOffset;         // the shift as last fitted to an isolated area
  S32 u8ZoomLevel;                      // zoom for which u32Width was computed
  BOOLEAN bRotated90;
  const ICON* pIcon;                    // the boat (null: drawn as a hull)
} PPI_DISPLAY_DESCRIPTOR;

// ---- The picture store and its state ------------------------------------------------

extern COLOR s_aPPIColorData[PPI_STEPS][PPI_ROW_SAMPLES];
extern float s_fMssDepth[PPI_STEPS];      // bottom depth (m) when each step was written
extern U32 s_nNumberOfPPISectors;         // steps per turn (1600)
extern U32 s_u32PPISectorStepFactor;      // steps per ping ("SSPS")
extern S32 s_s32PPISector;                // the step of the sweep line
extern BOOLEAN s_bClockwise;              // direction of the previous ping
extern BOOLEAN s_bMSSSweepLineHide;       // the last ping fell outside the sweep area
extern BOOLEAN s_bPPIDisplayReset;        // rebuild before the next drawing
extern BOOLEAN s_bSweepTerrainMode;       // rows start at the bottom ("SMTM")
extern U32 s_u32SweepScanFilter;          // sharpen filter of the picture ("SMSL")
extern GRAYSCALE_TABLE SweepscanGrayScaleTable;
extern BOOLEAN s_bClearMSSBuffer;         // empty the raw store at the next drawing
// Frozen view: while the picture is zoomed and the cursor active.
extern BOOLEAN s_bMSSDataLocked;
extern BOOLEAN s_bLockedPosValid;
extern float s_fLockedHeading;
extern POINT s_ptLockedPosition;          // x "ILON", y "ILAT"
extern float s_fLockedLat, s_fLockedLon;

extern MSS_STATUS_DESCRIPTOR s_MSSObject;
extern PPI_DISPLAY_DESCRIPTOR s_PPIDisplayDescriptor;
// The accessory's state as the history task keeps it.
extern BOOLEAN s_bMSSDeployed;
extern BOOLEAN s_bMSSConnected;
extern BOOLEAN s_bMSSRetracting;          // a retract was asked for and is under way
extern S32 s_bIsLastSweepFull;
extern BOOLEAN s_bQuickSweepLeftEdgeSet;
extern S32 s_s32QuickSweepLeftEdge;
extern U32 s_u32PPIViewOffset, s_u32PPIViewOffsetSaved;   // "SSPO": 1 centred, 2 front, 3 rear, 4 left, 5 right
extern BOOLEAN s_bLastSonarIsSweepingView;
extern U32 s_u32360HeadingOffsetEnabled;  // the heading offset is being adjusted ("MHLE")
extern S32 s_s32HeadingOffsetDegrees;
extern U32 s_bPodIsBowMounted;            // 1 bow-mounted
extern BOOLEAN s_bNavInMSS;               // chart overlay ("SNIM")

// A ping of beam 2 or 3 taken at motor step s32CurrentPosition (normalised
// into 0..1599), covering u32TargetFactor steps, turning clockwise or not:
// its rows of the store are written (processing task's thread).
void T_N_HISTORY_vProcessPPISonar(S32 s32CurrentPosition, U8 Beam, U32 u32TargetFactor, BOOLEAN bClockwise);
// Rebuilds every row of the store from the raw 360 store (deployed and
// connected only).
void T_N_HISTORY_vRecalculateMSSData(void);
// Whether a step lies in the live part of the turn for the sweep setting.
BOOLEAN bIsSectorInSweepArea(S32 S32CurrentPos, BOOLEAN bClockwise, U32 u32TargetFactor);
// The row a corrected position p (0..1599) of a beam lands on.
U32 T_N_HISTORY_u32PPIRow(S32 p, U8 Beam);
// The motor step corrected by the heading offset in degrees.
S32 T_N_HISTORY_s32CorrectedPosition(S32 s32Position, S32 s32HeadingOffsetDegrees);
// Start state of the placement, the sector test and the store (start-up and tests).
void T_N_HISTORY_vResetPPIStore(void);

// ---- Drawing -----------------------------------------------------------------------

// Layer callback of the views 56 to 59.
void T_N_HISTORY_vDrawPPIDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Copies the pixel map into the window: live steps (not when bBackground),
// dimmed steps blended with white, blank steps plain.
void vDrawPPIPixels(const BITMAP* pDest, WINDOW_SPECIFICATION_POINTER psWindowSpec, BOOLEAN bBackground);
void T_N_HISTORY_vDrawPPISweepLine(BITMAP* pBitmap, S32 SweepPosition, COLOR LineColor);
void T_N_HISTORY_vDrawSweepInfoBox(BITMAP* pBitmap, WINDOW_LOCATION* pWindowLocation);
void T_N_HISTORY_vUpdateMSSCurosrWaypoint(POINT ptCursor);
BOOLEAN T_N_HISTORY_bIsSweepingView(LAYER_ID eView);
// The pixel map's entry of a screen pixel: the colour it shows (null
// outside the circle) and the shading class of its step (0 live, 1 dimmed,
// 2 blank); also for tests.
const COLOR* T_N_HISTORY_pPPIPixelColor(PIXEL x, PIXEL y);
U8 T_N_HISTORY_u8PPIPixelShading(PIXEL x, PIXEL y);
// Builds the pixel map for a centre and width over the clip of pBitmap.
void T_N_HISTORY_vBuildPPIPixelMap(const BITMAP* pBitmap, PIXEL CenterX, PIXEL CenterY, U32 u32Width);
// The isolated-area fit for a window W x H at zoom z: width and offset.
void T_N_HISTORY_vFitIsolatedArea(S32 s32Start, S32 s32Range, U32 W, U32 H, S32 z, U32* pu32Width, POINT* pOffset);
// The range box's texts for a range in metres and a depth unit ("YUDP").
void T_N_HISTORY_vPPIRangeTexts(float fRangeMetres, U32 u32Units, char* pRange, U32 u32RangeSize, char* pRing,
                                U32 u32RingSize);
// Forgets the geometry (next drawing rebuilds the pixel map) and the zoom.
void T_N_HISTORY_vResetPPIDisplay(void);

// ---- Sweep control (history task) -----------------------------------------------------

void T_N_HISTORY_vHandleSweepingStatus(LAYER_ID eView);
// One of the eight imaging views (side-looking and Plumbscan, alone or split).
BOOLEAN T_N_HISTORY_bIsImagingView(LAYER_ID eView);
void T_N_HISTORY_vSetSweepingSetting(SWEEPING_SETTING_STATUS SweepingSetting);
void T_N_HISTORY_vSetIsolateSweepArea(void);
void T_N_HISTORY_vCreateIsolateSweepArea(void);
void T_N_HISTORY_vClearIsolateSweepArea(void);
void T_N_HISTORY_vResumeFullSweep(void);
void T_N_HISTORY_vSetHeadingOffsetStartArea(void);
// The title of the "Resume Full Sweep" entries (menu entries are found by
// their title's table).
extern const char* const Resume_Full_Sweep[NUM_LANGUAGES];
void T_N_HISTORY_vFindHome(void);
void T_N_HISTORY_vSetSweepSpeed(void);
void T_N_HISTORY_vCreateFkSweepDialog(void);
// The "YASS" value of a setting (a quick sweep inside an isolated area with
// a left edge carries the edge).
S32 T_N_HISTORY_s32SweepSettingItem(SWEEPING_SETTING_STATUS SweepingSetting);
