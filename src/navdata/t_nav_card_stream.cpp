// The record stream of the card files and the PC link: the 8-byte header,
// the big-endian layout of every record kind and of the older versions a
// reader takes, the conversion of old records to the current ones, and the
// generator that hands out the unit's records one 1,024-byte block at a
// time.
//
// Invariants: the tables are never converted in place; every record is
// encoded into, or decoded from, a scratch buffer field by field. Whatever
// comes from a card is checked (counts against their tables, the first
// delta against its ring, indexes against theirs) before any loop trusts
// it, and every name read is terminated. One stream exists at a time; each
// fill call holds RES_NAV_DATA while it makes its block, never longer.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_card.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/u_accessory.h"

namespace {

void vPutBE16(U8* p, U16 v) {
  p[0] = (U8)(v >> 8);
  p[1] = (U8)v;
}
void vPutBE32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = (U8)(v >> (24 - 8 * i));
}
void vPutLE16(U8* p, U16 v) {
  p[0] = (U8)v;
  p[1] = (U8)(v >> 8);
}
void vPutLE32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = (U8)(v >> (8 * i));
}
constexpr auto& u16BE = U_ACCESSORY_vExtractBigendianU16;
constexpr auto& u32BE = U_ACCESSORY_vExtractBigendianU32;
U16 u16LE(const U8* p) { return (U16)(p[0] | (p[1] << 8)); }
U32 u32LE(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }
void vPutPointBE(U8* p, const POINT& pt) {
  vPutBE32(p, (U32)pt.x);
  vPutBE32(p + 4, (U32)pt.y);
}
POINT ptBE(const U8* p) { return POINT{(S32)u32BE(p), (S32)u32BE(p + 4)}; }
POINT ptLE(const U8* p) { return POINT{(S32)u32LE(p), (S32)u32LE(p + 4)}; }
U8 u8Flags(U8 u8Status, U32 bHide, U32 bNotShared) { return (U8)((u8Status & 0x3F) | (bHide << 6) | (bNotShared << 7)); }

template <size_t N>
void vTerminate(char (&s)[N]) {
  s[N - 1] = 0;
}

// ---- Encoders (host record -> card bytes) ----------------------------------------------

void vEncodeTrack(const TRACK* pt, U8* p) {
  const TRACK_HEADER& h = pt->sHeader;
  vPutBE16(p, h.u16Count);
  vPutBE16(p + 2, h.u16FirstDelta);
  vPutBE32(p + 4, h.u32DateTime);
  vPutPointBE(p + 8, h.ptFirst);
  vPutPointBE(p + 16, h.ptLast);
  vPutPointBE(p + 24, h.ptLowerLeft);
  vPutPointBE(p + 32, h.ptUpperRight);
  std::memcpy(p + 40, h.sName, TRACK_NAME_SIZE);
  const int n = h.u16Count < MAX_TRACK_DELTAS ? h.u16Count : MAX_TRACK_DELTAS;
  U8* q = p + TRACK_HEADER_RECORD_SIZE;
  // two plain loops rather than a chosen function per entry: 21,836 entries a track
  int i = 0;
  for (; i < n; i++, q += 6) {
    const TRACK_DELTA_DEPTH_TRIPLE& d = pt->aDelta[i];
    vPutBE16(q, (U16)d.x);
    vPutBE16(q + 2, (U16)d.y);
    vPutBE16(q + 4, d.u16Depth);
  }
  for (; i < MAX_TRACK_DELTAS; i++, q += 6) {
    const TRACK_DELTA_DEPTH_TRIPLE& d = pt->aDelta[i];
    vPutLE16(q, (U16)d.x);
    vPutLE16(q + 2, (U16)d.y);
    vPutLE16(q + 4, d.u16Depth);
  }
  vPutLE16(q, pt->u16Reserved);
}

void vEncodeSlot(const WAYPOINT* pw, U8* p) {
  p[0] = u8Flags(pw->u8Status, pw->bHide, pw->bWpNotShared);
  p[1] = pw->u8Icon;
  if (pw->u8Status == WPT_STATUS_GROUP_HEADER) {
    T_NAV_DATA_vPutGroupFieldsBE(TRUE, pw, p);
    std::memcpy(p + 16, reinterpret_cast<const GROUP_HEADER*>(pw)->sName, WAYPOINT_NAME_SIZE);
  } else if (pw->u8Status == WPT_STATUS_GROUP_BODY) {
    T_NAV_DATA_vPutGroupFieldsBE(FALSE, pw, p);
  } else {
    vPutBE16(p + 2, pw->u16Depth);
    vPutBE32(p + 4, pw->u32DateTime);
    vPutPointBE(p + 8, pw->pt);
    std::memcpy(p + 16, pw->sName, WAYPOINT_NAME_SIZE);
  }
}

void vEncodeRoute(const ROUTE* pr, U8* p) {
  vPutBE32(p, (U32)pr->nCount | ((U32)pr->bHide << 30) | ((U32)pr->bRtNotShared << 31));
  vPutBE32(p + 4, pr->u32DateTime);
  std::memcpy(p + 8, pr->sName, ROUTE_NAME_SIZE);
  const U32 n = pr->nCount < (U32)MAX_ROUTE_POINTS ? pr->nCount : MAX_ROUTE_POINTS;
  for (U32 i = 0; i < (U32)MAX_ROUTE_POINTS; i++) (i < n ? vPutBE16 : vPutLE16)(p + 28 + 2 * i, pr->anWaypoint[i]);
}

void vEncodeTrekla(const TREKLA* pt, U8* p) {
  const TREKLA_HEADER& h = pt->tHeader;
  vPutBE32(p, h.nCount);
  vPutBE32(p + 4, h.u32DateTime);
  std::memcpy(p + 8, h.sName, 12);
  vPutLE32(p + 20, h.pad1);
  vPutLE32(p + 24, h.u32Flags);
  vPutBE32(p + 28, h.u32TotalLengthFt);
  vPutBE32(p + 32, h.u32DateTimeLastUsed);
  vPutBE32(p + 36, h.u32Visible);
  vPutBE32(p + 40, h.u32Style);
  vPutBE32(p + 44, h.u32Color);
  vPutPointBE(p + 48, h.ptLowerLeft);
  vPutPointBE(p + 56, h.ptUpperRight);
  for (int i = 0; i < 8; i++) p[64 + i] = (U8)(h.u64UID >> (56 - 8 * i));
  vPutBE32(p + 72, h.u32LastModifiedTimeNDate);
  vPutLE32(p + 76, h.u32DisplayedOnChart);
  vPutLE32(p + 80, 0);
  vPutLE32(p + 84, 0);
  vPutLE32(p + 88, 0);
  vPutLE32(p + 92, h.u32MMCToTreklaId);
  vPutLE32(p + 96, (U32)h.ptOriginPt.x);
  vPutLE32(p + 100, (U32)h.ptOriginPt.y);
  vPutLE32(p + 104, h.u32PointsHash);
  std::memcpy(p + 108, h.pad, sizeof h.pad);
  const U32 n = h.nCount < (U32)MAX_TREKLA_POINTS ? h.nCount : MAX_TREKLA_POINTS;
  for (U32 i = 0; i < (U32)MAX_TREKLA_POINTS; i++) {
    U8* q = p + 256 + 8 * i;
    const POINT& pt2 = pt->aTrackPoints[i];
    if (i < n) {
      vPutPointBE(q, pt2);
    } else {
      vPutLE32(q, (U32)pt2.x);
      vPutLE32(q + 4, (U32)pt2.y);
    }
  }
}

// ---- Decoders (card bytes -> host record) ----------------------------------------------

// The track header's fields, big-endian on the card (the first 60 bytes).
void vDecodeTrackHeader(const U8* p, TRACK_HEADER* ph) {
  TRACK_HEADER& h = *ph;
  h.u16Count = u16BE(p);
  h.u16FirstDelta = u16BE(p + 2);
  h.u32DateTime = u32BE(p + 4);
  h.ptFirst = ptBE(p + 8);
  h.ptLast = ptBE(p + 16);
  h.ptLowerLeft = ptBE(p + 24);
  h.ptUpperRight = ptBE(p + 32);
  std::memcpy(h.sName, p + 40, TRACK_NAME_SIZE);
}

// One pass the compiler does many words at a time.
void vSwapWords(U16* __restrict w, size_t n) {
  for (size_t k = 0; k < n; k++) w[k] = (U16)((w[k] << 8) | (w[k] >> 8));
}

// The ring as it lies on the card, already in pt->aDelta, turned to host
// order in place: its first u16Count entries are big-endian, the rest as
// the writing unit held them (little-endian).
void vRingToHost(TRACK* pt) {
  static_assert(sizeof(TRACK_DELTA_DEPTH_TRIPLE) == 6 && sizeof pt->aDelta == 6 * MAX_TRACK_DELTAS);
  const size_t n = pt->sHeader.u16Count < MAX_TRACK_DELTAS ? pt->sHeader.u16Count : MAX_TRACK_DELTAS;
  // S16 and U16 fields alike: every field is a 16-bit word
  U16* const w = reinterpret_cast<U16*>(pt->aDelta);
  if constexpr (std::endian::native == std::endian::little)
    vSwapWords(w, n * 3);
  else
    vSwapWords(w + n * 3, ((size_t)MAX_TRACK_DELTAS - n) * 3);
}

void vDecodeTrack(const U8* p, TRACK* pt) {
  vDecodeTrackHeader(p, &pt->sHeader);
  const U8* q = p + TRACK_HEADER_RECORD_SIZE;
  std::memcpy(pt->aDelta, q, sizeof pt->aDelta);
  vRingToHost(pt);
  pt->u16Reserved = u16LE(q + sizeof pt->aDelta);
}

void vDecodeOldTrack(const U8* p, U32 u32Deltas, NAV_OLD_TRACK* pt) {
  std::memset(pt, 0, sizeof *pt);
  pt->u16Count = u16BE(p);
  pt->u16FirstDelta = u16BE(p + 2);
  pt->u32DateTime = u32BE(p + 4);
  pt->ptFirst = ptBE(p + 8);
  pt->ptLast = ptBE(p + 16);
  const U32 n = pt->u16Count < u32Deltas ? pt->u16Count : u32Deltas;
  for (U32 i = 0; i < u32Deltas; i++) {
    auto get = i < n ? u16BE : u16LE;
    pt->aDelta[i][0] = (S16)get(p + 24 + 4 * i);
    pt->aDelta[i][1] = (S16)get(p + 26 + 4 * i);
  }
  std::memcpy(pt->sName, p + 24 + 4 * u32Deltas, TRACK_NAME_SIZE);
}

void vDecodeSlot(const U8* p, WAYPOINT* pw) {
  std::memset(pw, 0, sizeof *pw);
  const U8 u8Status = p[0] & 0x3F;
  if (u8Status == WPT_STATUS_GROUP_HEADER) {
    GROUP_HEADER g{};
    g.u8Status = u8Status;
    g.bHide = (p[0] >> 6) & 1;
    g.bWpNotShared = (p[0] >> 7) & 1;
    g.u8Icon = p[1];
    g.u16Depth = u16BE(p + 2);
    g.u32DateTime = u32BE(p + 4);
    g.u16ParentIndex = u16BE(p + 8);
    g.u16Reserved1 = u16BE(p + 10);
    g.u16FirstBodyIndex = u16BE(p + 12);
    g.u16Reserved2 = u16BE(p + 14);
    std::memcpy(g.sName, p + 16, WAYPOINT_NAME_SIZE);
    std::memcpy(pw, &g, sizeof g);
  } else if (u8Status == WPT_STATUS_GROUP_BODY) {
    GROUP_BODY b{};
    b.u8Status = u8Status;
    b.bHide = (p[0] >> 6) & 1;
    b.bWpNotShared = (p[0] >> 7) & 1;
    b.u8Icon = p[1];
    b.u16NextIndex = u16BE(p + 2);
    for (int i = 0; i < 12; i++) b.u16Item[i] = u16BE(p + 4 + 2 * i);
    std::memcpy(pw, &b, sizeof b);
  } else {
    pw->u8Status = u8Status;
    pw->bHide = (p[0] >> 6) & 1;
    pw->bWpNotShared = (p[0] >> 7) & 1;
    pw->u8Icon = p[1];
    pw->u16Depth = u16BE(p + 2);
    pw->u32DateTime = u32BE(p + 4);
    pw->pt = ptBE(p + 8);
    std::memcpy(pw->sName, p + 16, WAYPOINT_NAME_SIZE);
  }
}

void vDecodeRoute(const U8* p, ROUTE* pr) {
  std::memset(pr, 0, sizeof *pr);
  const U32 w = u32BE(p);
  pr->nCount = w & 0x3FFFFFFF;
  pr->bHide = (w >> 30) & 1;
  pr->bRtNotShared = (w >> 31) & 1;
  pr->u32DateTime = u32BE(p + 4);
  std::memcpy(pr->sName, p + 8, ROUTE_NAME_SIZE);
  const U32 n = pr->nCount < (U32)MAX_ROUTE_POINTS ? pr->nCount : MAX_ROUTE_POINTS;
  for (U32 i = 0; i < (U32)MAX_ROUTE_POINTS; i++) pr->anWaypoint[i] = (i < n ? u16BE : u16LE)(p + 28 + 2 * i);
}

void vDecodeRouteV1(const U8* p, ROUTE_V1* pr) {
  std::memset(pr, 0, sizeof *pr);
  const U32 w = u32BE(p);
  pr->nCount = w & 0x3FFFFFFF;
  pr->bHide = (w >> 30) & 1;
  pr->bRtNotShared = (w >> 31) & 1;
  pr->u32DateTime = u32BE(p + 4);
  const U32 n = pr->nCount < NAV_ROUTE_V1_POINTS ? pr->nCount : NAV_ROUTE_V1_POINTS;
  for (U32 i = 0; i < NAV_ROUTE_V1_POINTS; i++) pr->anWaypoint[i] = (i < n ? u16BE : u16LE)(p + 8 + 2 * i);
  std::memcpy(pr->sName, p + 48, ROUTE_NAME_SIZE);
}

void vDecodeTrekla(const U8* p, TREKLA* pt) {
  std::memset(pt, 0, sizeof *pt);
  TREKLA_HEADER& h = pt->tHeader;
  h.nCount = u32BE(p);
  h.u32DateTime = u32BE(p + 4);
  std::memcpy(h.sName, p + 8, 12);
  h.pad1 = u32LE(p + 20);
  h.u32Flags = u32LE(p + 24);
  h.u32TotalLengthFt = u32BE(p + 28);
  h.u32DateTimeLastUsed = u32BE(p + 32);
  h.u32Visible = u32BE(p + 36);
  h.u32Style = u32BE(p + 40);
  h.u32Color = u32BE(p + 44);
  h.ptLowerLeft = ptBE(p + 48);
  h.ptUpperRight = ptBE(p + 56);
  h.u64UID = 0;
  for (int i = 0; i < 8; i++) h.u64UID = (h.u64UID << 8) | p[64 + i];
  h.u32LastModifiedTimeNDate = u32BE(p + 72);
  h.u32DisplayedOnChart = u32LE(p + 76);
  h.u32ClosestTP = h.u32ClosestDTG = h.u32ClosestBRG = 0;
  h.u32MMCToTreklaId = u32LE(p + 92);
  h.ptOriginPt = ptLE(p + 96);
  h.u32PointsHash = u32LE(p + 104);
  std::memcpy(h.pad, p + 108, sizeof h.pad);
  const U32 n = h.nCount < (U32)MAX_TREKLA_POINTS ? h.nCount : MAX_TREKLA_POINTS;
  for (U32 i = 0; i < (U32)MAX_TREKLA_POINTS; i++)
    pt->aTrackPoints[i] = i < n ? ptBE(p + 256 + 8 * i) : ptLE(p + 256 + 8 * i);
}

// The host size of the record of a header's type and version; 0 when the
// stream does not know it.
U32 u32HostRecordSize(U8 u8Type, U8 u8Version, U8 u8Status) {
  switch (u8Type) {
    case NAV_CARD_TRACK:
      return u8Version <= 1 ? NAV_TRACK_V1_SIZE : u8Version == 2 ? NAV_TRACK_V2_SIZE : u8Version == 3 ? TRACK_RECORD_SIZE : 0;
    case NAV_CARD_WAYPOINT:
      return (u8Version <= 3 || u8Status == WPT_STATUS_GROUP_HEADER || u8Status == WPT_STATUS_GROUP_BODY)
                 ? WAYPOINT_RECORD_SIZE
                 : 0;
    case NAV_CARD_ROUTE:
      return u8Version <= 2 ? NAV_ROUTE_V1_SIZE : u8Version == 3 ? ROUTE_RECORD_SIZE : 0;
    case NAV_CARD_TREKLA:
      return NAV_TREKLA_RECORD_SIZE;
    default:
      return 0;
  }
}

// Whole-ring rule of the tracks: at most one point more than the ring has
// deltas, the first delta inside the ring.
bool bTrackRingValid(U32 u32Count, U32 u32FirstDelta, U32 u32Ring, U16 u16Index) {
  if (u32Count > u32Ring + 1 || u32FirstDelta >= u32Ring) {
    log_me("NAVCARD: track %u refused: %u points from delta %u (ring of %u)", (unsigned)u16Index, (unsigned)u32Count,
           (unsigned)u32FirstDelta, (unsigned)u32Ring);
    return false;
  }
  return true;
}

// The reader's working buffers, kept from record to record: a card track
// is 128 KB, and a fresh buffer of that size per record costs more in page
// faults than the decoding itself. Each grows to the largest record asked
// of it and no further, so a folder of waypoints never takes a track's
// size. One pair per thread that reads; T_NAV_DATA_vFreeReadBuffers gives
// them back when a whole read is done.
struct ReadBuffer {
  std::unique_ptr<U8[]> p;
  U32 nSize = 0;
};
struct ReadBuffers {
  ReadBuffer work;  // a header and its record as read, then in host order
  ReadBuffer host;  // one record while it is decoded or encoded
};
thread_local ReadBuffers t_buffers;

// Enough for any record but a track, in either order.
constexpr U32 SMALL_RECORD_BUFFER = 4096;
static_assert(sizeof(WAYPOINT) <= SMALL_RECORD_BUFFER && sizeof(ROUTE) <= SMALL_RECORD_BUFFER &&
              sizeof(ROUTE_V1) <= SMALL_RECORD_BUFFER && sizeof(TREKLA) <= SMALL_RECORD_BUFFER &&
              NAV_CARD_HEADER_SIZE + NAV_TREKLA_RECORD_SIZE <= SMALL_RECORD_BUFFER &&
              NAV_CARD_HEADER_SIZE + NAV_TRACK_V1_SIZE <= SMALL_RECORD_BUFFER);

// At least nBytes; what it held is lost when it has to grow.
U8* pBuffer(ReadBuffer& b, U32 nBytes) {
  nBytes = std::max(nBytes, SMALL_RECORD_BUFFER);
  if (b.nSize < nBytes) {
    b.p.reset(new U8[nBytes]);
    b.nSize = nBytes;
  }
  return b.p.get();
}

U8* pWorkBuffer(U32 nBytes) { return pBuffer(t_buffers.work, nBytes); }

// A record's host copy: a current track is a whole TRACK.
U8* pHostBuffer(U32 nBytes) {
  static_assert(sizeof(TRACK) <= TRACK_RECORD_SIZE);
  return pBuffer(t_buffers.host, nBytes);
}

}  // namespace

// ---- Header ---------------------------------------------------------------------------------

void T_NAV_DATA_vPutGroupFieldsBE(BOOLEAN bHeader, const void* pGroup, U8* p) {
  if (pGroup == nullptr || p == nullptr) return;
  if (bHeader) {
    GROUP_HEADER g;
    std::memcpy(&g, pGroup, sizeof g);
    vPutBE16(p + 2, g.u16Depth);
    vPutBE32(p + 4, g.u32DateTime);
    vPutBE16(p + 8, g.u16ParentIndex);
    vPutBE16(p + 10, g.u16Reserved1);
    vPutBE16(p + 12, g.u16FirstBodyIndex);
    vPutBE16(p + 14, g.u16Reserved2);
  } else {
    GROUP_BODY b;
    std::memcpy(&b, pGroup, sizeof b);
    vPutBE16(p + 2, b.u16NextIndex);
    for (int i = 0; i < 12; i++) vPutBE16(p + 4 + 2 * i, b.u16Item[i]);
  }
}

void T_NAV_DATA_vEncodeCardHeader(const NAV_DATA_STRUCTURE_HEADER* h, U8* p) {
  p[0] = h->u8Type;
  p[1] = h->u8Version;
  vPutBE16(p + 2, h->u16Size);
  vPutBE16(p + 4, h->u16Index);
  vPutLE16(p + 6, h->u16Reserved);
}

void T_NAV_DATA_vDecodeCardHeader(const U8* p, NAV_DATA_STRUCTURE_HEADER* h) {
  h->u8Type = p[0];
  h->u8Version = p[1];
  h->u16Size = u16BE(p + 2);
  h->u16Index = u16BE(p + 4);
  h->u16Reserved = u16LE(p + 6);
}

void T_NAV_DATA_vEncodeCardRecord(U8 u8Type, const void* pRecord, U8* p) {
  switch (u8Type) {
    case NAV_CARD_TRACK:
      vEncodeTrack(static_cast<const TRACK*>(pRecord), p);
      break;
    case NAV_CARD_WAYPOINT:
      vEncodeSlot(static_cast<const WAYPOINT*>(pRecord), p);
      break;
    case NAV_CARD_ROUTE:
      vEncodeRoute(static_cast<const ROUTE*>(pRecord), p);
      break;
    case NAV_CARD_TREKLA:
      vEncodeTrekla(static_cast<const TREKLA*>(pRecord), p);
      break;
    default:
      break;
  }
}

void T_NAV_DATA_vHostToBigEndian(U8* pItem) {
  NAV_DATA_STRUCTURE_HEADER h;
  std::memcpy(&h, pItem, sizeof h);
  U8* pRecord = pItem + NAV_CARD_HEADER_SIZE;
  U32 u32Size = 0;
  switch (h.u8Type) {
    case NAV_CARD_TRACK: u32Size = TRACK_RECORD_SIZE; break;
    case NAV_CARD_WAYPOINT: u32Size = WAYPOINT_RECORD_SIZE; break;
    case NAV_CARD_ROUTE: u32Size = ROUTE_RECORD_SIZE; break;
    case NAV_CARD_TREKLA: u32Size = NAV_TREKLA_RECORD_SIZE; break;
    default: break;
  }
  if (u32Size != 0) {
    U8* host = pHostBuffer(u32Size);
    std::memcpy(host, pRecord, u32Size);
    T_NAV_DATA_vEncodeCardRecord(h.u8Type, host, pRecord);
  }
  T_NAV_DATA_vEncodeCardHeader(&h, pItem);
}

void T_NAV_DATA_vBigEndianToHost(NAV_DATA_STRUCTURE_HEADER* pHeader, U8* pRecord) {
  U8 raw[NAV_CARD_HEADER_SIZE];
  std::memcpy(raw, pHeader, sizeof raw);
  T_NAV_DATA_vDecodeCardHeader(raw, pHeader);
  const U8 u8Type = pHeader->u8Type, u8Version = pHeader->u8Version;
  const U32 u32Size = u32HostRecordSize(u8Type, u8Version, (U8)(pRecord[0] & 0x3F));
  if (u32Size == 0) {
    pHeader->u8Type = 0;
    return;
  }
  U8* const host = pHostBuffer(u32Size);
  std::memset(host, 0, u32Size);
  switch (u8Type) {
    case NAV_CARD_TRACK:
      if (u8Version == 3) {
        vDecodeTrack(pRecord, reinterpret_cast<TRACK*>(host));
      } else {
        // the old layouts stay old: the converted fields at their offsets
        std::unique_ptr<NAV_OLD_TRACK> old(new NAV_OLD_TRACK());
        NAV_OLD_TRACK& t = *old;
        const U32 nDeltas = u8Version <= 1 ? NAV_TRACK_V1_DELTAS : NAV_TRACK_V2_DELTAS;
        vDecodeOldTrack(pRecord, nDeltas, &t);
        U8* q = host;
        std::memcpy(q, &t.u16Count, 2);
        std::memcpy(q + 2, &t.u16FirstDelta, 2);
        std::memcpy(q + 4, &t.u32DateTime, 4);
        std::memcpy(q + 8, &t.ptFirst, 8);
        std::memcpy(q + 16, &t.ptLast, 8);
        std::memcpy(q + 24, t.aDelta, 4 * nDeltas);
        std::memcpy(q + 24 + 4 * nDeltas, t.sName, TRACK_NAME_SIZE);
      }
      break;
    case NAV_CARD_WAYPOINT:
      vDecodeSlot(pRecord, reinterpret_cast<WAYPOINT*>(host));
      break;
    case NAV_CARD_ROUTE:
      if (u8Version == 3) {
        vDecodeRoute(pRecord, reinterpret_cast<ROUTE*>(host));
      } else {
        ROUTE_V1 r;
        vDecodeRouteV1(pRecord, &r);
        U8* q = host;
        std::memcpy(q, &r, 8);
        std::memcpy(q + 8, r.anWaypoint, sizeof r.anWaypoint);
        std::memcpy(q + 48, r.sName, ROUTE_NAME_SIZE);
      }
      break;
    case NAV_CARD_TREKLA:
      vDecodeTrekla(pRecord, reinterpret_cast<TREKLA*>(host));
      break;
    default:
      break;
  }
  std::memcpy(pRecord, host, u32Size);
}

// ---- Old records -------------------------------------------------------------------------------

void T_NAV_DATA_vConvertOldTrack(const NAV_OLD_TRACK* pOld, U32 u32Deltas, TRACK* pNew) {
  std::memset(pNew, 0, sizeof *pNew);
  TRACK_HEADER& h = pNew->sHeader;
  h.ptFirst = pOld->ptFirst;
  h.ptLast = pOld->ptLast;
  h.u32DateTime = pOld->u32DateTime;
  h.u16Count = pOld->u16Count;
  std::memcpy(h.sName, pOld->sName, TRACK_NAME_SIZE);
  vTerminate(h.sName);
  h.u16FirstDelta = 0;
  h.ptLowerLeft = h.ptUpperRight = pOld->ptFirst;
  S64 x = pOld->ptFirst.x, y = pOld->ptFirst.y;
  if (u32Deltas == 0 || u32Deltas > NAV_TRACK_V2_DELTAS) return;
  const U32 n = pOld->u16Count < u32Deltas ? pOld->u16Count : u32Deltas;
  U32 j = pOld->u16FirstDelta % u32Deltas;
  for (U32 i = 0; i < n; i++) {
    const S16 dx = pOld->aDelta[j][0], dy = pOld->aDelta[j][1];
    if (++j >= u32Deltas) j = 0;
    pNew->aDelta[i] = {dx, dy, 0};
    x += dx;
    y += dy;
    if (x > 20038300) x -= 40076600;
    if (x < -20038300) x += 40076600;
    if (y > 15433198) y = 15433198;
    if (y < -15433198) y = -15433198;
    if (x < h.ptLowerLeft.x) h.ptLowerLeft.x = (S32)x;
    if (y < h.ptLowerLeft.y) h.ptLowerLeft.y = (S32)y;
    if (x > h.ptUpperRight.x) h.ptUpperRight.x = (S32)x;
    if (y > h.ptUpperRight.y) h.ptUpperRight.y = (S32)y;
  }
}

int T_NAV_DATA_nConvertRecord(NAV_DATA_STRUCTURE_HEADER* pDestHeader, void* pDest, const U8* pSource) {
  NAV_DATA_STRUCTURE_HEADER src;
  std::memcpy(&src, pSource, sizeof src);
  const U8* p = pSource + NAV_CARD_HEADER_SIZE;
  int nVersion = 0;
  U16 u16Size = 0;
  switch (src.u8Type) {
    case NAV_CARD_WAYPOINT:
      std::memcpy(pDest, p, WAYPOINT_RECORD_SIZE);
      nVersion = 3;
      u16Size = NAV_CARD_WAYPOINT_SIZE;
      break;
    case NAV_CARD_ROUTE:
      if (src.u8Version > 2) {
        std::memcpy(pDest, p, ROUTE_RECORD_SIZE);
      } else {
        U8* q = static_cast<U8*>(pDest);
        U32 wDest, wSrc;
        std::memcpy(&wDest, q, 4);
        std::memcpy(&wSrc, p, 4);
        wDest = (wDest & 0xC0000000u) | (wSrc & 0x3FFFFFFFu);
        std::memcpy(q, &wDest, 4);
        std::memcpy(q + 4, p + 4, 4);
        std::memcpy(q + 8, p + 48, ROUTE_NAME_SIZE);
        std::memcpy(q + 28, p + 8, 2 * NAV_ROUTE_V1_POINTS);
        std::memset(q + 68, 0, ROUTE_RECORD_SIZE - 68);
      }
      nVersion = 3;
      u16Size = NAV_CARD_ROUTE_SIZE;
      break;
    case NAV_CARD_TRACK:
      if (src.u8Version >= 3) {
        std::memcpy(pDest, p, TRACK_RECORD_SIZE);
      } else {
        const U32 nDeltas = src.u8Version <= 1 ? NAV_TRACK_V1_DELTAS : NAV_TRACK_V2_DELTAS;
        std::unique_ptr<NAV_OLD_TRACK> old(new NAV_OLD_TRACK());
        std::memcpy(&old->u16Count, p, 2);
        std::memcpy(&old->u16FirstDelta, p + 2, 2);
        std::memcpy(&old->u32DateTime, p + 4, 4);
        std::memcpy(&old->ptFirst, p + 8, 8);
        std::memcpy(&old->ptLast, p + 16, 8);
        std::memcpy(old->aDelta, p + 24, 4 * nDeltas);
        std::memcpy(old->sName, p + 24 + 4 * nDeltas, TRACK_NAME_SIZE);
        T_NAV_DATA_vConvertOldTrack(old.get(), nDeltas, static_cast<TRACK*>(pDest));
      }
      nVersion = 3;
      break;
    default:
      break;
  }
  if (pDestHeader != nullptr) {
    pDestHeader->u8Type = src.u8Type;
    pDestHeader->u16Index = src.u16Index;
    pDestHeader->u8Version = (U8)nVersion;
    pDestHeader->u16Size = u16Size;
    pDestHeader->u16Reserved = src.u16Reserved;
  }
  return nVersion;
}

// ---- Checks ----------------------------------------------------------------------------------

BOOLEAN T_NAV_DATA_bCardRecordValid(U8 u8Type, U16 u16Index, const void* pRecord) {
  switch (u8Type) {
    case NAV_CARD_TRACK: {
      const TRACK_HEADER* h = static_cast<const TRACK_HEADER*>(pRecord);
      if (u16Index >= MAX_TRACKS) break;
      return bTrackRingValid(h->u16Count, h->u16FirstDelta, MAX_TRACK_DELTAS, u16Index) ? TRUE : FALSE;
    }
    case NAV_CARD_WAYPOINT:
      if (u16Index >= MAX_WAYPOINTS) break;
      return TRUE;
    case NAV_CARD_ROUTE: {
      const ROUTE* r = static_cast<const ROUTE*>(pRecord);
      if (u16Index >= MAX_ROUTES) break;
      if (r->nCount > (U32)MAX_ROUTE_POINTS) {
        log_me("NAVCARD: route %u refused: %u points", (unsigned)u16Index, (unsigned)r->nCount);
        return FALSE;
      }
      return TRUE;
    }
    case NAV_CARD_TREKLA:
      if (u16Index >= MAX_TREKLAS) break;
      return T_NAV_bTreklaRecordValid(static_cast<const TREKLA*>(pRecord), "card");
    default:
      log_me("NAVCARD: record of type %u refused", (unsigned)u8Type);
      return FALSE;
  }
  log_me("NAVCARD: record of type %u at index %u refused: index out of range", (unsigned)u8Type, (unsigned)u16Index);
  return FALSE;
}

// ---- Reading one record ---------------------------------------------------------------------

namespace {

// The record after pHeader into pDest (u32DestSize bytes), or into a heap
// copy when pDest is null; pData may already lie in the work buffer after
// its header (the file reader reads it there).
void* pvParseInto(U8* pHeader, const U8* pData, U32 nAvail, U32 u32FileSize, U32* pnUsed, BOOLEAN* pbSkip,
                  void* pDest, U32 u32DestSize) {
  if (pnUsed != nullptr) *pnUsed = 0;
  if (pbSkip != nullptr) *pbSkip = FALSE;
  NAV_DATA_STRUCTURE_HEADER h;
  T_NAV_DATA_vDecodeCardHeader(pHeader, &h);
  S64 n;
  if (h.u16Size == 0) {
    n = (S64)u32FileSize - (S64)NAV_CARD_HEADER_SIZE;
  } else {
    n = (S64)h.u16Size - (S64)NAV_CARD_HEADER_SIZE;
  }
  if (n < 0) {
    log_me("NAVCARD: record header of size %u refused", (unsigned)h.u16Size);
    return nullptr;
  }
  // what the stream takes: the kind, its version and its exact length
  U32 u32Need = 0;
  if (h.u8Type == NAV_CARD_TRACK && h.u8Version == 3 && h.u16Size == 0 && n == TRACK_RECORD_SIZE) u32Need = (U32)n;
  if (h.u8Type == NAV_CARD_TRACK && h.u8Version == 2 && n == NAV_TRACK_V2_SIZE) u32Need = (U32)n;
  if (h.u8Type == NAV_CARD_TRACK && h.u8Version <= 1 && n == NAV_TRACK_V1_SIZE) u32Need = (U32)n;
  if (h.u8Type == NAV_CARD_WAYPOINT && n == WAYPOINT_RECORD_SIZE) u32Need = (U32)n;  // the version is judged by status
  if (h.u8Type == NAV_CARD_ROUTE && h.u8Version == 3 && n == ROUTE_RECORD_SIZE) u32Need = (U32)n;
  if (h.u8Type == NAV_CARD_ROUTE && h.u8Version <= 2 && n == NAV_ROUTE_V1_SIZE) u32Need = (U32)n;
  if (h.u8Type == NAV_CARD_TREKLA && n == NAV_TREKLA_RECORD_SIZE) u32Need = (U32)n;
  if (u32Need == 0) {
    // its length is known when the header gives one: the reader may step over it
    if (pbSkip != nullptr) *pbSkip = h.u16Size != 0 ? TRUE : FALSE;
    if (pnUsed != nullptr) *pnUsed = h.u16Size != 0 ? (U32)n : 0;
    log_me("NAVCARD: record of type %u version %u, %lld bytes, not read", (unsigned)h.u8Type, (unsigned)h.u8Version,
           (long long)n);
    return nullptr;
  }
  if (nAvail < u32Need) {
    log_me("NAVCARD: record of type %u cut short (%u of %u bytes)", (unsigned)h.u8Type, (unsigned)nAvail,
           (unsigned)u32Need);
    if (pnUsed != nullptr) *pnUsed = nAvail;
    return nullptr;
  }
  if (pnUsed != nullptr) *pnUsed = u32Need;
  if (pbSkip != nullptr) *pbSkip = TRUE;  // a refused record of a known length is stepped over
  const U8 u8Status = pData[0] & 0x3F;
  if (h.u8Type == NAV_CARD_WAYPOINT && h.u8Version > 3 && u8Status != WPT_STATUS_GROUP_HEADER &&
      u8Status != WPT_STATUS_GROUP_BODY) {
    log_me("NAVCARD: waypoint of version %u not read", (unsigned)h.u8Version);
    return nullptr;
  }
  if (h.u8Type == NAV_CARD_TRACK && h.u8Version == 3) {
    // a current track is decoded straight into the result: it is 128 KB,
    // and every further pass over it costs as much as reading it
    if (pDest != nullptr && u32DestSize < TRACK_RECORD_SIZE) {
      log_me("NAVCARD: a track needs %u bytes, %u given", (unsigned)TRACK_RECORD_SIZE, (unsigned)u32DestSize);
      return nullptr;
    }
    TRACK* pTrack = pDest != nullptr ? static_cast<TRACK*>(pDest) : static_cast<TRACK*>(H_MEMORY_pvMalloc(TRACK_RECORD_SIZE));
    if (pTrack == nullptr) return nullptr;
    vDecodeTrack(pData, pTrack);
    vTerminate(pTrack->sHeader.sName);
    if (!T_NAV_DATA_bCardRecordValid(h.u8Type, h.u16Index, pTrack)) {
      if (pTrack != pDest) H_MEMORY_vFree(pTrack);
      return nullptr;
    }
    if (pbSkip != nullptr) *pbSkip = FALSE;
    std::memcpy(pHeader, &h, sizeof h);
    return pTrack;
  }
  // host order in the work buffer, then the current version in the result
  // a record the file reader left in the work buffer is whole there
  // (nAvail >= u32Need): the buffer need not grow under it
  U8* work = t_buffers.work.p.get();
  if (work == nullptr || pData != work + NAV_CARD_HEADER_SIZE) {
    work = pWorkBuffer(NAV_CARD_HEADER_SIZE + u32Need);
    std::memcpy(work + NAV_CARD_HEADER_SIZE, pData, u32Need);
  }
  NAV_DATA_STRUCTURE_HEADER hostHeader;
  std::memcpy(&hostHeader, pHeader, sizeof hostHeader);
  T_NAV_DATA_vBigEndianToHost(&hostHeader, work + NAV_CARD_HEADER_SIZE);
  if (hostHeader.u8Type == 0) return nullptr;
  if (h.u8Type == NAV_CARD_TRACK && h.u8Version < 3) {
    U16 u16Count, u16First;
    std::memcpy(&u16Count, work + NAV_CARD_HEADER_SIZE, 2);
    std::memcpy(&u16First, work + NAV_CARD_HEADER_SIZE + 2, 2);
    if (!bTrackRingValid(u16Count, u16First, h.u8Version <= 1 ? NAV_TRACK_V1_DELTAS : NAV_TRACK_V2_DELTAS,
                         h.u16Index))
      return nullptr;
  }
  if (h.u8Type == NAV_CARD_ROUTE && h.u8Version < 3) {
    U32 w;
    std::memcpy(&w, work + NAV_CARD_HEADER_SIZE, 4);
    if ((w & 0x3FFFFFFF) > NAV_ROUTE_V1_POINTS) {
      log_me("NAVCARD: old route %u refused: %u points", (unsigned)h.u16Index, (unsigned)(w & 0x3FFFFFFF));
      return nullptr;
    }
  }
  std::memcpy(work, &hostHeader, sizeof hostHeader);
  U32 u32Out = 0;
  switch (h.u8Type) {
    case NAV_CARD_TRACK: u32Out = TRACK_RECORD_SIZE; break;
    case NAV_CARD_WAYPOINT: u32Out = WAYPOINT_RECORD_SIZE; break;
    case NAV_CARD_ROUTE: u32Out = ROUTE_RECORD_SIZE; break;
    default: u32Out = NAV_TREKLA_RECORD_SIZE; break;
  }
  if (pDest != nullptr && u32DestSize < u32Out) {
    log_me("NAVCARD: record of type %u needs %u bytes, %u given", (unsigned)h.u8Type, (unsigned)u32Out,
           (unsigned)u32DestSize);
    return nullptr;
  }
  U8* pOut = pDest != nullptr ? static_cast<U8*>(pDest) : static_cast<U8*>(H_MEMORY_pvMalloc(u32Out));
  if (pOut == nullptr) return nullptr;
  std::memset(pOut, 0, u32Out);
  NAV_DATA_STRUCTURE_HEADER outHeader = hostHeader;
  if (h.u8Type == NAV_CARD_TREKLA) {
    std::memcpy(pOut, work + NAV_CARD_HEADER_SIZE, u32Out);
    outHeader.u8Version = 1;
    outHeader.u16Size = NAV_CARD_TREKLA_SIZE;
  } else {
    T_NAV_DATA_nConvertRecord(&outHeader, pOut, work);
  }
  // names end inside their fields; counts and indexes within their tables
  switch (h.u8Type) {
    case NAV_CARD_TRACK: vTerminate(reinterpret_cast<TRACK*>(pOut)->sHeader.sName); break;
    case NAV_CARD_ROUTE: vTerminate(reinterpret_cast<ROUTE*>(pOut)->sName); break;
    case NAV_CARD_TREKLA: vTerminate(reinterpret_cast<TREKLA*>(pOut)->tHeader.sName); break;
    default: {
      WAYPOINT* w = reinterpret_cast<WAYPOINT*>(pOut);
      if (w->u8Status != WPT_STATUS_GROUP_BODY) vTerminate(w->sName);
      if (h.u8Version == 2 && w->u8Status != WPT_STATUS_FREE && w->u8Status != WPT_STATUS_GROUP_HEADER &&
          w->u8Status != WPT_STATUS_GROUP_BODY && w->u8Icon == BAD_ICE_HOLE_ICON && w->sName[0] == 'P' &&
          w->sName[1] == 'N')
        w->u8Icon = GLIDRA_PINHOLD_ICON;
      break;
    }
  }
  if (!T_NAV_DATA_bCardRecordValid(h.u8Type, h.u16Index, pOut)) {
    if (pOut != pDest) H_MEMORY_vFree(pOut);
    return nullptr;
  }
  if (pbSkip != nullptr) *pbSkip = FALSE;
  std::memcpy(pHeader, &outHeader, sizeof outHeader);
  return pOut;
}

// A current track read straight into its destination: its ring is most of
// its 128 KB, and it is turned to host order where it lands, with no copy
// between.
void* pvReadTrackInto(FILE* pFile, U8* pHeader, const NAV_DATA_STRUCTURE_HEADER& h, BOOLEAN* pbSkip, TRACK* pt) {
  U8 head[TRACK_HEADER_RECORD_SIZE];
  U8 tail[TRACK_RECORD_SIZE - TRACK_HEADER_RECORD_SIZE - sizeof pt->aDelta];
  static_assert(sizeof tail == 2);
  U32 nGot = (U32)fread(head, 1, sizeof head, pFile);
  if (nGot == sizeof head) nGot += (U32)fread(pt->aDelta, 1, sizeof pt->aDelta, pFile);
  if (nGot == sizeof head + sizeof pt->aDelta) nGot += (U32)fread(tail, 1, sizeof tail, pFile);
  if (nGot < TRACK_RECORD_SIZE) {
    log_me("NAVCARD: record of type %u cut short (%u of %u bytes)", (unsigned)h.u8Type, (unsigned)nGot,
           (unsigned)TRACK_RECORD_SIZE);
    return nullptr;
  }
  if (pbSkip != nullptr) *pbSkip = TRUE;  // a refused record of a known length is stepped over
  vDecodeTrackHeader(head, &pt->sHeader);
  vRingToHost(pt);
  pt->u16Reserved = u16LE(tail);
  vTerminate(pt->sHeader.sName);
  if (!T_NAV_DATA_bCardRecordValid(h.u8Type, h.u16Index, pt)) return nullptr;
  if (pbSkip != nullptr) *pbSkip = FALSE;
  std::memcpy(pHeader, &h, sizeof h);
  return pt;
}

void* pvRead(FILE* pFile, U8* pHeader, U32 u32FileSize, BOOLEAN* pbSkip, void* pDest, U32 u32DestSize) {
  if (pbSkip != nullptr) *pbSkip = FALSE;
  if (pFile == nullptr || pHeader == nullptr) return nullptr;
  NAV_DATA_STRUCTURE_HEADER h;
  T_NAV_DATA_vDecodeCardHeader(pHeader, &h);
  U32 n = h.u16Size == 0 ? (u32FileSize > NAV_CARD_HEADER_SIZE ? u32FileSize - NAV_CARD_HEADER_SIZE : 0)
                         : (h.u16Size > NAV_CARD_HEADER_SIZE ? h.u16Size - NAV_CARD_HEADER_SIZE : 0);
  // nothing the stream takes is longer than a track: a longer record is not read
  if (n > TRACK_RECORD_SIZE) n = 0;
  if (h.u8Type == NAV_CARD_TRACK && h.u8Version == 3 && h.u16Size == 0 && n == TRACK_RECORD_SIZE &&
      pDest != nullptr && u32DestSize >= TRACK_RECORD_SIZE)
    return pvReadTrackInto(pFile, pHeader, h, pbSkip, static_cast<TRACK*>(pDest));
  U8* const body = pWorkBuffer(NAV_CARD_HEADER_SIZE + n) + NAV_CARD_HEADER_SIZE;
  const U32 nGot = n == 0 ? 0 : (U32)fread(body, 1, n, pFile);
  U32 nUsed = 0;
  void* pv = pvParseInto(pHeader, body, nGot, u32FileSize, &nUsed, pbSkip, pDest, u32DestSize);
  if (pv == nullptr && pbSkip != nullptr && *pbSkip && nGot < n) *pbSkip = FALSE;  // cut by the file's end
  if (pv == nullptr && pbSkip != nullptr && *pbSkip && n == 0 && h.u16Size > NAV_CARD_HEADER_SIZE) {
    // too long to hold: step over it in the file
    if (fseek(pFile, (long)(h.u16Size - NAV_CARD_HEADER_SIZE), SEEK_CUR) != 0) *pbSkip = FALSE;
  }
  return pv;
}

}  // namespace

void* T_NAV_DATA_pvParseItem(U8* pHeader, const U8* pData, U32 nAvail, U32 u32FileSize, U32* pnUsed,
                             BOOLEAN* pbSkip) {
  return pvParseInto(pHeader, pData, nAvail, u32FileSize, pnUsed, pbSkip, nullptr, 0);
}

void* T_NAV_DATA_pvReadItem(FILE* pFile, U8* pHeader, U32 u32FileSize, BOOLEAN* pbSkip) {
  return pvRead(pFile, pHeader, u32FileSize, pbSkip, nullptr, 0);
}

BOOLEAN T_NAV_DATA_bReadItemInto(FILE* pFile, U8* pHeader, U32 u32FileSize, BOOLEAN* pbSkip, void* pDest,
                                 U32 u32DestSize) {
  if (pDest == nullptr) return FALSE;
  return pvRead(pFile, pHeader, u32FileSize, pbSkip, pDest, u32DestSize) != nullptr ? TRUE : FALSE;
}

void T_NAV_DATA_vFreeReadBuffers(void) { t_buffers = ReadBuffers{}; }

// ---- The block generator ------------------------------------------------------------------

namespace {

FILL_BUFFER_STATE s_eFillBufferState = FBS_DONE;
int s_nFillIndex = 0;
U8* s_pu8FillBuffer = nullptr;
int s_nFillBufferPosition = 0;
int s_nFillBufferLength = 0;

enum class FillSource { UNIT, NO_GROUP, SPACE };

void vStartStream(FILL_BUFFER_STATE eState) {
  if (s_pu8FillBuffer != nullptr) H_MEMORY_vFree(s_pu8FillBuffer);
  s_pu8FillBuffer = static_cast<U8*>(H_MEMORY_pvMalloc(NAV_CARD_TRACK_SIZE));
  s_eFillBufferState = eState;
  s_nFillIndex = 0;
  s_nFillBufferPosition = s_nFillBufferLength = 0;
}

void vEndStream(void) {
  if (s_pu8FillBuffer != nullptr) H_MEMORY_vFree(s_pu8FillBuffer);
  s_pu8FillBuffer = nullptr;
  s_eFillBufferState = FBS_DONE;
  s_nFillBufferPosition = s_nFillBufferLength = 0;
}

void vPutRecord(U8 u8Type, U16 u16Size, int nIndex, const void* pRecord, U32 u32RecordSize) {
  NAV_DATA_STRUCTURE_HEADER h{u8Type, (U8)(u8Type == NAV_CARD_TREKLA ? 1 : 3), u16Size, (U16)nIndex, 0};
  T_NAV_DATA_vEncodeCardHeader(&h, s_pu8FillBuffer);
  T_NAV_DATA_vEncodeCardRecord(u8Type, pRecord, s_pu8FillBuffer + NAV_CARD_HEADER_SIZE);
  s_nFillBufferPosition = 0;
  s_nFillBufferLength = (int)(NAV_CARD_HEADER_SIZE + u32RecordSize);
}

// A track from its store file straight into the fill buffer: the card
// record is the store's record with the header and the used deltas turned
// big-endian (the rest stays as stored, as the encoder writes it), so the
// file is read into place and turned there, without decoding it into a
// TRACK and encoding it again. A missing or unreadable file gives the
// empty track, all zeros, as before.
void vPutStoredTrack(int nIndex) {
  static_assert(NAV_FILE_HEADER_SIZE == NAV_CARD_HEADER_SIZE, "the file header sits where the card header goes");
  U8* p = s_pu8FillBuffer + NAV_CARD_HEADER_SIZE;
  if (!T_NAV_NVRAM_bReadTrackImage(nIndex, s_pu8FillBuffer)) std::memset(p, 0, TRACK_RECORD_SIZE);
  auto swap16 = [](U8* q) { std::swap(q[0], q[1]); };
  auto swap32 = [](U8* q) {
    std::swap(q[0], q[3]);
    std::swap(q[1], q[2]);
  };
  const U16 u16Count = (U16)(p[0] | p[1] << 8);
  swap16(p);
  swap16(p + 2);
  for (U32 at = 4; at < 40; at += 4) swap32(p + at);
  const U32 n = u16Count < MAX_TRACK_DELTAS ? u16Count : MAX_TRACK_DELTAS;
  U8* q = p + TRACK_HEADER_RECORD_SIZE;
  for (U32 k = 0; k < 3 * n; k++, q += 2) swap16(q);
  NAV_DATA_STRUCTURE_HEADER h{NAV_CARD_TRACK, 3, 0, (U16)nIndex, 0};
  T_NAV_DATA_vEncodeCardHeader(&h, s_pu8FillBuffer);
  s_nFillBufferPosition = 0;
  s_nFillBufferLength = (int)(NAV_CARD_HEADER_SIZE + TRACK_RECORD_SIZE);
}

// The next record of the stream into the fill buffer; FALSE at its end.
bool bNextRecord(FillSource eSource, NAV_DATA_SPACE* pSpace) {
  for (;;) {
    switch (s_eFillBufferState) {
      case FBS_TRACKS:
        while (s_nFillIndex < MAX_TRACKS) {
          const int i = s_nFillIndex++;
          if (s_TrackHeader[i].u16Count == 0) continue;
          vPutStoredTrack(i);
          return true;
        }
        s_eFillBufferState = FBS_WAYPOINTS;
        s_nFillIndex = 0;
        break;
      case FBS_WAYPOINTS: {
        WAYPOINT* pTable = eSource == FillSource::SPACE ? (pSpace != nullptr ? pSpace->pWaypoint : nullptr) : s_Waypoint[0];
        const int nCount = eSource == FillSource::SPACE ? (pSpace != nullptr && pSpace->u16WaypointCount < MAX_WAYPOINTS
                                                              ? pSpace->u16WaypointCount
                                                              : MAX_WAYPOINTS)
                                                        : MAX_WAYPOINTS;
        while (pTable != nullptr && s_nFillIndex < nCount) {
          const int i = s_nFillIndex++;
          WAYPOINT w = pTable[i];
          const U8 s = w.u8Status;
          const bool bGroup = s == WPT_STATUS_GROUP_HEADER || s == WPT_STATUS_GROUP_BODY;
          if (s != WPT_STATUS_SAVED && s != WPT_STATUS_MOB && !(bGroup && eSource != FillSource::NO_GROUP)) continue;
          if (eSource == FillSource::NO_GROUP) {
            if (w.u8Icon > 30) w.u8Icon = 0;
            w.bHide = 0;
          }
          vPutRecord(NAV_CARD_WAYPOINT, (U16)NAV_CARD_WAYPOINT_SIZE, i, &w, WAYPOINT_RECORD_SIZE);
          return true;
        }
        s_eFillBufferState = FBS_ROUTES;
        s_nFillIndex = 0;
        break;
      }
      case FBS_ROUTES: {
        ROUTE* pTable = eSource == FillSource::SPACE ? (pSpace != nullptr ? pSpace->pRoute : nullptr) : s_Route;
        const int nCount = eSource == FillSource::SPACE && pSpace != nullptr && pSpace->u16RouteCount < MAX_ROUTES
                               ? pSpace->u16RouteCount
                               : MAX_ROUTES;
        while (pTable != nullptr && s_nFillIndex < nCount) {
          const int i = s_nFillIndex++;
          if (pTable[i].nCount == 0 && pTable[i].u32DateTime == 0) continue;
          vPutRecord(NAV_CARD_ROUTE, (U16)NAV_CARD_ROUTE_SIZE, i, &pTable[i], ROUTE_RECORD_SIZE);
          return true;
        }
        s_eFillBufferState = FBS_DONE;
        break;
      }
      default:
        s_eFillBufferState = FBS_DONE;
        return false;
    }
  }
}

U32 u32Fill(FillSource eSource, NAV_DATA_SPACE* pSpace, U8* pBlock) {
  if (pBlock == nullptr) return 0;
  // One block at a time under the lock: a PC link sends a block in tens of
  // milliseconds and a whole download in minutes, which no hold may span.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U32 nPlaced = 0;
  if (s_pu8FillBuffer != nullptr) {
    while (nPlaced < NAV_CARD_BLOCK_SIZE) {
      if (s_nFillBufferPosition >= s_nFillBufferLength && !bNextRecord(eSource, pSpace)) break;
      U32 n = (U32)(s_nFillBufferLength - s_nFillBufferPosition);
      if (n > NAV_CARD_BLOCK_SIZE - nPlaced) n = NAV_CARD_BLOCK_SIZE - nPlaced;
      std::memcpy(pBlock + nPlaced, s_pu8FillBuffer + s_nFillBufferPosition, n);
      s_nFillBufferPosition += (int)n;
      nPlaced += n;
    }
  }
  if (nPlaced == 0) vEndStream();
  return nPlaced;
}

}  // namespace

void T_NAV_DATA_vFillBufferInit(void) { vStartStream(FBS_TRACKS); }

void T_NAV_DATA_vFillBufferInitAtWaypoints(void) { vStartStream(FBS_WAYPOINTS); }

void T_NAV_DATA_vFillBufferAbort(void) { vEndStream(); }

U32 T_NAV_DATA_u32FillBufferSegment(U8* pBlock, U32) { return u32Fill(FillSource::UNIT, nullptr, pBlock); }

U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pBlock) { return u32Fill(FillSource::NO_GROUP, nullptr, pBlock); }

U32 T_NAV_DATA_u32FillSelectedBufferSegment(NAV_DATA_SPACE* pSpace, U8* pBlock) {
  return u32Fill(FillSource::SPACE, pSpace, pBlock);
}
