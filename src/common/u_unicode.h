// Conversion between the unit's 8-bit texts (in the font set of the
// language: set 0 Latin, set 1 Croatian and Cyrillic) and UTF-16.
#pragma once

#include "kernel/l_types.h"

typedef struct {
  U16 u16Unicode;
  U8 u8Set0;  // code in font set 0, 0 when the set lacks it
  U8 u8Set1;  // code in font set 1
} UNICODE_ROW;

constexpr int U_UNICODE_ROWS = 317;
extern const UNICODE_ROW Unicode_Table_Hex[U_UNICODE_ROWS];
extern const char Unicode_Error_Text[];  // "U-ERR"

// 8-bit text of the language's font set to UTF-16, at most nMaxLen units
// including the terminating 0; a character the set lacks becomes '.'. A
// language outside 0..21 gives the empty text.
void U_UNICODE_vFromVD(U16* uStr, const char* hbStr, int nMaxLen, U32 u32Language);
// UTF-16 to 8-bit text of the language's font set, at most nMaxLen bytes
// including the NUL; units the set lacks are left out. When nothing could be
// converted the result is "U-ERR" (cut to the room given).
void U_UNICODE_vToVD(char* hbStr, const U16* uStr, int nMaxLen, U32 u32Language);
