// The service directory: a growable list of texts (in practice the attribute
// lists of the services found on the network), filters over it, and the
// unit's global directory, guarded by resource RES_GLOBAL_SERVICE_DIRECTORY.
#pragma once

#include "kernel/l_types.h"

typedef struct {
  U32 u32Allocated;    // slots allocated (grows by 32)
  U32 u32Used;         // texts held
  char** pValueArray;  // program-heap texts owned by the directory
} RealServiceDirectoryType;

typedef void ServiceDirectoryType;  // handed out opaque

constexpr U32 U_SERVICE_DIRECTORY_GROWTH = 32;

// A new empty directory; NULL when memory is short.
ServiceDirectoryType* U_SERVICE_DIRECTORY_pNew(void);
// Frees every text, the array and the directory; FALSE for NULL.
BOOLEAN U_SERVICE_DIRECTORY_vFree(ServiceDirectoryType* pDirectory);
// Appends the text itself (a program-heap block; the directory owns it from
// now on); FALSE for a NULL directory or text, or when memory is short.
BOOLEAN U_SERVICE_DIRECTORY_bAddElement(ServiceDirectoryType* pDirectory, char* pcElement);
// Removing is not provided: always FALSE.
BOOLEAN U_SERVICE_DIRECTORY_bRemoveElement(ServiceDirectoryType* pDirectory, const char* pcElement);
U32 U_SERVICE_DIRECTORY_u32GetNumberOfItems(const ServiceDirectoryType* pDirectory);
// The text at index; NULL for NULL or an index at or past the count.
const char* U_SERVICE_DIRECTORY_u32GetItem(const ServiceDirectoryType* pDirectory, U32 index);
// TRUE when a text equals item exactly.
BOOLEAN U_SERVICE_DIRECTORY_pcContainsItem(const ServiceDirectoryType* pDirectory, const char* item);
// A new directory of copies of the texts containing pcMatchAttribute; NULL
// when none does.
ServiceDirectoryType* U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(const ServiceDirectoryType* pDirectory,
                                                                          const char* pcMatchAttribute);
// Filters by each text of the NULL-ended list in turn; NULL when none is
// given or a step matches nothing.
ServiceDirectoryType* U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(const ServiceDirectoryType* pDirectory, ...);
// A new directory of copies of the texts of A that B does not hold (order of
// A kept); NULL when A or B is NULL.
ServiceDirectoryType* U_SERVICE_DIRECTORY_pcSetDifference(const ServiceDirectoryType* pDirectoryA,
                                                          const ServiceDirectoryType* pDirectoryB);
void U_SERVICE_DIRECTORY_vPrint(const ServiceDirectoryType* pDirectory);

// NULL when there is no global directory; otherwise takes the resource and
// returns it: release it with U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory.
ServiceDirectoryType* U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory(void);
void U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(ServiceDirectoryType* pDirectory);
// Frees the old global directory and installs the new one; TRUE.
BOOLEAN U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(ServiceDirectoryType* pDirectory);
