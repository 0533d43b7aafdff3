// Bitmap headers and pixel buffers on the program heap.
#include "graphics/g_buffers.h"

#include <cstdint>
#include <cstring>

#include "kernel/h_memory.h"

namespace {

// Room in front of pBuffer for the block's own address, and the alignment of
// pBuffer (8 bytes, so that fills may use 64-bit stores).
constexpr uintptr_t BUFFER_ALIGN = 8;
constexpr U32 BUFFER_SLACK = sizeof(void*) + BUFFER_ALIGN - 1;

void vFillHeader(BITMAP* p, U32 u32Width, U32 u32Height) {
  p->pixels_wide = (S32)u32Width;
  p->pixels_high = (S32)u32Height;
  p->pixels_wide_full_screen = (S32)u32Width;
  p->pixels_high_full_screen = (S32)u32Height;
  p->s32ClipLeft = 0;
  p->s32ClipBottom = 0;
  p->s32ClipRight = (PIXEL)u32Width - 1;
  p->s32ClipTop = (PIXEL)u32Height - 1;
  p->s32ClipLeft_full_screen = 0;
  p->s32ClipBottom_full_screen = 0;
  p->s32ClipRight_full_screen = (PIXEL)u32Width - 1;
  p->s32ClipTop_full_screen = (PIXEL)u32Height - 1;
  p->__u32PixelWidthOfBuffer = (u32Width + 1) & ~1u;
  p->__u32PixelHeightOfBuffer = (u32Height + 1) & ~1u;
}

// A buffer block of u64Bytes pixel bytes; pBuffer inside it, the block's
// address in the word before. Null when it cannot be had.
U32* pu32AllocateBuffer(U64 u64Bytes) {
  if (u64Bytes > 0xFFFFFFFFull - BUFFER_SLACK) return nullptr;
  void* pvBlock = H_MEMORY_pvMallocExternal((U32)u64Bytes + BUFFER_SLACK);
  if (pvBlock == nullptr) return nullptr;
  uintptr_t u = ((uintptr_t)pvBlock + BUFFER_SLACK) & ~(BUFFER_ALIGN - 1);
  std::memcpy((void*)(u - sizeof(void*)), &pvBlock, sizeof(void*));
  return (U32*)u;
}

void vFreeBuffer(U32* pBuffer) {
  if (pBuffer == nullptr) return;
  void* pvBlock;
  std::memcpy(&pvBlock, (const char*)pBuffer - sizeof(void*), sizeof(void*));
  H_MEMORY_vFree(pvBlock);
}

}  // namespace

BITMAP* G_BUFFERS_pCreateBitmap(U32 u32Width, U32 u32Height, BITMAP* pHeader, void* pvBuffer) {
  if (u32Width > 0x7FFFFFFEu) u32Width = 0x7FFFFFFEu;
  if (u32Height > 0x7FFFFFFEu) u32Height = 0x7FFFFFFEu;
  if (pHeader == nullptr) pHeader = (BITMAP*)H_MEMORY_pvMalloc(sizeof(BITMAP));
  vFillHeader(pHeader, u32Width, u32Height);
  if (pvBuffer != nullptr) {
    pHeader->pBuffer = (U32*)pvBuffer;
  } else {
    pHeader->pBuffer = pu32AllocateBuffer((U64)pHeader->__u32PixelWidthOfBuffer *
                                          pHeader->__u32PixelHeightOfBuffer * 2u);
  }
  return pHeader;
}

void G_BUFFERS_vFreeBitmap(BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  vFreeBuffer(pBitmap->pBuffer);
  H_MEMORY_vFree(pBitmap);
}

BITMAP* G_BUFFERS_pCreateFullScreenBitmap(void) {
  BITMAP* p = G_BUFFERS_pCreateFullScreenBitmapHeader();
  p->pBuffer = pu32AllocateBuffer(G_SCREEN_BYTES);
  return p;
}

void G_BUFFERS_vFreeFullScreenBitmap(BITMAP* pBitmap) { G_BUFFERS_vFreeBitmap(pBitmap); }

BITMAP* G_BUFFERS_pCreateFullScreenBitmapHeader(void) {
  BITMAP* p = (BITMAP*)H_MEMORY_pvMalloc(sizeof(BITMAP));
  vFillHeader(p, G_SCREEN_PIXELS_WIDE, G_SCREEN_PIXELS_HIGH);
  p->pBuffer = nullptr;
  return p;
}

void G_BUFFERS_vFreeFullScreenBitmapHeader(BITMAP* pBitmap) {
  if (pBitmap != nullptr) H_MEMORY_vFree(pBitmap);
}
