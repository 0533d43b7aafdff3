/*
 * Duplicates a text on the program heap, returning NULL if its size including the NUL exceeds
 * H_MEMORY_MAX_BLOCK.
 */
#include "common/u_utils.h"

#include <cstring>

#include "kernel/h_memory.h"

char* U_UTILS_strdup(const char* str) {
  if (!str) return nullptr;
  const size_t n = strlen(str) + 1;
  if (n > H_MEMORY_MAX_BLOCK) return nullptr;
  char* copy = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(n)));
  memcpy(copy, str, n);
  return copy;
}
