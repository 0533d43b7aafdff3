// User palette switching: the unit has a single palette, so there is nothing
// to switch and no menu item to register.
#include "graphics/g_color.h"

void U_PALETTE_vChangePalette(COLOR_PALETTE_ID ePalette) {}

void U_PALETTE_vRegisterMenuItem(void) {}
