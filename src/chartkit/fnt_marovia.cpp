// Built-in chart fonts. The glyph tables hold the blank record that every
// code points to until the glyph bitmaps are added.
#include "chartkit/fnt_marovia.h"

#include <string.h>

namespace {

// 256 offsets, the 0xFFFFFFFF word and the blank record at offset 1028.
template <int BlockSize>
struct BlankTable {
  UCHAR bytes[1028 + BlockSize];
  BlankTable() : bytes{} {
    for (int i = 0; i < 256; i++) {
      bytes[4 * i] = 1028 & 0xFF;
      bytes[4 * i + 1] = 1028 >> 8;
    }
    memset(bytes + 1024, 0xFF, 4);
  }
};

const BlankTable<10> s_table06x09;
const BlankTable<12> s_table06x11;
const BlankTable<31> s_table09x15;

int nFill(FONT* pFont, const char* pcName, const UCHAR* pTable, SINT width, SINT height, SINT blockSize,
          SINT rowSize, SINT descender) {
  if (!pFont) return 1;
  memset(pFont->FontDescr, 0, sizeof pFont->FontDescr);
  strncpy(reinterpret_cast<char*>(pFont->FontDescr), pcName, sizeof pFont->FontDescr - 1);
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

int fnt_INIT_Marovia06x09(FONT* pFont) { return nFill(pFont, "Marovia06x09", s_table06x09.bytes, 6, 9, 10, 1, 2); }

int fnt_INIT_Marovia06x11(FONT* pFont) { return nFill(pFont, "Marovia06x11", s_table06x11.bytes, 6, 11, 12, 1, 2); }

int fnt_INIT_Marovia09x15(FONT* pFont) { return nFill(pFont, "Marovia09x15", s_table09x15.bytes, 9, 15, 31, 2, 3); }
