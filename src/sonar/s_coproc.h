// The sonar coprocessor's command, MULTI_TX: up to six transmit sequences
// (pings), each with up to three transmit pulses fired together, the
// transmit powers and the receive set-up, and the count of sequences. The
// records are the wire bytes themselves (every field a byte or a byte
// array), so their layout is fixed; multi-byte fields are little-endian and
// written byte by byte. The builders fill the command for each ping pattern
// of the ping task, the inline test and detection.
#pragma once

#include "kernel/l_types.h"
#include "sonar/u_le.h"
#include "system/h_xmitpower.h"

enum TXMODE : U8 { TXMODE_TIMER = 1, TXMODE_DMA = 2, TXMODE_NONE = 3 };

// Receiver bands.
enum RXFREQ : U8 {
  RXFREQ_UNUSED = 0,
  RXFREQ_50KHZ = 1,
  RXFREQ_83KHZ = 2,
  RXFREQ_200KHZ = 3,
  RXFREQ_260KHZ = 4,
  RXFREQ_455KHZ = 5,
  RXFREQ_800KHZ = 6
};

// Transmitter outputs; each is received on its own channel (0, 1, 2).
constexpr U8 TXOUTPUT_DOWN = 0x01;
constexpr U8 TXOUTPUT_SIDE_1 = 0x02;
constexpr U8 TXOUTPUT_SIDE_2 = 0x04;
constexpr U8 TXOUTPUT_BOTH_SIDES = 0x06;

// A set bit of the receiver enable byte disables that channel.
constexpr U8 RXDISABLE_CHANNEL_0 = 0x02;
constexpr U8 RXDISABLE_CHANNEL_1 = 0x04;
constexpr U8 RXDISABLE_CHANNEL_2 = 0x10;

constexpr U32 TX_PULSE_BYTES = 7;
constexpr U32 TX_SEQUENCE_BYTES = 41;
constexpr U32 MULTI_TX_BYTES = 247;
constexpr U32 MULTI_TX_MAX_SEQUENCES = 6;
constexpr U32 TX_PULSES = 3;
constexpr U16 TX_NOISE_SAMPLES = 50;  // every builder's noise count
constexpr U8 TX_SAMPLE_PERIOD_US = 26;

typedef struct {
  U8 au8TxFreq[2];  // kHz, 0 for an idle pulse
  U8 u8TxCycles;
  U8 eTxMode;       // TXMODE
  U8 u8TxOutput;    // TXOUTPUT_ mask, 0 for an idle pulse
  U8 u8DutyCycle;   // percent: 50, or 65 for the high-frequency imaging pulses
  U8 u8Delay;       // always 0
} TX_PULSE;
static_assert(sizeof(TX_PULSE) == TX_PULSE_BYTES);

typedef struct {
  TX_PULSE TxPulse[TX_PULSES];
  U8 au8TxPower0[4];  // TXPOWER of the beam received on channel 0
  U8 au8TxPower1[4];  // TXPOWER of the other pulse
  U8 u8Tx0Level;      // not written by the builders
  U8 u8Tx1Level;      // not written by the builders
  U8 u8PingRate;      // always 0
  U8 u8SampleRate;    // sample period in microseconds: 26
  U8 au8Samples[2];   // samples per channel after the noise samples
  U8 au8NoiseSamples[2];  // samples before the transmission
  U8 bRxFrequency;    // bits 0-1 band of channel 0, bits 2-3 band of channels 1 and 2
  U8 bBandwidth;      // 2-bit bandwidth codes of channels 0, 1, 2
  U8 bRxEnable;       // RXDISABLE_ bits
  U8 bTxFail;         // reported by the coprocessor in its echo
} TX_SEQUENCE;
static_assert(sizeof(TX_SEQUENCE) == TX_SEQUENCE_BYTES);

typedef struct {
  TX_SEQUENCE MultiSonar[MULTI_TX_MAX_SEQUENCES];
  U8 u8NumberOfSequences;  // 1 to 3 in this system
} MULTI_TX;
static_assert(sizeof(MULTI_TX) == MULTI_TX_BYTES);

// Readers of an echoed (host-order) sequence.
inline U16 S_COPROC_u16Samples(const TX_SEQUENCE* p) { return U_LE_u16Get(p->au8Samples); }
inline U16 S_COPROC_u16NoiseSamples(const TX_SEQUENCE* p) { return U_LE_u16Get(p->au8NoiseSamples); }
inline U16 S_COPROC_u16PulseFrequency(const TX_PULSE* p) { return U_LE_u16Get(p->au8TxFreq); }

// One pulse: frequency, cycles, mode, output, duty 50 (else 65), delay 0.
void vSetTxPulse(TX_PULSE* pTxPulseLE, U16 u16FrequencykHz, U8 u8TxCycles, TXMODE eTxMode, U8 u8TxOutput,
                 BOOLEAN bFiftyPercentDutyCycle);
// Copies one sequence unless source and destination are the same record;
// the place for byte-order conversion (none on a little-endian host).
void S_COPROC_vCopyAndConvertEndianTxSequence(const TX_SEQUENCE* pSrc, TX_SEQUENCE* pDest);
// The receiver band byte for the bands of the three receivers.
U8 S_COPROC_u8SetRxFrequencies(RXFREQ eR3Freq, RXFREQ eR2Freq, RXFREQ eR1Freq);
// Samples of the short-transmit sequence: the two-way travel to 20 m at the
// current speed of sound (1,052 at 1,463 m/s).
U16 S_COPROC_u16ShortTransmitSamples(void);

// ---- Builders ----------------------------------------------------------------------------
// Each writes the sequences it owns and the count, and leaves the rest of
// the command (levels, fail flags, later sequences) as it was. Bandwidths
// are taken modulo 4. bNoTransmit describes the pulses but does not fire
// them (TXMODE_NONE); the short-transmit sequence, appended last when
// bEnableShortTransmit is set, is fired regardless. Arguments named
// u8Receiver and u8BBTxPower are accepted and ignored, except by the
// inline-test builder.

void S_COPROC_vBuildTxSequenceForSingleDown(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                            U16 u16NumberOfSamples, U16 u16TransmitFrequency, U8 u8Receiver,
                                            BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequenceForSingleDownAltShortTransmit(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower,
                                                            U8 u8Bandwidth, U16 u16NumberOfSamples,
                                                            U16 u16TransmitFrequency, U8 u8Receiver,
                                                            BOOLEAN bNoTransmit, BOOLEAN bEnableShortTransmit);
void S_COPROC_vBuildTxSequenceForShortTransmit(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                               U16 u16NumberOfSamples, U16 u16TransmitFrequency);
void S_COPROC_vBuildTxSequence200kHzAltShortTransmit(MULTI_TX* pMultiTxLE, U8 u8TxCycles200, TXPOWER TxPower200,
                                                     U8 u8Bandwidth200, U16 u16NumberOfSamples200,
                                                     U16 u16Frequency200, BOOLEAN bNoTransmit,
                                                     BOOLEAN bEnableShortTransmit);

// The inline test's ping of one beam: one sequence, its pulse at the
// frequency on the transmitter outputs given (TXOUTPUT_ mask; a DMA pulse,
// none with bListenOnly), received on receiver 0, 1 or 2 (another number:
// 0) in that receiver's band and bandwidth.
void S_COPROC_vBuildTxSequenceForDISonarTest(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                             U16 u16NumberOfSamples, U16 u16TransmitFrequency, U8 u8Receiver,
                                             BOOLEAN bListenOnly, U8 u8TxOutput);

// Two down beams: the low-frequency (50 or 83 kHz) beam and the 200 kHz beam.
typedef struct {
  U8 u8TxCycles;
  TXPOWER TxPower;
  U8 u8Bandwidth;
  U16 u16NumberOfSamples;
  U16 u16FrequencykHz;
} TX_BEAM;

// Sequence 0 the low-frequency beam, 1 the 200 kHz beam (+ short).
void S_COPROC_vBuildTxSequence200kHzAltLFAltShortTransmit(MULTI_TX* pMultiTxLE, const TX_BEAM* pLF,
                                                          const TX_BEAM* p200, BOOLEAN bNoTransmit,
                                                          BOOLEAN bEnableShortTransmit);
// Sequence 0 the 200 kHz beam, 1 the low-frequency beam (+ short).
void S_COPROC_vBuildTxSequence200kHzAltLFAltShortTx(MULTI_TX* pMultiTxLE, const TX_BEAM* pLF, const TX_BEAM* p200,
                                                    BOOLEAN bNoTransmit, BOOLEAN bEnableShortTransmit);
// Both down beams in one ping (always fired).
void S_COPROC_vBuildTxSequence200kHzParLF(MULTI_TX* pMultiTxLE, const TX_BEAM* pLF, const TX_BEAM* p200,
                                          BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzParLFAltShortTransmit(MULTI_TX* pMultiTxLE, const TX_BEAM* pLF,
                                                          const TX_BEAM* p200, BOOLEAN bNoTransmit,
                                                          BOOLEAN bEnableShortTransmit);
// The 200 kHz beam with the imaging (HF: 262, 455 or 800 kHz) pulse on both
// side outputs in the same ping.
void S_COPROC_vBuildTxSequence200kHzParHighFrequency(MULTI_TX* pMultiTxLE, const TX_BEAM* p200, const TX_BEAM* pHF,
                                                     BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzParHighFrequencyAltShortTransmit(MULTI_TX* pMultiTxLE, const TX_BEAM* p200,
                                                                     const TX_BEAM* pHF, BOOLEAN bNoTransmit,
                                                                     BOOLEAN bEnableShortTransmit);
// Sequence 0 the 200 kHz beam with the imaging pulse, 1 the low-frequency
// beam with the imaging pulse (+ short).
void S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(MULTI_TX* pMultiTxLE, const TX_BEAM* pLF,
                                                          const TX_BEAM* p200, const TX_BEAM* pHF,
                                                          BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequencyAltShortTx(MULTI_TX* pMultiTxLE, const TX_BEAM* pLF,
                                                                    const TX_BEAM* p200, const TX_BEAM* pHF,
                                                                    BOOLEAN bNoTransmit,
                                                                    BOOLEAN bEnableShortTransmit);
// One side of the rotating unit (output 2 for beam 2, else 4), always fired.
void S_COPROC_vBuildSingleBeamMSSPing455kHzLR(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                              U16 u16NumberOfSamples, U16 u16TransmitFrequency, U8 Beam);
// Both side beams in one ping (the beam argument is ignored).
void S_COPROC_vBuildSingleBeamSSPing455kHzLR(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                             U16 u16NumberOfSamples, U16 u16TransmitFrequency, U8 Beam,
                                             BOOLEAN bNoTransmit);
// The factory inline test: one sequence on a chosen output, received on
// receiver 0, 1 or another.
void S_COPROC_vBuildTxSequenceForPBSonarTest(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                             U16 u16NumberOfSamples, U16 u16TransmitFrequency, U8 u8Receiver,
                                             BOOLEAN bNoTransmit, U8 u8TxOutput);
