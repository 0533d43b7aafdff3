// The phrase constructors of the five description languages, 22 slots
// each: the navigation aids (slots 1, 2, 9 to 13), the lights (3 to 8 and
// 17 to 20), the connectives "having" and "and" (14, 15), the sentence end
// (16), the plain fog signal (21) and the class name (0). The rules reach
// them only through the calling task's table (xp_pGetPhraseConstr).
#pragma once

#include "chartkit/xp_desc.h"

extern const XP_PHRASE_CONSTR Eng_PhraseConstr[XP_PHRASE_SLOTS];
extern const XP_PHRASE_CONSTR Fre_PhraseConstr[XP_PHRASE_SLOTS];
extern const XP_PHRASE_CONSTR Spa_PhraseConstr[XP_PHRASE_SLOTS];
extern const XP_PHRASE_CONSTR Ger_PhraseConstr[XP_PHRASE_SLOTS];
extern const XP_PHRASE_CONSTR Ita_PhraseConstr[XP_PHRASE_SLOTS];
