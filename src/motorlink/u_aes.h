// The AES block cipher of FIPS-197 in its table-driven form: key schedules
// for 128-, 192- and 256-bit keys and the enciphering and deciphering of one
// 16-byte block. Round keys are 32-bit words, most significant byte first;
// a schedule takes 4 x (rounds + 1) words (60 at most).
#pragma once

#include "kernel/l_types.h"

constexpr int U_AES_MAX_ROUND_KEY_WORDS = 60;

// The encryption schedule of the key into rk; the number of rounds (10, 12
// or 14), or 0 for a key size other than 128, 192 or 256 bits (rk untouched).
int U_AES_nSetupEncrypt(U32* rk, const U8* key, int keybits);
// The decryption schedule (the encryption schedule reversed, its inner round
// keys through InvMixColumns); the number of rounds, 0 as above.
int U_AES_nSetupDecrypt(U32* rk, const U8* key, int keybits);
// One block; plaintext and ciphertext may be the same buffer.
void U_AES_vEncrypt(const U32* rk, int nrounds, const U8 plaintext[16], U8 ciphertext[16]);
void U_AES_vDecrypt(const U32* rk, int nrounds, const U8 ciphertext[16], U8 plaintext[16]);
