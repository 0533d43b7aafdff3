// Object descriptions: least form, the settings only. Written by the task
// that prepares the descriptions, read under the same task.
#include "chartkit/xp_desc.h"

namespace {

char s_acLanguage[2] = {'E', 'N'};
PL_DEPTHUNIT s_eUnit = PL_METERS;

}  // namespace

ERRORCODE xp_Init(const char* pcLanguage, RESOURCECONTEXT2* pRes, void* pGuide, void* pPhoto, PL_DEPTHUNIT eUnit) {
  (void)pRes;
  (void)pGuide;
  (void)pPhoto;
  if (pcLanguage != nullptr) {
    s_acLanguage[0] = pcLanguage[0];
    s_acLanguage[1] = pcLanguage[1];
  }
  s_eUnit = eUnit;
  return ERR_SUCCESS;
}

void xp_vGetSettings(char* pcLanguage, PL_DEPTHUNIT* peUnit) {
  pcLanguage[0] = s_acLanguage[0];
  pcLanguage[1] = s_acLanguage[1];
  *peUnit = s_eUnit;
}
