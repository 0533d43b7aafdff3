// Built-in chart fonts. The glyph tables are rendered at build time by
// tools/fontgen (chartfonts.txt) into the library's table format: 256
// offsets, the word 0xFFFFFFFF, the blank record at offset 1028 that every
// code without a glyph points to, then the glyphs, all of the full cell
// width.
#include "chartkit/fnt_marovia.h"

#include <string.h>

#include "chartkit/ut_string.h"

extern const unsigned char g_aucMarovia06x09[];
extern const unsigned char g_aucMarovia06x11[];
extern const unsigned char g_aucMarovia09x15[];

namespace {

int nFill(FONT* pFont, const char* pcName, const UCHAR* pTable, SINT width, SINT height, SINT blockSize,
          SINT rowSize, SINT descender) {
  if (!pFont) return 1;
  memset(pFont->FontDescr, 0, sizeof pFont->FontDescr);
  ut_strncpy(reinterpret_cast<char*>(pFont->FontDescr), pcName, 19);
  pFont->TablePtr = pTable;
  pFont->PixWidth = width;
  pFont->PixHeight = height;
  pFont->BlockSize = blockSize;
  pFont->RowSize = rowSize;
  pFont->FirstChar = 0;
  pFont->LastChar = 255;
  pFont->Descender = descender;
  return 0;
}

}  // namespace

int fnt_INIT_Marovia06x09(FONT* pFont) { return nFill(pFont, "Marovia06x09", g_aucMarovia06x09, 6, 9, 10, 1, 2); }

int fnt_INIT_Marovia06x11(FONT* pFont) { return nFill(pFont, "Marovia06x11", g_aucMarovia06x11, 6, 11, 12, 1, 2); }

int fnt_INIT_Marovia09x15(FONT* pFont) { return nFill(pFont, "Marovia09x15", g_aucMarovia09x15, 9, 15, 31, 2, 3); }
