// The lake chart adaptor: the single open instance of the lake chart
// library, the 63 card folders where lake chart sets may lie, the render
// of a lake chart image, the lake list, object texts and point-of-sale mode.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"
#include "lakechart/cl_chart.h"

// Switches the lake-chart demonstration mode ("IPCG", read by the chart task)
// on or off. It is on only while the unit is in the point-of-sale state
// ("CCST" 6); in any other state, or when the state cannot be read, the
// mode is written FALSE.
void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bPOSMode);
// TRUE in the point-of-sale state with "IPCG" valid and TRUE.
BOOLEAN U_CHART_GENERIC_bIsPOSMode(void);

// The lake chart folders of a card (row index of the folder table).
enum DEPTHWEAVE_PATH_TYPE : U32 {
  DEPTHWEAVE_BASE = 0,
  DEPTHWEAVE_SAT = 1,
  DEPTHWEAVE_RQ = 2,
  DEPTHWEAVE_RQ1 = 3,
  DEPTHWEAVE_RQ2 = 4,
  DEPTHWEAVE_RQ3 = 5,
  DEPTHWEAVE_FK = 6,
  DEPTHWEAVE_SAT_LAND = 37,
  DEPTHWEAVE_SAT_CONTOUR = 38,
  DEPTHWEAVE_FOLDER_COUNT = 63,
};

enum U_CHART_GENERIC_CHART_SOURCE_MODE : S32 { CSM_NORMAL = 0, CSM_TARNWRIGHT = 1, CSM_CMAP = 2, CSM_TEST = 3 };

// Whether the folder of the slot (0 or 1) holds a lake chart set.
BOOLEAN U_CHART_GENERIC_bIsChartCardValid(U32 u32Slot, DEPTHWEAVE_PATH_TYPE eFolder);
// The lake card's name of a slot (at most 10 characters; empty without a
// base set); null for a slot above 1.
const char* U_CHART_GENERIC_pcChartCardName(U32 u32Slot);
// Opens the instance on the slot's folder for images of width x height;
// a set that does not fit the chart arena or the library is not opened.
void U_CHART_GENERIC_vChartCardOpen(U32 u32Slot, DEPTHWEAVE_PATH_TYPE eFolder, U32 u32Width, U32 u32Height);
void U_CHART_GENERIC_vChartCardClose(void);
// TRUE while a chart instance is open.
BOOLEAN U_CHART_GENERIC_bIsChartCardOpen(void);
// Points the open instance at another folder of the slot (resource 104).
// A folder the library cannot open leaves the adaptor closed.
void U_CHART_GENERIC_vChartCardOpen_TarnwrightDualMMCPath(U32 u32Slot, DEPTHWEAVE_PATH_TYPE eFolder, U32 u32Width,
                                                          U32 u32Height);
struct tag_NAV_VIEW_INFO;
// Renders the lake chart of the view into its bitmap: 0x80000000 or 0x8100.
U32 U_CHART_GENERIC_vRenderChart(struct tag_NAV_VIEW_INFO* pNVI);
// The library's abort callback: the chart task wants the render abandoned.
int U_CHART_GENERIC_bAbortCallBack_Tarnwright(ClInstanceHandle h, int nUserArg);
// The lake chart's scale adjustment of a view (null: the one last given);
// 1.0 without an instance.
double U_CHART_GENERIC_fScaleAdjustment(const struct tag_NAV_VIEW_INFO* pNVI);
// Scans the slot's folders: the number with a chart set, 0 when only one.
U32 U_CHART_GENERIC_vScanDepthweaveFolders(U32 u32Slot);
// Whether the scanned folder list of the slot, of that many folders, holds
// the folder; FALSE for folders 37 and 38.
BOOLEAN U_CHART_GENERIC_bIsFolderOnCard(U32 u32TotalFolders, U32 u32Slot, U32 u32Folder);
// A path text (slot digit and folder id) into slot and folder.
void U_CHART_GENERIC_vGetDeviceAndFolderPath(const char* pcPath, U32* pu32Slot, U32* pu32Folder);
// The folder's id (at most 2 characters and the terminator).
void U_CHART_GENERIC_vGetFolderPathID(U32 u32Folder, char* pcOut);
// The open folder's path text (8 bytes).
void U_CHART_GENERIC_vGetCurrentPathName(char* pcOut);

S32 U_CHART_GENERIC_nLakeListGetNumberOfRecords(void);
BOOLEAN U_CHART_GENERIC_bLakeListIsRecordValid(S32 n);
const char* U_CHART_GENERIC_pcLakeListGetName(S32 n);
BOOLEAN U_CHART_GENERIC_bLakeListIsHiDef(S32 n);
double U_CHART_GENERIC_fLakeListGetLatitude(S32 n);
double U_CHART_GENERIC_fLakeListGetLongitude(S32 n);
const char* U_CHART_GENERIC_pcLakeListGetHiDefCode(void);
// "<county> County" / "<type>, <acres> Acres" in the current language.
const char* U_CHART_GENERIC_pcLakeListGetInfo1(S32 n);
const char* U_CHART_GENERIC_pcLakeListGetInfo2(S32 n);
// The zoom level that shows the lake (8 to 31).
S32 U_CHART_GENERIC_fLakeListGetChartScale(S32 n);

// Object texts at a position, one line per call; null at the end.
BOOLEAN U_CHART_GENERIC_bEnumChartInfoBegin(double dLat, double dLon);
const char* U_CHART_GENERIC_pcEnumChartInfoNext(void);
const char* U_CHART_GENERIC_pcEnumChartInfoEnd(void);

struct tag_TARQ_CONTOUR;
// Starts a contour at the position on the open lake chart (at most
// nMaxPoints track points dSpacing metres apart): its depth text (32
// bytes) and depth, and per direction its azimuth, deeper side and the
// side the position lies on; null without a lake chart or a contour there.
struct tag_TARQ_CONTOUR* U_CHART_GENERIC_vTARQPilotInit(double dLat, double dLon, S32 nMaxPoints, double dSpacing,
                                                        char* pcPick, S32* pnDepth, S32 anAzimuth[2],
                                                        S32 anDeeper[2], S32 anUserPicked[2]);

// The library's 8-bit picture (the bitmap's width x height indices, its
// first row the top of the picture) into the bitmap as RGB565 through the
// palette.
void U_CHART_GENERIC_vPaletteToView(const ClPalette* pPalette, const U8* pu8Indices, BITMAP* pBitmap);

// For the tests: the arena bytes the last open took, and the render request
// the last render handed to the library (safety depth, its flag, depth
// colours and contour lines).
U32 U_CHART_GENERIC_u32LastOpenBytes(void);
struct LAKE_RENDER_SEEN {
  int iSafetyDepth, bShowSafetyDepths, iWantDepthColors, iWantContourLines, iLakeLevelOffset;
};
LAKE_RENDER_SEEN U_CHART_GENERIC_sLastRender(void);
