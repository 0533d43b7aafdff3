// Task body of HTMLTASK.
#pragma once

void T_HTML_vMain(void);

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"

// Draw routine of the pilot-book pane: draws nothing until pages are laid
// out (the chart pane beside it is drawn by the chart task).
void T_HTML_vDrawHtmlView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);

// Where a page lies: the cards in slot 0 and slot 1.
typedef enum : S32 { HTML_DEVICE_NONE = 0, HTML_DEVICE_FLASH = 1, HTML_DEVICE_MMC0 = 2, HTML_DEVICE_MMC1 = 3 } HTML_DEVICE;

// "access://host<card root><path>" as a new heap text (H_MEMORY_vFree);
// null when the device has no card root or the URL does not fit.
char* T_HTML_psMakeURL(const char* pcAccess, const char* pcHost, HTML_DEVICE eDevice, const char* pcPath);
// Asks the browser to load a page; the search comment is the text looked
// for on it. Least form until the browser lays pages out: the request is
// logged ("pilot book: load <url> ...").
void T_HTML_vLoadURL(S32 nBrowser, const char* pcURL, HTML_DEVICE eDevice, const char* pcComment, BOOLEAN bRelative);
