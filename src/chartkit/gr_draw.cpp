// Reading back a pixel of a raster context, for tests.
#include "chartkit/gr_draw.h"

U16 gr_u16GetPixel(const GR_CONTEXT* pGC, SINT x, SINT y) {
  const S64 r = (S64)pGC->pixdim.ph - 1 - y;
  if (x < 0 || x >= pGC->pixdim.pw || r < 0 || r >= pGC->pixdim.ph) return 0;
  return gf_GetPixel(pGC, x, (SINT)r);
}
