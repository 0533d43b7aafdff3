// The transducer database: rows, lookups by id and capability, beam masks
// per source, frequency texts, names and the selection tests.
#include <gtest/gtest.h>

#include <string>

#include "common/datadict.h"
#include "pelvar_task_test.h"
#include "sonar/s_transducer.h"
#include "system/h_database.h"

TEST(Transducer, TheRowsAndTheirIds) {
  // The lookups by id rely on this: a row's place in the table is its id.
  for (U32 i = 0; i < NUM_TRANSDUCERS; i++) EXPECT_EQ(s_sTransducerSpecifics[i].u8TransducerID, i);
  EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducer(10), 0xC03u);
  EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducer(19), 0u);
  // The sources are a sum of element bits, 4 for FK and 8 for 360, so 12 means both.
  EXPECT_EQ(S_TRANSDUCER_u32GetSonarSources(16), 12u);
  EXPECT_EQ(S_TRANSDUCER_u32GetSonarSources(2), 7u);
  EXPECT_EQ(S_TRANSDUCER_u32GetSonarSources(19), 0u);
  EXPECT_STREQ(S_TRANSDUCER_pasGetTransducerName(10)[0], "Hi-Def Sidescan");
  EXPECT_STREQ(S_TRANSDUCER_pasGetTransducerName(5)[21], "VD 50/200 kHz + 262/455 kHz FK");
  // Compares the pointers: an id without a row gets the very name list of row 0.
  EXPECT_EQ(S_TRANSDUCER_pasGetTransducerName(40), S_TRANSDUCER_pasGetTransducerName(0));
  EXPECT_STREQ(S_TRANSDUCER_pasGetTransducerName(40)[0], "Unknown");
}

// Names that describe a transducer are translated; model names read the
// same in every language.
TEST(Transducer, DescriptiveNamesAreTranslatedModelNamesAreNot) {
  for (U8 id : {0, 1, 2, 7, 9, 10})
    EXPECT_STRNE(S_TRANSDUCER_pasGetTransducerName(id)[LANGUAGE_GERMAN],
                 S_TRANSDUCER_pasGetTransducerName(id)[LANGUAGE_ENGLISH])
        << static_cast<int>(id);
  EXPECT_STREQ(S_TRANSDUCER_pasGetTransducerName(10)[LANGUAGE_GERMAN], "HD-Seitensonar");
  for (U8 id : {3, 4, 5, 6, 8, 11, 15, 16, 17, 18})
    for (int lang = 1; lang < NUM_LANGUAGES; lang++)
      EXPECT_STREQ(S_TRANSDUCER_pasGetTransducerName(id)[lang], S_TRANSDUCER_pasGetTransducerName(id)[0])
          << static_cast<int>(id) << " in language " << lang;
}

// The capability must match as a whole. 0x7 contains both 0x3 and 0x5, yet finds no row and gives
// 0.
TEST(Transducer, ByCapabilityFirstMatchWins) {
  struct Case {
    U32 capability;
    U8 id;
  } cases[] = {{0x1, 7},      {0x3, 1},       {0x5, 4},        {0x103, 2},      {0x203, 3},
               {0x403, 9},    {0xC03, 10},    {0x1405, 5},     {0x10002, 6},    {0x300009, 15},
               {0x1000400, 16}, {0x300003, 17}, {0x300005, 18}, {0x7, 0},       {0x0, 0}};
  for (const Case& c : cases) EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(c.capability), c.id) << c.capability;
}

TEST(Transducer, BeamsPerSource) {
  // A row's beams are cut down to those of the source: 0xC03 of transducer 10 splits into 0xC00
  // for FK and 0x3 for 2D. Transducer 2 has one beam, 0x100, that counts for PB and FK alike. A
  // source that is no single sonar element, such as 7 or TEMP_SOURCE, gives the whole mask.
  struct Case {
    U8 id;
    U16 source;
    U32 beams;
  } cases[] = {
      {2, SONAR_SOURCE_PB, 0x100},      {2, SONAR_SOURCE_FK, 0x100},      {2, SONAR_SOURCE_2D, 0x3},
      {10, SONAR_SOURCE_FK, 0xC00},     {10, SONAR_SOURCE_2D, 0x3},       {10, SONAR_SOURCE_PB, 0x0},
      {16, SONAR_SOURCE_360, 0x1000000}, {16, SONAR_SOURCE_FK, 0x400},    {17, SONAR_SOURCE_PB, 0x300000},
      {10, 7, 0xC03},                   {10, TEMP_SOURCE, 0xC03},         {19, SONAR_SOURCE_2D, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducerAndSource(c.id, c.source), c.beams) << int(c.id) << "/" << c.source;
  const U32 model = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  // All the capabilities in the test above, combined bit by bit, give this same mask.
  EXPECT_EQ(model, 0x1311F0Fu);
  EXPECT_EQ(S_TRANSDUCER_u32GetBeamsToDisplay(5), 0x1405u);
  EXPECT_EQ(S_TRANSDUCER_u32GetBeamsToDisplay(19), 0u);
}

TEST(Transducer, FrequencyTexts) {
  // A first frequency alone has no slash ("200"), a second one alone keeps it ("/83"), and with
  // neither the slash is all that is left. The larger number is not always first: FK gives
  // "455/262" on transducer 5 but "455/800" on 10.
  struct Case {
    U8 id;
    U8 source;
    const char* text;
  } cases[] = {
      {1, SONAR_SOURCE_2D, "200/83"},  {7, SONAR_SOURCE_2D, "200"},      {5, SONAR_SOURCE_FK, "455/262"},
      {10, SONAR_SOURCE_FK, "455/800"}, {17, SONAR_SOURCE_PB, "455/800"}, {15, SONAR_SOURCE_2D, "200/455"},
      {2, SONAR_SOURCE_PB, "455"},     {6, SONAR_SOURCE_2D, "/83"},      {1, SONAR_SOURCE_FK, "/"},
      {4, SONAR_SOURCE_2D, "200/50"},  {9, SONAR_SOURCE_360, "455"},     {9, TEMP_SOURCE, "NONE"},
      {30, SONAR_SOURCE_2D, "/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(S_TRANSDUCER_pbyteGetFrequencyString(c.id, c.source)), c.text)
        << int(c.id) << "/" << int(c.source);
}

TEST(Transducer, SupportedAndElementBits) {
  for (U8 id = 0; id < 20; id++) {
    const bool supported = id == 0 || id == 1 || id == 4 || id == 5 || id == 9 || id == 10 || id == 16;
    EXPECT_EQ(S_TRANSDUCER_bIsSupportedTransducer(id), supported ? TRUE : FALSE) << int(id);
  }
  U32 selection = 0;
  S_TRANSDUCER_vSetElementBit(&selection, SONAR_SOURCE_FK);
  S_TRANSDUCER_vSetElementBit(&selection, SONAR_SOURCE_360);
  S_TRANSDUCER_vSetElementBit(&selection, GPS_SOURCE);
  // FK adds 4 and 360 adds 8, together 12. GPS is no sonar element and changes nothing.
  EXPECT_EQ(selection, 0xCu);
  // The answer is the masked bit itself, 4 here and not 1, so callers should test it against 0.
  EXPECT_EQ(S_TRANSDUCER_u32GetElementBit(selection, SONAR_SOURCE_FK), 4u);
  EXPECT_EQ(S_TRANSDUCER_u32GetElementBit(selection, SONAR_SOURCE_2D), 0u);
  // Even with all bits set, a source without an element bit reads as 0.
  EXPECT_EQ(S_TRANSDUCER_u32GetElementBit(0xFFFFFFFF, RADAR_SOURCE), 0u);
  S_TRANSDUCER_vUnsetElementBit(&selection, SONAR_SOURCE_360);
  S_TRANSDUCER_vUnsetElementBit(&selection, INVALID_SOURCE);
  EXPECT_EQ(selection, 0x4u);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(0), 0);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(7), 0);
  EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 200.0f);
}

using TransducerSelection = PelvarDatabaseTest;

// The tests look at the stored selection, "SSTS" and "SSTD". It counts as the default while
// nothing is stored, and also with 10 in "SSTS" and no "SSTD"; 9 with 10 is a choice of its own.
TEST_F(TransducerSelection, DefaultFlankscanPlumbscanAndLowFrequency) {
  EXPECT_TRUE(S_TRANSDUCER_bIsDefaultTransducer()) << "nothing selected";
  EXPECT_FALSE(S_TRANSDUCER_bIsFlankscan());
  EXPECT_EQ(S_TRANSDUCER_u32LFBeamFrequencyHertz(), 0u);
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 10, P_NORMAL);
  EXPECT_TRUE(S_TRANSDUCER_bIsDefaultTransducer()) << "10 without SSTD";
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 9, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSTD"), 10, P_NORMAL);
  EXPECT_FALSE(S_TRANSDUCER_bIsDefaultTransducer());
  // The two kinds exclude each other in these rows. Transducer 2 is neither, although it has a
  // beam for both FK and PB.
  struct Case {
    U32 id;
    BOOLEAN flankscan, plumbscan;
  } cases[] = {{5, TRUE, FALSE},  {9, TRUE, FALSE},  {10, TRUE, FALSE}, {16, TRUE, FALSE},
               {15, FALSE, TRUE}, {17, FALSE, TRUE}, {18, FALSE, TRUE}, {1, FALSE, FALSE}, {2, FALSE, FALSE}};
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("SSTS"), c.id, P_NORMAL);
    EXPECT_EQ(S_TRANSDUCER_bIsFlankscan(), c.flankscan) << c.id;
    EXPECT_EQ(S_TRANSDUCER_bIsPlumbscan(), c.plumbscan) << c.id;
  }
  // "CSFL" is in kHz and the result in Hz, so 83 becomes 83000. Before it was written the result
  // was 0.
  H_DATABASE_bUpdateValueU32(FCID("CSFL"), 83, P_NORMAL);
  EXPECT_EQ(S_TRANSDUCER_u32LFBeamFrequencyHertz(), 83000u);
}
