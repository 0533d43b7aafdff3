// TrueType text through FreeType and its cache subsystem.
//
// The character-map cache turns a byte into a glyph index of the face's
// current map, the small-bitmap cache renders it (8-bit coverage); the
// cache manager is kept tiny (1,024 bytes), so every glyph drawn is copied
// into the glyph cache (graphics/g_glyph_pool.h), found by character byte
// and text height before the caches are asked, and kept in a bounded pool
// of its own (never the program heap) that drops its least recently used
// glyphs when full. Glyphs too large for the small-bitmap cache are
// rendered straight from the face on a size object of their own, so that
// the sizes the cache manager keeps are never changed behind its back.
#include "graphics/g_truetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_SIZES_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "graphics/g_glyph_pool.h"
#include "graphics/g_image.h"
#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"
#include "kernel/h_memory.h"

using namespace g_raster;

namespace {

// ---- Records ----------------------------------------------------------------

struct TFont {
  const char* filepathname;  // null: the face comes from memory
  int face_index;
  int cmap_index;   // the face's current character map
  int num_indices;  // glyphs of the face
};

// ---- Constants ----------------------------------------------------------------

constexpr U32 LOAD_FLAGS_RENDER = 4;  // FT_LOAD_RENDER
constexpr U32 CACHE_MAX_BYTES = 1024;
constexpr S32 TEXT_TOP_LIMIT = G_SCREEN_PIXELS_HIGH;  // a glyph reaching this row ends the text
constexpr U32 COVERAGE_SOLID = 208;                   // above: the pure text colour
constexpr U32 COVERAGE_VISIBLE = 48;                  // below: the pixel is left
// Text taller than the screen cannot be shown.
constexpr U32 MAX_TEXT_HEIGHT = G_SCREEN_PIXELS_HIGH;

// The work areas of the outlined and rotated text.
constexpr U32 WORK_BYTES = 480000;
constexpr int PLANE_WIDE = 800;
constexpr int PLANE_HIGH = 600;
static_assert((U32)PLANE_WIDE * PLANE_HIGH == WORK_BYTES);
constexpr int OUTLINE_MARGIN = 2;
constexpr int ROTATE_BASELINE_ROW = 32;

// ---- State ------------------------------------------------------------------

FT_Library s_FontLibrary = nullptr;
FT_Face s_FontFace = nullptr;
FTC_Manager s_ftc_Manager = nullptr;
FTC_SBitCache s_sbits_cache = nullptr;
FTC_CMapCache s_cmap_cache = nullptr;
FT_Error s_fterror = 0;
TFont s_font = {nullptr, 0, -1, 0};
FTC_ImageTypeRec s_current_font = {&s_font, 15, 15, LOAD_FLAGS_RENDER};
bool s_bReady = false;

// Drawing runs on the view task while the language-change paths switch the
// map and empty the glyph cache from other tasks: one lock guards the face,
// the caches, the size and the glyph cache.
std::recursive_mutex s_mutex;

// ---- Glyphs -------------------------------------------------------------------

// A glyph to draw: a view of a kept glyph, of the cache's bitmap or of a
// rendering of our own.
struct GLYPH {
  int rows = 0;
  int width = 0;
  int pitch = 0;
  int top = 0;
  const U8* buffer = nullptr;
};

void vSetCacheSize(U32 u32Height) {
  const U32 u32Pixels = G_TRUETYPE_u32PixelSize(u32Height);
  s_current_font.width = u32Pixels;
  s_current_font.height = u32Pixels;
}

// Renders a glyph straight from the face at the current size on a size
// object of its own (for glyphs the small-bitmap cache cannot hold).
bool bRenderDirect(FT_UInt gindex, std::vector<U8>* pScratch, GLYPH* pGlyph) {
  FT_Size size = nullptr;
  if (FT_New_Size(s_FontFace, &size) != 0) return false;
  bool bOk = false;
  if (FT_Activate_Size(size) == 0 &&
      FT_Set_Pixel_Sizes(s_FontFace, s_current_font.width, s_current_font.height) == 0 &&
      FT_Load_Glyph(s_FontFace, gindex, FT_LOAD_RENDER) == 0 &&
      s_FontFace->glyph->format == FT_GLYPH_FORMAT_BITMAP &&
      s_FontFace->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
    const FT_Bitmap& bm = s_FontFace->glyph->bitmap;
    const int rows = (int)bm.rows, width = (int)bm.width;
    pScratch->assign((size_t)rows * width, 0);
    for (int r = 0; r < rows; r++) {
      const U8* pSrc = bm.pitch >= 0 ? bm.buffer + (std::ptrdiff_t)r * bm.pitch
                                     : bm.buffer + (std::ptrdiff_t)(rows - 1 - r) * -bm.pitch;
      if (width > 0) std::memcpy(pScratch->data() + (size_t)r * width, pSrc, (size_t)width);
    }
    pGlyph->rows = rows;
    pGlyph->width = width;
    pGlyph->pitch = width;
    pGlyph->top = s_FontFace->glyph->bitmap_top;
    pGlyph->buffer = pScratch->data();
    bOk = true;
  }
  FT_Done_Size(size);
  return bOk;
}

// The glyph of ch at the current size through the caches; false on a lookup
// error.
bool bGlyphFromCaches(BYTE ch, std::vector<U8>* pScratch, GLYPH* pGlyph) {
  const FT_UInt gindex = FTC_CMapCache_Lookup(s_cmap_cache, (FTC_FaceID)&s_font, s_font.cmap_index, ch);
  FTC_SBit sbit = nullptr;
  s_fterror = FTC_SBitCache_Lookup(s_sbits_cache, &s_current_font, gindex, &sbit, nullptr);
  if (s_fterror != 0 || sbit == nullptr) return false;
  if (sbit->buffer != nullptr) {
    // The cache may drop the bitmap at its next call: copy it now.
    const int rows = sbit->height, pitch = sbit->pitch < 0 ? -sbit->pitch : sbit->pitch;
    pScratch->assign(sbit->buffer, sbit->buffer + (size_t)rows * pitch);
    pGlyph->rows = rows;
    pGlyph->width = sbit->width;
    pGlyph->pitch = pitch;
    pGlyph->top = sbit->top;
    pGlyph->buffer = pScratch->data();
    return true;
  }
  // No bitmap: an empty glyph, or one too large for the cache.
  if (!bRenderDirect(gindex, pScratch, pGlyph)) *pGlyph = GLYPH{};
  return true;
}

// The glyph of ch at height u32Height (the cache size already set): from
// the glyph cache, else from the caches, kept in the glyph cache when bKeep.
// False on a lookup error.
bool bGetGlyph(BYTE ch, U32 u32Height, bool bKeep, std::vector<U8>* pScratch, GLYPH* pGlyph) {
  const G_GLYPH* pKept = G_GLYPH_POOL_pFind(ch, u32Height);
  if (pKept == nullptr) {
    if (!bGlyphFromCaches(ch, pScratch, pGlyph)) return false;
    if (!bKeep) return true;
    pKept = G_GLYPH_POOL_pAdd(ch, u32Height, pGlyph->top, pGlyph->rows, pGlyph->width, pGlyph->pitch,
                              pGlyph->buffer);
    if (pKept == nullptr) return true;  // too large to keep: drawn from the scratch copy
  }
  pGlyph->rows = pKept->rows;
  pGlyph->width = pKept->width;
  pGlyph->pitch = pKept->pitch;
  pGlyph->top = pKept->top;
  pGlyph->buffer = pKept->buffer;
  return true;
}

// Text of height 0 (no pixel size) or taller than the screen draws nothing
// and measures 0.
bool bUsable(const char* pText, U32 u32Height) {
  return s_bReady && pText != nullptr && u32Height > 0 && u32Height <= MAX_TEXT_HEIGHT;
}

// ---- Blending -------------------------------------------------------------------

// Each channel (v x new + (255 - v) x old) / 255.
COLOR colorMix255(COLOR colorNew, COLOR colorOld, U32 v) {
  const U32 w = 255 - v;
  const U32 r = (G_COLOR_u32Red(colorNew) * v + G_COLOR_u32Red(colorOld) * w) / 255;
  const U32 g = (G_COLOR_u32Green(colorNew) * v + G_COLOR_u32Green(colorOld) * w) / 255;
  const U32 b = (G_COLOR_u32Blue(colorNew) * v + G_COLOR_u32Blue(colorOld) * w) / 255;
  return G_COLOR_colorPack(r, g, b);
}

// Blends a glyph's coverage into the bitmap with its left column at x and
// its top row at yTop, writing only pixels inside the clip (clipped once).
void vBlendGlyph(BITMAP* pBmp, const GLYPH& glyph, S64 x, S64 yTop, COLOR colorText) {
  const S64 r0 = std::max<S64>(0, yTop - pBmp->s32ClipTop);
  const S64 r1 = std::min<S64>(glyph.rows, yTop - pBmp->s32ClipBottom + 1);
  const S64 c0 = std::max<S64>(0, pBmp->s32ClipLeft - x);
  const S64 c1 = std::min<S64>(glyph.width, (S64)pBmp->s32ClipRight - x + 1);
  if (r0 >= r1 || c0 >= c1) return;
  const std::ptrdiff_t stride = pBmp->__u32PixelWidthOfBuffer;
  U16* pRow = pu16Pixels(pBmp) + nIndex(pBmp, (PIXEL)(x + c0), (PIXEL)(yTop - r0));
  for (S64 r = r0; r < r1; r++, pRow += stride) {
    const U8* pCoverage = glyph.buffer + (std::ptrdiff_t)r * glyph.pitch + c0;
    for (S64 c = 0; c < c1 - c0; c++) {
      const U32 v = pCoverage[c];
      if (v < COVERAGE_VISIBLE) continue;
      pRow[c] = v > COVERAGE_SOLID ? colorText : colorMix255(colorText, pRow[c], v);
    }
  }
}

// ---- Drawing and measuring ------------------------------------------------------

void vPutLocked(BITMAP* pBmp, const char* pText, const POINT* pAnchor, COLOR colorText, U32 u32Height) {
  vSetCacheSize(u32Height);
  if (pBmp == nullptr || pAnchor == nullptr || pBmp->pBuffer == nullptr) return;
  std::vector<U8> scratch;
  S64 x = pAnchor->x;
  for (const U8* p = reinterpret_cast<const U8*>(pText); *p != 0; p++) {
    if (*p == ' ') {
      x += u32Height / 2;
      continue;
    }
    GLYPH glyph;
    if (!bGetGlyph(*p, u32Height, true, &scratch, &glyph)) continue;
    if ((S64)pAnchor->y + glyph.top >= TEXT_TOP_LIMIT) break;
    vBlendGlyph(pBmp, glyph, x, (S64)pAnchor->y + glyph.top - 1, colorText);
    x += glyph.width + u32Height / 64 + 1;
  }
}

U32 u32GetWidthLocked(const char* pText, U32 u32Height) {
  vSetCacheSize(u32Height);
  std::vector<U8> scratch;
  U32 u32Width = 0;
  U32 u32Previous = 0;  // a glyph the caches cannot give counts with the previous one's width
  for (const U8* p = reinterpret_cast<const U8*>(pText); *p != 0; p++) {
    if (*p == ' ') {
      u32Width += u32Height / 2;
      continue;
    }
    GLYPH glyph;
    if (bGetGlyph(*p, u32Height, false, &scratch, &glyph)) u32Previous = (U32)glyph.width;
    u32Width += u32Previous + u32Height / 64 + 1;
  }
  return u32Width;
}

// ---- Outlined text -------------------------------------------------------------

// floor(sqrt(d2 x 65536)) for the squared distances of the 5 x 5 square.
U32 u32Distance(int d2) {
  static const U32 au32Table[9] = {0, 256, 362, 0, 512, 572, 0, 0, 724};
  return au32Table[d2];
}

void vPutOutlinedLocked(BITMAP* pBmp, const char* pText, const POINT* pAnchor, COLOR colorText, U32 u32H,
                        COLOR colorOutline) {
  U8* pu8Coverage = static_cast<U8*>(H_MEMORY_pvMallocNoWait(WORK_BYTES));
  U8* pu8Outline = static_cast<U8*>(H_MEMORY_pvMallocNoWait(WORK_BYTES));
  if (pu8Coverage == nullptr || pu8Outline == nullptr) {
    if (pu8Coverage) H_MEMORY_vFree(pu8Coverage);
    if (pu8Outline) H_MEMORY_vFree(pu8Outline);
    return;
  }
  std::memset(pu8Coverage, 0, WORK_BYTES);
  std::memset(pu8Outline, 0, WORK_BYTES);
  auto cov = [&](int row, int col) -> U8& { return pu8Coverage[(size_t)row * PLANE_WIDE + col]; };

  // The glyphs, rendered straight from the face on a size object of their own.
  const int H = (int)u32H;
  int x = OUTLINE_MARGIN;
  int nTopRow = -1;  // highest plane row with coverage
  FT_Size size = nullptr;
  if (FT_New_Size(s_FontFace, &size) == 0) {
    if (FT_Activate_Size(size) == 0) {
      FT_Set_Char_Size(s_FontFace, (FT_F26Dot6)u32H * 64, (FT_F26Dot6)u32H * 64, 800, 600);
      const U32 u32Pixels = G_TRUETYPE_u32PixelSize(u32H);
      if (FT_Set_Pixel_Sizes(s_FontFace, u32Pixels, u32Pixels) == 0) {
        for (const U8* p = reinterpret_cast<const U8*>(pText); *p != 0; p++) {
          if (*p == ' ') {
            x += H / 2;
            continue;
          }
          if (FT_Load_Char(s_FontFace, *p, FT_LOAD_RENDER) != 0) continue;
          const FT_GlyphSlot slot = s_FontFace->glyph;
          const FT_Bitmap& bm = slot->bitmap;
          if (slot->format != FT_GLYPH_FORMAT_BITMAP || bm.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
          const int rows = (int)bm.rows, width = (int)bm.width;
          const int descent = (int)((slot->metrics.height - slot->metrics.horiBearingY) / 64);
          const int bottom = OUTLINE_MARGIN + H - descent;
          if (bottom + rows > PLANE_HIGH) break;
          if (x + width > PLANE_WIDE) break;
          for (int r = 0; r < rows; r++) {
            const int row = bottom + rows - 1 - r;
            if (row < 0) continue;
            const U8* pSrc = bm.pitch >= 0 ? bm.buffer + (std::ptrdiff_t)r * bm.pitch
                                           : bm.buffer + (std::ptrdiff_t)(rows - 1 - r) * -bm.pitch;
            for (int c = 0; c < width; c++)
              if (pSrc[c] != 0) {
                cov(row, x + c) = pSrc[c];
                if (row > nTopRow) nTopRow = row;
              }
          }
          x += width + H / 64 + 2;
        }
      }
    }
    FT_Done_Size(size);
  }

  // The outline strength of every uncovered pixel near the glyphs.
  const int nTextWidth = x - OUTLINE_MARGIN;
  const int nLastCol = std::min(nTextWidth + 3, PLANE_WIDE - 1);
  const int nLastOutlineRow = std::min(2 * H + 3, PLANE_HIGH - 1);
  for (int row = 0; row <= nLastOutlineRow; row++) {
    for (int col = 0; col <= nLastCol; col++) {
      if (cov(row, col) != 0) continue;
      U32 d = 0x7FFF;
      for (int dy = -2; dy <= 2; dy++) {
        const int r = row + dy;
        if (r < 0 || r >= PLANE_HIGH) continue;
        for (int dx = -2; dx <= 2; dx++) {
          const int c = col + dx;
          if (c < 0 || c >= PLANE_WIDE) continue;
          const U32 v = cov(r, c);
          if (v == 0) continue;
          d = std::min(d, u32Distance(dx * dx + dy * dy) + (255 - v));
        }
      }
      pu8Outline[(size_t)row * PLANE_WIDE + col] = d < 257 ? 255 : (d <= 511 ? (U8)(511 - d) : 0);
    }
  }

  // Onto the bitmap.
  const int nLastRow = std::max(nLastOutlineRow, nTopRow);
  for (int row = 0; row <= nLastRow; row++) {
    for (int col = 0; col <= nLastCol; col++) {
      const U32 v = cov(row, col);
      const U32 o = pu8Outline[(size_t)row * PLANE_WIDE + col];
      if (v == 0 && o == 0) continue;
      const S64 px = (S64)pAnchor->x + col - OUTLINE_MARGIN;
      const S64 py = (S64)pAnchor->y + row - H - OUTLINE_MARGIN;
      if (px < pBmp->s32ClipLeft || px > pBmp->s32ClipRight || py < pBmp->s32ClipBottom || py > pBmp->s32ClipTop)
        continue;
      COLOR color;
      if (v >= 241) {
        color = colorText;
      } else if (v > 0) {
        color = colorMix255(colorText, colorOutline, v);
      } else {
        color = colorMix255(colorOutline, G_PIXEL_colorGetLogicalPixel(pBmp, (PIXEL)px, (PIXEL)py), o);
      }
      G_PIXEL_vPut(pBmp, (PIXEL)px, (PIXEL)py, color);
    }
  }

  H_MEMORY_vFree(pu8Coverage);
  H_MEMORY_vFree(pu8Outline);
}

// ---- Rotated text ---------------------------------------------------------------

void vPutRotatedLocked(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, const POINT* pptRotateCenter,
                       double dRotateAngle, COLOR colorText, U32 u32Height) {
  U8* pu8Picture = static_cast<U8*>(H_MEMORY_pvMallocNoWait(WORK_BYTES));
  if (pu8Picture == nullptr) return;
  const U32 u32Entries = WORK_BYTES / 4;
  const U32 u32High = u32Height + 34;
  U32 u32Wide = u32GetWidthLocked(pText, u32Height) + 32;
  // The picture holds 120,000 pixels: a longer text is cut at its right end.
  if (u32Wide * (U64)u32High > u32Entries) u32Wide = u32Entries / u32High;
  std::memset(pu8Picture, 0, (size_t)u32Wide * u32High * 4);

  const U8 u8R = (U8)(G_COLOR_u32Red(colorText) << 3);
  const U8 u8G = (U8)(G_COLOR_u32Green(colorText) << 2);
  const U8 u8B = (U8)(G_COLOR_u32Blue(colorText) << 3);
  vSetCacheSize(u32Height);
  std::vector<U8> scratch;
  S64 x = 0;
  for (const U8* p = reinterpret_cast<const U8*>(pText); *p != 0 && x < (S64)u32Wide; p++) {
    if (*p == ' ') {
      x += u32Height / 2;
      continue;
    }
    GLYPH glyph;
    if (!bGetGlyph(*p, u32Height, true, &scratch, &glyph)) continue;
    for (int r = 0; r < glyph.rows; r++) {
      const S64 row = ROTATE_BASELINE_ROW + glyph.top - 1 - r;  // counted from the bottom
      if (row < 0 || row >= (S64)u32High) continue;
      const U8* pRow = glyph.buffer + (std::ptrdiff_t)r * glyph.pitch;
      for (int c = 0; c < glyph.width; c++) {
        const S64 col = x + c;
        if (pRow[c] == 0 || col < 0 || col >= (S64)u32Wide) continue;
        U8* e = pu8Picture + 4 * ((size_t)row * u32Wide + (size_t)col);
        e[0] = u8R, e[1] = u8G, e[2] = u8B, e[3] = pRow[c];
      }
    }
    x += glyph.width + u32Height / 64 + 1;
  }

  const IMAGE32 picture = {pu8Picture, nullptr, (S32)u32Wide, (S32)u32High, 5};
  const POINT ptCenter = {pptRotateCenter->x, (PIXEL)((S64)pptRotateCenter->y + ROTATE_BASELINE_ROW)};
  G_IMAGE32_vPutRotated(pBmp, &picture, pptAnchor, &ptCenter, dRotateAngle);
  H_MEMORY_vFree(pu8Picture);
}

bool bIsDigit(U8 c) { return c >= '0' && c <= '9'; }

}  // namespace

// The cache manager's face callback: the one face, always.
FT_Error face_requester(FTC_FaceID face_id, FT_Library library, FT_Pointer request_data, FT_Face* aface) {
  *aface = s_FontFace;
  return 0;
}

BOOLEAN G_TRUETYPE_bInit(void) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  if (s_bReady) return TRUE;
  G_GLYPH_POOL_vClear();
  s_fterror = FT_Init_FreeType(&s_FontLibrary);
  if (s_fterror != 0) return FALSE;
  s_fterror = FT_New_Memory_Face(s_FontLibrary, fnt, (FT_Long)G_TRUETYPE_u32FaceBytes, 0, &s_FontFace);
  if (s_fterror == 0) {
    s_fterror = FTC_Manager_New(s_FontLibrary, 1, 0, CACHE_MAX_BYTES, face_requester, nullptr, &s_ftc_Manager);
    if (s_fterror == 0) {
      s_fterror = FTC_SBitCache_New(s_ftc_Manager, &s_sbits_cache);
      if (s_fterror == 0) s_fterror = FTC_CMapCache_New(s_ftc_Manager, &s_cmap_cache);
      if (s_fterror == 0) {
        s_font.filepathname = nullptr;
        s_font.face_index = 0;
        s_font.cmap_index = s_FontFace->charmap ? FT_Get_Charmap_Index(s_FontFace->charmap) : 0;
        s_font.num_indices = (int)s_FontFace->num_glyphs;
        s_current_font = {(FTC_FaceID)&s_font, 15, 15, LOAD_FLAGS_RENDER};
        s_bReady = true;
        return TRUE;
      }
      FTC_Manager_Done(s_ftc_Manager);  // frees the caches and hands the face back
      s_ftc_Manager = nullptr;
      s_sbits_cache = nullptr;
      s_cmap_cache = nullptr;
    }
    FT_Done_Face(s_FontFace);
    s_FontFace = nullptr;
  }
  FT_Done_FreeType(s_FontLibrary);
  s_FontLibrary = nullptr;
  return FALSE;
}

void G_TRUETYPE_vSelectFontSet(int nSelectSet) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  if (!s_bReady || s_FontFace->num_charmaps != 3) return;
  const int nMap = (nSelectSet == 0 || nSelectSet == 1) ? nSelectSet : 2;
  if (FT_Set_Charmap(s_FontFace, s_FontFace->charmaps[nMap]) != 0) return;
  if (nMap != s_font.cmap_index) {
    s_font.cmap_index = nMap;
    G_GLYPH_POOL_vClear();
  }
}

void G_TRUETYPE_vRemoveList(void) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  G_GLYPH_POOL_vClear();
}

void G_TRUETYPE_vPut(BITMAP* pBmp, const char* pText, const POINT* pAnchor, COLOR colorText, U32 u32Height,
                     U32 u32FontStyle) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  if (!bUsable(pText, u32Height)) return;
  vPutLocked(pBmp, pText, pAnchor, colorText, u32Height);
}

U32 G_TRUETYPE_u32GetWidth(const char* pText, U32 u32Height, U32 u32FontStyle) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  if (!bUsable(pText, u32Height)) return 0;
  return u32GetWidthLocked(pText, u32Height);
}

void G_TRUETYPE_vPutOutlined(BITMAP* pBmp, const char* pText, const POINT* pAnchor, COLOR colorText,
                             U32 u32HeightFont, U32 u32FontStyle, COLOR colorOutline) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  if (!bUsable(pText, u32HeightFont) || pBmp == nullptr || pBmp->pBuffer == nullptr || pAnchor == nullptr) return;
  if (*pText == 0) return;
  vPutOutlinedLocked(pBmp, pText, pAnchor, colorText, u32HeightFont, colorOutline);
}

void G_TRUETYPE_vPutRotated(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, const POINT* pptRotateCenter,
                            double dRotateAngle, COLOR colorText, U32 u32Height, U32 u32FontStyle) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  if (!bUsable(pText, u32Height) || pBmp == nullptr || pBmp->pBuffer == nullptr || pptAnchor == nullptr ||
      pptRotateCenter == nullptr)
    return;
  if (*pText == 0) return;
  vPutRotatedLocked(pBmp, pText, pptAnchor, pptRotateCenter, dRotateAngle, colorText, u32Height);
}

void G_TRUETYPE_vPutNumWidthFixed(BITMAP* pBmp, const char* pText, const POINT* pAnchor, COLOR colorText,
                                  U32 u32Height, U32 u32FontStyle) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  if (!bUsable(pText, u32Height) || pAnchor == nullptr) return;
  const U32 u32Zero = u32GetWidthLocked("0", u32Height);
  POINT pt = *pAnchor;
  for (const U8* p = reinterpret_cast<const U8*>(pText); *p != 0; p++) {
    const char acOne[2] = {(char)*p, 0};
    vPutLocked(pBmp, acOne, &pt, colorText, u32Height);
    const U32 u32Advance = bIsDigit(*p) ? u32Zero : u32GetWidthLocked(acOne, u32Height);
    pt.x = pixSat((long long)pt.x + u32Advance);
  }
}

U32 G_TRUETYPE_u32GetWidthNumWidthFixed(const char* pText, U32 u32Height, U32 u32FontStyle) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  if (!bUsable(pText, u32Height)) return 0;
  const U32 u32Zero = u32GetWidthLocked("0", u32Height);
  U32 u32Width = 0;
  for (const U8* p = reinterpret_cast<const U8*>(pText); *p != 0; p++) {
    const char acOne[2] = {(char)*p, 0};
    u32Width += bIsDigit(*p) ? u32Zero : u32GetWidthLocked(acOne, u32Height);
  }
  return u32Width;
}

U32 G_TRUETYPE_u32ListCount(void) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  return G_GLYPH_POOL_u32Count();
}

void G_TRUETYPE_vGetCurrentSize(U32* pu32Width, U32* pu32Height) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  if (pu32Width) *pu32Width = s_current_font.width;
  if (pu32Height) *pu32Height = s_current_font.height;
}

int G_TRUETYPE_nCurrentMap(void) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  return s_bReady ? s_font.cmap_index : -1;
}
