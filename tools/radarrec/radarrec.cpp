// radarrec: writes a radar recording, or the demonstration playback file
// "RadarRecording" the radar master plays in simulation, from a pattern of
// sweeps, written independently of the unit's own recorder so that each
// checks the other's records.
//
//   radarrec OUT [--records N] [--sweeps n] [--samples s] [--turn R]
//                [--start sweep] [--range index] [--gain g] [--pattern ramp|rings]
//
// Each of the N records (default 256, a whole turn of 1,024 sweeps) is 4,324
// bytes, every number little-endian: "CRDR", 16 zero bytes (the mail's link
// header), the command 131, the step 4096 / R, the sweep position, the used
// length 44 + n x (s / 2), R, n, the range index and the gain, then the
// 4,272 bytes of the image packet: '{', the header's n at byte 37, s at 38,
// R at 40 and the sweep number at 42 (16-bit little-endian), the sweeps and
// zeros after them. Record k starts at sweep start + k x n (round the turn).
// Samples are 4 bits, two a byte, the high nibble first: "ramp" (default)
// gives sample j of sweep i of a record (i + j) & 15, "rings" 15 every 64
// samples and along every 64th sweep, 0 elsewhere.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Put32(std::vector<unsigned char>& b, size_t at, unsigned v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: radarrec OUT [--records N] [--sweeps n] [--samples s] [--turn R] [--start sweep] "
                    "[--range index] [--gain g] [--pattern ramp|rings]\n");
    return 2;
  }
  unsigned records = 256, n = 4, s = 512, R = 1024, start = 0, range = 0, gain = 128;
  std::string pattern = "ramp";
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    const unsigned v = static_cast<unsigned>(strtoul(argv[i + 1], nullptr, 10));
    if (k == "--records") records = v;
    else if (k == "--sweeps") n = v;
    else if (k == "--samples") s = v;
    else if (k == "--turn") R = v;
    else if (k == "--start") start = v;
    else if (k == "--range") range = v;
    else if (k == "--gain") gain = v;
    else if (k == "--pattern") pattern = argv[i + 1];
    else {
      fprintf(stderr, "radarrec: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  const unsigned used = 44 + n * (s / 2);
  if (n == 0 || s == 0 || R == 0 || R > 65535 || s > 65535 || used > 4272) {
    fprintf(stderr, "radarrec: %u sweeps of %u samples (%u bytes) do not fit a record\n", n, s, used);
    return 2;
  }
  FILE* f = fopen(argv[1], "wb");
  if (!f) {
    perror(argv[1]);
    return 1;
  }
  std::vector<unsigned char> rec(4324);
  for (unsigned k = 0; k < records; k++) {
    std::fill(rec.begin(), rec.end(), 0);
    const unsigned sweep = (start + k * n) % R;
    memcpy(rec.data(), "CRDR", 4);
    Put32(rec, 20, 131);
    Put32(rec, 24, 4096 / R);
    Put32(rec, 28, sweep);
    Put32(rec, 32, used);
    Put32(rec, 36, R);
    Put32(rec, 40, n);
    Put32(rec, 44, range);
    Put32(rec, 48, gain);
    unsigned char* p = rec.data() + 52;
    p[0] = '{';
    p[37] = static_cast<unsigned char>(n);
    p[38] = s & 0xFF;
    p[39] = static_cast<unsigned char>(s >> 8);
    p[40] = R & 0xFF;
    p[41] = static_cast<unsigned char>(R >> 8);
    p[42] = sweep & 0xFF;
    p[43] = static_cast<unsigned char>(sweep >> 8);
    for (unsigned i = 0; i < n; i++)
      for (unsigned j = 0; j < s; j++) {
        const unsigned v = pattern == "rings" ? ((j % 64 == 63 || (sweep + i) % 64 == 0) ? 15 : 0) : (i + j) & 15;
        unsigned char& b = p[44 + i * (s / 2) + j / 2];
        b = static_cast<unsigned char>(j % 2 == 0 ? (b & 0x0F) | v << 4 : (b & 0xF0) | v);
      }
    if (fwrite(rec.data(), 1, rec.size(), f) != rec.size()) {
      perror(argv[1]);
      fclose(f);
      return 1;
    }
  }
  return fclose(f) == 0 ? 0 : 1;
}
