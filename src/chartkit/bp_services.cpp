// A site's service tree, the texts and icons of services, the item map
// and the service data of sites and common keys.
//
// The tree is built inside the caller's node array only: a path is linked
// when a free node remains after it, so the array never overflows and
// every link stays inside it; the upward walk through the groups ends at
// the first group already in the tree or when the nodes run out, so a
// group table that loops cannot hold it. Texts stop at their table's end
// and at the caller's length; data blocks are copied only inside their
// tables.
#include "chartkit/bp_services.h"

#include <string.h>

#include <algorithm>

#include "chartkit/bp_read.h"


namespace {

const INFOTABLE& ServiceTable(const BPTABLE* t, SINT type) { return type == 1 ? t->ItemTab : t->GroupTab; }

// An item's or group's record (6 bytes inside its table), 0 when none.
U32 u32ServiceRecord(const bp_read::Reader& r, const BPTABLE* t, SINT type, SINT code) {
  return r.Record(ServiceTable(t, type), code, 6);
}

// Pre-order search of the linked tree for a node: a node, its children,
// then its next sibling; at most nNodes nodes are visited.
SINT nFindNode(const PORTSERV* tree, SINT nNodes, SINT type, SINT code) {
  SINT stack[64];
  SINT depth = 0;
  if (tree[0].Children > 0 && tree[0].Children < nNodes) stack[depth++] = tree[0].Children;
  for (SINT visited = 0; depth > 0 && visited < nNodes; visited++) {
    const SINT i = stack[--depth];
    if (tree[i].ServType == type && tree[i].ServCode == code) return i;
    const SINT b = tree[i].Brothers, c = tree[i].Children;
    if (b > 0 && b < nNodes && depth < 64) stack[depth++] = b;
    if (c > 0 && c < nNodes && depth < 64) stack[depth++] = c;
  }
  return 0;
}

void vAppendPair(BUFFER* pOut, SINT type, SINT code) {
  pOut->Buffer[2 * pOut->Count] = type;
  pOut->Buffer[2 * pOut->Count + 1] = code;
  pOut->Count++;
}

// Appends (type, code) of node i and its siblings; ERR_BP_OUTPUT_FULL when
// more than the capacity exist.
ERRORCODE eListSiblings(const PORTSERV* tree, SINT i, SINT nNodes, BUFFER* pOut, SINT capacity) {
  pOut->Count = 0;
  capacity = std::clamp<SINT>(capacity, 0, BP_BUFFER_SIZE / 2);
  if (i <= 0) return ERR_BP_NO_SERVICES_IN_TREE;
  for (SINT steps = 0; i > 0 && i < nNodes && steps < nNodes; steps++) {
    if (pOut->Count >= capacity) return ERR_BP_OUTPUT_FULL;
    vAppendPair(pOut, tree[i].ServType, tree[i].ServCode);
    i = tree[i].Brothers;
  }
  return ERR_SUCCESS;
}

// The caller's tree has no size of its own: its links were made inside
// the array it was built in, whose size is bounded by the pairs a BUFFER
// can hold several times over.
constexpr SINT TREE_LINK_LIMIT = 4096;

// The data block of a site's service record: the item's table, the
// block's two leading fields, its length and the address of its bytes.
struct DataBlock {
  INFOTABLE tab;
  U32 format, first, second, length, bytes;
};

ERRORCODE eDataBlock(BPTABLE* t, const bp_read::Reader& r, SINT item, U32 offset, DataBlock* b) {
  const U32 id = bp_read::u32TableOfItem(r, t, item);
  if (id == 0) return ERR_BP_NOT_IN_TABLE;
  if (!bp_read::bDataTable(t, r, id, &b->tab)) return ERR_BP_TABLE_ABSENT;
  const U64 records = (U64)b->tab.nrecords * (U64)(b->tab.recordsize > 0 ? b->tab.recordsize : 0);
  if (offset < 12 || (U64)offset >= 12 + records) return ERR_BP_DATA_OFFSET;
  const U32 rec = r.At(b->tab, offset, 6);
  if (rec == 0) return ERR_BP_DATA_OFFSET;
  b->format = r.Word(rec);
  const U32 block = r.At(b->tab, r.Long(rec + 2), 8);
  if (block == 0) return ERR_BP_DATA_OFFSET;
  b->first = r.Word(block);
  b->second = r.Long(block + 2);
  b->length = r.Word(block + 6);
  if (!r.InTab(b->tab, (U64)block + 8, b->length)) return ERR_BP_DATA_OFFSET;
  b->bytes = block + 8;
  return ERR_SUCCESS;
}

// The data block of an item's entry at the offset, once the item map and
// the chart are there: ERR_SUCCESS, else the status to return (the
// presence's as it comes, a failed read's after the chart is asked again).
ERRORCODE eItemDataBlock(BPTABLE* t, SINT item, U32 offset, DataBlock* b) {
  if (t->ItemToTableTab.BeginOfTabAddr == 0) return ERR_BP_NO_ITEM_MAP;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const ERRORCODE e = eDataBlock(t, bp_read::Reader(t), item, offset, b);
  return e == ERR_SUCCESS ? e : bp_read::eFinish(t, e);
}

// A common data key's record: its length and the address of its bytes.
ERRORCODE eCommonKey(const bp_read::Reader& r, const BPTABLE* t, SINT key, U32* pLength, U32* pAt) {
  const INFOTABLE& tab = t->CommonDataTab;
  for (SINT n = 1; n <= tab.nrecords; n++) {
    const U32 rec = r.Record(tab, n, 8);
    if (rec == 0) break;
    if ((SINT)r.Word(rec) != key) continue;
    const U32 len = r.Word(rec + 2);
    const U32 at = r.At(tab, r.Long(rec + 4), len);
    if (at == 0 && len > 0) return ERR_BP_DATA_OFFSET;
    *pLength = len;
    *pAt = at;
    return ERR_SUCCESS;
  }
  return ERR_BP_NOT_IN_TABLE;
}

// A word of an item's (type 1) or a group's (any other type) record: the
// icon code at 0, the token at 2.
ERRORCODE eServiceWord(BPTABLE* t, SINT nType, SINT nCode, U32 at, SINT* pn) {
  const SINT type = nType == 1 ? 1 : 0;
  const INFOTABLE& tab = ServiceTable(t, type);
  if (tab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  if (nCode < 1 || nCode > tab.nrecords) return ERR_BP_CODE_RANGE;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  const U32 rec = u32ServiceRecord(r, t, type, nCode);
  if (rec == 0) return bp_read::eFinish(t, ERR_BP_CODE_RANGE);
  *pn = (SINT)r.Word(rec + at);
  return bp_read::eFinish(t, ERR_SUCCESS);
}

ERRORCODE eIconOfRecord(const bp_read::Reader& r, const BPTABLE* t, U32 rec, BP_ICON* pIcon) {
  const SINT bytes = t->IconDataTab.recordsize - 2;
  pIcon->IconId = (SINT)r.Word(rec);
  pIcon->Count = std::clamp<SINT>(bytes, 0, BP_ICON_BYTES);
  if (pIcon->Count > 0) r.Block(rec + 2, (U32)pIcon->Count, pIcon->Data);
  return ERR_SUCCESS;
}

}  // namespace

// ---- The service tree ------------------------------------------------------------------------

ERRORCODE bp_GetPortBPServices(BPTABLE* t, SINT nSite, PORTSERV* pTree, SINT nMaxNodes) {
  if (pTree == nullptr || nMaxNodes < 1) return ERR_BP_NO_POSITION;
  pTree[0] = {0, 0, 0, 0};
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->ItemTab.BeginOfTabAddr == 0 || t->GroupTab.BeginOfTabAddr == 0)
    return ERR_BP_TABLE_ABSENT;
  ERRORCODE e = bp_ChartPresence(t, t->ChartId);
  if (e != ERR_SUCCESS) return e;
  const bp_read::Reader r(t);
  U32 first = 0, n = 0;
  if (!bp_read::bServiceList(r, t, nSite, &first, &n, &e)) return bp_read::eFinish(t, e);
  if (n == 0) return bp_read::eFinish(t, ERR_BP_NO_SERVICE);
  bool full = false;
  SINT used = 1;
  for (U32 k = 0; k < n && used < nMaxNodes; k++) {
    const SINT item = (SINT)r.Word(first + 6 * k);
    const U32 itemRec = u32ServiceRecord(r, t, 1, item);
    if (itemRec == 0) continue;  // no such item: nothing to show for it
    // The path from the item up to the first group already in the tree
    // (or the top), in the nodes after the used ones.
    pTree[used] = {item, 1, 0, 0};
    SINT m = 1, top = used, attach = 0;
    bool fits = true;
    U32 group = r.Word(itemRec + 4);
    while (group != 0) {
      if (const SINT found = nFindNode(pTree, used, 0, (SINT)group)) {
        attach = found;
        break;
      }
      if (used + m >= nMaxNodes) {
        fits = false;
        break;
      }
      pTree[used + m] = {(SINT)group, 0, top, 0};
      top = used + m;
      m++;
      const U32 groupRec = u32ServiceRecord(r, t, 0, (SINT)group);
      group = groupRec == 0 ? 0 : r.Word(groupRec + 4);
    }
    // Linked only when a node stays free after the path; else its nodes
    // are taken again by the next entry.
    if (!fits || used + m >= nMaxNodes) {
      full = true;
      continue;
    }
    pTree[top].Brothers = pTree[attach].Children;
    pTree[attach].Children = top;
    used += m;
  }
  if (full)
    e = ERR_BP_OUTPUT_FULL;
  else
    e = bp_read::bSiteFilteredOut(r, t, nSite) ? ERR_BP_FILTERED : ERR_SUCCESS;
  return bp_read::eFinish(t, e);
}

ERRORCODE bp_GetPortPrincipalServices(const PORTSERV* pTree, BUFFER* pOut, SINT nCapacity) {
  if (pTree == nullptr || pOut == nullptr) return ERR_BP_NO_POSITION;
  return eListSiblings(pTree, pTree[0].Children, TREE_LINK_LIMIT, pOut, nCapacity);
}

ERRORCODE bp_GetPortSubServices(const PORTSERV* pTree, SINT nType, SINT nCode, BUFFER* pOut, SINT nCapacity) {
  if (pTree == nullptr || pOut == nullptr) return ERR_BP_NO_POSITION;
  pOut->Count = 0;
  const SINT i = nFindNode(pTree, TREE_LINK_LIMIT, nType, nCode);
  if (i == 0 || pTree[i].Children <= 0) return ERR_BP_NO_SERVICES_IN_TREE;
  return eListSiblings(pTree, pTree[i].Children, TREE_LINK_LIMIT, pOut, nCapacity);
}

ERRORCODE bp_GetAllPrincipalServices(BPTABLE* t, BUFFER* pOut, SINT nCapacity) {
  return bp_GetAllSubServices(t, 0, 0, pOut, nCapacity);
}

ERRORCODE bp_GetAllSubServices(BPTABLE* t, SINT nType, SINT nCode, BUFFER* pOut, SINT nCapacity) {
  if (pOut == nullptr) return ERR_BP_NO_POSITION;
  pOut->Count = 0;
  if (nType != 0) return ERR_BP_SUB_OF_ITEM;
  if (t->ItemTab.BeginOfTabAddr == 0 || t->GroupTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  nCapacity = std::clamp<SINT>(nCapacity, 0, BP_BUFFER_SIZE / 2);
  ERRORCODE e = ERR_SUCCESS;
  // The groups first, then the items, each in table order.
  for (SINT type = 0; type <= 1 && e == ERR_SUCCESS; type++) {
    const INFOTABLE& tab = ServiceTable(t, type);
    for (SINT code = 1; code <= tab.nrecords; code++) {
      const U32 rec = u32ServiceRecord(r, t, type, code);
      if (rec == 0) break;
      if ((SINT)r.Word(rec + 4) != nCode) continue;
      if (pOut->Count >= nCapacity) {
        e = ERR_BP_OUTPUT_FULL;
        break;
      }
      vAppendPair(pOut, type, code);
    }
  }
  if (e == ERR_SUCCESS && pOut->Count == 0) e = nCode == 0 ? ERR_BP_NO_SERVICES_IN_TREE : ERR_BP_NO_SUB_SERVICES;
  return bp_read::eFinish(t, e);
}

// ---- Texts and icons ---------------------------------------------------------------------------

ERRORCODE bp_GetTokenCode(BPTABLE* t, SINT nType, SINT nCode, SINT* pnToken) {
  return eServiceWord(t, nType, nCode, 2, pnToken);
}

ERRORCODE bp_GetIconCode(BPTABLE* t, SINT nType, SINT nCode, SINT* pnIcon) {
  return eServiceWord(t, nType, nCode, 0, pnIcon);
}

ERRORCODE bp_GetToken(BPTABLE* t, SINT nType, SINT nCode, char* pcText, SINT nLength) {
  if (pcText == nullptr || nLength < 1) return ERR_BP_NO_POSITION;
  pcText[0] = '\0';
  if (t->ItemTab.BeginOfTabAddr == 0 || t->GroupTab.BeginOfTabAddr == 0 || t->TokenTab.BeginOfTabAddr == 0)
    return ERR_BP_TABLE_ABSENT;
  SINT token = 0;
  const ERRORCODE e = bp_GetTokenCode(t, nType, nCode, &token);
  if (e != ERR_SUCCESS) return e;
  return bp_GetTokenStringById(t, token, pcText, nLength);
}

ERRORCODE bp_GetTokenStringById(BPTABLE* t, SINT nToken, char* pcText, SINT nLength) {
  if (pcText == nullptr || nLength < 1) return ERR_BP_NO_POSITION;
  pcText[0] = '\0';
  if (t->TokenTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  if (nToken < 1 || nToken > t->TokenTab.nrecords) return ERR_BP_CODE_RANGE;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  return bp_read::eFinish(t, bp_read::bTokenText(r, t->TokenTab, nToken, pcText, nLength) ? ERR_SUCCESS : ERR_BP_CODE_RANGE);
}

ERRORCODE bp_GetIcon(BPTABLE* t, SINT nType, SINT nCode, BP_ICON* pIcon) {
  if (pIcon == nullptr) return ERR_BP_NO_POSITION;
  if (t->IconDataTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  SINT icon = 0;
  const ERRORCODE e = bp_GetIconCode(t, nType, nCode, &icon);
  if (e != ERR_SUCCESS) return e;
  const bp_read::Reader r(t);
  const U32 rec = r.Record(t->IconDataTab, icon, 2);
  if (rec == 0) return bp_read::eFinish(t, ERR_BP_CODE_RANGE);
  return bp_read::eFinish(t, eIconOfRecord(r, t, rec, pIcon));
}

ERRORCODE bp_GetStandardIcon(BPTABLE* t, SINT nIconId, BP_ICON* pIcon) {
  if (pIcon == nullptr) return ERR_BP_NO_POSITION;
  if (t->IconDataTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  for (SINT n = 1; n <= t->IconDataTab.nrecords; n++) {
    const U32 rec = r.Record(t->IconDataTab, n, 2);
    if (rec == 0) break;
    if ((SINT)r.Word(rec) == nIconId) return bp_read::eFinish(t, eIconOfRecord(r, t, rec, pIcon));
  }
  return bp_read::eFinish(t, ERR_BP_CODE_RANGE);
}

// ---- Service data -------------------------------------------------------------------------------

ERRORCODE bp_GetItemId(BPTABLE* t, SINT nTableId, SINT* pnItem) {
  if (t->ItemToTableTab.BeginOfTabAddr == 0) return ERR_BP_NO_ITEM_MAP;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  const SINT item = nTableId < 0 ? 0 : bp_read::nItemOfTable(r, t, (U32)nTableId);
  if (item != 0 && pnItem != nullptr) *pnItem = item;
  return bp_read::eFinish(t, item != 0 ? ERR_SUCCESS : ERR_BP_TABLE_NOT_MAPPED);
}

ERRORCODE bp_GetServiceTableAddr(BPTABLE* t, SINT nItem, UINT32* pu32Address) {
  if (pu32Address != nullptr) *pu32Address = 0;
  if (t->ItemToTableTab.BeginOfTabAddr == 0) return ERR_BP_NO_ITEM_MAP;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  const U32 id = bp_read::u32TableOfItem(r, t, nItem);
  if (id == 0) return bp_read::eFinish(t, ERR_BP_NOT_IN_TABLE);
  return bp_GetTableAddr(t, (SINT)id, pu32Address, t->ChartId);
}

ERRORCODE bp_CheckPortDataService(BPTABLE* t, SINT nSite, SINT nItem, UINT32* pu32Offset) {
  if (pu32Offset != nullptr) *pu32Offset = 0;
  if (t->SiteDataTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  ERRORCODE e = bp_ChartPresence(t, t->ChartId);
  if (e != ERR_SUCCESS) return e;
  const bp_read::Reader r(t);
  U32 offset = 0;
  bool listed = false;
  if (!bp_read::bSiteItemOffset(r, t, nSite, nItem, &offset, &e, &listed)) return bp_read::eFinish(t, e);
  if (pu32Offset != nullptr) *pu32Offset = offset;
  if (listed && offset == 0)
    e = ERR_BP_NO_DATA;
  else if (bp_read::bSiteFilteredOut(r, t, nSite))
    e = ERR_BP_FILTERED;
  return bp_read::eFinish(t, e);
}

ERRORCODE bp_GetPortServiceDataInfo(BPTABLE* t, SINT nItem, UINT32 u32Offset, UINT32* pu32Format, SINT* pnLength,
                                    UINT32* pu32First, UINT32* pu32Second) {
  DataBlock b{};
  const ERRORCODE e = eItemDataBlock(t, nItem, u32Offset, &b);
  if (e != ERR_SUCCESS) return e;
  if (pu32Format != nullptr) *pu32Format = b.format;
  if (pnLength != nullptr) *pnLength = (SINT)b.length;
  if (pu32First != nullptr) *pu32First = b.first;
  if (pu32Second != nullptr) *pu32Second = b.second;
  return bp_read::eFinish(t, ERR_SUCCESS);
}

ERRORCODE bp_GetPortServiceDataOffset(BPTABLE* t, SINT nItem, UINT32 u32Offset, SINT* pnPosition, UC_BUFFER* pOut,
                                      SINT nCapacity) {
  if (pnPosition == nullptr || pOut == nullptr) return ERR_BP_NO_POSITION;
  pOut->Count = 0;
  DataBlock b{};
  const ERRORCODE e = eItemDataBlock(t, nItem, u32Offset, &b);
  if (e != ERR_SUCCESS) return e;
  const U32 from = (U32)std::clamp<SINT>(*pnPosition, 0, (SINT)b.length);
  const U32 n = std::min<U32>(b.length - from, (U32)std::clamp<SINT>(nCapacity, 0, BP_UC_BUFFER_SIZE));
  if (n > 0) bp_read::Reader(t).Block(b.bytes + from, n, pOut->Buffer);
  pOut->Count = (SINT)n;
  *pnPosition = (SINT)b.length;
  return bp_read::eFinish(t, ERR_SUCCESS);
}

ERRORCODE bp_GetPortServiceData(BPTABLE* t, SINT nItem, UINT32 u32Offset, SINT* pnLength, UC_BUFFER* pOut,
                                SINT nCapacity) {
  SINT position = 0;
  const ERRORCODE e = bp_GetPortServiceDataOffset(t, nItem, u32Offset, &position, pOut, nCapacity);
  if (pnLength != nullptr) *pnLength = position;
  return e;
}

ERRORCODE bp_GetCommonData(BPTABLE* t, SINT nKey, UC_BUFFER* pOut, SINT nCapacity) {
  if (pOut == nullptr) return ERR_BP_NO_POSITION;
  pOut->Count = 0;
  if (t->CommonDataTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  U32 len = 0, at = 0;
  const ERRORCODE e = eCommonKey(r, t, nKey, &len, &at);
  if (e == ERR_SUCCESS) {
    const U32 n = std::min<U32>(len, (U32)std::clamp<SINT>(nCapacity, 0, BP_UC_BUFFER_SIZE));
    if (n > 0) r.Block(at, n, pOut->Buffer);
    pOut->Count = (SINT)n;
  }
  return bp_read::eFinish(t, e);
}

ERRORCODE bp_GetnCommonData(BPTABLE* t, SINT nKey, SINT nFrom, SINT nCount, UCHAR* pOut) {
  if (pOut == nullptr || nFrom < 0 || nCount < 0) return ERR_BP_NO_POSITION;
  if (t->CommonDataTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  U32 len = 0, at = 0;
  ERRORCODE e = eCommonKey(r, t, nKey, &len, &at);
  if (e == ERR_SUCCESS) {
    if ((U64)nFrom + (U64)nCount > len)
      e = ERR_BP_DATA_OFFSET;
    else if (nCount > 0)
      r.Block(at + (U32)nFrom, (U32)nCount, pOut);
  }
  return bp_read::eFinish(t, e);
}
