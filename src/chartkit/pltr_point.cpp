// Point layer drawing. Reader, attribute and raster errors end the layer
// with their code; a sounding that cannot be printed is left out.
#include "chartkit/pltr_point.h"

#include <string.h>

#include "chartkit/gr_icon.h"
#include "chartkit/gr_text.h"
#include "chartkit/pl_codes.h"
#include "chartkit/plt_install.h"
#include "chartkit/pltr_area.h"
#include "kernel/l_log.h"

namespace {

// These three layers begin in the day or night text colour, the others in colour 0. Annotations
// and soundings also have their own printing branches in pltr_DrawPointLayer.
constexpr UCHAR PT_CODE_ANNOTATION = 16;
constexpr UCHAR PT_CODE_SEABED = 84;
constexpr UCHAR PT_CODE_SOUNDING = 140;
constexpr SINT PT_CHECKPOINT_EVERY = 64;
// The annotation icons that set the text colour apart.
constexpr UCHAR PT_ICON_ANNOTATION = 10;
constexpr UCHAR PT_ICON_ANNOTATION_INVERSE = 40;

// Positions are summed in 64 bits and brought back to SINT only here, so that adding an offset
// cannot overflow on the way.
SINT nAt(S64 v) { return gf_nSaturate(v); }

// The display control entry of an annotation at the chart's zoom: false
// when the feature has none there.
ERRORCODE eDisplayControl(MAPCONTEXT2* m, FEATURECONTEXT2* f, bool* pbFound, PL_ANNOTATION_PLACE* pPlace) {
  *pbFound = false;
  ATTRIBUTEINFO2 a;
  const ERRORCODE e = ch2_GetSpecificAttribute(m, f, &a, ATTR_dspcnt);
  if (!ch2_bOk(e)) return e;
  if (e != ERR_SUCCESS || a.ucAttributeType != 9) return ERR_SUCCESS;
  const S32 scaling = m->sChartView.iScaling;
  // Entry 0 belongs to the feature's highest zoom level and each later one to a level lower. With
  // a maximum of 12 and the chart at 10 the entry is 2; a scaling of -1 makes it 1, while a
  // positive scaling changes nothing.
  const S64 entry = (S64)f->sFeatureRecordInfo.cMaxZoomLevel - m->sChartView.iZoomLevel + (scaling < 0 ? scaling : 0);
  const SINT n = a.uAttributeValue.sDisplayControl.iNoInDisplayControl;
  // The index must lie below 16 as well as below the list's own count, so a larger count cannot
  // carry it further.
  if (entry < 0 || entry >= n || entry >= 16) return ERR_SUCCESS;
  SINT dir, just, rot;
  // An entry that cannot be decoded counts as not found; the annotation then keeps its icon but
  // loses its text.
  if (ch2_DecodeAttributeDisplayControl(&a.uAttributeValue.sDisplayControl.sForZoomLevel[entry], &dir,
                                        &pPlace->nJustification, &just, &pPlace->bHidden, &pPlace->nSize, &rot,
                                        &pPlace->dx, &pPlace->dy) != ERR_SUCCESS)
    return ERR_SUCCESS;
  *pbFound = true;
  return ERR_SUCCESS;
}

}  // namespace

// Prints the icon first and the text over it. A null place means no offset and no text; a hidden
// place still moves the icon by its offset.
ERRORCODE pl_PrintAnnotation(GR_CONTEXT* gc, const PL_POINT_SYMBOL* pSymbol, POINT ptAt,
                             const PL_ANNOTATION_PLACE* pPlace, BOOLEAN bNight) {
  const PL_POINT_SYMBOL& s = *pSymbol;
  const SINT len = (SINT)strnlen(s.cText, PL_POINT_TEXT_MAX);
  const S64 x = (S64)ptAt.x + (pPlace != nullptr ? pPlace->dx : 0);
  const S64 y = (S64)ptAt.y + (pPlace != nullptr ? pPlace->dy : 0);
  ERRORCODE e = ERR_SUCCESS;
  if (s.ucIcon != PL_NO_ICON) {
    // The icon is shifted by 3 pixels for each character the text differs from three: one
    // character moves it 6 to the left, five move it 6 to the right.
    gr_SetAbsPenPos(gc, nAt(x - s.sAnchor.x - (S64)(3 - len) * 3), nAt(y - s.sAnchor.y));
    e = gr_PrintBitmapWithType(gc, s.ucSlot, s.ucIcon);
    if (!ch2_bOk(e)) return e;
  }
  S32 colour = 0;
  // Text on the annotation icon, or without an icon, follows the display mode; on the inverse icon
  // the two colours swap. On any other icon it stays 0.
  if (s.ucIcon == PT_ICON_ANNOTATION || s.ucIcon == PL_NO_ICON) colour = bNight ? 15 : 0;
  else if (s.ucIcon == PT_ICON_ANNOTATION_INVERSE) colour = bNight ? 0 : 15;
  gr_SetColor(gc, colour);
  if (pPlace != nullptr && pPlace->bHidden == 0 && len > 0) {
    const SINT font = pPlace->nSize == 1 ? PL_ANNOTATION_LARGE_FONT : PL_POINT_TEXT_FONT;
    if (gr_pGetFont(font) != nullptr) {
      const POINT t = pl_ptJustifyText(nAt(x), nAt(y), pPlace->nJustification, len, gr_GetFontWidth(font),
                                       gr_GetFontHeight(font), gr_GetFontDescender(font));
      gr_SetFontType(gc, font);
      gr_SetAbsPenPos(gc, t.x, t.y);
      e = gr_PrintString(gc, s.cText);
    }
  }
  // Back to 0 because the next annotation prints its icon before it chooses a text colour.
  gr_SetColor(gc, 0);
  return ch2_bOk(e) ? ERR_SUCCESS : e;
}

// Turns the anchor into a pen position. In each group of three codes the text starts at the
// anchor, half its width to the left, or its full width to the left; the groups differ in how far
// y moves up. Code 4 at (100, 100) with 4 characters, w 8, h 16 and d 4 gives (84, 90): half of
// 32, and 4 + 12 / 2. Code 6 and unknown codes leave the anchor unchanged.
POINT pl_ptJustifyText(SINT x, SINT y, SINT nJustification, SINT nChars, SINT w, SINT h, SINT d) {
  const S64 width = (S64)w * nChars;
  S64 X = x, Y = y;
  switch (nJustification) {
    case 0: Y -= h; break;
    case 1: X -= width / 2, Y -= h; break;
    case 2: X -= width, Y -= h; break;
    case 3: Y -= d + (h - d) / 2; break;
    case 4: X -= width / 2, Y -= d + (h - d) / 2; break;
    case 5: X -= width, Y -= d + (h - d) / 2; break;
    case 7: X -= width / 2; break;
    case 8: X -= width; break;
    case 9: Y -= d; break;
    case 10: X -= width / 2, Y -= d; break;
    case 11: X -= width, Y -= d; break;
    default: break;
  }
  return POINT{nAt(X), nAt(Y)};
}

ERRORCODE pltr_DrawPointLayer(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap,
                              RESOURCECONTEXT2* pRes, LAYERCONTEXT2* pLayer) {
  GR_CONTEXT* gc = plur_GetChartAreaGC(pWin);
  const UCHAR code = pLayer->sLayerInformation.ucLayerCode;
  const bool bNight = pConst->DispMode == PL_DISPMODE_NIGHT;
  const S32 textColour = bNight ? 15 : 0;
  ERRORCODE e = gr_SetColor(gc, code == PT_CODE_SOUNDING || code == PT_CODE_ANNOTATION || code == PT_CODE_SEABED
                                    ? textColour
                                    : 0);
  if (!ch2_bOk(e)) return e;
  if (!ch2_bOk(e = gr_SetGMode(gc, 0))) return e;
  if (!ch2_bOk(e = gr_SetTranspAttr(gc, 1, PL_ICON_TRANSPARENT))) return e;
  // Line layers draw into the same chart context, so zoom and direction are set here rather than
  // taken as found.
  gr_SetBitmapZoom(gc, 1, 1);
  gr_SetBitmapDirection(gc, 0);
  gr_SetFontZoom(gc, 1, 1);
  gr_SetFontDirection(gc, 0);
  // The groups outlive a single feature because their members arrive one by one; they are cleared
  // here only once, before the first.
  NAVAID_GROUPDATA navaids;
  LIGHT_GROUPDATA lights;
  pl_ClearNavaidGroupData(&navaids);
  pl_ClearLightGroupData(&lights);
  const SINT filter = pl_nFeatureFilter(pMap);
  const SINT chartUnit = pl_nChartUnitIndex(pLayer->ucUnitOfMeasure);
  const SINT displayUnit = pl_nDisplayUnitIndex(pConst->DepthUnit);
  const U32 category = pLayer->sLayerInformation.ulAddressOfSpatialDataRecordOrCategoryOfAnnotation;
  PL_POINT_SYMBOL sym;
  U32 drawn = 0;
  bool bGroupFullLogged = false;
  FEATURECONTEXT2 f{};
  for (;;) {
    e = ch2_GetFeature(pMap, pLayer, &f, filter);
    if (!ch2_bOk(e)) return e;
    if (e != ERR_SUCCESS) return ERR_SUCCESS;
    // pl_ProcessUserChartDetail always draws at this detail level, so the soundings switch has to
    // be read here. The other layers skip the group switches.
    if (pConst->ChartDetail == PL_DETAILED) {
      if (code == PT_CODE_SOUNDING && !pWin->pltGroupOn[PL_GROUP_SOUNDINGS]) continue;
    } else {
      BOOLEAN bDraw = TRUE;
      e = pl_ProcessUserChartDetail(pMap, &f, code, pConst->ChartDetail, pWin, &bDraw);
      if (e != ERR_SUCCESS) return e;
      if (!bDraw) continue;
    }
    const FEATUREINFO2& i = f.sFeatureRecordInfo;
    POINT p;
    e = plr_RotatePointOnChartArea(pWin, POINT{i.lxViewCoordinates, i.lyViewCoordinates}, TRUE, &p);
    if (!ch2_bOk(e)) return e;
    if (code == PT_CODE_SOUNDING) {
      // Without the fonts (never on the unit, whose set-up installs them)
      // the figures are left out rather than the rest of the chart.
      if (gr_pGetFont(PL_SOUNDING_FONT) != nullptr && gr_pGetFont(PL_TENTHS_FONT) != nullptr) {
        U32 whole;
        SINT tenths;
        UCHAR flags;
        ConvertSpotSoundings(i.fValue, chartUnit, displayUnit, &whole, &tenths, &flags);
        gr_SetColor(gc, textColour);
        // When the conversion flags that there are no tenths, -1 is passed in their place.
        PrintSpotSoundings(pWin, p.x, p.y, (flags & PL_SOUNDING_DRYING) != 0,  whole,
                           (flags & PL_SOUNDING_NO_TENTHS) != 0 ? -1 : tenths);
        gr_SetColor(gc, 0);
        gr_SetGMode(gc, 0);
      }
    } else {
      // The symbol is reused for every feature, so its text is emptied first; otherwise an earlier
      // text could be printed again.
      sym.cText[0] = 0;
      pl_SelectPointPivotTable(FALSE);
      e = plr_ProcessPointLayer(pWin, pConst, pMap, pRes, &f, code, FALSE, &sym, &navaids, &lights, category);
      if (e == ERR_CH2_GROUP_FULL) {
        // One crowded structure must not cost the rest of the chart: the
        // member its group had no room for goes unprinted.
        if (!bGroupFullLogged)
          log_me("chart: a navaid or light group holds more than 30 members; the rest are left out (layer %u)",
                 (unsigned)code);
        // The flag lasts for one call, so a crowded layer is logged once per drawing and not once
        // per member.
        bGroupFullLogged = true;
        continue;
      }
      if (!ch2_bOk(e)) return e;
      if (code == PT_CODE_ANNOTATION) {
        bool bFound = false;
        PL_ANNOTATION_PLACE place{};
        e = eDisplayControl(pMap, &f, &bFound, &place);
        if (!ch2_bOk(e)) return e;
        e = pl_PrintAnnotation(gc, &sym, p, bFound ? &place : nullptr, bNight ? TRUE : FALSE);
        if (!ch2_bOk(e)) return e;
      } else {
        if (sym.ucIcon != PL_NO_ICON) {
          // The anchor is subtracted so that this pixel of the icon falls on the feature: position
          // (200, 150) with anchor (8, 12) puts the pen at (192, 138).
          gr_SetAbsPenPos(gc, nAt((S64)p.x - sym.sAnchor.x), nAt((S64)p.y - sym.sAnchor.y));
          e = gr_PrintBitmapWithType(gc, sym.ucSlot, sym.ucIcon);
          if (!ch2_bOk(e)) return e;
        }
        if (sym.cText[0] != 0 && gr_pGetFont(PL_POINT_TEXT_FONT) != nullptr) {
          gr_SetFontType(gc, PL_POINT_TEXT_FONT);
          // The text starts at the position itself, without the icon's anchor.
          gr_SetAbsPenPos(gc, p.x, p.y);
          e = gr_PrintString(gc, sym.cText);
          if (!ch2_bOk(e)) return e;
        }
      }
    }
    // Features left out by the switches or by a full group do not get here, so the checkpoint runs
    // after every 64 that do.
    if (++drawn % PT_CHECKPOINT_EVERY == 0 && pWin->pCheckpointFunction != nullptr && pWin->pCheckpointFunction())
      return ERR_CH2_LAYER_ABANDONED;
  }
}
