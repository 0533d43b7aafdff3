// Taking a coprocessor answer apart: a 4-byte header, the 41-byte echoed
// transmit sequence, then one byte per sample time and receiver channel
// (channels 0, 1, 2 interleaved), the noise samples first.
#pragma once

#include "kernel/l_types.h"
#include "sonar/s_coproc.h"

constexpr U32 COPROC_ANSWER_HEADER_BYTES = 4;
constexpr U32 COPROC_ANSWER_DATA_OFFSET = COPROC_ANSWER_HEADER_BYTES + TX_SEQUENCE_BYTES;
constexpr U32 COPROC_CHANNELS = 3;

// Copies the echoed sequence out and points *ppau8StartOfData at the samples.
BOOLEAN S_DEMULTIPLEX_bExtractTxSequence(const U8* pau8ReceivedCoprocData, TX_SEQUENCE* pTxSequence,
                                         const U8** ppau8StartOfData);
// Copies one channel's noise samples (when pau8Noise is given) and receive
// samples (when pau8SonarData is given); the receive samples always follow
// u16NoiseSamples sample times. The buffers hold the counts given.
void S_DEMULTIPLEX_vGetExtractRxData(const U8* pau8StartOfData, U8 u8Channel, U16 u16NoiseSamples,
                                     U16 u16RxSamples, U8* pau8Noise, U8* pau8SonarData);
// TRUE when a transfer that returned u32Received (the transfer's result,
// 0xFFFFFFFF for a failure) holds the whole answer its echoed sequence
// announces: 45 + 3 x (noise + receive samples) bytes. Anything less is a
// failed attempt, whose transfer buffer holds nothing fresh to read.
BOOLEAN S_DEMULTIPLEX_bAnswerComplete(U32 u32Received, const TX_SEQUENCE* pTxSequence);
