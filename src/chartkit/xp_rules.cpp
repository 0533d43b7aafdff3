// Description rules. The single-object rule of a class is chosen from one
// table; a rule whose attributes are missing falls back to naming the
// object (class and name). The master and slave rules join the rules of a
// structure's members with the language's connectives. Phrase slots are
// reached only through the calling task's constructor table.
#include "chartkit/xp_rules.h"

#include <cstring>

#include "chartkit/ut_string.h"
#include "chartkit/xp_attr.h"
#include "chartkit/xp_liphrase.h"

namespace {

// Only R_NAME is given a value; the others count up from it in order, so the numbers in the notes
// beside them are not enumerator values: R_ROCK is 51, not 37.
enum RuleKind : U8 {
  R_NAME = 36,
  R_SLOT_COLOUR,  // 01, 02, 03: slot when COLOUR has a value
  R_SLOT_CATCAM,  // 04, 05
  R_LIGHT,        // 06_15
  R_FOG,          // 16_17
  R_TOPMARK,      // 18
  R_LANDMARK,     // 19_20
  R_P5,           // 21_22, 32
  R_CLEARANCE,    // 23_24, 29
  R_P4,           // 25_26, 31
  R_P1,           // 28
  R_DEPTHS,       // 30
  R_P6,           // 33
  R_P7,           // 34
  R_META,         // 35
  R_ROCK,         // 37
  R_GUIDE,        // 38
};

// A code of 0 in a, b or c means no attribute, because sArgs skips it. Kinds whose case in
// xp_IdentifyTextStringRule names its own codes, such as R_DEPTHS and R_CLEARANCE, leave all three
// at 0.
struct Rule {
  U8 kind;
  U8 slot;    // phrase slot of the navaid rules
  U16 a, b;   // the class's attributes in the rule's order
  U16 c;
};

// The rule of each class code; classes not listed are named (rule 36).
struct RuleTable {
  Rule at[256];
  // The fill with R_NAME has to come first: the assignments after it replace entries, and a class
  // that none of them touches keeps the naming rule.
  RuleTable() {
    for (Rule& r : at) r = Rule{R_NAME, 0, 0, 0, 0};
    for (SINT c : {12, 13, 14, 15, 16}) at[c] = Rule{R_SLOT_COLOUR, 1, 0, 0, 0};
    for (SINT c : {6, 7, 8, 9}) at[c] = Rule{R_SLOT_COLOUR, 2, 0, 0, 0};
    at[40] = Rule{R_SLOT_COLOUR, 11, 0, 0, 0};
    at[11] = Rule{R_SLOT_CATCAM, 12, 0, 0, 0};
    at[5] = Rule{R_SLOT_CATCAM, 13, 0, 0, 0};
    at[71] = Rule{R_LIGHT, 0, 0, 0, 0};
    at[56] = Rule{R_FOG, 0, 0, 0, 0};
    at[143] = Rule{R_TOPMARK, 10, 0, 0, 0};
    at[76] = Rule{R_LANDMARK, 0, 0, 0, 0};
    static const U16 p5[][2] = {{19, 89},  {101, 47}, {131, 62}, {2, 7},     {3, 99},   {22, 12},  {24, 120},
                                {28, 14},  {29, 15},  {30, 16},  {33, 18},   {35, 19},  {45, 22},  {52, 120},
                                {68, 120}, {69, 120}, {77, 37},  {95, 41},   {98, 44},  {100, 45}, {102, 120},
                                {106, 120}, {118, 5}, {126, 108}, {127, 58}, {132, 63}, {133, 63}, {137, 120},
                                {144, 6},  {148, 120}, {149, 120}, {150, 120}, {155, 67}, {157, 68}, {158, 69}};
    for (const auto& r : p5) at[r[0]] = Rule{R_P5, 0, r[1], 0, 0};
    for (SINT c : {17, 25, 103}) at[c] = Rule{R_CLEARANCE, 0, 0, 0, 0};
    static const U16 p4[][2] = {{94, 39},  {97, 43},  {4, 8},    {18, 10},  {39, 20},  {43, 21},  {44, 23},
                                {59, 24},  {62, 29},  {65, 30},  {66, 31},  {67, 32},  {107, 48}, {108, 49},
                                {112, 51}, {123, 54}, {124, 55}, {125, 56}, {128, 59}, {129, 60}, {130, 61},
                                {134, 57}};
    for (const auto& r : p4) at[r[0]] = Rule{R_P4, 0, r[1], 0, 0};
    at[96] = Rule{R_P1, 0, 42, 143, 151};
    at[159] = Rule{R_P1, 0, 70, 143, 151};
    for (SINT c : {26, 41, 46, 104}) at[c] = Rule{R_DEPTHS, 0, 0, 0, 0};
    // These pairs hold only the second attribute; the R_P6 case itself puts 120 in front. So class
    // 92 is asked for 120 and then 38.
    static const U16 p6[][2] = {{1, 7}, {92, 38}, {93, 40}, {99, 48}, {120, 52}};
    for (const auto& r : p6) at[r[0]] = Rule{R_P6, 0, r[1], 0, 0};
    at[75] = Rule{R_P7, 0, 85, 96, 0};
    at[141] = Rule{R_P7, 0, 82, 84, 0};
    at[42] = Rule{R_P7, 0, 138, 84, 0};
    for (SINT c = 81; c <= 90; c++) at[c] = Rule{R_META, 0, 0, 0, 0};
    at[154] = Rule{R_ROCK, 0, 0, 0, 0};
    at[214] = Rule{R_GUIDE, 0, 0, 0, 0};
  }
};

// The table is built on the first call and only read afterwards. The mask keeps the index within
// the 256 entries, so code 300 gets the rule of class 44, while the caller goes on with the
// unmasked code.
const Rule& rRuleOf(SINT k) {
  static const RuleTable s_table;
  return s_table.at[k & 0xFF];
}

// nSlot is not checked, so it must lie within the constructor table. The result is ERR_SUCCESS
// whatever the constructor wrote, so a slot rule never makes eMasterSlave stop early.
ERRORCODE eSlot(SINT nSlot, const XP_OBJ_DESCR* d, char* pcOut) {
  xp_pGetPhraseConstr()[nSlot](d, pcOut);
  return ERR_SUCCESS;
}

// The phrase arguments of class k: its name and up to three attributes.
XP_PHRASE_ARGS sArgs(SINT k, const XP_OBJ_DESCR* d, const char* pcName, U16 a, U16 b, U16 c) {
  // Zeroed first, so an attribute whose code is 0 reads as not found. The name is kept as a
  // pointer: the caller's buffer has to live until the phrase has been built.
  XP_PHRASE_ARGS args{};
  args.nClass = k;
  args.pDescr = d;
  args.bName = pcName[0] != 0;
  args.pcName = pcName;
  const U16 codes[3] = {a, b, c};
  for (int i = 0; i < 3; i++)
    if (codes[i] != 0) args.a[i] = xp_PhraseAttr(k, codes[i], d);
  return args;
}

// A colour attribute that is present but has an empty list counts as no colour.
bool bHasColour(SINT k, const XP_OBJ_DESCR* d) {
  const XP_PHRASE_ATTR a = xp_PhraseAttr(k, ATTR_COLOUR, d);
  return a.bFound && a.sValue.unAttributeValue.sList.iNoInList >= 1;
}

// The tests must keep their order: a missing fl settles the slot before litchr is looked at, and a
// colour with an empty list goes to the naming phrase before any other slot is chosen. The slots
// get only the descriptor; the name is used in the naming branch alone.
ERRORCODE eLight(const XP_OBJ_DESCR* d, const char* pcName, char* pcOut) {
  S32 fl = 0, fc = 0, fs = 0, fv = 0;
  U8 litchr = 0;
  XP_OBJECT_VALUE colour{};
  double sigper = 0, valnmr = 0;
  xp_get_light_attrib_values(&fl, &litchr, &fc, &colour, &fs, &sigper, &fv, &valnmr, d);
  if (!fl) return eSlot(20, d, pcOut);
  if (fc && colour.unAttributeValue.sList.iNoInList < 1) {
    XP_PHRASE_ARGS args = sArgs(XP_CLASS_LIGHTS, d, pcName, 0, 0, 0);
    return xp_lang_idependent_phrase09(&args, pcOut);
  }
  // With litchr 1 the flag fs plays no part: colour and fv give slot 7, colour alone 8, and no
  // colour 19 even when fv is set.
  if (litchr == 1) return eSlot(fc ? (fv ? 7 : 8) : 19, d, pcOut);
  if (!fc) return eSlot(fs ? 17 : 18, d, pcOut);
  // Reached only with a colour and a litchr other than 1. Both flags give slot 3, fs alone 4, fv
  // alone 5 and neither 6.
  return eSlot(fs && fv ? 3 : fs ? 4 : fv ? 5 : 6, d, pcOut);
}

ERRORCODE eGuide(const XP_OBJ_DESCR* d, const char* pcName, char* pcOut) {
  char w[XP_TEXT_SIZE], acPart[XP_TEXT_SIZE];
  w[0] = 0;
  auto add = [&](const char* pc) { ut_strncat(w, pc, XP_TEXT_SIZE - 1 - ut_strlen(w)); };
  // A missing attribute drops its separator with it: with only 221 and 202 present, the text is
  // the name, a blank, the first phrase, " - " and the second phrase.
  auto part = [&](U16 code, const char* pcAfter) {
    XP_PHRASE_ARGS args = sArgs(XP_CLASS_PSGIIO, d, pcName, code, 0, 0);
    if (!args.a[0].bFound) return;
    xp_lang_idependent_phrase12(&args, acPart);
    add(acPart);
    add(pcAfter);
  };
  if (pcName[0] != 0) {
    add(pcName);
    add(" ");
  }
  part(221, " - ");
  // The order here is the order of the text, not that of the codes, so sorting the list would
  // change the description.
  for (U16 code : {223, 224, 226, 225, 106}) part(code, " ");
  part(202, "");
  ut_strcpy(pcOut, w);
  return ERR_SUCCESS;
}

}  // namespace

// pcName is emptied before the lookup, so a missing attribute or a value type not handled below
// leaves an empty name. The buffer must hold at least XP_MAX_CHARS + 1 bytes.
void xp_GetObjectName(SINT nClass, const XP_OBJ_DESCR* d, char* pcName) {
  pcName[0] = 0;
  const XP_PHRASE_ATTR a = xp_PhraseAttr(nClass, ATTR_OBJNAM, d);
  if (!a.bFound) return;
  const XP_ATTRIB_VALUE& u = a.sValue.unAttributeValue;
  if (a.sValue.ucAttributeType == 7) {
    // The count comes from the value and is limited both ways: a negative one would become a huge
    // size in the cast, and one above XP_MAX_CHARS would copy too much.
    const SINT n = u.sString.iNoOfCharsInString < 0              ? 0
                   : u.sString.iNoOfCharsInString > XP_MAX_CHARS ? XP_MAX_CHARS
                                                                 : u.sString.iNoOfCharsInString;
    std::memcpy(pcName, u.sString.cString, (size_t)n);
    pcName[n] = 0;
  } else if (a.sValue.ucAttributeType == 5 || a.sValue.ucAttributeType == 6 || a.sValue.ucAttributeType == 8) {
    xp_GetResourceText(nClass, u.ulUnsignedInteger, pcName);
  }
}

// A case that has what it needs returns; one that lacks its attributes breaks out to the naming
// phrase at the end. For class 17, a found attribute 146 gives phrase 02, and without it phrase 09
// names the object.
ERRORCODE xp_IdentifyTextStringRule(SINT k, const XP_OBJ_DESCR* d, char* pcOut) {
  char acName[XP_TEXT_SIZE];
  xp_GetObjectName(k, d, acName);
  const Rule& r = rRuleOf(k);
  XP_PHRASE_ARGS args;
  switch (r.kind) {
    case R_SLOT_COLOUR:
      if (bHasColour(k, d)) return eSlot(r.slot, d, pcOut);
      break;
    case R_SLOT_CATCAM:
      if (xp_PhraseAttr(k, ATTR_CATCAM, d).bFound) return eSlot(r.slot, d, pcOut);
      break;
    case R_LIGHT:
      return eLight(d, acName, pcOut);
    case R_FOG:
      return eSlot(xp_PhraseAttr(k, 26, d).bFound ? 9 : 21, d, pcOut);
    case R_TOPMARK:
      if (xp_PhraseAttr(k, ATTR_TOPSHP, d).bFound && bHasColour(k, d)) return eSlot(r.slot, d, pcOut);
      break;
    case R_LANDMARK:
      args = sArgs(k, d, acName, 36, 89, 0);
      if (args.a[0].bFound) return xp_lang_idependent_phrase10(&args, pcOut);
      // Without 36, attribute 89 moves from second place to first, where the R_P5 rules also put
      // the attribute of phrase 05. That phrase is used even if 89 is missing too.
      args = sArgs(76, d, acName, 89, 0, 0);
      return xp_lang_idependent_phrase05(&args, pcOut);
    case R_P5:
      args = sArgs(k, d, acName, r.a, 0, 0);
      if (args.a[0].bFound) return xp_lang_idependent_phrase05(&args, pcOut);
      break;
    case R_CLEARANCE:
      args = sArgs(k, d, acName, 146, 92, 0);
      if (args.a[0].bFound) return xp_lang_idependent_phrase02(&args, pcOut);
      break;
    case R_P4:
      args = sArgs(k, d, acName, r.a, 0, 0);
      if (args.a[0].bFound) return xp_lang_idependent_phrase04(&args, pcOut);
      break;
    case R_P1:
      args = sArgs(k, d, acName, r.a, r.b, r.c);
      if (args.a[0].bFound) return xp_lang_idependent_phrase01(&args, pcOut);
      break;
    case R_DEPTHS:
      args = sArgs(k, d, acName, ATTR_DRVAL1, ATTR_DRVAL2, ATTR_DUNITS);
      if (args.a[0].bFound) return xp_lang_idependent_phrase03(&args, pcOut);
      break;
    case R_P6:
      args = sArgs(k, d, acName, 120, r.a, 0);
      // Either attribute is enough here, so phrase 06 has to cope with a[0] missing.
      if (args.a[0].bFound || args.a[1].bFound) return xp_lang_idependent_phrase06(&args, pcOut);
      break;
    case R_P7:
      args = sArgs(k, d, acName, r.a, r.b, 0);
      if (args.a[0].bFound) return xp_lang_idependent_phrase07(&args, pcOut);
      break;
    case R_META:
      args = sArgs(k, d, acName, 0, 0, 0);
      return xp_lang_idependent_phrase08(&args, pcOut);
    case R_ROCK:
      args = sArgs(k, d, acName, 0, 0, 0);
      return xp_lang_idependent_phrase11(&args, pcOut);
    case R_GUIDE:
      return eGuide(d, acName, pcOut);
    default:
      break;
  }
  args = sArgs(k, d, acName, 0, 0, 0);
  return xp_lang_idependent_phrase09(&args, pcOut);
}

// ---- Master and slave rules ---------------------------------------------------------------

namespace {

// The pieces of a master and slave text: the rules' texts of the master
// and of each slave class, the connectives, a blank.
enum MsPiece : U8 { MS_END, MS_M, MS_L, MS_F, MS_CAP_T, MS_CAP_P, MS_S14, MS_S15, MS_S16, MS_BLANK };

// Row n - 1 is rule n. The entries a row leaves out are zero, which is MS_END, so MS_END must stay
// the first enumerator. Rule 5 reads as master, "having", light and sentence end, with no blank
// before the end.
constexpr MsPiece kMsRules[9][14] = {
    {MS_M, MS_BLANK, MS_S14, MS_BLANK, MS_L, MS_BLANK, MS_S15, MS_BLANK, MS_F, MS_S16, MS_BLANK, MS_CAP_T},
    {MS_M, MS_BLANK, MS_S14, MS_BLANK, MS_L, MS_S16, MS_BLANK, MS_CAP_T},
    {MS_M, MS_BLANK, MS_S14, MS_BLANK, MS_F, MS_S16, MS_BLANK, MS_CAP_T},
    {MS_M, MS_BLANK, MS_S14, MS_BLANK, MS_L, MS_BLANK, MS_S15, MS_BLANK, MS_F, MS_S16},
    {MS_M, MS_BLANK, MS_S14, MS_BLANK, MS_L, MS_S16},
    {MS_M, MS_BLANK, MS_S14, MS_BLANK, MS_F, MS_S16},
    {MS_M, MS_S16, MS_BLANK, MS_CAP_T},
    {MS_M, MS_S16},
    {MS_M, MS_S16, MS_BLANK, MS_CAP_P},
};

// The class rules all run on the same descriptor; only the class code changes between the master
// and its slaves.
ERRORCODE eMasterSlave(SINT nRule, const XP_OBJ_DESCR* d, char* pcOut) {
  char acText[XP_TEXT_SIZE], acPiece[XP_TEXT_SIZE];
  std::memset(acText, 0, sizeof acText);
  auto add = [&](const char* pc) { ut_strncat(acText, pc, XP_TEXT_SIZE - 1 - ut_strlen(acText)); };
  // With no lines the master is class 0, which has no entry of its own in the rule table and is
  // therefore named.
  const SINT nMaster = d->iMaxLines > 0 ? d->uiObjCode[0] : 0;
  ERRORCODE e = ERR_SUCCESS;
  for (const MsPiece p : kMsRules[nRule - 1]) {
    if (p == MS_END) break;
    if (p == MS_BLANK) {
      add(" ");
      continue;
    }
    // Clearing the piece keeps the previous text from being added again when a rule writes
    // nothing.
    std::memset(acPiece, 0, sizeof acPiece);
    if (p == MS_S14 || p == MS_S15 || p == MS_S16) {
      xp_pGetPhraseConstr()[p == MS_S14 ? 14 : p == MS_S15 ? 15 : XP_SLOT_SENTENCE_END](d, acPiece);
    } else {
      const SINT nClass = p == MS_M       ? nMaster
                          : p == MS_L     ? XP_CLASS_LIGHTS
                          : p == MS_F     ? XP_CLASS_FOGSIG
                          : p == MS_CAP_T ? XP_CLASS_TOPMAR
                                          : XP_CLASS_POIWRK;
      e = xp_IdentifyTextStringRule(nClass, d, acPiece);
      if (!ch2_bOk(e)) return e;
      // These two pieces follow a sentence end, so they alone pass through xp_FormatTextString
      // before being added.
      if (p == MS_CAP_T || p == MS_CAP_P) xp_FormatTextString(acPiece);
    }
    add(acPiece);
  }
  ut_strcpy(pcOut, acText);
  return e;
}

}  // namespace

ERRORCODE xp_masterslave_object_rule01(const XP_OBJ_DESCR* d, char* pcOut) { return eMasterSlave(1, d, pcOut); }
ERRORCODE xp_masterslave_object_rule02(const XP_OBJ_DESCR* d, char* pcOut) { return eMasterSlave(2, d, pcOut); }
ERRORCODE xp_masterslave_object_rule03(const XP_OBJ_DESCR* d, char* pcOut) { return eMasterSlave(3, d, pcOut); }
ERRORCODE xp_masterslave_object_rule04(const XP_OBJ_DESCR* d, char* pcOut) { return eMasterSlave(4, d, pcOut); }
ERRORCODE xp_masterslave_object_rule05(const XP_OBJ_DESCR* d, char* pcOut) { return eMasterSlave(5, d, pcOut); }
ERRORCODE xp_masterslave_object_rule06(const XP_OBJ_DESCR* d, char* pcOut) { return eMasterSlave(6, d, pcOut); }
ERRORCODE xp_masterslave_object_rule07(const XP_OBJ_DESCR* d, char* pcOut) { return eMasterSlave(7, d, pcOut); }
ERRORCODE xp_masterslave_object_rule08(const XP_OBJ_DESCR* d, char* pcOut) { return eMasterSlave(8, d, pcOut); }
ERRORCODE xp_masterslave_object_rule09(const XP_OBJ_DESCR* d, char* pcOut) { return eMasterSlave(9, d, pcOut); }

// The range test protects the table index: 0 would read the row before the first and 10 the one
// past the last.
ERRORCODE xp_masterslave_object_rule(SINT nRule, const XP_OBJ_DESCR* d, char* pcOut) {
  return nRule >= 1 && nRule <= 9 ? eMasterSlave(nRule, d, pcOut) : ERR_SUCCESS;
}
