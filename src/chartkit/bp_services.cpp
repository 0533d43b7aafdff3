// Port services of a site (least form): the installed source answers; the
// tree walks are real and bounded by the tree's capacity.
#include "chartkit/bp_services.h"

#include <string.h>

#include <atomic>

namespace {

std::atomic<const BP_SERVICE_SOURCE*> s_pServiceSource{nullptr};

// Appends (code, type) of node i and its siblings; bounded by nNodes steps.
ERRORCODE eListSiblings(const PORTSERV* pTree, SINT i, BUFFER* pOut, SINT nMax) {
  pOut->Count = 0;
  if (nMax > BP_BUFFER_SIZE / 2) nMax = BP_BUFFER_SIZE / 2;
  for (SINT steps = 0; i > 0 && steps < nMax; steps++) {
    pOut->Buffer[2 * pOut->Count] = pTree[i].ServCode;
    pOut->Buffer[2 * pOut->Count + 1] = pTree[i].ServType;
    pOut->Count++;
    i = pTree[i].Brothers;
  }
  return pOut->Count > 0 ? ERR_SUCCESS : ERR_BP_NO_SERVICE;
}

}  // namespace

void bp_vInstallServiceSource(const BP_SERVICE_SOURCE* pSource) { s_pServiceSource = pSource; }

ERRORCODE bp_GetOtherDataByName(BPTABLE* pTable, SINT nSite, const char* pcName, OTHERDATA* pOut) {
  const BP_SERVICE_SOURCE* s = s_pServiceSource;
  if (pTable == nullptr || pcName == nullptr || pOut == nullptr) return ERR_BP_TABLE_ABSENT;
  memset(pOut, 0, sizeof *pOut);
  if (s == nullptr || s->pfTelephone == nullptr || strcmp(pcName, "Tel.") != 0) return ERR_BP_NO_SERVICE;
  snprintf(reinterpret_cast<char*>(pOut->AttributeName), sizeof pOut->AttributeName, "%s", pcName);
  pOut->AttributeType = ATTRIB_STRING;
  pOut->NoOfAttributeValues = 1;
  char* text = reinterpret_cast<char*>(pOut->AttribValue.String);
  const ERRORCODE e = s->pfTelephone(pTable, nSite, text, (SINT)sizeof pOut->AttribValue.String);
  text[sizeof pOut->AttribValue.String - 1] = '\0';
  return e;
}

ERRORCODE bp_GetPortBPServices(BPTABLE* pTable, SINT nSite, PORTSERV* pTree, SINT nMaxNodes) {
  const BP_SERVICE_SOURCE* s = s_pServiceSource;
  if (pTable == nullptr || pTree == nullptr || nMaxNodes < 1) return ERR_BP_TABLE_ABSENT;
  memset(pTree, 0, sizeof(PORTSERV) * (size_t)nMaxNodes);
  if (s == nullptr || s->pfServices == nullptr) return ERR_BP_NO_SERVICE;
  const ERRORCODE e = s->pfServices(pTable, nSite, pTree, nMaxNodes);
  // Links outside the tree are cut, so that no walk leaves it.
  for (SINT i = 0; i < nMaxNodes; i++) {
    if (pTree[i].Children < 0 || pTree[i].Children >= nMaxNodes) pTree[i].Children = 0;
    if (pTree[i].Brothers < 0 || pTree[i].Brothers >= nMaxNodes) pTree[i].Brothers = 0;
  }
  return e;
}

ERRORCODE bp_GetPortPrincipalServices(const PORTSERV* pTree, BUFFER* pOut, SINT nMax) {
  if (pTree == nullptr || pOut == nullptr) return ERR_BP_TABLE_ABSENT;
  return eListSiblings(pTree, pTree[0].Children, pOut, nMax);
}

ERRORCODE bp_GetPortSubServices(const PORTSERV* pTree, SINT nCode, SINT nType, BUFFER* pOut, SINT nMax) {
  if (pTree == nullptr || pOut == nullptr) return ERR_BP_TABLE_ABSENT;
  pOut->Count = 0;
  // Depth first from the root's children, bounded by the node budget.
  SINT stack[64];
  SINT depth = 0;
  if (pTree[0].Children > 0) stack[depth++] = pTree[0].Children;
  for (SINT steps = 0; depth > 0 && steps < 4096; steps++) {
    const SINT i = stack[--depth];
    if (i <= 0) continue;
    if (pTree[i].ServCode == nCode && pTree[i].ServType == nType) return eListSiblings(pTree, pTree[i].Children, pOut, nMax);
    if (pTree[i].Brothers > 0 && depth < 64) stack[depth++] = pTree[i].Brothers;
    if (pTree[i].Children > 0 && depth < 64) stack[depth++] = pTree[i].Children;
  }
  return ERR_BP_NO_SERVICE;
}

ERRORCODE bp_GetToken(BPTABLE* pTable, SINT nCode, SINT nType, char* pcText, SINT nLength) {
  const BP_SERVICE_SOURCE* s = s_pServiceSource;
  if (pTable == nullptr || pcText == nullptr || nLength < 1) return ERR_BP_TABLE_ABSENT;
  pcText[0] = '\0';
  if (s == nullptr || s->pfToken == nullptr) return ERR_BP_NO_SERVICE;
  const ERRORCODE e = s->pfToken(pTable, nCode, nType, pcText, nLength);
  pcText[nLength - 1] = '\0';
  return e;
}

ERRORCODE bp_GetExternFileName(BPTABLE* pTable, SINT nSite, BOOLEAN bFirst, EXTERNALFILENAME_INFO* pOut) {
  const BP_SERVICE_SOURCE* s = s_pServiceSource;
  if (pTable == nullptr || pOut == nullptr) return ERR_BP_TABLE_ABSENT;
  memset(pOut, 0, sizeof *pOut);
  if (!bFirst || s == nullptr || s->pfExternFile == nullptr) return ERR_BP_NO_SERVICE;
  char* name = reinterpret_cast<char*>(pOut->ExtFileName);
  const ERRORCODE e = s->pfExternFile(pTable, nSite, name, (SINT)sizeof pOut->ExtFileName);
  name[sizeof pOut->ExtFileName - 1] = '\0';
  return e;
}

ERRORCODE bp_GetXF2ServiceData(BPTABLE* pTable, SINT nSite, SINT nS57Code, BOOLEAN bFirst, SERVICEDATA_INFO* pOut) {
  const BP_SERVICE_SOURCE* s = s_pServiceSource;
  if (pTable == nullptr || pOut == nullptr) return ERR_BP_TABLE_ABSENT;
  memset(pOut, 0, sizeof *pOut);
  if (!bFirst || s == nullptr || s->pfXF2 == nullptr) return ERR_BP_NO_SERVICE;
  const ERRORCODE e = s->pfXF2(pTable, nSite, nS57Code, &pOut->ServiceData);
  SERVICE_DATA& d = pOut->ServiceData;
  if (d.uNoOfEntites < 0) d.uNoOfEntites = 0;
  if (d.uNoOfEntites > 10) d.uNoOfEntites = 10;
  for (XF2DATA& x : d.XF2Data) x.FileName[sizeof x.FileName - 1] = '\0';
  return e;
}
