// The start-up task's screens.
#include "system/t_startup_screens.h"

#include "graphics/g_bmp.h"

// The first four screens hand their bitmap to G_BMP_vSet with 0 and draw nothing more, and the
// last leaves it untouched. None of them uses its window argument.
void T_STARTUP_vDisplaySplashScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) { G_BMP_vSet(pBitmap, 0); }
void T_STARTUP_vDisplayStartupMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) { G_BMP_vSet(pBitmap, 0); }
void T_STARTUP_vDisplayDisclaimer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) { G_BMP_vSet(pBitmap, 0); }
void T_STARTUP_vDrawSelfTestView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) { G_BMP_vSet(pBitmap, 0); }
void T_STARTUP_vDrawTransducerNotDetected(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}
