// Security of the trolling-motor link: the authentication exchange with the
// controller and the enciphered message bodies.
//
// The controller sends a 48-byte record enciphered with the link's 256-bit
// authentication key (AES-256, chained, zero vector): a random block, the
// data key for the bodies (AES-128) and a challenge. The answer is the same
// record with the challenge enciphered under the data key and the random
// block's first word (little-endian) raised by the answer addend,
// enciphered again with the authentication key.
//
// An enciphered body of a plain record of n serialised bytes is L = (n + 33)
// & ~15 bytes: the vector block after this body's step, the U16 length m,
// the record, and filler from the vector block as it was before the step
// (laid at the body's last 16 bytes); all enciphered with the data key,
// chained with a zero vector. Each body sent steps the vector block by adding
// the vector step to its first word (little-endian); an exchange replaces
// data key and vector block.
//
// Keys: the authentication key, the answer addend and the vector step are
// settings of the link, read at start from the unit's configuration file
// "glidra.conf" in the base directory (lines "key_file = <file>" naming a
// file of 32 bytes or 64 hex digits that only its owner may read or write,
// "answer_addend = <number>", "vector_step = <number>"). Without the file,
// or for a line it lacks, the link's built-in values hold, the same as the
// controller's. A key file that is refused leaves the link without an
// authentication key: it answers no exchange. None of them is ever logged,
// sent or shown.
//
// The key state is guarded by one lock, held for the whole of an answer,
// of a body serialised (on the sender's thread) and of a body deciphered.
// No body is serialised or accepted before an exchange gave a data key.
#pragma once

#include <string>

#include "common/datatype.h"
#include "kernel/l_types.h"

typedef struct {
  U8 au8Random[16];
  U8 au8Key[16];
  U8 au8Chal[16];
} GLCRYPT_AUTH;
static_assert(sizeof(GLCRYPT_AUTH) == 48);

// The enciphered descriptors: the command record and the path payload.
extern const G_DATA_TYPE DT_GLIDRA_COMMAND;
extern const G_DATA_TYPE DT_GLDA_U_TREKLA;

// The configuration file's name in the base directory.
constexpr const char* GLCRYPT_CONFIG_FILE = "glidra.conf";

// Reads the key settings from the configuration file at pcConfigPath (a
// relative key file is taken from the file's folder) and sets up the
// authentication key schedules. A missing file gives the built-in values
// (TRUE). FALSE, with a log line naming the file and the reason, when a
// named key file is refused (readable or writable by others, not a regular
// file, not 32 bytes or 64 hex digits) or a line does not parse: the link
// then has no authentication key.
BOOLEAN U_GLCRYPT_bLoadSettings(const char* pcConfigPath);
// At the link's start: the settings of the base directory's configuration.
void U_GLCRYPT_vInit(void);

void U_GLCRYPT_vSetDataKey(const U8* au8DataKey);
void U_GLCRYPT_vSetIVector(const U8* pIVector);
void U_GLCRYPT_vDecryptAuth(GLCRYPT_AUTH* pChal);
void U_GLCRYPT_vEncryptAuth(GLCRYPT_AUTH* pChal);
// pu8Resp = pu8Chal enciphered with the data key (one block); may alias.
void U_GLCRYPT_vCalculateResponse(U8* pu8Resp, const U8* pu8Chal);
void U_GLCRYPT_vChainEncrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds);
void U_GLCRYPT_vChainDecrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds);

// The display's answer to an authentication record, in place, under the
// lock: decipher, take data key and vector block, answer the challenge,
// raise the random word, encipher. FALSE (record untouched) when the link
// has no authentication key.
BOOLEAN U_GLCRYPT_bAnswerAuth(GLCRYPT_AUTH* pChal);
// TRUE once an exchange gave a data key.
BOOLEAN U_GLCRYPT_bHasDataKey(void);
// Forgets data key and vector block (tests, and the controller's side).
void U_GLCRYPT_vClearDataKey(void);
// The controller's side of the exchange (the stand-in controller and the
// tests): the answer addend, to check an answer.
U32 U_GLCRYPT_u32AnswerAddend(void);
// The vector step, to check bodies (tests).
U32 U_GLCRYPT_u32VectorStep(void);
// The current vector block (tests).
void U_GLCRYPT_vGetIVector(U8 au8Out[16]);

int U_GLCRYPT_nGmsgSerializer(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                              const G_DATA_TYPE* pDataType);
int U_GLCRYPT_nGmsgDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                const G_DATA_TYPE* pDataType);
int U_GLCRYPT_nGmsgDeallocator(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType);
// The exact length of the enciphered body (the message layer asks it
// before serialising), or the plain length's negative code.
int U_GLCRYPT_nGmsgLength(void* pvStruct, const G_DATA_TYPE* pDataType);
int U_GLCRYPT_nGmsgAlignment(ALIGN_TYPE eAlignType, const G_DATA_TYPE* pDataType);
