// Writes the recorded simulation file of the simulated lake: for each step
// along the track one ping of the 200 kHz, 83 kHz and both 455 kHz imaging
// beams, each listening a little below the deepest bottom of the round.
// Usage: simgen <folder>; writes <folder>/HDFK.SON and <folder>/HDFK.IDX.
#include <stdio.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sonar/s_lake.h"

namespace {

constexpr U32 SPEED_OF_SOUND = 1463;
constexpr U32 STEP = 4;            // ping counts per step: 1800 steps a round
constexpr float LISTEN_METRES = 20.0f;
// Beam, frequency in Hz, cycles; the order the ping task takes them in.
struct BeamInfo {
  U8 beam;
  U32 hertz;
  U8 cycles;
};
const BeamInfo kBeams[] = {{1, 200000, 4}, {0, 83000, 4}, {2, 455000, 16}, {3, 455000, 16}};

void Put32(FILE* f, U32 v) {
  const U8 b[4] = {static_cast<U8>(v >> 24), static_cast<U8>(v >> 16), static_cast<U8>(v >> 8), static_cast<U8>(v)};
  fwrite(b, 1, 4, f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: simgen <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  mkdir(dir.c_str(), 0755);
  const std::string son = dir + "/HDFK.SON.tmp", idx = dir + "/HDFK.IDX.tmp";
  FILE* data = fopen(son.c_str(), "wb");
  FILE* index = fopen(idx.c_str(), "wb");
  if (!data || !index) {
    perror("simgen");
    return 1;
  }
  const U32 samples = S_LAKE_u32Sample(LISTEN_METRES, SPEED_OF_SOUND);
  std::vector<U8> ping(samples);
  U32 seed = 12345;
  U32 offset = 0;
  for (U32 counter = 0; counter < S_LAKE_TRACK_LENGTH; counter += STEP) {
    for (const BeamInfo& b : kBeams) {
      S_LAKE_vPing(counter, b.beam, SPEED_OF_SOUND, ping.data(), samples, &seed);
      S_LAKE_RECORD_HEADER h{b.beam, b.hertz, 0, 0, b.cycles, 1, samples, S_LAKE_SAMPLE_PERIOD_US};
      U8 head[S_LAKE_RECORD_HEADER_BYTES];
      S_LAKE_vEncodeHeader(&h, head);
      fwrite(head, 1, sizeof head, data);
      fwrite(ping.data(), 1, samples, data);
      Put32(index, offset);
      offset += S_LAKE_RECORD_HEADER_BYTES + samples;
    }
  }
  const bool ok = !ferror(data) && !ferror(index);
  if (fclose(data) != 0 || fclose(index) != 0 || !ok) {
    perror("simgen");
    return 1;
  }
  if (rename(son.c_str(), (dir + "/HDFK.SON").c_str()) != 0 || rename(idx.c_str(), (dir + "/HDFK.IDX").c_str()) != 0) {
    perror("simgen");
    return 1;
  }
  return 0;
}
