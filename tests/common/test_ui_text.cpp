// The user-interface texts: every table built from the catalog in po/ draws
// in its language's font set and fits its box in all 22 languages, the
// catalog check passes on the catalog and the sources, and catches broken
// catalogs and tables written around the catalog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/ui_text.h"
#include "common/ui_text_catalog.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "graphics/u_fonts.h"
#include "pelvar_test.h"
#include "system/t_startup_texts.h"

namespace {

const FONT_DEF* pStandardFont(const std::string& name) {
  if (name == "9x13") return std_9x13_font_def_ptr;
  if (name == "11x14") return std_11x14_font_def_ptr;
  if (name == "16x17") return std_16x17_font_def_ptr;
  return nullptr;
}

// The bytes of a text the font has no glyph for, as "0x.." words.
std::string MissingGlyphs(const FONT_DEF* pFont, const char* pc) {
  std::string missing;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pc); *p != 0; p++) {
    if (pFont->ppCharDesc[*p] == nullptr) {
      char hex[8];
      snprintf(hex, sizeof hex, " 0x%02X", *p);
      missing += hex;
    }
  }
  return missing;
}

std::string Where(const UI_TEXT_CATALOG_ENTRY& e, int lang) {
  return std::string(e.pcName) + " (" + g_apcUiTextLanguageCode[lang] + "): \"" + e.apcText[lang] + "\"";
}

}  // namespace

TEST(UiText, TablesAreBuiltForTheFontSetsOfTheLanguages) {
  ASSERT_GT(g_nUiTextCatalog, 100u);
  for (int lang = 0; lang < NUM_LANGUAGES; lang++) EXPECT_EQ(g_anUiTextFontSet[lang], (int)g_eFontSet[lang]) << lang;
}

// Every text, in every language, has a glyph for each of its bytes in the
// standard fonts of its language's set, keeps to its byte limit, and
// wrapped at the width of its box in the box's font takes no more lines than
// the box holds, none of them wider than the box.
TEST(UiText, EveryTextDrawsAndFitsItsBoxInEveryLanguage) {
  for (int lang = 0; lang < NUM_LANGUAGES; lang++) {
    U_FONTS_vSelectFontSet((LANGUAGE)lang);
    for (size_t i = 0; i < g_nUiTextCatalog; i++) {
      const UI_TEXT_CATALOG_ENTRY& e = g_aUiTextCatalog[i];
      const char* pc = e.apcText[lang];
      ASSERT_NE(pc, nullptr) << e.pcName;
      EXPECT_TRUE(e.bLanguageName || pc[0] != 0) << Where(e, lang);
      if (e.nMaxBytes > 0) {
        EXPECT_LE((int)strlen(pc), e.nMaxBytes) << Where(e, lang);
      }
      for (const char* font : {"9x13", "11x14", "16x17"})
        EXPECT_EQ(MissingGlyphs(pStandardFont(font), pc), "") << Where(e, lang) << " in the " << font << " font";
      const FONT_DEF* pFont = pStandardFont(e.pcBoxFont);
      if (pFont == nullptr) continue;
      LINEOFTEXT lines[U_DIALOG_MAX_LINES];
      const U16 n = U_DIALOG_u16ExtractTextIntoLines(pc, lines, pFont, (U16)e.nBoxWidth);
      EXPECT_LE((int)n, e.nBoxLines) << Where(e, lang) << " takes " << n << " lines of " << e.nBoxWidth
                                     << " pixels in the " << e.pcBoxFont << " font";
      for (U16 k = 0; k < n; k++)
        EXPECT_LE((int)lines[k].u16WidthOfLine, e.nBoxWidth)
            << Where(e, lang) << ": a word is wider than the box (" << e.pcBoxFont << " font)";
    }
  }
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
}

// The "Language" menu lists each language by its own name, in letters the
// current language's font set draws.
TEST(UiText, TheLanguageListNamesEachLanguageItsOwnWay) {
  const struct {
    LANG_TEXT table;
    int slot;
    const char* bytes;
  } cases[] = {
      {T_STARTUP_apLanguages[9], LANGUAGE_ENGLISH, "Deutsch"},
      {T_STARTUP_apLanguages[9], LANGUAGE_RUSSIAN, "Deutsch"},
      {T_STARTUP_apLanguages[18], LANGUAGE_RUSSIAN, "\x99\xD0\xBE\xBE\xB6\xB4\xB5"},  // Русский
      {T_STARTUP_apLanguages[18], LANGUAGE_GERMAN, "Russkij"},
      {T_STARTUP_apLanguages[10], LANGUAGE_GREEK, "\x45\xAB\xAB\xA6\xAD\xA8\xA9\x9F"},  // Ελληνικα
      {T_STARTUP_apLanguages[10], LANGUAGE_BULGARIAN, "Ellinika"},
      {T_STARTUP_apLanguages[8], LANGUAGE_POLISH, "Fran\xE7" "ais"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.table[c.slot], c.bytes) << c.slot;
}

// ---- The catalog check ---------------------------------------------------------------------

namespace {

struct CheckRun {
  int status;
  std::string output;
};

CheckRun RunTool(const std::string& command, const std::string& po, const std::string& extra) {
  CheckRun r;
  r.status = pelvar_test_run(std::string(PELVAR_PYTHON3) + " " + PELVAR_UITEXT_TOOL + " " + command + " --po " + po +
                                 " " + extra + " 2>&1",
                             &r.output);
  return r;
}

// A small catalog of two texts, a c-format one and one with the keyboard
// task's digit placeholder, translated into every language, and a source
// file that takes both tables from it.
using Files = std::map<std::string, std::string>;

std::string PoEntry(const char* name, const char* flags, const std::string& msgid, const std::string& msgstr) {
  std::string e = std::string("#. name: ") + name + "\n";
  if (flags[0] != 0) e += std::string("#, ") + flags + "\n";
  return e + "msgid \"" + msgid + "\"\nmsgstr \"" + msgstr + "\"\n\n";
}

Files SmallCatalog(void) {
  Files f;
  f["po/languages.txt"] = pelvar_test_read(std::string(PELVAR_SOURCE_DIR) + "/po/languages.txt");
  const std::string header = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  f["po/pelvar.pot"] = header + "\n" + PoEntry("Test_Depth", "c-format", "Depth %d m", "") +
                       PoEntry("Test_Off_In", "", "Off in {#} s", "");
  for (int lang = 1; lang < NUM_LANGUAGES; lang++) {
    const std::string code = g_apcUiTextLanguageCode[lang];
    std::string depth = "Depth %d m", off = "Off in {#} s";
    if (code == "de") depth = "Tiefe %d m", off = "Aus in {#} s";
    if (code == "ru") depth = "Глубина %d м", off = "Выкл. через {#} с";
    f["po/" + code + ".po"] = header + "\"Language: " + code + "\\n\"\n\n" + PoEntry("Test_Depth", "c-format", "Depth %d m", depth) +
                              PoEntry("Test_Off_In", "", "Off in {#} s", off);
  }
  f["src/texts.cpp"] =
      "#include \"common/ui_text.h\"\n"
      "const char* const Test_Depth[NUM_LANGUAGES] = UI_TEXT(Test_Depth);\n"
      "const char* const Test_Off_In[NUM_LANGUAGES] =\n    UI_TEXT(Test_Off_In);\n";
  return f;
}

void Replace(Files& f, const std::string& file, const std::string& from, const std::string& to) {
  const size_t at = f[file].find(from);
  ASSERT_NE(at, std::string::npos) << file << ": " << from;
  f[file].replace(at, from.size(), to);
}

std::string Write(const Files& files, const std::string& dir) {
  for (const auto& [path, content] : files) {
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + path).parent_path());
    std::ofstream(dir + "/" + path) << content;
  }
  return dir;
}

}  // namespace

TEST(UiTextCatalog, TheCatalogAndTheSourcesPassTheCheck) {
  const std::string root = PELVAR_SOURCE_DIR;
  const CheckRun r = RunTool("check", root + "/po", "--src " + root + "/src");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
}

// Each fault in the small catalog or its source fails the check with a line
// that names the catalog or file and the text.
TEST(UiTextCatalog, BrokenCatalogsFailTheCheck) {
  std::string oldTable = "const char* const Old[NUM_LANGUAGES] = {\"Old\"";
  for (int i = 1; i < NUM_LANGUAGES; i++) oldTable += ", \"Old\"";
  oldTable += "};\n";
  const struct {
    const char* what;
    std::function<void(Files&)> breakIt;
    const char* expected;  // "" for a catalog that passes
  } cases[] = {
      {"intact", [](Files&) {}, ""},
      {"a translation without the number's placeholder",
       [](Files& f) { Replace(f, "po/ru.po", "Глубина %d м", "Глубина м"); }, "po/ru.po: msgfmt --check failed"},
      {"a translation without the digit's placeholder",
       [](Files& f) { Replace(f, "po/de.po", "Aus in {#} s", "Gleich aus"); },
       "po/de.po: Test_Off_In \"Off in {#} s\": the placeholders {#} must stand as in English"},
      {"a translation missing",
       [](Files& f) { Replace(f, "po/de.po", PoEntry("Test_Depth", "c-format", "Depth %d m", "Tiefe %d m"), ""); },
       "po/de.po: Test_Depth \"Depth %d m\": missing"},
      {"an empty translation", [](Files& f) { Replace(f, "po/de.po", "\"Tiefe %d m\"", "\"\""); },
       "po/de.po: Test_Depth \"Depth %d m\": not translated"},
      {"an unreviewed translation", [](Files& f) { Replace(f, "po/de.po", "#, c-format", "#, fuzzy, c-format"); },
       "po/de.po: Test_Depth \"Depth %d m\": marked fuzzy"},
      {"a letter the font set cannot draw", [](Files& f) { Replace(f, "po/ru.po", "Глубина", "Βάθος"); },
       "po/ru.po: Test_Depth \"Depth %d m\": 'Β' (U+0392) has no glyph in the Croatian/Russian font set"},
      {"a table written out in the source", [&](Files& f) { f["src/old.cpp"] = oldTable; },
       "src/old.cpp:1: the table Old is written out in the source"},
      {"a macro of one text in every slot",
       [](Files& f) { f["src/old.h"] = "\n#define OLD_ALL(s) {s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s}\n"; },
       "src/old.h:2: the macro OLD_ALL puts one text in every language slot"},
      {"a text of the source not in the catalog",
       [](Files& f) { f["src/more.cpp"] = "const char* const Test_More[NUM_LANGUAGES] = UI_TEXT(Test_More);\n"; },
       "src/more.cpp:1: UI_TEXT(Test_More) is not in po/pelvar.pot"},
      {"a text of the catalog no source uses",
       [](Files& f) { Replace(f, "src/texts.cpp", "UI_TEXT(Test_Off_In)", "UI_TEXT_ENGLISH_ONLY(\"Off\")"); },
       "po/pelvar.pot: Test_Off_In \"Off in {#} s\" is used nowhere in the sources"},
  };
  const std::string base = pelvar_test_base();
  int n = 0;
  for (const auto& c : cases) {
    Files files = SmallCatalog();
    c.breakIt(files);
    const std::string dir = Write(files, base + "/case" + std::to_string(n++));
    const CheckRun r = RunTool("check", dir + "/po", "--src " + dir + "/src");
    if (c.expected[0] == 0) {
      EXPECT_EQ(r.status, 0) << c.what << ":\n" << r.output;
    } else {
      EXPECT_NE(r.status, 0) << c.what;
      EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.what << ":\n" << r.output;
    }
  }
}

// The build stops at a text its language cannot draw, naming both; the
// tables of a good catalog are written in the languages' byte codes.
TEST(UiTextCatalog, TheBuildStopsAtAnUndrawableText) {
  const std::string base = pelvar_test_base();
  Files good = SmallCatalog();
  const std::string dir = Write(good, base + "/good");
  CheckRun r = RunTool("generate", dir + "/po", "--header " + dir + "/tables.h");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string tables = pelvar_test_read(dir + "/tables.h");
  EXPECT_NE(tables.find("#define UI_TEXT_Test_Depth {"), std::string::npos);
  EXPECT_NE(tables.find("\"Tiefe %d m\", /* de */"), std::string::npos);
  // Глубина in the Croatian/Russian set's bytes
  EXPECT_NE(tables.find("\"|\\267\\320\\254\\264\\271\\253 %d \\270\", /* ru */"), std::string::npos) << tables;

  Files bad = SmallCatalog();
  Replace(bad, "po/el.po", "Depth %d m\"\n\n#. name: Test_Off_In", "Βάθος %d m\"\n\n#. name: Test_Off_In");
  const std::string badDir = Write(bad, base + "/bad");
  r = RunTool("generate", badDir + "/po", "--header " + badDir + "/tables.h");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("po/el.po: Test_Depth \"Depth %d m\": 'ά' (U+03AC) has no glyph in the Latin font set (el)"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(std::filesystem::exists(badDir + "/tables.h"));
}
