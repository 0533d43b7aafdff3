// The screenshot thumbnail beside its waypoint on the chart while the user
// browses screenshots (layer SNAPSHOT_THUMBNAIL_LAYER, drawn by
// T_NAV_vDrawPreviewThumbnail of overlay/t_nav_overlay.h), and the opened
// screenshot over the whole screen (layer SNAPSHOT_PREVIEW_LAYER, drawn by
// T_NAV_vRenderViewSnapshot of nav/t_nav.h). Both on the view task.
#pragma once

#include "nav/t_nav.h"

// The frame: 214 x 164 outside, a 212 x 162 border inside it, a 202 x 152
// mat, the 200 x 150 picture 7 pixels in from the frame's corner.
constexpr S32 NAV_THUMBNAIL_FRAME_W = 214;
constexpr S32 NAV_THUMBNAIL_FRAME_H = 164;
constexpr S32 NAV_THUMBNAIL_PICTURE_INSET = 7;

// Where the thumbnail of a screenshot taken at ptWaypointMM goes in a chart
// drawn with pNVI's centre, turn and scale (y counts upwards): ptAt the
// waypoint's pixel, ptCorner the frame's lower-left corner, ptLeader the
// start of the leader line that runs to ptAt. Beside (the chart and
// side-imaging view): right of the waypoint, centred on it in height;
// otherwise below it, centred on it in width and moved left to end at
// nClipRight when it would pass it. FALSE for a waypoint beyond the
// chart's 800-pixel square or a view without scale.
typedef struct {
  POINT ptAt;
  POINT ptCorner;
  POINT ptLeader;
} NAV_THUMBNAIL_PLACE;
BOOLEAN T_NAV_bPlaceThumbnail(NAV_VIEW_INFO* pNVI, POINT ptWaypointMM, BOOLEAN bBeside, S32 nClipRight,
                              NAV_THUMBNAIL_PLACE* pPlace);

// The 200 x 150 picture pu16Pixels (stored row after row, the first row the
// picture's bottom) with its lower-left pixel at logical ptAt. Only pixels
// inside both the bitmap's clip and its buffer are written.
void T_NAV_vPutThumbnailPicture(BITMAP* pBitmap, const U16* pu16Pixels, POINT ptAt);
