// The image toolkit: regions of JPEG, JPEG 2000 and tiled (TPG) pictures
// read into a rectangle of the caller's image, resampled to its size, and
// pictures' sizes. One process-wide instance over a load buffer and tile
// caches given at set-up; every caller holds resource 44 (RES_IIT) around
// each call, set-up and shutdown included.
#pragma once

#include "kernel/l_types.h"
#include "terrain/itl_copy.h"
#include "terrain/itl_rotate.h"

// Results of the toolkit and its readers.
constexpr S32 IIT_ERR_MEMORY = -1;          // set-up without a load buffer; no memory for the cache table
constexpr S32 IIT_ERR_OPEN = -2;            // the file cannot be opened (or, for information, read or accepted)
constexpr S32 IIT_ERR_TYPE = -3;            // type not recognised; a JPEG 2000 file not read or not supported
constexpr S32 IIT_ERR_RECT = -8;            // no cache of that tile size; a tile count outside 1 to 1000
constexpr S32 IIT_ERR_DECODING = -11;       // decoding failed
constexpr S32 IIT_ERR_LOAD_BUFFER = -17;    // the decoded pixels do not fit the load buffer
constexpr S32 IIT_ERR_NOTHING_DRAWN = -18;  // the TPG reader drew nothing
constexpr S32 IIT_ERR_JPEG_FILE = -20;      // the JPEG file cannot be opened or its header read

// A tiled picture's limits the reader accepts.
constexpr U32 TPG_MAX_TILE = 4096;
constexpr U32 TPG_MAX_SIDE = 65536;
constexpr U32 TPG_MAX_PREFIX = 4096;
// The largest region the least forms decoded in one call (pixels).
constexpr U64 IIT_MAX_REGION_PIXELS = 64ull << 20;

// Picture types by the path's last extension.
enum { IIT_TYPE_NONE = 0, IIT_TYPE_JPEG = 1, IIT_TYPE_JP2 = 2, IIT_TYPE_TPG = 3 };

// The toolkit's load buffer, given at set-up and never freed by it:
// decoded pixels go to its start, a JPEG 2000 file read whole to its end.
extern U8* gIITLoadBuffer;
extern U32 gIITLoadBufferSize;
// The resampling threshold, stored halved (0.65: a setting of 1.3).
extern float gIITResamplingThresh;
// The copy method of every read: 0 nearest, 1 bilinear.
extern S32 gIITInterpMethod;

// The unit's set-up: a 3 MiB load buffer and caches of 64 tiles of 256,
// 128 of 128 and 256 of 64 pixels.
constexpr U32 IIT_LOAD_BUFFER_BYTES = 3u << 20;
constexpr S32 IIT_CACHE_COUNT = 3;
constexpr S32 IIT_CACHE_TILE_SIZES[IIT_CACHE_COUNT] = {256, 128, 64};
constexpr S32 IIT_CACHE_TILE_COUNTS[IIT_CACHE_COUNT] = {64, 128, 256};

// Fills the weight table, stores the load buffer and builds the caches
// (their memories each hold IIT_u64CacheBytes of iit_cache.h): 0, -1 or -8.
// Without a buffer the caches are released and the result is -1.
S32 iitInitToolkit(U8* pLoadBuffer, U32 u32LoadBufferSize, S32 nCacheCount, const S32* pnTileSizes,
                   const S32* pnTileCounts, U8* const* ppCacheMemories);
// Forgets the load buffer and releases the caches.
void iitShutdown(void);

// Reads the source rectangle of the picture into the destination rectangle
// of the image; the caller's rectangles are not changed. 0 or a code above.
S32 iitReadImage(const char* pcPath, ItlImage* pImage, const ItlRect* pSource, const ItlRect* pDest);
// Width, height and bytes per decoded pixel; written only on success.
S32 iitGetImageInfo(const char* pcPath, ImageInfo* pInfo);
// A new image (heap) of the size and depth holding the source rectangle of
// the picture; none on any failure.
ItlImage* iitGetImage(const char* pcPath, const ItlRect* pSource, S32 nWidth, S32 nHeight, S32 nDepth);
void iitFreeImage(ItlImage* pImage);
// 1.0 to 2.0: stored halved, the previous setting returned; else -1.0 and
// nothing changes.
float iitSetResamplingThreshold(float fThreshold);
// The method of later reads; the previous one returned.
S32 iitSetInterpolationMethod(S32 nMethod);
// Closes whatever a reader left open.
void iitForceFileClose(void);
S32 TypeFromExtension(const char* pcPath);
