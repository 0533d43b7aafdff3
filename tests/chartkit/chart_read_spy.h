// The read spy: the test program is linked with the read services wrapped
// (tests/chartkit/CMakeLists.txt), so every read the engine asks for is
// counted here and then made as usual.
#pragma once

struct ReadCounts {
  int bytes = 0, words = 0, longs = 0;
  int all() const { return bytes + words + longs; }
};
extern ReadCounts s_reads;
// Called before every counted read when set (a test that changes the
// card under a walk).
extern void (*s_pfReadHook)();
