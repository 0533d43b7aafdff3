// The coprocessor command builders.
#include "sonar/s_coproc.h"

#include <string.h>

#include "sonar/t_n_process.h"

namespace {

// Fills the MULTI_TX command record, which tells the coprocessor which pings to fire and how to
// receive them. A builder passes its beam settings to the local helpers; these write the three
// pulses of a sequence through vSetTxPulse and the fields common to all sequences through
// vSetSequence, and the builder then stores the sequence count, in many cases through vFinish,
// which can append the 400 kHz near-field ping. The record is written in place, so the caller must
// pass a valid one. The builders keep no state between calls and need no order among themselves;
// the one outside value used is the current speed of sound, which sets the length of the
// near-field ping.
constexpr U8 ENABLE_CHANNEL_0 = 0xFD;
// A clear bit turns a channel on: 0x20 and 0xE9 both have bits 1, 2 and 4 clear, so all three
// channels receive, while 0xEB has bit 1 set and bits 2 and 4 clear, which leaves the two side
// channels.
constexpr U8 ENABLE_PAR_LF = 0x20;
constexpr U8 ENABLE_PAR_HF = 0xE9;
constexpr U8 ENABLE_SIDES = 0xEB;
constexpr U8 BAND_200KHZ = 3;
constexpr U8 BANDWIDTH_HF_SIDE_2 = 0x20;  // bits 4-5 of the parallel high-frequency sequences
constexpr U16 SHORT_TRANSMIT_KHZ = 400;

// Band code of channel 0 for a frequency: 0 (50 kHz), 2 (83 kHz), 3 (200 kHz).
U8 u8LowBand(U16 f) {
  static const U8 s_au8Band[3] = {0, 2, 3};
  // The limits lie between the nominal frequencies, so a detuned beam keeps its band: 59 gives 0,
  // 60 to 150 give 2, and 151 upwards gives 3, imaging frequencies included.
  return s_au8Band[f > 150 ? 2 : (f > 59 ? 1 : 0)];
}

// Band bits 2-3 of the side channels for an imaging frequency.
U8 u8HighBand(U16 f) { return f < 400 ? 0x00 : (f < 700 ? 0x04 : 0x0C); }

// Replaces the firing mode alone; frequency, cycles, output and the receive set-up are still
// written, so a silent ping listens exactly as a fired one would.
TXMODE eMode(TXMODE eFired, BOOLEAN bNoTransmit) { return bNoTransmit ? TXMODE_NONE : eFired; }

// Pulse 0 as given, pulses 1 and 2 idle.
void vIdlePulse(TX_PULSE* p) { vSetTxPulse(p, 0, 0, TXMODE_NONE, 0, TRUE); }

// The fields every sequence a builder writes shares; the caller sets the
// pulses.
void vSetSequence(TX_SEQUENCE* s, TXPOWER ePower0, TXPOWER ePower1, U16 u16Samples, U8 u8Band, U8 u8Bandwidth,
                  U8 u8Enable) {
  // The two powers belong to receive channels, not to pulse slots, so a caller that puts the down
  // beam in slot 1 still passes its power first.
  U_LE_vPut32(s->au8TxPower0, ePower0);
  U_LE_vPut32(s->au8TxPower1, ePower1);
  s->u8PingRate = 0;
  s->u8SampleRate = TX_SAMPLE_PERIOD_US;
  U_LE_vPut16(s->au8Samples, u16Samples);
  U_LE_vPut16(s->au8NoiseSamples, TX_NOISE_SAMPLES);
  s->bRxFrequency = u8Band;
  // Both bytes arrive already packed and are stored unmasked: a caller must have cut each
  // bandwidth code to two bits, or it would spill into the code of the next channel.
  s->bBandwidth = u8Bandwidth;
  s->bRxEnable = u8Enable;
}

// One down beam received on channel 0. The band is a separate argument because the callers choose
// it differently, by frequency or fixed. Both power fields get the same value, as there is no
// second pulse.
void vSingleDown(TX_SEQUENCE* s, const TX_BEAM& b, U8 u8Band, BOOLEAN bNoTransmit) {
  vSetTxPulse(&s->TxPulse[0], b.u16FrequencykHz, b.u8TxCycles, eMode(TXMODE_TIMER, bNoTransmit), TXOUTPUT_DOWN, TRUE);
  vIdlePulse(&s->TxPulse[1]);
  vIdlePulse(&s->TxPulse[2]);
  vSetSequence(s, b.TxPower, b.TxPower, b.u16NumberOfSamples, u8Band, b.u8Bandwidth & 3, ENABLE_CHANNEL_0);
}

// The low-frequency sequence of the alternating builders.
void vLowFrequency(TX_SEQUENCE* s, const TX_BEAM& lf, BOOLEAN bNoTransmit) {
  // Unlike u8LowBand this cannot yield the 200 kHz band: 50 gives 0, and everything from 60
  // upwards gives 2.
  vSingleDown(s, lf, lf.u16FrequencykHz < 60 ? 0 : 2, bNoTransmit);
}

void v200kHz(TX_SEQUENCE* s, const TX_BEAM& b200, BOOLEAN bNoTransmit) {
  // The band is fixed at 3 whatever frequency the beam holds, so the caller may shift the
  // frequency without changing the receiver band.
  vSingleDown(s, b200, BAND_200KHZ, bNoTransmit);
}

// The near-field ping at 400 kHz, fired even when nothing else is.
void vShortTransmit(TX_SEQUENCE* s, U8 u8Band, U8 u8Bandwidth, U8 u8Enable) {
  // A single cycle at low power, with a sample count that follows the speed of sound. There is no
  // bNoTransmit argument, so a silent command with this sequence appended still makes sound.
  vSetTxPulse(&s->TxPulse[0], SHORT_TRANSMIT_KHZ, 1, TXMODE_DMA, TXOUTPUT_DOWN, TRUE);
  vIdlePulse(&s->TxPulse[1]);
  vIdlePulse(&s->TxPulse[2]);
  vSetSequence(s, TXPOWER_LOW, TXPOWER_LOW, S_COPROC_u16ShortTransmitSamples(), u8Band, u8Bandwidth, u8Enable);
}

// Appends the short-transmit sequence when asked and sets the count.
void vFinish(MULTI_TX* m, U8 u8Sequences, BOOLEAN bEnableShortTransmit) {
  // The count passed in is also the index of the first free sequence. With two main sequences the
  // near-field ping goes to index 2 and the count becomes 3; without it the count stays 2 and
  // whatever index 2 held is left in place.
  if (bEnableShortTransmit) vShortTransmit(&m->MultiSonar[u8Sequences++], BAND_200KHZ, 3, ENABLE_CHANNEL_0);
  m->u8NumberOfSequences = u8Sequences;
}

U16 u16Larger(U16 a, U16 b) { return a > b ? a : b; }

// The imaging pulse on both side outputs.
void vHighFrequencyPulse(TX_PULSE* p, const TX_BEAM& hf, BOOLEAN bNoTransmit) {
  // FALSE selects the 65 percent duty cycle; the down beams use 50.
  vSetTxPulse(p, hf.u16FrequencykHz, hf.u8TxCycles, eMode(TXMODE_DMA, bNoTransmit), TXOUTPUT_BOTH_SIDES, FALSE);
}

U8 u8ParallelBandwidth(const TX_BEAM& down, const TX_BEAM& hf) {
  // Channel 0 takes the down beam's code and channel 1 the imaging code, while channel 2 gets the
  // constant code 2. Down code 1 with imaging code 3 gives 0x01 | 0x0C | 0x20 = 0x2D.
  return static_cast<U8>((down.u8Bandwidth & 3) | ((hf.u8Bandwidth & 3) << 2) | BANDWIDTH_HF_SIDE_2);
}

// A down beam (channel 0 band given) in parallel with the imaging pulse.
void vDownParHighFrequency(TX_SEQUENCE* s, const TX_BEAM& down, U8 u8DownBand, const TX_BEAM& hf,
                           BOOLEAN bNoTransmit) {
  // The imaging pulse takes slot 0 and the down beam slot 1, yet the down power goes first to
  // vSetSequence because the down beam is the one received on channel 0.
  vHighFrequencyPulse(&s->TxPulse[0], hf, bNoTransmit);
  vSetTxPulse(&s->TxPulse[1], down.u16FrequencykHz, down.u8TxCycles, eMode(TXMODE_TIMER, bNoTransmit), TXOUTPUT_DOWN,
              TRUE);
  vIdlePulse(&s->TxPulse[2]);
  // All channels share one sample count, so the larger of the two is used; the smaller would cut
  // off the beam that needs the longer range. A 200 kHz beam with 455 kHz imaging gives the band
  // byte 3 | 4 = 7.
  vSetSequence(s, down.TxPower, hf.TxPower, u16Larger(down.u16NumberOfSamples, hf.u16NumberOfSamples),
               static_cast<U8>(u8DownBand | u8HighBand(hf.u16FrequencykHz)), u8ParallelBandwidth(down, hf),
               ENABLE_PAR_HF);
}

// Both pulses leave through the down output in the same ping. There is no bNoTransmit argument, so
// the flag given to the builders that call this has no effect on these pulses.
void v200kHzParLF(TX_SEQUENCE* s, const TX_BEAM& lf, const TX_BEAM& b200) {
  vSetTxPulse(&s->TxPulse[0], lf.u16FrequencykHz, lf.u8TxCycles, TXMODE_TIMER, TXOUTPUT_DOWN, TRUE);
  vSetTxPulse(&s->TxPulse[1], b200.u16FrequencykHz, b200.u8TxCycles, TXMODE_TIMER, TXOUTPUT_DOWN, TRUE);
  vIdlePulse(&s->TxPulse[2]);
  // The low-frequency bandwidth code goes to bits 0-1 and the 200 kHz code to bits 2-3: codes 1
  // and 2 give 1 | 8 = 9. The band byte carries the low-frequency band alone.
  vSetSequence(s, lf.TxPower, b200.TxPower, u16Larger(lf.u16NumberOfSamples, b200.u16NumberOfSamples),
               u8LowBand(lf.u16FrequencykHz), static_cast<U8>((lf.u8Bandwidth & 3) | ((b200.u8Bandwidth & 3) << 2)),
               ENABLE_PAR_LF);
}

// One imaging pulse received on both side channels.
void vSides(TX_SEQUENCE* s, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth, U16 u16Samples, U16 f, TXMODE eTxMode,
            U8 u8Output, BOOLEAN bFiftyPercent) {
  vSetTxPulse(&s->TxPulse[0], f, u8TxCycles, eTxMode, u8Output, bFiftyPercent);
  vIdlePulse(&s->TxPulse[1]);
  vIdlePulse(&s->TxPulse[2]);
  const U8 bw = u8Bandwidth & 3;
  // The same code is put in the fields of channels 1 and 2, so both sides filter alike: code 2
  // gives 0x08 | 0x20 = 0x28. Channel 0 is disabled, and its band and bandwidth bits stay 0.
  vSetSequence(s, TxPower, TxPower, u16Samples, u8HighBand(f), static_cast<U8>((bw << 2) | (bw << 4)), ENABLE_SIDES);
}

// Packs loose arguments into a TX_BEAM so that they can share the helpers. The initialiser is
// positional: a change in the field order of TX_BEAM must be repeated here, and the compiler may
// not notice, as several fields are plain integers.
TX_BEAM Beam(U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth, U16 u16Samples, U16 u16Frequency) {
  return TX_BEAM{u8TxCycles, TxPower, u8Bandwidth, u16Samples, u16Frequency};
}

}  // namespace

// Writes every field of the pulse, so nothing remains from an earlier command in the same record.
// The frequency is the one multi-byte field and goes through the little-endian writer.
void vSetTxPulse(TX_PULSE* pTxPulseLE, U16 u16FrequencykHz, U8 u8TxCycles, TXMODE eTxMode, U8 u8TxOutput,
                 BOOLEAN bFiftyPercentDutyCycle) {
  U_LE_vPut16(pTxPulseLE->au8TxFreq, u16FrequencykHz);
  pTxPulseLE->u8TxCycles = u8TxCycles;
  pTxPulseLE->eTxMode = eTxMode;
  pTxPulseLE->u8TxOutput = u8TxOutput;
  pTxPulseLE->u8DutyCycle = bFiftyPercentDutyCycle ? 50 : 65;
  pTxPulseLE->u8Delay = 0;
}

void S_COPROC_vCopyAndConvertEndianTxSequence(const TX_SEQUENCE* pSrc, TX_SEQUENCE* pDest) {
  // With a null pointer the destination is left untouched and the caller is not told. The equality
  // test is needed because memcpy must not be given overlapping memory.
  if (!pSrc || !pDest || pSrc == pDest) return;
  memcpy(pDest, pSrc, sizeof *pDest);
}

// Builds the byte in the order receiver 1, 2, 3. Receiver 1 owns bits 0-1; receivers 2 and 3 share
// bits 2-3, so receiver 3, applied last, wins. With 200, 455 and 800 kHz for receivers 1, 2 and 3
// the byte goes 0x03, 0x07, 0x0F.
U8 S_COPROC_u8SetRxFrequencies(RXFREQ eR3Freq, RXFREQ eR2Freq, RXFREQ eR1Freq) {
  static const U8 s_au8Low[4] = {0, 0, 2, 3};
  // The comparison also keeps the index inside the four-entry table; the higher bands give code 0,
  // the same as unused and 50 kHz.
  U8 b = eR1Freq <= RXFREQ_200KHZ ? s_au8Low[eR1Freq] : 0;
  switch (eR2Freq) {
    case RXFREQ_200KHZ: b &= static_cast<U8>(~0x08); break;
    case RXFREQ_260KHZ: b &= static_cast<U8>(~0x0C); break;
    case RXFREQ_455KHZ: b = static_cast<U8>((b | 0x04) & ~0x08); break;
    case RXFREQ_800KHZ: b |= 0x0C; break;
    default: break;
  }
  // A value without a case here, such as unused, leaves the bits that receiver 2 chose.
  switch (eR3Freq) {
    case RXFREQ_455KHZ: b = static_cast<U8>((b | 0x04) & ~0x08); break;
    case RXFREQ_800KHZ: b |= 0x0C; break;
    case RXFREQ_260KHZ: b &= static_cast<U8>(~0x0C); break;
    default: break;
  }
  return b;
}

U16 S_COPROC_u16ShortTransmitSamples(void) {
  // An unset speed of 0 would divide by zero, so 1463 m/s stands in for it.
  const U32 v = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
  // 40 m of travel over v gives microseconds, and 26 is the sample period; adding 13, half of it,
  // rounds to the nearest sample. At 1463: 27341 + 13 = 27354, and 27354 / 26 = 1052. The 26 must
  // stay equal to TX_SAMPLE_PERIOD_US.
  return static_cast<U16>((40000000u / v + 13) / 26);
}

void S_COPROC_vBuildTxSequenceForSingleDown(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                            U16 u16NumberOfSamples, U16 u16TransmitFrequency, U8 u8Receiver,
                                            BOOLEAN bNoTransmit) {
  S_COPROC_vBuildTxSequenceForSingleDownAltShortTransmit(pMultiTxLE, u8TxCycles, TxPower, u8Bandwidth,
                                                         u16NumberOfSamples, u16TransmitFrequency, u8Receiver,
                                                         bNoTransmit, FALSE);
}

// The receiver band follows the frequency through u8LowBand, so the same builder serves 50, 83 and
// 200 kHz beams.
void S_COPROC_vBuildTxSequenceForSingleDownAltShortTransmit(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower,
                                                            U8 u8Bandwidth, U16 u16NumberOfSamples,
                                                            U16 u16TransmitFrequency, U8 u8Receiver,
                                                            BOOLEAN bNoTransmit, BOOLEAN bEnableShortTransmit) {
  const TX_BEAM b = Beam(u8TxCycles, TxPower, u8Bandwidth, u16NumberOfSamples, u16TransmitFrequency);
  vSingleDown(&pMultiTxLE->MultiSonar[0], b, u8LowBand(u16TransmitFrequency), bNoTransmit);
  vFinish(pMultiTxLE, 1, bEnableShortTransmit);
}

// The near-field ping on its own, with cycles, power, bandwidth, length and frequency from the
// caller instead of the fixed values of vShortTransmit. It has no silent form, and the band stays
// at 3 whatever the frequency.
void S_COPROC_vBuildTxSequenceForShortTransmit(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                               U16 u16NumberOfSamples, U16 u16TransmitFrequency) {
  TX_SEQUENCE* s = &pMultiTxLE->MultiSonar[0];
  vSetTxPulse(&s->TxPulse[0], u16TransmitFrequency, u8TxCycles, TXMODE_DMA, TXOUTPUT_DOWN, TRUE);
  vIdlePulse(&s->TxPulse[1]);
  vIdlePulse(&s->TxPulse[2]);
  vSetSequence(s, TxPower, TxPower, u16NumberOfSamples, BAND_200KHZ, u8Bandwidth & 3, ENABLE_CHANNEL_0);
  pMultiTxLE->u8NumberOfSequences = 1;
}

void S_COPROC_vBuildTxSequenceForDISonarTest(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                             U16 u16NumberOfSamples, U16 u16TransmitFrequency, U8 u8Receiver,
                                             BOOLEAN bListenOnly, U8 u8TxOutput) {
  // Receiver 0 is channel 0 (band bits 0-1, enable bit 1), receivers 1 and
  // 2 the side channels (band bits 2-3, enable bits 2 and 4).
  static const U8 s_au8Enable[3] = {ENABLE_CHANNEL_0, 0xFB, 0xEF};
  // The clamp keeps both the table index and the shift by 2 * r in range. Receiver 2 with
  // bandwidth code 3 gives 3 << 4 = 0x30, the field of channel 2.
  const U8 r = u8Receiver <= 2 ? u8Receiver : 0;
  const U8 band = u8LowBand(u16TransmitFrequency);
  TX_SEQUENCE* s = &pMultiTxLE->MultiSonar[0];
  vSetTxPulse(&s->TxPulse[0], u16TransmitFrequency, u8TxCycles, eMode(TXMODE_DMA, bListenOnly),
              u8TxOutput & (TXOUTPUT_DOWN | TXOUTPUT_BOTH_SIDES), TRUE);
  vIdlePulse(&s->TxPulse[1]);
  vIdlePulse(&s->TxPulse[2]);
  vSetSequence(s, TxPower, TxPower, u16NumberOfSamples, static_cast<U8>(r == 0 ? band : band << 2),
               static_cast<U8>((u8Bandwidth & 3) << (2 * r)), s_au8Enable[r]);
  pMultiTxLE->u8NumberOfSequences = 1;
}

void S_COPROC_vBuildTxSequence200kHzAltShortTransmit(MULTI_TX* pMultiTxLE, U8 u8TxCycles200, TXPOWER TxPower200,
                                                     U8 u8Bandwidth200, U16 u16NumberOfSamples200,
                                                     U16 u16Frequency200, BOOLEAN bNoTransmit,
                                                     BOOLEAN bEnableShortTransmit) {
  const TX_BEAM b = Beam(u8TxCycles200, TxPower200, u8Bandwidth200, u16NumberOfSamples200, u16Frequency200);
  v200kHz(&pMultiTxLE->MultiSonar[0], b, bNoTransmit);
  vFinish(pMultiTxLE, 1, bEnableShortTransmit);
}

void S_COPROC_vBuildTxSequence200kHzAltLFAltShortTransmit(MULTI_TX* pMultiTxLE, const TX_BEAM* pLF,
                                                          const TX_BEAM* p200, BOOLEAN bNoTransmit,
                                                          BOOLEAN bEnableShortTransmit) {
  vLowFrequency(&pMultiTxLE->MultiSonar[0], *pLF, bNoTransmit);
  v200kHz(&pMultiTxLE->MultiSonar[1], *p200, bNoTransmit);
  vFinish(pMultiTxLE, 2, bEnableShortTransmit);
}

// Differs from the builder above in the sequence order alone, though the names are nearly the
// same. Code that matches results to beams by sequence index must know which of the two was
// called.
void S_COPROC_vBuildTxSequence200kHzAltLFAltShortTx(MULTI_TX* pMultiTxLE, const TX_BEAM* pLF, const TX_BEAM* p200,
                                                    BOOLEAN bNoTransmit, BOOLEAN bEnableShortTransmit) {
  v200kHz(&pMultiTxLE->MultiSonar[0], *p200, bNoTransmit);
  vLowFrequency(&pMultiTxLE->MultiSonar[1], *pLF, bNoTransmit);
  vFinish(pMultiTxLE, 2, bEnableShortTransmit);
}

void S_COPROC_vBuildTxSequence200kHzParLF(MULTI_TX* pMultiTxLE, const TX_BEAM* pLF, const TX_BEAM* p200,
                                          BOOLEAN bNoTransmit) {
  v200kHzParLF(&pMultiTxLE->MultiSonar[0], *pLF, *p200);
  pMultiTxLE->u8NumberOfSequences = 1;
}

void S_COPROC_vBuildTxSequence200kHzParLFAltShortTransmit(MULTI_TX* pMultiTxLE, const TX_BEAM* pLF,
                                                          const TX_BEAM* p200, BOOLEAN bNoTransmit,
                                                          BOOLEAN bEnableShortTransmit) {
  v200kHzParLF(&pMultiTxLE->MultiSonar[0], *pLF, *p200);
  U8 n = 1;
  // vFinish cannot be used here: it would pass band 3, bandwidth 3 and enable 0xFD, whereas the
  // ping that follows a parallel one takes 0, 0x0C and 0xF5.
  if (bEnableShortTransmit) vShortTransmit(&pMultiTxLE->MultiSonar[n++], 0, 0x0C, 0xF5);
  pMultiTxLE->u8NumberOfSequences = n;
}

void S_COPROC_vBuildTxSequence200kHzParHighFrequency(MULTI_TX* pMultiTxLE, const TX_BEAM* p200, const TX_BEAM* pHF,
                                                     BOOLEAN bNoTransmit) {
  S_COPROC_vBuildTxSequence200kHzParHighFrequencyAltShortTransmit(pMultiTxLE, p200, pHF, bNoTransmit, FALSE);
}

void S_COPROC_vBuildTxSequence200kHzParHighFrequencyAltShortTransmit(MULTI_TX* pMultiTxLE, const TX_BEAM* p200,
                                                                     const TX_BEAM* pHF, BOOLEAN bNoTransmit,
                                                                     BOOLEAN bEnableShortTransmit) {
  vDownParHighFrequency(&pMultiTxLE->MultiSonar[0], *p200, BAND_200KHZ, *pHF, bNoTransmit);
  vFinish(pMultiTxLE, 1, bEnableShortTransmit);
}

void S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(MULTI_TX* pMultiTxLE, const TX_BEAM* pLF,
                                                          const TX_BEAM* p200, const TX_BEAM* pHF,
                                                          BOOLEAN bNoTransmit) {
  S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequencyAltShortTx(pMultiTxLE, pLF, p200, pHF, bNoTransmit, FALSE);
}

// The imaging pulse is in both sequences, so the sides are pinged every time while the down beam
// alternates. Each sequence takes its own sample count, the larger of its down beam's and the
// imaging beam's.
void S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequencyAltShortTx(MULTI_TX* pMultiTxLE, const TX_BEAM* pLF,
                                                                    const TX_BEAM* p200, const TX_BEAM* pHF,
                                                                    BOOLEAN bNoTransmit,
                                                                    BOOLEAN bEnableShortTransmit) {
  vDownParHighFrequency(&pMultiTxLE->MultiSonar[0], *p200, BAND_200KHZ, *pHF, bNoTransmit);
  vDownParHighFrequency(&pMultiTxLE->MultiSonar[1], *pLF, u8LowBand(pLF->u16FrequencykHz), *pHF, bNoTransmit);
  vFinish(pMultiTxLE, 2, bEnableShortTransmit);
}

// The beam chooses the transmitting side alone; vSides enables both side receivers either way. The
// duty cycle is 50 percent here, against 65 in the two-sided builder below. The parameter Beam
// hides the helper of that name inside this function.
void S_COPROC_vBuildSingleBeamMSSPing455kHzLR(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                              U16 u16NumberOfSamples, U16 u16TransmitFrequency, U8 Beam) {
  vSides(&pMultiTxLE->MultiSonar[0], u8TxCycles, TxPower, u8Bandwidth, u16NumberOfSamples, u16TransmitFrequency,
         TXMODE_DMA, Beam == 2 ? TXOUTPUT_SIDE_1 : TXOUTPUT_SIDE_2, TRUE);
  pMultiTxLE->u8NumberOfSequences = 1;
}

void S_COPROC_vBuildSingleBeamSSPing455kHzLR(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                             U16 u16NumberOfSamples, U16 u16TransmitFrequency, U8 Beam,
                                             BOOLEAN bNoTransmit) {
  vSides(&pMultiTxLE->MultiSonar[0], u8TxCycles, TxPower, u8Bandwidth, u16NumberOfSamples, u16TransmitFrequency,
         eMode(TXMODE_DMA, bNoTransmit), TXOUTPUT_BOTH_SIDES, FALSE);
  pMultiTxLE->u8NumberOfSequences = 1;
}

void S_COPROC_vBuildTxSequenceForPBSonarTest(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                             U16 u16NumberOfSamples, U16 u16TransmitFrequency, U8 u8Receiver,
                                             BOOLEAN bNoTransmit, U8 u8TxOutput) {
  const U16 f = u16TransmitFrequency;
  const U8 bw = u8Bandwidth & 3;
  // These limits are not those of u8HighBand, so the two cannot be swapped: 600 kHz gives 0x0C
  // here and 0x04 there, and 350 kHz gives 0x04 here and 0x00 there.
  const U8 highBand = f > 500 ? 0x0C : (f > 300 ? 0x04 : 0x00);
  U8 band, bandwidth, enable;
  if (u8Receiver == 0) {
    band = u8LowBand(f);
    bandwidth = bw;
    enable = 0xF5;
  } else if (u8Receiver == 1) {
    band = highBand;
    bandwidth = static_cast<U8>(bw << 2);
    enable = f < 260 ? 0xF5 : 0xF9;
  } else {
    // Any receiver number other than 0 and 1 ends here; 0xED has bits 1 and 4 clear, which turns
    // on channels 0 and 2.
    band = highBand;
    bandwidth = static_cast<U8>(bw << 4);
    enable = 0xED;
  }
  const BOOLEAN bTimer = f <= 200;
  const TXMODE mode = eMode(bTimer ? TXMODE_TIMER : TXMODE_DMA, bNoTransmit);
  // The 65 percent duty cycle needs both a frequency above 200 kHz and an output mask of exactly
  // TXOUTPUT_SIDE_2; a mask for both sides gets 50.
  const BOOLEAN bFifty = (bTimer || u8TxOutput != TXOUTPUT_SIDE_2) ? TRUE : FALSE;
  TX_SEQUENCE* s = &pMultiTxLE->MultiSonar[0];
  vSetTxPulse(&s->TxPulse[0], f, u8TxCycles, mode, u8TxOutput, bFifty);
  vIdlePulse(&s->TxPulse[1]);
  vIdlePulse(&s->TxPulse[2]);
  vSetSequence(s, TxPower, TxPower, u16NumberOfSamples, band, bandwidth, enable);
  pMultiTxLE->u8NumberOfSequences = 1;
}
