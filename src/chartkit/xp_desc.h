// Object descriptions in words (least form: the language, guide, photo
// contexts and depth unit are kept for the descriptions to come).
#pragma once

#include "chartkit/ch2_text.h"
#include "chartkit/pltr_draw.h"

ERRORCODE xp_Init(const char* pcLanguage, RESOURCECONTEXT2* pRes, void* pGuide, void* pPhoto, PL_DEPTHUNIT eUnit);
// What xp_Init kept: the two-letter language and the depth unit.
void xp_vGetSettings(char* pcLanguage, PL_DEPTHUNIT* peUnit);
