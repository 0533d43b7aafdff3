// Drawing a sonar window: history copies, fish symbols, depth lines and the
// depth scale.
#include "sonarview/t_n_history_draw.h"

#include <stdio.h>

#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"
#include "ui/t_view.h"
#include "graphics/u_view.h"
#include "kernel/l_mutex.h"
#include "sonarview/s_fishmark_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_ranges.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "platform/u_reset.h"
#include "ui/t_info.h"

BOOLEAN s_bSonarDoNotDisplayScale = FALSE;

namespace {

constexpr U32 COLOR_INFO_BACKGROUND = 128;
constexpr U32 COLOR_INFO_LINE = 130;
constexpr U32 COLOR_INFO_TEXT = 131;
constexpr U32 COLOR_FIXED_BLACK = 32;
constexpr U32 COLOR_FIXED_WHITE = 35;
constexpr S32 SCALE_BOX_HIGH = 23;
constexpr S32 LABEL_BOX_HIGH = 16;

COLOR colorOf(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry]; }

void vLine(BITMAP* pBitmap, U32 u32Entry, S32 x0, S32 y0, S32 x1, S32 y1) {
  const POINT a = {x0, y0}, b = {x1, y1};
  G_LINE_vDraw(pBitmap, colorOf(u32Entry), &a, &b);
}

// Lines and labels: white lines (bWhite) use a fixed colour and are labelled
// in every view; the others use the readout palette's line colour and are
// not labelled in the Plumbscan-plus-2D view.
void vDrawLines(BITMAP* pBitmap, U32 n, U32 u32Left, U32 u32Right, U32 h, U32 u32TopOffset, U32 U, U32 L,
                BOOLEAN bWhite, U32 u32LineEntry) {
  if (n == 0 || U >= L || h == 0) return;
  const S32 B = SONAR_FRAME_HIGH - (S32)h - (S32)u32TopOffset;
  const BOOLEAN bLabels = bWhite || U_VIEW_eCurrentView() != PLUMBSCAN_PLUS_2D_VIEW_PRIORITY;
  for (U32 k = n; k >= 1; k--) {
    const U32 v = u32DepthLineTenths(k, n, U, L, h);
    const S32 y = s32DepthLineRow(v, U, L, h, B);
    if (!bLabels) {
      vLine(pBitmap, u32LineEntry, (S32)u32Left, y, (S32)u32Right, y);
      continue;
    }
    char text[16];
    vDepthLineLabel(v, text, sizeof text);
    const S32 w = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, text);
    vLine(pBitmap, u32LineEntry, (S32)u32Left, y, (S32)u32Right - w - 1, y);
    vDrawShadedBox(pBitmap, (S32)u32Right - w, y - 8, (U32)(w + 1), LABEL_BOX_HIGH);
    POINT at = {(S32)u32Right - w + 1, y - 7};
    G_STRING_vPut(pBitmap, colorOf(COLOR_INFO_TEXT), &at, std_11x14_font_def_ptr, text);
  }
}

[[noreturn]] void vFatal(const char* pcFile, int nLine, const char* pcText) {
  ERROR_error(pcFile, (U32)nLine, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

// The newest column of a history: the one before the next free column.
U32 u32NewestColumn(const SONAR_HISTORY* pHistory, U32 u32Width) {
  const U32 n = pHistory->u16NextFreeColumn;
  return (n == 0 || n > u32Width) ? u32Width - 1 : n - 1;
}

}  // namespace

U32 u32DepthLineTenths(U32 k, U32 n, U32 U, U32 L, U32 h) {
  const U32 span = L > U ? L - U : 0;
  U32 v = 10 * U + (k * 10 * span + (n + 1) / 2) / (n + 1);
  if (span > h / 2) v = (v + 5) / 10 * 10;
  return v;
}

void vDepthLineLabel(U32 u32Tenths, char* pcText, U32 u32Size) {
  if (u32Tenths % 10 == 0)
    snprintf(pcText, u32Size, "%u", (unsigned)(u32Tenths / 10));
  else
    snprintf(pcText, u32Size, "%u.%u", (unsigned)(u32Tenths / 10), (unsigned)(u32Tenths % 10));
}

S32 s32DepthLineRow(U32 v, U32 U, U32 L, U32 h, S32 B) {
  const U32 span = L > U ? L - U : 1;
  const S64 num = (S64)h * ((S64)10 * L - (S64)v) + (S64)5 * span;
  return B + (S32)(num / ((S64)10 * span));
}

void vDrawShadedBox(BITMAP* pBitmap, S32 x, S32 y, U32 u32Width, U32 u32Height) {
  const POINT at = {x, y};
  G_BOX_vDrawFilledAlpha(pBitmap, colorOf(COLOR_INFO_BACKGROUND), &at, u32Width, u32Height,
                         T_INFO_u8ConvertAlphaVector(SONAR_LABEL_ALPHA_VECTOR));
}

void vCopyHistoryToBitmap(BITMAP* pBmp, SONAR_HISTORY* pHistory, U32 u32DestinationWidthInPixels, U32 u32XOffset) {
  const U32 W = u32DestinationWidthInPixels, X = u32XOffset;
  if (W == 0 || X + 1 < W) vFatal(__FILE__, __LINE__, "Invalid Columns/Offset");
  if (!pBmp || !pHistory || !pHistory->pBmp || pHistory->pBmp->pixels_wide <= 0) return;
  L_MUTEX_Hold hold(pHistory->Resource);
  BITMAP* pSource = pHistory->pBmp;
  const U32 H = (U32)pSource->pixels_wide;
  // A window wider than its history shows the whole ring and leaves the
  // rest of the frame as it is.
  const U32 w = std::min(W, H);
  const U32 N = pHistory->u16NextFreeColumn < H ? pHistory->u16NextFreeColumn : 0;
  const U32 W1 = N != 0 ? std::min(N, w) : std::min(H, w);
  const U32 u32First = N != 0 ? N - W1 : H - W1;
  G_BMP_vCopyRegion(pSource, pBmp, (PIXEL)u32First, (PIXEL)(X + 1 - W1), W1);
  if (W1 < w) G_BMP_vCopyRegion(pSource, pBmp, (PIXEL)(H - (w - W1)), (PIXEL)(X + 1 - w), w - W1);
}

namespace {

// The steps k = 0 .. n - 1 of a walk from a (stepping d = +-1) that land
// inside [lo, hi]: *pFirst to *pLast, FALSE when none do.
bool bStepsInside(S32 a, S32 d, S32 n, S32 lo, S32 hi, S32* pFirst, S32* pLast) {
  if (n <= 0 || lo > hi) return false;
  S32 k0, k1;
  if (d > 0) {
    k0 = std::max(0, lo - a);
    k1 = std::min(n - 1, hi - a);
  } else {
    k0 = std::max(0, a - hi);
    k1 = std::min(n - 1, a - lo);
  }
  *pFirst = k0;
  *pLast = k1;
  return k0 <= k1;
}

// Eight history rows of eight neighbouring columns (pSource the oldest
// column's pixel of the first row, rows sW apart) into eight frame rows:
// pixel e of history row q goes to frame row apRows[7 - e] at step k + q
// (steps dx apart). The square is turned over with three rounds of
// interleaving, as a transposition in registers does. Where the steps run
// backwards the rows are taken in the opposite order, so that the turned
// square comes out reversed with no further shuffle.
void vTurnSquare(const COLOR* pSource, std::ptrdiff_t sW, COLOR* const* apRows, S32 k, S32 dx) {
  typedef U16 V8 __attribute__((vector_size(16)));
  V8 a[8];
  if (dx > 0) {
    for (int q = 0; q < 8; q++) std::memcpy(&a[q], pSource + q * sW, sizeof(V8));
  } else {
    for (int q = 0; q < 8; q++) std::memcpy(&a[q], pSource + (7 - q) * sW, sizeof(V8));
  }
  V8 b[8], c[8], t[8];
  for (int q = 0; q < 4; q++) {
    b[2 * q] = __builtin_shufflevector(a[2 * q], a[2 * q + 1], 0, 8, 1, 9, 2, 10, 3, 11);
    b[2 * q + 1] = __builtin_shufflevector(a[2 * q], a[2 * q + 1], 4, 12, 5, 13, 6, 14, 7, 15);
  }
  for (int h = 0; h < 2; h++) {
    V8* bb = b + 4 * h;
    V8* cc = c + 4 * h;
    cc[0] = __builtin_shufflevector(bb[0], bb[2], 0, 1, 8, 9, 2, 3, 10, 11);
    cc[1] = __builtin_shufflevector(bb[0], bb[2], 4, 5, 12, 13, 6, 7, 14, 15);
    cc[2] = __builtin_shufflevector(bb[1], bb[3], 0, 1, 8, 9, 2, 3, 10, 11);
    cc[3] = __builtin_shufflevector(bb[1], bb[3], 4, 5, 12, 13, 6, 7, 14, 15);
  }
  for (int e = 0; e < 4; e++) {
    t[2 * e] = __builtin_shufflevector(c[e], c[e + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    t[2 * e + 1] = __builtin_shufflevector(c[e], c[e + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
  for (int e = 0; e < 8; e++) {
    COLOR* pRow = apRows[7 - e];
    std::memcpy(dx > 0 ? pRow + k : pRow - (k + 7), &t[e], sizeof(V8));
  }
}

#if defined(__x86_64__)
// Sixteen history rows of sixteen neighbouring columns into sixteen frame
// rows, as vTurnSquare does with eight: each 128-bit half of the 256-bit
// rows is turned over as there, for rows 0..7 and 8..15, and the halves
// are then paired. On processors with AVX2 only (see bWideSquares).
__attribute__((target("avx2"))) void vTurnSquare16(const COLOR* pSource, std::ptrdiff_t sW, COLOR* const* apRows,
                                                   S32 k, S32 dx) {
  __m256i a[16];
  for (int q = 0; q < 16; q++)
    a[q] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pSource + (dx > 0 ? q : 15 - q) * sW));
  __m256i t[2][8];
  for (int g = 0; g < 2; g++) {
    const __m256i* aa = a + 8 * g;
    __m256i b[8], c[8];
    for (int q = 0; q < 4; q++) {
      b[2 * q] = _mm256_unpacklo_epi16(aa[2 * q], aa[2 * q + 1]);
      b[2 * q + 1] = _mm256_unpackhi_epi16(aa[2 * q], aa[2 * q + 1]);
    }
    for (int h = 0; h < 2; h++) {
      const __m256i* bb = b + 4 * h;
      __m256i* cc = c + 4 * h;
      cc[0] = _mm256_unpacklo_epi32(bb[0], bb[2]);
      cc[1] = _mm256_unpackhi_epi32(bb[0], bb[2]);
      cc[2] = _mm256_unpacklo_epi32(bb[1], bb[3]);
      cc[3] = _mm256_unpackhi_epi32(bb[1], bb[3]);
    }
    for (int e = 0; e < 4; e++) {
      t[g][2 * e] = _mm256_unpacklo_epi64(c[e], c[e + 4]);
      t[g][2 * e + 1] = _mm256_unpackhi_epi64(c[e], c[e + 4]);
    }
  }
  for (int e = 0; e < 8; e++) {
    const __m256i lo = _mm256_permute2x128_si256(t[0][e], t[1][e], 0x20);  // column e
    const __m256i hi = _mm256_permute2x128_si256(t[0][e], t[1][e], 0x31);  // column e + 8
    COLOR* pLo = apRows[15 - e];
    COLOR* pHi = apRows[7 - e];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dx > 0 ? pLo + k : pLo - (k + 15)), lo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dx > 0 ? pHi + k : pHi - (k + 15)), hi);
  }
}

bool bWideSquares() {
  static const bool s_bAvx2 = __builtin_cpu_supports("avx2");
  return s_bAvx2;
}
#endif

// A run of n pixels written backwards: pDest[n - 1 - m] = pSource[m], eight
// at a time turned over in a register.
void vReverseRun(const COLOR* pSource, S32 n, COLOR* pDest) {
  S32 m = 0;
#if defined(__x86_64__)
  // the halves' words, then the halves themselves
  for (; m + 8 <= n; m += 8) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource + m));
    a = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0x1B), 0x1B), 0x4E);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDest + (n - 8 - m)), a);
  }
#else
  typedef U16 V8 __attribute__((vector_size(16)));
  for (; m + 8 <= n; m += 8) {
    V8 a;
    std::memcpy(&a, pSource + m, sizeof a);
    a = __builtin_shufflevector(a, a, 7, 6, 5, 4, 3, 2, 1, 0);
    std::memcpy(pDest + (n - 8 - m), &a, sizeof a);
  }
#endif
  for (; m < n; m++) pDest[n - 1 - m] = pSource[m];
}

// What both forms of the side copy take from the settings: the lowest
// history row read (terrain mode with both sides keeps the middle rows
// out), and whether the picture is black (the rotating unit standing in for
// the side sonar shows its picture only while it is deployed).
struct SIDE_COPY_INPUTS {
  S32 jLowest;
  BOOLEAN bBlack;
};

SIDE_COPY_INPUTS stSideCopyInputs(S32 Hh) {
  U32 u32SideBeams = SIDE_BEAM_BOTH;
  H_DATABASE_bFetchU32(FCID("SSWV"), &u32SideBeams, nullptr, nullptr);
  const BOOLEAN bTerrainBoth = g_sHistorySettings.bTerrainMode && u32SideBeams == SIDE_BEAM_BOTH;
  const SONAR_RANGE_INPUTS* pInputs = pSonarRangeInputs();
  return {bTerrainBoth ? Hh / 2 + 2 : 0, pInputs->bSweepingUsedAsSide && !pInputs->bMSSDeployed};
}

}  // namespace

// The same pixels as the pixel-by-pixel form, a whole frame row or column at
// a time: the clip is worked out once per run instead of once per pixel, the
// source is read straight from its buffer, and a cancelled update is looked
// at once per run.
void vCopyHistoryToBitmapGeneric(BITMAP* pBmp, SONAR_WINDOW* pWindow, const POINT* pDeepOldest,
                                 const POINT* pShallowYoungest) {
  if (!pBmp || !pWindow || !pDeepOldest || !pShallowYoungest) return;
  const BITMAP* pSource = pWindow->ScreenHistory.pBmp;
  if (!pSource || pSource->pixels_wide <= 0 || pSource->pixels_high_full_screen <= 0) return;
  const U32 u32Width = (U32)pSource->pixels_wide;
  const S32 Hh = std::min<S32>(pSource->pixels_high_full_screen, (S32)pSource->__u32PixelHeightOfBuffer);
  const POINT S = *pShallowYoungest, D = *pDeepOldest;
  const S32 dx = S.x < D.x ? 1 : -1, dy = S.y < D.y ? 1 : -1;
  const S32 nX = (D.x - S.x) * dx + 1, nY = (D.y - S.y) * dy + 1;
  U32 c = u32NewestColumn(&pWindow->ScreenHistory, u32Width);
  const COLOR* pSrc = reinterpret_cast<const COLOR*>(pSource->pBuffer);
  const HISTORY_STEPS st = stHistorySteps(&pWindow->ScreenHistory);
  const std::ptrdiff_t sW = (std::ptrdiff_t)st.u32Row;
  COLOR* pDst = reinterpret_cast<COLOR*>(pBmp->pBuffer);
  const std::ptrdiff_t dW = (std::ptrdiff_t)pBmp->__u32PixelWidthOfBuffer;
  // Buffer index of logical (x, y), as the pixel layer counts it.
  auto at = [&](S32 x, S32 y) {
    return (std::ptrdiff_t)x + dW * ((std::ptrdiff_t)pBmp->pixels_high_full_screen - 1 - y);
  };
  const S32 L = pBmp->s32ClipLeft, R = pBmp->s32ClipRight, B = pBmp->s32ClipBottom, T = pBmp->s32ClipTop;

  // The history column of step i (newest first, the ring running back).
  const U32 cNewest = c;
  auto columnOf = [&](S32 i) { return (U32)(((S64)cNewest - i) % (S64)u32Width + (S64)u32Width) % u32Width; };

  if (!pWindow->bVerticalScroll) {
    // Frame column x takes history column c, its shallowest sample at S.y:
    // frame row y of step k is history row k, read along the ring and
    // written along the frame row, a run per stretch of the ring.
    S32 k0, k1, i0, i1;
    if (!bStepsInside(S.y, dy, std::min(nY, Hh), B, T, &k0, &k1) || !bStepsInside(S.x, dx, nX, L, R, &i0, &i1))
      return;
    if (st.u32Column != 1) {
      // an image kept one ping a row, pixel by pixel along the frame row
      for (S32 k = k0; k <= k1; k++) {
        if (T_VIEW_bViewUpdateCancelled()) return;
        COLOR* pd = pDst + at(S.x, S.y + k * dy);
        for (S32 i = i0; i <= i1; i++) pd[i * dx] = pSrc[(std::ptrdiff_t)columnOf(i) * st.u32Column + k * sW];
      }
      return;
    }
    for (S32 k = k0; k <= k1; k++) {
      if (T_VIEW_bViewUpdateCancelled()) return;
      const COLOR* ps = pSrc + k * sW;
      COLOR* pd = pDst + at(S.x, S.y + k * dy);
      for (S32 i = i0; i <= i1;) {
        const U32 col = columnOf(i);
        const S32 run = std::min<S32>(i1 - i + 1, (S32)col + 1);  // columns col down to col - run + 1
        if (dx < 0)
          std::memcpy(pd - (i + run - 1), ps + col - run + 1, (size_t)run * sizeof(COLOR));
        else
          std::reverse_copy(ps + col - run + 1, ps + col + 1, pd + i);
        i += run;
      }
    }
    return;
  }

  const auto [jLowest, bBlack] = stSideCopyInputs(Hh);
  // Frame row y takes history column c, its shallowest sample at S.x; from
  // step kLast on the history's row Hh - 1 - jLowest repeats. Rows go in
  // blocks: each history row is read along the ring for the block's rows at
  // once while their frame rows stay in the cache.
  const S32 kLast = Hh - 1 - jLowest;
  S32 k0, k1;
  if (kLast < 0 || !bStepsInside(S.x, dx, nX, L, R, &k0, &k1)) return;
  if (st.u32Row == 1) {
    // One ping a buffer row (the side views' own images): each frame row
    // is one run of its ping, written backwards where the picture runs
    // leftwards.
    const S32 kRead = std::min(k1, kLast);
    const COLOR black = colorOf(COLOR_FIXED_BLACK);
    for (S32 i = 0, col = (S32)cNewest; i < nY; i++, col = col == 0 ? (S32)u32Width - 1 : col - 1) {
      if (i % 64 == 0 && T_VIEW_bViewUpdateCancelled()) return;
      const S32 y = S.y + i * dy;
      if (y < B || y > T) continue;
      COLOR* pRow = pDst + at(S.x, y);
      if (bBlack) {
        for (S32 k = k0; k <= k1; k++) pRow[k * dx] = black;
        continue;
      }
      const COLOR* pPing = pSrc + (std::ptrdiff_t)col * st.u32Column;
      if (kRead >= k0) {
        if (dx > 0)
          std::memcpy(pRow + k0, pPing + k0, (size_t)(kRead - k0 + 1) * sizeof(COLOR));
        else
          vReverseRun(pPing + k0, kRead - k0 + 1, pRow - kRead);
      }
      for (S32 k = std::max(k0, kLast + 1); k <= k1; k++) pRow[k * dx] = pPing[kLast];
    }
    return;
  }
  constexpr S32 BLOCK = 64;
  for (S32 ib = 0; ib < nY; ib += BLOCK) {
    if (T_VIEW_bViewUpdateCancelled()) return;
    COLOR* rows[BLOCK];
    const COLOR* cols[BLOCK];
    S32 n = 0;
    for (S32 i = ib; i < std::min(nY, ib + BLOCK); i++) {
      const S32 y = S.y + i * dy;
      if (y < B || y > T) continue;
      rows[n] = pDst + at(S.x, y);
      cols[n++] = pSrc + columnOf(i);
    }
    if (n == 0) continue;
    if (bBlack) {
      const COLOR black = colorOf(COLOR_FIXED_BLACK);
      for (S32 r = 0; r < n; r++)
        for (S32 k = k0; k <= k1; k++) rows[r][k * dx] = black;
      continue;
    }
    const S32 kRead = std::min(k1, kLast);
    auto plain = [&](S32 r0, S32 r1, S32 kA, S32 kB) {
      for (S32 k = kA; k <= kB; k++) {
        const std::ptrdiff_t from = k * sW, to = (std::ptrdiff_t)k * dx;
        for (S32 r = r0; r < r1; r++) rows[r][to] = cols[r][from];
      }
    };
    S32 r = 0;
#if defined(__x86_64__)
    // Where the processor has 256-bit rows, sixteen rows of neighbouring
    // columns at a time, the square's last steps as two of eight.
    // The groups side by side step down the history together, so that
    // each history row is read once for all of them.
    if (bWideSquares()) {
      S32 nWide = 0;
      while (nWide + 16 <= n) {
        bool bSquare = true;
        for (S32 m = 1; m < 16 && bSquare; m++) bSquare = cols[nWide + m] == cols[nWide] - m;
        if (!bSquare) break;
        nWide += 16;
      }
      S32 k = k0;
      for (; k + 15 <= kRead; k += 16)
        for (S32 g = 0; g < nWide; g += 16) vTurnSquare16(cols[g + 15] + k * sW, sW, &rows[g], k, dx);
      for (; r < nWide; r += 8) {
        S32 kh = k;
        for (; kh + 7 <= kRead; kh += 8) vTurnSquare(cols[r + 7] + kh * sW, sW, &rows[r], kh, dx);
        plain(r, r + 8, kh, kRead);
      }
    }
#endif
    for (; r + 8 <= n; r += 8) {
      // Eight rows of neighbouring history columns (the ring not wrapping
      // among them) go as 8 x 8 squares turned over in registers.
      bool bSquare = true;
      for (S32 m = 1; m < 8 && bSquare; m++) bSquare = cols[r + m] == cols[r] - m;
      S32 k = k0;
      if (bSquare)
        for (; k + 7 <= kRead; k += 8) vTurnSquare(cols[r + 7] + k * sW, sW, &rows[r], k, dx);
      plain(r, r + 8, k, kRead);
    }
    plain(r, n, k0, kRead);
    for (S32 r = 0; r < n && k1 > kLast; r++) {
      const COLOR last = cols[r][kLast * sW];
      for (S32 k = std::max(k0, kLast + 1); k <= k1; k++) rows[r][k * dx] = last;
    }
  }
}

void vCopyHistoryToBitmapGenericByPixel(BITMAP* pBmp, SONAR_WINDOW* pWindow, const POINT* pDeepOldest,
                                 const POINT* pShallowYoungest) {
  if (!pBmp || !pWindow || !pDeepOldest || !pShallowYoungest) return;
  const BITMAP* pSource = pWindow->ScreenHistory.pBmp;
  if (!pSource || pSource->pixels_wide <= 0 || pSource->pixels_high_full_screen <= 0) return;
  const U32 u32Width = (U32)pSource->pixels_wide;
  const S32 Hh = std::min<S32>(pSource->pixels_high_full_screen, (S32)pSource->__u32PixelHeightOfBuffer);
  // Row j counts up from the image's bottom (Hh - 1 its top row, where a
  // column's shallowest sample is written).
  const POINT S = *pShallowYoungest, D = *pDeepOldest;
  const S32 dx = S.x < D.x ? 1 : -1, dy = S.y < D.y ? 1 : -1;
  U32 c = u32NewestColumn(&pWindow->ScreenHistory, u32Width);
  auto older = [u32Width](U32 col) { return col == 0 ? u32Width - 1 : col - 1; };
  const HISTORY_STEPS st = stHistorySteps(&pWindow->ScreenHistory);
  auto pixelOf = [&](U32 col, S32 row) {
    return reinterpret_cast<const COLOR*>(pSource->pBuffer)[(std::ptrdiff_t)col * st.u32Column +
                                                             (std::ptrdiff_t)row * st.u32Row];
  };

  if (!pWindow->bVerticalScroll) {
    for (S32 x = S.x;; x += dx) {
      S32 j = Hh - 1;
      for (S32 y = S.y;; y += dy) {
        if (T_VIEW_bViewUpdateCancelled()) return;
        if (j >= 0) G_PIXEL_vPut(pBmp, x, y, pixelOf(c, Hh - 1 - j));
        j--;
        if (y == D.y) break;
      }
      c = older(c);
      if (x == D.x) break;
    }
    return;
  }

  const auto [jLowest, bBlack] = stSideCopyInputs(Hh);
  for (S32 y = S.y;; y += dy) {
    if (T_VIEW_bViewUpdateCancelled()) return;
    S32 j = Hh - 1;
    for (S32 x = S.x;; x += dx) {
      const S32 row = std::max(j, jLowest);
      const COLOR color =
          bBlack ? colorOf(COLOR_FIXED_BLACK) : (row >= 0 ? pixelOf(c, Hh - 1 - row) : 0);
      if (row >= 0) G_PIXEL_vPut(pBmp, x, y, color);
      j--;
      if (x == D.x) break;
    }
    c = older(c);
    if (y == D.y) break;
  }
}

void vDrawDepthScale(BITMAP* pBitmap, U32 u32RightPixel, U32 u32UpperDigits, U32 u32LowerDigits, U32 u32Height,
                     U32 u32TopOffset, BOOLEAN bManualFlag, BOOLEAN bSuppressDivider) {
  char acUpper[16], acLower[16];
  snprintf(acUpper, sizeof acUpper, "%d", (int)u32UpperDigits);
  snprintf(acLower, sizeof acLower, "%d", (int)u32LowerDigits);
  const FONT_DEF* pFont = f15x21_font_def_ptr;
  const S32 wU = (S32)G_STRING_u32GetWidth(pFont, acUpper), wL = (S32)G_STRING_u32GetWidth(pFont, acLower);
  const S32 R = (S32)u32RightPixel;
  const S32 yBottom = SONAR_FRAME_HIGH - (S32)u32Height - (S32)u32TopOffset;
  const S32 yTop = SONAR_FRAME_HIGH - 1 - (S32)u32TopOffset;
  S32 xU = R - wU, xL = R - wL;
  const S32 yU = 577 - (S32)u32TopOffset;
  if (!bSuppressDivider && R != SONAR_FRAME_RIGHT) {
    vLine(pBitmap, COLOR_INFO_BACKGROUND, R, yBottom, R, yTop);
    vLine(pBitmap, COLOR_INFO_TEXT, R - 1, yBottom, R - 1, yTop);
    vLine(pBitmap, COLOR_INFO_BACKGROUND, R - 2, yBottom, R - 2, yTop);
    xU -= 3;
    xL -= 3;
  }
  const struct {
    S32 x, y, w;
    const char* text;
  } numbers[2] = {{xU, yU, wU, acUpper}, {xL, yBottom, wL, acLower}};
  for (const auto& n : numbers) {
    vDrawShadedBox(pBitmap, n.x, n.y, (U32)(n.w + 1), SCALE_BOX_HIGH);
    POINT at = {n.x + 1, n.y + 1};
    G_STRING_vPut(pBitmap, colorOf(COLOR_INFO_TEXT), &at, pFont, n.text);
  }
  if (bManualFlag) {
    const POINT at = {xL - (S32)G_ICON_u32GetWidth(&manual_icon), yBottom};
    G_ICON_vPut(pBitmap, &manual_icon, &at);
  }
}

void vDrawDepthLines(BITMAP* pBitmap, U32 u32DepthLines, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                     U32 u32TopOffset, U32 u32UpperDigits, U32 u32LowerDigits) {
  vDrawLines(pBitmap, u32DepthLines, u32LeftPixel, u32RightPixel, u32Height, u32TopOffset, u32UpperDigits,
             u32LowerDigits, FALSE, COLOR_INFO_LINE);
}

void vDrawDepthLinesWhite(BITMAP* pBitmap, U32 u32DepthLines, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                          U32 u32UpperDigits, U32 u32LowerDigits) {
  U32 u32PBColor = 0;
  H_DATABASE_bFetchU32(FCID("SDSC"), &u32PBColor, nullptr, nullptr);
  vDrawLines(pBitmap, u32DepthLines, u32LeftPixel, u32RightPixel, u32Height, 0, u32UpperDigits, u32LowerDigits,
             TRUE, u32PBColor == 2 ? COLOR_FIXED_BLACK : COLOR_FIXED_WHITE);
}

void vDrawSonarWindow(BITMAP* pBitmap, SONAR_WINDOW* pWindow, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                      UNIT_TYPE unitsDepth, U32 u32DepthLines, BOOLEAN bFishmark, BOOLEAN bDrawScale) {
  if (!pBitmap || !pWindow || u32RightPixel < u32LeftPixel) return;
  vCopyHistoryToBitmap(pBitmap, &pWindow->ScreenHistory, u32RightPixel - u32LeftPixel + 1, u32RightPixel);
  if (bFishmark && pWindow->Beam < DISPLAY_BEAMS) {
    const BEAM aBlend[2] = {0, 1};
    const BEAM aSingle[1] = {pWindow->Beam};
    const BOOLEAN bBlend = pWindow->Beam == DISPLAY_BEAM_BLENDED_2D;
    const BEAM* pBeams = bBlend ? aBlend : aSingle;
    for (U32 i = 0; i < (bBlend ? 2u : 1u); i++)
      S_FISHMARK_vDrawStandardFishHistory(pBitmap, &s_sBeamInfo[pBeams[i]].FishHistory, (PIXEL)u32LeftPixel,
                                          (PIXEL)u32RightPixel, SONAR_FRAME_HIGH - (PIXEL)u32Height,
                                          SONAR_FRAME_HIGH - 1, pWindow->u32UpperSample, pWindow->u32LowerSample,
                                          unitsDepth, colorOf(COLOR_INFO_TEXT), FALSE);
  }
  if (pWindow->Beam == DISPLAY_BEAM_PLUMBSCAN) {
    vDrawDepthLinesWhite(pBitmap, u32DepthLines, u32LeftPixel, u32RightPixel, u32Height, pWindow->u32UpperDigits,
                         pWindow->u32LowerDigits);
  } else {
    if (s_bSonarDoNotDisplayScale) return;
    vDrawDepthLines(pBitmap, u32DepthLines, u32LeftPixel, u32RightPixel, u32Height, 0, pWindow->u32UpperDigits,
                    pWindow->u32LowerDigits);
  }
  if (bDrawScale && !s_bSonarDoNotDisplayScale)
    vDrawDepthScale(pBitmap, std::min<U32>(u32RightPixel + 3, SONAR_FRAME_RIGHT), pWindow->u32UpperDigits,
                    pWindow->u32LowerDigits, u32Height, 0, pWindow->bManualDepthRange, FALSE);
}

const char* pcSonarText(const char* const* ppText) {
  const U32 n = (U32)nCurrentLanguage();
  return (n < NUM_LANGUAGES && ppText[n]) ? ppText[n] : ppText[0];
}

void vSonarBox(BITMAP* pBitmap, COLOR color, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  const POINT at = {x, y};
  G_BOX_vDrawFilled(pBitmap, color, &at, (U32)w, (U32)h);
}

void vSonarLine(BITMAP* pBitmap, COLOR color, S32 x0, S32 y0, S32 x1, S32 y1) {
  const POINT a = {x0, y0}, b = {x1, y1};
  G_LINE_vDraw(pBitmap, color, &a, &b);
}
