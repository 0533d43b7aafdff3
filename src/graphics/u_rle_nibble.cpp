// The nibble run-length code of the icon data: decoder, verifier and the
// encoder that the icon data tool uses.
#include "graphics/u_rle_nibble.h"

namespace {

// Packs and unpacks 4-bit values with a marker-based run-length code. Decoding works on a
// NIBBLE_RLE_STATE that U_RLE_NIBBLE_vInit must fill first; each U_RLE_NIBBLE_u8GetNext call then
// yields one nibble, from a pending repeat or from the stream. Decompression and verification both
// loop over that pair, while the encoder writes the same format on its own. The stream has no end
// mark, so the caller must supply the decoded length.
U8 u8ReadNibble(NIBBLE_RLE_STATE* pState) {
  U8 v;
  if (pState->bHighNibble) {
    v = *pState->pu8Data >> 4;
    pState->bHighNibble = FALSE;
  } else {
    v = *pState->pu8Data & 0x0F;
    pState->pu8Data++;
    pState->bHighNibble = TRUE;
  }
  return v;
}

// Nibble k of a byte buffer, high nibble first.
inline U8 u8NibbleAt(const U8* pu8, int k) { return (k & 1) ? (pu8[k >> 1] & 0x0F) : (pu8[k >> 1] >> 4); }

}  // namespace

void U_RLE_NIBBLE_vInit(NIBBLE_RLE_STATE* pState, const U8* pu8Data) {
  pState->pu8Data = pu8Data;
  pState->u8Marker = pu8Data[0] >> 4;
  pState->bHighNibble = FALSE;
  pState->u8Nibble = 0;
  pState->nRepeat = 0;
}

U8 U_RLE_NIBBLE_u8GetNext(NIBBLE_RLE_STATE* pState) {
  if (pState->nRepeat > 0) {
    pState->nRepeat--;
    return pState->u8Nibble;
  }
  U8 v = u8ReadNibble(pState);
  pState->u8Nibble = v;
  if (v != pState->u8Marker) return v;
  int nCount = u8ReadNibble(pState);
  // Count nibbles 9 and 3 give (9 - 8) * 16 + 3 = 19, so the value comes out 20 times: once now
  // and 19 times from nRepeat.
  if (nCount >= 8) nCount = (nCount - 8) * 16 + u8ReadNibble(pState);
  pState->nRepeat = nCount;
  if (nCount < 3) {
    pState->u8Nibble = pState->u8Marker;
    return pState->u8Marker;
  }
  v = u8ReadNibble(pState);
  pState->u8Nibble = v;
  return v;
}

void U_RLE_NIBBLE_vDecompress(U8* pu8Long, const U8* pu8Short, int nLength) {
  if (nLength <= 0) return;
  NIBBLE_RLE_STATE state;
  U_RLE_NIBBLE_vInit(&state, pu8Short);
  for (int i = 0; i < nLength; i++) {
    U8 hi = U_RLE_NIBBLE_u8GetNext(&state);
    U8 lo = U_RLE_NIBBLE_u8GetNext(&state);
    pu8Long[i] = (U8)((hi << 4) | lo);
  }
}

BOOLEAN U_RLE_NIBBLE_bVerify(const U8* pu8Long, const U8* pu8Short, int nLength) {
  if (nLength <= 0) return TRUE;
  NIBBLE_RLE_STATE state;
  U_RLE_NIBBLE_vInit(&state, pu8Short);
  for (int k = 0; k < 2 * nLength; k++) {
    if (U_RLE_NIBBLE_u8GetNext(&state) != u8NibbleAt(pu8Long, k)) return FALSE;
  }
  return TRUE;
}

int U_RLE_NIBBLE_nCompress(const U8* pu8Long, U8* pu8Short, int nLength) {
  if (nLength <= 0) {
    pu8Short[0] = 0x00;  // marker 0 and nothing else
    return 1;
  }
  const int nNibbles = 2 * nLength;
  int anCount[16] = {0};
  for (int k = 0; k < nNibbles; k++) anCount[u8NibbleAt(pu8Long, k)]++;
  U8 u8Marker = 0;
  for (U8 v = 1; v < 16; v++) {
    if (anCount[v] < anCount[u8Marker]) u8Marker = v;
  }

  int nOut = 0;
  // FALSE once the output reaches the input's size: no gain.
  auto put = [&](U8 v) {
    // The high nibble assigns the whole byte and so clears old content; the low one can then be
    // ORed in.
    if (nOut & 1)
      pu8Short[nOut >> 1] |= v;
    else
      pu8Short[nOut >> 1] = (U8)(v << 4);
    nOut++;
    // Equality also fails, so an output as long as the input gives -1, with pu8Short already
    // partly written.
    return nOut < nNibbles;
  };

  if (!put(u8Marker)) return -1;
  for (int k = 0; k < nNibbles;) {
    U8 v = u8NibbleAt(pu8Long, k);
    int nRun = 1;
    while (k + nRun < nNibbles && nRun < 128 && u8NibbleAt(pu8Long, k + nRun) == v) nRun++;
    // A coded run takes three nibbles, or four from length 9, so shorter runs are written out.
    // That leaves counts 0 to 2 free to mean literal markers.
    if (nRun >= 4) {
      int c = nRun - 1;
      if (!put(u8Marker)) return -1;
      if (nRun >= 9) {
        if (!put((U8)(8 + (c >> 4))) || !put((U8)(c & 0x0F))) return -1;
      } else if (!put((U8)c)) {
        return -1;
      }
      if (!put(v)) return -1;
    } else if (v != u8Marker) {
      for (int i = 0; i < nRun; i++) {
        if (!put(v)) return -1;
      }
    } else {
      if (!put(u8Marker) || !put((U8)(nRun - 1))) return -1;
    }
    k += nRun;
  }
  return (nOut + 1) / 2;
}
