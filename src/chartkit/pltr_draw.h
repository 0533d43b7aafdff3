// The layer presentation driver: the window a render draws into, the
// drawing settings of one render, and pltr_DrawLayer, which draws the next
// switched-on layer of a map per call.
//
// A render: pltr_InitWL, the caller's callbacks, plt_SetLayerOnOff, the
// settings filled and the flags cleared, then pltr_DrawLayer with first
// TRUE and again with FALSE while it answers 0x80000000. The place in the
// layer sequence lives in the map context; the two seabed switches are the
// only state of the module.
#pragma once

#include "chartkit/ch2_attr.h"
#include "chartkit/ch2_text.h"
#include "chartkit/ch2_vector.h"
#include "chartkit/gr_draw.h"
#include "chartkit/gr_polyfill.h"

typedef enum : S32 { BEGIN_PL_DEPTHUNIT = 0, PL_METERS = 1, PL_FEET = 2, PL_FATHOMS = 3, END_PL_DEPTHUNIT = 4 } PL_DEPTHUNIT;
typedef enum : S32 { BEGIN_PL_TOGGLE = 0, PL_TOGGLE_OFF = 1, PL_TOGGLE_ON = 2, PL_TOGGLE_AUTO = 3, END_PL_TOGGLE = 4 } PL_TOGGLE;
typedef enum : S32 { BEGIN_PL_PRESENTATION = 0, PL_TOGGLE_US = 1, PL_TOGGLE_INT = 2, END_PL_PRESENTATION = 3 } PL_PRESENTATION;
typedef enum : S32 {
  BEGIN_PL_DISPLAYMODE = 0,
  PL_DISPMODE_DAY = 1,
  PL_DISPMODE_NIGHT = 2,
  PL_DISPMODE_BRIGHT = 3,
  END_PL_DISPLAYMODE = 4
} PL_DISPLAYMODE;
typedef enum : S32 { BEGIN_PL_CHARTDETAIL = 0, PL_STANDARD = 1, PL_DETAILED = 2, PL_USER = 3, END_PL_CHARTDETAIL = 4 } PL_CHARTDETAIL;

constexpr SINT PL_GROUPS = 33;

typedef BOOLEAN (*PL_CHECKPOINT_CALLBACK)(void);
typedef void (*PL_LAYERCODE_CALLBACK)(void* pWindowInfo, UCHAR ucLayerCode);

typedef struct pltk_windowinfo_tag {
  BOOLEAN pltGroupOn[PL_GROUPS];
  GR_CONTEXT* ptrGC;
  GP_ROTCONTEXT* ptrRotContext;
  POINT* ptrCenterRel;
  POINT* ptrCenterPixel;
  PL_CHECKPOINT_CALLBACK pCheckpointFunction;
  PL_LAYERCODE_CALLBACK LayerCodeCallback;
} PLTK_WINDOWINFO;

typedef struct plt_ConstantDatabaseTag {
  PL_DEPTHUNIT DepthUnit;
  UCHAR ucDepthContour;
  UCHAR ucSafetyContour;
  GP_ROTCONTEXT* pRotateInfo;
  GL_POLYFILL_PTR pPolyFillDescr;
  PL_TOGGLE LightSectorsOn;
  PL_PRESENTATION PresentationType;
  PL_TOGGLE PortogueseSeabedAreaOn;
  PL_DISPLAYMODE DispMode;
  PL_CHARTDETAIL ChartDetail;
} PLT_CONSTDBASE;

typedef struct drawflags_tag {
  UCHAR ucLayerType;
  BOOLEAN bRequiredRedraw;
  BOOLEAN bDrgAreaFound;
} PL_DRAW_FLAGS;

// Navigation-aid and light groups: the members met at one position, from
// which their symbols are chosen. 255 means not set.
constexpr SINT PL_GROUP_MEMBERS = 30;
constexpr SINT PL_LIST_VALUES = 15;

typedef struct navaid_data_tag {
  U32 ulColour[PL_LIST_VALUES];
  U32 ulCatras;
  U32 ulTopshp;
  U32 ulMarsys;
  U32 ulBoyshp;
  U32 ulBcnshp;
  U32 ulCatcam;
  SINT iNoInList;
} NAVAID_DATA;

typedef struct navaid_groupdata_tag {
  UCHAR ucObjtype[PL_GROUP_MEMBERS];
  NAVAID_DATA sNavaidData[PL_GROUP_MEMBERS];
  BOOLEAN bIsFloating;
  SINT iIndex;
} NAVAID_GROUPDATA;

typedef struct light_data_tag {
  U32 ulColour[PL_LIST_VALUES];
  U32 ulCatlit[PL_LIST_VALUES];
  U32 ulLitvis[PL_LIST_VALUES];
  double fValnmr;
} LIGHT_DATA;

typedef struct sector_data_tag {
  double fSectr1;
  double fSectr2;
  BOOLEAN bIsSectorPresent;
} SECTOR_DATA;

typedef struct light_groupdata_tag {
  LIGHT_DATA sLightData[PL_GROUP_MEMBERS];
  SECTOR_DATA sSectorData[PL_GROUP_MEMBERS];
  SINT iIndex;
} LIGHT_GROUPDATA;

// The kit colour of what no area covers (the inverse mask's fill).
constexpr SINT PL_COLOUR_UNCHARTED = 15;
// The display groups the chart detail rule reads.
constexpr SINT PL_GROUP_SOUNDINGS = 0;
constexpr SINT PL_GROUP_DANGERS = 1;
constexpr SINT PL_GROUP_DRYING_LINES = 4;
constexpr SINT PL_GROUP_OTHER = 20;

ERRORCODE pltr_InitWL(PLTK_WINDOWINFO* pWin, GR_CONTEXT* pGC, GP_ROTCONTEXT* pRot, POINT* pCenterRel,
                      POINT* pCenterPixel);
// Switches the map's layers and the window's groups for a detail level.
// Detailed, or either list null: every group and layer on (creek beds on,
// nature of seabed off). Otherwise only the groups and layers listed: each
// list is an array of pointers ended by a null pointer, each pointing to
// group numbers ended by 0xFF or to layer codes ended by 0. The first
// error of the chart reader is returned.
ERRORCODE plt_SetLayerOnOff(PLTK_WINDOWINFO* pWin, MAPCONTEXT2* pMap, PL_CHARTDETAIL eDetail,
                            const UCHAR* const* ppGroups, const UCHAR* const* ppLayers);
// Whether a feature of a layer is drawn under the window's group switches
// (always with the detailed chart detail); an attribute error is returned.
ERRORCODE pl_ProcessUserChartDetail(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, UCHAR ucLayerCode,
                                    PL_CHARTDETAIL eDetail, const PLTK_WINDOWINFO* pWin, BOOLEAN* pbDraw);
// The group a feature follows (PL_GROUP_ALWAYS, PL_GROUP_NEVER or 0..32).
constexpr SINT PL_GROUP_ALWAYS = -1;
constexpr SINT PL_GROUP_NEVER = -2;
ERRORCODE pl_GetFeatureGroup(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, UCHAR ucLayerCode, SINT* pGroup);
void pl_SetDryingLinesOn(PLTK_WINDOWINFO* pWin);
BOOLEAN pl_AreCreekBedsOn(void);
// Draws the next switched-on layer: 0x80000000 while layers follow,
// 0x10008110 after the last, 0x8100 when the checkpoint asked to stop.
ERRORCODE pltr_DrawLayer(PLTK_WINDOWINFO* pWin, MAPCONTEXT2* pMap, RESOURCECONTEXT2* pRes, PLT_CONSTDBASE* pConst,
                         BOOLEAN bFirst, PL_DRAW_FLAGS* pFlags);
// A packed symbol (a point symbol's first four fields as one value):
// byte 0 slot, byte 1 icon, bytes 2 and 3 the flags (always 1).
constexpr U32 pl_u32PackSymbol(U32 u32Slot, U32 u32Icon) {
  return (u32Slot & 0xFF) | (u32Icon & 0xFF) << 8 | 1u << 16 | 1u << 24;
}
constexpr U32 pl_u32SymbolSlot(U32 u32Symbol) { return u32Symbol & 0xFF; }
constexpr U32 pl_u32SymbolIcon(U32 u32Symbol) { return (u32Symbol >> 8) & 0xFF; }
ERRORCODE pl_ClearNavaidGroupData(NAVAID_GROUPDATA* pGroup);
ERRORCODE pl_ClearLightGroupData(LIGHT_GROUPDATA* pGroup);
// Adds a navaid or light feature to its group (0x8122 when the group holds
// 30 already: nothing is stored) and gives its packed symbol (byte 0 slot,
// byte 1 icon, bytes 2 and 3 set to 1) and anchor (two SINTs, x and y).
// The member without the group flag draws the group's light sectors into
// pGC (none when null) and clears both groups. See pl_navaid.h.
ERRORCODE pl_DrawNavaids(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, GR_CONTEXT* pGC, U32* pSymbol, SINT* pAnchor,
                         SINT x, SINT y, double dRotation, const char* pcText, PL_TOGGLE eSectors,
                         PL_PRESENTATION ePresentation, NAVAID_GROUPDATA* pNavaids, LIGHT_GROUPDATA* pLights,
                         BOOLEAN bObjectInformation);
U32 pl_ProcessLightBitmaps(MAPCONTEXT2* pMap, SINT nCarrierClass, const LIGHT_DATA* pLight, SINT* pAnchor,
                           PL_PRESENTATION ePresentation, BOOLEAN bObjectInformation);
U32 pl_ProcessNavaidBitmaps(MAPCONTEXT2* pMap, SINT nClass, const NAVAID_DATA* pNavaid, SINT* pAnchor,
                            PL_PRESENTATION ePresentation);
void pl_CreekBedsOn(BOOLEAN bOn);
void pl_NatureOfSeabedOn(BOOLEAN bOn);
BOOLEAN pl_bCreekBedsOn(void);
BOOLEAN pl_bNatureOfSeabedOn(void);
