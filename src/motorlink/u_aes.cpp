// AES of FIPS-197 with four 256-word round tables each way, built at compile
// time from the S-box, which is itself derived from the field inverse and the
// affine map of the standard.
#include "motorlink/u_aes.h"

#include <array>

namespace {

// Enciphers and deciphers single 16-byte AES blocks, held as four 32-bit column words. MakeTables
// computes the S-box, its inverse and the round tables at compile time into T, which is then only
// read. A caller first expands a key with a setup function, then hands the round keys and the
// returned round count to the block function of the same direction, since the two directions need
// different schedules. The round tables merge substitution and column mix; the last round uses the
// plain S-box because it has no column mix.
constexpr U8 u8Mul(U8 a, U8 b) {
  U8 p = 0;
  for (int i = 0; i < 8; i++) {
    if (b & 1) p ^= a;
    // The top bit is read before the shift drops it: 0x80 doubled is 0x100, which reduces to 0x1B.
    const bool hi = (a & 0x80) != 0;
    a = static_cast<U8>(a << 1);
    if (hi) a ^= 0x1B;
    b >>= 1;
  }
  return p;
}

constexpr U8 u8Rotl(U8 x, int n) { return static_cast<U8>((x << n) | (x >> (8 - n))); }
constexpr U32 u32Rotr8(U32 x) { return (x >> 8) | (x << 24); }

struct AES_TABLES {
  std::array<U8, 256> sbox{}, inv{};
  std::array<U32, 256> te[4]{}, td[4]{};
};

constexpr AES_TABLES MakeTables() {
  AES_TABLES t{};
  // Powers and logarithms of the generator 3 give the field inverses.
  std::array<U8, 256> exp{}, log{};
  U8 x = 1;
  for (int i = 0; i < 255; i++) {
    exp[i] = x;
    log[x] = static_cast<U8>(i);
    x = u8Mul(x, 3);
  }
  for (int v = 0; v < 256; v++) {
    // As 3 has order 255, the inverse of 3^n is 3^(255-n). For v = 1 the logarithm is 0 and the
    // modulo turns 255 into 0, an entry the loop above filled; 0 has no logarithm and maps to
    // itself.
    const U8 inverse = v == 0 ? 0 : exp[(255 - log[v]) % 255];
    const U8 s = static_cast<U8>(inverse ^ u8Rotl(inverse, 1) ^ u8Rotl(inverse, 2) ^ u8Rotl(inverse, 3) ^
                                 u8Rotl(inverse, 4) ^ 0x63);
    t.sbox[v] = s;
    t.inv[s] = static_cast<U8>(v);
  }
  // A second loop, because inv is filled in S-box order and is complete only once the first has
  // ended.
  for (int v = 0; v < 256; v++) {
    const U8 s = t.sbox[v], i = t.inv[v];
    // For v = 0, s is 0x63 and e is 0xC66363A5; table k holds this word rotated right by k bytes.
    U32 e = (U32)u8Mul(s, 2) << 24 | (U32)s << 16 | (U32)s << 8 | u8Mul(s, 3);
    U32 d = (U32)u8Mul(i, 14) << 24 | (U32)u8Mul(i, 9) << 16 | (U32)u8Mul(i, 13) << 8 | u8Mul(i, 11);
    for (int k = 0; k < 4; k++) {
      t.te[k][v] = e;
      t.td[k][v] = d;
      e = u32Rotr8(e);
      d = u32Rotr8(d);
    }
  }
  return t;
}

constexpr AES_TABLES T = MakeTables();

U32 u32Get(const U8* p) { return (U32)p[0] << 24 | (U32)p[1] << 16 | (U32)p[2] << 8 | p[3]; }
void vPut(U8* p, U32 v) {
  p[0] = (U8)(v >> 24);
  p[1] = (U8)(v >> 16);
  p[2] = (U8)(v >> 8);
  p[3] = (U8)v;
}

U32 u32SubWord(U32 w) {
  return (U32)T.sbox[w >> 24] << 24 | (U32)T.sbox[(w >> 16) & 0xFF] << 16 | (U32)T.sbox[(w >> 8) & 0xFF] << 8 |
         T.sbox[w & 0xFF];
}

int nRoundsFor(int keybits) {
  switch (keybits) {
    case 128: return 10;
    case 192: return 12;
    case 256: return 14;
    default: return 0;
  }
}

}  // namespace

int U_AES_nSetupEncrypt(U32* rk, const U8* key, int keybits) {
  const int nr = nRoundsFor(keybits);
  if (nr == 0 || rk == nullptr || key == nullptr) return 0;
  const int nk = keybits / 32, total = 4 * (nr + 1);
  for (int i = 0; i < nk; i++) rk[i] = u32Get(key + 4 * i);
  U32 rcon = 0x01000000u;
  for (int i = nk; i < total; i++) {
    U32 w = rk[i - 1];
    if (i % nk == 0) {
      w = u32SubWord((w << 8) | (w >> 24)) ^ rcon;
      rcon = (U32)u8Mul((U8)(rcon >> 24), 2) << 24;
    } else if (nk > 6 && i % nk == 4) {
      // Only 256-bit keys, with nk = 8, get this extra substitution, at words 12, 20, 28 and so
      // on.
      w = u32SubWord(w);
    }
    rk[i] = rk[i - nk] ^ w;
  }
  return nr;
}

int U_AES_nSetupDecrypt(U32* rk, const U8* key, int keybits) {
  const int nr = U_AES_nSetupEncrypt(rk, key, keybits);
  if (nr == 0) return 0;
  // The round keys in reverse order of rounds.
  for (int i = 0, j = 4 * nr; i < j; i += 4, j -= 4)
    for (int k = 0; k < 4; k++) {
      const U32 w = rk[i + k];
      rk[i + k] = rk[j + k];
      rk[j + k] = w;
    }
  // InvMixColumns on every round key but the first and the last.
  for (int i = 4; i < 4 * nr; i++) {
    const U32 w = rk[i];
    // The td tables undo the S-box, so passing each byte through sbox first leaves InvMixColumns
    // alone.
    rk[i] = T.td[0][T.sbox[w >> 24]] ^ T.td[1][T.sbox[(w >> 16) & 0xFF]] ^ T.td[2][T.sbox[(w >> 8) & 0xFF]] ^
            T.td[3][T.sbox[w & 0xFF]];
  }
  return nr;
}

void U_AES_vEncrypt(const U32* rk, int nrounds, const U8 plaintext[16], U8 ciphertext[16]) {
  U32 s[4], t[4];
  for (int k = 0; k < 4; k++) s[k] = u32Get(plaintext + 4 * k) ^ rk[k];
  for (int r = 1; r < nrounds; r++) {
    rk += 4;
    // Columns k+1 to k+3 supply the lower bytes, which is the row shift; t is separate because
    // each new column needs all four old ones.
    for (int k = 0; k < 4; k++)
      t[k] = T.te[0][s[k] >> 24] ^ T.te[1][(s[(k + 1) & 3] >> 16) & 0xFF] ^ T.te[2][(s[(k + 2) & 3] >> 8) & 0xFF] ^
             T.te[3][s[(k + 3) & 3] & 0xFF] ^ rk[k];
    for (int k = 0; k < 4; k++) s[k] = t[k];
  }
  rk += 4;
  for (int k = 0; k < 4; k++) {
    const U32 w = (U32)T.sbox[s[k] >> 24] << 24 | (U32)T.sbox[(s[(k + 1) & 3] >> 16) & 0xFF] << 16 |
                  (U32)T.sbox[(s[(k + 2) & 3] >> 8) & 0xFF] << 8 | T.sbox[s[(k + 3) & 3] & 0xFF];
    t[k] = w ^ rk[k];
  }
  for (int k = 0; k < 4; k++) vPut(ciphertext + 4 * k, t[k]);
}

void U_AES_vDecrypt(const U32* rk, int nrounds, const U8 ciphertext[16], U8 plaintext[16]) {
  U32 s[4], t[4];
  for (int k = 0; k < 4; k++) s[k] = u32Get(ciphertext + 4 * k) ^ rk[k];
  for (int r = 1; r < nrounds; r++) {
    rk += 4;
    // The row shift runs the other way here, so the second byte comes from column k+3.
    for (int k = 0; k < 4; k++)
      t[k] = T.td[0][s[k] >> 24] ^ T.td[1][(s[(k + 3) & 3] >> 16) & 0xFF] ^ T.td[2][(s[(k + 2) & 3] >> 8) & 0xFF] ^
             T.td[3][s[(k + 1) & 3] & 0xFF] ^ rk[k];
    for (int k = 0; k < 4; k++) s[k] = t[k];
  }
  rk += 4;
  for (int k = 0; k < 4; k++) {
    const U32 w = (U32)T.inv[s[k] >> 24] << 24 | (U32)T.inv[(s[(k + 3) & 3] >> 16) & 0xFF] << 16 |
                  (U32)T.inv[(s[(k + 2) & 3] >> 8) & 0xFF] << 8 | T.inv[s[(k + 1) & 3] & 0xFF];
    t[k] = w ^ rk[k];
  }
  for (int k = 0; k < 4; k++) vPut(plaintext + 4 * k, t[k]);
}
