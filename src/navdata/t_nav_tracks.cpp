// The track table.
//
// The headers are guarded by RES_NAV_DATA; the shared track buffer by
// RES_STATIC_TRACK, always taken after it. A saved track's ring is written
// to its file (whole, flushed, renamed into place) before its header is
// counted in the table, so a header never names a ring the store does not
// hold. The appearance items are read and written without the lock: the
// settings database has its own, and each item is one slot's field only in
// the caller's eyes.
#include "navdata/t_nav_tracks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_nvram.h"
#include "system/h_database.h"

namespace {

// One full turn of x is twice HALF_TURN, so two x values within plus or minus HALF_TURN differ by
// at most TURN.
constexpr S32 HALF_TURN = 20038300;
constexpr S32 TURN = 40076600;

constexpr FOURCHARID fcidStyleSelection[8] = {FCID("SNS1"), FCID("SNS2"), FCID("SNS3"), FCID("SNS4"),
                                               FCID("SNS5"), FCID("SNS6"), FCID("SNS7"), FCID("SNS8")};
constexpr FOURCHARID fcidColorSelection[8] = {FCID("SNC1"), FCID("SNC2"), FCID("SNC3"), FCID("SNC4"),
                                               FCID("SNC5"), FCID("SNC6"), FCID("SNC7"), FCID("SNC8")};

BOOLEAN bFetch(FOURCHARID id, U32* p) { return H_DATABASE_bFetchU32(id, p, nullptr, nullptr); }

// Slot 40, for example, is bit 8 of "SNV2". The shift stays below 32 for every slot the callers
// let through, as they check the slot against MAX_TRACKS first.
FOURCHARID idVisibility(U32 nSlot) { return nSlot < 32 ? FCID("SNTV") : FCID("SNV2"); }
U32 u32VisibilityBit(U32 nSlot) { return 1u << (nSlot < 32 ? nSlot : nSlot - 32); }

// Slot 13 reads table[1], bits 20 to 23. A missing item returns u32Missing unmasked, so the result
// can be 16 although a stored nibble only reaches 15. The table index is unchecked here; callers
// pass slots below MAX_TRACKS.
U32 u32Nibble(const FOURCHARID* table, U32 nSlot, U32 u32Missing) {
  U32 v = 0;
  if (!bFetch(table[nSlot / 8], &v)) return u32Missing;
  return (v >> (4 * (nSlot % 8))) & 0xF;
}

// Read, change and write back of an item shared by eight slots: the mask clears this slot's four
// bits only, and a value above 15 is cut to its low four bits.
void vSetNibble(const FOURCHARID* table, U32 nSlot, U32 u32Value) {
  const FOURCHARID id = table[nSlot / 8];
  U32 v = 0;
  if (!bFetch(id, &v)) v = 0;
  const U32 shift = 4 * (nSlot % 8);
  v = (v & ~(0xFu << shift)) | ((u32Value & 0xF) << shift);
  H_DATABASE_bUpdateValueU32(id, v, 2);
}

// strncpy fills the rest of the field with zeros, and the last byte is set because it adds no
// terminator to a source that fills the limit.
void vCopyName(char* sDest, const char* sSource) {
  std::strncpy(sDest, sSource, TRACK_NAME_SIZE - 1);
  sDest[TRACK_NAME_SIZE - 1] = '\0';
}

// Takes the short way round the date line: from x = -20000000 to 20000000 the difference 40000000
// becomes -76600. It removes one turn at most; the 64-bit input keeps the caller's subtraction
// from overflowing, and the clamp makes the narrowing defined.
S32 s32Fold(S64 d) {
  if (d > HALF_TURN) d -= TURN;
  else if (d < -HALF_TURN) d += TURN;
  return (S32)std::clamp<S64>(d, INT32_MIN, INT32_MAX);
}

}  // namespace

TRACK_HEADER* T_NAV_pGetTrackHeader(U32 nSlot) { return nSlot < (U32)MAX_TRACKS ? &s_TrackHeader[nSlot] : nullptr; }

void T_NAV_vCopyTrackInfo(U32 nSlot, char* sName, U32 nLimit, U16* pu16Count, U32* pu32DateTime) {
  if (nSlot >= (U32)MAX_TRACKS) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const TRACK_HEADER& h = s_TrackHeader[nSlot];
  if (sName != nullptr && nLimit > 0) {
    // strnlen stops at the field's end, so a stored name without a terminator is not read past its
    // header.
    const U32 n = std::min<U32>(nLimit - 1, (U32)strnlen(h.sName, TRACK_NAME_SIZE));
    std::memcpy(sName, h.sName, n);
    sName[n] = '\0';
  }
  if (pu16Count != nullptr) *pu16Count = h.u16Count;
  if (pu32DateTime != nullptr) *pu32DateTime = h.u32DateTime;
}

// The caller's track is changed too: its header takes the time and name before it is saved and
// copied into the table.
U16 T_NAV_nAddTrack(TRACK* pTrack, U32 u32DateTime, const char* sName, BOOLEAN bOverridePointOfSale) {
  if (pTrack == nullptr) return NAV_NO_ITEM;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U32 nSlot = 0;
  while (nSlot < (U32)MAX_TRACKS && s_TrackHeader[nSlot].u16Count != 0) nSlot++;
  if (nSlot == (U32)MAX_TRACKS) return NAV_NO_ITEM;
  pTrack->sHeader.u32DateTime = u32DateTime;
  if (sName != nullptr && sName[0] != '\0') {
    vCopyName(pTrack->sHeader.sName, sName);
  } else {
    std::memset(pTrack->sHeader.sName, 0, TRACK_NAME_SIZE);
    std::snprintf(pTrack->sHeader.sName, TRACK_NAME_SIZE, "%02u", nSlot + 1);
  }
  T_NAV_NVRAM_vSaveTrack(pTrack, (U16)nSlot, bOverridePointOfSale);
  s_TrackHeader[nSlot] = pTrack->sHeader;

  U32 u32Style = TRACK_DEFAULT_STYLE, u32Color = TRACK_DEFAULT_COLOR, u32Visible = 1;
  // The default is assigned again on failure, so the result does not depend on what a failed fetch
  // leaves in the variable.
  if (!bFetch(FCID("SNDS"), &u32Style)) u32Style = TRACK_DEFAULT_STYLE;
  if (!bFetch(FCID("SNRC"), &u32Color)) u32Color = TRACK_DEFAULT_COLOR;
  if (!bFetch(FCID("SNDV"), &u32Visible)) u32Visible = 1;
  // A missing "SNRC" also ends here, since TRACK_DEFAULT_COLOR equals TRACK_RANDOM_COLOR.
  // Resolving 16 first matters: masked to four bits it would be stored as 0.
  if (u32Color == TRACK_RANDOM_COLOR) u32Color = (U32)(std::rand() % 15);
  vSetNibble(fcidStyleSelection, nSlot, u32Style);
  vSetNibble(fcidColorSelection, nSlot, u32Color);
  // Only the low byte of "SNDV" decides, so 0x100 counts as hidden.
  T_NAV_vSetTrackVisibility(nSlot, (u32Visible & 0xFF) != 0 ? TRUE : FALSE);
  return (U16)nSlot;
}

void T_NAV_vRenameTrack(U32 nSlot, const char* sName) {
  if (nSlot >= (U32)MAX_TRACKS || sName == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // Both branches below must reach the matching release at the end.
  TRACK* pt = T_NAV_NVRAM_pLoadTrack((int)nSlot);
  // A ring the store cannot read is not written back as an empty track
  // over whatever the file still holds: the header alone takes the name.
  if (pt->sHeader.u16Count == 0) {
    vCopyName(s_TrackHeader[nSlot].sName, sName);
  } else {
    vCopyName(pt->sHeader.sName, sName);
    // The table takes the whole header from the file, not just the new name.
    s_TrackHeader[nSlot] = pt->sHeader;
    T_NAV_NVRAM_vSaveTrack(pt, (U16)nSlot, FALSE);
  }
  T_NAV_NVRAM_vReleaseTrack();
}

void T_NAV_vDeleteTrack(U32 nSlot, BOOLEAN bOverridePointOfSale) {
  if (nSlot >= (U32)MAX_TRACKS) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // A free slot skips the file removal, but its header is still cleared and its bit set.
  if (s_TrackHeader[nSlot].u16Count != 0) T_NAV_NVRAM_vDeleteTrack((U16)nSlot, bOverridePointOfSale);
  std::memset(&s_TrackHeader[nSlot], 0, sizeof s_TrackHeader[nSlot]);
  T_NAV_vSetTrackVisibility(nSlot, TRUE);
}

BOOLEAN T_NAV_bGetTrackVisibility(U32 nSlot) {
  if (nSlot >= (U32)MAX_TRACKS) return FALSE;
  U32 v = 0;
  if (!bFetch(idVisibility(nSlot), &v)) return TRUE;
  return (v & u32VisibilityBit(nSlot)) != 0 ? TRUE : FALSE;
}

void T_NAV_vSetTrackVisibility(U32 nSlot, BOOLEAN bVisible) {
  if (nSlot >= (U32)MAX_TRACKS) return;
  const FOURCHARID id = idVisibility(nSlot);
  U32 v = 0;
  // A missing item reads as all visible, so the write starts from all ones; starting from 0 would
  // hide the other slots sharing the item.
  if (!bFetch(id, &v)) v = 0xFFFFFFFF;
  v = bVisible ? (v | u32VisibilityBit(nSlot)) : (v & ~u32VisibilityBit(nSlot));
  H_DATABASE_bUpdateValueU32(id, v, 2);
}

U32 T_NAV_nGetTrackStyle(U32 nSlot) {
  return nSlot < (U32)MAX_TRACKS ? u32Nibble(fcidStyleSelection, nSlot, TRACK_DEFAULT_STYLE) : TRACK_DEFAULT_STYLE;
}
void T_NAV_bSetTrackStyle(U32 nSlot, U32 u32Style) {
  if (nSlot < (U32)MAX_TRACKS) vSetNibble(fcidStyleSelection, nSlot, u32Style);
}
U32 T_NAV_nGetTrackColor(U32 nSlot) {
  return nSlot < (U32)MAX_TRACKS ? u32Nibble(fcidColorSelection, nSlot, TRACK_DEFAULT_COLOR) : TRACK_DEFAULT_COLOR;
}
void T_NAV_bSetTrackColor(U32 nSlot, U32 u32Color) {
  if (nSlot < (U32)MAX_TRACKS) vSetNibble(fcidColorSelection, nSlot, u32Color);
}

void T_NAV_vGetTracks(U32* pnCount, U16* pu16Slots) {
  if (pnCount == nullptr || pu16Slots == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U32 n = 0;
  for (U32 i = 0; i < (U32)MAX_TRACKS; i++)
    if (s_TrackHeader[i].u16Count != 0) pu16Slots[n++] = (U16)i;
  // The sort is stable over slots gathered in ascending order, so tracks of equal name stay in
  // slot order.
  std::stable_sort(pu16Slots, pu16Slots + n, [](U16 a, U16 b) {
    return std::strncmp(s_TrackHeader[a].sName, s_TrackHeader[b].sName, TRACK_NAME_SIZE) < 0;
  });
  *pnCount = n;
}

// Takes no lock itself, and the header handed back points into the live table. The iterator moves
// to each slot examined, so the next call goes on after the last hit.
BOOLEAN T_NAV_bScanVisibleTracks(POINT ptCentre, S32 nMMClipLimit, S32* pnIterator, TRACK_HEADER** ppHeader) {
  if (pnIterator == nullptr) return FALSE;
  for (S32 i = *pnIterator + 1; i >= 0 && i < MAX_TRACKS; i++) {
    *pnIterator = i;
    if (!T_NAV_bGetTrackVisibility((U32)i)) continue;
    const TRACK_HEADER& h = s_TrackHeader[i];
    const S32 dxLL = s32Fold((S64)h.ptLowerLeft.x - ptCentre.x);
    const S64 dyLL = (S64)h.ptLowerLeft.y - ptCentre.y;
    const S32 dxUR = s32Fold((S64)h.ptUpperRight.x - ptCentre.x);
    const S64 dyUR = (S64)h.ptUpperRight.y - ptCentre.y;
    // The box meets the square around ptCentre when neither lies wholly beyond the other on either
    // axis. With a limit of 100, a box from dx -500 to 200 passes in x, while one from 150 to 200
    // fails. The limit is widened before it is negated, so the negation cannot overflow.
    if (dxLL <= nMMClipLimit && dyLL <= nMMClipLimit && dxUR >= -(S64)nMMClipLimit && dyUR >= -(S64)nMMClipLimit) {
      if (ppHeader != nullptr) *ppHeader = &s_TrackHeader[i];
      return TRUE;
    }
  }
  // Matters when the loop never ran because the iterator was below -1: parking it on the last slot
  // makes later calls return FALSE as well.
  if (*pnIterator < MAX_TRACKS - 1) *pnIterator = MAX_TRACKS - 1;
  return FALSE;
}
