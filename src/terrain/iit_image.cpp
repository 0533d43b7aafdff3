// The image toolkit's interface: set-up and shutdown, settings, the choice
// of reader by extension, the plain JPEG reader and picture information.
// State (load buffer, caches, settings, open files) is process-wide and
// guarded by the callers' resource 44.
//
// A plain JPEG picture is decoded whole at full size into the load buffer
// and must fit it; JPEG 2000 and TPG pictures are read through the tile
// caches (iit_cache). Every reader closes what it opened before it returns.
#include "terrain/iit_image.h"

#include <math.h>
#include <strings.h>
#include <string.h>

#include "kernel/h_memory.h"
#include "terrain/iit_cache.h"
#include "terrain/iit_jpeg.h"
#include "terrain/lw_decode.h"
#include "terrain/tpg_decode.h"

U8* gIITLoadBuffer = nullptr;
U32 gIITLoadBufferSize = 0;
float gIITResamplingThresh = 0.65f;
S32 gIITInterpMethod = ITL_NEAREST;

namespace {

S32 nReadJpg(const char* path, ItlImage* dest, ItlRect* S, ItlRect* D) {
  ImageInfo info;
  if (!JpegGetFileInfo(path, &info)) return IIT_ERR_JPEG_FILE;
  const ItlImage picture = {nullptr, info.width, info.height, info.depth, 0};
  if (!itlCheckRects(&picture, dest, S, D)) return 0;
  const U64 bytes = (U64)info.width * (U64)info.height * (U64)info.depth;
  if (bytes > gIITLoadBufferSize) return IIT_ERR_LOAD_BUFFER;
  JpegBufferDesc r = {};
  r.width = info.width;
  r.height = info.height;
  r.components = info.depth;
  r.output = gIITLoadBuffer;
  r.outputSize = gIITLoadBufferSize;
  if (!JpegFileDecompress(path, &r)) return IIT_ERR_DECODING;
  const ItlImage decoded = {gIITLoadBuffer, info.width, info.height, info.depth, (U32)bytes};
  itlCopyImage(&decoded, dest, S, D, gIITInterpMethod);
  return 0;
}

S32 nRead(S32 type, const char* path, ItlImage* dest, ItlRect* S, ItlRect* D) {
  switch (type) {
    case IIT_TYPE_JPEG:
      return nReadJpg(path, dest, S, D);
    case IIT_TYPE_JP2:
      return ReadJP2Image(path, dest, S, D);
    case IIT_TYPE_TPG:
      return ReadTpgImage(path, dest, S, D);
    default:
      return IIT_ERR_TYPE;
  }
}

}  // namespace

S32 iitInitToolkit(U8* pLoadBuffer, U32 u32Size, S32 nCount, const S32* pnSizes, const S32* pnCounts,
                   U8* const* ppMemories) {
  itlInit();
  gIITLoadBuffer = pLoadBuffer;
  if (pLoadBuffer == nullptr) {
    gIITLoadBufferSize = 0;
    ReleaseAllTileCaches();
    return IIT_ERR_MEMORY;
  }
  gIITLoadBufferSize = u32Size;
  return InitTileCaches(pnSizes, pnCounts, ppMemories, nCount);
}

void iitShutdown(void) {
  gIITLoadBuffer = nullptr;
  gIITLoadBufferSize = 0;
  ReleaseAllTileCaches();
}

S32 TypeFromExtension(const char* path) {
  if (path == nullptr || path[0] == '\0') return IIT_TYPE_NONE;
  const char* dot = strrchr(path, '.');
  if (dot == nullptr) return IIT_TYPE_NONE;
  const char* ext = dot + 1;
  static const struct {
    const char* ext;
    S32 type;
  } kTypes[] = {{"g1", IIT_TYPE_JPEG},  {"jpeg", IIT_TYPE_JPEG}, {"jpg", IIT_TYPE_JPEG},
                {"g2", IIT_TYPE_JP2}, {"jp2", IIT_TYPE_JP2},   {"tpg", IIT_TYPE_TPG}};
  for (const auto& t : kTypes)
    if (strcasecmp(ext, t.ext) == 0) return t.type;
  return IIT_TYPE_NONE;
}

S32 iitReadImage(const char* pcPath, ItlImage* pImage, const ItlRect* pSource, const ItlRect* pDest) {
  const S32 type = TypeFromExtension(pcPath);
  if (type == IIT_TYPE_NONE) return IIT_ERR_TYPE;
  if (pImage == nullptr || pImage->data == nullptr || pSource == nullptr || pDest == nullptr ||
      pImage->width <= 0 || pImage->height <= 0 || (pImage->depth != 2 && pImage->depth != 3) ||
      (U64)pImage->width * pImage->height * pImage->depth > pImage->imageSize)
    return IIT_ERR_RECT;
  ItlRect S = *pSource, D = *pDest;
  return nRead(type, pcPath, pImage, &S, &D);
}

S32 iitGetImageInfo(const char* pcPath, ImageInfo* pInfo) {
  if (pInfo == nullptr) return IIT_ERR_TYPE;
  switch (TypeFromExtension(pcPath)) {
    case IIT_TYPE_JPEG: {
      ImageInfo info;
      if (!JpegGetFileInfo(pcPath, &info)) return IIT_ERR_OPEN;
      *pInfo = info;
      return 0;
    }
    case IIT_TYPE_JP2: {
      if (!LwMemOpen(pcPath)) return IIT_ERR_OPEN;
      LwImageInfo li;
      const bool ok = LwGetInfo(&li) && LwCompatible(&li);
      LwMemClose();
      if (!ok) return IIT_ERR_DECODING;
      *pInfo = {li.width, li.height, li.components};
      return 0;
    }
    case IIT_TYPE_TPG: {
      TpgInfo ti;
      const bool ok = TpgOpen(pcPath) && TpgGetInfo(&ti);
      TpgClose();
      if (!ok) return IIT_ERR_DECODING;
      *pInfo = {ti.width, ti.height, 3};
      return 0;
    }
    default:
      return IIT_ERR_TYPE;
  }
}

ItlImage* iitGetImage(const char* pcPath, const ItlRect* pSource, S32 w, S32 h, S32 depth) {
  if (pSource == nullptr || w <= 0 || h <= 0 || (depth != 2 && depth != 3)) return nullptr;
  const U64 bytes = (U64)w * (U64)h * (U64)depth;
  if (bytes > 0xFFFFFFFFull) return nullptr;
  ItlImage* p = static_cast<ItlImage*>(H_MEMORY_pvMalloc(sizeof(ItlImage)));
  if (p == nullptr) return nullptr;
  if (!itlAllocateImage(p, w, h, depth, 0)) {
    H_MEMORY_vFree(p);
    return nullptr;
  }
  const S32 type = TypeFromExtension(pcPath);
  ItlRect S = *pSource, D = {0, 0, w, h};
  if (type == IIT_TYPE_NONE || nRead(type, pcPath, p, &S, &D) != 0) {
    iitFreeImage(p);
    return nullptr;
  }
  return p;
}

void iitFreeImage(ItlImage* p) {
  if (p == nullptr) return;
  itlDeallocateImage(p);
  H_MEMORY_vFree(p);
}

float iitSetResamplingThreshold(float f) {
  if (!(f >= 1.0f && f <= 2.0f)) return -1.0f;
  const float previous = gIITResamplingThresh * 2.0f;
  gIITResamplingThresh = f / 2.0f;
  return previous;
}

S32 iitSetInterpolationMethod(S32 nMethod) {
  const S32 previous = gIITInterpMethod;
  gIITInterpMethod = nMethod;
  return previous;
}

void iitForceFileClose(void) {
  TpgClose();
  LwFileClose();
  CloseJPGFile();
}
