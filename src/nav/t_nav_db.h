// Reading and writing the navigation's database items by their four
// characters: a read answers only a valid value (a float only a finite
// one); a write is the navigation's own, with no time-out.
#pragma once

#include <cmath>

#include "common/datadict.h"
#include "system/h_database.h"

namespace t_nav_db {

inline bool bReadS32(const char (&id)[5], S32* p) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(FCID(id), p, &bValid, nullptr) && bValid;
}
inline bool bReadU32(const char (&id)[5], U32* p) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), p, &bValid, nullptr) && bValid;
}
inline bool bReadFloat(const char (&id)[5], float* p) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(FCID(id), p, &bValid, nullptr) && bValid && std::isfinite(*p);
}
inline bool bReadTrue(const char (&id)[5]) {
  BOOLEAN b = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, &bValid, nullptr) && bValid && b;
}
inline void vPutS32(const char (&id)[5], S32 v, DATA_TYPE kind) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, kind, nullptr, DB_TIMEOUT_NEVER);
}
inline void vPutFloat(const char (&id)[5], float v, DATA_TYPE kind) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, kind, nullptr, DB_TIMEOUT_NEVER);
}

}  // namespace t_nav_db
