// The constituents, the node factors of an instant and the harmonic sum.
//
// The constituent table is the engines' own (rows 65, 68, 69 and 70 are
// empty places: period 1, shift 0, their argument never advances). The
// node factors are interpolated between the two samples about t, never
// past a table's last sample; the slot arithmetic then derives the
// combined factors and angles in a fixed order. Every loop over a
// station's components is bounded by TC_MAX_COMPONENTS and passes over a
// component whose row lies outside the table.
#include "chartkit/tide/tc_comm.h"

// A station's components name their constituent by row number, so the rows must keep their order,
// empty places included. The shift keeps fractions of a second in a whole-number period: in row 1,
// 176947200 / 2^12 gives 43200 s, while row 0 comes to about 44714.16 s. Columns three and five
// index the f and u parts of the array that compute_global_tide_data fills.
const TC_CONSTITUENT constituent_table[TC_CONSTITUENTS] = {
    {183149217, 12, 6, 24847, 13},
    {176947200, 12, 0, 0, 0},
    {88232029, 10, 11, 1816, 4},
    {95180421, 10, 3, 23032, 8},
    {31556925, 0, 0, 50968, 0},
    {15778463, 0, 0, 36399, 0},
    {2380713, 0, 1, 23380, 0},
    {5102886, 2, 6, 40689, 36},
    {4721169, 2, 2, 11552, 1},
    {88473600, 10, 0, 32768, 0},
    {99047510, 10, 3, 65188, 8},
    {88716498, 10, 0, 63720, 0},
    {186654940, 12, 6, 1467, 13},
    {186178010, 12, 6, 7539, 13},
    {176464057, 12, 12, 36399, 6},
    {179772755, 12, 10, 15459, 7},
    {190297490, 12, 6, 43623, 13},
    {189801789, 12, 6, 49695, 13},
    {177189753, 12, 0, 540, 0},
    {366298434, 14, 24, 49695, 19},
    {359989598, 14, 6, 24847, 13},
    {482757677, 15, 24, 49695, 19},
    {85150224, 10, 4, 25196, 2},
    {91545287, 10, 9, 43972, 3},
    {244198956, 13, 8, 4503, 39},
    {488397912, 15, 29, 9006, 26},
    {732596868, 16, 33, 33854, 31},
    {82229112, 10, 5, 13368, 12},
    {103242139, 10, 3, 41808, 8},
    {176705310, 12, 0, 32228, 0},
    {353894400, 14, 0, 0, 0},
    {471859200, 15, 0, 0, 0},
    {180217393, 12, 6, 9388, 13},
    {98511863, 10, 3, 5723, 8},
    {241153670, 13, 19, 26663, 14},
    {247322138, 13, 26, 47879, 40},
    {369770923, 14, 24, 26315, 19},
    {171151465, 12, 6, 40689, 36},
    {102660296, 10, 3, 47879, 8},
    {91087523, 10, 4, 50043, 2},
    {88960721, 10, 0, 64260, 0},
    {87991784, 10, 0, 1276, 0},
    {87752822, 10, 0, 38215, 0},
    {85550126, 10, 4, 19124, 2},
    {82649744, 10, 4, 42504, 2},
    {241604428, 13, 3, 23032, 8},
    {235714478, 13, 11, 1816, 4},
    {359488998, 14, 20, 61247, 15},
    {491474846, 15, 29, 51162, 26},
    {482307339, 15, 27, 20558, 23},
    {477246227, 15, 6, 24847, 13},
    {193569435, 12, 24, 26315, 19},
    {173327475, 12, 7, 59779, 10},
    {182631662, 12, 20, 61247, 15},
    {247322138, 13, 14, 47879, 18},
    {485763735, 15, 24, 26315, 19},
    {94623005, 10, 4, 26663, 2},
    {183669714, 12, 3, 21216, 8},
    {194150937, 12, 13, 55451, 17},
    {476806108, 15, 20, 61247, 15},
    {173793572, 12, 24, 23380, 0},
    {353410597, 14, 12, 36399, 6},
    {363342955, 14, 6, 1467, 13},
    {91545287, 10, 9, 43972, 2},
    {2748552, 0, 1, 17309, 0},
    {1, 0, 0, 0, 0},
    {92066932, 10, 3, 7572, 8},
    {79546011, 10, 5, 36748, 12},
    {1, 0, 0, 0, 0},
    {1, 0, 0, 0, 0},
    {1, 0, 0, 0, 0},
    {290835149, 14, 26, 51510, 22},
    {565921152, 15, 11, 1816, 4},
    {416373371, 15, 31, 10822, 28},
    {586077495, 16, 36, 58701, 34},
    {83074702, 10, 3, 38873, 9},
    {193569435, 12, 24, 26315, 19},
    {197489689, 12, 24, 2935, 19},
    {196955863, 12, 25, 41774, 27},
    {193056564, 12, 25, 65154, 27},
    {170699413, 12, 20, 11552, 37},
    {190923199, 12, 28, 42432, 41},
    {185643221, 12, 22, 11170, 24},
    {182117024, 12, 21, 32110, 16},
    {180721336, 12, 27, 5757, 5},
    {172863871, 12, 28, 30643, 11},
    {250498805, 13, 14, 24499, 18},
    {369302388, 14, 25, 65154, 27},
    {372832340, 14, 29, 9006, 26},
    {362890559, 14, 18, 40307, 21},
    {373309879, 14, 24, 2935, 19},
    {356697574, 14, 10, 15459, 7},
    {297528310, 14, 15, 49346, 25},
    {295275993, 14, 15, 7191, 25},
    {286843829, 14, 19, 26663, 14},
    {286525903, 14, 23, 30294, 38},
    {291162715, 14, 24, 47879, 19},
    {294939112, 14, 29, 10822, 26},
    {293019976, 14, 26, 28130, 22},
    {497321845, 15, 30, 43241, 33},
    {494590795, 15, 29, 27782, 26},
    {479788596, 15, 18, 40307, 21},
    {485359266, 15, 25, 65154, 27},
    {494171499, 15, 30, 1086, 33},
    {491060814, 15, 30, 24466, 33},
    {423188002, 15, 17, 8658, 30},
    {420865992, 15, 31, 29598, 28},
    {416708955, 15, 15, 7191, 25},
    {412267023, 15, 16, 18742, 20},
    {729629417, 16, 29, 51162, 26},
    {726233231, 16, 29, 9006, 26},
    {719979197, 16, 24, 49695, 19},
    {739541845, 16, 33, 52629, 31},
    {736052975, 16, 33, 10473, 31},
    {722868515, 16, 25, 65154, 27},
    {735588555, 16, 34, 49313, 35},
    {729173066, 16, 30, 24466, 33},
    {725723545, 16, 32, 45405, 29},
    {719478248, 16, 27, 20558, 23},
    {653903167, 16, 35, 54445, 32},
    {651174042, 16, 35, 12289, 32},
    {648467602, 16, 35, 35669, 32},
    {643476628, 16, 31, 10822, 28},
    {588287318, 16, 36, 35321, 34},
    {584176786, 16, 33, 10473, 31},
    {581997679, 16, 33, 33854, 31},
    {579834769, 16, 30, 24466, 33},
    {577974272, 16, 29, 9006, 26},
    {1055236460, 17, 35, 35669, 32},
    {974154524, 17, 36, 35321, 34},
    {971122832, 17, 36, 58701, 34},
    {968109952, 17, 34, 49313, 35},
    {965515354, 17, 33, 33854, 31},
};

// These tables are read with one sample every 2^21 seconds, about 24 days. Slots 37, 38, 40 and 42
// are angles that the u part is built from, and no constituent row uses them as a factor.
const TC_COEFFICIENT coefficient_table[13] = {{f73_table, 1},   {f75_table, 3},   {f76_table, 4},         {f77_table, 5},
                                              {f78_table, 6},   {f79_table, 7},   {f149_table, 8},        {f227_table, 11},
                                              {f235_table, 12}, {xi_table, 37},   {ni_table, 38},         {minus_ni_1_table, 40},
                                              {ni_2_table, 42}};
// These are sampled four times as densely, every 2^19 seconds or about 6 days, so they must stay
// apart from the coarse list: the two loops differ in sample count and shift.
const TC_COEFFICIENT coefficient_large_table[4] = {
    {f206_table, 9}, {f215_table, 10}, {minus_ni_q_table, 39}, {xi_ni_r_table, 41}};

namespace {

// Slot d receives slot a combined with slot b, by product or by sum depending on the list.
struct SlotTriple {
  int d, a, b;
};
// The order matters: slot 15 reads 14, 17 reads 15 and 36 reads 29, so a new entry must come after
// those that produce its operands.
constexpr SlotTriple kMultiplications[19] = {{14, 3, 6},   {15, 14, 6},  {16, 14, 12}, {17, 15, 6},  {18, 6, 10},
                                             {19, 6, 11},  {20, 6, 12},  {21, 20, 12}, {22, 18, 12}, {25, 24, 10},
                                             {26, 24, 11}, {27, 24, 12}, {29, 24, 6},  {30, 29, 10}, {31, 29, 11},
                                             {32, 29, 12}, {34, 33, 10}, {35, 33, 11}, {36, 29, 24}};
// Slot numbers here count from TC_U_BASE. Each entry reads only lower slots, and the list ascends,
// so every operand is ready when it is used.
constexpr SlotTriple kAdditions[26] = {{10, 2, 2},   {11, 6, 6},   {12, 1, 2},   {13, 8, 2},   {14, 13, 4},
                                       {15, 13, 6},  {16, 15, 6},  {17, 8, 8},   {18, 13, 8},  {19, 13, 13},
                                       {20, 18, 6},  {21, 13, 7},  {22, 19, 4},  {23, 15, 13}, {24, 7, 15},
                                       {25, 19, 8},  {26, 19, 13}, {27, 19, 7},  {28, 26, 4},  {29, 19, 15},
                                       {30, 26, 8},  {31, 19, 19}, {32, 26, 14}, {33, 26, 7},  {34, 31, 13},
                                       {35, 31, 7}};

// table[i] + (r (table[i + 1] - table[i])) / 2^bits rounded, t's sample
// and remainder; the last sample for an instant at or past the table's end.
fixed fInterpolate(const fixed* table, int samples, U32 t, int bits) {
  // With 21 bits, t = 3145728 is one and a half spacings: i = 1 and r = 1048576, halfway from
  // sample 1 to sample 2.
  const U32 i = t >> bits;
  // Besides holding the last value, this test keeps table[i + 1] inside the table.
  if (i >= (U32)samples - 1) return table[samples - 1];
  const S64 r = (S64)(t & ((1u << bits) - 1));
  // The product needs 64 bits, since r alone can take up to 21.
  const S64 d = r * (S64)(table[i + 1] - table[i]);
  const S64 half = (S64)1 << (bits - 1);
  // The negative branch negates before shifting, so halves round away from zero on both sides;
  // shifting d directly would round towards minus infinity.
  return table[i] + (fixed)(d >= 0 ? (d + half) >> bits : -((half - d) >> bits));
}

// P scaled down by k bits, halves rounded up (shift by one less, add one,
// shift once more).
U32 u32ScaledDown(U32 p, U32 k) {
  // Without this case the shift below would be by k - 1 with k = 0, which is undefined.
  if (k == 0) return p;
  // For p = 7 and k = 2 the steps are 3, 4, 2, which is 1.75 rounded up.
  return ((p >> (k - 1)) + 1) >> 1;
}

bool bRow(int r) { return r >= 0 && r < TC_CONSTITUENTS; }

// A missing station, a missing list or a negative count gives 0, so the loops simply do not run.
// The upper limit also keeps them inside a local_tide_data array.
SINT nComponents(const HARMONIC_STATION* s) {
  if (s == nullptr || s->components == nullptr || s->num_components < 0) return 0;
  return s->num_components < TC_MAX_COMPONENTS ? s->num_components : TC_MAX_COMPONENTS;
}

}  // namespace

fixed period_fraction(U32 t, U32 period, U32 shift) {
  if (period == 0) return 0;
  // ((t mod P) 2^s) mod P in one step of 64 bits: the same value as s
  // doublings each brought back under P (shifts up to 31 fit).
  const U32 s = shift < 32 ? shift : 31;
  // The first remainder is below 2^32, so a shift of at most 31 fits in 64 bits. For row 1 and t =
  // 10800, v = 44236800, a quarter of the period, and the result is 16384. Rounding can give 65536
  // just before a full turn, which has the same low 16 bits as 0.
  const U32 v = (U32)((((U64)(t % period)) << s) % period);
  // fixed_long_ratio(v, P) with v < P: seventeen bits, the last rounding.
  return (fixed)(((((U64)v) << 17) / period + 1) >> 1);
}

fixed compute_angle(int row, fixed phase, U32 t) {
  if (!bRow(row)) return phase;
  const TC_CONSTITUENT& c = constituent_table[row];
  return fixed_phase_add(phase, period_fraction(t, c.period, c.shift));
}

// The interpolated slots come first, then the products, then the angles, because each stage reads
// the one before. An instant past the tables is not reported here; it gets their last samples.
void compute_global_tide_data(global_tide_data f, U32 t) {
  for (int k = 0; k < TC_GLOBAL_DATA; k++) f[k] = 0;
  for (const TC_COEFFICIENT& c : coefficient_table) f[c.slot] = fInterpolate(c.table, TC_COARSE_SAMPLES, t, 21);
  for (const TC_COEFFICIENT& c : coefficient_large_table) f[c.slot] = fInterpolate(c.table, TC_FINE_SAMPLES, t, 19);
  // Slot 0 is the factor 1.0, for constituents whose amplitude has no nodal change.
  f[0] = 65536;
  f[2] = fixed_multiply(65007, f[7]);
  f[13] = fixed_square(f[3]);
  f[24] = fixed_square(f[6]);
  f[33] = fixed_square(f[24]);
  f[14] = fixed_multiply(f[3], f[6]);
  for (const SlotTriple& m : kMultiplications) f[m.d] = fixed_multiply(f[m.a], f[m.b]);
  // Slots 23 and 28 read 19 and 20, which the loop has just produced.
  f[23] = fixed_multiply(f[19], fixed_square(f[11]));
  f[28] = fixed_square(f[20]);
  // u points into the same array, so u[0] is f[43] and the raw angles in f[37] to f[42] stay
  // readable.
  fixed* u = f + TC_U_BASE;
  u[0] = 0;
  // The whole turns added here and below do not alter an angle's low 16 bits.
  u[1] = 65536 - 2 * f[37];
  u[2] = 65536 - f[38];
  u[3] = f[39];
  u[4] = f[40];
  u[5] = 65536 + f[42];
  u[6] = 65536 - f[42];
  u[7] = f[41];
  u[8] = 65536 + (2 * f[37] - f[38]);
  // Taking u[8] from two turns reverses its angle: if u[8] is 65536 + x, u[9] is 65536 - x.
  u[9] = 2 * 65536 - u[8];
  u[10] = u[2] + u[2];
  u[11] = u[6] + u[6];
  for (const SlotTriple& a : kAdditions) u[a.d] = u[a.a] + u[a.b];
  // u[13] already carries two whole turns, so three turns less u[13] leaves one turn minus its
  // angle. These last slots read sums from the list and must follow it.
  u[36] = 3 * 65536 - u[13];
  u[37] = u[36] + u[6];
  u[38] = u[14] + 2 * u[4];
  u[39] = u[13] + f[37] - f[38];
  u[40] = 2 * 65536 + (u[19] - u[4]);
  u[41] = 65536 + (u[19] - u[11]);
}

// This settles everything that varies slowly, so the sums only add the fast time term. The result
// belongs to this station's component order and to the instant of g.
void set_tide_data(const HARMONIC_STATION* s, const global_tide_data g, local_tide_data out) {
  const SINT n = nComponents(s);
  for (SINT i = 0; i < n; i++) {
    const tide_component& c = s->components[i];
    if (!bRow(c.index)) {
      // The entry is cleared, not dropped, so that out keeps the same indexes as the components.
      out[i] = {0, 0};
      continue;
    }
    const TC_CONSTITUENT& row = constituent_table[c.index];
    out[i].amplitude = fixed_multiply_int(g[row.f_slot], c.amplitude);
    // The stored phase is subtracted by unsigned negation, which wraps without signed overflow.
    // For row 18 with u = 0 and a stored phase of 16384, 65536 + 540 - 16384 gives 49692.
    out[i].phase = fixed_phase_add(65536 + g[TC_U_BASE + row.u_slot] + (fixed)row.v0, (fixed)(0u - (U32)c.phase));
  }
}

// Needs l from set_tide_data for the same station. The datum is left out, and the total is kept in
// 64 bits so that only the final value is clamped.
fixed sum_variable_components(const HARMONIC_STATION* s, const local_tide_data l, U32 t) {
  const SINT n = nComponents(s);
  S64 sum = 0;
  for (SINT i = 0; i < n; i++) {
    if (!bRow(s->components[i].index)) continue;
    const fixed a = compute_angle(s->components[i].index, l[i].phase, t);
    sum += fixed_multiply(fixed_positive_cos(a), l[i].amplitude);
  }
  return fixed_clamp(sum);
}

// s must not be null: the datum is read directly, without the check that nComponents makes.
fixed sum_components(const HARMONIC_STATION* s, const local_tide_data l, U32 t) {
  return fixed_clamp((S64)int_to_fixed(s->datum) + sum_variable_components(s, l, t));
}

// The derivative of a cosine is minus the sine, but the terms are added with a plus sign, so a
// positive result means a falling height. It is a true rate only if the amplitudes in l were first
// weighted by compute_component_ratios; it is then relative to the fastest constituent's speed.
fixed compute_primary_derivative(const HARMONIC_STATION* s, const local_tide_data l, U32 t) {
  const SINT n = nComponents(s);
  S64 sum = 0;
  for (SINT i = 0; i < n; i++) {
    if (!bRow(s->components[i].index)) continue;
    const fixed a = compute_angle(s->components[i].index, l[i].phase, t);
    sum += fixed_multiply(fixed_positive_sin(a), l[i].amplitude);
  }
  return fixed_clamp(sum);
}

// Stored periods compare only at equal shifts, so the one with the larger shift is scaled down.
// Row 0 against row 2 becomes 45787304 against 88232029, and row 0 wins. A row outside the table
// loses to the other one; if both are outside, j comes back and is still invalid.
int min_period_index(int i, int j) {
  if (!bRow(i)) return j;
  if (!bRow(j)) return i;
  const TC_CONSTITUENT &a = constituent_table[i], &b = constituent_table[j];
  if (a.shift <= b.shift) return a.period < u32ScaledDown(b.period, b.shift - a.shift) ? i : j;
  return b.period < u32ScaledDown(a.period, a.shift - b.shift) ? j : i;
}

int search_min_period(const HARMONIC_STATION* s) {
  const SINT n = nComponents(s);
  // A station without components gets row 0, which is a valid row.
  if (n == 0) return 0;
  int m = s->components[0].index;
  for (SINT i = 1; i < n; i++) m = min_period_index(m, s->components[i].index);
  return m;
}

void compute_component_ratios(const HARMONIC_STATION* s, int fastest, fixed* pRatios) {
  const SINT n = nComponents(s);
  for (SINT i = 0; i < n; i++) {
    const int r = s->components[i].index;
    // A zero weight removes the component; an invalid fastest row clears them all.
    if (!bRow(r) || !bRow(fastest)) {
      pRatios[i] = 0;
      continue;
    }
    if (r == fastest) {
      pRatios[i] = 65536;
      continue;
    }
    const TC_CONSTITUENT &m = constituent_table[fastest], &c = constituent_table[r];
    U32 pm = m.period, pc = c.period;
    // As in min_period_index, both periods are brought to the smaller shift before they are
    // divided.
    if (m.shift > c.shift)
      pm = u32ScaledDown(pm, m.shift - c.shift);
    else
      pc = u32ScaledDown(pc, c.shift - m.shift);
    // Speed is the inverse of period, so the fastest period goes on top. With row 1 fastest and a
    // component of row 9, 44236800 / 88473600 gives 32768, half the speed. The cap at 1.0 covers a
    // period that is not longer than the fastest after scaling.
    pRatios[i] = pm <= pc ? fixed_long_ratio(pm, pc) : 65536;
  }
}
