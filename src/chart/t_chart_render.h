// The chart task's least render: one map of a chart file drawn whole into a
// 1024 x 768 chart image by the card chart engine, until the background
// render with its map choice, checkpoints and composite passes is built.
#pragma once

#include "chartkit/ch2_map.h"
#include "chartkit/ch2_record.h"

// The level a map is drawn at once: the coarsest at which the image keeps
// its own size (one below the map's own coarsest level, where the engine
// takes a 512-pixel view).
SINT T_CHART_RENDER_nBestLevel(const MAPHEADER2* pHeader);
// Draws the map centred on its middle at its best level into a 1024 x 768
// surface (rows of 512 words, top row first): areas, lines and symbols of
// every layer, and the rest that no area covered in the uncharted colour,
// at its place in the layer order (before the first line or symbol layer).
// *pMap gets the map context of the picture.
ERRORCODE T_CHART_RENDER_eDrawMap(const MAPHEADER2* pHeader, U32* pSurface, MAPCONTEXT2* pMap);
// The pixel of the picture (y counted up from the bottom) that shows a
// point in Mercator metres.
POINT T_CHART_RENDER_ptPixelOf(const MAPCONTEXT2* pMap, POINT ptMetres);
