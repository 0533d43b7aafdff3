// A short fuzzing run inside the unit tests: the seeds, then mutations of
// them (bytes flipped, set to edge values, inserted, removed, the input cut
// short or run on), fed to a libFuzzer entry point. The same target builds
// as a real libFuzzer program with clang (cmake -DPELVAR_FUZZ=ON).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

typedef int (*PelvarFuzzTarget)(const uint8_t*, size_t);

inline void pelvar_fuzz_run(PelvarFuzzTarget target, const std::vector<std::vector<uint8_t>>& seeds, int runs,
                            unsigned seed = 1) {
  static const uint8_t edges[] = {0x00, 0x01, 0x20, 0x21, 0x3F, 0x40, 0x7F, 0x80, 0xBF, 0xC0, 0xFE, 0xFF};
  std::mt19937 rng(seed);
  for (const auto& s : seeds) target(s.data(), s.size());
  if (seeds.empty()) return;
  for (int r = 0; r < runs; r++) {
    std::vector<uint8_t> in = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; e++) {
      const size_t at = in.empty() ? 0 : rng() % in.size();
      switch (rng() % 6) {
        case 0:
          if (!in.empty()) in[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
          break;
        case 1:
          if (!in.empty()) in[at] = edges[rng() % sizeof edges];
          break;
        case 2:
          in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng()));
          break;
        case 3:
          if (!in.empty()) in.erase(in.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        case 4:
          in.resize(at);
          break;
        default:
          in.resize(in.size() + rng() % 64, static_cast<uint8_t>(rng()));
          break;
      }
    }
    target(in.data(), in.size());
  }
}
