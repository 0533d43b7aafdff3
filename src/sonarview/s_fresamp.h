// Column resampling: a run of ping samples onto a given number of output
// cells. A short run is stretched by picking samples at a fixed-point step;
// a long run is shrunk by keeping the strongest sample of each group, so a
// small strong echo (a fish, the bottom) never drops out of a column.
#pragma once

#include "kernel/l_types.h"

// Writes exactly u32OutputLength bytes to pu8OutData. u32InputLength is the
// number of input samples the output covers; u32ExtentOfInputData is how
// many of them exist at pu8InData (the rest of the span lies beyond the end
// of the ping): input at or beyond the extent is never read and the cells
// that fall there are 0. No allocation; one division per call.
void S_FRESAMPLE_vFastResample(const U8* pu8InData, U32 u32InputLength, U32 u32ExtentOfInputData, U8* pu8OutData,
                               U32 u32OutputLength);

// The largest byte from first to last inclusive; 0 when last lies before
// first.
U8 S_FRESAMPLE_u8FindMax(const U8* first, const U8* last);
