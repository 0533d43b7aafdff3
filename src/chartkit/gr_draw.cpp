// Chart symbols of the raster library. Stand-in for the icon drawing until
// the icon tables are built: the marks below, through the library's pixels.
#include "chartkit/gr_draw.h"

#include <stdlib.h>

ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* pGC, SINT nSymbol, SINT nType) {
  (void)nSymbol;
  const S64 c = pGC->cp.px, r = pGC->cp.py;
  for (SINT dy = -2; dy <= 2; dy++) {
    for (SINT dx = -2; dx <= 2; dx++) {
      bool on;
      switch (nType) {
        case 0: on = true; break;
        case 1: on = abs(dx) + abs(dy) <= 2; break;
        case 2: on = dx == 0 || dy == 0 || abs(dx) == abs(dy); break;
        default: on = dx == 0 || dy == 0; break;
      }
      if (on && gf_bInClip(pGC, c + dx, r + dy)) gf_PutPixel(pGC, (SINT)(c + dx), (SINT)(r + dy));
    }
  }
  return ERR_SUCCESS;
}

U16 gr_u16GetPixel(const GR_CONTEXT* pGC, SINT x, SINT y) {
  const S64 r = (S64)pGC->pixdim.ph - 1 - y;
  if (x < 0 || x >= pGC->pixdim.pw || r < 0 || r >= pGC->pixdim.ph) return 0;
  return gf_GetPixel(pGC, x, (SINT)r);
}
