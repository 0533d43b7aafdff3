// Area layer drawing. The style of a feature is built afresh for it; a
// feature's vectors are read twice (fill, then border) so that no buffer
// beyond one vector block is kept. The polygon filler is the caller's and
// is left as the last feature left it. Reader, filler and raster errors end
// the layer with their code; an area with more edges than the filler holds
// is left unfilled (its border is still drawn) and counted in one log line
// per layer.
#include "chartkit/pltr_area.h"

#include "chartkit/pl_area.h"
#include "chartkit/pl_codes.h"

#include "chart/u_poly.h"
#include "kernel/l_log.h"

namespace {

// Turns the area features of a layer into styles and then into raster calls. The table row of the
// layer gives a starting border and fill, pl_ProcessAreaData lets the class rules change them, and
// eFill and eBorder both pull the geometry through eEachBlock. Dredged areas are split over two
// entry points: pltr_DrawAreaLayer fills them and reports that it met one, and pltr_DrawDrgArea
// strokes their outlines. The module's only changing state is the thread's checkpoint pointer,
// which pl_FillCheckpoint sets before the filler runs.
constexpr UCHAR PL_AREA_TYPE = 2;

// Border styles: colour, line type, pixel size.
enum AreaBorderStyle : SINT { B_MAGENTA, B_GREEN_DASH, B_RED_WAVE, B_BLACK_DASH, B_BLACK, B_RED_DASH, B_BLACK_DOT, B_MAGENTA_DASH };
// Fill styles.
enum AreaFillStyle : SINT {
  // Each value is the position of its row in AreaData, so reordering either side changes the fill
  // of the layers in kDrawn. The border values above are tied to BorderData in the same way.
  F_ANCHORAGE,
  F_BLACK,
  F_GREY,
  F_WHITE,
  F_MAGENTA_PATTERN,
  F_LAND,
  F_DARK_GREY_PATTERN,
  F_MAGENTA,
  F_DARK_GREY,
  F_VEGETATION,
  F_BLUE
};

// One entry of the compact layer list. The id becomes the index in the full table, and -1 in
// border or fill means none.
struct Row {
  SINT id, style, border, fill;
};

// The drawn layers; every other id has style 1.
constexpr Row kDrawn[] = {
    {2, 3, B_MAGENTA, -1},       {3, 2, B_GREEN_DASH, F_ANCHORAGE}, {5, 4, -1, F_BLACK},
    {6, 3, B_RED_WAVE, -1},      {8, 4, -1, F_GREY},                {9, 4, -1, F_WHITE},
    {10, 4, -1, F_MAGENTA_PATTERN}, {11, 4, -1, F_MAGENTA_PATTERN}, {12, 3, B_BLACK_DASH, -1},
    {14, 2, B_BLACK, F_WHITE},   {15, 4, -1, F_LAND},               {16, 4, -1, F_DARK_GREY_PATTERN},
    {17, 4, -1, F_MAGENTA},      {18, 4, -1, F_MAGENTA_PATTERN},    {20, 3, B_RED_DASH, -1},
    {21, 3, B_BLACK_DOT, -1},    {23, 3, B_BLACK_DOT, -1},          {24, 3, B_BLACK_DASH, -1},
    {25, 3, B_BLACK_DASH, -1},   {26, 4, -1, F_DARK_GREY},          {29, 3, B_RED_DASH, -1},
    {31, 3, B_BLACK_DOT, -1},    {32, 3, B_MAGENTA_DASH, -1},       {33, 4, -1, F_DARK_GREY},
    {34, 4, -1, F_DARK_GREY},    {36, 3, B_MAGENTA_DASH, -1},       {37, 3, B_MAGENTA, -1},
    {39, 2, B_BLACK_DASH, F_WHITE}, {40, 3, B_BLACK_DASH, -1},      {41, 4, -1, F_VEGETATION},
    {42, 3, B_RED_DASH, -1},     {43, 4, -1, F_BLUE},               {44, 3, B_BLACK_DASH, -1},
    {45, 3, B_MAGENTA_DASH, -1},
};
static_assert(sizeof kDrawn / sizeof kDrawn[0] == 34);

struct AreaDrawTable {
  PL_AREA_DRAW_ROW r[PL_AREA_DRAW_ROWS];
};

// Runs at compile time: every row first becomes "nothing", then the listed ids overwrite theirs.
// The entry {14, 2, B_BLACK, F_WHITE} ends as row 14 with style 2, border row 4 and fill row 3.
// Should an id be listed twice, the later entry wins.
constexpr AreaDrawTable MakeAreaDrawData() {
  AreaDrawTable t{};
  for (PL_AREA_DRAW_ROW& r : t.r) r = {PL_AREA_NOTHING, -1, -1};
  for (const Row& d : kDrawn) t.r[d.id] = {d.style, d.border, d.fill};
  return t;
}
constexpr AreaDrawTable kAreaDrawData = MakeAreaDrawData();

// The checkpoint of the render in progress, for the filler's callback.
thread_local PL_CHECKPOINT_CALLBACK t_pCheckpoint = nullptr;

// Adapts the window's checkpoint, which takes no argument, to the filler's signature; 1 asks the
// filler to stop.
SINT nFillCheckpoint(SINT) { return t_pCheckpoint != nullptr && t_pCheckpoint() ? 1 : 0; }

bool bAbandon(const PLTK_WINDOWINFO* w) { return w->pCheckpointFunction != nullptr && w->pCheckpointFunction(); }

// The filler reports a stop with a code of its own. It is mapped here so that callers meet a
// single code for an abandoned layer.
ERRORCODE eFillResult(ERRORCODE e) { return e == ERR_GR_FILL_ABANDONED ? ERR_CH2_LAYER_ABANDONED : e; }

// The points of one vector block.
SINT nBlockPoints(const MAPDATA2& buf, POINT* pts) {
  // The count is held within the buffer before it is used, and an odd last value is dropped: 7
  // values give 3 points.
  const SINT count = buf.iCount < 0 ? 0 : buf.iCount > MAPDATA2_VALUES ? MAPDATA2_VALUES : buf.iCount;
  const SINT n = count / 2;
  for (SINT i = 0; i < n; i++) pts[i] = {buf.iBuf[2 * i], buf.iBuf[2 * i + 1]};
  return n;
}

// Walks a feature's vector blocks from its start, each moved into the chart
// area and handed to fn (points, count, hidden); every 64th block of the
// layer asks the checkpoint.
template <typename Fn>
ERRORCODE eEachBlock(PLTK_WINDOWINFO* w, PLT_CONSTDBASE* k, MAPCONTEXT2* m, LAYERCONTEXT2* l, FEATURECONTEXT2* f,
                     U32* pBlocks, Fn fn) {
  // Setting the state back and starting with an empty vector context lets the same feature be read
  // again, which the border pass after a fill depends on.
  l->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  VECTORCONTEXT2 v{};
  MAPDATA2 buf;
  POINT pts[MAPDATA2_VALUES / 2];
  for (;;) {
    const ERRORCODE e = ch2_GetVector(m, l, f, &v, &buf);
    if (!ch2_bOk(e)) return e;
    const SINT n = nBlockPoints(buf, pts);
    // An empty block skips rotation and fn but still counts for the checkpoint and can still end
    // the record.
    if (n > 0) {
      const ERRORCODE r = plr_RotateVectorialData(w, k->pRotateInfo, pts, n, TRUE);
      if (!ch2_bOk(r)) return r;
      const ERRORCODE d = fn(pts, n, v.bIsHiddenLine);
      if (!ch2_bOk(d)) return d;
    }
    // The counter belongs to the caller and runs on over features and over both passes, so many
    // small features reach the 64th block too.
    if (++*pBlocks % 64 == 0 && bAbandon(w)) return ERR_CH2_LAYER_ABANDONED;
    // Tested after the block was handed on, because the last block arrives together with the
    // end-of-record state.
    if (e == ERR_SUCCESS && l->usCurrentState == LAYERSTATE_ENDOF_RECORD2) return ERR_SUCCESS;
  }
}

// Strokes every non-hidden block of a feature with each border line.
ERRORCODE eBorder(PLTK_WINDOWINFO* w, PLT_CONSTDBASE* k, MAPCONTEXT2* m, LAYERCONTEXT2* l, FEATURECONTEXT2* f,
                  const AREA_LAYER_DATA& a, U32* pBlocks) {
  GR_CONTEXT* gc = plur_GetChartAreaGC(w);
  return eEachBlock(w, k, m, l, f, pBlocks, [&](const POINT* pts, SINT n, BOOLEAN bHidden) -> ERRORCODE {
    // Only the stroke leaves hidden blocks out. The fill takes them as well, since its outline
    // needs those edges.
    if (bHidden) return ERR_SUCCESS;
    MAPDATA2 line;
    // iCount counts coordinates, not points. It fits because eEachBlock delivers at most
    // MAPDATA2_VALUES / 2 points.
    line.iCount = 2 * n;
    for (SINT i = 0; i < n; i++) {
      line.iBuf[2 * i] = pts[i].x;
      line.iBuf[2 * i + 1] = pts[i].y;
    }
    // Lines are stroked in the order they were added, so a later one lies on top of an earlier
    // one.
    for (SINT i = 0; i < a.NumOfLines; i++) {
      ERRORCODE e = plr_PrepareWLForDrawingLines(&a.BorderData[i], gc);
      if (!ch2_bOk(e)) return e;
      e = plur_DrawLineBuffer(gc, &line);
      if (!ch2_bOk(e)) return e;
      plu_ResetWL(gc);
    }
    return ERR_SUCCESS;
  });
}

// Fills a feature: its rings into the filler, then each fill in order.
// bTooManyEdges when the filler could not hold the outline (nothing drawn).
ERRORCODE eFill(PLTK_WINDOWINFO* w, PLT_CONSTDBASE* k, MAPCONTEXT2* m, LAYERCONTEXT2* l, FEATURECONTEXT2* f,
                const AREA_LAYER_DATA& a, U32* pBlocks, bool* pbTooManyEdges) {
  GL_POLYFILL* fill = k->pPolyFillDescr;
  GR_CONTEXT* gc = plur_GetChartAreaGC(w);
  ERRORCODE e = gr_PolyFillStart(fill, nullptr, 1);
  if (!ch2_bOk(e)) return e;
  *pbTooManyEdges = false;
  e = eEachBlock(w, k, m, l, f, pBlocks, [&](const POINT* pts, SINT n, BOOLEAN) -> ERRORCODE {
    // A single point forms no edge. Once the table is full, the remaining blocks are still read
    // but ignored, so the reader reaches the end of the record normally.
    if (n < 2 || *pbTooManyEdges) return ERR_SUCCESS;
    const ERRORCODE c = U_POLY_eClipSegment(fill, pts, n);
    // A full table becomes a flag instead of an error, because an error would end the whole layer
    // rather than this one fill.
    if (c == ERR_GR_EDGE_TABLE_FULL) {
      *pbTooManyEdges = true;
      return ERR_SUCCESS;
    }
    return c;
  });
  // With too many edges e is still a success here; the flag alone tells the caller that nothing
  // was painted.
  if (!ch2_bOk(e) || *pbTooManyEdges) return e;
  // Has to come before the filler runs, as it also stores the pointer that nFillCheckpoint reads.
  const GL_CHECKPOINT check = pl_FillCheckpoint(w);
  e = gr_PolyFillProcess(fill, check);
  if (!ch2_bOk(e)) return eFillResult(e);
  bool bDrawn = false;
  // The outline is processed once and painted once per fill, so a pattern added after a plain
  // colour is drawn over it.
  for (SINT i = 0; i < a.NumOfAreas; i++) {
    const AREA_DATA& d = a.AreaData[i];
    plu_PrepareWLForDrawing(gc, 0, 1, d.AreaColor, d.AreaPttrnType, d.AreaPttrnNdx);
    e = gr_PolyFillDraw(fill, gc, d.AreaColor, check);
    plu_ResetWL(gc);
    if (!ch2_bOk(e)) return eFillResult(e);
    bDrawn = true;
  }
  // The outline joins the inverse mask only after at least one fill was painted, and only once
  // however many there were.
  if (bDrawn) gr_PolyFillAddToInverseMask(fill);
  return ERR_SUCCESS;
}

}  // namespace

// A reference to the array inside the compile-time table, so other modules index it directly and
// no copy is made.
const PL_AREA_DRAW_ROW (&AreaDrawData)[PL_AREA_DRAW_ROWS] = kAreaDrawData.r;

// Colour, line type and pixel size. The last two are narrowed to UCHAR when a style is built, so
// values here must stay within 0 to 255.
const PL_BORDER_ROW BorderData[PL_BORDER_ROWS] = {
    {13, 0, 1}, {10, 4, 1}, {9, 255, 1}, {0, 4, 1}, {0, 0, 1}, {9, 4, 1},  {0, 2, 1},  {13, 4, 1}, {0, 0, 2}, {9, 0, 1},
    {12, 0, 1}, {8, 0, 1},  {0, 3, 1},   {13, 2, 1}, {9, 2, 1}, {15, 0, 1}, {0, 1, 1}, {13, 3, 1}, {8, 4, 1}, {11, 0, 1},
};

const AREA_DATA AreaData[PL_AREA_ROWS] = {
    {13, 5, 0},  {0, 1, 99},  {7, 1, 99}, {15, 1, 99},  {13, 1, 0}, {3, 1, 99},
    {8, 1, 0},   {13, 1, 99}, {8, 1, 99}, {plu_Direct(0x9F20), 1, 99}, {12, 1, 99},
    {2, 1, 99},  {6, 1, 99},  {14, 1, 99}, {11, 1, 99}, {9, 1, 0}, {0, 5, 12},
};

// The count doubles as the next free position, so entries keep the order in which they were added.
void pl_AddAreaLine(AREA_LAYER_DATA* pArea, const LINE_DATA& line) {
  if (pArea->NumOfLines < PL_MAX_AREA_LINES) pArea->BorderData[pArea->NumOfLines++] = line;
}

void pl_AddAreaFill(AREA_LAYER_DATA* pArea, const AREA_DATA& fill) {
  if (pArea->NumOfAreas < PL_MAX_AREA_FILLS) pArea->AreaData[pArea->NumOfAreas++] = fill;
}

ERRORCODE pl_ProcessAreaData(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, const PL_AREA_REQUEST* pRequest,
                             AREA_LAYER_DATA* pArea) {
  const PL_AREA_DRAW_ROW& row = AreaDrawData[plu_GetIndex(pRequest->ucLayerCode)];
  // Only the counts are cleared. Entries at or beyond a count hold leftovers and must not be read.
  pArea->NumOfLines = 0;
  pArea->NumOfAreas = 0;
  if (row.BorderIndex >= 0) {
    const PL_BORDER_ROW& b = BorderData[row.BorderIndex];
    pl_AddAreaLine(pArea, LINE_DATA{b.Color, (UCHAR)b.LineType, (UCHAR)b.PixelSize, 0});
  }
  if (row.AreaIndex >= 0) pl_AddAreaFill(pArea, AreaData[row.AreaIndex]);
  // The row's style stands only while the rules run; it is worked out again below.
  pArea->DrawStyle = row.DrawStyle;
  const ERRORCODE e = pl_ApplyAreaRules(pMap, pFeature, pRequest, pArea);
  if (!ch2_bOk(e)) return e;
  const bool bLines = pArea->NumOfLines > 0, bFills = pArea->NumOfAreas > 0;
  // Derived from the counts because a rule may have changed the lines or fills: a border-only row
  // that gained a fill becomes PL_AREA_FILL_AND_BORDER, and one that lost its line becomes
  // PL_AREA_NOTHING.
  pArea->DrawStyle = bLines && bFills ? PL_AREA_FILL_AND_BORDER
                     : bLines         ? PL_AREA_BORDER_ONLY
                     : bFills         ? PL_AREA_FILL_ONLY
                                      : PL_AREA_NOTHING;
  // Black on the night palette's dark water would not be seen.
  if (bLines && pRequest->DispMode == PL_DISPMODE_NIGHT && pArea->BorderData[0].LineColor == 0)
    pArea->BorderData[0].LineColor = 15;
  return ERR_SUCCESS;
}

SINT pl_nFeatureFilter(const MAPCONTEXT2* pMap) {
  // Equality keeps the zoom filter: with iMaxOvz 8, a scaling of 8 still filters by zoom, while 7
  // filters by view alone.
  return pMap->sMapHeader.sEnvLim.iMaxOvz <= pMap->sMapZoom.iScaling ? CH2_FILTER_VIEW | CH2_FILTER_ZOOM
                                                                      : CH2_FILTER_VIEW;
}

// Call it on the thread that runs the filler, since the stored pointer is per thread. Without a
// window checkpoint the result is null and the filler gets no callback.
GL_CHECKPOINT pl_FillCheckpoint(const PLTK_WINDOWINFO* pWin) {
  t_pCheckpoint = pWin->pCheckpointFunction;
  return t_pCheckpoint != nullptr ? nFillCheckpoint : nullptr;
}

ERRORCODE pltr_DrawAreaLayer(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer,
                             BOOLEAN* pbDrgAreaFound) {
  const UCHAR code = pLayer->sLayerInformation.ucLayerCode;
  // Judged by the table alone, so the class rules are never asked for such a layer, and
  // pbDrgAreaFound keeps the value it had.
  if (AreaDrawData[plu_GetIndex(code)].DrawStyle == PL_AREA_NOTHING) return ERR_SUCCESS;
  const SINT filter = pl_nFeatureFilter(pMap);
  *pbDrgAreaFound = FALSE;
  U32 blocks = 0, unfilled = 0;
  FEATURECONTEXT2 f{};
  ERRORCODE result = ERR_SUCCESS;
  for (;;) {
    ERRORCODE e = ch2_GetFeature(pMap, pLayer, &f, filter);
    if (!ch2_bOk(e)) {
      result = e;
      break;
    }
    // A status that is neither success nor error marks the end of the features and leaves the
    // result a success.
    if (e != ERR_SUCCESS) break;
    if (pConst->ChartDetail != PL_DETAILED) {
      BOOLEAN bDraw = TRUE;
      e = pl_ProcessUserChartDetail(pMap, &f, code, pConst->ChartDetail, pWin, &bDraw);
      if (e != ERR_SUCCESS) {
        result = e;
        break;
      }
      if (!bDraw) continue;
    }
    PL_AREA_REQUEST req = {code, 0, 0, 0, pConst->ucSafetyContour, pConst->DepthUnit, pConst->DispMode,
                           pConst->PortogueseSeabedAreaOn};
    // The other layers pass zeros for limits and unit.
    if (code == 38) {
      req.slLimitLower = pLayer->sLayerInformation.slLimitLower;
      req.slLimitUpper = pLayer->sLayerInformation.slLimitUpper;
      req.ucUnitOfMeasure = pLayer->ucUnitOfMeasure;
    }
    AREA_LAYER_DATA a;
    e = pl_ProcessAreaData(pMap, &f, &req, &a);
    if (!ch2_bOk(e)) {
      result = e;
      break;
    }
    if (a.DrawStyle == PL_AREA_NOTHING) continue;
    // The outline is removed and left to pltr_DrawDrgArea, which the caller can start when it sees
    // the flag. A dredged area with a border alone has nothing to draw in this pass.
    if (f.sFeatureRecordInfo.ucS57Type == S57_DRGARE) {
      *pbDrgAreaFound = TRUE;
      a.NumOfLines = 0;
      if (a.DrawStyle == PL_AREA_BORDER_ONLY) continue;
      a.DrawStyle = PL_AREA_FILL_ONLY;
    }
    // Without a filler the fill is skipped while the border below is still drawn. The fill goes
    // first so that it cannot cover its own border.
    if ((a.DrawStyle == PL_AREA_FILL_ONLY || a.DrawStyle == PL_AREA_FILL_AND_BORDER) &&
        pConst->pPolyFillDescr != nullptr) {
      bool bTooManyEdges = false;
      e = eFill(pWin, pConst, pMap, pLayer, &f, a, &blocks, &bTooManyEdges);
      if (!ch2_bOk(e)) {
        result = e;
        break;
      }
      if (bTooManyEdges) unfilled++;
    }
    if (a.DrawStyle == PL_AREA_BORDER_ONLY || a.DrawStyle == PL_AREA_FILL_AND_BORDER) {
      e = eBorder(pWin, pConst, pMap, pLayer, &f, a, &blocks);
      if (!ch2_bOk(e)) {
        result = e;
        break;
      }
    }
    // Asked once per drawn feature, on top of the check at every 64th block.
    if (bAbandon(pWin)) {
      result = ERR_CH2_LAYER_ABANDONED;
      break;
    }
  }
  // Reached from every exit of the loop, so a layer that was stopped or failed still reports its
  // unfilled areas.
  if (unfilled > 0)
    log_me("chart: %u areas of layer %d have more edges than the filler holds (65,535); they are not filled",
           (unsigned)unfilled, (int)code);
  return result;
}

ERRORCODE pltr_DrawDrgArea(PLTK_WINDOWINFO* pWin, MAPCONTEXT2* pMap, PLT_CONSTDBASE* pConst, BOOLEAN bFirst,
                           BOOLEAN* pbDone) {
  LAYERCONTEXT2 layer{};
  ERRORCODE e = ch2_GetLayer(pMap, &layer, bFirst);
  if (!ch2_bOk(e)) return e;
  if (e != ERR_SUCCESS) {
    *pbDone = TRUE;
    return ERR_CH2_NO_MORE_LAYERS;
  }
  const UCHAR code = layer.sLayerInformation.ucLayerCode;
  // Other layer types return success with nothing drawn. The caller goes on calling until the done
  // flag is set.
  if (ch2_GetLayerTypeFromLayerCode(code) != PL_AREA_TYPE) return ERR_SUCCESS;
  const SINT filter = pl_nFeatureFilter(pMap);
  U32 blocks = 0;
  FEATURECONTEXT2 f{};
  for (;;) {
    e = ch2_GetFeature(pMap, &layer, &f, filter);
    if (!ch2_bOk(e)) return e;
    // The normal end of an area layer, told apart from the plain success of a skipped one.
    if (e != ERR_SUCCESS) return ERR_CH2_NO_MORE_FEATURES;
    if (f.sFeatureRecordInfo.ucS57Type != S57_DRGARE) continue;
    const PL_AREA_REQUEST req = {code, layer.sLayerInformation.slLimitLower, layer.sLayerInformation.slLimitUpper,
                                 layer.ucUnitOfMeasure, pConst->ucSafetyContour, pConst->DepthUnit,
                                 pConst->DispMode, pConst->PortogueseSeabedAreaOn};
    AREA_LAYER_DATA a;
    e = pl_ProcessAreaData(pMap, &f, &req, &a);
    if (!ch2_bOk(e)) return e;
    // The style is not tested: a feature without border lines has its vectors read and strokes
    // nothing.
    e = eBorder(pWin, pConst, pMap, &layer, &f, a, &blocks);
    if (!ch2_bOk(e)) return e;
  }
}

S32 plt_GetAreaLayerColor(UCHAR ucLayerCode) {
  // A result of 0 is ambiguous: layer id 2 has no fill row, while id 5 has one whose colour is 0.
  // Id 14 leads to fill row 3 and gives 15.
  const SINT fill = AreaDrawData[plu_GetIndex(ucLayerCode)].AreaIndex;
  return fill >= 0 ? AreaData[fill].AreaColor : 0;
}
