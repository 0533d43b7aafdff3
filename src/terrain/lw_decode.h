// The image toolkit's JPEG 2000 reader: one picture at a time, opened from
// memory (the whole file read into the end of the toolkit's load buffer) or
// from its file, described, and decoded region by region at a reduction.
// 1 on success, 0 on failure; a failing description or decode ends the
// decoder, so later calls of the same read fail too. Used under the
// toolkit's lock (resource 44).
#pragma once

#include "terrain/itl_copy.h"
#include "terrain/jp2_glue.h"

// An open picture's properties, in this order.
typedef struct {
  S32 width;
  S32 height;
  S32 components;
  S32 bitsPerSample;
  S32 unusual;  // the decoder's property 5: 1 refuses the picture
  S32 colourSpace;
  S32 tileCount;
  S32 tileWidth;
  S32 tileHeight;
} LwImageInfo;

// Reads the file whole into the end of the load buffer and starts a decoder
// on it; 0 when it cannot be read, is longer than the load buffer or is not
// a JPEG 2000 picture.
S32 LwMemOpen(const char* pcPath);
void LwMemClose(void);
// Starts a decoder reading the file itself; 0 when it cannot be opened or
// started (the file then stays open until LwFileClose).
S32 LwFileOpen(const char* pcPath);
// Ends the decoder and closes the file: fclose's result, 0 without a file.
S32 LwFileClose(void);
// Bytes of the load buffer's end that the open picture's file takes (0 for
// none): what is left before it is the space for decoded pixels.
U32 LwLoadedLength(void);
S32 LwGetInfo(LwImageInfo* pInfo);
// 1 for 8-bit samples, property 5 not 1, grey or sRGB.
S32 LwCompatible(const LwImageInfo* pInfo);
// Decodes the region (pixels of the picture reduced by the factor, 1 or a
// power of two) into the target from its top-left corner, interleaved at
// the target's width and depth, only inside it.
S32 LwDecompress(ItlImage* pTarget, const ItlRect* pRegion, S32 nFactor);
