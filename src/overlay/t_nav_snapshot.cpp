// The snapshot thumbnail and the snapshot view. The thumbnail record and
// its picture come from a card file: its position goes through the same
// 800-pixel limit as every overlay object, a picture of the wrong size is
// left out (the frame still marks the place), and the picture is cut row
// by row to the bitmap's clip and buffer, so nothing outside them is ever
// written. The records themselves are read while the navigation module
// holds the preview open (nav/t_nav_cursor.h): the opened screenshot's
// buffer is not released while it is being copied.
#include "overlay/t_nav_snapshot.h"

#include <algorithm>
#include <cstring>

#include "chartkit/gr_context.h"
#include "chartkit/gr_line.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "graphics/g_pixel_access.h"
#include "ui/t_view_capture.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav_cursor.h"
#include "overlay/t_nav_overlay.h"
#include "storage/t_mmc.h"

namespace {

constexpr S32 THUMB_FRAME = 128;
constexpr S32 THUMB_BORDER = 131;
constexpr S32 THUMB_BESIDE_DROP = 82;
constexpr S32 THUMB_HALF_W = 107;
constexpr S32 SNAPSHOT_ROW_PIXELS = 800;

struct ThumbnailDraw {
  BITMAP* pBitmap;
  bool bPlaced;
  NAV_THUMBNAIL_PLACE place;
};

void vThumbnailBox(BITMAP* pBitmap, S32 nEntry, POINT corner, S32 nInset, U32 w, U32 h) {
  POINT at = {corner.x + nInset, corner.y + nInset};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[nEntry], &at, w, h);
}

// Under the preview's hold: the frame and the picture.
void vThumbnailUnderHold(const THUMBNAIL_HEADER_TYPE* pThumb, void* pv) {
  ThumbnailDraw& d = *static_cast<ThumbnailDraw*>(pv);
  if (pThumb == nullptr || pThumb->snapshot == nullptr || gCOLOR_pcolColorTable == nullptr) return;
  NAV_VIEW_INFO nvi = *T_NAV_pSnapshotNVI();
  const BOOLEAN bBeside = U_VIEW_eCurrentView() == CHART_PLUS_FK_VIEW_PRIORITY ? TRUE : FALSE;
  if (!T_NAV_bPlaceThumbnail(&nvi, pThumb->snapshot->Header.Image_Waypoint.pt, bBeside, d.pBitmap->s32ClipRight,
                             &d.place))
    return;
  d.bPlaced = true;
  const POINT c = d.place.ptCorner;
  vThumbnailBox(d.pBitmap, THUMB_FRAME, c, 0, NAV_THUMBNAIL_FRAME_W, NAV_THUMBNAIL_FRAME_H);
  vThumbnailBox(d.pBitmap, THUMB_BORDER, c, 1, NAV_THUMBNAIL_FRAME_W - 2, NAV_THUMBNAIL_FRAME_H - 2);
  vThumbnailBox(d.pBitmap, THUMB_FRAME, c, 6, NAV_THUMBNAIL_FRAME_W - 12, NAV_THUMBNAIL_FRAME_H - 12);
  T_NAV_OVERLAY_vNote("thumbnail frame", nullptr, c.x);
  // A file of another size was read only in part: its picture is not shown.
  if (pThumb->bWrongSizeThumbnail || pThumb->eType != THUMBNAIL_IMAGE_TYPE) return;
  T_NAV_vPutThumbnailPicture(d.pBitmap, pThumb->snapshot->ImageData,
                             POINT{c.x + NAV_THUMBNAIL_PICTURE_INSET, c.y + NAV_THUMBNAIL_PICTURE_INSET});
}

// The leader on the chart's context, bound to this layer's bitmap and
// window: the context was copied at the chart's draw, which may have gone
// to another display buffer.
void vThumbnailLeader(BITMAP* pBitmap, const NAV_THUMBNAIL_PLACE& place) {
  GR_CONTEXT gc = T_NAV_pSnapshotNVI()->GrContext;
  if (pBitmap->pBuffer == nullptr || gc.pixdim.pw != (SINT)pBitmap->__u32PixelWidthOfBuffer ||
      gc.pixdim.ph != (SINT)pBitmap->pixels_high_full_screen ||
      (U32)gc.pixdim.ph > pBitmap->__u32PixelHeightOfBuffer)
    return;
  gc.vsptr = pBitmap->pBuffer;
  // Within this layer's window, as the frame and the picture.
  if (pBitmap->s32ClipRight < pBitmap->s32ClipLeft || pBitmap->s32ClipTop < pBitmap->s32ClipBottom) return;
  gr_SetClipArea(&gc, pBitmap->s32ClipLeft, pBitmap->s32ClipBottom, pBitmap->s32ClipRight - pBitmap->s32ClipLeft + 1,
                 pBitmap->s32ClipTop - pBitmap->s32ClipBottom + 1);
  gr_SetDrawingTool(&gc, BRUSH);
  gr_SetPixelSize(&gc, 2);
  // The table holds a 16-bit pixel: handed over as a direct colour, not as
  // a palette number.
  gr_SetColor(&gc, (SINT)(0x80000000u | gCOLOR_pcolColorTable[THUMB_BORDER]));
  gr_SetAbsPenPos(&gc, place.ptLeader.x, place.ptLeader.y);
  gr_DrawAbsLine(&gc, place.ptAt.x, place.ptAt.y);
  T_NAV_OVERLAY_vNote("thumbnail leader", nullptr, place.ptLeader.x);
}

void vSnapshotUnderHold(BITMAP* pImage, void* pv) {
  BITMAP* pBitmap = static_cast<BITMAP*>(pv);
  if (pImage == nullptr || pImage->pBuffer == nullptr) return;
  G_BMP_vCopyRegion(pImage, pBitmap, 0, 0, SNAPSHOT_ROW_PIXELS);
  T_VIEW_vDrawSnapshotPreviewBorder(pBitmap);
}

}  // namespace

BOOLEAN T_NAV_bPlaceThumbnail(NAV_VIEW_INFO* pNVI, POINT ptWaypointMM, BOOLEAN bBeside, S32 nClipRight,
                              NAV_THUMBNAIL_PLACE* pPlace) {
  if (pNVI == nullptr || pPlace == nullptr) return FALSE;
  POINT p = ptWaypointMM;
  T_NAV_vTransformPoint(pNVI, &p);
  if (!T_NAV_bProjectOffset(pNVI, &p, FALSE)) return FALSE;
  const S32 g = (S32)Waypointcursor_icon.nWidth / 2;
  pPlace->ptAt = p;
  if (bBeside) {
    pPlace->ptCorner = {p.x + g, p.y - THUMB_BESIDE_DROP};
    pPlace->ptLeader = {p.x + g + 1, p.y};
  } else {
    const S32 x = p.x + THUMB_HALF_W > nClipRight ? nClipRight - NAV_THUMBNAIL_FRAME_W : p.x - THUMB_HALF_W;
    pPlace->ptCorner = {x, p.y - g - NAV_THUMBNAIL_FRAME_H};
    pPlace->ptLeader = {p.x, p.y + 1 - g};
  }
  return TRUE;
}

void T_NAV_vPutThumbnailPicture(BITMAP* pBitmap, const U16* pu16Pixels, POINT ptAt) {
  if (pBitmap == nullptr || pBitmap->pBuffer == nullptr || pu16Pixels == nullptr) return;
  // The columns inside the clip and the buffer, the same for every row.
  const S64 x0 = std::max<S64>({(S64)ptAt.x, (S64)pBitmap->s32ClipLeft, 0});
  const S64 x1 = std::min<S64>({(S64)ptAt.x + (S64)THUMBNAIL_WIDTH - 1, (S64)pBitmap->s32ClipRight,
                                (S64)pBitmap->__u32PixelWidthOfBuffer - 1});
  if (x0 > x1) return;
  U16* pDest = g_raster::pu16Pixels(pBitmap);
  for (S64 r = 0; r < (S64)THUMBNAIL_HEIGHT; r++) {
    const S64 y = (S64)ptAt.y + r;
    if (y < pBitmap->s32ClipBottom || y > pBitmap->s32ClipTop) continue;
    const S64 row = (S64)pBitmap->pixels_high_full_screen - 1 - y;
    if (row < 0 || row >= (S64)pBitmap->__u32PixelHeightOfBuffer) continue;
    std::memcpy(pDest + row * (S64)pBitmap->__u32PixelWidthOfBuffer + x0,
                pu16Pixels + r * (S64)THUMBNAIL_WIDTH + (x0 - ptAt.x), (size_t)(x1 - x0 + 1) * sizeof(U16));
  }
}

void T_NAV_vDrawPreviewThumbnail(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr || !T_NAV_bSnapshotThumbnailPreviewed()) return;
  ThumbnailDraw d{pBitmap, false, {}};
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    T_NAV_vWithSnapshotThumbnailPreview(vThumbnailUnderHold, &d);
  }
  if (d.bPlaced) vThumbnailLeader(pBitmap, d.place);
}

void T_NAV_vRenderViewSnapshot(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  T_NAV_vWithSnapshotPreviewImage(vSnapshotUnderHold, pBitmap);
}
