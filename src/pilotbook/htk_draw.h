// Drawing a laid-out pilot-book page into a chart-kit graphics context that
// covers exactly the page window: the window cleared to the page
// background, every display element that meets the window drawn with its
// font, colour, underline and strike-through, the active hyperlink and the
// parts a text search found marked, and image pictures copied.
#pragma once

#include "pilotbook/htk_page.h"

// Draws the window of the page whose top left corner is origin (page
// coordinates, both 0 or more: else 0x400001 and nothing drawn). limit is
// the bottom right corner of the page area to draw (null: origin + the
// window). highlight marks the active hyperlink and the search results.
ERRORCODE htk_drawPage(HTML_PAGE_INFO* page, GR_CONTEXT* gc, const PIXELPOS* origin, const PIXELPOS* limit,
                       BOOLEAN highlight);
// One text element.
ERRORCODE htk_drawTextOnGc(HTML_PAGE_INFO* page, SINT index, GR_CONTEXT* gc, BOOLEAN highlight);
