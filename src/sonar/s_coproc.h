// Wire layout of the sonar coprocessor command: transmit sequences of 41
// bytes, six of them and a count in the 247-byte command, every multi-byte
// field little-endian.
#pragma once

#include "kernel/l_types.h"

constexpr U32 TX_PULSE_BYTES = 7;
constexpr U32 TX_SEQUENCE_BYTES = 41;
constexpr U32 MULTI_TX_BYTES = 247;

// Field offsets in a transmit sequence.
constexpr U32 TXSEQ_PULSE0 = 0;          // pulses at 0, 7, 14
constexpr U32 TXPULSE_FREQ = 0;          // U16 kHz
constexpr U32 TXPULSE_CYCLES = 2;        // U8
constexpr U32 TXPULSE_MODE = 3;          // U8 TXMODE
constexpr U32 TXPULSE_OUTPUT = 4;        // U8
constexpr U32 TXPULSE_DUTY = 5;          // U8 percent
constexpr U32 TXPULSE_DELAY = 6;         // U8
constexpr U32 TXSEQ_POWER0 = 21;         // U32 TXPOWER
constexpr U32 TXSEQ_POWER1 = 25;         // U32 TXPOWER
constexpr U32 TXSEQ_TX0_LEVEL = 29;
constexpr U32 TXSEQ_TX1_LEVEL = 30;
constexpr U32 TXSEQ_PING_RATE = 31;
constexpr U32 TXSEQ_SAMPLE_RATE = 32;
constexpr U32 TXSEQ_SAMPLES = 33;        // U16
constexpr U32 TXSEQ_NOISE_SAMPLES = 35;  // U16
constexpr U32 TXSEQ_RX_FREQUENCY = 37;
constexpr U32 TXSEQ_BANDWIDTH = 38;
constexpr U32 TXSEQ_RX_ENABLE = 39;
constexpr U32 TXSEQ_TX_FAIL = 40;
constexpr U32 MULTI_TX_COUNT = 246;      // U8 number of sequences

enum TXMODE : U8 { TXMODE_TIMER = 1, TXMODE_DMA = 2, TXMODE_NONE = 3 };

// One transmit sequence as its 41 wire bytes.
typedef struct {
  U8 au8Bytes[TX_SEQUENCE_BYTES];
} TX_SEQUENCE;
static_assert(sizeof(TX_SEQUENCE) == TX_SEQUENCE_BYTES);

inline U16 S_COPROC_u16Get(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
inline void S_COPROC_vPut16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}
inline void S_COPROC_vPut32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(v >> (8 * i));
}

// Copies one sequence unless source and destination are the same record;
// the place for byte-order conversion (none on a little-endian host).
void S_COPROC_vCopyAndConvertEndianTxSequence(const TX_SEQUENCE* pSrc, TX_SEQUENCE* pDest);
