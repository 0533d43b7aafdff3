// cardslot: puts a card into a slot of the unit's board, or takes it out.
//   cardslot insert <slot> [--board DIR] [--folder DIR | --image FILE] [--readonly] [--whole]
//   cardslot remove <slot> [--board DIR]
// The board is $PELVAR_BOARD unless given.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "cardslot_lib.h"

int main(int argc, char** argv) {
  if (argc < 3 || (strcmp(argv[1], "insert") != 0 && strcmp(argv[1], "remove") != 0) ||
      (strcmp(argv[2], "0") != 0 && strcmp(argv[2], "1") != 0)) {
    fprintf(stderr,
            "usage: cardslot insert <0|1> [--board DIR] [--folder DIR | --image FILE] [--readonly] [--whole]\n"
            "       cardslot remove <0|1> [--board DIR]\n");
    return 2;
  }
  const int slot = argv[2][0] - '0';
  const char* env = getenv("PELVAR_BOARD");
  std::string board = env != nullptr ? env : "";
  cardslot::Card card;
  for (int i = 3; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--board" && i + 1 < argc)
      board = argv[++i];
    else if (a == "--folder" && i + 1 < argc)
      card.folder = argv[++i];
    else if (a == "--image" && i + 1 < argc)
      card.image = argv[++i];
    else if (a == "--readonly")
      card.readOnly = true;
    else if (a == "--whole")
      card.partitioned = false;
    else {
      fprintf(stderr, "cardslot: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (board.empty()) {
    fprintf(stderr, "cardslot: no board (give --board or set PELVAR_BOARD)\n");
    return 2;
  }
  std::string error;
  const bool ok = argv[1][0] == 'i' ? cardslot::Insert(board, slot, card, &error) : cardslot::Remove(board, slot, &error);
  if (!ok) {
    fprintf(stderr, "cardslot: %s\n", error.c_str());
    return 1;
  }
  if (argv[1][0] == 'i')
    printf("%s\n", cardslot::CardNode(board, slot, card.partitioned).c_str());
  return 0;
}
