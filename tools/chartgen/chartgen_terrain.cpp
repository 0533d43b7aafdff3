// Writers of the terrain dataset files (layouts in src/terrain/dam_lib.h)
// and the test card's island dataset.
#include "chartgen/chartgen_terrain.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>

#include <jpeglib.h>
#include <zlib.h>

namespace chartgen {

namespace {

// Stores the low byte first by shifting, so the file layout doesn't depend on the host's byte
// order. The vector must already reach past at + 1, since nothing here grows it.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}
// memcpy takes the double's bit pattern without breaking aliasing rules; the eight bytes then go
// out low byte first like the integers.
void PutF64(std::vector<uint8_t>& b, size_t at, double d) {
  uint64_t v;
  memcpy(&v, &d, sizeof v);
  for (int i = 0; i < 8; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes, std::string* pError) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    if (f != nullptr) fclose(f);
    if (pError != nullptr) *pError = "cannot write " + path;
    return false;
  }
  // The close counts towards success because buffered bytes may reach the disk, or fail to, only
  // at this point.
  return fclose(f) == 0;
}

}  // namespace

// Builds a 112-byte header followed by one 80-byte record per tile, zero-filled first so that
// fields not set here read as 0. Two tiles give 112 + 160 = 272 bytes.
std::vector<uint8_t> TerrainDatasetFile(double west, double south, double east, double north, double originX,
                                        double originY, const std::vector<TerrainTile>& tiles) {
  std::vector<uint8_t> b(112 + tiles.size() * 80, 0);
  PutF64(b, 8, west);
  PutF64(b, 16, south);
  PutF64(b, 24, east);
  PutF64(b, 32, north);
  memcpy(&b[40], "DNV260a0", 8);
  PutF64(b, 48, originX);
  PutF64(b, 56, originY);
  // The resolution: the finest grid step of the tiles.
  double finest = 0;
  // A tile with grid points p has p - 1 steps, so 1000 units across 101 points is a step of 10.
  // The max(1, ...) keeps a grid of 0 or 1 from dividing by zero, and finest == 0 means no tile
  // has been seen yet.
  for (const TerrainTile& t : tiles) {
    const double step = (t.east - t.west) / std::max(1, t.grid - 1);
    if (finest == 0 || step < finest) finest = step;
  }
  PutF64(b, 80, finest > 0 ? finest : 1.0);
  Put32(b, 88, (uint32_t)tiles.size());
  Put32(b, 100, 112);
  // The offsets of the two optional tables stay 0 in this form; the overload with supertiles
  // patches them after appending the tables.
  Put32(b, 104, 0);
  Put32(b, 108, 0);
  for (size_t i = 0; i < tiles.size(); ++i) {
    const size_t r = 112 + i * 80;
    // Names longer than 16 bytes are cut, and one of exactly 16 has no terminating zero in the
    // field.
    memcpy(&b[r], tiles[i].name.data(), std::min<size_t>(tiles[i].name.size(), 16));
    PutF64(b, r + 24, tiles[i].west);
    PutF64(b, r + 32, tiles[i].south);
    PutF64(b, r + 40, tiles[i].east);
    PutF64(b, r + 48, tiles[i].north);
    PutF64(b, r + 64, (tiles[i].east - tiles[i].west) / std::max(1, tiles[i].grid - 1));
    Put16(b, r + 72, tiles[i].grid);
    Put16(b, r + 74, 1);
  }
  return b;
}

// Extends the plain dataset file with an 8-byte id per tile and then a 64-byte record per
// supertile. Offsets are taken from b.size() just before each table is appended: with two tiles
// the ids start at 272 and the supertiles at 272 + 16 = 288.
std::vector<uint8_t> TerrainDatasetFile(double west, double south, double east, double north, double originX,
                                        double originY, const std::vector<TerrainTile>& tiles,
                                        const std::vector<TerrainSupertile>& supers,
                                        const std::vector<TerrainTileId>& ids) {
  std::vector<uint8_t> b = TerrainDatasetFile(west, south, east, north, originX, originY, tiles);
  Put16(b, 96, (uint16_t)supers.size());
  Put16(b, 98, supers.empty() ? 0 : 1);
  Put32(b, 104, (uint32_t)b.size());
  for (size_t i = 0; i < tiles.size(); ++i) {
    std::vector<uint8_t> r(8, 0);
    // ids may be shorter than tiles; the remaining tiles get zero entries so that the table still
    // lines up with the tile records by index.
    if (i < ids.size()) {
      Put16(r, 2, ids[i].super);
      Put32(r, 4, ids[i].offset);
    }
    b.insert(b.end(), r.begin(), r.end());
  }
  Put32(b, 108, (uint32_t)b.size());
  for (const TerrainSupertile& st : supers) {
    std::vector<uint8_t> r(64, 0);
    PutF64(r, 8, st.west);
    PutF64(r, 16, st.south);
    PutF64(r, 24, st.east);
    PutF64(r, 32, st.north);
    memcpy(&r[40], st.name.data(), std::min<size_t>(st.name.size(), 8));
    Put16(r, 56, st.a);
    Put16(r, 58, st.count);
    Put32(r, 60, st.b);
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

namespace {

// ---- The triangle trees of a tile ----

struct V {
  int x, y;
};

// The children of a node (apex, first end, second end) at a level: side 0
// and side 1, apex the hypotenuse's midpoint.
void Children(const V t[3], int level, V out[2][3]) {
  const V m = {(t[1].x + t[2].x) / 2, (t[1].y + t[2].y) / 2};
  const bool even = (level & 1) == 0;
  const V a[3] = {m, t[0], t[1]}, b[3] = {m, t[2], t[0]};
  for (int k = 0; k < 3; ++k) {
    out[0][k] = even ? a[k] : b[k];
    out[1][k] = even ? b[k] : a[k];
  }
}

// Picks the half holding a point from the sign of a cross product with the line from apex to
// midpoint, then maps it to Children's numbering by parity. In the root (0,0), (4,0), (0,4) at
// level 1, the point (3,0) gives 2 * 3 - 2 * 0 = 6 > 0, hence side 1. A point on the line counts
// with the half of t[2].
int Side(const V t[3], int level, double px, double py) {
  const V m = {(t[1].x + t[2].x) / 2, (t[1].y + t[2].y) / 2};
  const double dx = m.x - t[0].x, dy = m.y - t[0].y, qx = px - t[0].x, qy = py - t[0].y;
  const int s = dy * qx - dx * qy > 0 ? 1 : 0;
  return s == (level & 1) ? 1 : 0;
}

// Tests the three edges for the winding that the root triangles have. The small tolerance lets
// points on an edge pass, so a point on the tile's diagonal is inside both roots.
bool Inside(const V t[3], double px, double py) {
  for (int i = 0; i < 3; ++i) {
    const V& a = t[i];
    const V& b = t[(i + 1) % 3];
    if ((b.y - a.y) * (px - a.x) - (b.x - a.x) * (py - a.y) > 1e-9) return false;
  }
  return true;
}

// One split of a triangle. Build fills in the deltas, Errors the errors, and Encode the stored
// forms and the upper four flag bits: 0x80 values in quarters, 0x40 error inherited, 0x20 error in
// one byte, 0x10 delta in one byte. Emit adds the child bits below them.
struct Node {
  int32_t delta = 0;     // decoded midpoint height minus the ends' mean
  // Holds the exact error after Errors; Encode replaces it with the value as decoded, which may be
  // rounded up.
  uint32_t error = 0;    // decoded
  // Indices into Builder::nodes, side 0 then side 1; -1 where there is no child or Encode dropped
  // it.
  int32_t child[2] = {-1, -1};
  uint8_t level = 0;
  uint8_t flags = 0;
  int32_t storedDelta = 0, storedError = 0;
  uint16_t normal = 0;
  int32_t mx = 0, my = 0;  // the midpoint
  bool bInherit = false;
};

// Turns a height grid into two trees of midpoint corrections. The order is fixed: set D at the
// four corners, Build both roots, run Errors, then Encode each root. It keeps a reference to the
// spec, which must outlive it.
struct Builder {
  const TerrainTileSpec& spec;
  int g, depth;
  std::vector<int32_t> dec;  // decoded heights by grid point
  std::vector<Node> nodes;
  explicit Builder(const TerrainTileSpec& s) : spec(s), g(s.grid), depth(TerrainTileDepth(s.grid)) {
    dec.assign((size_t)g * g, 0);
  }
  int32_t H(V v) const { return spec.heights[(size_t)v.y * g + v.x]; }
  int32_t& D(V v) { return dec[(size_t)v.y * g + v.x]; }

  // Packs the surface normal as a 9-bit azimuth above a 7-bit angle from the vertical, both in
  // 1/512 turns. Flat ground gives 0. A fall of 2 towards +x across the two neighbours gives nx =
  // 2, nz = 2, so 45 degrees, azimuth 0 and the value 64; the same fall towards +y gives 128 << 7
  // | 64 = 16448.
  uint16_t Normal(V v) const {
    const auto h = [&](int x, int y) {
      // Points past the border repeat the border height, so at an edge the difference spans a
      // single grid step.
      x = std::clamp(x, 0, g - 1);
      y = std::clamp(y, 0, g - 1);
      return H({x, y}) / 8.0;
    };
    const double nx = h(v.x - 1, v.y) - h(v.x + 1, v.y), ny = h(v.x, v.y - 1) - h(v.x, v.y + 1), nz = 2.0;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    double az = std::atan2(ny, nx);
    if (az < 0) az += 2 * M_PI;
    // The mask wraps an azimuth that rounds up to 512 back to 0; the angle below is held to 127
    // because a quarter turn, 128, needs an eighth bit.
    const int a = (int)std::lround(az / (2 * M_PI / 512)) & 511;
    const int p = std::clamp((int)std::lround(std::acos(nz / len) / (2 * M_PI / 512)), 0, 127);
    return (uint16_t)(a << 7 | p);
  }

  // The subtree of a node; its index.
  int Build(const V t[3], int level) {
    // Nodes are addressed by index throughout, since the recursive calls grow the vector and would
    // leave a reference dangling.
    const int me = (int)nodes.size();
    nodes.emplace_back();
    const V m = {(t[1].x + t[2].x) / 2, (t[1].y + t[2].y) / 2};
    // The prediction comes from decoded end heights, so rounding in an ancestor is corrected here
    // instead of piling up. Triangles sharing this hypotenuse have the same ends and thus compute
    // the same height. The 64-bit sum can't overflow, and the shift rounds down.
    const int32_t base = (int32_t)(((int64_t)D(t[1]) + D(t[2])) >> 1);
    const int32_t want = H(m) - base;
    // Fine values hold twice the delta in 16 bits; else quarters.
    const bool coarse = want < -16384 || want > 16383;
    // A delta of 5 is stored as 10 and comes back exactly. A delta of 20001 is too big to double
    // in 16 bits, so it is stored as 5000 and decodes to 20000, leaving the midpoint 1 low for its
    // children to start from.
    const int32_t stored = coarse ? (int32_t)std::lround(want / 4.0) : want * 2;
    const int32_t got = coarse ? stored * 4 : stored >> 1;
    D(m) = base + got;
    nodes[me].delta = got;
    nodes[me].level = (uint8_t)level;
    nodes[me].storedDelta = stored;
    nodes[me].flags = coarse ? 0x80 : 0;
    if (spec.normals) nodes[me].normal = Normal(m);
    nodes[me].mx = m.x;
    nodes[me].my = m.y;
    if (level < depth) {
      V kids[2][3];
      Children(t, level, kids);
      for (int s = 0; s < 2; ++s) {
        const int c = Build(kids[s], level + 1);
        nodes[me].child[s] = c;
      }
    }
    return me;
  }

  // The error of each midpoint: its own delta and the errors of the
  // midpoints below it in both triangles that share it, so that the two
  // halves of a diamond carry the same error (and a split on one side is a
  // split on the other).
  std::vector<uint32_t> at;  // the midpoints' errors by grid point

  // Works from the deepest level up, so that errors below are final before a parent reads them.
  // Nodes on both sides of a diamond meet in the same slot of at, and the last loop copies the
  // combined maximum back to both. A parent's error is therefore never below a child's: a delta of
  // 3 over a child's 7 gives 7.
  void Errors() {
    at.assign((size_t)g * g, 0);
    // A floor is taken only when it has one value per grid point; otherwise the errors start from
    // zero.
    if (spec.errorFloor.size() == at.size()) at = spec.errorFloor;
    std::vector<std::vector<int>> byLevel((size_t)depth + 2);
    for (size_t i = 0; i < nodes.size(); ++i) byLevel[nodes[i].level].push_back((int)i);
    for (int level = depth; level >= 1; --level)
      for (int i : byLevel[(size_t)level]) {
        Node& n = nodes[(size_t)i];
        uint32_t& e = at[(size_t)n.my * g + n.mx];
        e = std::max(e, (uint32_t)std::abs(n.delta));
        for (int c : n.child)
          if (c >= 0) e = std::max(e, at[(size_t)nodes[(size_t)c].my * g + nodes[(size_t)c].mx]);
      }
    for (Node& n : nodes) n.error = at[(size_t)n.my * g + n.mx];
  }

  // Flags and stored values top-down (the error inherited from the parent
  // when equal); leaves out children that add nothing.
  void Encode(int n, const Node* parent) {
    Node& x = nodes[n];
    // One flag sets the scale of both delta and error, so an error above 32767, which doubled
    // would not fit 16 bits, moves the delta to quarters as well.
    const bool coarse = (x.flags & 0x80) != 0 || x.error > 32767;
    if (coarse && !(x.flags & 0x80)) {
      x.flags |= 0x80;
      x.storedDelta = (int32_t)std::lround(x.delta / 4.0);  // a fine delta fits: exact when divisible
    }
    // Coarse errors round up, so the decoded error is never below the real one: 40001 becomes
    // 10001 quarters, which decodes to 40004.
    uint32_t decErr = coarse ? (x.error + 3) / 4 * 4 : x.error;
    x.storedError = (int32_t)(coarse ? (x.error + 3) / 4 : x.error * 2);
    if (x.storedDelta >= -128 && x.storedDelta <= 127) x.flags |= 0x10;
    // The comparison is between decoded values, so 40001 in the parent and 40002 here both decode
    // to 40004 and the error bytes are left out.
    if (parent != nullptr && decErr == parent->error) {
      x.flags |= 0x40;
      x.bInherit = true;
    } else if (x.storedError <= 255) {
      x.flags |= 0x20;
    }
    // This must be set before the recursion, because the children compare their errors with the
    // parent's decoded value.
    x.error = decErr;
    for (int s = 0; s < 2; ++s) {
      const int c = x.child[s];
      if (c < 0) continue;
      // An error covers the whole subtree, so 0 means no correction anywhere below and no floor
      // asking for a split; the child can go with its descendants. Roots are never tested, so a
      // flat tile still has two nodes.
      if (nodes[c].error == 0) {
        x.child[s] = -1;
        continue;
      }
      Encode(c, &x);
    }
  }
};

// Where each chunk of nodes lies: block and offset.
struct Place {
  int block = -1, offset = 0;
};

// Serialises encoded nodes in chunks of chunkLevels levels. Inside a chunk children follow their
// parent directly; the bottom nodes refer to further chunks by block and offset. The places in at
// must be complete before the first Emit, as references point to chunks written later.
struct Writer {
  Builder& b;
  int chunkLevels;
  std::vector<Place> at;  // by node: set for chunk roots
  // Makes the next chunk reference that Emit writes carry the offset blockSize - 2 in place of its
  // real one; it then clears itself, so a single reference is altered.
  bool bFaultPending = false;
  int blockSize;

  // Levels count from 1, so with three levels a chunk ends at levels 3, 6, 9 and so on.
  bool Bottom(const Node& n) const { return (n.level - 1) % chunkLevels == chunkLevels - 1; }
  // Must agree byte for byte with Emit, since chunk offsets are assigned from these sizes before
  // anything is written. The parts are a flag byte, 1 or 2 for the delta, 0 to 2 for the error, 2
  // for a normal, then 3 per reference at the bottom, or 2 for the left length when both children
  // follow.
  size_t Record(const Node& n) const {
    size_t r = 1 + ((n.flags & 0x10) ? 1 : 2) + (n.bInherit ? 0 : (n.flags & 0x20) ? 1 : 2) + (b.spec.normals ? 2 : 0);
    const int k = (n.child[0] >= 0) + (n.child[1] >= 0);
    if (Bottom(n)) r += 3 * (size_t)k;
    else if (k == 2) r += 2;
    return r;
  }
  size_t Size(int i) const {
    const Node& n = b.nodes[(size_t)i];
    size_t r = Record(n);
    if (!Bottom(n))
      for (int c : n.child)
        if (c >= 0) r += Size(c);
    return r;
  }
  void Emit(int i, std::vector<uint8_t>& out) {
    const Node& n = b.nodes[(size_t)i];
    const bool l = n.child[0] >= 0, r = n.child[1] >= 0, bottom = Bottom(n);
    uint8_t low = 0;
    // Bits 0 and 1 mark the children present; at the bottom, bits 2 and 3 are set along with them,
    // giving 5 for the left and 10 for the right.
    if (bottom) low = (uint8_t)((l ? 5 : 0) | (r ? 10 : 0));
    else low = (uint8_t)((l ? 1 : 0) | (r ? 2 : 0));
    out.push_back((uint8_t)(n.flags | low));
    if (n.flags & 0x10) {
      out.push_back((uint8_t)(int8_t)n.storedDelta);
    } else {
      out.push_back((uint8_t)n.storedDelta);
      out.push_back((uint8_t)(n.storedDelta >> 8));
    }
    if (!n.bInherit) {
      out.push_back((uint8_t)n.storedError);
      if (!(n.flags & 0x20)) out.push_back((uint8_t)(n.storedError >> 8));
    }
    if (b.spec.normals) {
      out.push_back((uint8_t)n.normal);
      out.push_back((uint8_t)(n.normal >> 8));
    }
    if (bottom) {
      for (int c : n.child) {
        if (c < 0) continue;
        Place p = at[(size_t)c];
        if (bFaultPending) {
          p.offset = blockSize - 2;
          bFaultPending = false;
        }
        // 24 bits hold the block number above a 14-bit offset, so offsets must stay below 16384
        // and blocks below 1024. Block 3, offset 100 gives 49252, written as 64 C0 00 in hex.
        // Block numbers run on across both trees.
        const uint32_t v = (uint32_t)p.block << 14 | (uint32_t)p.offset;
        for (int k = 0; k < 3; ++k) out.push_back((uint8_t)(v >> (8 * k)));
      }
      return;
    }
    // The left subtree goes to a buffer of its own because its length comes before it, which lets
    // a reader skip straight to the right one. With one child there is nothing to skip and no
    // length is written.
    std::vector<uint8_t> left;
    if (l) Emit(n.child[0], left);
    if (l && r) {
      out.push_back((uint8_t)left.size());
      out.push_back((uint8_t)(left.size() >> 8));
    }
    out.insert(out.end(), left.begin(), left.end());
    if (r) Emit(n.child[1], out);
  }
};

}  // namespace

// Twice the largest k with 2^k <= grid - 1, as two bisections halve a triangle's legs once. A grid
// of 129 gives k = 7 and depth 14.
int TerrainTileDepth(uint16_t grid) {
  int k = 0;
  while ((1 << (k + 1)) <= grid - 1) ++k;
  return 2 * k;
}

// Height at a point in grid units on the fully split surface, from the original heights and not
// the decoded ones. It descends with the same Children order as Build, then interpolates linearly
// in the last triangle. Points outside the tile return 0.
double TerrainTileSurface(uint16_t grid, const std::vector<int32_t>& heights, double px, double py) {
  const int g = grid, depth = TerrainTileDepth(grid);
  const V A = {0, 0}, B = {g - 1, 0}, C = {g - 1, g - 1}, D = {0, g - 1};
  const V roots[2][3] = {{A, B, D}, {C, D, B}};
  const auto h = [&](V v) { return (double)heights[(size_t)v.y * g + v.x]; };
  for (const auto& root : roots) {
    if (!Inside(root, px, py)) continue;
    V t[3] = {root[0], root[1], root[2]};
    for (int level = 1;; ++level) {
      V kids[2][3];
      Children(t, level, kids);
      const int s = Side(t, level, px, py);
      std::copy(kids[s], kids[s] + 3, t);
      if (level >= depth) break;
    }
    const double ax = t[1].x - t[0].x, ay = t[1].y - t[0].y, bx = t[2].x - t[0].x, by = t[2].y - t[0].y;
    const double det = ax * by - ay * bx, qx = px - t[0].x, qy = py - t[0].y;
    // u and w are the point's shares along the two legs from the apex. With 10 at the apex and 14
    // at t[1], u = 0.5 and w = 0 give 12.
    const double u = (qx * by - qy * bx) / det, w = (ax * qy - ay * qx) / det;
    return h(t[0]) + u * (h(t[1]) - h(t[0])) + w * (h(t[2]) - h(t[0]));
  }
  return 0;
}

// Expects w * h * components bytes, rows from the top without padding. A component count other
// than 1 is declared as RGB, so it has to be 3. The standard error handler ends the process on a
// fatal libjpeg error, so there is no failure return.
std::vector<uint8_t> TerrainJpeg(const std::vector<uint8_t>& pixels, int w, int h, int components, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer makes libjpeg allocate the output itself; the caller owns it
  // afterwards and frees it once copied.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < h; y++) {
    // The cast is needed because the libjpeg row type is not const; compression just reads the
    // samples.
    JSAMPROW row = const_cast<uint8_t*>(&pixels[(size_t)y * w * components]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> v(out, out + size);
  free(out);
  return v;
}

namespace {

// Builds a complete tile file, or, when pErrors is given, stops after the error pass and returns
// an empty vector. That exit comes before Encode, so the errors handed out are not yet rounded.
std::vector<uint8_t> TileFile(const TerrainTileSpec& spec, std::vector<uint32_t>* pErrors) {
  Builder b(spec);
  const int g = spec.grid;
  const V A = {0, 0}, B = {g - 1, 0}, C = {g - 1, g - 1}, D = {0, g - 1};
  // The corners are nobody's midpoint, so Build would otherwise predict from zeros.
  for (V v : {A, B, C, D}) b.D(v) = b.H(v);
  const V roots[2][3] = {{A, B, D}, {C, D, B}};
  int rootIndex[2];
  for (int k = 0; k < 2; ++k) {
    rootIndex[k] = b.Build(roots[k], 1);
  }
  b.Errors();
  if (pErrors != nullptr) {
    *pErrors = b.at;
    return {};
  }
  for (int k = 0; k < 2; ++k) b.Encode(rootIndex[k], nullptr);

  // Chunks of whole levels that fit a block at the largest record.
  const int maxRecord = 13 + (spec.normals ? 2 : 0);
  int levels = 1;
  while (((1 << (levels + 1)) - 1) * maxRecord <= spec.blockSize) ++levels;
  // Comes after Encode, as record sizes depend on the flags set and the children dropped there.
  Writer w{b, levels, std::vector<Place>(b.nodes.size()), false, spec.blockSize};
  // Chunks in breadth-first order per tree, packed into blocks.
  std::vector<std::vector<int>> chunks(2);
  std::vector<std::vector<uint8_t>> blocks;
  int treeBlocks[2] = {0, 0};
  // First pass: assigns places without writing. A chunk is never split between blocks; when it
  // doesn't fit in the rest of the current block, a new one begins. The queue grows while it is
  // walked, hence the index loop.
  for (int k = 0; k < 2; ++k) {
    std::vector<int> queue = {rootIndex[k]};
    size_t fill = spec.blockSize;  // a new block for the tree's root
    const size_t firstBlock = blocks.size();
    for (size_t q = 0; q < queue.size(); ++q) {
      const int root = queue[q];
      const size_t size = w.Size(root);
      if (fill + size > spec.blockSize) {
        blocks.emplace_back();
        fill = 0;
      }
      w.at[(size_t)root] = {(int)blocks.size() - 1, (int)fill};
      fill += size;
      chunks[(size_t)k].push_back(root);
      // The chunk's bottom nodes' children start chunks of their own.
      std::vector<int> walk = {root};
      while (!walk.empty()) {
        const int i = walk.back();
        walk.pop_back();
        for (int c : b.nodes[(size_t)i].child)
          if (c >= 0) (w.Bottom(b.nodes[(size_t)i]) ? queue : walk).push_back(c);
      }
    }
    treeBlocks[k] = (int)(blocks.size() - firstBlock);
  }
  w.bFaultPending = spec.refPastBlock;
  // Second pass: emits in the order of placement, so appending lands each chunk at the offset
  // recorded for it.
  for (int k = 0; k < 2; ++k)
    for (int root : chunks[(size_t)k]) {
      std::vector<uint8_t> bytes;
      w.Emit(root, bytes);
      auto& blk = blocks[(size_t)w.at[(size_t)root].block];
      blk.insert(blk.end(), bytes.begin(), bytes.end());
    }
  // Filler blocks of a single zero byte count towards the second tree, so the two tree counts
  // still add up to the number of blocks.
  while (spec.padBlocksTo > 0 && (int)blocks.size() < spec.padBlocksTo) {
    blocks.emplace_back(1, 0);
    treeBlocks[1]++;
  }
  const int n = (int)blocks.size();

  // The stored blocks.
  std::vector<std::vector<uint8_t>> stored;
  // Fixed blocks are padded to full size, deflated ones are padded before compression, and plain
  // ones keep their used length. fixedBlocks wins over zlib, and the flag byte at 126 follows the
  // same precedence.
  for (auto& blk : blocks) {
    std::vector<uint8_t> full = blk;
    full.resize(spec.blockSize, 0);
    if (spec.fixedBlocks) {
      stored.push_back(full);
    } else if (spec.zlib) {
      uLongf out = compressBound(full.size());
      std::vector<uint8_t> z(out);
      compress2(z.data(), &out, full.data(), full.size(), 9);
      z.resize(out);
      stored.push_back(z);
    } else {
      stored.push_back(blk);
    }
  }
  // Must come before the block table, whose offsets are summed from the stored sizes.
  if (spec.plainBlockTooLong && !spec.zlib && !stored.empty()) stored[0].resize((size_t)spec.blockSize + 64, 0);

  std::vector<uint8_t> f(192, 0);
  const auto put16 = [&](size_t at, uint32_t v) { Put16(f, at, (uint16_t)v); };
  const auto put32 = [&](size_t at, uint32_t v) { Put32(f, at, v); };
  const auto putF32 = [&](size_t at, float v) {
    uint32_t u;
    memcpy(&u, &v, 4);
    Put32(f, at, u);
  };
  // Returns the offset at which the bytes were placed, for the header field that points to them.
  const auto append = [&](const std::vector<uint8_t>& bytes) {
    const size_t at = f.size();
    f.insert(f.end(), bytes.begin(), bytes.end());
    return (uint32_t)at;
  };
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int32_t v : spec.heights) lo = std::min(lo, v), hi = std::max(hi, v);
  PutF64(f, 40, lo / 8.0);
  PutF64(f, 48, hi / 8.0);
  const V corners[4] = {A, B, C, D};
  for (int k = 0; k < 4; ++k) {
    put32(56 + 12 * (size_t)k, (uint32_t)corners[k].x);
    put32(60 + 12 * (size_t)k, (uint32_t)corners[k].y);
    putF32(64 + 12 * (size_t)k, (float)(b.H(corners[k]) / 8.0));
    put16(108 + 2 * (size_t)k, spec.normals ? b.Normal(corners[k]) : 0);
  }
  put16(104, spec.grid);
  // depthShortBy lowers just the depth written in the header; the trees keep the levels that were
  // built.
  f[106] = (uint8_t)std::max(0, b.depth - spec.depthShortBy);
  f[107] = spec.normals ? 1 : 0;
  put16(116, (uint32_t)treeBlocks[0]);
  put16(118, (uint32_t)treeBlocks[1]);
  put16(124, spec.blockSize);
  f[126] = (uint8_t)((spec.fixedBlocks ? 1 : 0) | (spec.zlib && !spec.fixedBlocks ? 2 : 0));
  f[127] = (uint8_t)spec.stages;

  // Block table, then the blocks.
  const size_t table = f.size();
  put32(120, (uint32_t)table);
  // The table has n + 1 offsets so that a block's length is the difference to the next entry. With
  // the table at 192 and blocks of 300 and 200 bytes, it reads 204, 504, 704. Fixed blocks need
  // just the start, as the rest follows from the block size.
  f.resize(table + (spec.fixedBlocks ? 4 : 4 * ((size_t)n + 1)), 0);
  size_t at = f.size();
  for (int i = 0; i <= n; ++i) {
    if (spec.fixedBlocks) {
      if (i == 0) put32(table, (uint32_t)at);
    } else {
      put32(table + 4 * (size_t)i, (uint32_t)at);
    }
    if (i < n) at += stored[(size_t)i].size();
  }
  for (const auto& s : stored) append(s);

  if (spec.stages > 0) {
    put32(128, (uint32_t)f.size());
    for (int s = 0; s < spec.stages; ++s) {
      std::vector<uint8_t> r(28, 0);
      // Splitting by integer division leaves no gap or overlap: 5 blocks in 2 stages give 0 to 2
      // and 2 to 5. The second tree's ranges are shifted by the first tree's block count.
      const int p0 = treeBlocks[0] * s / spec.stages, p1 = treeBlocks[0] * (s + 1) / spec.stages;
      const int q0 = treeBlocks[1] * s / spec.stages, q1 = treeBlocks[1] * (s + 1) / spec.stages;
      Put32(r, 0, (uint32_t)p0);
      Put32(r, 8, (uint32_t)(p1 - p0));
      Put32(r, 12, (uint32_t)(treeBlocks[0] + q0));
      Put32(r, 20, (uint32_t)(q1 - q0));
      append(r);
    }
  }
  if (spec.water) {
    std::vector<uint8_t> d(4 + 12 + 16, 0);
    const uint32_t dir = (uint32_t)f.size();
    Put32(d, 0, 1);
    Put32(d, 4, 1);
    // An absolute file offset to the four levels, which follow the 16-byte directory in the same
    // append. The levels are stored doubled.
    Put32(d, 8, dir + 16);
    for (int k = 0; k < 4; ++k) Put32(d, 16 + 4 * (size_t)k, (uint32_t)(spec.waterLevels[k] * 2));
    put32(132, append(d));
  }
  if (!spec.validity.empty()) {
    const size_t cells = (size_t)(g - 1) * (g - 1);
    // One bit per grid cell, highest bit first, so cell 8 is 0x80 of byte 1. Nine cells take 2
    // bytes, or 1 when truncated, which is why the loop also checks the byte index. Cells past the
    // end of spec.validity stay 0.
    std::vector<uint8_t> bits(spec.validityTruncated ? cells / 8 : (cells + 7) / 8, 0);
    for (size_t i = 0; i < cells && i < spec.validity.size(); ++i)
      if (spec.validity[i] && i / 8 < bits.size()) bits[i / 8] |= (uint8_t)(0x80 >> (i % 8));
    uLongf out = compressBound(bits.size());
    std::vector<uint8_t> z(out);
    compress2(z.data(), &out, bits.data(), bits.size(), 9);
    z.resize(out);
    put32(152, (uint32_t)z.size());
    put32(148, append(z));
  }
  const auto image = [&](const TerrainImage& im, size_t off, size_t bytes, size_t size, size_t codec) {
    // Codec 0 means no image; its header fields are left at zero.
    if (im.codec == 0) return;
    put32(bytes, (uint32_t)im.bytes.size());
    put16(size, im.size);
    put16(codec, im.codec);
    put32(off, append(im.bytes));
  };
  image(spec.rgb, 136, 140, 144, 146);
  image(spec.heightMap, 156, 160, 164, 166);
  image(spec.shading, 180, 184, 188, 190);
  putF32(168, spec.hmapMin);
  putF32(172, spec.hmapMax);
  return f;
}

}  // namespace

std::vector<uint8_t> TerrainTileFile(const TerrainTileSpec& spec) { return TileFile(spec, nullptr); }

std::vector<uint32_t> TerrainTileErrors(const TerrainTileSpec& spec) {
  std::vector<uint32_t> e;
  TileFile(spec, &e);
  return e;
}

// Raises errors along shared edges until neighbours agree, so that splitting by error divides both
// sides at the same points. Tiles run row by row, and the last row of one meets row 0 of the tile
// a row later. A raised edge also raises errors further inside and may reach another edge, hence
// the repeated passes, 16 at most.
void TerrainMatchEdges(std::vector<TerrainTileSpec>& tiles, int across) {
  const int down = across > 0 ? (int)tiles.size() / across : 0;
  for (int pass = 0; pass < 16; ++pass) {
    std::vector<std::vector<uint32_t>> errors;
    for (const TerrainTileSpec& t : tiles) errors.push_back(TerrainTileErrors(t));
    bool changed = false;
    // The larger error of a shared edge point becomes both tiles' floor.
    const auto meet = [&](int a, int pa, int b, int pb) {
      const uint32_t e = std::max(errors[(size_t)a][(size_t)pa], errors[(size_t)b][(size_t)pb]);
      for (const auto& [t, p] : {std::pair<int, int>{a, pa}, {b, pb}}) {
        auto& floor = tiles[(size_t)t].errorFloor;
        // Sized to the full grid because Errors ignores a floor of any other size.
        floor.resize(errors[(size_t)t].size(), 0);
        if (errors[(size_t)t][(size_t)p] < e && floor[(size_t)p] < e) {
          floor[(size_t)p] = e;
          changed = true;
        }
      }
    };
    for (int j = 0; j < down; ++j)
      for (int i = 0; i < across; ++i) {
        const int k = j * across + i, g = tiles[(size_t)k].grid;
        // Edges are compared point by point, so neighbours with different grids are skipped.
        if (i + 1 < across && tiles[(size_t)k + 1].grid == g)
          for (int r = 0; r < g; ++r) meet(k, r * g + g - 1, k + 1, r * g);
        if (j + 1 < down && tiles[(size_t)(k + across)].grid == g)
          for (int c = 0; c < g; ++c) meet(k, (g - 1) * g + c, k + across, c);
      }
    if (!changed) return;
  }
}

TerrainTileSpec TerrainTileSpecOf(uint16_t grid, const std::vector<int32_t>& heights, uint16_t map,
                                  const std::vector<uint8_t>& heightMap, const std::vector<uint8_t>& shadeMap,
                                  const int32_t water[4]) {
  TerrainTileSpec s;
  s.grid = grid;
  s.heights = heights;
  // Pads a short height list with zeros, or cuts a long one, so that lookups by row and column
  // stay within the vector.
  s.heights.resize((size_t)grid * grid, 0);
  for (int k = 0; k < 4; ++k) s.waterLevels[k] = water[k];
  if (map > 0) {
    // The height codes lossless enough to keep the coast where it is.
    s.heightMap = {2, map, TerrainJpeg(heightMap, map, map, 1, 100)};
    s.shading = {2, map, TerrainJpeg(shadeMap, map, map, 1, 90)};
  }
  return s;
}

std::vector<uint8_t> TerrainTileFile(uint16_t grid, const std::vector<int32_t>& heights, uint16_t map,
                                     const std::vector<uint8_t>& heightMap, const std::vector<uint8_t>& shadeMap,
                                     const int32_t water[4]) {
  return TerrainTileFile(TerrainTileSpecOf(grid, heights, map, heightMap, shadeMap, water));
}

// A 28-byte header with room for five offsets, then the same list of 32-byte entries repeated for
// each resolution. Three links at two resolutions start at 28 and 124 and end at 220. Resolutions
// past the fifth still get entries but no offset in the header.
std::vector<uint8_t> TextureLinkFile(const std::vector<TextureLink>& links, int32_t resolutions) {
  const size_t n = links.size();
  std::vector<uint8_t> b(28 + (size_t)resolutions * n * 32, 0);
  Put32(b, 0, (uint32_t)resolutions);
  Put32(b, 4, (uint32_t)n);
  for (int32_t r = 0; r < resolutions && r < 5; ++r) Put32(b, 8 + 4 * (size_t)r, (uint32_t)(28 + (size_t)r * n * 32));
  for (int32_t r = 0; r < resolutions; ++r)
    for (size_t i = 0; i < n; ++i) {
      const size_t e = 28 + ((size_t)r * n + i) * 32;
      memcpy(&b[e], links[i].name.data(), std::min<size_t>(links[i].name.size(), 16));
      Put32(b, e + 16, (uint32_t)links[i].left);
      Put32(b, e + 20, (uint32_t)links[i].top);
      Put32(b, e + 24, (uint32_t)links[i].width);
      Put32(b, e + 28, (uint32_t)links[i].height);
    }
  return b;
}

double TerrainHeight(double x, double y) {
  // The island of the vector chart: land to 1200 m from its middle, the
  // shallow ring to 2000 m (0 to 5 m deep), the deep one to 3200 m (to 20 m).
  const double r = std::hypot(x - 1206000.0, y - 5704500.0);
  double z;
  // The added 0.5 keeps land above zero right up to the shoreline. Halfway through the shallow
  // ring, at 1600 m, the result is -2.5.
  if (r < 1200) z = TERRAIN_PEAK_M * (1.0 - r / 1200.0) + 0.5;
  else if (r < 2000) z = -5.0 * (r - 1200) / 800.0;
  else if (r < 3200) z = -5.0 - 15.0 * (r - 2000) / 1200.0;
  else z = -TERRAIN_DEPTH_M;
  // The mainland north of the coast line.
  const double coast = 5707000.0;
  // Taking the maximum lets the mainland rise out of the sea without lowering anything. The ground
  // is 10 m high 400 m past the line and levels off at 40 m after 1600 m.
  if (y > coast) z = std::max(z, std::min(40.0, (y - coast) / 40.0));
  return z;
}

// Samples TerrainHeight into tiles, matches their edges and writes the tile files, then the
// dataset file and the texture links. charts is joined by plain concatenation, so it has to end
// with a separator. A failed write stops the run and leaves earlier files in place.
bool WriteTerrain(const std::string& charts, std::string* pError, int nTiles) {
  if (nTiles < 1 || nTiles % 2 == 0 || nTiles > 99) {
    *pError = "terrain: an odd number of tiles a side, 1 to 99";
    return false;
  }
  std::error_code ec;
  // The error code keeps this from throwing; if the directory is missing, the first tile write
  // fails instead.
  std::filesystem::create_directories(charts + "3D", ec);
  std::vector<TerrainTile> tiles;
  std::vector<TerrainTileSpec> specs;
  const double side = TERRAIN_TILE_M;
  // The island's middle stays in the middle tile.
  const double ox = TERRAIN_WEST - (nTiles - TERRAIN_TILES) / 2 * side;
  // The division is done in integers before multiplying, so the origin moves by whole tiles: four
  // more tiles a side shift it two tiles south, and likewise west.
  const double oy = TERRAIN_SOUTH - (nTiles - TERRAIN_TILES) / 2 * side;
  const int32_t water[4] = {0, 0, 0, 0};
  for (int j = 0; j < nTiles; ++j)
    for (int i = 0; i < nTiles; ++i) {
      TerrainTile t;
      char name[17];
      snprintf(name, sizeof name, "T%d_%d", i, j);
      // Tile bounds are relative to the origin, which is why ox and oy are added whenever a height
      // is sampled.
      t = {name, i * side, j * side, (i + 1) * side, (j + 1) * side, (uint16_t)TERRAIN_GRID};
      tiles.push_back(t);
      std::vector<int32_t> heights((size_t)TERRAIN_GRID * TERRAIN_GRID);
      for (int r = 0; r < TERRAIN_GRID; ++r)
        for (int c = 0; c < TERRAIN_GRID; ++c) {
          // Dividing by TERRAIN_GRID - 1 puts the last column and row on the tile's edge, so
          // neighbours sample the same line. Row 0 is the south edge here, and heights are kept in
          // eighths of a metre.
          const double x = ox + t.west + side * c / (TERRAIN_GRID - 1), y = oy + t.south + side * r / (TERRAIN_GRID - 1);
          heights[(size_t)r * TERRAIN_GRID + c] = (int32_t)std::lround(TerrainHeight(x, y) * 8.0);
        }
      std::vector<uint8_t> hmap((size_t)TERRAIN_MAP * TERRAIN_MAP), smap(hmap.size());
      const double px = side / TERRAIN_MAP;
      for (int r = 0; r < TERRAIN_MAP; ++r)
        for (int c = 0; c < TERRAIN_MAP; ++c) {
          // Row 0 is the tile's north edge.
          const double x = ox + t.west + (c + 0.5) * px, y = oy + t.north - (r + 0.5) * px;
          const double z = TerrainHeight(x, y);
          // Sea takes codes 0 to 128 and land 129 to 255, so the coast falls between two codes. A
          // height of 0 gives 128, the full depth 0 and the peak value 255; anything beyond is
          // clamped.
          int idx = z <= 0 ? (int)std::lround(128.0 + z / TERRAIN_DEPTH_M * 128.0)
                           : 129 + (int)std::lround(z / TERRAIN_PEAK_M * 126.0);
          hmap[(size_t)r * TERRAIN_MAP + c] = (uint8_t)std::clamp(idx, 0, 255);
          // Light from the north-west.
          const double dx = TerrainHeight(x + px, y) - TerrainHeight(x - px, y);
          const double dy = TerrainHeight(x, y + px) - TerrainHeight(x, y - px);
          const double s = 200.0 + 80.0 * (dy - dx) / (2 * px) * 4.0;
          smap[(size_t)r * TERRAIN_MAP + c] = (uint8_t)std::clamp((int)std::lround(s), 40, 255);
        }
      specs.push_back(TerrainTileSpecOf((uint16_t)TERRAIN_GRID, heights, (uint16_t)TERRAIN_MAP, hmap, smap, water));
    }
  // Neighbours split their shared edges alike.
  TerrainMatchEdges(specs, nTiles);
  for (size_t k = 0; k < tiles.size(); ++k)
    if (!Write(charts + "3D/" + tiles[k].name + ".dam", TerrainTileFile(specs[k]), pError)) return false;
  const double total = side * nTiles;
  const std::string stem = charts + TERRAIN_STEM;
  if (!Write(stem + ".DDS", TerrainDatasetFile(ox, oy, ox + total, oy + total, ox, oy, tiles), pError)) return false;
  // One blank link per tile at two resolutions, so the number of links matches the dataset's tile
  // count.
  return Write(stem + ".D2T", TextureLinkFile(std::vector<TextureLink>(tiles.size()), 2), pError);
}

}  // namespace chartgen
