// JPEG tiles of tiled pictures: decoded from memory at full size or scaled
// by 1/2, 1/4 or 1/8, their headers, and pixels encoded into memory. 1 on
// success, 0 on failure.
#pragma once

#include "terrain/jpeg_glue.h"

// The tile at full size: width, height and components equal the record's,
// which fit the output size.
S32 TJpegDecompress(JpegBufferDesc* pRecord);
// The tile at numerator / denominator: components equal, and the output
// size holds the stream's full-size pixels (and so the scaled ones).
S32 TJpegDecompressScale(JpegBufferDesc* pRecord, S32 nNumerator, S32 nDenominator);
// Width, height and components of the input stream into the record; 0 when
// its header cannot be read.
S32 TJpegGetInfo(JpegBufferDesc* pRecord);
S32 TJpegCompress(JpegBufferDesc* pRecord);
