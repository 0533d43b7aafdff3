// Stepping a name's character through its language's alphabet. The tables
// are the catalog's: each alphabet holds every character once, so the first
// match is the only one, and stepping forwards then backwards returns any
// character of the alphabet to itself.
#include "navmanager/t_nav_alphabet.h"

#include <cstring>

#include "common/ui_text.h"

namespace {

const char* const Alphabet[NUM_LANGUAGES] = UI_TEXT(Alphabet);

// Index of c in the alphabet, -1 when it is not there (the terminator never is).
S32 s32AlphabetIndex(const char* pcAlphabet, char c) {
  if (c == 0) return -1;
  const char* hit = std::strchr(pcAlphabet, c);
  return hit != nullptr ? (S32)(hit - pcAlphabet) : -1;
}

}  // namespace

const char* T_NAV_pcAlphabet(U32 nLang) { return Alphabet[nLang < (U32)NUM_LANGUAGES ? nLang : 0]; }

char T_NAV_cNextCharInAlphabet(U32 nLang, char cThis) {
  const char* a = T_NAV_pcAlphabet(nLang);
  const S32 n = (S32)std::strlen(a);
  if (n == 0) return cThis;
  const S32 i = s32AlphabetIndex(a, cThis);
  return i < 0 ? a[0] : a[(i + 1) % n];
}

char T_NAV_cPrevCharInAlphabet(U32 nLang, char cThis) {
  const char* a = T_NAV_pcAlphabet(nLang);
  const S32 n = (S32)std::strlen(a);
  if (n == 0) return cThis;
  const S32 i = s32AlphabetIndex(a, cThis);
  return i < 0 ? a[n - 1] : a[(i + n - 1) % n];
}
