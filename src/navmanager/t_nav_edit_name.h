// How the navigation data manager writes a waypoint's, route's or track's
// name, shared with the chart overlays and the cursor window so that a
// name looks the same wherever it appears.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/g_fonts.h"

// Draws the name as G_STRING_vPut does, its anchor the lower-left corner.
void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pBitmap, COLOR color, POINT* pAnchor, const FONT_DEF* pFont,
                                      const char* pcName);
// The name's width in pixels in the font, as G_STRING_u32GetWidth gives it.
U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const char* pcName);
