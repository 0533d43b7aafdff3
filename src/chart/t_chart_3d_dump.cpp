// The 3D chart's screen dump: the picture of the OpenGL layer. On the board
// the layer is the framebuffer's first screen; here it is pixmap 0, where
// the 3D chart copies each frame it draws.
#include "chart/t_chart_3d_dump.h"

#include <string.h>

#include "platform/dd_lcd.h"

void T_CHART_3D_vDumpActiveDisplayBuffer(U32* pu32Buffer) {
  constexpr size_t SCREEN_BYTES = 960000;
  if (pu32Buffer == nullptr) return;
  const U16* pPicture = DD_LCD_pu16PixmapMemory(0);
  if (pPicture == nullptr) return;
  memcpy(pu32Buffer, pPicture, SCREEN_BYTES);
}
