// Small helpers.
#pragma once

// A copy of str in the program heap (release with H_MEMORY_vFree); NULL for NULL.
char* U_UTILS_strdup(const char* str);
