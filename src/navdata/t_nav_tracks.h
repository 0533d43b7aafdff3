// The track table: the headers of the 50 saved tracks (their rings live in
// their files of the store only) and their appearance, kept in settings:
// visibility bits in "SNTV" (slots 0-31) and "SNV2" (32-49), 4-bit line
// styles and colours in "SNS1".."SNS8" and "SNC1".."SNC8", eight slots an
// item. A slot is free when its count is 0.
#pragma once

#include "navdata/t_nav_data.h"

// Appearance read where an item is missing.
constexpr U32 TRACK_DEFAULT_STYLE = 4;
constexpr U32 TRACK_DEFAULT_COLOR = 16;
// "SNRC" of this value gives each new track a random colour, 0 to 14.
constexpr U32 TRACK_RANDOM_COLOR = 16;

// The slot's header; null for a slot of 50 or more. No lock: the caller
// holds RES_NAV_DATA.
TRACK_HEADER* T_NAV_pGetTrackHeader(U32 nSlot);
// Under the lock: at most nLimit - 1 characters of the name and a NUL, the
// point count and the time; outputs may be null; a slot above 49 does nothing.
void T_NAV_vCopyTrackInfo(U32 nSlot, char* sName, U32 nLimit, U16* pu16Count, U32* pu32DateTime);
// Saves the track into the first free slot with the default appearance:
// its time becomes u32DateTime, its name sName (at most 19 characters) or,
// null or empty, the slot number plus one ("01".."50"). The file is written
// whole before this returns. The slot, or 0xFFFF with nothing changed.
U16 T_NAV_nAddTrack(TRACK* pTrack, U32 u32DateTime, const char* sName, BOOLEAN bOverridePointOfSale);
void T_NAV_vRenameTrack(U32 nSlot, const char* sName);
// Removes the file and clears the header; the slot's visibility bit is set
// again so that a later track in it starts as the default says.
void T_NAV_vDeleteTrack(U32 nSlot, BOOLEAN bOverridePointOfSale);

BOOLEAN T_NAV_bGetTrackVisibility(U32 nSlot);
void T_NAV_vSetTrackVisibility(U32 nSlot, BOOLEAN bVisible);
U32 T_NAV_nGetTrackStyle(U32 nSlot);
void T_NAV_bSetTrackStyle(U32 nSlot, U32 u32Style);
U32 T_NAV_nGetTrackColor(U32 nSlot);
void T_NAV_bSetTrackColor(U32 nSlot, U32 u32Color);

// The slots with points, sorted by name, under the lock; pu16Slots holds 50.
void T_NAV_vGetTracks(U32* pnCount, U16* pu16Slots);
// The next visible slot after *pnIterator (start with -1) whose box comes
// within nMMClipLimit of ptCentre, across the date line; free slots have
// the box (0, 0) and are not skipped. FALSE after slot 49.
BOOLEAN T_NAV_bScanVisibleTracks(POINT ptCentre, S32 nMMClipLimit, S32* pnIterator, TRACK_HEADER** ppHeader);
