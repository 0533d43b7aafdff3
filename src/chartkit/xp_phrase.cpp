// Phrase constructors of the five description languages: the navigation
// aids (buoys, beacons, daymarks, cardinal marks, topmarks, fog signals),
// the lights, the connectives and the sentence end, 22 slots a language.
//
// Every word comes from the current language's 198 phrase words by number;
// a word for an attribute value is its block's base plus the value, taken
// modulo 256 as the engine always did. Invariants:
// - A number outside the block of its piece (a shape, category, colour,
//   class or light character without a word) drops that piece: no phrase
//   ever says the word of another block.
// - A colour list never reads past its 15 values, whatever its count says.
// - Every piece is appended within the 1024-byte phrase: a long chart name
//   is cut, never written past the end; each word is copied with a limit
//   of 50 characters.
// - A constructor writes its phrase over the output (slot 9 without a
//   category of fog signal leaves it as it was) and keeps no state: the
//   language is the table it was reached through.
#include "chartkit/xp_phrase.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "chartkit/ut_string.h"
#include "chartkit/xp_attr.h"
#include "chartkit/xp_rules.h"

namespace {

enum PhLang : int { L_ENG = XP_ENGLISH, L_FRE = XP_FRENCH, L_SPA = XP_SPANISH, L_GER = XP_GERMAN, L_ITA = XP_ITALIAN };

// English and German put colours, kinds and directions before the noun;
// Spanish, French and Italian after it.
constexpr bool bColoursFirst(int l) { return l == L_ENG || l == L_GER; }

constexpr U16 A_BCNSHP = 1, A_BOYSHP = 2, A_CATCAM = 11, A_CATFOG = 26, A_COLOUR = 72, A_OBJNAM = 109,
              A_TOPSHP = 135;
constexpr SINT C_BCNCAR = 5, C_BOYCAR = 11, C_DAYMAR = 40;

// Word numbers: the blocks of the phrase words.
struct PhBlock {
  U8 base, first, last;
};
constexpr PhBlock B_BUOY_KIND{117, 128, 133}, B_BEACON_KIND{129, 134, 138}, B_FOG_KIND{117, 118, 127},
    B_DIRECTION{138, 139, 142}, B_BUOY_SHAPE{149, 150, 157}, B_BEACON_SHAPE{157, 158, 164},
    B_TOPMARK_SHAPE{164, 165, 196};
constexpr U8 COL_FIXED_LIGHT = 15, COL_LIGHT = 28, COL_BUOY = 41, COL_BEACON = 54, COL_TOPMARK = 67, COL_DAYMARK = 80;
constexpr SINT T_FULL_STOP = 1, T_LIGHT = 3, T_PERIOD_OF = 4, T_SECONDS = 5, T_RANGE_OF = 6, T_MILES = 7,
               T_FIXED_LIGHT = 8, T_FOG_SIGNAL = 9, T_DAYMARK = 10, T_TOPMARK = 11, T_HAVING = 12, T_WITH = 13,
               T_AND = 14, T_ARTICLE = 15, T_CARDINAL_BUOY = 128, T_CARDINAL_BEACON = 134;
constexpr S32 WORD_LIMIT = 50;

// The word of value v in a block, 0 when v has none.
SINT nWordOf(const PhBlock& b, U32 v) {
  const U8 n = (U8)(b.base + v);
  return n >= b.first && n <= b.last ? n : 0;
}

// A light character's word: value + 92 up to 20, + 88 from 21; the values
// 21 to 24, 0, 1 (fixed) and those above 29 have none.
SINT nCharacterWord(U8 v) {
  if (v >= 2 && v <= 20) return (U8)(v + 92);
  if (v >= 25 && v <= 29) return (U8)(v + 88);
  return 0;
}

// The phrase being built: 1024 zeroed bytes, appended within their room.
struct PhWork {
  char acText[XP_TEXT_SIZE];
  PhWork() { std::memset(acText, 0, sizeof acText); }
  void Add(const char* pc) { ut_strncat(acText, pc, XP_TEXT_SIZE - 1 - ut_strlen(acText)); }
  void Word(SINT n) {
    char acPiece[XP_TEXT_SIZE];
    std::memset(acPiece, 0, sizeof acPiece);
    ut_strncpy(acPiece, xp_GetLangString(n), WORD_LIMIT);
    Add(acPiece);
  }
  void Done(char* pcOut) const { ut_strcpy(pcOut, acText); }
};

// An attribute of the object of class k, found or not.
struct PhFound {
  bool b = false;
  const XP_OBJECT_VALUE* p = nullptr;
};
PhFound fSearch(SINT k, U16 usAttribute, const XP_OBJ_DESCR* d) {
  S32 i = -1, found = 0;
  xp_search_attrib_code(k, usAttribute, d, &i, &found);
  PhFound f;
  if (found && i >= 0 && i < XP_MAX_ENTRIES) {
    f.b = true;
    f.p = &d->unObjValue[i];
  }
  return f;
}

U8 ucEnumOf(const PhFound& f) {
  U8 v = 0;
  std::memcpy(&v, &f.p->unAttributeValue, 1);
  return v;
}

// The colour words of a COLOUR value joined by "-"; only the values that
// have a word of the set are said. Empty when none has.
void vColourList(const XP_OBJECT_VALUE& v, U8 ucBase, char* pcOut) {
  PhWork w;
  SINT n = v.unAttributeValue.sList.iNoInList;
  n = n < 0 ? 0 : n > XP_MAX_LIST ? XP_MAX_LIST : n;
  bool bFirst = true;
  for (SINT i = 0; i < n; i++) {
    const U8 c = v.unAttributeValue.sList.ucAttributeListValue[i];
    if (c < 1 || c > 13) continue;
    if (!bFirst) w.Add("-");
    w.Word((U8)(ucBase + c));
    bFirst = false;
  }
  ut_strcpy(pcOut, w.acText);
}

// The colours of class k in a set, empty when it has none to say.
void vColours(SINT k, U8 ucBase, const XP_OBJ_DESCR* d, char* pcOut) {
  pcOut[0] = 0;
  const PhFound f = fSearch(k, A_COLOUR, d);
  if (f.b) vColourList(*f.p, ucBase, pcOut);
}

// NAME: a blank and the object's name in double quotes, or as it is when
// it brings its own quote; nothing without OBJNAM.
void vName(PhWork& w, SINT k, const XP_OBJ_DESCR* d) {
  if (!fSearch(k, A_OBJNAM, d).b) return;
  char acName[XP_TEXT_SIZE];
  xp_GetObjectName(k, d, acName);
  w.Add(" ");
  if (acName[0] == '"') {
    w.Add(acName);
    return;
  }
  w.Add("\"");
  // Room for the closing quote, whatever the name's length.
  ut_strncat(w.acText, acName, XP_TEXT_SIZE - 2 - ut_strlen(w.acText));
  w.Add("\"");
}

// The word of an enumerated attribute of class k in a block, 0 when missing
// or without a word.
SINT nValueWord(SINT k, U16 usAttribute, const PhBlock& b, const XP_OBJ_DESCR* d) {
  const PhFound f = fSearch(k, usAttribute, d);
  return f.b ? nWordOf(b, ucEnumOf(f)) : 0;
}

// Buoys (slot 1) and beacons (slot 2): colours, kind, shape and name.
void vNavaid(int l, const XP_OBJ_DESCR* d, char* pcOut, const PhBlock& kind, const PhBlock& shape, U16 usShape,
             U8 ucColours) {
  const SINT k = d->iMaxLines > 0 ? (U8)d->uiObjCode[0] : 0;
  PhWork w;
  char acColours[XP_TEXT_SIZE];
  vColours(k, ucColours, d, acColours);
  if (bColoursFirst(l) && acColours[0] != 0) {
    w.Add(acColours);
    w.Add(" ");
  }
  if (const SINT n = nWordOf(kind, (U32)k)) w.Word(n);
  if (const SINT n = nValueWord(k, usShape, shape, d)) {
    w.Add(" ");
    w.Word(n);
  }
  if (!bColoursFirst(l) && acColours[0] != 0) {
    w.Add(" ");
    w.Add(acColours);
  }
  vName(w, k, d);
  w.Done(pcOut);
}

// Cardinal buoys (slot 12) and beacons (slot 13): direction, noun, name.
void vCardinal(int l, SINT k, SINT nNoun, const XP_OBJ_DESCR* d, char* pcOut) {
  PhWork w;
  const PhFound f = fSearch(k, A_CATCAM, d);
  const SINT nDirection = f.b ? nWordOf(B_DIRECTION, ucEnumOf(f)) : 0;
  if (bColoursFirst(l)) {
    if (nDirection != 0) w.Word(nDirection);
    if (nDirection != 0 || !f.b) w.Add(" ");
    w.Word(nNoun);
  } else {
    w.Word(nNoun);
    if (nDirection != 0) {
      w.Add(" ");
      w.Word(nDirection);
    }
  }
  vName(w, k, d);
  w.Done(pcOut);
}

// ---- Light phrases ------------------------------------------------------------------------

// Pattern tokens: a positive token is a word number; the others are the
// pieces below. A bracketed piece is written only when its attribute was
// found (and, for the character and colours, has a word).
enum : S16 {
  LP_END = 0,
  LP_SP = -1,        // " "
  LP_COL15_SP = -2,  // [COL(15) + " "]
  LP_COL28_SP = -3,  // [COL(28) + " "]
  LP_SP_COL15 = -4,  // [" " + COL(15)]
  LP_SP_COL28 = -5,  // [" " + COL(28)]
  LP_CHR = -6,       // [CHR]
  LP_SP_CHR = -7,    // [" " + CHR]
  LP_CHR_SP = -8,    // [CHR + " "]
  LP_SP_P = -9,      // [" " + period]
  LP_SP_R = -10,     // [" " + range]
};
constexpr int LIGHT_SLOTS[10] = {3, 4, 5, 6, 7, 8, 17, 18, 19, 20};
typedef S16 LightPattern[20];

// English.
constexpr LightPattern kEnglishLights[10] = {
    {LP_COL28_SP, LP_CHR, LP_SP, T_LIGHT, LP_SP, T_WITH, LP_SP, T_PERIOD_OF, LP_SP_P, LP_SP, T_SECONDS, LP_SP, T_AND, LP_SP, T_RANGE_OF, LP_SP_R, LP_SP,
     T_MILES},
    {LP_COL28_SP, LP_CHR, LP_SP, T_LIGHT, LP_SP, T_WITH, LP_SP, T_PERIOD_OF, LP_SP_P, LP_SP, T_SECONDS},
    {LP_COL28_SP, LP_CHR, LP_SP, T_LIGHT, LP_SP, T_WITH, LP_SP, T_RANGE_OF, LP_SP_R, LP_SP, T_MILES},
    {LP_COL28_SP, LP_CHR, LP_SP, T_LIGHT},
    {LP_COL15_SP, T_FIXED_LIGHT, LP_SP, T_WITH, LP_SP, T_RANGE_OF, LP_SP_R, LP_SP, T_MILES},
    {LP_COL15_SP, T_FIXED_LIGHT},
    {LP_CHR_SP, T_LIGHT, LP_SP, T_WITH, LP_SP, T_PERIOD_OF, LP_SP_P, LP_SP, T_SECONDS},
    {LP_CHR_SP, T_LIGHT},
    {T_FIXED_LIGHT},
    {T_LIGHT},
};
// German: the character names the whole light; no "with", no "and".
constexpr LightPattern kGermanLights[10] = {
    {LP_COL28_SP, LP_CHR, LP_SP, T_PERIOD_OF, LP_SP_P, LP_SP, T_SECONDS, LP_SP, T_RANGE_OF, LP_SP_R, LP_SP, T_MILES},
    {LP_COL28_SP, LP_CHR, LP_SP, T_PERIOD_OF, LP_SP_P, LP_SP, T_SECONDS},
    {LP_COL28_SP, LP_CHR, LP_SP, T_RANGE_OF, LP_SP_R, LP_SP, T_MILES},
    {LP_COL28_SP, LP_CHR},
    {LP_COL15_SP, T_FIXED_LIGHT, LP_SP, T_RANGE_OF, LP_SP_R, LP_SP, T_MILES},
    {LP_COL15_SP, T_FIXED_LIGHT},
    {LP_CHR_SP, T_PERIOD_OF, LP_SP_P, LP_SP, T_SECONDS},
    {LP_CHR_SP},
    {T_FIXED_LIGHT},
    {T_LIGHT},
};
// Spanish and French: noun first; only slot 3 begins with the article.
constexpr LightPattern kSpanishFrenchLights[10] = {
    {T_ARTICLE, LP_SP, T_LIGHT, LP_SP_CHR, LP_SP_COL28, LP_SP, T_WITH, LP_SP, T_PERIOD_OF, LP_SP_P, LP_SP, T_SECONDS, LP_SP, T_AND, LP_SP,
     T_RANGE_OF, LP_SP_R, LP_SP, T_MILES},
    {T_LIGHT, LP_SP_CHR, LP_SP_COL28, LP_SP, T_WITH, LP_SP, T_PERIOD_OF, LP_SP_P, LP_SP, T_SECONDS},
    {T_LIGHT, LP_SP_CHR, LP_SP_COL28, LP_SP, T_WITH, LP_SP, T_RANGE_OF, LP_SP_R, LP_SP, T_MILES},
    {T_LIGHT, LP_SP_CHR, LP_SP_COL28},
    {T_FIXED_LIGHT, LP_SP_COL15, LP_SP, T_WITH, LP_SP, T_RANGE_OF, LP_SP_R, LP_SP, T_MILES},
    {T_FIXED_LIGHT, LP_SP_COL15},
    {T_LIGHT, LP_SP_CHR, LP_SP, T_WITH, LP_SP, T_PERIOD_OF, LP_SP_P, LP_SP, T_SECONDS},
    {T_LIGHT, LP_SP_CHR},
    {T_FIXED_LIGHT},
    {T_LIGHT},
};
// Italian: noun first, "di" where the others say "with".
constexpr LightPattern kItalianLights[10] = {
    {T_LIGHT, LP_SP_CHR, LP_SP_COL28, LP_SP, T_ARTICLE, LP_SP, T_PERIOD_OF, LP_SP_P, LP_SP, T_SECONDS, LP_SP, T_AND, LP_SP, T_RANGE_OF, LP_SP_R,
     LP_SP, T_MILES},
    {T_LIGHT, LP_SP_CHR, LP_SP_COL28, LP_SP, T_ARTICLE, LP_SP, T_PERIOD_OF, LP_SP_P, LP_SP, T_SECONDS},
    {T_LIGHT, LP_SP_CHR, LP_SP_COL28, LP_SP, T_ARTICLE, LP_SP, T_RANGE_OF, LP_SP_R, LP_SP, T_MILES},
    {T_LIGHT, LP_SP_CHR, LP_SP_COL28},
    {T_FIXED_LIGHT, LP_SP_COL15, LP_SP, T_ARTICLE, LP_SP, T_RANGE_OF, LP_SP_R, LP_SP, T_MILES},
    {T_FIXED_LIGHT, LP_SP_COL15},
    {T_LIGHT, LP_SP_CHR, LP_SP, T_ARTICLE, LP_SP, T_PERIOD_OF, LP_SP_P, LP_SP, T_SECONDS},
    {T_LIGHT, LP_SP_CHR},
    {T_FIXED_LIGHT},
    {T_LIGHT},
};

const LightPattern* pLightPatterns(int l) {
  switch (l) {
    case L_GER: return kGermanLights;
    case L_SPA:
    case L_FRE: return kSpanishFrenchLights;
    case L_ITA: return kItalianLights;
    default: return kEnglishLights;
  }
}

// A period or range: a whole number plain, else one decimal. Nothing for a
// value no light has (not finite, or beyond 32 bits).
void vLightNumber(double x, char* pcOut) {
  pcOut[0] = 0;
  if (!std::isfinite(x) || std::fabs(x) > 2.0e9) return;
  const S32 whole = (S32)x;
  if (x - whole == 0) {
    ut_itoa(whole, pcOut, 10);
    return;
  }
  const S32 n = ut_sprintf(pcOut, "% 3.1f", x);
  pcOut[n < 0 ? 0 : n] = 0;
}

void vLight(int l, SINT nSlot, const XP_OBJ_DESCR* d, char* pcOut) {
  S32 bChr = 0, bColour = 0, bPeriod = 0, bRange = 0;
  U8 ucChr = 0;
  XP_OBJECT_VALUE colour{};
  double dPeriod = 0, dRange = 0;
  xp_get_light_attrib_values(&bChr, &ucChr, &bColour, &colour, &bPeriod, &dPeriod, &bRange, &dRange, d);
  const SINT nChr = bChr ? nCharacterWord(ucChr) : 0;
  char acColours15[XP_TEXT_SIZE] = "", acColours28[XP_TEXT_SIZE] = "", acNumber[64];
  if (bColour) {
    vColourList(colour, COL_FIXED_LIGHT, acColours15);
    vColourList(colour, COL_LIGHT, acColours28);
  }
  SINT nRow = 0;
  while (nRow < 10 && LIGHT_SLOTS[nRow] != nSlot) nRow++;
  if (nRow == 10) return;
  PhWork w;
  for (const S16 t : pLightPatterns(l)[nRow]) {
    if (t == LP_END) break;
    if (t > 0) {
      w.Word(t);
      continue;
    }
    switch (t) {
      case LP_SP: w.Add(" "); break;
      case LP_COL15_SP:
      case LP_COL28_SP: {
        const char* pc = t == LP_COL15_SP ? acColours15 : acColours28;
        if (pc[0] != 0) {
          w.Add(pc);
          w.Add(" ");
        }
        break;
      }
      case LP_SP_COL15:
      case LP_SP_COL28: {
        const char* pc = t == LP_SP_COL15 ? acColours15 : acColours28;
        if (pc[0] != 0) {
          w.Add(" ");
          w.Add(pc);
        }
        break;
      }
      case LP_CHR:
        if (nChr != 0) w.Word(nChr);
        break;
      case LP_SP_CHR:
        if (nChr != 0) {
          w.Add(" ");
          w.Word(nChr);
        }
        break;
      case LP_CHR_SP:
        if (nChr != 0) {
          w.Word(nChr);
          w.Add(" ");
        }
        break;
      case LP_SP_P:
      case LP_SP_R:
        if (t == LP_SP_P ? bPeriod : bRange) {
          vLightNumber(t == LP_SP_P ? dPeriod : dRange, acNumber);
          if (acNumber[0] != 0) {
            w.Add(" ");
            w.Add(acNumber);
          }
        }
        break;
      default: break;
    }
  }
  w.Done(pcOut);
}

// ---- The slots ----------------------------------------------------------------------------

template <int l, int s>
void vSlot(const XP_OBJ_DESCR* d, char* pcOut) {
  const SINT k = d->iMaxLines > 0 ? (U8)d->uiObjCode[0] : 0;
  if constexpr (s == 0) {
    ut_strncpy(pcOut, xp_ch2_GetS57CodeTextShortDescription(k), XP_TEXT_SIZE - 1);
  } else if constexpr (s == 1) {
    vNavaid(l, d, pcOut, B_BUOY_KIND, B_BUOY_SHAPE, A_BOYSHP, COL_BUOY);
  } else if constexpr (s == 2) {
    vNavaid(l, d, pcOut, B_BEACON_KIND, B_BEACON_SHAPE, A_BCNSHP, COL_BEACON);
  } else if constexpr ((s >= 3 && s <= 8) || (s >= 17 && s <= 20)) {
    vLight(l, s, d, pcOut);
  } else if constexpr (s == 9) {
    // The kind of fog signal: without its category the output stays.
    const PhFound f = fSearch(XP_CLASS_FOGSIG, A_CATFOG, d);
    if (!f.b) return;
    const SINT nKind = nWordOf(B_FOG_KIND, ucEnumOf(f));
    PhWork w;
    if (bColoursFirst(l)) {
      if (nKind != 0) {
        w.Word(nKind);
        w.Add(" ");
      }
      w.Word(T_FOG_SIGNAL);
    } else {
      w.Word(T_FOG_SIGNAL);
      if (nKind != 0) {
        w.Add(" ");
        w.Word(nKind);
      }
    }
    w.Done(pcOut);
  } else if constexpr (s == 10 || s == 11) {
    // Topmark (with its shape and own full stop) and daymark (with name).
    const SINT c = s == 10 ? XP_CLASS_TOPMAR : C_DAYMAR;
    char acColours[XP_TEXT_SIZE];
    vColours(c, s == 10 ? COL_TOPMARK : COL_DAYMARK, d, acColours);
    PhWork w;
    if (bColoursFirst(l) && acColours[0] != 0) {
      w.Add(acColours);
      w.Add(" ");
    }
    w.Word(s == 10 ? T_TOPMARK : T_DAYMARK);
    if (!bColoursFirst(l) && acColours[0] != 0) {
      w.Add(" ");
      w.Add(acColours);
    }
    if constexpr (s == 10) {
      // The shape words bring their own separator.
      if (const SINT n = nValueWord(c, A_TOPSHP, B_TOPMARK_SHAPE, d)) w.Word(n);
      w.Word(T_FULL_STOP);
    } else {
      vName(w, c, d);
    }
    w.Done(pcOut);
  } else if constexpr (s == 12) {
    vCardinal(l, C_BOYCAR, T_CARDINAL_BUOY, d, pcOut);
  } else if constexpr (s == 13) {
    vCardinal(l, C_BCNCAR, T_CARDINAL_BEACON, d, pcOut);
  } else {
    // Connectives and the sentence end: "having" (German and Italian say
    // "with"), "and" (German "with"), the full stop, the fog signal.
    SINT n = T_FULL_STOP;
    if (s == 14) n = l == L_GER || l == L_ITA ? T_WITH : T_HAVING;
    if (s == 15) n = l == L_GER ? T_WITH : T_AND;
    if (s == 21) n = T_FOG_SIGNAL;
    PhWork w;
    w.Word(n);
    w.Done(pcOut);
  }
}

template <int l, std::size_t... s>
constexpr auto aTable(std::index_sequence<s...>) {
  struct Table {
    XP_PHRASE_CONSTR a[XP_PHRASE_SLOTS];
  };
  return Table{{&vSlot<l, (int)s>...}};
}

constexpr auto kEng = aTable<L_ENG>(std::make_index_sequence<XP_PHRASE_SLOTS>());
constexpr auto kFre = aTable<L_FRE>(std::make_index_sequence<XP_PHRASE_SLOTS>());
constexpr auto kSpa = aTable<L_SPA>(std::make_index_sequence<XP_PHRASE_SLOTS>());
constexpr auto kGer = aTable<L_GER>(std::make_index_sequence<XP_PHRASE_SLOTS>());
constexpr auto kIta = aTable<L_ITA>(std::make_index_sequence<XP_PHRASE_SLOTS>());

}  // namespace

#define XP_SLOTS_OF(t)                                                                                     \
  {t.a[0],  t.a[1],  t.a[2],  t.a[3],  t.a[4],  t.a[5],  t.a[6],  t.a[7],  t.a[8],  t.a[9],  t.a[10],         \
   t.a[11], t.a[12], t.a[13], t.a[14], t.a[15], t.a[16], t.a[17], t.a[18], t.a[19], t.a[20], t.a[21]}

const XP_PHRASE_CONSTR Eng_PhraseConstr[XP_PHRASE_SLOTS] = XP_SLOTS_OF(kEng);
const XP_PHRASE_CONSTR Fre_PhraseConstr[XP_PHRASE_SLOTS] = XP_SLOTS_OF(kFre);
const XP_PHRASE_CONSTR Spa_PhraseConstr[XP_PHRASE_SLOTS] = XP_SLOTS_OF(kSpa);
const XP_PHRASE_CONSTR Ger_PhraseConstr[XP_PHRASE_SLOTS] = XP_SLOTS_OF(kGer);
const XP_PHRASE_CONSTR Ita_PhraseConstr[XP_PHRASE_SLOTS] = XP_SLOTS_OF(kIta);

#undef XP_SLOTS_OF
