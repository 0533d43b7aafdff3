// chartgen: writes the test chart card into a card folder, for example
//   chartgen var/board/mnt/mmc0
#include <stdio.h>

#include "chartgen/chartgen_card.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: chartgen CARD_ROOT\n");
    return 2;
  }
  std::string error;
  if (!chartgen::WriteCard(argv[1], &error)) {
    fprintf(stderr, "chartgen: %s\n", error.c_str());
    return 1;
  }
  printf("chartgen: test chart card written to %s\n", argv[1]);
  return 0;
}
