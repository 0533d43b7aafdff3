// The sonar menus: the menu controls of each transducer and sonar source.
// Each function registers its controls with the menu task when called with
// TRUE and removes them with FALSE; the event rows of the transducer views
// (sonar/s_transducer.h) call them for the transducer in use.
#pragma once

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"

// A view and one of its panes.
typedef struct {
  LAYER_ID eView;
  SPLIT_WINDOW_TYPE eSplit;
} VIEW_AND_SPLIT;

// The panes that show the 2D picture, the Flankscan (side) picture and the
// Plumbscan (down imaging) picture.
constexpr U32 NUM_2D_PANES = 12;
constexpr U32 NUM_SIDE_PANES = 5;
constexpr U32 NUM_PLUMBSCAN_PANES = 5;
extern const VIEW_AND_SPLIT All2DViews[NUM_2D_PANES];
extern const VIEW_AND_SPLIT AllSideViews[NUM_SIDE_PANES];
extern const VIEW_AND_SPLIT AllPlumbscanViews[NUM_PLUMBSCAN_PANES];

// The "Sonar" main-menu tab (one table wherever it is used: tabs are known by
// the address of their title).
extern const char* const Sonar_Tab[NUM_LANGUAGES];

void vMenuQuadLayout(BOOLEAN bEnable);
void vMenuBottomLockZoom(BOOLEAN bEnable);
void vMenuPlumbscanBeamWidth(BOOLEAN bEnable);
void vMenuNoiseFilter(BOOLEAN bEnable);
void vMenuNoiseFilterOM2(BOOLEAN bEnable);
void vMenuColorIntensityBar(BOOLEAN bEnable);
void vMenu2DSonarColors(BOOLEAN bEnable);
void vMenuZoomWidthWindow(BOOLEAN bEnable);
void vMenuDepthOffset(BOOLEAN bEnable);
void vMenuRTSWindow(BOOLEAN bEnable);
void vMenuSurfaceClutter(BOOLEAN bEnable);
void vMenuBottomView(BOOLEAN bEnable);
void vMenuFishmark(BOOLEAN bEnable);
void vMenuFishSensitivity(BOOLEAN bEnable);
void vMenuDepthAlarm(BOOLEAN bEnable);
void vMenuFishAlarm(BOOLEAN bEnable);
void vMenuTemperatureOverlay(BOOLEAN bEnable);
void vMenuWaterType(BOOLEAN bEnable);
void vMenuDepthLines(BOOLEAN bEnable);
void vDigitalDepthSelectMenu(BOOLEAN bEnable);
void vMenuChartSpeed(BOOLEAN bEnable);
void vMenuSensitivity(BOOLEAN bEnable);
void vMenu455kHzSensitivity(BOOLEAN bEnable);
void vMenu83kHzSensitivity(BOOLEAN bEnable);
void vMenu50kHzSensitivity(BOOLEAN bEnable);
void vMenuBeam83kHzSelect(BOOLEAN bEnable);
void vMenuBeam50kHzSelect(BOOLEAN bEnable);
void vMenuBeam200kHzSelect(BOOLEAN bEnable);
void vMenuSideView(BOOLEAN bEnable);
void vMenuSideScanRange(BOOLEAN bEnable);
void vMenuSideScanGrayscaleAdjustAllSideViews(BOOLEAN bEnable);
void vMenuUpperRange3280ft(BOOLEAN bEnable);
void vMenuUpperRange1500ft(BOOLEAN bEnable);
void vMenuUpperRange240ft(BOOLEAN bEnable);
void vMenuLowerRange3280ft(BOOLEAN bEnable);
void vMenuLowerRange1500ft(BOOLEAN bEnable);
void vMenuLowerRange1000ft(BOOLEAN bEnable);
void vMenuLowerRange240ft(BOOLEAN bEnable);
// Write the low-frequency beam's frequency ("CSFL", kHz) with TRUE.
void vSetLFBeam83kHz(BOOLEAN bEnable);
void vSetLFBeam50kHz(BOOLEAN bEnable);
// Super-user menus ("SMSU").
void vMenuLFFrequency(BOOLEAN bEnable);
void vMenu200kHzFrequency(BOOLEAN bEnable);
void vMenuSuperUserExtras(BOOLEAN bEnable);
// Imaging settings of a transducer: colours, and for the super user the
// "Side View" tab with the imaging frequencies.
void vMenuSideScanSettingsAll(BOOLEAN bEnable, U32 u32Transducer);
void vMenuSideScanSettingsNormal(BOOLEAN bEnable);
void vMenuSideScanSettingsCompact(BOOLEAN bEnable);
void vMenuSideScanSettingsHiDef(BOOLEAN bEnable);
void vMenuPBSettings(BOOLEAN bEnable);
// "Imaging Frequency" for an imaging transducer id (removed for the others).
void vMenuSideScanFrequency(U32 u32TransducerAdv);
// "Jigging Mode" in the 2D panes while a 2D transducer with an imaging
// element (2, 9, 10) and a Flankscan transducer are both in use.
void vMenuJigging(U32 u32Transducer2D, U32 u32TransducerSI);
// Registers "Digital Depth Source" when the depth source is 0.
void S_TRANSDUCER_vCrossCheckDigitalDepthSource(U32 DIPingsSource);

// The range the lower-range menus allow, metres (the transducer's maximum
// depth range).
void S_TRANSDUCER_vSetMaximumDepthRangeMetres(float fMetres);
