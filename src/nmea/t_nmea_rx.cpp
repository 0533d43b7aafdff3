// Reception on a serial port: the receive queue's bytes cut into NMEA 0183
// sentences, u-blox UBX messages and SiRF binary messages, one state machine
// per port whose state survives between wake-ups.
//
// The bytes are outside input. Every store into the 150-byte frame is
// bounded: a sentence holds at most 149 characters and its NUL; a binary
// length whose frame cannot fit is dropped at its length bytes; a binary
// message is read only within the payload it announced, and one shorter
// than its fields is dropped, so no field is ever taken from an older
// frame's bytes.
//
// Fields read from the binary messages (offsets into the frame, payload from
// 6 for UBX, from 4 for SiRF; UBX little-endian, SiRF big-endian):
//   UBX 01 02 POSLLH  hAcc U32 26..29 (mm)            payload >= 28
//   UBX 01 12 VELNED  velN S32 10..13, velE 14..17 (cm/s),
//                     cAcc U32 38..41 (1e-5 deg)      payload >= 36
//   UBX 0A/06 41, 0D  the whole frame as text (factory test)
//   SiRF MID 41       EHPE U32 54..57 (cm)            payload >= 91
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_queue.h"
#include "nmea/t_nmea.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

constexpr U32 UBX_MAX_PAYLOAD = NMEA_FRAME_SIZE - 8;   // sync 2, class, id, length 2, checksum 2
constexpr U32 SIRF_MAX_PAYLOAD = NMEA_FRAME_SIZE - 6;  // sync 2, length 2, checksum 2
constexpr U32 POSLLH_PAYLOAD = 28;
constexpr U32 VELNED_PAYLOAD = 36;
constexpr U32 SIRF_41_PAYLOAD = 91;
constexpr U32 EPE_TIMEOUT_S = 4;

char s_cEfuseOtpString[412];
char s_cEfuseLlcString[100];
NMEA_SENTENCE_TAP s_tap = nullptr;

int nHexDigit(U8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

U32 u32Le(const char* s, int i) {
  const auto* p = reinterpret_cast<const U8*>(s) + i;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<U32>(p[3]) << 24);
}

U32 u32Be(const char* s, int i) {
  const auto* p = reinterpret_cast<const U8*>(s) + i;
  return (static_cast<U32>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

bool bInState(S32 s) { return static_cast<S32>(T_NMEA_u32SystemState()) == s; }

void vReset(RX_PARSE_INFO* r) { r->eReceiveState = WAITING_DOLLAR; }

// Binary messages that follow one another in one wake-up share one hold of
// the database: their writes and detections are one batch (one lock). Nothing
// in it waits or takes another lock; what must not run under the database's
// lock (the first detection, the closest approaches, a $PUBXEPE sentence)
// comes when the run ends: before a sentence is handed on, before anything
// is transmitted, at the end of the wake-up. Every run of one wake-up is
// stamped with one reading of the clock, taken by the first that needs it:
// the time the block came in. Without a run (nullptr) each message is its
// own.
struct BINARY_RUN {
  bool bOpen = false;
  H_DATABASE_CLOCK clock{0, FALSE};
};

void vRunBegin(BINARY_RUN* run) {
  if (run->bOpen) return;
  H_DATABASE_vBeginBatchOn(&run->clock);
  run->bOpen = true;
}

void vRunEnd(BINARY_RUN* run) {
  if (run == nullptr || !run->bOpen) return;
  run->bOpen = false;
  H_DATABASE_vEndBatch();
  T_NMEA_vGPSDetectedAfterRecords();
}

// In the simulator the unit plays its own GPS, so a receiver's sentences
// only prove the port alive; an AIS receiver's still go to the parser, which
// shows its vessels around the simulated boat.
void vSentenceDone(NMEA_PORT_INFO* port, RX_PARSE_INFO* r, bool bPosMarksOnly, BINARY_RUN* run) {
  vRunEnd(run);
  if ((bInState(STATE_SIMULATION) && !T_NMEA_bIsAisSentence(r->sSentence)) ||
      (bPosMarksOnly && bInState(STATE_POINT_OF_SALE))) {
    port->bSentenceReceived = TRUE;
    return;
  }
  T_NMEA_vDeliverSentence(r->sSentence, port);
}

void vWriteEpe(NMEA_PORT_INFO* port, float fEpe) {
  H_DATABASE_bUpdateEverythingFloat(FCID("IEPE"), fEpe, port->GPSWritePriority, D_DISTANCE, nullptr, EPE_TIMEOUT_S);
  port->fPositionError = fEpe;
}

// Writes the position error and, while a network client takes sentences,
// leaves in text (64 bytes) the "$PUBXEPE" sentence for it.
void vParseUbloxEPE(NMEA_PORT_INFO* port, const char* s, char* text) {
  const float fEpe = static_cast<float>(u32Le(s, 26) * 0.001);
  vWriteEpe(port, fEpe);
  if (!T_NMEA_bAnyNetworkDestination()) return;
  std::snprintf(text, 64 - 5, "$PUBXEPE,%f*", fEpe);
  T_NMEA_vAppendChecksum(text);
}

void vParseUbloxVELNED(NMEA_PORT_INFO* port, const char* s) {
  port->bReceivedVELNED = TRUE;
  const float fVelN = static_cast<float>(static_cast<S32>(u32Le(s, 10)) * 0.01);
  const float fVelE = static_cast<float>(static_cast<S32>(u32Le(s, 14)) * 0.01);
  const float fAcc = static_cast<float>(static_cast<S32>(u32Le(s, 38)) * 0.00001);
  float fHeading = T_NMEA_fFilterCourse(port, fVelN, fVelE, fAcc);
  if (std::isnan(fHeading)) {
    BOOLEAN bValid = FALSE;
    if (!H_DATABASE_bFetchFloat(FCID("IHDG"), &fHeading, &bValid, nullptr)) fHeading = port->fLastCOG;
  }
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), fHeading, static_cast<U32>(port->eSourceID), D_HEADING, nullptr,
                                    EPE_TIMEOUT_S);
}

void vParseUbloxEfuse(const char* s, int nBytes, char* out, size_t size) {
  out[0] = '\0';
  size_t used = 0;
  for (int i = 0; i < nBytes && used + 3 < size; ++i) {
    std::snprintf(out + used, size - used, "%02x ", static_cast<U8>(s[i]));
    used += 3;
  }
}

void vUbloxComplete(NMEA_PORT_INFO* port, RX_PARSE_INFO* r, BINARY_RUN* run) {
  if (bInState(STATE_SIMULATION)) {
    port->bSentenceReceived = TRUE;
    return;
  }
  const U8 id = static_cast<U8>(r->sSentence[3]);
  const U8 cls = static_cast<U8>(r->sSentence[2]);
  // A position or velocity message too short for its fields is no
  // message: nothing of it is read, and it proves nothing.
  if (cls == 0x01 && ((id == 0x02 && r->u32Length < POSLLH_PAYLOAD) || (id == 0x12 && r->u32Length < VELNED_PAYLOAD)))
    return;
  if (id == 0x41) vParseUbloxEfuse(r->sSentence, r->nCharCount, s_cEfuseOtpString, sizeof s_cEfuseOtpString);
  if (id == 0x0D) vParseUbloxEfuse(r->sSentence, r->nCharCount, s_cEfuseLlcString, sizeof s_cEfuseLlcString);
  char epe[64] = "";
  BINARY_RUN own;
  BINARY_RUN* pRun = run != nullptr ? run : &own;
  vRunBegin(pRun);
  if (cls == 0x01 && id == 0x02) vParseUbloxEPE(port, r->sSentence, epe);
  if (cls == 0x01 && id == 0x12 && port->bCalculateCOG) vParseUbloxVELNED(port, r->sSentence);
  T_NMEA_vGPSDetectedRecords(port);
  if (run == nullptr || epe[0] != '\0') vRunEnd(pRun);
  if (epe[0] != '\0') T_NMEA_bSendToNetworkDestinations(epe + 1, port->eSourceID);
}

void vNavmanComplete(NMEA_PORT_INFO* port, RX_PARSE_INFO* r, BINARY_RUN* run) {
  const U8 mid = static_cast<U8>(r->sSentence[4]);
  if (mid == 41 && r->u16Length < SIRF_41_PAYLOAD) return;
  port->bBinaryMsgReceived = TRUE;
  // The switch transmits (and may wait), so it stays outside the batch.
  if (mid != 41) {
    vRunEnd(run);
    T_NMEA_vNavmanSwitchToNMEA(port);
  }
  BINARY_RUN own;
  BINARY_RUN* pRun = run != nullptr ? run : &own;
  vRunBegin(pRun);
  if (mid == 41) vWriteEpe(port, static_cast<float>(u32Be(r->sSentence, 54) * 0.01));
  T_NMEA_vGPSDetectedRecords(port);
  if (run == nullptr) vRunEnd(pRun);
}

void vStore(RX_PARSE_INFO* r, U8 b) { r->sSentence[r->nCharCount++] = static_cast<char>(b); }

void vUbxAdd(RX_PARSE_INFO* r, U8 b) {
  vStore(r, b);
  r->cRunningChecksumA = static_cast<U8>(r->cRunningChecksumA + b);
  r->cRunningChecksumB = static_cast<U8>(r->cRunningChecksumB + r->cRunningChecksumA);
}

void vWaitingDollar(RX_PARSE_INFO* r, U8 b) {
  if (b == '$' || b == '!') {
    r->cRunningChecksum = 0;
    r->nCharCount = 0;
    r->eReceiveState = WAITING_STAR;
  } else if (b == 0xB5) {
    r->nCharCount = 0;
    vStore(r, b);
    r->cRunningChecksumA = r->cRunningChecksumB = 0;
    r->eReceiveState = WAITING_SCHAR2;
  } else if (b == 0xA0) {
    r->nCharCount = 0;
    vStore(r, b);
    r->u16Length = 0;
    r->u16RunningChecksum = r->u16GivenChecksum = 0;
    r->eReceiveState = WAITING_NM_SCHAR2;
  }
}

}  // namespace

void T_NMEA_vSetSentenceTap(NMEA_SENTENCE_TAP tap) { s_tap = tap; }

void T_NMEA_vDeliverSentence(char* pcSentence, NMEA_PORT_INFO* pPort) {
  if (s_tap != nullptr) s_tap(pcSentence, pPort);
  T_NMEA_vParseSentence(pcSentence, pPort);
}

const char* T_NMEA_pcEfuseOtpString(void) { return s_cEfuseOtpString; }
const char* T_NMEA_pcEfuseLlcString(void) { return s_cEfuseLlcString; }
void T_NMEA_vClearEfuse(void) {
  s_cEfuseOtpString[0] = '\0';
  s_cEfuseLlcString[0] = '\0';
}

int T_NMEA_nGetLowPassFilterTimeConstant(float fHeadingAccuracy, float fVelSquared) {
  if (fVelSquared < 0.010000001f) return 32;
  if (fVelSquared < 1.0f) return 16;
  if (fHeadingAccuracy > 360.0f) return 8;
  return 1;
}

float T_NMEA_fFilterCourse(NMEA_PORT_INFO* pPort, float fVelN, float fVelE, float fHeadingAccuracy) {
  const float m = fVelE * fVelE + fVelN * fVelN;
  if (m > 0.0001f) {
    float course = static_cast<float>(std::atan2(fVelE, fVelN) * 57.29577951308232);
    if (course < 0.0f) course += 360.0f;
    const int n = T_NMEA_nGetLowPassFilterTimeConstant(fHeadingAccuracy, m);
    if (n <= 1) {
      pPort->fLastCOG = course;
    } else {
      float d = pPort->fLastCOG - course;
      if (d > 180.0f) {
        course += 360.0f;
        d = pPort->fLastCOG - course;
      }
      if (d < -180.0f) course -= 360.0f;
      float f = (course + static_cast<float>(n - 1) * pPort->fLastCOG) / static_cast<float>(n);
      if (f < 0.0f)
        f += 360.0f;
      else if (f >= 360.0f)
        f -= 360.0f;
      pPort->fLastCOG = f;
    }
  }
  return m < 0.0625f ? NAN : pPort->fLastCOG;
}

namespace {

inline void vFrameOne(NMEA_PORT_INFO* port, U16 u16Element, BINARY_RUN* run) {
  RX_PARSE_INFO* r = port->pRxParseInfo;
  if (u16Element & 0x0F00) {
    vReset(r);
    return;
  }
  const U8 b = static_cast<U8>(u16Element);
  if (r->nCharCount > NMEA_FRAME_SIZE - 1) {
    vReset(r);
    r->nCharCount = 0;
  }
  switch (r->eReceiveState) {
    case WAITING_DOLLAR:
      vWaitingDollar(r, b);
      break;
    case WAITING_STAR:
      if (b == '\r') {
        r->sSentence[r->nCharCount] = '\0';
        vReset(r);
        vSentenceDone(port, r, true, run);
      } else if (b == '*') {
        vStore(r, b);
        r->eReceiveState = WAITING_CHECKSUM1;
      } else if (b == '$' || b == '!') {
        r->cRunningChecksum = 0;
        r->nCharCount = 0;
      } else if (b < 0x20 || b > 0x7E || r->nCharCount > NMEA_FRAME_SIZE - 2) {
        vReset(r);
      } else {
        vStore(r, b);
        r->cRunningChecksum ^= b;
      }
      break;
    case WAITING_CHECKSUM1: {
      const int d = nHexDigit(b);
      // The digit, the second and the NUL must still fit.
      if (d < 0 || r->nCharCount > NMEA_FRAME_SIZE - 3) {
        vReset(r);
        break;
      }
      vStore(r, b);
      r->cGivenChecksum = static_cast<U8>(d * 16);
      r->eReceiveState = WAITING_CHECKSUM2;
      break;
    }
    case WAITING_CHECKSUM2: {
      vReset(r);
      const int d = nHexDigit(b);
      if (d < 0) break;
      vStore(r, b);
      r->sSentence[r->nCharCount] = '\0';
      r->cGivenChecksum = static_cast<U8>(r->cGivenChecksum + d);
      if (r->cGivenChecksum == r->cRunningChecksum) vSentenceDone(port, r, false, run);
      break;
    }
    case WAITING_SCHAR2:
      if (b != 0x62) {
        vReset(r);
        break;
      }
      vStore(r, b);
      r->cRunningChecksumA = r->cRunningChecksumB = 0;
      r->eReceiveState = WAITING_CLASS;
      break;
    case WAITING_CLASS:
      if (b != 0x01 && b != 0x0A && b != 0x06) {
        vReset(r);
        break;
      }
      vUbxAdd(r, b);
      r->eReceiveState = WAITING_ID;
      break;
    case WAITING_ID:
      if (b != 0x02 && b != 0x12 && b != 0x0D && b != 0x41) {
        vReset(r);
        break;
      }
      vUbxAdd(r, b);
      r->u32Length = 0;
      r->eReceiveState = WAITING_LENGTH1;
      break;
    case WAITING_LENGTH1:
      vUbxAdd(r, b);
      r->u32LengthLSW = b;
      r->eReceiveState = WAITING_LENGTH2;
      break;
    case WAITING_LENGTH2:
      vUbxAdd(r, b);
      r->u32Length = r->u32LengthLSW + b * 256u;
      r->eReceiveState = (r->u32Length == 0 || r->u32Length > UBX_MAX_PAYLOAD) ? WAITING_DOLLAR : WAITING_PAYLOAD;
      break;
    case WAITING_PAYLOAD:
      if (static_cast<U32>(r->nCharCount) > r->u32Length + 5) {
        vReset(r);
        break;
      }
      vUbxAdd(r, b);
      if (static_cast<U32>(r->nCharCount) == r->u32Length + 6) r->eReceiveState = WAITING_CHECKSUMA;
      break;
    case WAITING_CHECKSUMA:
      vStore(r, b);
      r->cGivenChecksumA = b;
      r->eReceiveState = b == r->cRunningChecksumA ? WAITING_CHECKSUMB : WAITING_DOLLAR;
      break;
    case WAITING_CHECKSUMB:
      vStore(r, b);
      r->cGivenChecksumB = b;
      vReset(r);
      if (b == r->cRunningChecksumB) vUbloxComplete(port, r, run);
      break;
    case WAITING_NM_SCHAR2:
      if (b != 0xA2) {
        vReset(r);
        break;
      }
      vStore(r, b);
      r->eReceiveState = WAITING_NM_LENGTH1;
      break;
    case WAITING_NM_LENGTH1:
      vStore(r, b);
      r->u16Length = static_cast<U16>(b * 256);
      r->eReceiveState = WAITING_NM_LENGTH2;
      break;
    case WAITING_NM_LENGTH2:
      vStore(r, b);
      r->u16Length = static_cast<U16>(r->u16Length + b);
      r->eReceiveState =
          (r->u16Length == 0 || r->u16Length > SIRF_MAX_PAYLOAD) ? WAITING_DOLLAR : WAITING_NM_PAYLOAD;
      break;
    case WAITING_NM_PAYLOAD:
      if (r->nCharCount > r->u16Length + 3) {
        vReset(r);
        break;
      }
      vStore(r, b);
      r->u16RunningChecksum = static_cast<U16>(r->u16RunningChecksum + b);
      if (r->nCharCount == r->u16Length + 4) {
        r->u16RunningChecksum &= 0x7FFF;
        r->eReceiveState = WAITING_NM_CHECKSUM1;
      }
      break;
    case WAITING_NM_CHECKSUM1:
      vStore(r, b);
      r->u16GivenChecksum = static_cast<U16>(b * 256);
      r->eReceiveState = WAITING_NM_CHECKSUM2;
      break;
    case WAITING_NM_CHECKSUM2:
      vStore(r, b);
      r->u16GivenChecksum = static_cast<U16>(r->u16GivenChecksum + b);
      vReset(r);
      if (r->u16GivenChecksum == r->u16RunningChecksum) vNavmanComplete(port, r, run);
      break;
  }
}

}  // namespace

void T_NMEA_vFrameElement(NMEA_PORT_INFO* port, U16 u16Element) { vFrameOne(port, u16Element, nullptr); }

namespace {

// A sentence's plain text: printable, and none of "*", "$", "!".
inline bool bPlainText(U16 e) { return e >= 0x20 && e <= 0x7E && e != '*' && e != '$' && e != '!'; }

// Eight queue elements as one value of the compiler's portable vectors
// (SSE2 here, NEON on the unit).
typedef U16 ELEMENTS8 __attribute__((vector_size(16)));
typedef U8 BYTES16 __attribute__((vector_size(16)));
typedef U64 WORDS2 __attribute__((vector_size(16)));

// The low bytes of the sixteen 16-bit lanes of a and b, as one vector.
inline BYTES16 bLowBytes(BYTES16 a, BYTES16 b) {
  return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}

// Sixteen queue elements, from lo and hi eight each, narrowed to bytes,
// saturating: an element with any of its high bits (an error bit or more)
// becomes 0x00 or 0xFF, bytes no sentence text holds, so the bytes alone
// show where the text ends.
inline BYTES16 bNarrow16(const U16* lo, const U16* hi) {
#if defined(__SSE2__)
  const __m128i v = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)));
  return reinterpret_cast<BYTES16>(v);
#else
  ELEMENTS8 l, h;
  std::memcpy(&l, lo, sizeof l);
  std::memcpy(&h, hi, sizeof h);
  l |= reinterpret_cast<ELEMENTS8>(l > 0xFF);
  h |= reinterpret_cast<ELEMENTS8>(h > 0xFF);
  return bLowBytes(reinterpret_cast<BYTES16>(l), reinterpret_cast<BYTES16>(h));
#endif
}

// The first lane of b that ends a sentence's plain text (outside 0x20..0x7E,
// or one of "*", "$", "!"), 16 when none does. Adding 0x60 moves the
// printable range to the bottom of the signed bytes, so one signed compare
// finds both of its ends.
inline int nPlainLanes(BYTES16 b) {
  typedef S8 SBYTES16 __attribute__((vector_size(16)));
  const SBYTES16 t = reinterpret_cast<SBYTES16>(b + static_cast<U8>(0x60));
  const BYTES16 odd = reinterpret_cast<BYTES16>(t > static_cast<S8>(-34)) | reinterpret_cast<BYTES16>(b == '*') |
                      reinterpret_cast<BYTES16>(b == '$') | reinterpret_cast<BYTES16>(b == '!');
#if defined(__SSE2__)
  const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(odd)));
  return m != 0 ? __builtin_ctz(m) : 16;
#else
  const WORDS2 w = reinterpret_cast<WORDS2>(odd);
  if (w[0] != 0) return __builtin_ctzll(w[0]) / 8;
  return w[1] != 0 ? 8 + __builtin_ctzll(w[1]) / 8 : 16;
#endif
}

// The first element from p[i] that may open a frame ("$", "!", 0xB5, 0xA0,
// without error bits), n when none does: eight elements at a time where
// eight are left, the rest one by one.
size_t nFrameStart(const U16* p, size_t i, size_t n) {
  for (; n - i >= 8; i += 8) {
    ELEMENTS8 e;
    std::memcpy(&e, p + i, sizeof e);
    const ELEMENTS8 m = (e == '$') | (e == '!') | (e == 0xB5) | (e == 0xA0);
    const WORDS2 w = reinterpret_cast<WORDS2>(m);
    if (w[0] != 0) return i + __builtin_ctzll(w[0]) / 16;
    if (w[1] != 0) return i + 4 + __builtin_ctzll(w[1]) / 16;
  }
  while (i < n && p[i] != '$' && p[i] != '!' && p[i] != 0xB5 && p[i] != 0xA0) ++i;
  return i;
}

// The text of a sentence from p[i]: stored and added to its checksum while
// it is plain and there is room. Blocks of 16 are judged, narrowed and
// folded into the checksum as whole vectors (a block that ends the text is
// stored whole, beyond the count, where nothing reads); the rest goes one
// element at a time. The result is the same either way.
size_t nSentenceText(RX_PARSE_INFO* r, const U16* p, size_t i, size_t n) {
  constexpr int BLOCK = 16;
  static constexpr BYTES16 LANE = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  int c = r->nCharCount;
  // The blocks' bytes folded lane by lane; into the checksum at the end.
  BYTES16 sum = {};
  while (n - i >= BLOCK && c + BLOCK <= NMEA_FRAME_SIZE - 1) {
    const BYTES16 bytes = bNarrow16(p + i, p + i + BLOCK / 2);
    std::memcpy(r->sSentence + c, &bytes, sizeof bytes);
    const int k = nPlainLanes(bytes);
    if (k == BLOCK) {
      sum ^= bytes;
      c += BLOCK;
      i += BLOCK;
      continue;
    }
    // The lanes up to the first odd one end the text.
    sum ^= bytes & reinterpret_cast<BYTES16>(LANE < static_cast<U8>(k));
    c += k;
    i += k;
    n = i;  // the text has ended: no half block
    break;
  }
  // A half block where a whole one no longer fits: its eight elements
  // twice, the second eight not taken.
  if (n - i >= BLOCK / 2 && c + BLOCK / 2 <= NMEA_FRAME_SIZE - 1) {
    const BYTES16 bytes = bNarrow16(p + i, p + i);
    std::memcpy(r->sSentence + c, &bytes, BLOCK / 2);
    const int k = std::min(nPlainLanes(bytes), BLOCK / 2);
    sum ^= bytes & reinterpret_cast<BYTES16>(LANE < static_cast<U8>(k));
    c += k;
    i += k;
  }
  const WORDS2 w = reinterpret_cast<WORDS2>(sum);
  U64 f = w[0] ^ w[1];
  f ^= f >> 32;
  f ^= f >> 16;
  f ^= f >> 8;
  U8 x = static_cast<U8>(r->cRunningChecksum ^ f);
  for (; i < n && c <= NMEA_FRAME_SIZE - 2 && bPlainText(p[i]); ++i) {
    r->sSentence[c++] = static_cast<char>(p[i]);
    x = static_cast<U8>(x ^ p[i]);
  }
  r->nCharCount = c;
  r->cRunningChecksum = x;
  return i;
}

// The "*hh" that ends a sentence's text, when all three are at p[i] and the
// state machine would take them: stored, the sentence checked and handed
// on as the three states would do it. Returns the elements used, 0 when it
// leaves them to the state machine.
size_t nChecksumTail(NMEA_PORT_INFO* port, RX_PARSE_INFO* r, const U16* p, size_t i, size_t n, BINARY_RUN* run) {
  if (n - i < 3 || p[i] != '*' || r->nCharCount > NMEA_FRAME_SIZE - 4) return 0;
  if ((p[i + 1] | p[i + 2]) & 0x0F00) return 0;
  const int d1 = nHexDigit(static_cast<U8>(p[i + 1]));
  const int d2 = nHexDigit(static_cast<U8>(p[i + 2]));
  if (d1 < 0 || d2 < 0) return 0;
  char* t = r->sSentence + r->nCharCount;
  t[0] = '*';
  t[1] = static_cast<char>(p[i + 1]);
  t[2] = static_cast<char>(p[i + 2]);
  t[3] = '\0';
  r->nCharCount += 3;
  r->cGivenChecksum = static_cast<U8>(d1 * 16 + d2);
  vReset(r);
  if (r->cGivenChecksum == r->cRunningChecksum) vSentenceDone(port, r, false, run);
  return 3;
}

// Eight payload elements from p[i] as bytes, when none has error bits:
// stored at to, with their sum and their sum weighted 8 down to 1. The
// weighted sum is what eight steps of the Fletcher checksum add to B
// beyond eight times the old A.
inline bool bPayload8(const U16* p, char* to, U32* pu32Sum, U32* pu32Weighted) {
  static constexpr ELEMENTS8 WEIGHTS = {8, 7, 6, 5, 4, 3, 2, 1};
  ELEMENTS8 e;
  std::memcpy(&e, p, sizeof e);
  const WORDS2 err = reinterpret_cast<WORDS2>(e & 0x0F00);
  if ((err[0] | err[1]) != 0) return false;
  const BYTES16 bytes = bLowBytes(reinterpret_cast<BYTES16>(e), reinterpret_cast<BYTES16>(e));
  std::memcpy(to, &bytes, 8);
  // Lanes 0..3 the plain sum, 4..7 the weighted one (at most 16,320).
  const ELEMENTS8 w = e * WEIGHTS;
  ELEMENTS8 t = __builtin_shufflevector(e, w, 0, 1, 2, 3, 8, 9, 10, 11) +
                __builtin_shufflevector(e, w, 4, 5, 6, 7, 12, 13, 14, 15);
  t += __builtin_shufflevector(t, t, 2, 3, 0, 1, 6, 7, 4, 5);
  t += __builtin_shufflevector(t, t, 1, 0, 3, 2, 5, 4, 7, 6);
  *pu32Sum = t[0];
  *pu32Weighted = t[4];
  return true;
}

// The payload of a UBX message from p[i], up to its announced end, stored
// and added to the running checksums; an element with error bits is left
// to the state machine. Eight at a time where it can, else one by one;
// the checksums are the same.
size_t nUbxPayload(RX_PARSE_INFO* r, const U16* p, size_t i, size_t n) {
  const size_t nEnd = r->u32Length + 6;
  size_t c = static_cast<size_t>(r->nCharCount);
  if (c >= nEnd) return i;
  const size_t nTake = std::min(n - i, nEnd - 1 - c);  // the last byte moves the state on
  U8 a = r->cRunningChecksumA, b = r->cRunningChecksumB;
  const size_t nStop = i + nTake;
  U32 u32Sum = 0, u32Weighted = 0;
  while (nStop - i >= 8 && bPayload8(p + i, r->sSentence + c, &u32Sum, &u32Weighted)) {
    b = static_cast<U8>(b + 8 * a + u32Weighted);
    a = static_cast<U8>(a + u32Sum);
    i += 8;
    c += 8;
  }
  for (; i < nStop && (p[i] & 0x0F00) == 0; ++i) {
    const U8 v = static_cast<U8>(p[i]);
    r->sSentence[c++] = static_cast<char>(v);
    a = static_cast<U8>(a + v);
    b = static_cast<U8>(b + a);
  }
  r->nCharCount = static_cast<int>(c);
  r->cRunningChecksumA = a;
  r->cRunningChecksumB = b;
  return i;
}

// The payload of a SiRF message from p[i], as nUbxPayload.
size_t nSirfPayload(RX_PARSE_INFO* r, const U16* p, size_t i, size_t n) {
  const size_t nEnd = r->u16Length + 4u;
  size_t c = static_cast<size_t>(r->nCharCount);
  if (c >= nEnd) return i;
  const size_t nTake = std::min(n - i, nEnd - 1 - c);
  U16 sum = r->u16RunningChecksum;
  const size_t nStop = i + nTake;
  U32 u32Sum = 0, u32Weighted = 0;
  while (nStop - i >= 8 && bPayload8(p + i, r->sSentence + c, &u32Sum, &u32Weighted)) {
    sum = static_cast<U16>(sum + u32Sum);
    i += 8;
    c += 8;
  }
  for (; i < nStop && (p[i] & 0x0F00) == 0; ++i) {
    const U8 v = static_cast<U8>(p[i]);
    r->sSentence[c++] = static_cast<char>(v);
    sum = static_cast<U16>(sum + v);
  }
  r->nCharCount = static_cast<int>(c);
  r->u16RunningChecksum = sum;
  return i;
}

// The six bytes that open a UBX message, from its first sync byte at p[i],
// when all are there, free of error bits and acceptable: taken as the
// states from WAITING_SCHAR2 to WAITING_LENGTH2 would take them. Returns the
// elements used, 0 when it leaves them to the state machine.
size_t nUbxHead(RX_PARSE_INFO* r, const U16* p, size_t i, size_t n) {
  if (n - i < 6) return 0;
  const U16* h = p + i;
  if ((h[0] | h[1] | h[2] | h[3] | h[4] | h[5]) & 0x0F00) return 0;
  const U8 cls = static_cast<U8>(h[2]), id = static_cast<U8>(h[3]);
  if (static_cast<U8>(h[0]) != 0xB5 || static_cast<U8>(h[1]) != 0x62) return 0;
  if (cls != 0x01 && cls != 0x0A && cls != 0x06) return 0;
  if (id != 0x02 && id != 0x12 && id != 0x0D && id != 0x41) return 0;
  r->nCharCount = 0;
  vStore(r, 0xB5);
  vStore(r, 0x62);
  r->cRunningChecksumA = r->cRunningChecksumB = 0;
  vUbxAdd(r, cls);
  vUbxAdd(r, id);
  vUbxAdd(r, static_cast<U8>(h[4]));
  vUbxAdd(r, static_cast<U8>(h[5]));
  r->u32LengthLSW = static_cast<U8>(h[4]);
  r->u32Length = r->u32LengthLSW + static_cast<U8>(h[5]) * 256u;
  r->eReceiveState = (r->u32Length == 0 || r->u32Length > UBX_MAX_PAYLOAD) ? WAITING_DOLLAR : WAITING_PAYLOAD;
  return 6;
}

// The four bytes that open a SiRF message, as nUbxHead.
size_t nSirfHead(RX_PARSE_INFO* r, const U16* p, size_t i, size_t n) {
  if (n - i < 4) return 0;
  const U16* h = p + i;
  if ((h[0] | h[1] | h[2] | h[3]) & 0x0F00) return 0;
  if (static_cast<U8>(h[0]) != 0xA0 || static_cast<U8>(h[1]) != 0xA2) return 0;
  r->nCharCount = 0;
  vStore(r, 0xA0);
  vStore(r, 0xA2);
  vStore(r, static_cast<U8>(h[2]));
  vStore(r, static_cast<U8>(h[3]));
  r->u16RunningChecksum = r->u16GivenChecksum = 0;
  r->u16Length = static_cast<U16>(static_cast<U8>(h[2]) * 256 + static_cast<U8>(h[3]));
  r->eReceiveState = (r->u16Length == 0 || r->u16Length > SIRF_MAX_PAYLOAD) ? WAITING_DOLLAR : WAITING_NM_PAYLOAD;
  return 4;
}

}  // namespace

// The states most bytes meet run in tight loops: the gap before a frame,
// the text of a sentence and the payload of a binary message. Whatever
// else a byte may mean goes through the state machine one element at a
// time; the result is the same.
void T_NMEA_vFrameElements(NMEA_PORT_INFO* port, const U16* p, size_t n) {
  RX_PARSE_INFO* r = port->pRxParseInfo;
  BINARY_RUN run;
  size_t i = 0;
  while (i < n) {
    switch (r->eReceiveState) {
      case WAITING_DOLLAR:
        i = nFrameStart(p, i, n);
        if (i < n && (p[i] == '$' || p[i] == '!')) {
          vWaitingDollar(r, static_cast<U8>(p[i++]));
          continue;
        }
        if (i < n) {
          const size_t nHead = p[i] == 0xB5 ? nUbxHead(r, p, i, n) : nSirfHead(r, p, i, n);
          if (nHead != 0) {
            i += nHead;
            continue;
          }
        }
        break;
      case WAITING_STAR: {
        i = nSentenceText(r, p, i, n);
        const size_t nTail = nChecksumTail(port, r, p, i, n, &run);
        if (nTail != 0) {
          i += nTail;
          continue;
        }
        break;
      }
      case WAITING_PAYLOAD:
        i = nUbxPayload(r, p, i, n);
        break;
      case WAITING_NM_PAYLOAD:
        i = nSirfPayload(r, p, i, n);
        break;
      default:
        break;
    }
    if (i == n) break;
    vFrameOne(port, p[i++], &run);
  }
  vRunEnd(&run);
}

void T_NMEA_vHandleReceive(BOOLEAN bIgnoreInput, NMEA_PORT_INFO* port) {
  if (port == nullptr || port->pSerialInfo == nullptr) return;
  const QUEUE q = port->pSerialInfo->RxDataQueue;
  U16 e = 0;
  if (bIgnoreInput && !bInState(STATE_SIMULATION)) {
    while (L_QUEUE_Get(q, &e) == lsSUCCESS) {
    }
    return;
  }
  if (port->pRxParseInfo == nullptr) {
    port->pRxParseInfo = static_cast<RX_PARSE_INFO*>(H_MEMORY_pvMalloc(sizeof(RX_PARSE_INFO)));
    if (port->pRxParseInfo == nullptr) return;
    std::memset(port->pRxParseInfo, 0, sizeof(RX_PARSE_INFO));
  }
  port->bDataReceived = TRUE;
  const bool bEcho = T_NMEA_bEchoReceivedData() && port->eSourceID == ID_INTERNAL_GPS;
  U16 block[NMEA_RX_BLOCK];
  size_t n = 0;
  while (L_QUEUE_Get(q, &block[n]) == lsSUCCESS) {
    if (bEcho) {
      const U8 b = static_cast<U8>(block[n]);
      L_QUEUE_Put(Q_TRANSMIT_UART3, &b);
    }
    if (++n == sizeof block / sizeof block[0]) {
      T_NMEA_vFrameElements(port, block, n);
      n = 0;
    }
  }
  T_NMEA_vFrameElements(port, block, n);
}
