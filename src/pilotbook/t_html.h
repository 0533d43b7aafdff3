// Task body of HTMLTASK.
#pragma once

void T_HTML_vMain(void);

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"

// Draw routine of the pilot-book pane: draws nothing until pages are laid
// out (the chart pane beside it is drawn by the chart task).
void T_HTML_vDrawHtmlView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
