// Hexadecimal text of bytes and back.
#pragma once

#include "kernel/l_types.h"

// 2 x u32Count upper-case digits, high nibble first, no terminator.
void U_HEX_v2ASCII(const U8* u8Input, char* u8Output, U32 u32Count);
// u32Count bytes from pairs of digits (either case). The digits are not
// validated: a digit above '9' counts as its upper case minus 55, any other
// as itself minus 48.
void U_HEX_v2Hex(const char* pInput, U8* pOutput, U32 u32Count);
