// Point symbol rules: the symbol (an icon of one of the kit's icon tables
// placed by its anchor, and an optional text) of a point feature by layer
// code, object class, attributes, presentation, display mode and view
// range.
//
// Each rule comes in two halves: the reads (the feature's attributes into
// PL_POINT_VALUES) and the choice (pl_ChoosePointSymbol, which reads
// nothing and so can be tried over every value an attribute can hold).
// The point drawer, the symbol-only entries and the named rule entries all
// go through both.
#pragma once

#include "chartkit/plt_install.h"
#include "chartkit/pltr_draw.h"

// No icon.
constexpr UCHAR PL_NO_ICON = 255;
// A symbol's text holds at most this many characters.
constexpr SINT PL_POINT_TEXT_MAX = 1023;
// View ranges at or below this (nautical miles) take the large icons.
constexpr double PL_LARGE_ICON_RANGE = 0.5;

typedef struct {
  UCHAR ucSlot;
  UCHAR ucIcon;  // PL_NO_ICON: none
  UCHAR ucFlag1, ucFlag2;
  char cText[PL_POINT_TEXT_MAX + 1];
  POINT sAnchor;
} PL_POINT_SYMBOL;


// The pivot table the rules place Icon_Table_Point icons by: the drawing
// one or the object information one. Process-wide, set on the chart task.
void pl_SelectPointPivotTable(BOOLEAN bObjectInformation);
const S32 (*pl_CurrentPointPivotTable(void))[2];

// One attribute value as a rule reads it: an enumeration, or a list's
// first value.
typedef struct {
  BOOLEAN bHas;
  U8 ucValue;
} PL_POINT_VALUE;

// What the rules read of a feature and its setting.
typedef struct {
  UCHAR ucLayerCode;
  U8 ucClass;
  PL_PRESENTATION ePresentation;
  PL_DISPLAYMODE eDispMode;
  double dViewRange;  // ctk2r_GetViewRange
  double dRotation;   // the chart's rotation, radians
  U32 ulCategoryOfAnnotation;
  PL_POINT_VALUE subcat, catctr, functn, catlmk, catpra, catsil, natsur, catmor, boyshp, colour, watlev, catslc,
      trafic, catwrk, catser;
  BOOLEAN bHasOrient;
  double dOrient;  // degrees
} PL_POINT_VALUES;

// Fills the symbol's slot, icon, flags and anchor (and the seabed rule's
// text) by the rule of the values' layer code. A layer code without a rule
// of its own takes PointDrawData when bDefaultIcons, else slot 55 and no
// icon. Codes 88 (navaids) and 140 (soundings) are not chosen here.
void pl_ChoosePointSymbol(const PL_POINT_VALUES* pValues, BOOLEAN bDefaultIcons, PL_POINT_SYMBOL* pSymbol);

// Reads the attributes the rule of the layer code needs into pValues (the
// other fields are the caller's); the first read error is returned.
ERRORCODE pl_ReadPointValues(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_VALUES* pValues);

// The texts of the rules: the object name of an annotation, the
// communication channel of a traffic part (at most 1023 characters).
ERRORCODE pl_ReadPointText(MAPCONTEXT2* pMap, RESOURCECONTEXT2* pRes, FEATURECONTEXT2* pFeature, UCHAR ucLayerCode,
                           PL_POINT_SYMBOL* pSymbol);

// The point layers' default icons by layer id.
typedef struct {
  S32 Drawn;  // 1: the layer has a default icon
  S32 Icon;   // in Icon_Table_Point
} PL_POINT_DRAW_ROW;
constexpr SINT PL_POINT_DRAW_ROWS = 256;
extern const PL_POINT_DRAW_ROW (&PointDrawData)[PL_POINT_DRAW_ROWS];

// The named rules: the reads and the choice of one layer's rule.
ERRORCODE pl_DrawAnnotation(MAPCONTEXT2* pMap, RESOURCECONTEXT2* pRes, FEATURECONTEXT2* pFeature,
                            PL_POINT_SYMBOL* pSymbol, U32 ulCategoryOfAnnotation);
ERRORCODE pl_DrawControlPoint(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol,
                              PL_PRESENTATION ePresentation);
ERRORCODE pl_DrawLandmark(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol,
                          PL_PRESENTATION ePresentation);
ERRORCODE pl_DrawNatureofSeabed(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol);
ERRORCODE pl_DrawPorts(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol,
                       PL_PRESENTATION ePresentation);
ERRORCODE pl_DrawRocks(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol,
                       PL_DISPLAYMODE eDispMode);
ERRORCODE pl_DrawShoreline(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol);
ERRORCODE plr_DrawTrackRoute(GR_CONTEXT* pGC, MAPCONTEXT2* pMap, RESOURCECONTEXT2* pRes, FEATURECONTEXT2* pFeature,
                             PL_POINT_SYMBOL* pSymbol);
ERRORCODE pl_DrawWrecks(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol,
                        PL_DISPLAYMODE eDispMode);
ERRORCODE pl_DrawPP(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol, double dRotation);
ERRORCODE pl_DrawPortServices(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, PL_POINT_SYMBOL* pSymbol);

// The icon-only helpers: the packed symbol, the anchor written.
U32 pl_ProcessPortsBitmaps(U8 ucClass, PL_POINT_VALUE catmor, PL_POINT_VALUE boyshp, PL_POINT_VALUE colour,
                           PL_PRESENTATION ePresentation, double dViewRange, POINT* pAnchor);
U32 pl_ProcessRockBitmaps(PL_POINT_VALUE watlev, PL_DISPLAYMODE eDispMode, double dViewRange, POINT* pAnchor);
U32 pl_ProcessWreckBitmaps(U8 ucClass, PL_POINT_VALUE catwrk, PL_DISPLAYMODE eDispMode, double dViewRange,
                           POINT* pAnchor);
U32 pl_ProcessNatureofSeabed(U8 ucClass, PL_POINT_VALUE natsur, char* pcText, POINT* pAnchor);

// The symbol of one feature without drawing it: the drawing pivot table,
// or the object information one when asked; navaids and lights go into
// the caller's groups through pl_DrawNavaids (sectors of a complete group
// drawn). Spot soundings get no symbol.
ERRORCODE plr_ProcessPointLayer(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap,
                                RESOURCECONTEXT2* pRes, FEATURECONTEXT2* pFeature, UCHAR ucLayerCode,
                                BOOLEAN bObjectInformation, PL_POINT_SYMBOL* pSymbol, NAVAID_GROUPDATA* pNavaids,
                                LIGHT_GROUPDATA* pLights, U32 ulCategoryOfAnnotation);
// The same for the object information: the pivot table selected last; a
// layer without a rule of its own gets slot 55 and no icon; a seabed
// feature of class WEDKLP without NATSUR the text "Wd"; navaids and lights
// are grouped and given symbols without sectors, and both groups are
// cleared after a group's last member.
ERRORCODE plr_GetPointData(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap, RESOURCECONTEXT2* pRes,
                           FEATURECONTEXT2* pFeature, UCHAR ucLayerCode, BOOLEAN bObjectInformation,
                           PL_POINT_SYMBOL* pSymbol, NAVAID_GROUPDATA* pNavaids, LIGHT_GROUPDATA* pLights,
                           U32 ulCategoryOfAnnotation);
