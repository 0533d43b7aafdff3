// Path strings. A text that cannot be taken from the heap leaves the string
// without one; every operation treats a string without text as empty.
#include "terrain/lstring.h"

#include <string.h>
#include <strings.h>

#include "kernel/h_memory.h"

namespace {

// Keeps each LString's path text in a heap block of its own and cuts paths into pieces by counted
// positions. LString_OffsetCharEnd finds a separator and LString_CopyChars copies the range beside
// it; splitting and extension lookup combine the two. A string must first go through a
// constructor, because the other calls read its pointer.
char* pcCopy(const char* p, size_t n) {
  char* t = static_cast<char*>(H_MEMORY_pvMalloc((U32)n + 1));
  if (t == nullptr) return nullptr;
  memcpy(t, p, n);
  t[n] = '\0';
  return t;
}

}  // namespace

void LString_LString(LString* s) { s->text = nullptr; }

void LString_LString2(LString* s, const char* pcText) {
  s->text = pcText != nullptr ? pcCopy(pcText, strlen(pcText)) : nullptr;
}

void LString_Destructor(LString* s) {
  if (s->text != nullptr) H_MEMORY_vFree(s->text);
  s->text = nullptr;
}

// The old text is freed before the new one is copied, so pcText must not point into it.
void LString_Set(LString* s, const char* pcText) {
  LString_Destructor(s);
  LString_LString2(s, pcText);
}

void LString_SetNullStr(LString* s) {
  if (s->text != nullptr) s->text[0] = '\0';
}

U32 LString_Length(const LString* s) { return s->text != nullptr ? (U32)strlen(s->text) : 0; }

const char* LString_StrPtr(const LString* s) { return s->text; }

S32 LString_IsEqualString(const LString* s, const char* pcText) {
  return s->text != nullptr && pcText != nullptr && strcasecmp(s->text, pcText) == 0 ? 1 : 0;
}

// strrchr also matches the terminator, so a search for '\0' is turned into 0. In "maps/a.tpg" the
// '/' at index 4 gives 5.
S32 LString_OffsetCharEnd(const LString* s, char c) {
  if (s->text == nullptr || s->text[0] == '\0') return 0;
  const char* p = strrchr(s->text, c);
  return p != nullptr && c != '\0' ? (S32)(p - s->text) + 1 : 0;
}

const char* LString_CopyChars(const LString* s, S32 nFirst, S32 nLast, LString* t) {
  const S32 L = (S32)LString_Length(s);
  if (L == 0 || t == nullptr) return t != nullptr ? t->text : nullptr;
  if (nFirst < 1) nFirst = 1;
  const S32 e = nLast < L ? nLast : L;
  if (e < 1) return t->text;
  const S32 b = nFirst < e ? nFirst : e;
  const S32 n = e - b + 1;
  // The block's size is not stored, so it is reused only when the current text has exactly the new
  // length.
  if (t->text == nullptr || (S32)strlen(t->text) != n) {
    LString_Destructor(t);
    t->text = static_cast<char*>(H_MEMORY_pvMalloc((U32)n + 1));
    if (t->text == nullptr) return nullptr;
  }
  memmove(t->text, s->text + (b - 1), (size_t)n);
  t->text[n] = '\0';
  return t->text;
}

void LString_SplitFilePath(const LString* s, LString* d, LString* name) {
  const S32 p = LString_OffsetCharEnd(s, '/');
  if (p > 0) {
    // The name first: the directory may be the same string as the source.
    if (name != nullptr && name != s) {
      // "maps/a.tpg" gives p = 5 and the name 6 to 10. For "maps/" p equals the length, and
      // LString_CopyChars would clamp to the final '/', hence the separate empty case.
      if (p < (S32)LString_Length(s)) {
        LString_CopyChars(s, p + 1, (S32)LString_Length(s), name);
      } else {
        LString_Set(name, "");
      }
    }
    if (d != nullptr && d != s) LString_CopyChars(s, 1, p, d);
    return;
  }
  if (d != nullptr && d != s) LString_Set(d, "");
  if (name != nullptr && name != s) {
    // LString_CopyChars leaves its target untouched for an empty source, so an old name has to be
    // cleared separately.
    if (LString_Length(s) > 0)
      LString_CopyChars(s, 1, (S32)LString_Length(s), name);
    else
      LString_Set(name, "");
  }
}

void LString_GetExtension(const LString* s, LString* x) {
  const S32 p = LString_OffsetCharEnd(s, '.');
  if (p > 0 && p < (S32)LString_Length(s)) {
    LString_CopyChars(s, p + 1, (S32)LString_Length(s), x);
  } else {
    LString_SetNullStr(x);
  }
}
