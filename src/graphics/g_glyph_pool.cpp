// The TrueType glyph cache in a pool of its own.
//
// Records: a static table of glyph entries, found through an open-addressed
// index on (height, character) and chained from the most to the least
// recently used. Coverage: a static area split by a buddy allocator into
// blocks of 2^6 to 2^16 bytes; a free block keeps its list links in its own
// first bytes. When a glyph finds no entry or no block, the least recently
// used glyphs are dropped until it does (their blocks merge with their free
// buddies as they go).
#include "graphics/g_glyph_pool.h"

#include <cstring>

namespace {

// ---- Limits ---------------------------------------------------------------------

constexpr U32 MIN_ORDER = 6;   // 64-byte blocks
constexpr U32 MAX_ORDER = 16;  // 64 KiB blocks
constexpr U32 ORDERS = MAX_ORDER - MIN_ORDER + 1;
constexpr U32 CELLS = G_GLYPH_POOL_BYTES >> MIN_ORDER;  // smallest blocks of the area
constexpr U32 INDEX_SLOTS = 2 * G_GLYPH_POOL_MAX_GLYPHS;  // a power of two: at most half full
constexpr U32 NONE = 0xFFFFFFFFu;
constexpr U16 NO_ENTRY = 0xFFFF;

static_assert(G_GLYPH_POOL_BYTES % (1u << MAX_ORDER) == 0);
static_assert(G_GLYPH_POOL_MAX_GLYPH_BYTES == 1u << MAX_ORDER);
static_assert((INDEX_SLOTS & (INDEX_SLOTS - 1)) == 0);
static_assert(G_GLYPH_POOL_MAX_GLYPHS < NO_ENTRY);

// ---- State ----------------------------------------------------------------------

struct ENTRY {
  G_GLYPH glyph;
  U32 u32Offset;  // the block in the area, NONE for an empty glyph
  U8 u8Order;     // the block's order
  U16 u16Newer;   // links of the use order (NO_ENTRY at the ends)
  U16 u16Older;
};

alignas(16) U8 s_au8Area[G_GLYPH_POOL_BYTES];
// Per smallest block: FREE_FLAG | order where a free block begins, else 0.
U8 s_au8Cell[CELLS];
constexpr U8 FREE_FLAG = 0x80;
U32 s_au32FreeHead[ORDERS];

ENTRY s_aEntries[G_GLYPH_POOL_MAX_GLYPHS];
U16 s_au16FreeEntries[G_GLYPH_POOL_MAX_GLYPHS];  // a stack of unused entries
U32 s_u32FreeEntries = 0;
U16 s_au16Index[INDEX_SLOTS];  // entry number + 1; 0 an empty slot
U16 s_u16Newest = NO_ENTRY, s_u16Oldest = NO_ENTRY;
U32 s_u32Count = 0;
U32 s_u32BytesInUse = 0;
U32 s_u32Evicted = 0;
bool s_bReady = false;

// ---- Blocks ----------------------------------------------------------------------

// The links of a free block, kept in its first 8 bytes.
struct LINKS {
  U32 next;
  U32 prev;
};

LINKS links(U32 off) {
  LINKS l;
  std::memcpy(&l, s_au8Area + off, sizeof l);
  return l;
}
void vSetLinks(U32 off, const LINKS& l) { std::memcpy(s_au8Area + off, &l, sizeof l); }

void vPushFree(U32 off, U32 order) {
  U32& head = s_au32FreeHead[order - MIN_ORDER];
  vSetLinks(off, {head, NONE});
  if (head != NONE) {
    LINKS h = links(head);
    h.prev = off;
    vSetLinks(head, h);
  }
  head = off;
  s_au8Cell[off >> MIN_ORDER] = (U8)(FREE_FLAG | order);
}

void vUnlinkFree(U32 off, U32 order) {
  const LINKS l = links(off);
  if (l.prev != NONE) {
    LINKS p = links(l.prev);
    p.next = l.next;
    vSetLinks(l.prev, p);
  } else {
    s_au32FreeHead[order - MIN_ORDER] = l.next;
  }
  if (l.next != NONE) {
    LINKS n = links(l.next);
    n.prev = l.prev;
    vSetLinks(l.next, n);
  }
  s_au8Cell[off >> MIN_ORDER] = 0;
}

// A block of the order, split from a larger one when needed; NONE when
// there is none.
U32 u32AllocBlock(U32 order) {
  U32 k = order;
  while (k <= MAX_ORDER && s_au32FreeHead[k - MIN_ORDER] == NONE) k++;
  if (k > MAX_ORDER) return NONE;
  const U32 off = s_au32FreeHead[k - MIN_ORDER];
  vUnlinkFree(off, k);
  while (k > order) {
    k--;
    vPushFree(off + (1u << k), k);
  }
  return off;
}

void vFreeBlock(U32 off, U32 order) {
  while (order < MAX_ORDER) {
    const U32 buddy = off ^ (1u << order);
    if (s_au8Cell[buddy >> MIN_ORDER] != (U8)(FREE_FLAG | order)) break;
    vUnlinkFree(buddy, order);
    if (buddy < off) off = buddy;
    order++;
  }
  vPushFree(off, order);
}

U32 u32OrderOf(U32 u32Bytes) {
  U32 order = MIN_ORDER;
  while ((1u << order) < u32Bytes) order++;
  return order;
}

// ---- Index ------------------------------------------------------------------------

U32 u32Key(BYTE ch, U32 u32Height) { return (u32Height << 8) | ch; }

U32 u32Home(U32 key) { return (key * 2654435761u) >> 19 & (INDEX_SLOTS - 1); }

// The slot of the key, or of the empty slot where it would go.
U32 u32Slot(U32 key) {
  U32 slot = u32Home(key);
  while (s_au16Index[slot] != 0) {
    const G_GLYPH& g = s_aEntries[s_au16Index[slot] - 1].glyph;
    if (u32Key(g.ch, g.u32Height) == key) break;
    slot = (slot + 1) & (INDEX_SLOTS - 1);
  }
  return slot;
}

// Empties a slot and moves later entries of its probe run back, so that
// every entry stays reachable from its home slot.
void vIndexRemove(U32 slot) {
  s_au16Index[slot] = 0;
  for (U32 next = (slot + 1) & (INDEX_SLOTS - 1); s_au16Index[next] != 0; next = (next + 1) & (INDEX_SLOTS - 1)) {
    const G_GLYPH& g = s_aEntries[s_au16Index[next] - 1].glyph;
    const U32 home = u32Home(u32Key(g.ch, g.u32Height));
    // The entry may fill the hole when its home does not lie cyclically in
    // (slot, next].
    const bool bStays = slot <= next ? (home > slot && home <= next) : (home > slot || home <= next);
    if (bStays) continue;
    s_au16Index[slot] = s_au16Index[next];
    s_au16Index[next] = 0;
    slot = next;
  }
}

// ---- Use order ----------------------------------------------------------------------

void vUnlinkUse(U16 e) {
  ENTRY& x = s_aEntries[e];
  if (x.u16Newer != NO_ENTRY) s_aEntries[x.u16Newer].u16Older = x.u16Older;
  else s_u16Newest = x.u16Older;
  if (x.u16Older != NO_ENTRY) s_aEntries[x.u16Older].u16Newer = x.u16Newer;
  else s_u16Oldest = x.u16Newer;
}

void vLinkNewest(U16 e) {
  ENTRY& x = s_aEntries[e];
  x.u16Newer = NO_ENTRY;
  x.u16Older = s_u16Newest;
  if (s_u16Newest != NO_ENTRY) s_aEntries[s_u16Newest].u16Newer = e;
  s_u16Newest = e;
  if (s_u16Oldest == NO_ENTRY) s_u16Oldest = e;
}

// ---- Entries ----------------------------------------------------------------------

void vSetUp() {
  for (U32& h : s_au32FreeHead) h = NONE;
  std::memset(s_au8Cell, 0, sizeof s_au8Cell);
  for (U32 off = 0; off < G_GLYPH_POOL_BYTES; off += 1u << MAX_ORDER) vPushFree(off, MAX_ORDER);
  std::memset(s_au16Index, 0, sizeof s_au16Index);
  for (U32 k = 0; k < G_GLYPH_POOL_MAX_GLYPHS; k++)
    s_au16FreeEntries[k] = (U16)(G_GLYPH_POOL_MAX_GLYPHS - 1 - k);
  s_u32FreeEntries = G_GLYPH_POOL_MAX_GLYPHS;
  s_u16Newest = s_u16Oldest = NO_ENTRY;
  s_u32Count = 0;
  s_u32BytesInUse = 0;
  s_bReady = true;
}

void vReady() {
  if (!s_bReady) vSetUp();
}

// Drops an entry: its index slot, its place in the use order, its block.
void vDrop(U16 e) {
  ENTRY& x = s_aEntries[e];
  vIndexRemove(u32Slot(u32Key(x.glyph.ch, x.glyph.u32Height)));
  vUnlinkUse(e);
  if (x.u32Offset != NONE) {
    vFreeBlock(x.u32Offset, x.u8Order);
    s_u32BytesInUse -= 1u << x.u8Order;
  }
  s_au16FreeEntries[s_u32FreeEntries++] = e;
  s_u32Count--;
}

}  // namespace

void G_GLYPH_POOL_vClear(void) {
  vReady();
  while (s_u16Oldest != NO_ENTRY) vDrop(s_u16Oldest);
}

const G_GLYPH* G_GLYPH_POOL_pFind(BYTE ch, U32 u32Height) {
  vReady();
  const U32 slot = u32Slot(u32Key(ch, u32Height));
  if (s_au16Index[slot] == 0) return nullptr;
  const U16 e = (U16)(s_au16Index[slot] - 1);
  if (e != s_u16Newest) {
    vUnlinkUse(e);
    vLinkNewest(e);
  }
  return &s_aEntries[e].glyph;
}

const G_GLYPH* G_GLYPH_POOL_pAdd(BYTE ch, U32 u32Height, int top, int rows, int width, int pitch,
                                 const U8* pu8Coverage) {
  vReady();
  if (rows < 0 || width < 0 || pitch < width) return nullptr;
  const U64 u64Bytes = (U64)rows * (U64)pitch;
  if (u64Bytes > G_GLYPH_POOL_MAX_GLYPH_BYTES || (u64Bytes > 0 && pu8Coverage == nullptr)) return nullptr;
  const U32 u32Bytes = (U32)u64Bytes;
  // A glyph of the same key is replaced.
  {
    const U32 slot = u32Slot(u32Key(ch, u32Height));
    if (s_au16Index[slot] != 0) vDrop((U16)(s_au16Index[slot] - 1));
  }
  const U32 order = u32OrderOf(u32Bytes);
  U32 off = NONE;
  for (;;) {
    if (u32Bytes > 0 && off == NONE) off = u32AllocBlock(order);
    if ((u32Bytes == 0 || off != NONE) && s_u32FreeEntries > 0) break;
    if (s_u16Oldest == NO_ENTRY) {  // cannot happen: an empty pool holds any glyph kept
      if (off != NONE) vFreeBlock(off, order);
      return nullptr;
    }
    vDrop(s_u16Oldest);
    s_u32Evicted++;
  }
  const U16 e = s_au16FreeEntries[--s_u32FreeEntries];
  ENTRY& x = s_aEntries[e];
  x.u32Offset = u32Bytes > 0 ? off : NONE;
  x.u8Order = (U8)order;
  if (u32Bytes > 0) {
    std::memcpy(s_au8Area + off, pu8Coverage, u32Bytes);
    s_u32BytesInUse += 1u << order;
  }
  x.glyph = G_GLYPH{ch, u32Height, top, rows, width, pitch, u32Bytes > 0 ? s_au8Area + off : nullptr};
  s_au16Index[u32Slot(u32Key(ch, u32Height))] = (U16)(e + 1);
  vLinkNewest(e);
  s_u32Count++;
  return &x.glyph;
}

U32 G_GLYPH_POOL_u32Count(void) { return s_u32Count; }

U32 G_GLYPH_POOL_u32BytesInUse(void) { return s_u32BytesInUse; }

U32 G_GLYPH_POOL_u32Evicted(void) { return s_u32Evicted; }
