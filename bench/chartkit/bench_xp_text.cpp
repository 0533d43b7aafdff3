// Describing 100 buoy structures (a lateral buoy with its light and its
// topmark, varied colours, shapes, characters, periods and ranges) in each
// of the five languages through the description rules, against printing
// the same sentences with one snprintf each from the same values, in one
// run. The descriptions are built once; the wording is what is measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "chartkit/xp_desc.h"
#include "chartkit/xp_lang.h"

namespace {

constexpr int STRUCTURES = 100;

// Both benchmarks draw on these raw numbers. The attribute codes start at 1, because the printing
// benchmark adds them to table offsets and a 0 would pick the entry just before a group.
struct Values {
  U8 buoyColours[2], shape, character, lightColour, topmarkColour, topmarkShape;
  double period, range;
  char name[8];
};

// Each modulus keeps a code within its group of table words while neighbouring structures differ.
// For i = 5 the buoy colours are 6 and 13, the shape 6, the character 7, the light colour 13, the
// topmark colour 3 and shape 6, the period 7.5, the range 8 and the name "A5". The two buoy
// colours coincide when i % 13 is 6.
Values ValuesOf(int i) {
  Values v{};
  v.buoyColours[0] = (U8)(1 + i % 13);
  v.buoyColours[1] = (U8)(1 + (i * 7 + 3) % 13);
  v.shape = (U8)(1 + i % 8);
  v.character = (U8)(2 + i % 19);
  v.lightColour = (U8)(1 + (i * 5) % 13);
  v.topmarkColour = (U8)(1 + (i * 3) % 13);
  v.topmarkShape = (U8)(1 + i % 32);
  // Odd structures get half seconds, so both whole and fractional periods have to be worded.
  v.period = i % 2 ? 2.5 + i % 10 : 1 + i % 10;
  v.range = 3 + i % 20;
  std::snprintf(v.name, sizeof v.name, "A%d", i);
  return v;
}

// Copies the first n bytes of the value to the start of the union, whichever member they belong
// to, so n must not exceed the union's size.
void Store(XP_OBJ_DESCR* d, U8 kind, U16 code, U8 type, const void* pValue, size_t n) {
  XP_OBJECT_VALUE v{};
  v.ucAttributeType = type;
  std::memcpy(&v.unAttributeValue, pValue, n);
  xp_store_attributes(d, kind, code, &v);
}
// An object entry has no value; the empty string only gives memcpy a valid pointer for its zero
// bytes.
void Object(XP_OBJ_DESCR* d, U8 cls) { Store(d, XP_OBJECT_ENTRY, cls, 0, "", 0); }
void Enum(XP_OBJ_DESCR* d, U16 code, U8 e) { Store(d, XP_ATTRIBUTE_ENTRY, code, 1, &e, 1); }
// n must fit the list array of the union, as nothing here checks it.
void Colours(XP_OBJ_DESCR* d, const U8* c, SINT n) {
  XP_ATTRIB_VALUE u{};
  u.sList.iNoInList = n;
  std::memcpy(u.sList.ucAttributeListValue, c, (size_t)n);
  Store(d, XP_ATTRIBUTE_ENTRY, ATTR_COLOUR, 2, &u, sizeof u);
}
// The unit travels in the high four bits of the entry kind, with 1 in the low four: unit 10 gives
// 0xA1 and unit 7 gives 0x71. A unit above 15 would lose its upper bits in the cast.
void Number(XP_OBJ_DESCR* d, U16 code, U8 unit, double x) { Store(d, (U8)(unit << 4 | 1), code, 4, &x, sizeof x); }
// The text is stored by length, without copying its terminator.
void Name(XP_OBJ_DESCR* d, const char* t) {
  XP_ATTRIB_VALUE u{};
  u.sString.iNoOfCharsInString = (SINT)std::strlen(t);
  std::memcpy(u.sString.cString, t, std::strlen(t));
  Store(d, XP_ATTRIBUTE_ENTRY, ATTR_OBJNAM, 7, &u, sizeof u);
}

// Keeps each structure's plain values beside the descriptor built from them, so index i means the
// same sentence in both benchmarks.
struct Structures {
  std::unique_ptr<XP_OBJSLIST_CONTEXT> list = std::make_unique<XP_OBJSLIST_CONTEXT>();
  Values values[STRUCTURES];
  Structures() {
    xp_reset_objectinfo_list(list.get());
    for (int i = 0; i < STRUCTURES; i++) {
      const Values& v = values[i] = ValuesOf(i);
      XP_OBJ_DESCR* d = &list->sObjsInfo.sObjDescr[i];
      // The calls name no owner for an attribute, so each object is stored before its own
      // attributes. All three objects carry ATTR_COLOUR, and only this order tells their colours
      // apart.
      Object(d, 14);
      Colours(d, v.buoyColours, 2);
      Enum(d, ATTR_BOYSHP, v.shape);
      Name(d, v.name);
      Object(d, 71);
      Enum(d, 101, v.character);
      Colours(d, &v.lightColour, 1);
      Number(d, 128, 10, v.period);
      Number(d, 142, 7, v.range);
      Object(d, 143);
      Colours(d, &v.topmarkColour, 1);
      Enum(d, ATTR_TOPSHP, v.topmarkShape);
      d->sMasterRelationInfo = {1, 2, 1, 0, 1};
    }
    // The descriptors are filled directly instead of through the loader, so the line count is set
    // by hand.
    list->sObjsInfo.iMaxLines = STRUCTURES;
  }
};

// The benchmark argument indexes this array as well as the sentence patterns and word tables
// below, so all three must keep the same language order.
const SINT kLanguages[5] = {XP_ENGLISH, XP_FRENCH, XP_SPANISH, XP_GERMAN, XP_ITALIAN};

void BM_DescribeHundredBuoyStructures(benchmark::State& state) {
  static Structures s;
  const SINT language = kLanguages[state.range(0)];
  xp_Init(language, nullptr, nullptr, nullptr, PL_METERS);
  char text[XP_TEXT_SIZE];
  for (auto _ : state) {
    for (int i = 0; i < STRUCTURES; i++) {
      // The flag is passed by address, so it is set again for each call along with the emptied
      // text; no call starts from what the previous one left.
      BOOLEAN flag = TRUE;
      text[0] = 0;
      xp_GetNaturalLanguageString(&s.list->sObjsInfo.sObjDescr[i], text, &flag);
      benchmark::DoNotOptimize(text);
    }
    benchmark::ClobberMemory();
  }
  // The language is shared state of the library, so English is put back for whatever runs next.
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
}
BENCHMARK(BM_DescribeHundredBuoyStructures)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The baseline: each sentence printed at once by one snprintf of the
// language's sentence pattern, its words picked from the same tables by the
// same numbers.
const char* const kSentences[5] = {
    "%1$s-%2$s lateral buoy %3$s \"%4$s\" having %5$s %6$s light with a period of %7$g seconds and a range of %8$g "
    "miles. %9$s topmark%10$s.",
    "bou\xe9" "e lat\xe9rale %3$s %1$s-%2$s \"%4$s\" ayant un feu %6$s %5$s avec une p\xe9riode de %7$g secondes et "
    "une port\xe9" "e de %8$g milles. Voyant %9$s%10$s.",
    "boya lateral %3$s %1$s-%2$s \"%4$s\" habiente una luz %6$s %5$s con periodo de %7$g segundos y alcance de %8$g "
    "millas. Marca de tope %9$s%10$s.",
    "%1$s-%2$s Lateralboje %3$s \"%4$s\" mit %5$s %6$s alle %7$g Sekunden sichtbar auf %8$g Meilen. %9$s "
    "Toppzeichen%10$s.",
    "boa laterale %3$s %1$s-%2$s \"%4$s\" con luce %6$s %5$s di periodo %7$g secondi e portata %8$g miglia. Miraglio "
    "%9$s%10$s.",
};

// One iteration prints all 100 sentences, as one iteration of the describing benchmark does, so
// the two times compare directly.
void BM_PrintHundredBuoySentences(benchmark::State& state) {
  static Structures s;
  const int l = (int)state.range(0);
  const char* const* const tables[5] = {xp_EnglishTable, xp_FrenchTable, xp_SpanishTable, xp_GermanTable,
                                        xp_ItalianTable};
  const char* const* t = tables[l];
  char text[XP_TEXT_SIZE];
  for (auto _ : state) {
    for (int i = 0; i < STRUCTURES; i++) {
      const Values& v = s.values[i];
      // The arguments keep one order for all languages, and the numbered conversions of each
      // pattern rearrange them. The same colour code has a different offset for each use: colour 3
      // is t[43] on the buoy, t[30] on the light and t[69] on the topmark.
      std::snprintf(text, sizeof text, kSentences[l], t[40 + v.buoyColours[0]], t[40 + v.buoyColours[1]],
                    t[148 + v.shape], v.name, t[27 + v.lightColour], t[91 + v.character], v.period, v.range,
                    t[66 + v.topmarkColour], t[163 + v.topmarkShape]);
      benchmark::DoNotOptimize(text);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PrintHundredBuoySentences)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
