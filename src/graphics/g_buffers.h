// Creation and release of bitmaps and of the full-screen bitmap.
//
// A bitmap created here owns two heap blocks: the header and the pixel
// buffer. The buffer block is a little larger than the pixels need; pBuffer
// is aligned inside it and the pointer-sized word just before pBuffer holds
// the block's own address, which the free functions use. A bitmap whose
// buffer came from elsewhere (a display buffer, a static area, a caller's
// array) carries no such word: never free it with a function that frees the
// buffer.
#pragma once

#include "graphics/g_bitmap.h"

// Fills the header (allocating one when pHeader is null) for a u32Width x
// u32Height picture: both clips 0..width-1 by 0..height-1, stride = width
// rounded up to even, buffer rows = height rounded up to even. Uses pvBuffer
// when given (it must hold stride x rows pixels), else allocates the pixels;
// when that fails pBuffer is null.
BITMAP* G_BUFFERS_pCreateBitmap(U32 u32Width, U32 u32Height, BITMAP* pHeader, void* pvBuffer);
// Frees the buffer block (when pBuffer is not null) and then the header.
void G_BUFFERS_vFreeBitmap(BITMAP* pBitmap);
// An 800 x 600 bitmap with full clips and its own 960,000-byte buffer
// (pBuffer null when that allocation fails).
BITMAP* G_BUFFERS_pCreateFullScreenBitmap(void);
void G_BUFFERS_vFreeFullScreenBitmap(BITMAP* pBitmap);
// An 800 x 600 header with full clips and no buffer; the caller stores a
// display buffer into pBuffer.
BITMAP* G_BUFFERS_pCreateFullScreenBitmapHeader(void);
// Frees only the header.
void G_BUFFERS_vFreeFullScreenBitmapHeader(BITMAP* pBitmap);
