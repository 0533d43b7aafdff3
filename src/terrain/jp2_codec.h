// JPEG 2000 textures of terrain tiles: one texture at a time, started on
// its compressed bytes and then decoded whole at a reduction into the
// caller's buffer, rows at the reduced width. 1 on success, 0 on failure.
// Used only from the 3D chart task's terrain loading.
#pragma once

#include "terrain/jp2_glue.h"

// Starts a decoder on the texture and hands out its full width and height.
S32 Jp2_DecodeImage(const U8* pData, U32 u32Length, S32* pnWidth, S32* pnHeight);
// Decodes the started texture at the factor (1 or a power of two) into the
// buffer of u32BufferSize bytes, which must hold the reduced picture; the
// decoder is ended in every case.
S32 Jp2_GetImage(U8* pBuffer, S32 nFactor, U32 u32BufferSize);
