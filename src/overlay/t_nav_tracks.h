// The saved tracks over a chart image.
#pragma once

#include "nav/t_nav.h"

// Draws the shown saved tracks into the view (the chart's images take them
// as they are rendered). Least form: nothing, until the track overlay is
// built.
void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO* pNVI, BOOLEAN bSelected);
