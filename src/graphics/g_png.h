// Writes a bitmap as a PNG file so that a person can look at what was drawn
// (tests, developer tools).
#pragma once

#include "graphics/g_bitmap.h"

// Writes the drawing area (pixels_wide x pixels_high, logical top row first)
// as an 8-bit RGB PNG; FALSE when the file cannot be written.
BOOLEAN G_PNG_bWriteBitmap(const BITMAP* pBitmap, const char* pcPath);
