// The single-object description rules: which attributes of an object of a
// given class are said, and by which phrase (the per-language phrase
// slots for navigation aids, the language-independent phrases for the
// rest). Every rule writes over pcOut (1024 bytes).
#pragma once

#include "chartkit/xp_desc.h"

// The object's name (its OBJNAM text), empty when it has none.
void xp_GetObjectName(SINT nClass, const XP_OBJ_DESCR* pDescr, char* pcName);
ERRORCODE xp_IdentifyTextStringRule(SINT nClass, const XP_OBJ_DESCR* pDescr, char* pcOut);

// The master and slave rules 1 to 9: a buoy, beacon or other structure
// with the light, fog signal, topmark or point of interest it carries, in
// one text (the master's rule, "having" and the light, "and" and the fog
// signal, the sentence end, then the topmark or point of interest as a
// sentence of its own). Built in a work text; an error of any rule leaves
// pcOut as it was and is returned.
ERRORCODE xp_masterslave_object_rule01(const XP_OBJ_DESCR* pDescr, char* pcOut);
ERRORCODE xp_masterslave_object_rule02(const XP_OBJ_DESCR* pDescr, char* pcOut);
ERRORCODE xp_masterslave_object_rule03(const XP_OBJ_DESCR* pDescr, char* pcOut);
ERRORCODE xp_masterslave_object_rule04(const XP_OBJ_DESCR* pDescr, char* pcOut);
ERRORCODE xp_masterslave_object_rule05(const XP_OBJ_DESCR* pDescr, char* pcOut);
ERRORCODE xp_masterslave_object_rule06(const XP_OBJ_DESCR* pDescr, char* pcOut);
ERRORCODE xp_masterslave_object_rule07(const XP_OBJ_DESCR* pDescr, char* pcOut);
ERRORCODE xp_masterslave_object_rule08(const XP_OBJ_DESCR* pDescr, char* pcOut);
ERRORCODE xp_masterslave_object_rule09(const XP_OBJ_DESCR* pDescr, char* pcOut);
// Rule n (1..9) of the nine; any other n writes nothing and succeeds.
ERRORCODE xp_masterslave_object_rule(SINT nRule, const XP_OBJ_DESCR* pDescr, char* pcOut);
