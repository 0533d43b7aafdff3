// Base64 (RFC 4648 alphabet, '=' padding). The buffers come from the C
// library's allocator and are released with free().
#pragma once

#include <array>

#include <cstddef>

#include "kernel/l_types.h"

extern const std::array<U8, 256> s_u8Base64Decode;  // alphabet value; 64 for '=', 65 otherwise

// A new NUL-terminated text; NULL when pu8Buffer is NULL or nBufferLen is 0.
char* BASE64_pcEncode(const U8* pu8Buffer, size_t nBufferLen);
// A new buffer of the decoded bytes, their number in *pnBufferLen. The text
// is not validated here: check it with BASE64_bIsBase64 first. NULL for a
// NULL text or when memory is short.
U8* BASE64_pu8Decode(const char* pcInput, size_t* pnBufferLen);
// TRUE for well-formed base64: a length that is a multiple of 4 (the empty
// text passes), alphabet characters and '=' only, '=' only in the last
// three positions.
BOOLEAN BASE64_bIsBase64(const char* pcInput);
