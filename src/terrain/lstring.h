// A path string: one heap copy of a text (H_MEMORY) and the few operations
// the terrain library needs on paths. Positions count from 1.
#pragma once

#include "kernel/l_types.h"

typedef struct {
  char* text;  // NUL-terminated, or none
} LString;

void LString_LString(LString* s);
void LString_LString2(LString* s, const char* pcText);
void LString_Destructor(LString* s);
void LString_Set(LString* s, const char* pcText);
// Makes a held text empty; nothing is freed or taken.
void LString_SetNullStr(LString* s);
U32 LString_Length(const LString* s);
const char* LString_StrPtr(const LString* s);
// 1 when both texts exist and are equal without regard to case.
S32 LString_IsEqualString(const LString* s, const char* pcText);
// Position of the character's last occurrence, 0 for none.
S32 LString_OffsetCharEnd(const LString* s, char c);
// Positions first .. last (clamped to the text; at least one character of a
// non-empty text) into the target; the target's text.
const char* LString_CopyChars(const LString* s, S32 nFirst, S32 nLast, LString* pTarget);
// The directory (with its final '/') and the name; either may be none.
void LString_SplitFilePath(const LString* s, LString* pDirectory, LString* pName);
// The text after the last '.', empty for none or a final dot.
void LString_GetExtension(const LString* s, LString* pExtension);
