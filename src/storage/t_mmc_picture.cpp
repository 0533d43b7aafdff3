// Pictures read back for the review view: the unit's own PNG layout (800 x
// 600, 8-bit RGB) inflated chunk by chunk with zlib and drawn a row at a
// time, older pictures stored as plain 24-bit BMP files, the lake-chart
// brand picture held in the program, and the thumbnail and recording header
// files of the review list.
//
// Every file here may come from another unit or a PC: chunk lengths are
// checked against what is left of the file before anything is read, a row
// never takes more than its 2,401 bytes, a picture never more than its 600
// rows, a BMP must have exactly the size of the screen's picture, and a
// header shorter than its fixed size is flagged, never read past.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/g_bmp.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "platform/dd_board.h"
#include "storage/t_mmc.h"
#include "ui/u_file.h"
#include "storage/u_mmc.h"
#include "kernel/h_memory.h"

namespace {

constexpr U32 PIC_WIDTH = 800, PIC_HEIGHT = 600;
constexpr U32 PIC_ROW_BYTES = 1 + PIC_WIDTH * 3;  // 2,401
constexpr U32 PIC_INPUT_BYTES = 16384;
constexpr U32 BACKGROUND_COLOUR = 34;
const U8 s_au8Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

U32 u32Be(const U8* p) { return ((U32)p[0] << 24) | ((U32)p[1] << 16) | ((U32)p[2] << 8) | p[3]; }

// Where a picture's bytes come from: a card file through the buffered
// reader, or memory (the program's own picture).
struct PNG_SOURCE {
  BUFFERED_IO_CONTROL* pFile = nullptr;
  const U8* pu8Memory = nullptr;
  size_t nSize = 0;  // bytes in all
  size_t nAt = 0;    // bytes taken so far

  size_t nLeft() const { return nSize - nAt; }
  bool bRead(void* pv, size_t n) {
    if (n > nLeft()) return false;
    if (pu8Memory != nullptr) {
      memcpy(pv, pu8Memory + nAt, n);
    } else if (U_MMC_nBufferedRead(pv, (int)n, pFile) != (int)n) {
      return false;
    }
    nAt += n;
    return true;
  }
  bool bSkip(size_t n) {
    if (n > nLeft()) return false;
    if (pu8Memory == nullptr && U_MMC_nBufferedSeek(pFile, (long)n, 1) != 0) return false;
    nAt += n;
    return true;
  }
};

U8 u8Paeth(U8 a, U8 b, U8 c) {
  const int p = (int)a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes a row's filter in place (3 bytes a pixel); false for an unknown
// filter type. pu8Prior is the previous row after its own unfiltering (zeros
// before the first).
bool bUnfilter(U8* pu8Row, const U8* pu8Prior) {
  U8* x = pu8Row + 1;
  const U8* b = pu8Prior + 1;
  const U32 n = PIC_ROW_BYTES - 1;
  switch (pu8Row[0]) {
    case 0:
      return true;
    case 1:
      for (U32 i = 3; i < n; i++) x[i] = (U8)(x[i] + x[i - 3]);
      return true;
    case 2:
      for (U32 i = 0; i < n; i++) x[i] = (U8)(x[i] + b[i]);
      return true;
    case 3:
      for (U32 i = 0; i < n; i++) x[i] = (U8)(x[i] + (((i >= 3 ? x[i - 3] : 0) + b[i]) >> 1));
      return true;
    case 4:
      for (U32 i = 0; i < n; i++) x[i] = (U8)(x[i] + u8Paeth(i >= 3 ? x[i - 3] : 0, b[i], i >= 3 ? b[i - 3] : 0));
      return true;
    default:
      return false;
  }
}

void vDrawRow(BITMAP* pBitmap, const U8* pu8Row, S32 s32X, S32 s32Y) {
  const U8* p = pu8Row + 1;
  for (U32 x = 0; x < PIC_WIDTH; x++, p += 3) {
    const COLOR c = (COLOR)(((p[1] & 0xFC) << 3) + ((p[0] & 0xF8) << 8) + (p[2] >> 3));
    G_PIXEL_vPut(pBitmap, s32X + (S32)x, s32Y, c);
  }
}

// Decodes the PNG of the source into the bitmap: first row at y offset +
// 599, last at the y offset. True when all 600 rows were drawn.
bool bDecodePng(PNG_SOURCE& src, BITMAP* pBitmap, S32 s32X, S32 s32Y) {
  U8 head[8 + 8 + 13 + 4];
  if (!src.bRead(head, sizeof head) || memcmp(head, s_au8Signature, 8) != 0) {
    log_me("picture: no PNG signature");
    return false;
  }
  const U8* ihdr = head + 16;
  if (u32Be(head + 8) != 13 || memcmp(head + 12, "IHDR", 4) != 0 || u32Be(ihdr) != PIC_WIDTH ||
      u32Be(ihdr + 4) != PIC_HEIGHT || ihdr[8] != 8 || ihdr[9] != 2 || ihdr[12] != 0) {
    log_me("picture: not an 800 x 600 8-bit RGB PNG (%u x %u, depth %u, colour type %u, interlace %u)",
           (unsigned)u32Be(ihdr), (unsigned)u32Be(ihdr + 4), ihdr[8], ihdr[9], ihdr[12]);
    return false;
  }
  z_stream z;
  memset(&z, 0, sizeof z);
  if (inflateInit2(&z, 15) != Z_OK) return false;
  std::vector<U8> input(PIC_INPUT_BYTES);
  std::vector<U8> rows(2 * PIC_ROW_BYTES, 0);
  U8* pu8Row = rows.data();
  U8* pu8Prior = rows.data() + PIC_ROW_BYTES;
  U32 u32Rows = 0;
  z.next_out = pu8Row;
  z.avail_out = PIC_ROW_BYTES;
  bool bEnd = false, bStreamEnd = false, bBad = false;
  while (!bEnd && !bBad) {
    U8 chunk[8];
    if (!src.bRead(chunk, 8)) {
      log_me("picture: the PNG ends without IEND");
      bBad = true;
      break;
    }
    const U32 len = u32Be(chunk);
    if ((size_t)len + 4 > src.nLeft()) {
      log_me("picture: a chunk of %u bytes is longer than the file", (unsigned)len);
      bBad = true;
      break;
    }
    if (memcmp(chunk + 4, "IEND", 4) == 0) {
      bEnd = true;
      break;
    }
    if (memcmp(chunk + 4, "IDAT", 4) != 0 || bStreamEnd || u32Rows == PIC_HEIGHT) {
      bBad = !src.bSkip((size_t)len + 4);
      continue;
    }
    for (U32 left = len; left > 0 && !bBad && !bStreamEnd && u32Rows < PIC_HEIGHT;) {
      const U32 n = std::min(left, PIC_INPUT_BYTES);
      if (!src.bRead(input.data(), n)) {
        bBad = true;
        break;
      }
      left -= n;
      z.next_in = input.data();
      z.avail_in = n;
      while (z.avail_in > 0 && u32Rows < PIC_HEIGHT) {
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (z.avail_out == 0) {
          if (!bUnfilter(pu8Row, pu8Prior)) {
            log_me("picture: row %u has the unknown filter type %u", (unsigned)u32Rows, pu8Row[0]);
            bBad = true;
            break;
          }
          vDrawRow(pBitmap, pu8Row, s32X, s32Y + (S32)(PIC_HEIGHT - 1 - u32Rows));
          u32Rows++;
          std::swap(pu8Row, pu8Prior);
          z.next_out = pu8Row;
          z.avail_out = PIC_ROW_BYTES;
        }
        if (rc == Z_STREAM_END) {
          bStreamEnd = true;
          break;
        }
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
        if (rc != Z_OK) {
          log_me("picture: inflate fails (%s)", z.msg != nullptr ? z.msg : "");
          bBad = true;
          break;
        }
      }
      // What is left of the chunk once the picture is whole is not needed.
      if (!bBad && left > 0 && (bStreamEnd || u32Rows == PIC_HEIGHT)) {
        bBad = !src.bSkip(left);
        left = 0;
      }
    }
    if (!bBad) bBad = !src.bSkip(4);  // the chunk's CRC
  }
  inflateEnd(&z);
  if (!bBad && u32Rows != PIC_HEIGHT) log_me("picture: only %u of 600 rows", (unsigned)u32Rows);
  return !bBad && u32Rows == PIC_HEIGHT;
}

// An uncompressed 24-bit BMP of exactly the bitmap's full-screen size, rows
// bottom-up, into the bitmap's buffer; the source holds the whole file.
bool bDecodeBmp(PNG_SOURCE& src, BITMAP* pBitmap, const char* pcWhat) {
  const S32 w = pBitmap->pixels_wide_full_screen, h = pBitmap->pixels_high_full_screen;
  if (w <= 0 || h <= 0 || (U32)w > pBitmap->__u32PixelWidthOfBuffer || (U32)h > pBitmap->__u32PixelHeightOfBuffer)
    return false;
  const size_t stride = ((size_t)w * 3 + 3) / 4 * 4;
  const size_t want = 54 + (size_t)h * stride;
  if (src.nSize != want) {
    log_me("picture: %s has %zu bytes, not the %zu of a %d x %d BMP", pcWhat, src.nSize, want, w, h);
    return false;
  }
  std::vector<U8> row(stride);
  bool ok = src.bSkip(54);
  U16* pPixels = g_raster::pu16Pixels(pBitmap);
  for (S32 i = 0; i < h && ok; i++) {
    ok = src.bRead(row.data(), stride);
    if (!ok) break;
    U16* pOut = pPixels + (size_t)(h - 1 - i) * pBitmap->__u32PixelWidthOfBuffer;
    for (S32 x = 0; x < w; x++) {
      const U8* p = &row[(size_t)x * 3];  // blue, green, red
      pOut[x] = (U16)(((p[1] & 0xFC) << 3) + ((p[2] & 0xF8) << 8) + (p[0] >> 3));
    }
  }
  if (!ok) log_me("picture: %s is cut short", pcWhat);
  return ok;
}

// The BMP file at the host path.
bool bReadBmp(const std::string& host, BITMAP* pBitmap) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  BUFFERED_IO_CONTROL* pIn = U_MMC_psBufferedOpen(host.c_str(), "rb", nullptr, 4096);
  if (pIn == nullptr) return false;
  PNG_SOURCE src;
  src.pFile = pIn;
  src.nSize = (size_t)st.st_size;
  const bool ok = bDecodeBmp(src, pBitmap, host.c_str());
  U_MMC_nBufferedClose(pIn);
  return ok;
}

// The card's size and free KB for a full name.
void vCardSpace(const char* pcFullName, THUMBNAIL_HEADER_TYPE* pRequest) {
  char mount[THUMBNAIL_NAME_SIZE];
  snprintf(mount, sizeof mount, "%s", pcFullName);
  U_FILE_vMarkDeviceName(mount);
  VOL_INFO info{};
  T_MMC_bGetVolumeInfoFromDeviceName(mount, &info);
  pRequest->u32CardSizeKB = info.u32TotalKB;
  pRequest->u32CardAvailableKB = info.u32FreeKB;
}

// Up to nLimit bytes of a listed card file; *pnRead how many.
std::vector<U8> readCardFile(const char* pcFullName, size_t nLimit, bool* pbOpened) {
  std::vector<U8> data;
  *pbOpened = false;
  const std::string host = T_MMC_sHostPathOfName(pcFullName, nullptr, false);
  FILE* f = host.empty() ? nullptr : U_FILE_pOpenCardFile(host.c_str());
  if (f == nullptr) return data;
  *pbOpened = true;
  data.resize(nLimit + 1);
  data.resize(fread(data.data(), 1, nLimit + 1, f));
  fclose(f);
  return data;
}

}  // namespace

BOOLEAN T_MMC_bDecodePngBytes(const U8* pu8Data, size_t nSize, BITMAP* pBitmap, S32 s32X, S32 s32Y) {
  PNG_SOURCE src;
  src.pu8Memory = pu8Data;
  src.nSize = pu8Data != nullptr ? nSize : 0;
  return pBitmap != nullptr && bDecodePng(src, pBitmap, s32X, s32Y) ? TRUE : FALSE;
}

BOOLEAN T_MMC_bDecodeBmpBytes(const U8* pu8Data, size_t nSize, BITMAP* pBitmap) {
  PNG_SOURCE src;
  src.pu8Memory = pu8Data;
  src.nSize = pu8Data != nullptr ? nSize : 0;
  return pBitmap != nullptr && bDecodeBmp(src, pBitmap, "a BMP in memory") ? TRUE : FALSE;
}

void T_MMC_vReadBMP16(char* pcFileName, BITMAP* pBitmap, U32 u32RequestID, const U32* pu32Latest) {
  T_MMC_vSetStatusOnly(BUSY);
  if (pu32Latest != nullptr && u32RequestID != *pu32Latest) {
    // A newer request supersedes this one.
    T_MMC_vSetStatusOnly(SUCCESS);
    H_MEMORY_vFree(pcFileName);
    return;
  }
  bool ok = false;
  if (pBitmap != nullptr && pBitmap->pBuffer != nullptr) {
    G_BMP_vSet(pBitmap, gCOLOR_pcolColorTable[BACKGROUND_COLOUR]);
    const std::string host = T_MMC_sHostPathOfName(pcFileName, nullptr, true);
    // A name that is no plain file (a FIFO, a folder) is not opened.
    struct stat st;
    BUFFERED_IO_CONTROL* pIn = nullptr;
    const int fd = host.empty() ? -1 : U_FILE_nOpenCardFile(host.c_str());
    if (fd >= 0) {
      if (fstat(fd, &st) == 0) pIn = U_MMC_psBufferedOpen(host.c_str(), "rb", nullptr, 4096);
      close(fd);
    }
    if (pIn != nullptr) {
      PNG_SOURCE src;
      src.pFile = pIn;
      src.nSize = (size_t)st.st_size;
      ok = bDecodePng(src, pBitmap, 0, 0);
      U_MMC_nBufferedClose(pIn);
      if (!ok) log_me("picture: %s could not be read", pcFileName);
    } else if (!host.empty()) {
      // Older pictures were stored as BMP files of the same name.
      std::string bmp = host;
      const size_t dot = bmp.rfind('.');
      if (dot != std::string::npos && bmp.find('/', dot) == std::string::npos) {
        bmp = bmp.substr(0, dot + 1) + "BMP";
        ok = bReadBmp(bmp, pBitmap);
      }
      if (!ok) log_me("picture: neither %s nor its BMP could be read", pcFileName);
    }
  }
  T_MMC_vSetStatusOnly(ok ? SUCCESS : FAILURE);
  H_MEMORY_vFree(pcFileName);
}

void T_MMC_vReadTarnwrightBMP(BITMAP* pBitmap) {
  T_MMC_vSetStatusOnly(BUSY);
  if (pBitmap == nullptr || pBitmap->pBuffer == nullptr) {
    T_MMC_vSetStatusOnly(FAILURE);
    return;
  }
  G_BMP_vSet(pBitmap, gCOLOR_pcolColorTable[BACKGROUND_COLOUR]);
  const S32 x = pBitmap->pixels_wide < 912 ? pBitmap->pixels_wide - (S32)PIC_WIDTH : 112;
  const S32 y = pBitmap->pixels_high > 629 ? 30 : pBitmap->pixels_high - (S32)PIC_HEIGHT;
  const int size = U_MMC_nTarnwrightImageSize();
  std::vector<U8> png((size_t)std::max(size, 0));
  int at = 0;
  const bool bWhole = size > 0 && U_MMC_nTarnwrightImageRead(png.data(), size, &at) == size;
  const bool ok = bWhole && T_MMC_bDecodePngBytes(png.data(), png.size(), pBitmap, x, y);
  if (!ok) log_me("picture: the lake-chart picture could not be read");
  T_MMC_vSetStatusOnly(ok ? SUCCESS : FAILURE);
}

void T_MMC_vLoad_Snapshot_Thumbnail(char* pcFileName, THUMBNAIL_HEADER_TYPE* pRequest) {
  if (pcFileName == nullptr || pRequest == nullptr || pRequest->snapshot == nullptr) {
    H_MEMORY_vFree(pcFileName);
    return;
  }
  bool bOpened = false;
  const std::vector<U8> data = readCardFile(pcFileName, THUMBNAIL_FILE_SIZE, &bOpened);
  const size_t n = std::min<size_t>(data.size(), THUMBNAIL_FILE_SIZE);
  if (n > 0) T_MMC_vDecodeThumbnailPart(data.data(), n, pRequest->snapshot);
  if (!bOpened || data.size() != THUMBNAIL_FILE_SIZE) {
    pRequest->bWrongSizeThumbnail = TRUE;
    log_me("review: thumbnail %s is %zu bytes, not %u", pcFileName, data.size(), (unsigned)THUMBNAIL_FILE_SIZE);
  }
  vCardSpace(pcFileName, pRequest);
  H_MEMORY_vFree(pcFileName);
}

void T_MMC_vLoad_Recording_Header(char* pcFileName, THUMBNAIL_HEADER_TYPE* pRequest) {
  if (pcFileName == nullptr || pRequest == nullptr || pRequest->recording == nullptr) {
    H_MEMORY_vFree(pcFileName);
    return;
  }
  bool bOpened = false;
  const std::vector<U8> data = readCardFile(pcFileName, SONAR_RECORD_THUMB_HEADER_SIZE, &bOpened);
  if (data.size() >= SONAR_RECORD_THUMB_HEADER_SIZE)
    T_MMC_vDecodeRecordHeader(data.data(), pRequest->recording);
  else
    pRequest->bWrongSizeThumbnail = TRUE;
  vCardSpace(pcFileName, pRequest);
  H_MEMORY_vFree(pcFileName);
}
