// The language-independent phrases of the descriptions: the class name in
// the current language, the object's name in double quotes and, in
// parentheses, the texts of up to three attributes (numbers in the user's
// depth unit), with fixed punctuation.
#pragma once

#include "chartkit/xp_desc.h"

// One attribute a phrase may say: its code and value (for a text) or the
// entry holding it (for a converted number).
typedef struct {
  S32 bFound;
  U16 usCode;
  XP_OBJECT_VALUE sValue;
  S32 nIndex;
} XP_PHRASE_ATTR;

typedef struct {
  SINT nClass;
  const XP_OBJ_DESCR* pDescr;
  S32 bName;
  const char* pcName;
  XP_PHRASE_ATTR a[3];
} XP_PHRASE_ARGS;

// The attribute nCode of the object of class nClass as a phrase argument.
XP_PHRASE_ATTR xp_PhraseAttr(SINT nClass, U16 usCode, const XP_OBJ_DESCR* pDescr);

// Each writes its phrase over pcOut (1024 bytes).
ERRORCODE xp_lang_idependent_phrase01(const XP_PHRASE_ARGS* p, char* pcOut);
ERRORCODE xp_lang_idependent_phrase02(const XP_PHRASE_ARGS* p, char* pcOut);
ERRORCODE xp_lang_idependent_phrase03(const XP_PHRASE_ARGS* p, char* pcOut);
ERRORCODE xp_lang_idependent_phrase04(const XP_PHRASE_ARGS* p, char* pcOut);
ERRORCODE xp_lang_idependent_phrase05(const XP_PHRASE_ARGS* p, char* pcOut);
ERRORCODE xp_lang_idependent_phrase06(const XP_PHRASE_ARGS* p, char* pcOut);
ERRORCODE xp_lang_idependent_phrase07(const XP_PHRASE_ARGS* p, char* pcOut);
ERRORCODE xp_lang_idependent_phrase08(const XP_PHRASE_ARGS* p, char* pcOut);
ERRORCODE xp_lang_idependent_phrase09(const XP_PHRASE_ARGS* p, char* pcOut);
ERRORCODE xp_lang_idependent_phrase10(const XP_PHRASE_ARGS* p, char* pcOut);
ERRORCODE xp_lang_idependent_phrase11(const XP_PHRASE_ARGS* p, char* pcOut);
ERRORCODE xp_lang_idependent_phrase12(const XP_PHRASE_ARGS* p, char* pcOut);
