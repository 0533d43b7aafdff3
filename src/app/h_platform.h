// Platform set-up at start.
#pragma once

// Once, from Main: the board root and its device stand-ins, the icon
// palette, the card slots, the chart cache, the chart engine's palette,
// fonts and patterns, and the image toolkit, in that order.
void H_PLATFORM_vSetup(void);
