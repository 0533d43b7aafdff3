// The image toolkit: photos read into a rectangle of a 16-bit picture
// buffer, and a picture turned into another. Least form until the terrain
// and imagery library is built: .jpg (libjpeg), .jp2 (OpenJPEG) and tiled
// .tpg pictures, decoded whole per call and resampled to the nearest pixel.
// Callers hold resource 44 (RES_IIT).
#pragma once

#include "kernel/l_types.h"
#include "terrain/itl_copy.h"

// Results below 0.
constexpr S32 IIT_ERR_MEMORY = -1;
constexpr S32 IIT_ERR_OPEN = -2;
constexpr S32 IIT_ERR_RECT = -8;
constexpr S32 IIT_ERR_FORMAT = -9;
constexpr S32 IIT_ERR_DECODING = -11;
constexpr S32 IIT_ERR_LOAD_BUFFER = -17;
constexpr S32 IIT_ERR_DECODE = -20;
constexpr S32 IIT_ERR_READ = -26;

// A tiled picture's limits the reader accepts.
constexpr U32 TPG_HEADER_BYTES = 52;
constexpr U32 TPG_ENTRY_BYTES = 24;
constexpr U32 TPG_MAX_TILE = 4096;
constexpr U32 TPG_MAX_SIDE = 65536;
constexpr U32 TPG_MAX_PREFIX = 4096;
// The largest source region decoded in one call (pixels).
constexpr U64 IIT_MAX_REGION_PIXELS = 64ull << 20;

// The toolkit's load buffer, given at set-up and never freed by it:
// decoded pixels go to its start, a JPEG 2000 file read whole to its end.
extern U8* gIITLoadBuffer;
// The load buffer the unit sets the toolkit up with (3 MiB).
constexpr U32 IIT_LOAD_BUFFER_BYTES = 3u << 20;
extern U32 gIITLoadBufferSize;
// Sets the toolkit up over the load buffer (the weight table filled); -1
// without a buffer.
S32 iitInitToolkit(U8* pLoadBuffer, U32 u32LoadBufferSize);

// The size and depth (bytes per pixel of the decoded picture) of an image
// file: 0 or a negative code.
S32 iitGetImageInfo(const char* pcPath, ImageInfo* pInfo);

// Decodes the source rectangle (whole picture for a negative width or
// height) of the file, type by its extension, into the destination
// rectangle of the image, resampled; parts of the destination outside the
// buffer are left alone. 0 or a negative code.
S32 iitReadImage(const char* pcPath, ItlImage* pImage, const ItlRect* pSource, const ItlRect* pDest);
// Turns the source around (sx, sy) by fAngle degrees (clockwise on
// screen) into the destination around (dx, dy); destination pixels whose
// source lies outside keep their value.
S32 itlRotateImage(const ItlImage* pSource, ItlImage* pDest, S32 sx, S32 sy, S32 dx, S32 dy, float fAngle,
                   S32 nFlags);
// A tiled picture in memory decoded whole to RGB888 (width x height x 3
// into pOut, which holds u32OutBytes); the reader of the file form, for
// the fuzz target. 0 or a negative code; *pnWidth and *pnHeight the
// picture's size.
S32 iitDecodeTpg(const U8* pFile, U32 u32Size, const ItlRect* pSource, U8* pOut, U64 u64OutBytes, S32* pnWidth,
                 S32* pnHeight);
// The picture size of a tiled picture in memory (0 or a negative code).
S32 iitTpgSize(const U8* pFile, U32 u32Size, S32* pnWidth, S32* pnHeight);
// Forgets the load buffer (the least form keeps no caches).
void iitShutdown(void);
