// Transmit cycles by beam, depth and transducer. Every step is computed in
// single precision, as the coprocessor's tables were made.
#include "sonar/s_txcycles.h"

#include "common/datadict.h"
#include "sonar/s_transducer.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "platform/u_reset.h"

namespace {

// Picks the number of carrier cycles for a burst from the beam, the depth in metres and the
// transducer. The two down beams follow piecewise curves whose fractional result is cut to a whole
// count and capped, while the side beams use fixed counts. The public function at the end only
// chooses between these helpers.
U8 u8Trunc(float f) { return f <= 0.0f ? 0 : static_cast<U8>(static_cast<U32>(f) > 255 ? 255 : static_cast<U32>(f)); }

U8 u8LowFrequency83(float d) {
  if (d <= 60.0f) return 8;
  // At 100 m this is 8 + 40 * 0.0857 = 11.43, cut to 11; the cap of 20 is reached at about 200 m.
  const U8 n = u8Trunc(8.0f + (d - 60.0f) * 0.08571429f);
  return n > 19 ? 20 : n;
}

U8 u8LowFrequency50(float d) {
  if (d <= 15.0f) return 2;
  if (d <= 25.0f) return 3;
  if (d <= 35.0f) return 4;
  if (d <= 45.0f) return 5;
  if (d <= 55.0f) return 6;
  if (d <= 60.0f) return 7;
  const U8 n = u8Trunc(7.0f + (d - 60.0f) * 0.09772727f);
  return n > 49 ? 50 : n;
}

U8 u8HighFrequency(float d, U32 u32Transducer) {
  U8 n;
  if (d <= 1.52f)
    n = 3;
  else if (d <= 15.0f)
    n = u8Trunc(3.0f + (d - 1.52f) * 0.14836796f);
  else
    n = u8Trunc(5.0f + (d - 15.0f) * 0.32751092f);
  // The cap comes before the extra 5, so transducer 11 can get 55 cycles.
  if (n > 49) n = 50;
  return u32Transducer == 11 ? static_cast<U8>(n + 5) : n;
}

U8 u8Side(U32 u32Transducer) {
  if (u32Transducer == 2 || u32Transducer == 3) return 40;
  if (u32Transducer == 10 || u32Transducer == 16) {
    U32 item = 0;
    BOOLEAN bValid = FALSE;
    // A missing or invalid "SSSF" falls through to 7, as does any item other than "SSF5".
    if (H_DATABASE_bFetchU32(FCID("SSSF"), &item, &bValid, nullptr) && bValid && item == FCID("SSF5")) return 17;
  }
  return 7;
}

}  // namespace

U8 S_TXCYCLES_u8CalculateTxCycles(U8 Beam, float fDepthInMetres, float fSpeedInMPH, U32 u32Transducer) {
  switch (Beam) {
    case 0:
      return S_TRANSDUCER_u32LFBeamFrequencyHertz() > 82999 ? u8LowFrequency83(fDepthInMetres)
                                                             : u8LowFrequency50(fDepthInMetres);
    case 1:
      return u8HighFrequency(fDepthInMetres, u32Transducer);
    case 2:
    case 3:
      return u8Side(u32Transducer);
    default:
      ERROR_error("./Working/SOURCE/s_txcycles", 632, "Invalid beam");
      U_RESET_vReset(FALSE, FALSE);
  }
}
