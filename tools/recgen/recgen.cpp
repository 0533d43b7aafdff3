// recgen: writes a sonar recording onto a card folder.
//   recgen <card folder> [--number N] [--beams 0,2] [--period MS] [--seconds S] [--samples N]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "recgen_lib.h"

// Steady makes the pings from the options, Write puts them on the card, and the header file's path
// on the card goes to stdout. The exit status is 2 for bad arguments and 1 when a file could not
// be written.
int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    fprintf(stderr, "usage: recgen <card folder> [--number N] [--beams 0,2] [--period MS] [--seconds S] [--samples N]\n");
    return 2;
  }
  int number = 1;
  std::vector<int> beams = {0};
  long period = 100, seconds = 10, samples = 1000;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const char* v = argv[i + 1];
    if (a == "--number") number = atoi(v);
    else if (a == "--period") period = atol(v);
    else if (a == "--seconds") seconds = atol(v);
    else if (a == "--samples") samples = atol(v);
    else if (a == "--beams") {
      beams.clear();
      // Each digit from 0 to 4 is a beam by itself and other characters are skipped, so "0,2" and
      // "02" both give beams 0 and 2.
      for (const char* p = v; *p; p++)
        if (*p >= '0' && *p <= '4') beams.push_back(*p - '0');
    } else {
      fprintf(stderr, "recgen: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  // A period of 0 would keep Steady's loop from ending, and 99999 is the largest number that fits
  // the five digits of "R%05d".
  if (number < 1 || number > 99999 || period < 1 || seconds < 1 || seconds > 3600 || samples < 1 ||
      samples > 60000 || beams.empty()) {
    fprintf(stderr, "recgen: a value is out of range\n");
    return 2;
  }
  std::string error;
  const std::string name = recgen::Write(argv[1], number,
                                         recgen::Steady(beams, static_cast<uint32_t>(period),
                                                        static_cast<uint32_t>(seconds * 1000),
                                                        static_cast<uint32_t>(samples)),
                                         false, &error);
  // An empty name is how Write reports failure; the reason is then in error.
  if (name.empty()) {
    fprintf(stderr, "recgen: %s\n", error.c_str());
    return 1;
  }
  printf("%s\n", name.c_str());
  return 0;
}
