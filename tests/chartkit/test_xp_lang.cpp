// The description text tables: the look-ups by number, class, attribute
// and value, the built-in text resources, and the data of the five
// languages judged as a whole (same shape, nothing English says left
// unsaid, every character one the window's font can draw after its
// conversion).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "chartkit/xp_desc.h"
#include "common/u_unicode.h"

namespace {

// The position is the language number given to xp_SetLanguage, because the tests below index with
// it directly. English must stay at 0, since it is the reference row and the fallback for numbers
// outside 0 to 4.
const char* const* const kPhrases[5] = {xp_EnglishTable, xp_FrenchTable, xp_SpanishTable, xp_GermanTable,
                                        xp_ItalianTable};
// Indexed by language like kPhrases. Within a language the attribute code itself is the index:
// code 109 leads to text number 110, which is zero-based entry 109.
const char* const* const kAttributes[5] = {xp_EnglishAttributeTable, xp_FrenchAttributeTable,
                                           xp_SpanishAttributeTable, xp_GermanAttributeTable,
                                           xp_ItalianAttributeTable};
// Text numbers count from 1, so number n is entry n - 1. The short description of class 14 is text
// 1201 + 14 = 1215, entry 1214.
const char* const* const kSystem[5] = {xp_EnglishSystemTextResourcesTable, xp_FrenchSystemTextResourcesTable,
                                       xp_SpanishSystemTextResourcesTable, xp_GermanSystemTextResourcesTable,
                                       xp_ItalianSystemTextResourcesTable};

// Building a std::string from a null pointer is undefined, so null becomes a visible word. This
// also keeps two answers apart: "(null)" for a value without a text, and an empty string for a
// text that exists but is blank.
std::string Str(const char* p) { return p == nullptr ? "(null)" : p; }

TEST(XpLanguageTables, LookUpsInEnglish) {
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
  // The look-ups run while this array is being built, so xp_Init has to come before it; otherwise
  // the rows would hold the texts of whatever language was set earlier.
  struct Case {
    const char* what;
    std::string got, want;
  } cases[] = {
      {"phrase 1", Str(xp_GetLangString(1)), "."},
      {"phrase 198", Str(xp_GetLangString(198)), "Vertical Soundings"},
      {"phrase 0", Str(xp_GetLangString(0)), ""},
      {"class 71", Str(xp_ch2_GetS57CodeTextShortDescription(71)), "Light"},
      {"class 14", Str(xp_ch2_GetS57CodeTextShortDescription(14)), "Lateral buoy"},
      {"class 159", Str(xp_ch2_GetS57CodeTextShortDescription(159)), "Wreck"},
      {"class 213", Str(xp_ch2_GetS57CodeTextShortDescription(213)), "Point of Interest - Wreck "},
      {"class 214", Str(xp_ch2_GetS57CodeTextShortDescription(214)), "Port Service Guide"},
      {"class 215", Str(xp_ch2_GetS57CodeTextShortDescription(215)), "Panoramic Photo"},
      {"class 216", Str(xp_ch2_GetS57CodeTextShortDescription(216)), "Unknown code"},
      {"class 0", Str(xp_ch2_GetS57CodeTextShortDescription(0)), "Invalid feature"},
      {"class 160", Str(xp_ch2_GetS57CodeTextShortDescription(160)), "Unknown code"},
      {"class 199", Str(xp_ch2_GetS57CodeTextShortDescription(199)), "Unknown code"},
      {"class 217", Str(xp_ch2_GetS57CodeTextShortDescription(217)), "Unknown code"},
      {"class 255", Str(xp_ch2_GetS57CodeTextShortDescription(255)), "Unknown code"},
      {"detail 14", Str(xp_ch2_GetS57CodeTextDetailedDescription(14)), ""},
      {"detail 240", Str(xp_ch2_GetS57CodeTextDetailedDescription(240)), ""},
      {"BCNSHP 1", Str(xp_ch2_GetAttributeEnumText(ATTR_BCNSHP, 1)), "Stake, pole, perch, post"},
      {"BCNSHP 254", Str(xp_ch2_GetAttributeEnumText(ATTR_BCNSHP, 254)), "Data not available"},
      {"BCNSHP 255", Str(xp_ch2_GetAttributeEnumText(ATTR_BCNSHP, 255)), "Unknown"},
      {"BCNSHP 0", Str(xp_ch2_GetAttributeEnumText(ATTR_BCNSHP, 0)), "(null)"},
      {"OBJNAM", Str(xp_ch2_GetAttributeEnumText(ATTR_OBJNAM, 1)), "(null)"},
      {"unknown code", Str(xp_ch2_GetAttributeEnumText(1000, 1)), "(null)"},
      {"BOYSHP 1", Str(xp_ch2_GetAttributeEnumText(ATTR_BOYSHP, 1)), "Conical (nun, ogival)"},
      {"CATCAM 1", Str(xp_ch2_GetAttributeEnumText(ATTR_CATCAM, 1)), "North cardinal mark"},
      {"COLOUR 3", Str(xp_ch2_GetAttributeEnumText(ATTR_COLOUR, 3)), "Red"},
      {"MARSYS 2", Str(xp_ch2_GetAttributeEnumText(ATTR_MARSYS, 2)), "IALA B"},
      {"LITCHR 2", Str(xp_ch2_GetAttributeEnumText(101, 2)), "Flashing"},
      {"name 109", Str(xp_GetExtendS57AttributeEncodingText(109)), "Object name"},
      {"name 152", Str(xp_GetExtendS57AttributeEncodingText(152)),
       "Abbreviate characteristic for a  navigational aids"},
      {"name 0", Str(xp_GetExtendS57AttributeEncodingText(0)), ""},
      {"name 227", Str(xp_GetExtendS57AttributeEncodingText(227)), ""},
      {"name 257", Str(xp_GetExtendS57AttributeEncodingText(257)), ""},
      {"name 9999", Str(xp_GetExtendS57AttributeEncodingText(9999)), ""},
      {"system 1", Str(xp_GetLangSystemTextResourcesString(1)), "ERROR TEXT (ENGLISH)"},
      {"system 1375", Str(xp_GetLangSystemTextResourcesString(1375)), "Unknown code"},
      {"system 1376", Str(xp_GetLangSystemTextResourcesString(1376)), ""},
      {"system 1377", Str(xp_GetLangSystemTextResourcesString(1377)), "ILLEGAL"},
      {"system 1422", Str(xp_GetLangSystemTextResourcesString(1422)), "Swept Area"},
      {"system 1423", Str(xp_GetLangSystemTextResourcesString(1423)), "Ship building & repairing"},
      {"system 1510", Str(xp_GetLangSystemTextResourcesString(1510)), "Saturday"},
      {"system 1513", Str(xp_GetLangSystemTextResourcesString(1513)), ""},
      {"id 1686", Str(xp_ch2_GetResourceTextSystem(1686)), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The getters reach their texts through number tables. A row moved by one place would still give a
// readable text, just the wrong one, so the numbering is checked separately from the wording.
TEST(XpLanguageTables, TheIndexTablesKeepTheirNumbering) {
  struct Row {
    const char* acronym;
    U16 code, first;
  } rows[] = {{"BCNSHP", 1, 3}, {"BOYSHP", 2, 10}, {"CATCAM", 11, 67}, {"LITCHR", 101, 816}, {"MARSYS", 103, 853}};
  for (const Row& r : rows) {
    // The row is fetched by code and then asked for its own code, which proves that position and
    // code agree. Direct indexing by attribute code depends on that.
    const XP_ATTRIBUTE_ENCODING& e = xp_sglAttributeEncodingTable[r.code];
    EXPECT_EQ(std::string(e.acAcronym), r.acronym);
    EXPECT_EQ(e.usCode, r.code);
    EXPECT_EQ(e.usFirstText, r.first) << r.acronym;
  }
  // Row 227 closes the used part of the table with six blanks as its acronym and storage 0. The
  // rows after it carry code 0.
  EXPECT_EQ(std::string(xp_sglAttributeEncodingTable[227].acAcronym), "      ");
  EXPECT_EQ(xp_sglAttributeEncodingTable[227].cStorage, 0);
  for (SINT c = 228; c < XP_ENCODING_ROWS; c++) EXPECT_EQ(xp_sglAttributeEncodingTable[c].usCode, 0) << c;
  // Codes up to 227 map to the text number one higher, later ones to 0, which is no text number.
  // Code 227 gives 228, code 228 gives 0.
  for (SINT c = 0; c < XP_ENCODING_ROWS; c++) EXPECT_EQ(LLextendS57AttributeEncodingTextTable[c], c <= 227 ? c + 1 : 0);
  // Resource ids count from 0 and text numbers from 1: id 0 is text 1, the error text, and id 2 is
  // text 3, "Unknown".
  for (SINT id = 0; id < 18; id++) EXPECT_EQ(xp_SystemTextResourcesLL[id], id + 1);
  // Unlike the attribute map, this one has no 0 for "none". An id without a text points at the
  // empty text, so number minus one is a valid index for each id.
  for (SINT id = 0; id < XP_TEXT_IDS; id++) {
    EXPECT_GE(xp_SystemTextResourcesLL[id], 1) << id;
    EXPECT_LE(xp_SystemTextResourcesLL[id], XP_SYSTEM_TEXTS) << id;
  }
  // Every detailed description is the empty text; value texts run in order.
  for (SINT a = 0; a < 160; a++) EXPECT_EQ(xp_SystemTextResourcesLL[1333 + 2 * a], XP_TEXT_EMPTY);
  // Ids 0 to 2 hold texts 1 to 3, so the first value text, at id 3, has to be number 4.
  SINT last = 3;
  for (SINT id = 3; id < 1332; id++) {
    const SINT n = xp_SystemTextResourcesLL[id];
    // Ids without a text share the empty one and do not advance the count: 4, empty, 5 passes,
    // while 4, 6 fails.
    if (n == XP_TEXT_EMPTY) continue;
    EXPECT_EQ(n, last + 1) << id;
    // Taking over n even after a mismatch makes one gap report once instead of at each id that
    // follows.
    last = n;
  }
  // The value texts must end before the class descriptions, whose numbers are counted from 1201.
  EXPECT_LE(last, 1200);
}

TEST(XpLanguageTables, BuiltInResourceTexts) {
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
  struct Case {
    // The limit goes in as the number of characters allowed and comes back as the number written.
    // The terminator is not counted: limit 4 gives "Data" and needs five bytes.
    U16 id, max, wantMax;
    const char* text;
  } cases[] = {{1, 100, 18, "Data not available"}, {1, 4, 4, "Data"}, {2, 7, 7, "Unknown"}, {0, 200, 20,
                                                                                            "ERROR TEXT (ENGLISH)"}};
  for (const Case& c : cases) {
    char buf[256];
    // The filler makes a forgotten terminator show up, as the comparison would then run on into
    // the z's.
    std::memset(buf, 'z', sizeof buf);
    // The call overwrites its limit, so it works on a copy and the table row stays as it is.
    U16 max = c.max;
    EXPECT_EQ(xp_ch2_GetResourceText(c.id, nullptr, buf, &max), ERR_CH2_RESOURCE_BUILTIN);
    EXPECT_EQ(max, c.wantMax);
    EXPECT_STREQ(buf, c.text);
  }
  // Chart texts need a chart.
  char buf[16] = "x";
  U16 max = 15;
  // Id 9 is not built in, and without a chart the call fails. It still has to empty the buffer, so
  // the old "x" must be gone.
  EXPECT_EQ(xp_ch2_GetResourceText(9, nullptr, buf, &max), ERR_CH2_NO_RESOURCE);
  EXPECT_STREQ(buf, "");
}

TEST(XpLanguageTables, TheLanguageSelectsAllThreeTables) {
  struct Case {
    SINT language;
    // The octal escapes are the ISO 8859-1 bytes of the accented capitals. An octal escape ends
    // after three digits, so the letters that follow are not swallowed as they could be with a
    // hexadecimal one.
    const char* marker;
    // Null skips the check of resource 2 for that language.
    const char* unknown;
  } cases[] = {{XP_FRENCH, "ERREUR DANS LE TEXTE (FRAN\307AIS)", nullptr},
               {XP_SPANISH, "ERROR EN EL TEXTO (ESPA\321OL)", nullptr},
               {XP_GERMAN, "FEHLER IM TEXT (DEUTSCH)", "Unbekannt"},
               {XP_ITALIAN, "ERRORE NEL TESTO (ITALIANO)", nullptr},
               {7, "ERROR TEXT (ENGLISH)", "Unknown"},
               {-1, "ERROR TEXT (ENGLISH)", "Unknown"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    // Numbers outside the five languages, here 7 and -1, are accepted without an error and select
    // English.
    EXPECT_EQ(xp_SetLanguage(c.language), ERR_SUCCESS);
    const SINT l = c.language >= 0 && c.language <= 4 ? c.language : 0;
    EXPECT_STREQ(xp_GetLangSystemTextResourcesString(1), c.marker);
    // Number 1 and id 0 are the same text reached by two routes, once directly and once through
    // the id table.
    EXPECT_STREQ(xp_ch2_GetResourceTextSystem(0), c.marker);
    if (c.unknown != nullptr) {
      EXPECT_STREQ(xp_ch2_GetResourceTextSystem(2), c.unknown);
    }
    EXPECT_STREQ(xp_GetLangString(1), ".");
    // This compares addresses, not characters. Word 198 reads the same in all five languages, so
    // comparing its contents could not tell one table from another.
    EXPECT_EQ(xp_GetLangString(198), kPhrases[l][197]);
    EXPECT_EQ(xp_GetExtendS57AttributeEncodingText(109), kAttributes[l][109]);
    EXPECT_EQ(xp_ch2_GetS57CodeTextShortDescription(14), kSystem[l][1201 + 14 - 1]);
  }
  // The language is shared by the whole process, so it is put back for the tests that run
  // afterwards.
  xp_SetLanguage(XP_ENGLISH);
}

// Whether the Latin font set draws the ISO 8859-1 character c (its code
// is its Unicode number); some ASCII bytes of the set hold letters.
bool bDrawable(unsigned char c) {
  // The first row with this Unicode number decides, and a zero in its set 0 column means that the
  // font has no place for it. The unsigned parameter keeps bytes from 0x80 up from comparing as
  // negative numbers.
  for (const UNICODE_ROW& r : Unicode_Table_Hex)
    if (r.u16Unicode == c) return r.u8Set0 != 0;
  return false;
}

TEST(XpLanguageTables, EveryLanguageSaysWhatEnglishSaysInCharactersTheWindowDraws) {
  // The sizes are compared at compile time, so one count can serve all five phrase tables in the
  // loop below without reading past a shorter one.
  static_assert(sizeof xp_EnglishTable == sizeof xp_FrenchTable && sizeof xp_EnglishTable == sizeof xp_SpanishTable &&
                sizeof xp_EnglishTable == sizeof xp_GermanTable && sizeof xp_EnglishTable == sizeof xp_ItalianTable);
  static_assert(sizeof xp_EnglishAttributeTable == sizeof xp_ItalianAttributeTable &&
                sizeof xp_FrenchAttributeTable == sizeof xp_GermanAttributeTable &&
                sizeof xp_SpanishAttributeTable == sizeof xp_EnglishAttributeTable);
  static_assert(sizeof xp_EnglishSystemTextResourcesTable == sizeof xp_ItalianSystemTextResourcesTable &&
                sizeof xp_FrenchSystemTextResourcesTable == sizeof xp_GermanSystemTextResourcesTable &&
                sizeof xp_SpanishSystemTextResourcesTable == sizeof xp_EnglishSystemTextResourcesTable);
  struct Kind {
    const char* name;
    // Three levels: language, entry, then the characters of the text.
    const char* const* const* tables;
    SINT count;
  } kinds[] = {{"phrase", kPhrases, XP_PHRASES},
               {"attribute", kAttributes, XP_ATTRIBUTE_NAMES},
               {"system", kSystem, XP_SYSTEM_TEXTS}};
  // These count all findings, while only the first ten of each kind get a message of their own.
  // The increment stands last in its condition, so it runs just for real findings.
  int unsaid = 0, undrawable = 0;
  for (const Kind& k : kinds) {
    // The phrase words are the engine's as they stand: a language may not
    // use a word another does ("having" in German), and the topmark shapes
    // bring their ";" (the window shows it as a comma).
    const bool bPhrases = k.tables == kPhrases;
    for (SINT i = 0; i < k.count; i++) {
      const bool bEnglish = k.tables[0][i][0] != 0;
      // English, language 0, is the reference, so the comparison starts at 1.
      for (SINT l = 1; l < 5; l++) {
        const char* t = k.tables[l][i];
        // A null entry stops the test here, because the next lines read through the pointer.
        ASSERT_NE(t, nullptr);
        if (!bPhrases && bEnglish && t[0] == 0 && unsaid++ < 10)
          ADD_FAILURE() << k.name << " " << i + 1 << " language " << l;
        // The opposite direction: where English is blank, a translation has to be blank too. These
        // are reported without a limit and are not part of the totals.
        if (!bPhrases && !bEnglish && t[0] != 0)
          ADD_FAILURE() << k.name << " " << i + 1 << " language " << l << " says more";
        for (const char* p = t; *p != 0; p++)
          if (!bDrawable((unsigned char)*p) && !(bPhrases && *p == ';') && undrawable++ < 10)
            ADD_FAILURE() << k.name << " " << i + 1 << " language " << l << ": " << t;
      }
    }
  }
  // The totals are checked at the end, so the real number is shown even when more than ten were
  // found.
  EXPECT_EQ(unsaid, 0);
  EXPECT_EQ(undrawable, 0);
}

}  // namespace
