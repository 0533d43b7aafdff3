// JPEG textures of terrain tiles: decoded from memory at the record's width
// over the stream's (1/1, 1/2, 1/4 or 1/8), their headers, and pixels
// encoded into memory. 1 on success, 0 on failure.
#pragma once

#include "terrain/jpeg_glue.h"

// The record's input at record width / stream width: the components must
// equal the stream's and the scaled picture fit the output size.
S32 JpegDecompress(JpegBufferDesc* pRecord);
// Width, height and components of the input stream into the record; 0 when
// its header cannot be read.
S32 JpegGetInfo(JpegBufferDesc* pRecord);
// The record's pixels at its quality into its output; output length set.
S32 JpegCompress(JpegBufferDesc* pRecord);
