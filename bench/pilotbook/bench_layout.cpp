// A generated 10 KB port page parsed into its element stream and laid out
// at the browser's 50 % split (BM_PilotPageLayout), beside libxml2's SAX
// parse alone of the same file with callbacks that only count, fed in the
// same 512-byte blocks (BM_Baseline_Libxml2SaxParse). The page file is in
// the page cache for both.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <memory>
#include <string>

#include "chartgen/chartgen_pilot.h"
#include "pelvar_test.h"
#include "pilotbook/htk_page.h"

namespace {

// The file is written on the first call and its path kept, so both benchmarks read the same bytes.
// Later calls inside the timed loops cost little more than a check of the static.
const std::string& LayoutPagePath() {
  static const std::string path = [] {
    const std::string p = pelvar_bench_base() + "/port.pbp";
    chartgen::WritePilotFile(p, chartgen::PilotLongPage(10 * 1024), nullptr);
    return p;
  }();
  return path;
}

void BM_PilotPageLayout(benchmark::State& state) {
  htk_initToolKit(STANDARD_WRAP);
  std::unique_ptr<HTML_PAGE_INFO> page(new HTML_PAGE_INFO{});
  const PIXELDIM dim{398, 437};
  SINT elements = 0;
  for (auto _ : state) {
    // The page is initialised again each round, before the margins are set, so every load starts
    // from the same state.
    htk_initHtml_Page_Info(page.get());
    htk_setLMargin(&page->displayinfo.page_details, 14);
    htk_setRMargin(&page->displayinfo.page_details, 34);
    if (htk_loadPage(&dim, LayoutPagePath().c_str(), page.get()) != HTK_OK) {
      state.SkipWithError("the page was not laid out");
      break;
    }
    // Kept outside the loop so that the check and the counter below see the last round's count.
    elements = page->displayinfo.num_display_elements;
    benchmark::DoNotOptimize(elements);
  }
  ht_resetHTContext(&page->htcontext);
  // Catches a load that reports success but lays out almost nothing, which would otherwise pass as
  // a very fast result.
  if (elements < 100) state.SkipWithError("too few display elements");
  state.counters["elements"] = elements;
}
BENCHMARK(BM_PilotPageLayout)->Unit(benchmark::kMicrosecond);

struct Counts {
  long chars = 0, elements = 0;
};

// The parser may deliver one run of text in several calls, so the lengths are added up. The text
// is not terminated; len alone bounds it.
void vCountText(void* user, const xmlChar*, int len) { static_cast<Counts*>(user)->chars += len; }
void vCountElement(void* user, const xmlChar*, const xmlChar**) { static_cast<Counts*>(user)->elements++; }
// Takes the parser's error reports and drops them, so no printing enters the timing.
void vQuiet(void*, xmlErrorPtr) {}

void BM_Baseline_Libxml2SaxParse(benchmark::State& state) {
  xmlInitParser();
  htmlSAXHandler sax{};
  sax.characters = vCountText;
  sax.startElement = vCountElement;
  sax.serror = vQuiet;
  // libxml2 calls the structured error handler, serror, only when this marker is set.
  sax.initialized = XML_SAX2_MAGIC;
  Counts counts;
  for (auto _ : state) {
    // Reset each round so the totals describe a single parse; sums over many rounds could pass the
    // check below even if each parse found little.
    counts = Counts{};
    FILE* f = fopen(LayoutPagePath().c_str(), "rb");
    htmlParserCtxtPtr p = htmlCreatePushParserCtxt(&sax, &counts, nullptr, 0, nullptr, XML_CHAR_ENCODING_8859_1);
    htmlCtxtUseOptions(p, HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    char block[512];
    // A short last block is passed with its real length: 1,300 bytes would go in as 512, 512 and
    // 276.
    for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;) htmlParseChunk(p, block, (int)n, 0);
    // The empty final chunk with the terminate flag makes the parser process what it still holds
    // back.
    htmlParseChunk(p, nullptr, 0, 1);
    htmlFreeParserCtxt(p);
    fclose(f);
  }
  if (counts.chars < 5000 || counts.elements < 50) state.SkipWithError("the page was not parsed");
  state.counters["elements"] = (double)counts.elements;
}
BENCHMARK(BM_Baseline_Libxml2SaxParse)->Unit(benchmark::kMicrosecond);

}  // namespace
