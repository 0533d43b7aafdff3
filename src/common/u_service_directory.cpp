/*
 * Holds heap texts in a growing array of pointers and builds filtered lists as separate
 * directories. The filters share pCopyWhere, which duplicates each text it keeps, so source and
 * result can be freed independently. One directory can be installed as the global one: obtaining
 * it leaves a mutex locked until the caller releases it, and installing another frees the earlier
 * one under the same mutex. Other directories get no locking here.
 */
#include "common/u_service_directory.h"

#include <cstdarg>
#include <cstring>

#include "common/u_utils.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/h_memory.h"

namespace {

// Owned by this module once installed, and read or replaced only with RES_GLOBAL_SERVICE_DIRECTORY
// held.
ServiceDirectoryType* pGlobalServiceDirectory = nullptr;

// ServiceDirectoryType is void, so the compiler cannot catch a wrong pointer; pass only what
// U_SERVICE_DIRECTORY_pNew made.
RealServiceDirectoryType* Real(ServiceDirectoryType* p) { return static_cast<RealServiceDirectoryType*>(p); }
const RealServiceDirectoryType* Real(const ServiceDirectoryType* p) {
  return static_cast<const RealServiceDirectoryType*>(p);
}

// A new directory of copies of the texts of pDirectory for which keep() holds;
// NULL when memory is short.
template <typename Keep>
RealServiceDirectoryType* pCopyWhere(const RealServiceDirectoryType* pDirectory, Keep keep) {
  auto* out = Real(U_SERVICE_DIRECTORY_pNew());
  if (!out) return nullptr;
  for (U32 i = 0; i < pDirectory->u32Used; ++i) {
    if (!keep(pDirectory->pValueArray[i])) continue;
    char* copy = U_UTILS_strdup(pDirectory->pValueArray[i]);
    // A copy belongs to out only after the add succeeds, so a rejected one is freed separately.
    // Freeing out then releases the earlier copies, and no partial result is returned.
    if (!copy || !U_SERVICE_DIRECTORY_bAddElement(out, copy)) {
      if (copy) H_MEMORY_vFree(copy);
      U_SERVICE_DIRECTORY_vFree(out);
      return nullptr;
    }
  }
  return out;
}

}  // namespace

ServiceDirectoryType* U_SERVICE_DIRECTORY_pNew(void) {
  auto* p = static_cast<RealServiceDirectoryType*>(H_MEMORY_pvMallocNoWait(sizeof(RealServiceDirectoryType)));
  if (!p) return nullptr;
  p->u32Allocated = 0;
  p->u32Used = 0;
  p->pValueArray = nullptr;
  return p;
}

BOOLEAN U_SERVICE_DIRECTORY_vFree(ServiceDirectoryType* pDirectory) {
  if (!pDirectory) return FALSE;
  RealServiceDirectoryType* p = Real(pDirectory);
  // Each text is freed individually, so a literal, or one block added twice, must not be in the
  // list.
  for (U32 i = 0; i < p->u32Used; ++i) H_MEMORY_vFree(p->pValueArray[i]);
  if (p->pValueArray) H_MEMORY_vFree(p->pValueArray);
  H_MEMORY_vFree(p);
  return TRUE;
}

BOOLEAN U_SERVICE_DIRECTORY_bAddElement(ServiceDirectoryType* pDirectory, char* pcElement) {
  if (!pDirectory || !pcElement) return FALSE;
  RealServiceDirectoryType* p = Real(pDirectory);
  // The 33rd text finds 32 of 32 slots used and moves the list to an array of 64.
  if (p->u32Used == p->u32Allocated) {
    const U32 slots = p->u32Allocated + U_SERVICE_DIRECTORY_GROWTH;
    // The product is taken in 64 bits so that it cannot wrap before the comparison.
    if ((U64)slots * sizeof(char*) > H_MEMORY_MAX_BLOCK) return FALSE;
    auto** grown = static_cast<char**>(H_MEMORY_pvMallocNoWait(slots * sizeof(char*)));
    // Nothing has changed up to here: on FALSE the directory is intact and pcElement is still the
    // caller's to free.
    if (!grown) return FALSE;
    if (p->pValueArray) {
      memcpy(grown, p->pValueArray, p->u32Used * sizeof(char*));
      H_MEMORY_vFree(p->pValueArray);
    }
    p->pValueArray = grown;
    p->u32Allocated = slots;
  }
  p->pValueArray[p->u32Used++] = pcElement;
  return TRUE;
}

BOOLEAN U_SERVICE_DIRECTORY_bRemoveElement(ServiceDirectoryType* pDirectory, const char* pcElement) {
  (void)pDirectory;
  (void)pcElement;
  return FALSE;
}

U32 U_SERVICE_DIRECTORY_u32GetNumberOfItems(const ServiceDirectoryType* pDirectory) {
  return pDirectory ? Real(pDirectory)->u32Used : 0;
}

const char* U_SERVICE_DIRECTORY_u32GetItem(const ServiceDirectoryType* pDirectory, U32 index) {
  if (!pDirectory || index >= Real(pDirectory)->u32Used) return nullptr;
  // The text remains the directory's and is valid only until that is freed.
  return Real(pDirectory)->pValueArray[index];
}

BOOLEAN U_SERVICE_DIRECTORY_pcContainsItem(const ServiceDirectoryType* pDirectory, const char* item) {
  if (!pDirectory || !item) return FALSE;
  const RealServiceDirectoryType* p = Real(pDirectory);
  for (U32 i = 0; i < p->u32Used; ++i)
    if (strcmp(p->pValueArray[i], item) == 0) return TRUE;
  return FALSE;
}

ServiceDirectoryType* U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(const ServiceDirectoryType* pDirectory,
                                                                          const char* pcMatchAttribute) {
  if (!pDirectory || !pcMatchAttribute) return nullptr;
  // strstr matches anywhere in the text and respects case; an empty attribute keeps every text.
  RealServiceDirectoryType* out =
      pCopyWhere(Real(pDirectory), [&](const char* text) { return strstr(text, pcMatchAttribute) != nullptr; });
  // An empty result becomes NULL, so the caller cannot tell "no match" from a shortage of memory.
  if (out && out->u32Used == 0) {
    U_SERVICE_DIRECTORY_vFree(out);
    return nullptr;
  }
  return out;
}

ServiceDirectoryType* U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(const ServiceDirectoryType* pDirectory, ...) {
  va_list args;
  va_start(args, pDirectory);
  ServiceDirectoryType* current = nullptr;
  bool any = false;
  // The list must end with a null of pointer type, because va_arg reads a pointer each time.
  while (const char* attribute = va_arg(args, const char*)) {
    // The first step filters the caller's directory, later ones the previous result: "a" then "b"
    // on {ab, a, b} gives {ab, a}, then {ab}.
    ServiceDirectoryType* next =
        U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(any ? current : pDirectory, attribute);
    // Only intermediate results are freed; in the first round current is still null.
    if (current) U_SERVICE_DIRECTORY_vFree(current);
    current = next;
    any = true;
    if (!current) break;
  }
  va_end(args);
  return current;
}

ServiceDirectoryType* U_SERVICE_DIRECTORY_pcSetDifference(const ServiceDirectoryType* pDirectoryA,
                                                          const ServiceDirectoryType* pDirectoryB) {
  if (!pDirectoryA || !pDirectoryB) return nullptr;
  // When B holds everything in A the result is an empty directory, not NULL. Repeated texts in A
  // are kept as often as they occur.
  return pCopyWhere(Real(pDirectoryA),
                    [&](const char* text) { return !U_SERVICE_DIRECTORY_pcContainsItem(pDirectoryB, text); });
}

void U_SERVICE_DIRECTORY_vPrint(const ServiceDirectoryType* pDirectory) {
  const RealServiceDirectoryType* p = pDirectory ? Real(pDirectory) : nullptr;
  if (!p || !p->pValueArray) {
    log_me("pRealDirectory is EMPTY!\n");
    return;
  }
  for (U32 i = 0; i < p->u32Used; ++i) log_me("pRealDirectory->pValueArray[%d] = %s\n", (int)i, p->pValueArray[i]);
}

ServiceDirectoryType* U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory(void) {
  L_MUTEX_LockWait(RES_GLOBAL_SERVICE_DIRECTORY);
  if (!pGlobalServiceDirectory) {
    // The mutex is given back before returning NULL, so call the release function only after a
    // directory was really obtained.
    L_MUTEX_Unlock(RES_GLOBAL_SERVICE_DIRECTORY);
    return nullptr;
  }
  return pGlobalServiceDirectory;
}

void U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(ServiceDirectoryType* pDirectory) {
  (void)pDirectory;
  // Stop using the directory before this call, since a later installation may free it.
  L_MUTEX_Unlock(RES_GLOBAL_SERVICE_DIRECTORY);
}

BOOLEAN U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(ServiceDirectoryType* pDirectory) {
  L_MUTEX_Hold hold(RES_GLOBAL_SERVICE_DIRECTORY);
  // The comparison lets the same directory be installed again without being freed. Passing NULL
  // frees the current one and leaves none.
  if (pGlobalServiceDirectory && pGlobalServiceDirectory != pDirectory) U_SERVICE_DIRECTORY_vFree(pGlobalServiceDirectory);
  pGlobalServiceDirectory = pDirectory;
  return TRUE;
}
