// Grey-scale tables: clips from sensitivity, the linear, Pallorbar and
// imaging table shapes, column colouring and automatic sensitivity.
#include "sonarview/s_grayscale.h"

#include <math.h>

#include <algorithm>

#include "graphics/g_color.h"
#include "kernel/l_log.h"
#include "system/h_database.h"

// Builds tables that give each echo strength from 0 to 255 a palette colour, and colours sonar
// columns with them. A sensitivity is first turned into a lower and an upper clip; the
// post-process mode then selects the linear, Pallorbar or imaging shape between those clips. One
// rebuild reads transducer, frequency and view from the database, the direct one takes finished
// clips, and the automatic sensitivity feeds the direct one from a damped peak. The mode is kept
// in the table because the colouring step reads it again, so a table must be built before it is
// used.
GRAYSCALE_TABLE StandardBeamGrayScaleTable;
GRAYSCALE_TABLE SidescanGrayScaleTable;
GRAYSCALE_TABLE PlumbscanGrayScaleTable;

namespace {

// Imaging clips by sensitivity 1..20 (entry 0 unused).
constexpr U8 s_u8Sensitivity800KhzUE[GRAYSCALE_SENSITIVITY_MAX + 1] = {
    0, 168, 162, 156, 150, 144, 139, 134, 128, 123, 118, 113, 107, 102, 97, 92, 86, 81, 76, 71, 65};
constexpr U8 s_u8Sensitivity455KhzUE[GRAYSCALE_SENSITIVITY_MAX + 1] = {
    0, 250, 247, 245, 242, 240, 237, 236, 233, 231, 228, 223, 218, 212, 206, 200, 192, 186, 180, 170, 160};
constexpr U8 s_u8Sensitivity800KhzLE[GRAYSCALE_SENSITIVITY_MAX + 1] = {
    0, 38, 36, 34, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0};
constexpr U8 s_u8Sensitivity455KhzLE[GRAYSCALE_SENSITIVITY_MAX + 1] = {
    0, 76, 72, 68, 64, 60, 56, 52, 48, 44, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4, 0};

constexpr U32 GAMMA_NEUTRAL = 10;
constexpr U32 GAMMA_MAX = 20;
constexpr U32 CONTRAST_NEUTRAL = 10;  // of contrast + 1

COLOR colorOfEntry(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry & 0xFF]; }

// A sensitivity used as an index of the clip tables: above 20 it is taken as
// 20, with one log line per wrong value seen.
U32 u32SensitivityIndex(U8 u8Sensitivity) {
  // Only the last wrong value is remembered: 25, 25, 30, 25 logs three lines. The start value lies
  // outside a U8, so the first wrong value is logged too.
  static U32 s_u32LastReported = 0xFFFFFFFF;
  if (u8Sensitivity <= GRAYSCALE_SENSITIVITY_MAX) return u8Sensitivity;
  if (s_u32LastReported != u8Sensitivity) {
    s_u32LastReported = u8Sensitivity;
    log_me("grayscale: imaging sensitivity %u outside 0..20, taken as 20", (unsigned)u8Sensitivity);
  }
  return GRAYSCALE_SENSITIVITY_MAX;
}

// A frequency code other than SSF5 selects the 455 kHz tables.
BOOLEAN b800kHz(FOURCHARID fcidSideViewFreq) { return fcidSideViewFreq == FCID("SSF5"); }

// Transducer and imaging frequency of the pictures: the recording's in
// playback, the connected ones otherwise.
void vPictureSource(U32* pu32Transducer, FOURCHARID* pfcidFrequency) {
  S32 s32State = 0;
  H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr);
  U32 u32Transducer = 0;
  if (s32State == STATE_PLAYBACK) {
    H_DATABASE_bFetchU32(FCID("CPTS"), &u32Transducer, nullptr, nullptr);
    U32 u32Hertz = 0;
    // Playback stores hertz instead of a code: 800000 becomes SSF5, while 455000 or a missing item
    // becomes SSF4.
    const BOOLEAN bHave = H_DATABASE_bFetchU32(FCID("CPFS"), &u32Hertz, nullptr, nullptr);
    *pfcidFrequency = bHave && u32Hertz > 750000 ? FCID("SSF5") : FCID("SSF4");
  } else {
    H_DATABASE_bFetchU32(FCID("SSTS"), &u32Transducer, nullptr, nullptr);
    U32 u32Frequency = FCID("SSF4");
    H_DATABASE_bFetchU32(FCID("YSSF"), &u32Frequency, nullptr, nullptr);
    *pfcidFrequency = u32Frequency;
  }
  *pu32Transducer = u32Transducer;
}

// Negative clips stop at 0. The mask would wrap larger values rather than limit them, but the
// constants of S_GRAYSCALE_vClipsFromSensitivity keep results at 206 or less; check this when
// changing them.
U8 u8Clip(S32 s32Value) { return s32Value < 0 ? 0 : static_cast<U8>(s32Value & 0xFF); }

}  // namespace

void S_GRAYSCALE_vClipsFromSensitivity(U32 u32Transducer, BOOLEAN bTvgView, U8 u8Sensitivity, U8* pu8Lower,
                                       U8* pu8Upper) {
  S32 d = 120, e = 120, g = 80, b = 0, f = 19;
  if (u32Transducer == 11) {
    d = 36;
    e = 24;
    g = 100;
  } else if (bTvgView) {
    g = 60;
    b = -20;
    if (u32Transducer == 15 || u32Transducer == 17 || u32Transducer == 18) f = 16;
  }
  // Each sensitivity step lowers s by one and with it both clips. With the start values,
  // sensitivity 1 gives s = 19 and clips 120 and 200, and sensitivity 20 gives s = 0 and clips 0
  // and 80. Where f is 16, s turns negative above 17.
  const S32 s = f + 1 - static_cast<S32>(u8Sensitivity);
  *pu8Lower = u8Clip(b + (d * s) / f);
  *pu8Upper = u8Clip(g + (e * s) / f);
}

U8 S_GRAYSCALE_pu8GetSSSensitivityUE(FOURCHARID fcidSideViewFreq, U8 u8Sensitivity) {
  const U32 i = u32SensitivityIndex(u8Sensitivity);
  return b800kHz(fcidSideViewFreq) ? s_u8Sensitivity800KhzUE[i] : s_u8Sensitivity455KhzUE[i];
}

U8 S_GRAYSCALE_pu8GetSSSensitivityLE(FOURCHARID fcidSideViewFreq, U8 u8Sensitivity) {
  const U32 i = u32SensitivityIndex(u8Sensitivity);
  return b800kHz(fcidSideViewFreq) ? s_u8Sensitivity800KhzLE[i] : s_u8Sensitivity455KhzLE[i];
}

void S_GRAYSCALE_vBuildLinearTable(GRAYSCALE_TABLE* pTable, U8 u8Lower, U8 u8Upper) {
  const S32 L = u8Lower, U = u8Upper;
  // With clips 43 and 123, value 83 gets entry 1 + 30 * 40 / 80 = 16 and value 123 gets 31. Equal
  // clips leave the middle branch empty, so its division by U - L is not reached.
  for (S32 v = 0; v < 256; v++) {
    U32 entry;
    if (v <= L)
      entry = 0;
    else if (v <= U)
      entry = 1 + static_cast<U32>((30 * (v - L)) / (U - L));
    else
      entry = 31;
    pTable->acColor[v] = colorOfEntry(entry);
  }
}

void S_GRAYSCALE_vBuildPallorbarTable(GRAYSCALE_TABLE* pTable, U8 u8Lower, U8 u8Upper, U8 u8PallorbarLevel) {
  const S32 L = u8Lower, U = u8Upper;
  // The lowest quarter of the range gets entries 1 to 15 and the rest goes on to 31, so weak
  // echoes are spread over more colours. With clips 40 and 120, mid is 60: value 50 gets entry 8,
  // 60 gets 15 and 90 gets 23.
  const S32 mid = static_cast<U8>(L + (U - L) / 4);
  for (S32 v = 0; v < 256; v++) {
    U32 entry;
    if (v <= L)
      entry = 0;
    else if (v <= mid)
      entry = 1 + static_cast<U32>((14 * (v - L)) / (mid - L));
    else if (v <= U)
      entry = 15 + static_cast<U32>((16 * (v - mid)) / (U - mid));
    else
      entry = v < u8PallorbarLevel ? 31 : GRAYSCALE_PALLORBAR_ENTRY;
    pTable->acColor[v] = colorOfEntry(entry);
  }
}

void S_GRAYSCALE_vBuildImagingTable(GRAYSCALE_TABLE* pTable, U8 u8Lower, U8 u8Upper, U8 u8Gamma, U8 u8Contrast) {
  const S32 L = u8Lower, U = u8Upper, D = U - L;
  if (u8Gamma > GAMMA_MAX) {
    log_me("grayscale: gamma %u outside 0..20, taken as 20", (unsigned)u8Gamma);
    u8Gamma = GAMMA_MAX;
  }
  const S32 G = u8Gamma;
  S32 kx = 0, ke = 0;
  // Gamma bends the ramp at a knee, kx being the echo value and ke the shade offset there. With
  // clips 0 and 160, gamma 20 puts the knee at value 40 with offset 8, and gamma 1 at value 120
  // with offset 24.
  if (G < 10) {
    kx = D * (10 - G) / 36 + (L + U) / 2;
    ke = 32 * (10 - G) / 36 + 16;
  } else if (G > 10) {
    kx = L + D / 4 + D * (20 - G) / 40;
    ke = 32 * (20 - G) / 40 + 8;
  }
  // The stored contrast is one below the scale used here: 9 gives q = 10, the straight ramp, and
  // 255 wraps to 0.
  const U32 q = (u8Contrast + 1u) & 0xFF;
  double k = 0.0, a2 = 0.0, M = 0.0, h = 0.0, scale = 0.0;
  U8 T[32] = {0};
  // Only a range with values between the clips needs the contrast curve.
  const BOOLEAN bCurve = G == GAMMA_NEUTRAL && q != CONTRAST_NEUTRAL && D >= 2;
  if (bCurve && q < CONTRAST_NEUTRAL) {
    k = (CONTRAST_NEUTRAL - q) * 0.1;
    const double a1 = atan(5.0 * k);
    a2 = atan(-4.6875 * k);
    M = D / (a1 - a2);
    // T[j] is the echo value at which shade j begins. It falls as j rises, which is why the search
    // below can stop at the first threshold not above v.
    for (S32 j = 0; j < 32; j++) {
      const double t = L + (atan(5.0 * k * (15 - j) / 16.0) - a2) * M;
      T[j] = t <= 0.0 ? 0 : static_cast<U8>(std::min(t, 255.0));
    }
  } else if (bCurve) {
    k = (q - CONTRAST_NEUTRAL) * 0.1;
    h = D * 0.5;
    const double a1 = atan(5.0 * k);
    a2 = atan(5.0 * k * (1.0 - L - h) / h);
    scale = 32.0 / (a1 - a2);
  }

  for (S32 v = 0; v <= L && v < 256; v++) pTable->acColor[v] = colorOfEntry(GRAYSCALE_IMAGING_WEAKEST);
  for (S32 v = L + 1; v <= U - 1; v++) {
    S32 x;
    // Two straight lines meet at the knee. With clips 0 and 160 and gamma 20, value 20 gives 200 +
    // 8 + 20 * 24 / 40 = 220 and value 100 gives 204. Neither divisor can be zero in its own
    // branch, as v lies strictly between the clips.
    if (G != GAMMA_NEUTRAL) {
      if (v <= kx)
        x = 200 + ke + (kx - v) * (32 - ke) / (kx - L);
      else
        x = 200 + ke * (U - v) / (U - kx);
    } else if (q == CONTRAST_NEUTRAL) {
      x = 201 + 31 * (U - v) / (U - L);
    } else if (q < CONTRAST_NEUTRAL) {
      S32 j = 0;
      while (j < 32 && T[j] > v) j++;
      x = 200 + j;
    } else {
      const S32 c = static_cast<S32>((atan(5.0 * k * (L - 1 + h - v) / h) - a2) * scale);
      x = 200 + std::clamp(c, 0, 31);
    }
    if (x < static_cast<S32>(GRAYSCALE_IMAGING_STRONGEST) || x > static_cast<S32>(GRAYSCALE_IMAGING_WEAKEST))
      x = GRAYSCALE_IMAGING_WEAKEST;
    pTable->acColor[v] = colorOfEntry(static_cast<U32>(x));
  }
  // Runs last on purpose: if the clips are equal or crossed, values from the upper clip on end up
  // strongest.
  for (S32 v = U; v < 256; v++) pTable->acColor[v] = colorOfEntry(GRAYSCALE_IMAGING_STRONGEST);
}

void S_GRAYSCALE_vRecalulateGrayScaleTable(GRAYSCALE_TABLE* pTable, U8 u8Sensitivity, U8 u8Gamma, U8 u8Contrast,
                                           POST_PROCESS_MODE ePostProcessMode, U8 u8PallorbarLevel, U8 u8Flags) {
  if (!pTable) return;
  U32 u32Transducer = 0;
  FOURCHARID fcidFrequency = FCID("SSF4");
  vPictureSource(&u32Transducer, &fcidFrequency);
  pTable->ePostProcessMode = ePostProcessMode;
  BOOLEAN bTvgView = TRUE;  // as the history task takes it when the item cannot be read
  H_DATABASE_bFetchBoolean(FCID("YTVG"), &bTvgView, nullptr, nullptr);

  U8 u8Lower = 0, u8Upper = 0;
  S_GRAYSCALE_vClipsFromSensitivity(u32Transducer, bTvgView, u8Sensitivity, &u8Lower, &u8Upper);
  if (ePostProcessMode == POST_PROCESS_PALLORBAR) {
    S_GRAYSCALE_vBuildPallorbarTable(pTable, u8Lower, u8Upper, u8PallorbarLevel);
  } else if (ePostProcessMode == POST_PROCESS_SIDESCAN) {
    // Imaging ignores the clips worked out above and takes its own by frequency.
    S_GRAYSCALE_vBuildImagingTable(pTable, S_GRAYSCALE_pu8GetSSSensitivityLE(fcidFrequency, u8Sensitivity),
                                   S_GRAYSCALE_pu8GetSSSensitivityUE(fcidFrequency, u8Sensitivity), u8Gamma,
                                   u8Contrast);
  } else {
    S_GRAYSCALE_vBuildLinearTable(pTable, u8Lower, u8Upper);
  }
}

void S_GRAYSCALE_vRecalulateGrayScaleTableDirect(GRAYSCALE_TABLE* pTable, POST_PROCESS_MODE ePostProcessMode,
                                                 U8 u8LowerClip, U8 u8UpperClip, U8 u8PallorbarLevel) {
  if (!pTable) return;
  pTable->ePostProcessMode = ePostProcessMode;
  if (ePostProcessMode == POST_PROCESS_PALLORBAR)
    S_GRAYSCALE_vBuildPallorbarTable(pTable, u8LowerClip, u8UpperClip, u8PallorbarLevel);
  else if (ePostProcessMode == POST_PROCESS_SIDESCAN)
    S_GRAYSCALE_vBuildImagingTable(pTable, u8LowerClip, u8UpperClip, GAMMA_NEUTRAL, CONTRAST_NEUTRAL);
  else
    S_GRAYSCALE_vBuildLinearTable(pTable, u8LowerClip, u8UpperClip);
}

void S_GRAYSCALE_vCategorize(const U8* pu8ReturnData, COLOR* pCategorizedData, U32 u32Length,
                             const GRAYSCALE_TABLE* pTable, U32 u32BottomBlackStartIndex, S8 s8GainAdjustment) {
  if (!pu8ReturnData || !pCategorizedData || !pTable) return;
  U32 u32Stop = u32Length;
  // A start index of 0 or beyond the column means no black part.
  if (pTable->ePostProcessMode == POST_PROCESS_BOTTOM_BLACK && u32BottomBlackStartIndex > 0 &&
      u32BottomBlackStartIndex < u32Length)
    u32Stop = u32BottomBlackStartIndex;
  for (U32 i = 0; i < u32Stop; i++) {
    S32 v = pu8ReturnData[i];
    // A zero sample stays zero, so positive gain does not light up empty water. The clamp keeps
    // the index inside the table: 250 with gain 20 gives 255.
    if (s8GainAdjustment != 0 && v != 0) v = std::clamp(v + s8GainAdjustment, 0, 255);
    pCategorizedData[i] = pTable->acColor[v];
  }
  const COLOR black = colorOfEntry(GRAYSCALE_BLACK_ENTRY);
  for (U32 i = u32Stop; i < u32Length; i++) pCategorizedData[i] = black;
}

void S_GRAYSCALE_vAutoSensitivity(GRAYSCALE_TABLE* pTable, U32* pu32DampedPeak, const U8* pu8Column, U32 u32Length,
                                  FOURCHARID fcidSideViewFreq) {
  if (!pTable || !pu32DampedPeak || !pu8Column) return;
  U32 m = 0;
  for (U32 i = 0; i < u32Length && i < 800; i++) m = std::max<U32>(m, pu8Column[i]);
  const U32 u32Low = S_GRAYSCALE_pu8GetSSSensitivityUE(fcidSideViewFreq, GRAYSCALE_SENSITIVITY_MAX);
  const U32 u32High = S_GRAYSCALE_pu8GetSSSensitivityUE(fcidSideViewFreq, 1);
  // The weights 1000 and 24 add up to 1024, so the peak follows slowly: 200 with a column maximum
  // of 250 gives 206000 >> 10 = 201. The shift rounds down, so a maximum of 242 leaves 200
  // unchanged. The caller keeps the value between calls.
  U32 peak = (1000 * *pu32DampedPeak + 24 * m) >> 10;
  peak = std::clamp(peak, u32Low, u32High);
  *pu32DampedPeak = peak;
  // The upper clip sits about a fifth above the peak: 201 gives 201 * 308 >> 8 = 241, held within
  // the clips of sensitivity 20 and 1.
  const U32 u32Level = std::clamp((peak * 308) >> 8, u32Low, u32High);
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(pTable, POST_PROCESS_SIDESCAN,
                                              S_GRAYSCALE_pu8GetSSSensitivityLE(fcidSideViewFreq, GRAYSCALE_SENSITIVITY_MAX),
                                              static_cast<U8>(u32Level), 0);
}
