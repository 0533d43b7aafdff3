// The chart engine's own string and number helpers. They differ from the C
// library where the engine's callers rely on it: counts below 1 write
// nothing, copies never pad, characters compare as signed bytes, only A-Z
// fold, and ut_sprintf formats one number in a format language of its own.
// None checks a buffer's size: every caller sizes its buffer (a copy of n
// characters needs n + 1 bytes, ut_itoa 34, ut_sprintf its prefix, 10 fill
// and the number's digits).
#pragma once

#include "kernel/l_types.h"

char* ut_strcat(char* pcDest, const char* pcSrc);
char* ut_strncat(char* pcDest, const char* pcSrc, S32 n);
S32 ut_strcmp(const char* pcA, const char* pcB);
S32 ut_stricmp(const char* pcA, const char* pcB);
S32 ut_strnicmp(const char* pcA, const char* pcB, S32 n);
char* ut_strcpy(char* pcDest, const char* pcSrc);
char* ut_strncpy(char* pcDest, const char* pcSrc, S32 n);
S32 ut_strlen(const char* pcText);
// Radix 10 signed, 2 and 16 unsigned (lower case); any other radix writes
// nothing and gives null.
char* ut_itoa(S32 lValue, char* pcBuffer, S32 nRadix);
// "%" fill, width digit, ".", decimals digit: the characters written
// (prefix, fill and number, no terminator), 0 for a format without "%", a
// malformed conversion or a value needing more than 100 groups of digits.
S32 ut_sprintf(char* pcBuffer, const char* pcFormat, double dValue);
