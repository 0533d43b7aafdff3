// The simulated lake and the byte layout of a simulation record.
#include "sonar/s_lake.h"

#include <math.h>
#include <time.h>

#include <atomic>

namespace {

struct DepthRow {
  U32 ping;
  float depth;
  S32 hardness;
  float left, right;
};

const DepthRow DepthData[20] = {
    {0, 4.8f, 64, 0, 0},       {1100, 8.5f, 64, 1, -1},  {1400, 8.5f, 64, -1, 1}, {2300, 5.5f, 64, 0, 0},
    {2800, 3.0f, 64, 2, 2},    {2950, 3.2f, 64, 1, -1},  {3150, 3.5f, 180, 1, -1}, {3400, 3.5f, 180, 2, 2},
    {4000, 4.0f, 64, 0, 0},    {4350, 4.8f, 64, 1, -1},  {4600, 6.8f, 64, 0, 0},  {4850, 7.7f, 48, 1, -1},
    {5000, 8.5f, 32, 0, 0},    {5200, 8.3f, 32, 0, 0},   {5600, 8.7f, 32, 1, -1}, {5700, 8.6f, 32, 1, -1},
    {6000, 8.9f, 64, 0, 0},    {6350, 8.5f, 48, 0, 0},   {6500, 7.0f, 64, 1, -1}, {7200, 4.8f, 64, 0, 0},
};

struct Fish {
  U32 ping;
  float depth;
  U8 size;
};
const Fish Fish200[] = {{420, 3.5f, 0},  {580, 3.8f, 1},  {620, 5.8f, 2},  {750, 4.5f, 2},  {870, 4.3f, 1},
                        {890, 6.0f, 1},  {1000, 7.5f, 1}, {1200, 6.5f, 2}, {1280, 6.3f, 2}, {1380, 2.0f, 1},
                        {1580, 3.0f, 0}, {1680, 3.2f, 0}, {1690, 2.5f, 1}, {1880, 2.9f, 0}, {2000, 4.5f, 0},
                        {2150, 4.0f, 2}, {2300, 5.0f, 0}, {2560, 2.8f, 2}, {2730, 2.3f, 1}, {2810, 2.0f, 1},
                        {2900, 1.5f, 0}, {3130, 2.5f, 1}, {3500, 2.9f, 1}, {3610, 2.7f, 1}, {3680, 2.2f, 1},
                        {4100, 1.8f, 1}, {4210, 2.5f, 1}, {4340, 2.6f, 0}, {4820, 5.2f, 2}, {4950, 5.8f, 2},
                        {5400, 5.2f, 1}, {5700, 4.6f, 2}, {6000, 7.0f, 1}, {6550, 5.2f, 1}, {6690, 4.5f, 0},
                        {6850, 4.4f, 0}};
const Fish Fish83[] = {{1750, 2.0f, 0}, {1900, 3.5f, 1}, {3530, 3.3f, 1}, {4440, 4.5f, 0},
                       {5000, 8.0f, 1}, {5100, 6.5f, 1}, {5400, 7.5f, 2}, {6100, 7.8f, 1}};
const Fish Fish455L[] = {{500, 2.0f, 1},  {520, 2.2f, 1}, {1800, 5.0f, 1}, {1900, 5.5f, 2},
                         {3000, 2.5f, 1}, {4900, 3.5f, 0}, {5000, 4.0f, 0}};
const Fish Fish455R[] = {{600, 4.0f, 0},  {700, 5.0f, 1},  {2000, 4.5f, 1}, {2100, 5.5f, 2},
                         {3250, 2.5f, 1}, {5200, 6.5f, 0}, {5300, 6.0f, 0}};

struct Weed {
  U32 ping;
  U32 halfWidth;
  float top;
};
const Weed Weed200[] = {{1200, 130, 7.8f}, {2850, 130, 2.8f}, {5900, 100, 8.3f}};
const Weed Weed83[] = {{1200, 180, 7.8f}, {2850, 180, 2.8f}, {5900, 150, 8.3f}};
const Weed Weed455L[] = {{600, 100, 7.0f}};
const Weed Weed455R[] = {{800, 150, 8.0f}};

struct Bait {
  U32 ping;
  float depth, size;
};
const Bait BaitBall[] = {{900, 3.0f, 0.5f}, {5200, 2.5f, 0.75f}};

// The bottom's return on ground of hardness 64, how long its tail takes to
// fall by 1/e there (microseconds), and the half-angle of each beam
// (radians): the edge of the beam meets the bottom later than its centre.
const S32 s32BottomReturnLevel[4] = {210, 200, 160, 160};
const float fTailMicroSeconds[4] = {3600.0f, 1800.0f, 1000.0f, 1000.0f};
const float fHalfAngle[4] = {0.35f, 0.17f, 0.6f, 0.6f};
const float fFishBeamFactor[4] = {15, 10, 5, 5};
// A fish's echo on the beam's axis once the unit's gain has made good the
// range, by beam and size (small, medium, large): set against the fresh
// water sizing tables at the factory sensitivity (5), where medium and large
// fish are found while small ones stay below the least peak taken and show
// only at higher sensitivity, as on a real unit; all stay below the bottom.
const float fFishStrength[4][3] = {{36, 60, 70}, {58, 88, 100}, {50, 76, 88}, {50, 76, 88}};
// How many samples a small fish's echo lasts on each beam (two more for each
// size larger): about the length of the beam's transmit pulse at these depths.
const U32 u32FishSamples[4] = {9, 7, 5, 5};
const float fBaitBeamFactor[4] = {75, 50, 25, 25};

U32 u32Random(U32* s) {
  *s = *s * 1103515245u + 12345u;
  return (*s >> 16) & 0x7FFF;
}

void vRaise(U8* p, U32 n, U32 i, S32 level) {
  if (i >= n || level <= 0) return;
  if (level > 255) level = 255;
  if (p[i] < level) p[i] = static_cast<U8>(level);
}

// Distance in ping counts along the round track.
U32 u32Distance(U32 a, U32 b) {
  const U32 d = a > b ? a - b : b - a;
  return d > S_LAKE_TRACK_LENGTH / 2 ? S_LAKE_TRACK_LENGTH - d : d;
}

// How far a small target's echo falls with range on each beam: the
// two-way spreading and absorption, in sample units against the echo
// time (microseconds), as the unit's gain curves make good for it.
struct Loss {
  float t, level;
};
// Within the first millisecond the gain holds back the surface's returns
// more still (where the ring-down and the surface clutter are).
const Loss SpreadingLow[] = {{200, 209}, {1000, 200}, {5000, 146}, {20000, 117}, {100000, 78}};
const Loss Spreading200[] = {{200, 205}, {1000, 139}, {5000, 99}, {20000, 67}, {100000, 34}};
const Loss SpreadingHigh[] = {{400, 205}, {1000, 143}, {5000, 71}, {20000, 22}, {55114, 5}};

float fSpreading(U8 beam, float t) {
  const Loss* l = beam == 0 ? SpreadingLow : (beam == 1 ? Spreading200 : SpreadingHigh);
  const U32 last = 4;
  if (t <= l[0].t) return l[0].level;
  for (U32 k = 1; k <= last; k++)
    if (t <= l[k].t)
      return l[k - 1].level + (logf(t) - logf(l[k - 1].t)) / (logf(l[k].t) - logf(l[k - 1].t)) * (l[k].level - l[k - 1].level);
  return l[last].level;
}

void vFish(const Fish* f, U32 count, U32 counter, U8 beam, U32 c, U8* p, U32 n) {
  for (U32 k = 0; k < count; k++) {
    const U32 off = u32Distance(counter, f[k].ping);
    const float reach = roundf(fFishBeamFactor[beam] * f[k].depth);
    if (off > reach) continue;
    const float range = sqrtf(f[k].depth * f[k].depth + (0.04f * off) * (0.04f * off));
    const U32 start = S_LAKE_u32Sample(range, c);
    // A fish gives back about the transmit pulse, a little longer for a
    // larger fish: a rounded echo peaking in its middle, as the fish scan
    // expects of one.
    const U8 size = f[k].size < 3 ? f[k].size : 2;
    const U32 thick = u32FishSamples[beam] + 2u * size;
    // Above what the range takes from it by a fish's strength (larger fish
    // stronger), strongest on the beam's axis; weaker than the bottom.
    const float strength = fFishStrength[beam][size] * (0.75f + 0.25f * (reach - off) / (reach + 1));
    const float level = strength + fSpreading(beam, range * 2000000.0f / static_cast<float>(c));
    for (U32 t = 0; t < thick; t++)
      vRaise(p, n, start + t,
             static_cast<S32>(level * sinf(3.14159f * (static_cast<float>(t) + 0.5f) / static_cast<float>(thick))));
  }
}

void vWeeds(const Weed* w, U32 count, U32 counter, U32 bottom, U32 c, U8* p, U32 n, U32* seed) {
  for (U32 k = 0; k < count; k++) {
    const U32 off = u32Distance(counter, w[k].ping);
    if (off > w[k].halfWidth) continue;
    // Lower towards the edges of the bed.
    const float edge = static_cast<float>(off) / static_cast<float>(w[k].halfWidth);
    U32 top = S_LAKE_u32Sample(w[k].top + edge * 1.5f, c);
    for (U32 i = top; i < bottom && i < n; i++)
      if (u32Random(seed) % 3 == 0) vRaise(p, n, i, static_cast<S32>(u32Random(seed) % 100));
  }
}

}  // namespace

U32 S_LAKE_u32Fish(U8 u8Beam, U32 u32Index, U32* pu32Ping, float* pfDepth, U8* pu8Size) {
  struct Table {
    const Fish* f;
    U32 n;
  };
  const Table tables[4][2] = {{{Fish200, sizeof Fish200 / sizeof *Fish200}, {Fish83, sizeof Fish83 / sizeof *Fish83}},
                              {{Fish200, sizeof Fish200 / sizeof *Fish200}, {nullptr, 0}},
                              {{Fish455L, sizeof Fish455L / sizeof *Fish455L}, {nullptr, 0}},
                              {{Fish455R, sizeof Fish455R / sizeof *Fish455R}, {nullptr, 0}}};
  if (u8Beam > 3) return 0;
  const Table* t = tables[u8Beam];
  const U32 count = t[0].n + t[1].n;
  if (u32Index < count) {
    const Fish& f = u32Index < t[0].n ? t[0].f[u32Index] : t[1].f[u32Index - t[0].n];
    if (pu32Ping) *pu32Ping = f.ping;
    if (pfDepth) *pfDepth = f.depth;
    if (pu8Size) *pu8Size = f.size;
  }
  return count;
}

U32 S_LAKE_u32Sample(float fMetres, U32 u32SpeedOfSound) {
  if (!(fMetres > 0.0f) || u32SpeedOfSound == 0) return 0;
  const U32 t = static_cast<U32>(fMetres * 2000000.0f / static_cast<float>(u32SpeedOfSound));
  return (t + 13) / S_LAKE_SAMPLE_PERIOD_US;
}

float S_LAKE_fDepth(U32 u32Counter, U8 u8Beam, S32* ps32Hardness, float* pfSlope) {
  const U32 counter = u32Counter % S_LAKE_TRACK_LENGTH;
  U32 i = 0;
  while (i < 18 && DepthData[i + 1].ping < counter) i++;
  const DepthRow& a = DepthData[i];
  const DepthRow& b = DepthData[i + 1];
  // Every beam hears the same bottom straight below the boat (the imaging
  // beams of a side-only transducer make the down-imaging picture, which
  // shows the bottom where the 2D picture does); the track's left and right
  // columns are kept with it as the recorded model has them.
  (void)u8Beam;
  const float d0 = a.depth, d1 = b.depth;
  const float x = static_cast<float>(counter - a.ping) / static_cast<float>(b.ping - a.ping) * 3.14159f;
  const float f = (1.0f - cosf(x)) / 2.0f;
  if (ps32Hardness) *ps32Hardness = a.hardness + static_cast<S32>(f * static_cast<float>(b.hardness - a.hardness));
  if (pfSlope) *pfSlope = sinf(x) * (d0 - d1);
  return d0 + f * (d1 - d0);
}

void S_LAKE_vPing(U32 u32Counter, U8 u8Beam, U32 u32SpeedOfSound, U8* p, U32 n, U32* pu32Seed) {
  if (!p || n == 0) return;
  for (U32 i = 0; i < n; i++) p[i] = 0;
  const U8 beam = u8Beam > 3 ? 1 : u8Beam;
  const U32 c = u32SpeedOfSound ? u32SpeedOfSound : 1463;
  const U32 counter = u32Counter % S_LAKE_TRACK_LENGTH;
  S32 hardness = 64;
  float slope = 0;
  const float depth = S_LAKE_fDepth(counter, beam, &hardness, &slope);
  const U32 bottom = S_LAKE_u32Sample(depth, c);

  // The bottom and its multiples: a rise over a few samples to the return
  // straight below, then the tail of the returns from the rest of the beam's
  // footprint and from within the ground: it lasts at least the beam's
  // spread over the bottom, and hard ground returns stronger and longer
  // than soft. No sample of the tail reaches the return straight below.
  const U32 echoes = beam < 2 ? 3 : 2;
  const U32 rise = static_cast<U32>((1.0f + fabsf(slope) * 0.6667f) * 7.0f);
  const float spread = depth * 2000000.0f / static_cast<float>(c) * (1.0f / cosf(fHalfAngle[beam]) - 1.0f);
  const float tail = fTailMicroSeconds[beam] * (0.75f + static_cast<float>(hardness) / 256.0f) + spread;
  const float decay = expf(-static_cast<float>(S_LAKE_SAMPLE_PERIOD_US) / tail);
  const float strength = static_cast<float>(s32BottomReturnLevel[beam] + (hardness - 64) / 4);
  for (U32 e = 1; e <= echoes; e++) {
    const U32 start = bottom * e;
    const float loss = static_cast<float>(e - 1) * (60.0f - static_cast<float>(hardness) / 8.0f);
    float level = fminf(strength - loss, 255.0f);
    if (level <= 1.0f) break;
    for (U32 t = 0; t < rise; t++) vRaise(p, n, start + t, static_cast<S32>(level * (t + 1) / rise));
    const S32 below = static_cast<S32>(level) - 1;
    for (U32 i = start + rise; i < n && level >= 1.0f / 512; i++) {
      level *= decay;
      const S32 v = static_cast<S32>(level) + static_cast<S32>(u32Random(pu32Seed) % 19) - 9;
      vRaise(p, n, i, v < below ? v : below);
    }
  }

  // Fish.
  switch (beam) {
    case 0:
      vFish(Fish200, sizeof Fish200 / sizeof *Fish200, counter, beam, c, p, n);
      vFish(Fish83, sizeof Fish83 / sizeof *Fish83, counter, beam, c, p, n);
      break;
    case 1: vFish(Fish200, sizeof Fish200 / sizeof *Fish200, counter, beam, c, p, n); break;
    case 2: vFish(Fish455L, sizeof Fish455L / sizeof *Fish455L, counter, beam, c, p, n); break;
    default: vFish(Fish455R, sizeof Fish455R / sizeof *Fish455R, counter, beam, c, p, n); break;
  }

  // Bait balls: speckle, denser near the centre.
  for (const Bait& b : BaitBall) {
    const float reach = fminf(100.0f, roundf(b.depth * b.size * fBaitBeamFactor[beam]));
    const U32 off = u32Distance(counter, b.ping);
    if (off > reach) continue;
    const U32 centre = S_LAKE_u32Sample(b.depth, c);
    const U32 half = S_LAKE_u32Sample(b.size, c) * static_cast<U32>(reach + 1 - off) / static_cast<U32>(reach + 1);
    for (U32 i = centre > half ? centre - half : 0; i <= centre + half; i++) {
      const U32 from = i > centre ? i - centre : centre - i;
      if (u32Random(pu32Seed) % (half + 1) >= from) vRaise(p, n, i, 40 + static_cast<S32>(u32Random(pu32Seed) % 60));
    }
  }

  // The thermocline: faint speckle fading downwards, above the bottom.
  if (counter >= 4500 && counter <= 7000) {
    const U32 top = S_LAKE_u32Sample(6.2f, c);
    const U32 end = S_LAKE_u32Sample(6.7f, c);
    S32 level = 60;
    for (U32 i = top; i < end && i < bottom; i++) {
      if (u32Random(pu32Seed) % 2) vRaise(p, n, i, static_cast<S32>(u32Random(pu32Seed) % (level + 1)));
      level = level * 240 / 255;
    }
  }

  // Weeds.
  switch (beam) {
    case 0: vWeeds(Weed83, sizeof Weed83 / sizeof *Weed83, counter, bottom, c, p, n, pu32Seed); break;
    case 1: vWeeds(Weed200, sizeof Weed200 / sizeof *Weed200, counter, bottom, c, p, n, pu32Seed); break;
    case 2: vWeeds(Weed455L, 1, counter, bottom, c, p, n, pu32Seed); break;
    default: vWeeds(Weed455R, 1, counter, bottom, c, p, n, pu32Seed); break;
  }

  // Surface clutter: bubbles and debris in the first metre or so, heard as
  // a small target is (the gain makes good the range), fading with depth:
  // weaker than a fish, so that only a high sensitivity shows it.
  const U32 clutter = S_LAKE_u32Sample(1.0f, c) + u32Random(pu32Seed) % 16;
  for (U32 i = 0; i < clutter && i < n; i++) {
    const S32 level = static_cast<S32>(u32Random(pu32Seed) % 56) * static_cast<S32>(clutter - i) / static_cast<S32>(clutter);
    if (level > 4)
      vRaise(p, n, i, level + static_cast<S32>(fSpreading(beam, static_cast<float>(i * S_LAKE_SAMPLE_PERIOD_US))));
  }
}

void S_LAKE_vRingDown(U8 u8Beam, U8* p, U32 n) {
  // The transducer rings on after the transmit: strong at first, gone
  // within about 0.4 m, above what the gain takes off near the surface.
  const U8 beam = u8Beam > 3 ? 1 : u8Beam;
  constexpr U32 RING_SAMPLES = 22;
  for (U32 t = 0; t < RING_SAMPLES && t < n; t++)
    vRaise(p, n, t,
           static_cast<S32>(fSpreading(beam, static_cast<float>(t * S_LAKE_SAMPLE_PERIOD_US)) +
                            90.0f * static_cast<float>(RING_SAMPLES - t) / RING_SAMPLES));
}

// ---- The lake floor out to the sides -----------------------------------------------------

namespace {

// Along the track a feature lies within halfLength ping counts of its ping;
// across it, at a distance out to one side (metres).
struct Rock {
  U32 ping, halfLength;
  float across, radius, height;
};
// Beam 2 (left) and beam 3 (right).
const Rock Rocks[2][6] = {
    {{300, 30, 9.0f, 0.9f, 1.2f}, {340, 20, 11.5f, 0.6f, 0.8f}, {1650, 40, 6.0f, 1.2f, 2.5f},
     {3300, 25, 14.0f, 0.8f, 1.0f}, {5450, 35, 8.0f, 1.0f, 1.3f}, {6800, 30, 18.0f, 1.5f, 2.0f}},
    {{700, 35, 7.5f, 1.0f, 1.4f}, {2450, 25, 12.0f, 0.7f, 0.9f}, {2500, 30, 16.0f, 1.1f, 1.6f},
     {3900, 40, 10.0f, 1.3f, 1.8f}, {5950, 30, 6.5f, 0.8f, 1.0f}, {6400, 25, 20.0f, 1.0f, 1.2f}},
};
// A sunken tree lying across the track's side: a trunk from near to far
// with branches standing up from it.
struct Tree {
  U32 ping, halfLength;
  float near, far, height;
};
const Tree Trees[2] = {{1000, 45, 5.0f, 13.0f, 1.0f}, {4700, 50, 8.0f, 17.0f, 1.3f}};
// Where the floor drops away: from the edge at `across` over `width`
// metres it falls by `drop` (between the pings from and to).
struct DropOff {
  U32 from, to;
  float across, width, drop;
};
const DropOff DropOffs[2][2] = {{{1300, 2300, 10.0f, 3.0f, 4.0f}, {4300, 5100, 15.0f, 4.0f, 5.0f}},
                                {{2600, 3500, 8.0f, 2.0f, 3.0f}, {5600, 6600, 12.0f, 3.0f, 4.0f}}};
// The floor rises (or falls) gently away from the track: metres per metre.
const float SideSlope[2] = {0.06f, -0.04f};

float fSmooth(float t) { return t <= 0 ? 0 : (t >= 1 ? 1 : (1 - cosf(t * 3.14159f)) / 2); }

}  // namespace

float S_LAKE_fSideFloor(U32 u32Counter, U8 u8Beam, float x) {
  if (u8Beam != 2 && u8Beam != 3) return 0;
  const U32 s = u8Beam - 2u;
  const U32 counter = u32Counter % S_LAKE_TRACK_LENGTH;
  float h = SideSlope[s] * x;
  for (const DropOff& d : DropOffs[s])
    if (counter >= d.from && counter <= d.to) {
      // Fades in and out along the track.
      const float along = fminf(static_cast<float>(counter - d.from), static_cast<float>(d.to - counter)) / 100.0f;
      h -= d.drop * fSmooth((x - d.across) / d.width) * fSmooth(along);
    }
  for (const Rock& r : Rocks[s]) {
    const U32 off = u32Distance(counter, r.ping);
    if (off > r.halfLength) continue;
    const float a = static_cast<float>(off) / static_cast<float>(r.halfLength);
    const float dx = (x - r.across) / r.radius;
    const float q = 1.0f - dx * dx - a * a;
    if (q > 0) h = fmaxf(h, SideSlope[s] * x + r.height * sqrtf(q));
  }
  const Tree& t = Trees[s];
  const U32 off = u32Distance(counter, t.ping);
  if (off <= t.halfLength && x >= t.near && x <= t.far) {
    // The trunk runs slantwise across the track; branches every 1.5 m.
    const float centre = static_cast<float>(t.ping) + (x - t.near) * 4.0f - (t.far - t.near) * 2.0f;
    const float d = fabsf(static_cast<float>(counter) - centre);
    if (d < 6.0f) h = fmaxf(h, SideSlope[s] * x + t.height * (1.0f - d / 8.0f));
    const float b = fmodf(x - t.near, 1.5f);
    if (b < 0.3f && d < 14.0f) h = fmaxf(h, SideSlope[s] * x + t.height * 0.8f);
  }
  return h;
}

void S_LAKE_vSidePing(U32 u32Counter, U8 u8Beam, U32 u32SpeedOfSound, U8* p, U32 n, U32* pu32Seed) {
  S_LAKE_vPing(u32Counter, u8Beam, u32SpeedOfSound, p, n, pu32Seed);
  if (!p || n == 0 || (u8Beam != 2 && u8Beam != 3)) return;
  const U32 c = u32SpeedOfSound ? u32SpeedOfSound : 1463;
  const float depth = S_LAKE_fDepth(u32Counter, u8Beam, nullptr, nullptr);
  const float metresPerSample = static_cast<float>(S_LAKE_SAMPLE_PERIOD_US) * static_cast<float>(c) / 2000000.0f;
  const float maxRange = metresPerSample * static_cast<float>(n);
  // The floor comes back after the bottom straight below (where it rises
  // to the side, the bottom's own return covers it).
  const U32 first = S_LAKE_u32Sample(depth, c);
  // A side beam is narrow along the floor: the bottom's long tail of the
  // down-looking beam dies away within a metre or so.
  for (U32 i = first + 12; i < n; i++)
    p[i] = static_cast<U8>(static_cast<float>(p[i]) * expf(-static_cast<float>(i - first - 12) / 40.0f));
  // Out from under the boat: each point of the floor is heard at its slant
  // range unless a nearer point stands higher in the view (its shadow).
  float steepest = 1e9f;
  float prevHeight = 0;
  const float step = 0.02f;
  for (float x = 0.5f; x < maxRange; x += step) {
    const float h = S_LAKE_fSideFloor(u32Counter, u8Beam, x);
    const float below = depth - h;
    if (below <= 0.1f) continue;
    const float r = sqrtf(x * x + below * below);
    if (r >= maxRange) break;
    const float slopeView = below / x;  // how far down the point is seen
    const bool bShadow = slopeView > steepest;
    steepest = fminf(steepest, slopeView);
    const float rise = (h - prevHeight) / step;  // a face turned towards the boat returns more
    prevHeight = h;
    if (bShadow) continue;
    const float grazing = below / r;
    float level = 65.0f + 55.0f * grazing + 80.0f * fmaxf(fminf(rise, 1.5f), -0.4f);
    level *= 1.0f - 0.25f * r / maxRange;
    level += static_cast<float>(u32Random(pu32Seed) % 41) - 20.0f;
    const U32 i = static_cast<U32>(r / metresPerSample);
    // What stands up from the floor may come back before the bottom below.
    if (i > first || h > 0.5f) vRaise(p, n, i, static_cast<S32>(fminf(level, 150.0f)));
  }
}

namespace {
void vPut32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v >> 24);
  p[1] = static_cast<U8>(v >> 16);
  p[2] = static_cast<U8>(v >> 8);
  p[3] = static_cast<U8>(v);
}
U32 u32Get32(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}
}  // namespace

void S_LAKE_vEncodeHeader(const S_LAKE_RECORD_HEADER* h, U8 o[S_LAKE_RECORD_HEADER_BYTES]) {
  o[0] = h->u8Beam;
  vPut32(o + 1, h->u32FrequencyHertz);
  vPut32(o + 5, static_cast<U32>(h->s32LongitudeMM));
  vPut32(o + 9, static_cast<U32>(h->s32LatitudeMM));
  o[13] = h->u8TransmitCycles;
  o[14] = h->u8TransmitPower;
  vPut32(o + 15, h->u32Samples);
  vPut32(o + 19, h->u32SamplePeriodMicroSeconds);
}

void S_LAKE_vDecodeHeader(const U8 i[S_LAKE_RECORD_HEADER_BYTES], S_LAKE_RECORD_HEADER* h) {
  h->u8Beam = i[0];
  h->u32FrequencyHertz = u32Get32(i + 1);
  h->s32LongitudeMM = static_cast<S32>(u32Get32(i + 5));
  h->s32LatitudeMM = static_cast<S32>(u32Get32(i + 9));
  h->u8TransmitCycles = i[13];
  h->u8TransmitPower = i[14];
  h->u32Samples = u32Get32(i + 15);
  h->u32SamplePeriodMicroSeconds = u32Get32(i + 19);
}

void S_LAKE_vScenePing(U32 u32Counter, U8 u8Channel, U16 u16FrequencykHz, BOOLEAN bDownImaging, U8* p, U32 n,
                       U32* pu32Seed) {
  const U8 beam = u8Channel == 0 ? (u16FrequencykHz == 200 ? 1 : 0) : static_cast<U8>(u8Channel + 1);
  // The elements of a down-imaging transducer look down, not out to the
  // sides: they hear the bottom below and nothing of the floor beside it.
  if (bDownImaging && u8Channel != 0)
    S_LAKE_vPing(u32Counter, beam, 1463, p, n, pu32Seed);
  else
    S_LAKE_vSidePing(u32Counter, beam, 1463, p, n, pu32Seed);
  S_LAKE_vRingDown(beam, p, n);
}

namespace {
std::atomic<S_LAKE_DOWN_IMAGING> s_pfDownImaging{nullptr};
}  // namespace

void S_LAKE_vSetDownImaging(S_LAKE_DOWN_IMAGING pfDownImaging) { s_pfDownImaging = pfDownImaging; }

void S_LAKE_vCoprocessorScene(U8 u8Channel, U16 u16FrequencykHz, U8* p, U32 n) {
  static U32 s_u32Seed = 99;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const U32 counter = static_cast<U32>((static_cast<U64>(now.tv_sec) * 20 + static_cast<U64>(now.tv_nsec) / 50000000) %
                                       S_LAKE_TRACK_LENGTH);
  const S_LAKE_DOWN_IMAGING pf = s_pfDownImaging;
  const BOOLEAN bDown = (pf && pf()) ? TRUE : FALSE;
  S_LAKE_vScenePing(counter, u8Channel, u16FrequencykHz, bDown, p, n, &s_u32Seed);
}
