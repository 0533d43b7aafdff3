// TrueType text: scalable anti-aliased text at any pixel height, drawn from
// the one narrow bold sans-serif face compiled into the program (fnt) through
// FreeType and its cache subsystem, with a cache of the glyphs rendered so far
// (graphics/g_glyph_pool.h: bounded, apart from the program heap, the least
// recently used glyphs dropped when full).
//
// Size convention: a text height H is rendered at the FreeType pixel size
// H x 60 / 44, so that the capitals come out close to H pixels tall. Text is
// placed with its baseline on the anchor's row; a space advances H / 2, any
// other glyph its bitmap width + H / 64 + 1 (its left bearing is not used).
//
// Character bytes are looked up in the face's current character map: map 0
// holds the Latin set, map 1 the Croatian/Russian/Bulgarian set (both in the
// byte codes of the bitmap fonts), map 2 is Unicode.
//
// Every function may be called from any thread (one lock guards the face, the
// caches and the glyph cache). u32FontStyle is accepted and changes nothing.
// A height of 0 or above 600 (taller than the screen) draws nothing and
// measures 0.
#pragma once

#include "graphics/g_bitmap.h"

// The face: an OpenType file of a narrow (width class 3) bold (weight 700)
// sans-serif with the three character maps above, in that order.
extern const U8 fnt[];
extern const U32 G_TRUETYPE_u32FaceBytes;

// Sets up FreeType, the memory face and the caches, and empties the glyph
// cache. FALSE at the first failing step; the text functions then draw
// nothing and measure 0. A second call after success changes nothing.
BOOLEAN G_TRUETYPE_bInit(void);
// With a face of exactly three character maps, makes map nSelectSet (0 or 1,
// any other value 2) the current one. When the map changes, the glyph cache
// is emptied, since its glyphs are found by byte and height only.
void G_TRUETYPE_vSelectFontSet(int nSelectSet);
// Empties the glyph cache.
void G_TRUETYPE_vRemoveList(void);

// Draws the text with its baseline on pAnchor->y from pAnchor->x on (the
// anchor is not moved). Coverage above 208 writes colorText, below 48 leaves
// the pixel, otherwise blends. Only pixels inside the bitmap's clip are
// written; a glyph whose top would reach row 600 ends the text.
void G_TRUETYPE_vPut(BITMAP* pBmp, const char* pText, const POINT* pAnchor, COLOR colorText, U32 u32Height,
                     U32 u32FontStyle);
// The advance of the text by the rules of G_TRUETYPE_vPut.
U32 G_TRUETYPE_u32GetWidth(const char* pText, U32 u32Height, U32 u32FontStyle);
// The text with a soft outline of about 2 pixels in colorOutline. Needs two
// 480,000-byte work planes from the heap; draws nothing without them.
void G_TRUETYPE_vPutOutlined(BITMAP* pBmp, const char* pText, const POINT* pAnchor, COLOR colorText,
                             U32 u32HeightFont, U32 u32FontStyle, COLOR colorOutline);
// The text turned counter-clockwise by dRotateAngle radians about
// pptRotateCenter (measured from the start of the text's baseline), which
// lands on pptAnchor. Needs a 480,000-byte work picture from the heap; draws
// nothing without it; glyphs past what the picture holds are left out.
void G_TRUETYPE_vPutRotated(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, const POINT* pptRotateCenter,
                            double dRotateAngle, COLOR colorText, U32 u32Height, U32 u32FontStyle);
// Draws character by character; the digits 0 to 9 advance by the width of
// "0", every other character by its own width.
void G_TRUETYPE_vPutNumWidthFixed(BITMAP* pBmp, const char* pText, const POINT* pAnchor, COLOR colorText,
                                  U32 u32Height, U32 u32FontStyle);
U32 G_TRUETYPE_u32GetWidthNumWidthFixed(const char* pText, U32 u32Height, U32 u32FontStyle);

// ---- Diagnostics (tests, developer tools) ------------------------------------
// Glyphs in the glyph cache.
U32 G_TRUETYPE_u32ListCount(void);
// The FreeType pixel size of a text height (H x 60 / 44).
constexpr U32 G_TRUETYPE_u32PixelSize(U32 u32Height) { return (U32)((U64)u32Height * 60 / 44); }
// The pixel width and height the cache was last asked for.
void G_TRUETYPE_vGetCurrentSize(U32* pu32Width, U32* pu32Height);
// The index of the face's current character map (-1 before set-up).
int G_TRUETYPE_nCurrentMap(void);
