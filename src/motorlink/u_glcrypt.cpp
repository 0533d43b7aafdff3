// Link security: authentication key settings, the authentication answer and
// the enciphered body descriptors.
#include "motorlink/u_glcrypt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kernel/h_memory.h"
#include "kernel/l_log.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/u_aes.h"

namespace {

// The built-in authentication key: this table through the mixing pass of
// vMixDefaultKey. The controller carries the same.
constexpr U8 DEFAULT_KEY_TABLE[32] = {0x3B, 0x91, 0x0E, 0xC4, 0x57, 0xA2, 0x6D, 0x18, 0xF0, 0x29, 0x84,
                                      0x7B, 0xD6, 0x43, 0x1A, 0xE5, 0x60, 0xBF, 0x35, 0x9C, 0x02, 0x7E,
                                      0xC9, 0x54, 0xAB, 0x16, 0xF3, 0x88, 0x4D, 0x21, 0xDA, 0x67};
// Keeps the key state of the motor link and applies it to the authentication record and to message
// bodies. Loading the settings sets up the authentication key; an answered exchange then takes the
// data key and the vector block from the record. From then on the serialiser wraps a plain record
// into an enciphered body and the deserialiser unwraps one, both leaving the record itself to the
// plain type's own functions. A round count of 0 marks a missing key, and the answer, the
// serialiser and the deserialiser check it under the lock before they use a schedule.
constexpr U32 DEFAULT_ANSWER_ADDEND = 0x5A3C96E1u;
constexpr U32 DEFAULT_VECTOR_STEP = 0x9E3779B9u;
constexpr size_t MAX_CONFIG_BYTES = 4096;

// Not recursive: U_GLCRYPT_bAnswerAuth calls the data key and vector setters, the response and the
// record ciphers while holding it, so none of those may take it themselves.
std::mutex s_keyLock;
U32 s_au32AuthEncryptRkey[U_AES_MAX_ROUND_KEY_WORDS];
U32 s_au32AuthDecryptRkey[U_AES_MAX_ROUND_KEY_WORDS];
int s_nAuthRounds = 0;  // 0: no authentication key
U32 s_au32DataEncryptRkey[U_AES_MAX_ROUND_KEY_WORDS];
U32 s_au32DataDecryptRkey[U_AES_MAX_ROUND_KEY_WORDS];
int s_nDataRounds = 0;  // 0: no data key yet
U8 s_au8IVector[16];
U32 s_u32AnswerAddend = DEFAULT_ANSWER_ADDEND;
U32 s_u32VectorStep = DEFAULT_VECTOR_STEP;

// Byte-wise exclusive-or of the buffer with itself at positions modulo 32
// (the two positions of a step always differ: one even, one odd).
void vMixDefaultKey(U8 au8Key[32]) {
  // Steps read bytes that earlier steps changed, so the order counts: i = 0 mixes byte 3 into byte
  // 0, i = 1 byte 10 into byte 1. The second 32 steps use the same pairs on the changed bytes. A
  // position paired with itself would become zero.
  for (int i = 0; i < 64; i++) au8Key[i % 32] ^= au8Key[(7 * i + 3) % 32];
}

// Adds modulo 2^32 with the lowest byte first, whatever the machine's byte order; nothing carries
// into the fifth byte. FF FF FF FF plus 2 gives 01 00 00 00.
void vAddToFirstWord(U8 au8Block[16], U32 u32Add) {
  U32 w = (U32)au8Block[0] | (U32)au8Block[1] << 8 | (U32)au8Block[2] << 16 | (U32)au8Block[3] << 24;
  w += u32Add;
  for (int i = 0; i < 4; i++) au8Block[i] = (U8)(w >> (8 * i));
}

void vChain(U8* p, U32 u32Len, const U32* rk, int nr, bool bEncrypt) {
  // A length that is no multiple of 16 is rounded up, so the buffer must have room for the whole
  // last block: 20 bytes are handled as 32.
  const U32 blocks = (u32Len + 15) / 16;
  if (bEncrypt) {
    for (U32 b = 0; b < blocks; b++) {
      U8* blk = p + 16 * b;
      if (b > 0)
        for (int i = 0; i < 16; i++) blk[i] ^= blk[i - 16];
      U_AES_vEncrypt(rk, nr, blk, blk);
    }
  } else {
    // From the last block back: each one's predecessor is still cipher text.
    for (U32 b = blocks; b-- > 0;) {
      U8* blk = p + 16 * b;
      U_AES_vDecrypt(rk, nr, blk, blk);
      if (b > 0)
        for (int i = 0; i < 16; i++) blk[i] ^= blk[i - 16];
    }
  }
}

void vSetAuthKey(const U8 au8Key[32]) {
  s_nAuthRounds = U_AES_nSetupEncrypt(s_au32AuthEncryptRkey, au8Key, 256);
  U_AES_nSetupDecrypt(s_au32AuthDecryptRkey, au8Key, 256);
}

bool bHexDigit(char c, U8* pv) {
  if (c >= '0' && c <= '9') *pv = (U8)(c - '0');
  else if (c >= 'a' && c <= 'f') *pv = (U8)(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F') *pv = (U8)(c - 'A' + 10);
  else return false;
  return true;
}

// The key of a key file: 32 bytes as they stand, or 64 hex digits with
// blanks and line ends around them. Refused unless a regular file of this
// user that nobody else may read or write. The reason in *ppcWhy.
bool bReadKeyFile(const std::string& path, U8 au8Key[32], const char** ppcWhy) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the open
  // from hanging on a pipe without a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *ppcWhy = "cannot be opened";
    return false;
  }
  struct stat st {};
  // Asked of the open descriptor and not of the path, so the checks and the read concern the same
  // file even if the name is replaced meanwhile.
  bool ok = fstat(fd, &st) == 0;
  if (!ok || !S_ISREG(st.st_mode)) {
    *ppcWhy = "not a regular file";
    ok = false;
  } else if ((st.st_mode & 077) != 0) {
    *ppcWhy = "others may read or write it";
    ok = false;
  } else if (st.st_uid != geteuid()) {
    *ppcWhy = "owned by another user";
    ok = false;
  }
  U8 buf[160];
  ssize_t n = 0;
  if (ok) {
    n = read(fd, buf, sizeof buf);
    if (n < 0) n = 0;
  }
  close(fd);
  if (!ok) return false;
  bool bGood = false;
  // Exactly 32 bytes are a raw key and are not trimmed, since a key byte may happen to equal a
  // blank.
  if (n == 32) {
    memcpy(au8Key, buf, 32);
    bGood = true;
  } else {
    ssize_t a = 0, b = n;
    while (a < b && isspace(buf[a])) a++;
    while (b > a && isspace(buf[b - 1])) b--;
    if (b - a == 64) {
      bGood = true;
      // Two digits make a byte, high half first: 4F gives hi = 4, lo = 15 and so 79. A bad digit
      // leaves au8Key partly overwritten, so the caller must drop it on false.
      for (int i = 0; i < 32 && bGood; i++) {
        U8 hi = 0, lo = 0;
        bGood = bHexDigit((char)buf[a + 2 * i], &hi) && bHexDigit((char)buf[a + 2 * i + 1], &lo);
        au8Key[i] = (U8)(hi << 4 | lo);
      }
    }
  }
  // explicit_bzero, because the compiler may leave out a plain memset of a buffer that is not read
  // again.
  explicit_bzero(buf, sizeof buf);
  if (!bGood) *ppcWhy = "not 32 bytes or 64 hex digits";
  return bGood;
}

bool bParseU32(const char* pc, U32* pu32) {
  // strtoull would accept a minus sign and wrap the value round. Base 0 below reads 0x10 as 16 and
  // 010 as 8.
  if (*pc == '\0' || *pc == '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = strtoull(pc, &end, 0);
  if (errno != 0 || end == pc || *end != '\0' || v > 0xFFFFFFFFull) return false;
  *pu32 = (U32)v;
  return true;
}

std::string sTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && isspace((unsigned char)s[a])) a++;
  while (b > a && isspace((unsigned char)s[b - 1])) b--;
  return s.substr(a, b - a);
}

const G_DATA_TYPE* pPlainType(const G_DATA_TYPE* pDataType) {
  return pDataType != nullptr && pDataType->DataTypes != nullptr ? pDataType->DataTypes[0] : nullptr;
}

// 18 bytes of vector and length plus n, rounded up to whole blocks: n = 14 gives 47 & ~15 = 32, n
// = 15 gives 48.
int nBodyLength(int n) { return (n + 33) & ~15; }

const G_DATA_TYPE* const COMMAND_PLAIN[] = {&uDT_GLIDRA_COMMAND, nullptr};
const G_DATA_TYPE* const TREKLA_PLAIN[] = {&uDT_GLDA_U_TREKLA, nullptr};

}  // namespace

#define GLCRYPT_FUNCTIONS                                                                                 \
  U_GLCRYPT_nGmsgSerializer, U_GLCRYPT_nGmsgDeserializer, U_GLCRYPT_nGmsgLength, U_GLCRYPT_nGmsgDeallocator, \
      U_GLCRYPT_nGmsgAlignment, DATATYPE_nStandardXmlWriter, DATATYPE_nStandardXmlReader, nullptr

const G_DATA_TYPE DT_GLIDRA_COMMAND = {"DT_GLIDRA_COMMAND", G_DF_CUSTOM, G_DU_NONE, 0, nullptr, nullptr,
                                       (int)0xFFFFFFFF, 4, GLCRYPT_FUNCTIONS, COMMAND_PLAIN};
const G_DATA_TYPE DT_GLDA_U_TREKLA = {"DT_GLDA_U_TREKLA", G_DF_CUSTOM, G_DU_NONE, 0, nullptr, nullptr,
                                      (int)0xFFFFFFFF, 4, GLCRYPT_FUNCTIONS, TREKLA_PLAIN};

// Collects the settings in locals and takes the lock only to store the result, so reading the
// files holds up no sender. On failure the addend and the step keep their former values and only
// the authentication key is erased; a data key already in use stays either way.
BOOLEAN U_GLCRYPT_bLoadSettings(const char* pcConfigPath) {
  U8 au8Key[32];
  memcpy(au8Key, DEFAULT_KEY_TABLE, sizeof au8Key);
  vMixDefaultKey(au8Key);
  U32 u32Addend = DEFAULT_ANSWER_ADDEND, u32Step = DEFAULT_VECTOR_STEP;
  bool ok = true;
  const char* pcWhy = nullptr;
  std::string keyFile;
  FILE* f = pcConfigPath != nullptr ? fopen(pcConfigPath, "re") : nullptr;
  if (f != nullptr) {
    char line[256];
    size_t total = 0;
    int nLine = 0;
    while (ok && fgets(line, sizeof line, f) != nullptr) {
      nLine++;
      total += strlen(line);
      if (total > MAX_CONFIG_BYTES) {
        pcWhy = "longer than 4096 bytes";
        ok = false;
        break;
      }
      std::string s(line);
      if (const size_t hash = s.find('#'); hash != std::string::npos) s.resize(hash);
      s = sTrim(s);
      if (s.empty()) continue;
      const size_t eq = s.find('=');
      const std::string name = eq == std::string::npos ? s : sTrim(s.substr(0, eq));
      const std::string value = eq == std::string::npos ? "" : sTrim(s.substr(eq + 1));
      // The name is compared before the value is parsed, and the parser stores straight into the
      // local. A name without = has an empty value, which all three branches refuse; if a name is
      // repeated, the last line holds.
      if (name == "key_file" && !value.empty()) {
        keyFile = value;
      } else if (name == "answer_addend" && bParseU32(value.c_str(), &u32Addend)) {
      } else if (name == "vector_step" && bParseU32(value.c_str(), &u32Step)) {
      } else {
        log_me("U_GLCRYPT_bLoadSettings: %s line %d not understood", pcConfigPath, nLine);
        pcWhy = "a line is not understood";
        ok = false;
      }
    }
    fclose(f);
  }
  if (ok && !keyFile.empty()) {
    std::string path = keyFile;
    if (path[0] != '/') {
      // keyFile can only come from an opened file, so pcConfigPath is not null here.
      // /a/glidra.conf with k.bin gives /a/k.bin; a path without a slash gives ./k.bin.
      const std::string cfg(pcConfigPath);
      const size_t slash = cfg.rfind('/');
      path = (slash == std::string::npos ? std::string(".") : cfg.substr(0, slash)) + "/" + keyFile;
    }
    if (!bReadKeyFile(path, au8Key, &pcWhy)) {
      log_me("U_GLCRYPT_bLoadSettings: key file %s refused: %s", path.c_str(), pcWhy);
      ok = false;
    }
  }
  std::lock_guard<std::mutex> hold(s_keyLock);
  if (ok) {
    vSetAuthKey(au8Key);
    s_u32AnswerAddend = u32Addend;
    s_u32VectorStep = u32Step;
  } else {
    if (pcWhy != nullptr && keyFile.empty()) log_me("U_GLCRYPT_bLoadSettings: %s refused: %s", pcConfigPath, pcWhy);
    log_me("U_GLCRYPT_bLoadSettings: no authentication key, the link answers no controller");
    s_nAuthRounds = 0;
    explicit_bzero(s_au32AuthEncryptRkey, sizeof s_au32AuthEncryptRkey);
    explicit_bzero(s_au32AuthDecryptRkey, sizeof s_au32AuthDecryptRkey);
  }
  explicit_bzero(au8Key, sizeof au8Key);
  return ok ? TRUE : FALSE;
}

void U_GLCRYPT_vInit(void) {
  const std::string path = std::string(L_UTILS_cpGetPathnamePtr()) + "/" + GLCRYPT_CONFIG_FILE;
  U_GLCRYPT_bLoadSettings(path.c_str());
}

void U_GLCRYPT_vSetDataKey(const U8* au8DataKey) {
  s_nDataRounds = U_AES_nSetupEncrypt(s_au32DataEncryptRkey, au8DataKey, 128);
  U_AES_nSetupDecrypt(s_au32DataDecryptRkey, au8DataKey, 128);
}

void U_GLCRYPT_vSetIVector(const U8* pIVector) { memcpy(s_au8IVector, pIVector, sizeof s_au8IVector); }

void U_GLCRYPT_vDecryptAuth(GLCRYPT_AUTH* pChal) {
  vChain(reinterpret_cast<U8*>(pChal), sizeof *pChal, s_au32AuthDecryptRkey, s_nAuthRounds, false);
}

void U_GLCRYPT_vEncryptAuth(GLCRYPT_AUTH* pChal) {
  vChain(reinterpret_cast<U8*>(pChal), sizeof *pChal, s_au32AuthEncryptRkey, s_nAuthRounds, true);
}

void U_GLCRYPT_vCalculateResponse(U8* pu8Resp, const U8* pu8Chal) {
  U_AES_vEncrypt(s_au32DataEncryptRkey, s_nDataRounds, pu8Chal, pu8Resp);
}

void U_GLCRYPT_vChainEncrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds) {
  vChain(static_cast<U8*>(pvData), u32DataLen, pu32RoundKey, nRounds, true);
}

void U_GLCRYPT_vChainDecrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds) {
  vChain(static_cast<U8*>(pvData), u32DataLen, pu32RoundKey, nRounds, false);
}

BOOLEAN U_GLCRYPT_bAnswerAuth(GLCRYPT_AUTH* pChal) {
  std::lock_guard<std::mutex> hold(s_keyLock);
  if (s_nAuthRounds == 0) return FALSE;
  U_GLCRYPT_vDecryptAuth(pChal);
  // The record must be deciphered first, and the data key set before the response, which is
  // enciphered with it.
  U_GLCRYPT_vSetDataKey(pChal->au8Key);
  // Copied before the addend goes in: the bodies start from the random block as the controller
  // sent it, not from the raised one.
  U_GLCRYPT_vSetIVector(pChal->au8Random);
  U_GLCRYPT_vCalculateResponse(pChal->au8Chal, pChal->au8Chal);
  vAddToFirstWord(pChal->au8Random, s_u32AnswerAddend);
  U_GLCRYPT_vEncryptAuth(pChal);
  return TRUE;
}

BOOLEAN U_GLCRYPT_bHasDataKey(void) {
  std::lock_guard<std::mutex> hold(s_keyLock);
  return s_nDataRounds != 0 ? TRUE : FALSE;
}

void U_GLCRYPT_vClearDataKey(void) {
  std::lock_guard<std::mutex> hold(s_keyLock);
  // The zero count alone makes the serialiser and the deserialiser refuse; the authentication key
  // stays, so a new exchange can follow.
  s_nDataRounds = 0;
  explicit_bzero(s_au32DataEncryptRkey, sizeof s_au32DataEncryptRkey);
  explicit_bzero(s_au32DataDecryptRkey, sizeof s_au32DataDecryptRkey);
  memset(s_au8IVector, 0, sizeof s_au8IVector);
}

U32 U_GLCRYPT_u32AnswerAddend(void) {
  std::lock_guard<std::mutex> hold(s_keyLock);
  return s_u32AnswerAddend;
}

U32 U_GLCRYPT_u32VectorStep(void) {
  std::lock_guard<std::mutex> hold(s_keyLock);
  return s_u32VectorStep;
}

void U_GLCRYPT_vGetIVector(U8 au8Out[16]) {
  std::lock_guard<std::mutex> hold(s_keyLock);
  memcpy(au8Out, s_au8IVector, sizeof s_au8IVector);
}

int U_GLCRYPT_nGmsgSerializer(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                              const G_DATA_TYPE* pDataType) {
  const G_DATA_TYPE* plain = pPlainType(pDataType);
  if (plain == nullptr || ppvSerialized == nullptr || pnRemaining == nullptr || pnSize == nullptr)
    return DATATYPE_ERR_FORMAT;
  const int n = plain->pfLength(pvStruct, plain);
  if (n < 0) return n;
  if (n > 0xFFFF) return DATATYPE_ERR_LENGTH;  // m travels as a U16
  const int L = nBodyLength(n);
  // Held to the end, so that the filler, the step and the body's vector block belong together when
  // several threads send.
  std::lock_guard<std::mutex> hold(s_keyLock);
  if (s_nDataRounds == 0) {
    log_me("U_GLCRYPT_nGmsgSerializer: %s refused, no data key before an authentication", pDataType->pTypeId);
    return DATATYPE_ERR_LENGTH;
  }
  bool bOwn = false;
  if (*ppvSerialized == nullptr) {
    *ppvSerialized = H_MEMORY_pvMallocNoWait((U32)L);
    if (*ppvSerialized == nullptr) return DATATYPE_ERR_MEMORY;
    bOwn = true;
    *pnRemaining = L;
    *pnSize = 0;
  } else if (*pnRemaining < L) {
    return DATATYPE_ERR_SHORT;
  }
  U8* body = static_cast<U8*>(*ppvSerialized);
  // Laid down before the record, which then overwrites part of it. At most 15 bytes follow a
  // record of n bytes, so 16 suffice: for n = 10, L is 32, the record fills bytes 18 to 27 and
  // filler stays in 28 to 31.
  memcpy(body + L - 16, s_au8IVector, 16);
  void* cursor = body + 18;
  int room = n, size = 0;
  const int m = plain->pfSerialize(pvStruct, &cursor, &room, &size, plain);
  if (m < 0) {
    if (bOwn) {
      H_MEMORY_vFree(*ppvSerialized);
      *ppvSerialized = nullptr;
    }
    return m;
  }
  // Stepped only once the record was serialised, so a failure there leaves the vector as it was.
  // As the first block it feeds into all later ones through the chaining.
  vAddToFirstWord(s_au8IVector, s_u32VectorStep);
  memcpy(body, s_au8IVector, 16);
  body[16] = (U8)m;
  body[17] = (U8)(m >> 8);
  vChain(body, (U32)L, s_au32DataEncryptRkey, s_nDataRounds, true);
  *pnRemaining -= L;
  *pnSize += L;
  return L;
}

int U_GLCRYPT_nGmsgDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                const G_DATA_TYPE* pDataType) {
  const G_DATA_TYPE* plain = pPlainType(pDataType);
  if (plain == nullptr || ppvStruct == nullptr || pnRemaining == nullptr || pnSize == nullptr) return -1;
  const int r = *pnRemaining;
  if (r < 32 || r % 16 != 0 || pvSerialized == nullptr) return -1;
  U8* body = static_cast<U8*>(pvSerialized);
  {
    std::lock_guard<std::mutex> hold(s_keyLock);
    if (s_nDataRounds == 0) {
      log_me("U_GLCRYPT_nGmsgDeserializer: %s dropped, no data key before an authentication", pDataType->pTypeId);
      return -1;
    }
    // Deciphers in the caller's buffer, which no longer holds the received text afterwards. The
    // lock ends with this block, as the plain type needs no key state.
    vChain(body, (U32)r, s_au32DataDecryptRkey, s_nDataRounds, false);
  }
  const int m = body[16] | body[17] << 8;
  // The length comes from the body itself and is checked before use: a body of 32 bytes, the
  // shortest accepted, has room for 14 bytes of record after the first 18.
  if (m > r - 18) return -1;
  *pnRemaining = m;
  return plain->pfDeserialize(ppvStruct, body + 18, pnRemaining, pnSize, plain);
}

// The plain type's deserialiser filled the structure, so the plain type also releases it.
int U_GLCRYPT_nGmsgDeallocator(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType) {
  const G_DATA_TYPE* plain = pPlainType(pDataType);
  if (plain == nullptr) return DATATYPE_ERR_FORMAT;
  return plain->pfDeallocate(pvStruct, bTypeAllocated, plain);
}

int U_GLCRYPT_nGmsgLength(void* pvStruct, const G_DATA_TYPE* pDataType) {
  const G_DATA_TYPE* plain = pPlainType(pDataType);
  if (plain == nullptr) return DATATYPE_ERR_FORMAT;
  const int n = plain->pfLength(pvStruct, plain);
  // A negative code must pass unrounded: -5 would become 28 & ~15 = 16 and look like a length.
  return n < 0 ? n : nBodyLength(n);
}

int U_GLCRYPT_nGmsgAlignment(ALIGN_TYPE, const G_DATA_TYPE*) { return -1; }
