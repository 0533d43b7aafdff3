// lakegen: writes the test lake card into a card folder, for example
//   lakegen var/board/mnt/mmc1
// or one set of a card folder, metric or not:
//   lakegen var/board/mnt/mmc0 RQ1/ [--metric]
// or one of the contour sets (straight, straight10, gaps, wide, tile-edge,
// closed, curved; lakegen_card.h):
//   lakegen var/board/mnt/mmc1 "" --contours wide
#include <stdio.h>

#include <string>

#include "lakegen/lakegen_card.h"

int main(int argc, char** argv) {
  const bool bContours = argc == 5 && std::string(argv[3]) == "--contours";
  if (argc < 2 || argc > 5 || (argc == 5 && !bContours)) {
    fprintf(stderr, "usage: lakegen CARD_ROOT [FOLDER/ [--metric | --contours NAME]]\n");
    return 2;
  }
  lakegen::Set set;
  if (argc >= 3) set.folder = argv[2];
  if (argc == 4) set.bMetric = std::string(argv[3]) == "--metric";
  if (bContours && !lakegen::ContourSet(argv[4], &set)) {
    fprintf(stderr, "lakegen: no contour set \"%s\"\n", argv[4]);
    return 2;
  }
  std::string error;
  if (!lakegen::WriteSet(argv[1], set, &error)) {
    fprintf(stderr, "lakegen: %s\n", error.c_str());
    return 1;
  }
  printf("lakegen: lake chart set written to %s/%sTarnwright\n", argv[1], set.folder.c_str());
  return 0;
}
