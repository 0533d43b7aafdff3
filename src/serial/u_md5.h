// MD5 (RFC 1321) of bytes and of files, for the check of the chart files
// against their md5sum list.
#pragma once

#include <string>

#include "kernel/l_types.h"

struct U_MD5_CONTEXT {
  U32 a, b, c, d;
  U64 u64Bytes;
  U8 au8Pending[64];
};

void U_MD5_vInit(U_MD5_CONTEXT* p);
void U_MD5_vUpdate(U_MD5_CONTEXT* p, const U8* pu8Data, size_t n);
// The 16-byte digest; the context is used up.
void U_MD5_vFinal(U_MD5_CONTEXT* p, U8 au8Digest[16]);
// The digest of a file as 32 lower-case hexadecimal digits; "" when it
// cannot be read.
std::string U_MD5_sFile(const std::string& sPath);
