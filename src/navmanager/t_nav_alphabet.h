// The alphabets names are typed in: per language slot the characters of the
// catalog text Alphabet in stepping order (the language's letters, the ten
// digits, then blank, minus, slash and plus; Bulgarian blank, plus, slash,
// minus). Stateless and lock-free: any thread may step.
#pragma once

#include "kernel/l_types.h"

// The alphabet of language slot nLang (0-21; another slot gives English's).
const char* T_NAV_pcAlphabet(U32 nLang);
// The character after cThis in the alphabet of slot nLang, the first after
// the last; the first for a character the alphabet lacks (0 included).
char T_NAV_cNextCharInAlphabet(U32 nLang, char cThis);
// The character before cThis, the last before the first; the last for a
// character the alphabet lacks (0 included).
char T_NAV_cPrevCharInAlphabet(U32 nLang, char cThis);
