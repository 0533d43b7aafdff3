// The chart engine's three built-in bitmap fonts (6 x 9, 6 x 11, 9 x 15).
#pragma once

#include "chartkit/gr_context.h"

// Each fills the record with its font: 0, or 1 for a null record.
int fnt_INIT_Marovia06x09(FONT* pFont);
int fnt_INIT_Marovia06x11(FONT* pFont);
int fnt_INIT_Marovia09x15(FONT* pFont);
