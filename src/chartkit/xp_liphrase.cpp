// Language-independent phrases. Each builds its text in a work buffer of
// 1024 bytes, appending piece by piece with the room left, so a long name
// or attribute text is cut, never written past the end, and copies the
// result over the caller's text.
#include "chartkit/xp_liphrase.h"

#include "chartkit/ut_string.h"
#include "chartkit/xp_attr.h"

namespace {

// Appends pc to the work text within its 1024 bytes.
void vAdd(char* pcWork, const char* pc) { ut_strncat(pcWork, pc, XP_TEXT_SIZE - 1 - ut_strlen(pcWork)); }

// The quoted name: as it is when it brings its own quote, else a blank and
// the name in double quotes. The text before the closing quote stays
// within nLimit characters.
void vAddName(char* pcWork, const XP_PHRASE_ARGS* p, SINT nLimit) {
  // Leaves the text as it is when there is no usable name, so the phrase gets no empty pair of
  // quotes. The null test has to come before the first character is read.
  if (!p->bName || p->pcName == nullptr || p->pcName[0] == 0) return;
  if (p->pcName[0] == '"') {
    vAdd(pcWork, p->pcName);
    return;
  }
  vAdd(pcWork, " \"");
  // The limit is for the whole text, not the name: with 10 characters before the blank and quote,
  // 1020 - 12 leaves 1008 for the name, and the closing quote still fits.
  ut_strncat(pcWork, p->pcName, nLimit - ut_strlen(pcWork));
  vAdd(pcWork, "\"");
}

// Copies over the buffer instead of appending, so it has to be the first step. Phrases that start
// without it must set w[0] to 0 themselves, because vAdd measures the text already there.
void vHead(char* pcWork, const XP_PHRASE_ARGS* p) {
  ut_strncpy(pcWork, xp_ch2_GetS57CodeTextShortDescription(p->nClass), 1020);
  vAddName(pcWork, p, 1020);
}

void vText(char* pcWork, const XP_PHRASE_ARGS* p, SINT n) {
  char acText[XP_TEXT_SIZE];
  // Emptied first, so a value for which no text is written adds nothing.
  acText[0] = 0;
  xp_getstring_from_attrib_value(p->nClass, &p->a[n].usCode, &p->a[n].sValue, acText);
  vAdd(pcWork, acText);
}

// The number of attribute n in the depth unit; its label into pcLabel.
void vNumber(char* pcWork, const XP_PHRASE_ARGS* p, SINT n, char* pcLabel) {
  char acValue[XP_TEXT_SIZE];
  // nIndex is -1 for a missing attribute, so callers test bFound before coming here. pcLabel
  // points to 8 bytes in each caller.
  xp_ConvertUnits(p->pDescr, p->a[n].nIndex, acValue, pcLabel);
  vAdd(pcWork, acValue);
}

// NAME:NUM UNIT
void vNamedNumber(char* pcWork, const XP_PHRASE_ARGS* p, SINT n) {
  char acLabel[8];
  vAdd(pcWork, xp_GetExtendS57AttributeEncodingText(p->a[n].usCode));
  vAdd(pcWork, ":");
  // Also fills acLabel, so it must run before the label is appended.
  vNumber(pcWork, p, n, acLabel);
  vAdd(pcWork, " ");
  vAdd(pcWork, acLabel);
}

// The output is touched only here, after the name and values have been read. The copy takes no
// length: pcOut must have room for the full work text.
ERRORCODE eDone(const char* pcWork, char* pcOut) {
  ut_strcpy(pcOut, pcWork);
  return ERR_SUCCESS;
}

}  // namespace

XP_PHRASE_ATTR xp_PhraseAttr(SINT nClass, U16 usCode, const XP_OBJ_DESCR* pDescr) {
  // Zeroed, so a missing attribute comes back with a zero value and index -1, though usCode still
  // holds the code asked for.
  XP_PHRASE_ATTR a{};
  a.usCode = usCode;
  S32 index = -1, found = 0;
  xp_search_attrib_code(nClass, usCode, pDescr, &index, &found);
  a.bFound = found;
  a.nIndex = found ? index : -1;
  // The value is copied, but vNumber goes back to the descriptor through nIndex, so the descriptor
  // must stay unchanged until the phrase is built.
  if (found) a.sValue = pDescr->unObjValue[index];
  return a;
}

// With all three found the parentheses hold: text, NAME:number unit, text.
ERRORCODE xp_lang_idependent_phrase01(const XP_PHRASE_ARGS* p, char* pcOut) {
  char w[XP_TEXT_SIZE];
  vHead(w, p);
  vAdd(w, " (");
  if (p->a[0].bFound) vText(w, p, 0);
  if (p->a[1].bFound) {
    vAdd(w, ", ");
    vNamedNumber(w, p, 1);
  }
  if (p->a[2].bFound) {
    vAdd(w, ", ");
    vText(w, p, 2);
  }
  vAdd(w, ")");
  return eDone(w, pcOut);
}

ERRORCODE xp_lang_idependent_phrase02(const XP_PHRASE_ARGS* p, char* pcOut) {
  char w[XP_TEXT_SIZE];
  vHead(w, p);
  vAdd(w, " (");
  if (p->a[0].bFound) vNamedNumber(w, p, 0);
  if (p->a[1].bFound) {
    vAdd(w, ", ");
    vNamedNumber(w, p, 1);
  }
  vAdd(w, ")");
  return eDone(w, pcOut);
}

ERRORCODE xp_lang_idependent_phrase03(const XP_PHRASE_ARGS* p, char* pcOut) {
  // acLabel starts empty because it is appended even when a[0] is missing and nothing has filled
  // it.
  char w[XP_TEXT_SIZE], acLabel[8] = "", acLabel2[8];
  vHead(w, p);
  vAdd(w, " (");
  if (p->a[0].bFound) vNumber(w, p, 0, acLabel);
  if (p->a[1].bFound) {
    vAdd(w, "-");
    // The second label is dropped, as the unit is said once, at the end: numbers 3 and 5 with
    // label m give (3-5 m), or (3-5 T m) with a third attribute's text T.
    vNumber(w, p, 1, acLabel2);
  }
  if (p->a[2].bFound) {
    vAdd(w, " ");
    vText(w, p, 2);
  }
  vAdd(w, " ");
  vAdd(w, acLabel);
  vAdd(w, ")");
  return eDone(w, pcOut);
}

ERRORCODE xp_lang_idependent_phrase04(const XP_PHRASE_ARGS* p, char* pcOut) {
  char w[XP_TEXT_SIZE];
  w[0] = 0;
  if (p->a[0].bFound) vText(w, p, 0);
  vAddName(w, p, 1020);
  return eDone(w, pcOut);
}

ERRORCODE xp_lang_idependent_phrase05(const XP_PHRASE_ARGS* p, char* pcOut) {
  char w[XP_TEXT_SIZE];
  vHead(w, p);
  // The parentheses depend on the attribute here, so without it the phrase ends after the class
  // and name.
  if (p->a[0].bFound) {
    vAdd(w, " (");
    vText(w, p, 0);
    vAdd(w, ")");
  }
  return eDone(w, pcOut);
}

ERRORCODE xp_lang_idependent_phrase06(const XP_PHRASE_ARGS* p, char* pcOut) {
  char w[XP_TEXT_SIZE];
  vHead(w, p);
  vAdd(w, " (");
  if (p->a[0].bFound) vText(w, p, 0);
  if (p->a[1].bFound) {
    // The comma needs both texts: A and B give (A, B), B alone gives (B).
    if (p->a[0].bFound) vAdd(w, ", ");
    vText(w, p, 1);
  }
  vAdd(w, ")");
  return eDone(w, pcOut);
}

ERRORCODE xp_lang_idependent_phrase07(const XP_PHRASE_ARGS* p, char* pcOut) {
  char w[XP_TEXT_SIZE], acLabel[8] = "";
  vHead(w, p);
  vAdd(w, " (");
  // The label is kept until after the second attribute's text: 5, T and m give (5 T m).
  if (p->a[0].bFound) vNumber(w, p, 0, acLabel);
  if (p->a[1].bFound) {
    vAdd(w, " ");
    vText(w, p, 1);
  }
  vAdd(w, " ");
  vAdd(w, acLabel);
  vAdd(w, ")");
  return eDone(w, pcOut);
}

ERRORCODE xp_lang_idependent_phrase08(const XP_PHRASE_ARGS* /*p*/, char* pcOut) {
  pcOut[0] = 0;
  return ERR_SUCCESS;
}

ERRORCODE xp_lang_idependent_phrase09(const XP_PHRASE_ARGS* p, char* pcOut) {
  char w[XP_TEXT_SIZE];
  vHead(w, p);
  return eDone(w, pcOut);
}

ERRORCODE xp_lang_idependent_phrase10(const XP_PHRASE_ARGS* p, char* pcOut) {
  char w[XP_TEXT_SIZE];
  w[0] = 0;
  if (p->a[0].bFound) vText(w, p, 0);
  vAddName(w, p, 1020);
  if (p->a[1].bFound) {
    vAdd(w, " (");
    vText(w, p, 1);
    vAdd(w, ")");
  }
  return eDone(w, pcOut);
}

ERRORCODE xp_lang_idependent_phrase11(const XP_PHRASE_ARGS* p, char* pcOut) {
  char w[XP_TEXT_SIZE];
  ut_strncpy(w, xp_GetLangSystemTextResourcesString(1408), XP_TEXT_SIZE - 1);
  // Looks up attribute 151 itself; the caller's a[] and name are not used.
  const XP_PHRASE_ATTR a = xp_PhraseAttr(p->nClass, 151, p->pDescr);
  const U8 v = a.sValue.unAttributeValue.ucEnum;
  // A missing attribute has v = 0 and fails the range as well. The type test matters because
  // ucEnum shares its storage with other kinds of value, such as lists.
  if (a.bFound && a.sValue.ucAttributeType == 1 && v >= 3 && v <= 5) {
    // vText reads its attribute from the arguments, so a copy carries this one and the caller's
    // a[0] stays unchanged.
    XP_PHRASE_ARGS q = *p;
    q.a[0] = a;
    vAdd(w, " (");
    vText(w, &q, 0);
    vAdd(w, ")");
  }
  return eDone(w, pcOut);
}

ERRORCODE xp_lang_idependent_phrase12(const XP_PHRASE_ARGS* p, char* pcOut) {
  char w[XP_TEXT_SIZE];
  // Makes the result an empty text when the attribute is missing.
  w[0] = 0;
  if (p->a[0].bFound) vText(w, p, 0);
  return eDone(w, pcOut);
}
