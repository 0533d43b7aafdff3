// chartgen: writes the test chart card into a card folder, for example
//   chartgen var/board/mnt/mmc0
// or, with --kit, the chart file for the attribute and text readers alone
//   chartgen --kit fuzz/chartkit/corpus/fuzz_chart_texts/kit_nv2
// or, with --ports, the card's port-services file alone
//   chartgen --ports fuzz/chartkit/corpus/fuzz_port_services/testisle_bp2
// or, with --pilot-pages, sample pilot-book pages (the fuzz seeds)
//   chartgen --pilot-pages fuzz/pilotbook/corpus/fuzz_page
#include <stdio.h>

#include <string>
#include <vector>

#include "chartgen/chartgen_card.h"
#include "chartgen/chartgen_pilot.h"

int main(int argc, char** argv) {
  if (argc == 3 && (std::string(argv[1]) == "--kit" || std::string(argv[1]) == "--ports")) {
    const bool bKit = std::string(argv[1]) == "--kit";
    const std::vector<uint8_t> b = bKit ? chartgen::KitChartFile() : chartgen::PortServicesFile(chartgen::Sites());
    FILE* f = fopen(argv[2], "wb");
    if (f == nullptr || fwrite(b.data(), 1, b.size(), f) != b.size() || fclose(f) != 0) {
      fprintf(stderr, "chartgen: cannot write %s\n", argv[2]);
      return 1;
    }
    printf("chartgen: %s written to %s\n", bKit ? "kit chart file" : "port-services file", argv[2]);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--pilot-pages") {
    std::string error;
    const std::string dir = argv[2];
    bool ok = true;
    for (unsigned seed = 1; seed <= 4; seed++)
      ok = ok && chartgen::WritePilotFile(dir + "/page" + std::to_string(seed) + ".pbp", chartgen::PilotPage(seed), &error);
    ok = ok && chartgen::WritePilotFile(dir + "/short_comment.pbp", chartgen::PilotShortCommentPage(), &error);
    ok = ok && chartgen::WritePilotFile(dir + "/long.pbp", chartgen::PilotLongPage(3000), &error);
    if (!ok) {
      fprintf(stderr, "chartgen: %s\n", error.c_str());
      return 1;
    }
    printf("chartgen: pilot-book pages written to %s\n", argv[2]);
    return 0;
  }
  if (argc != 2) {
    fprintf(stderr, "usage: chartgen CARD_ROOT | chartgen --kit FILE | chartgen --ports FILE | chartgen --pilot-pages DIR\n");
    return 2;
  }
  std::string error;
  if (!chartgen::WriteCard(argv[1], &error, true)) {
    fprintf(stderr, "chartgen: %s\n", error.c_str());
    return 1;
  }
  printf("chartgen: test chart card written to %s\n", argv[1]);
  return 0;
}
