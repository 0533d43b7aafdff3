// libFuzzer target: a simulation data file and its index, played by the
// simulator for a few pings: the input's first byte is the index length in
// 4-byte entries, the index follows, the rest is the data file.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "kernel/l_log.h"
#include "kernel/l_options.h"
#include "sonar/s_synthsim.h"
#include "sonar/u_ping.h"

namespace {
void vWrite(const std::string& path, const uint8_t* p, size_t n) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (n) fwrite(p, 1, n, f);
  fclose(f);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  static const std::string dir = [] {
    char tmpl[] = "/tmp/pelvar-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    setenv("PELVAR_CWD", tmpl, 1);
    std::string d = std::string(L_UTILS_cpGetPathnamePtr()) + "/SONARSIM";
    mkdir(d.c_str(), 0755);
    return d;
  }();
  static U8 samples[PING_MAX_SAMPLES];
  if (size < 1 || size > 0x20000) return 0;
  const size_t indexBytes = static_cast<size_t>(data[0]) * 4;
  if (size - 1 < indexBytes) return 0;
  vWrite(dir + "/HDFK.IDX", data + 1, indexBytes);
  vWrite(dir + "/HDFK.SON", data + 1 + indexBytes, size - 1 - indexBytes);
  S_SYNTHSIM_vClose();
  for (int i = 0; i < 8; i++) {
    PING_DESCRIPTOR p{};
    p.pu8RawSonarData = samples;
    p.Beam = 200;
    S_SYNTHSIM_fSynthesizeReturn(&p);
    if (p.Beam != 200 && (p.Beam > 3 || p.u32NumberOfSamples > PING_MAX_SAMPLES)) abort();
  }
  S_SYNTHSIM_vClose();
  return 0;
}
