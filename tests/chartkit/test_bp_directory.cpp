// The port-services table directory: the three chart formats, the
// directory's refusals (8 entries or fewer before any entry is read, a
// needed table missing, a format 1 header), the tables found by id, the
// languages and graphics modes, and a chart that goes (or is replaced
// without its signature) in the middle of an operation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bp_fixture.h"
#include "chart_read_spy.h"

namespace bp_test {

using chartgen::PortServicesOptions;
using chartgen::Site;

std::vector<Site> TwoSites() { return {At("NORTH", 0, 0, 500), At("SOUTH", 17, 0, -500)}; }

TEST(BpDirectory, TheThreeFormatsFindEveryTable) {
  for (int format : {1, 2, 3}) {
    SCOPED_TRACE(format);
    BpFile f;
    f.Open("F" + std::to_string(format) + ".BP2", chartgen::PortServicesFile(TwoSites()), format);
    EXPECT_EQ(f.directory, ERR_SUCCESS);
    BPTABLE* t = f.get();
    EXPECT_EQ(t->SiteQual, PORT) << "the directory sets the port filter, not the reset's 0";
    EXPECT_EQ(t->ChartId, (SINT)f.id);
    for (const INFOTABLE* p : {&t->LangTab, &t->IconTab, &t->ItemTab, &t->GroupTab, &t->GeoIndTab, &t->NameIndTab,
                               &t->SiteDataTab, &t->ItemToTableTab, &t->CommonDataTab, &t->TideStationDataTab,
                               &t->CurrentStationDataTab, &t->Bp2Xf2DataTab, &t->ExternalFileNameDataTab,
                               &t->FieldDescriptiveTab})
      EXPECT_NE(p->BeginOfTabAddr, 0u);
    EXPECT_EQ(t->SiteDataTab.nrecords, 2);
    EXPECT_EQ(t->SiteDataTab.recordsize, 12);
    EXPECT_EQ(bp_ChartPresence(t, t->ChartId), ERR_SUCCESS);
    UINT32 at = 0;
    EXPECT_EQ(bp_GetTableAddr(t, 10, &at, t->ChartId), ERR_SUCCESS);
    EXPECT_EQ(at, t->SiteDataTab.BeginOfTabAddr);
    EXPECT_EQ(bp_GetTableAddr(t, 256, &at, t->ChartId), ERR_SUCCESS) << "an other-data table, found by id";
    EXPECT_NE(at, 0u);
    EXPECT_EQ(bp_GetTableAddr(t, 99, &at, t->ChartId), ERR_BP_TABLE_ABSENT);
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(bp_ItemToDataPresence(t), ERR_SUCCESS);
  }
}

TEST(BpDirectory, EightEntriesAreRefusedBeforeAnyEntryIsRead) {
  struct Case {
    int count;
    ERRORCODE expected;
  } cases[] = {{8, ERR_BP_DIRECTORY}, {0, ERR_BP_DIRECTORY}, {9, ERR_BP_DIRECTORY}, {-1, ERR_SUCCESS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    PortServicesOptions o;
    o.directoryCount = c.count;
    BpFile f;
    s_reads = {};
    f.Open("D.BP2", TwoSites(), o);
    EXPECT_EQ(f.directory, c.expected);
    if (c.count >= 0 && c.count <= 8) {
      // The format 3 file's signature test and the record count; no
      // entry's offset nor table header.
      EXPECT_EQ(s_reads.longs, 1) << "no entry read";
      EXPECT_EQ(f.get()->LangTab.BeginOfTabAddr, 0u);
      UINT32 at = 1;
      EXPECT_EQ(bp_GetTableAddr(f.get(), 2, &at, f.get()->ChartId), ERR_BP_DIRECTORY);
    }
  }
}

TEST(BpDirectory, ANeededTableMissingKeepsTheOthers) {
  PortServicesOptions o;
  o.omitTables = {10};
  BpFile f;
  f.Open("N.BP2", TwoSites(), o);
  EXPECT_EQ(f.directory, ERR_BP_DIRECTORY);
  EXPECT_EQ(f.get()->SiteDataTab.BeginOfTabAddr, 0u);
  EXPECT_NE(f.get()->NameIndTab.BeginOfTabAddr, 0u);
  EXPECT_NE(f.get()->GeoIndTab.BeginOfTabAddr, 0u);
  BUFFER b;
  EXPECT_EQ(bp_GetClosestPortCodes(f.get(), X0, Y0, &b, 1), ERR_BP_NO_SITE_TABLE);
  char name[8];
  EXPECT_EQ(bp_GetPortName(f.get(), 1, name, 8), ERR_BP_TABLE_ABSENT);
}

TEST(BpDirectory, FormatOneHeaderAndFormatThreeSignature) {
  // The base at offset 54: 57 refused, 58 taken.
  for (uint32_t base : {57u, 58u}) {
    BpFile f;
    f.Open("O" + std::to_string(base) + ".NV2", chartgen::PortServicesFile(TwoSites()), 1, base);
    EXPECT_EQ(f.directory, base == 57 ? ERR_BP_FORMAT1_HEADER : ERR_SUCCESS) << base;
  }
  // A format 3 file with a header carrying the signature reads its
  // directory after the header; without it at the base itself.
  PortServicesOptions o;
  o.headerBytes = 24;
  BpFile h;
  h.Open("H.BP2", TwoSites(), o);
  EXPECT_EQ(h.directory, ERR_SUCCESS);
  BpFile plain;
  plain.Open("P.BP2", TwoSites());
  EXPECT_EQ(plain.directory, ERR_SUCCESS);
  EXPECT_EQ(h.get()->SiteDataTab.BeginOfTabAddr, plain.get()->SiteDataTab.BeginOfTabAddr + 24);
}

TEST(BpDirectory, LanguagesAndGraphicsModes) {
  BpFile f;
  f.Open("L.BP2", TwoSites());
  BPTABLE* t = f.get();
  ASSERT_EQ(bp_SetLanguage(t, chartgen::BP_LANGUAGE_FRENCH), ERR_SUCCESS);
  const INFOTABLE french = t->TokenTab;
  EXPECT_EQ(bp_SetLanguage(t, 7), ERR_BP_NO_LANGUAGE);
  EXPECT_EQ(memcmp(&t->TokenTab, &french, sizeof french), 0) << "a language the chart lacks keeps the last one";
  ASSERT_EQ(bp_SetLanguage(t, chartgen::BP_LANGUAGE_ENGLISH), ERR_SUCCESS);
  EXPECT_NE(t->TokenTab.BeginOfTabAddr, french.BeginOfTabAddr);

  BP_LANGUAGE l[4] = {};
  SINT n = 0;
  EXPECT_EQ(bp_GetSupportedLanguage(t, l, 4, &n), ERR_SUCCESS);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(l[0].Code, 1);
  EXPECT_STREQ(l[0].Name, "English");
  EXPECT_EQ(l[1].Code, 3);
  EXPECT_STREQ(l[1].Name, "Francais");
  EXPECT_EQ(bp_GetSupportedLanguage(t, l, 1, &n), ERR_BP_MORE);
  EXPECT_EQ(n, 1);

  BUFFER modes;
  EXPECT_EQ(bp_GetSupportedGrphMode(t, &modes, 4), ERR_SUCCESS);
  ASSERT_EQ(modes.Count, 1);
  EXPECT_EQ(modes.Buffer[0], 0);
  EXPECT_EQ(bp_SetGrphMode(t, 0), ERR_SUCCESS);
  EXPECT_NE(t->IconDataTab.BeginOfTabAddr, 0u);
  EXPECT_EQ(bp_SetGrphMode(t, 5), ERR_BP_NO_LANGUAGE);
}

TEST(BpDirectory, ALanguageNameRunningPastItsTableIsRefused) {
  PortServicesOptions o;
  o.languageNameUnended = true;
  BpFile f;
  f.Open("U.BP2", TwoSites(), o);
  BP_LANGUAGE l[4] = {};
  SINT n = 0;
  EXPECT_EQ(bp_GetSupportedLanguage(f.get(), l, 4, &n), ERR_BP_LIST_PAST_END);
  EXPECT_EQ(n, 1) << "the first language is listed";
  EXPECT_STREQ(l[0].Name, "English");
  EXPECT_STREQ(l[1].Name, "") << "nothing read past the table";
}

// The chart goes under an operation: its file is replaced by the same
// bytes without the signature (a file closed under a read takes the read
// layer's failure path instead, as every read of a closed file does).
BpFile* g_file;
int g_readsLeft;
std::vector<uint8_t> g_unsigned;
void ReplaceAfterSomeReads() {
  if (g_readsLeft < 0 || --g_readsLeft > 0) return;
  g_readsLeft = -1;
  U_CHART_CACHE_vCloseChartFile(g_file->id);
  const std::string board = WriteBoardFile("GONE2.NV2", g_unsigned);
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, board.c_str(), CHART_FILETYPE_NV2), g_file->id);
}

TEST(BpDirectory, AChartGoneInTheMiddleGivesNotPresent) {
  std::vector<Site> sites;
  for (int i = 0; i < 20; i++) sites.push_back(At("S", 0, 100 * i, 0));
  BpFile f;
  f.Open("GONE.NV2", chartgen::PortServicesFile(sites), 2);
  ASSERT_EQ(f.directory, ERR_SUCCESS);
  g_unsigned = InFormat(2, chartgen::PortServicesFile(sites));
  g_unsigned[4] = 0;
  g_file = &f;
  g_readsLeft = 6;
  s_pfReadHook = ReplaceAfterSomeReads;
  BUFFER b;
  const ERRORCODE e = bp_GetClosestPortCodes(f.get(), X0, Y0, &b, 5);
  s_pfReadHook = nullptr;
  EXPECT_EQ(g_readsLeft, -1) << "the chart went under the search";
  EXPECT_EQ(e, ERR_BP_NOT_PRESENT);
  EXPECT_EQ(bp_ChartPresence(f.get(), f.get()->ChartId), ERR_BP_NOT_PRESENT);
  char name[8];
  EXPECT_EQ(bp_GetPortName(f.get(), 1, name, 8), ERR_BP_NOT_PRESENT);
  // A closed file is a chart that is not present, asked without a read.
  U_CHART_CACHE_vCloseChartFile(f.id);
  EXPECT_EQ(bp_ChartPresence(f.get(), f.get()->ChartId), ERR_BP_NOT_PRESENT);
}

}  // namespace bp_test
