// Median filters of 8-bit sample buffers: lengths 3, 5 and 7 by fast
// special cases, any other length by a histogram.
#pragma once

#include "kernel/l_types.h"

// Median filter of u32DataLength samples of pu8Data into pu8Filtered (a
// separate buffer). Every output is the median of the u32FilterLength
// samples around it (lengths 3, 5, 7: the end samples repeated beyond the
// ends). Lengths 3 and 5 filter any non-empty buffer; length 7 writes
// nothing for buffers of six samples or fewer; any other length follows
// the histogram rule (for even lengths the window holds one sample more
// and the result is the (length / 2)-th smallest). Not for two threads at
// once: the general length uses one static histogram.
void U_MEDIAN_vFilter(const U8* pu8Data, U8* pu8Filtered, U32 u32DataLength, U32 u32FilterLength);

// The median of five values by a fixed tree of comparisons.
U32 u32FastMedian5(U32 a, U32 b, U32 c, U32 d, U32 e);

// One step of the sorted window of seven: pu8SortedData holds seven values
// in ascending order, pnSortedIndex the sample index of each. The entry of
// sample nIndexOut is replaced by u8DataIn (sample nIndexIn) at its sorted
// place, before any equal values. Nothing changes when no entry carries
// nIndexOut.
void U_MEDIAN_vReplace7(int* pnSortedIndex, U8* pu8SortedData, int nIndexOut, int nIndexIn, U8 u8DataIn);
