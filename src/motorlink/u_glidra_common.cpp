// Path identities. A name that fills all 12 bytes without a zero is hashed
// as its 12 bytes, never past the field.
#include "motorlink/u_glidra_common.h"

#include <cstring>

#include "common/gsocket.h"
#include "motorlink/u_sha1.h"
#include "platform/dd_netif.h"

// The fields are hashed in a fixed order: address, name, count, time. Changing the order or a
// length changes the identity of every path.
U64 U_GLIDRA_COMMON_u64MakeTreklaUID(const U8* pMac, const char* sName, U32 nCount, U32 u32DateTime) {
  SHA1_CTX sha;
  U_SHA1_vReset(&sha);
  // Without an address the hash simply starts at the name; no zero bytes take its place.
  if (pMac != nullptr) U_SHA1_vInput(&sha, pMac, 6);
  if (sName != nullptr) U_SHA1_vInput(&sha, sName, static_cast<U32>(strnlen(sName, TREKLA_NAME_SIZE)));
  U_SHA1_vInput(&sha, &nCount, 4);
  U_SHA1_vInput(&sha, &u32DateTime, 4);
  U_SHA1_bFinal(&sha);
  // With a second word of 0xEFCDAB89, the low 12 bits 0xB89 joined with 0x6000 give 0x6B89 as the
  // high half.
  return static_cast<U64>(sha.H[0]) | static_cast<U64>((sha.H[1] & 0xFFFu) | 0x6000u) << 32;
}

U64 U_GLIDRA_COMMON_u64TreklaUID(const char* sName, U32 nCount, U32 u32DateTime) {
  unsigned char mac[6] = {};
  // The alias is asked only when the interface gives no address and the alias name is not empty.
  const bool bMac = GSOCKET_bGetMacAddress(mac, DD_NETIF_pcName()) ||
                    (DD_NETIF_pcAlias()[0] != 0 && GSOCKET_bGetMacAddress(mac, DD_NETIF_pcAlias()));
  return U_GLIDRA_COMMON_u64MakeTreklaUID(bMac ? mac : nullptr, sName, nCount, u32DateTime);
}

void U_GLIDRA_COMMON_vGenerateTreklaUID(void* pTrekla) {
  if (pTrekla == nullptr) return;
  U8* p = static_cast<U8*>(pTrekla);
  U32 nCount = 0, u32DateTime = 0;
  char sName[TREKLA_NAME_SIZE];
  std::memcpy(&nCount, p + TREKLA_OFFSET_COUNT, 4);
  std::memcpy(&u32DateTime, p + TREKLA_OFFSET_DATETIME, 4);
  // This copy may lack a terminator, which the bounded length in the hash allows for.
  std::memcpy(sName, p + TREKLA_OFFSET_NAME, TREKLA_NAME_SIZE);
  const U64 u64UID = U_GLIDRA_COMMON_u64TreklaUID(sName, nCount, u32DateTime);
  std::memcpy(p + TREKLA_OFFSET_UID, &u64UID, 8);
}
