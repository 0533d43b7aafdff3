// Writer of the test chart card. Every record is encoded field by field in
// the little-endian layouts of the chart reader; nothing here is read back.
#include "chartgen/chartgen_card.h"
#include "chartgen/chartgen_tpg.h"
#include "chartgen/chartgen_bytes.h"
#include "chartgen/chartgen_terrain.h"

#include "chartkit/ch2_s57lists.h"

#include <jpeglib.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace chartgen {

namespace {

constexpr uint32_t MAGIC_VECTOR = 0x081273ABu;
constexpr uint32_t MAGIC_PHOTO = 0x1103EF70u;

// Sizes of a record's length field, by tag bits 6-7: 1 byte, 2 bytes, and
// 4 bytes written both ways the tag allows.
enum LengthField { LEN1 = 0, LEN2 = 1, LEN4 = 2, LEN4_ALT = 3 };

int LengthBytes(LengthField l) { return l == LEN1 ? 1 : l == LEN2 ? 2 : 4; }

// A record (by default with a 2-byte length field); returns its address.
size_t Record(Bytes& f, int type, const Bytes& body, int flags = 0, bool valid = true, LengthField len = LEN2) {
  const size_t at = f.size();
  f.u16((uint32_t)type | ((uint32_t)len << 6) | ((uint32_t)flags << 8) | (valid ? 0x8000u : 0u));
  if (len == LEN1)
    f.u8((uint32_t)body.size());
  else if (len == LEN2)
    f.u16((uint32_t)body.size());
  else
    f.u32((uint32_t)body.size());
  f.add(body);
  return at;
}

// The address of the body of the record at `at`.
size_t BodyOf(const Bytes& f, size_t at) { return at + 2 + LengthBytes((LengthField)((f.b[at] >> 6) & 3)); }

size_t Link(Bytes& f, uint32_t to, bool valid = true, LengthField len = LEN2) {
  Bytes body;
  body.u32(to);
  return Record(f, 0, body, 0, valid, len);
}

size_t EndLink(Bytes& f) { return Link(f, 0xFFFFFFFFu); }

// A language's entry of the languages record: its two-letter code, its
// texts' width (8 or 16 bits) and their address, 0 until they are written
// (at the entry's address + 3).
void Language(Bytes& langs, const char* code, bool wide = false) {
  langs.text(code);
  langs.u8(wide ? 1 : 0);
  langs.u32(0);
}

// A languages record of English alone (8-bit texts); the address of its body.
size_t EnglishOnly(Bytes& f) {
  Bytes langs;
  Language(langs, "EN");
  return BodyOf(f, Record(f, 5, langs, 0, true, LEN1));
}

using Pt = std::pair<int32_t, int32_t>;

int Nibble(int d) { return d < 0 ? d + 16 : d; }
bool Short(int d) { return d >= -7 && d <= 8; }

// A coordinate string: start point, step codes (each form of the code
// table in turn, as the step allows), 0.
std::vector<uint8_t> EncodeString(const std::vector<Pt>& pts) {
  Bytes s;
  s.u16((uint32_t)pts[0].first);
  s.u16((uint32_t)pts[0].second);
  for (size_t i = 1; i < pts.size(); i++) {
    int dx = pts[i].first - pts[i - 1].first, dy = pts[i].second - pts[i - 1].second;
    if (dx == 0 && dy == 0) continue;
    if (Short(dx) && Short(dy) && dx != 8 && dy != 8) {
      s.u8((uint32_t)(Nibble(dx) << 4 | Nibble(dy)));
    } else if (Short(dy) && dy != 8 && dy != -7 && dx >= -128 && dx <= 127) {
      s.u8(0x80u | (uint32_t)Nibble(dy));
      s.u8((uint32_t)(int8_t)dx);
    } else if (Short(dx) && dx != 8 && dy >= -128 && dy <= 127) {
      s.u8((uint32_t)(Nibble(dx) << 4 | 8));
      s.u8((uint32_t)(int8_t)dy);
    } else if (dx >= -128 && dx <= 127 && dy >= -128 && dy <= 127) {
      s.u8(0x89);
      s.u8((uint32_t)(int8_t)dx);
      s.u8((uint32_t)(int8_t)dy);
    } else {
      s.u8(0x88);
      s.u16((uint32_t)pts[i].first);
      s.u16((uint32_t)pts[i].second);
    }
  }
  s.u8(0);
  return s.b;
}

// Steps of varied length along a polyline, so that every code form occurs.
std::vector<Pt> Densify(const std::vector<Pt>& in) {
  static const int lengths[] = {5, 60, 110, 300};
  std::vector<Pt> out = {in[0]};
  int k = 0;
  for (size_t i = 1; i < in.size(); i++) {
    const double x0 = in[i - 1].first, y0 = in[i - 1].second, x1 = in[i].first, y1 = in[i].second;
    const double len = std::hypot(x1 - x0, y1 - y0);
    double done = 0;
    while (done + lengths[k % 4] < len) {
      done += lengths[k++ % 4];
      const Pt p = {(int32_t)std::lround(x0 + (x1 - x0) * done / len), (int32_t)std::lround(y0 + (y1 - y0) * done / len)};
      if (p != out.back()) out.push_back(p);
    }
    if (in[i] != out.back()) out.push_back(in[i]);
    k++;  // the next edge starts with the next length
  }
  return out;
}

std::vector<Pt> Closed(std::vector<Pt> v) {
  v.push_back(v.front());
  return v;
}

// Map-0 units into the units of map m.
Pt ToMap(const Pt& p, int m) {
  if (m == 0) return p;
  const int32_t ox = WIDTH * (OVERVIEW_SCALE - 1) / 2, oy = HEIGHT * (OVERVIEW_SCALE - 1) / 2;
  return {(p.first + ox) / OVERVIEW_SCALE, (p.second + oy) / OVERVIEW_SCALE};
}

std::vector<Pt> ToMap(const std::vector<Pt>& v, int m) {
  std::vector<Pt> out;
  for (const Pt& p : v) {
    const Pt q = ToMap(p, m);
    if (out.empty() || q != out.back()) out.push_back(q);
  }
  return out;
}

// Class attribute lists of the reader's table: the position of a code in
// its class's list.
std::vector<uint16_t> ClassList(int type) {
  std::vector<uint16_t> l;
  for (int i = 0; i < 64 && cglS57AttributeLists[type & 0xFF][i] != 0; i++) l.push_back(cglS57AttributeLists[type & 0xFF][i]);
  return l;
}

// One attribute value, already encoded by its storage type.
struct Attr {
  uint16_t code;
  std::vector<uint8_t> bytes;
};

Attr P32(uint16_t code, uint32_t v) {
  Bytes b;
  b.u32(v);
  return {code, b.b};
}
Attr M32(uint16_t code, int32_t v) { return P32(code, (uint32_t)v); }
Attr T16(uint16_t code, uint16_t id) {
  Bytes b;
  b.u16(id);
  return {code, b.b};
}
Attr E8(uint16_t code, uint8_t v) { return {code, {v}}; }
Attr L(uint16_t code, std::vector<uint8_t> v) {
  std::vector<uint8_t> b = {(uint8_t)v.size()};
  b.insert(b.end(), v.begin(), v.end());
  return {code, b};
}

// The attribute data of a feature in list order, and its presence mask.
std::vector<uint8_t> AttributeData(int type, std::vector<Attr> attrs, uint32_t* pMask1, uint32_t* pMask2 = nullptr) {
  const std::vector<uint16_t> list = ClassList(type);
  std::vector<uint8_t> out;
  *pMask1 = 0;
  if (pMask2 != nullptr) *pMask2 = 0;
  for (size_t pos = 0; pos < list.size(); pos++) {
    for (const Attr& a : attrs) {
      if (a.code != list[pos]) continue;
      if (pos < 32) *pMask1 |= 1u << (31 - pos);
      else if (pMask2 != nullptr) *pMask2 |= 1u << (63 - pos);
      out.insert(out.end(), a.bytes.begin(), a.bytes.end());
    }
  }
  return out;
}

struct Feature {
  int recordType;  // 24, 32, 40, 44
  int s57;
  std::vector<Attr> attrs;
  std::vector<std::vector<Pt>> contours;  // areas and lines, map units
  Pt point;                               // points and soundings, map units
  uint16_t depthCode = 0;
  bool deleted = false;
  uint8_t zoom = 0x0F;  // lowest zoom level << 4 | highest
  // Contours (by index) whose string goes on with the contour before it
  // rather than starting a new one.
  std::vector<bool> goesOn = {};
  // More members of the point's group follow (a navaid's light, topmark).
  bool group = false;
};

struct Layer {
  uint8_t code;
  uint16_t desc;
  int32_t lower, upper;
  std::vector<Feature> features;
  // Soundings inside a spatial block: this many of the first features.
  size_t inBlock = 0;
  // The unit of a depth-like layer's limits and values: 0 metres, 1 feet,
  // 2 fathoms (bits 8-10 of its record type).
  int unitBits = 0;
};

uint16_t DepthCode(double depth) {
  const int v = (int)std::lround(depth * 10);
  if (v >= -8192 && v <= 8191) return (uint16_t)(v & 0x3FFF);
  return (uint16_t)((1u << 14) | ((int)std::lround(depth) & 0x3FFF));
}

std::vector<Layer> MapLayers(int m) {
  const std::vector<Pt> land = ToMap(Closed(Ring(R_LAND, 1)), m);
  const std::vector<Pt> shallow = ToMap(Closed(Ring(R_SHALLOW, 2)), m);
  const std::vector<Pt> deep = ToMap(Closed(Ring(R_DEEP, 3)), m);
  // The mainland runs from one edge of the map to the other: the
  // overview's coast goes on level from the detailed map's edges to its
  // own, and its land fills its top.
  std::vector<Pt> coast = ToMap(CoastLine(), m);
  if (m != 0) {
    coast.insert(coast.begin(), Pt{0, coast.front().second});
    coast.push_back(Pt{WIDTH, coast.back().second});
  }
  std::vector<Pt> mainland = coast;
  mainland.push_back(Pt{WIDTH, HEIGHT});
  mainland.push_back(Pt{0, HEIGHT});
  mainland.push_back(mainland.front());
  std::vector<Layer> layers;
  // One Depth layer per band, its limits in tenths of a metre: the
  // presentation colours a band by them against the safety depth.
  Layer depth = {38, 11, 0, 50, {}};
  depth.features.push_back({24, 41, {P32(191, 1), M32(82, 0), M32(83, 50)}, {shallow, land}, {}, 0});
  Feature junk = {24, 41, {P32(191, 99), M32(82, 0), M32(83, 1)}, {deep}, {}, 0};
  junk.deleted = true;
  depth.features.push_back(junk);
  layers.push_back(depth);
  Layer deeper = {38, 17, 50, 200, {}};
  deeper.features.push_back({24, 41, {P32(191, 2), M32(82, 50), M32(83, 200)}, {deep, shallow}, {}, 0});
  layers.push_back(deeper);
  Layer landArea = {62, 12, 0, 0, {}};
  landArea.features.push_back({24, 74, {P32(191, 3), T16(109, TEXT_ISLE_NAME)}, {land}, {}, 0});
  landArea.features.push_back({24, 74, {P32(191, 4)}, {mainland}, {}, 0});
  layers.push_back(landArea);
  // The lake lies on the island, drawn over the land before the lines.
  Layer lake = {58, 16, 0, 0, {}};
  std::vector<Pt> lakeRing = Ring(R_LAKE, 4);
  for (Pt& p : lakeRing) p = {p.first + LAKE_X - ISLE_X, p.second + LAKE_Y - ISLE_Y};
  lake.features.push_back({24, 70, {P32(191, 7)}, {ToMap(Closed(lakeRing), m)}, {}, 0});
  layers.push_back(lake);
  Layer coastLines = {61, 13, 0, 0, {}};
  coastLines.features.push_back({32, 29, {P32(191, 5)}, {land}, {}, 0});
  coastLines.features.push_back({32, 29, {P32(191, 6)}, {coast}, {}, 0});
  layers.push_back(coastLines);
  Layer soundings = {140, 14, 0, 0, {}};
  for (size_t i = 0; i < Soundings().size(); i++) {
    const Sounding& s = Soundings()[i];
    soundings.features.push_back({44, 136, {P32(191, 100 + (uint32_t)i)}, {}, ToMap(Pt{s.x, s.y}, m), DepthCode(s.depth)});
  }
  soundings.inBlock = 2;
  layers.push_back(soundings);
  Layer navaids = {88, 15, 0, 0, {}};
  for (size_t i = 0; i < Navaids().size(); i++) {
    const Navaid& n = Navaids()[i];
    std::vector<Attr> attrs = {P32(191, 200 + (uint32_t)i)};
    for (const auto& a : n.attributes) {
      const bool bList = a.first == 72 || a.first == 35 || a.first == 102;
      const bool bNumber = a.first == 122 || a.first == 123 || a.first == 142;  // 16 bits, as given
      attrs.push_back(bList ? L(a.first, a.second) : bNumber ? Attr{a.first, a.second} : E8(a.first, a.second[0]));
    }
    if (n.s57Type == 71) attrs.push_back(T16(109, TEXT_LIGHT_NAME));
    navaids.features.push_back({40, n.s57Type, attrs, {}, ToMap(Pt{n.x, n.y}, m), 0});
    // The members of a group share its position and follow one another.
    const bool bMore = i + 1 < Navaids().size() && Navaids()[i + 1].x == n.x && Navaids()[i + 1].y == n.y;
    navaids.features.back().group = bMore;
  }
  layers.push_back(navaids);
  // Point symbols: a chimney (LNDMRK, CATLMK 3), a rock awash (UWTROC,
  // WATLEV 5), a dangerous wreck (WRECKS, CATWRK 2), the island's name
  // (annota, its display control centring it at every zoom level) and the
  // sounding of 12.34 m (its depth code holds 12.3).
  Layer annotations = {16, 17, 0, 0, {}};
  std::vector<uint8_t> centred = {4, 0, 0, 0, 0};
  for (int i = 1; i < 16; i++) centred.push_back(255);
  annotations.features.push_back(
      {40, 201, {P32(191, 300), T16(109, TEXT_ISLE_NAME), Attr{164, centred}}, {}, ToMap(Pt{ANNOTATION_X, ANNOTATION_Y}, m), 0});
  layers.push_back(annotations);
  Layer landmarks = {64, 18, 0, 0, {}};
  landmarks.features.push_back({40, 76, {P32(191, 301), L(36, {3})}, {}, ToMap(Pt{LANDMARK_X, LANDMARK_Y}, m), 0});
  layers.push_back(landmarks);
  Layer rocks = {124, 19, 0, 0, {}};
  rocks.features.push_back({40, 154, {P32(191, 302), E8(151, 5)}, {}, ToMap(Pt{ROCK_X, ROCK_Y}, m), 0});
  layers.push_back(rocks);
  Layer wrecks = {176, 20, 0, 0, {}};
  wrecks.features.push_back({40, 159, {P32(191, 303), E8(70, 2)}, {}, ToMap(Pt{WRECK_X, WRECK_Y}, m), 0});
  layers.push_back(wrecks);
  for (Layer& l : layers)
    if (l.code == 140)
      l.features.push_back({44, 136, {P32(191, 304)}, {}, ToMap(Pt{SPOT_X, SPOT_Y}, m), DepthCode(SPOT_DEPTH)});
  // The described objects west of the island: the shoal's band, the bridge
  // (a line of the cultural features) and the buoy's group.
  const std::vector<Pt> shoal = ToMap(Closed({{SHOAL_LEFT, SHOAL_BOTTOM},
                                              {SHOAL_RIGHT, SHOAL_BOTTOM},
                                              {SHOAL_RIGHT, SHOAL_TOP},
                                              {SHOAL_LEFT, SHOAL_TOP}}),
                                      m);
  const int32_t from = (int32_t)std::lround(SHOAL_FROM * 10), to = (int32_t)std::lround(SHOAL_TO * 10);
  Layer shoalBand = {38, 21, from, to, {}};
  shoalBand.features.push_back({24, 41, {P32(191, 400), M32(82, from), M32(83, to)}, {shoal}, {}, 0});
  layers.push_back(shoalBand);
  Layer bridges = {33, 22, 0, 0, {}};
  bridges.features.push_back({32, 17,
                              {P32(191, 401), T16(92, (uint16_t)std::lround(BRIDGE_HORIZONTAL * 10)),
                               T16(109, TEXT_BRIDGE_NAME), T16(146, (uint16_t)std::lround(BRIDGE_VERTICAL * 10))},
                              {ToMap(std::vector<Pt>{{BRIDGE_WEST, BRIDGE_SOUTH}, {BRIDGE_EAST, BRIDGE_NORTH}}, m)},
                              {},
                              0});
  layers.push_back(bridges);
  // SIGPER in hundredths of a second, VALNMR in tenths of a mile; the
  // sector limits unknown, as on every light.
  Layer buoyA1 = {88, 23, 0, 0, {}};
  const Pt a1 = ToMap(Pt{BUOY_A1_X, BUOY_A1_Y}, m);
  buoyA1.features.push_back({40, 14, {P32(191, 402), E8(2, 1), L(72, {4}), T16(109, TEXT_BUOY_A1_NAME)}, {}, a1, 0});
  buoyA1.features.push_back({40, 71,
                             {P32(191, 403), L(72, {4}), E8(101, 2), T16(122, 0xFFFF), T16(123, 0xFFFF), T16(128, 400),
                              T16(142, 30)},
                             {},
                             a1,
                             0});
  buoyA1.features.push_back({40, 143, {P32(191, 404), L(72, {4}), E8(135, 1)}, {}, a1, 0});
  buoyA1.features[0].group = buoyA1.features[1].group = true;
  layers.push_back(buoyA1);
  return layers;
}

int32_t MercatorX(int m, int32_t u) {
  if (m == 0) return LEFT + u;
  return LEFT - WIDTH * (OVERVIEW_SCALE - 1) / 2 + u * OVERVIEW_SCALE;
}
int32_t MercatorY(int m, int32_t u) {
  if (m == 0) return BOTTOM + u;
  return BOTTOM - HEIGHT * (OVERVIEW_SCALE - 1) / 2 + u * OVERVIEW_SCALE;
}

// A map's strings, features, layers and header into f; the header's
// address is returned.
size_t WriteMap(Bytes& f, int m, uint16_t title, const std::vector<Layer>* pLayers = nullptr) {
  const std::vector<Layer> layers = pLayers != nullptr ? *pLayers : MapLayers(m);
  // Coordinate strings, each written once per contour of a feature.
  std::vector<std::vector<std::vector<uint32_t>>> strings(layers.size());
  for (size_t l = 0; l < layers.size(); l++) {
    for (const Feature& ft : layers[l].features) {
      std::vector<uint32_t> entries;
      for (size_t i = 0; i < ft.contours.size(); i++) {
        const std::vector<Pt>& c = ft.contours[i];
        const bool bGoesOn = i < ft.goesOn.size() && ft.goesOn[i];
        entries.push_back((uint32_t)f.size() | (bGoesOn ? 0u : 0x80000000u));
        f.add(EncodeString(Densify(c)));
      }
      strings[l].push_back(entries);
    }
  }
  // Feature chains.
  std::vector<size_t> firsts;
  for (size_t l = 0; l < layers.size(); l++) {
    firsts.push_back(f.size());
    size_t blockAt = 0;
    for (size_t k = 0; k < layers[l].features.size(); k++) {
      const Feature& ft = layers[l].features[k];
      if (k == 0 && layers[l].inBlock > 0) {
        // A spatial block (chart-file units) around the first soundings.
        int32_t x0 = 65535, y0 = 65535, x1 = 0, y1 = 0;
        for (size_t j = 0; j < layers[l].inBlock; j++) {
          x0 = std::min(x0, layers[l].features[j].point.first);
          x1 = std::max(x1, layers[l].features[j].point.first);
          y0 = std::min(y0, layers[l].features[j].point.second);
          y1 = std::max(y1, layers[l].features[j].point.second);
        }
        Bytes body;
        body.u16((uint32_t)x0);
        body.u16((uint32_t)y0);
        body.u16((uint32_t)x1);
        body.u16((uint32_t)y1);
        body.u32(0);
        blockAt = Record(f, 19, body) + 4 + 8;
      }
      if (k == layers[l].inBlock && blockAt != 0) f.put32(blockAt, (uint32_t)f.size());
      uint32_t mask1 = 0;
      const std::vector<uint8_t> attrs = AttributeData(ft.s57, ft.attrs, &mask1);
      Bytes body;
      if (ft.recordType == 24 || ft.recordType == 32) {
        int32_t x0 = 65535, y0 = 65535, x1 = 0, y1 = 0;
        for (const auto& c : ft.contours)
          for (const Pt& p : c) {
            x0 = std::min(x0, p.first);
            x1 = std::max(x1, p.first);
            y0 = std::min(y0, p.second);
            y1 = std::max(y1, p.second);
          }
        body.u16((uint32_t)x0);
        body.u16((uint32_t)y0);
        body.u16((uint32_t)x1);
        body.u16((uint32_t)y1);
        body.u8((uint32_t)ft.s57);
        body.u8(ft.zoom);
        body.u16((uint32_t)attrs.size());
        body.add(attrs);
        body.u16((uint32_t)strings[l][k].size());
        for (uint32_t e : strings[l][k]) body.u32(e);
        if (ft.recordType == 24) body.u16(0);
      } else {
        body.u8((uint32_t)ft.s57);
        body.u8(ft.zoom);
        body.u16((uint32_t)attrs.size());
        body.add(attrs);
        if (ft.recordType == 44) body.u16(ft.depthCode);
        body.s32(MercatorX(m, ft.point.first));
        body.s32(MercatorY(m, ft.point.second));
      }
      Record(f, ft.recordType, body, ft.group ? 0x40 : 0, !ft.deleted);
    }
    EndLink(f);
  }
  // The layer chain: a spatial block (metres) around the whole map, then
  // the layers.
  const size_t layerChain = f.size();
  {
    Bytes body;
    body.s32(MercatorX(m, 0));
    body.s32(MercatorY(m, 0));
    body.s32(MercatorX(m, WIDTH));
    body.s32(MercatorY(m, HEIGHT));
    body.u32(0);
    const size_t at = Record(f, 19, body, 1);
    f.put32(at + 4 + 16, (uint32_t)f.size() + 0);
  }
  const size_t skipPatch = layerChain + 4 + 16;
  for (size_t l = 0; l < layers.size(); l++) {
    Bytes body;
    body.u8(layers[l].code);
    body.u16(layers[l].desc);
    body.u32((uint32_t)firsts[l]);
    body.u32(0);
    body.s32(layers[l].lower);
    body.s32(layers[l].upper);
    std::map<int, std::pair<uint32_t, uint32_t>> masks;
    for (const Feature& ft : layers[l].features) {
      uint32_t mask1 = 0, mask2 = 0;
      AttributeData(ft.s57, ft.attrs, &mask1, &mask2);
      masks[ft.s57].first |= mask1;
      masks[ft.s57].second |= mask2;
    }
    for (const auto& [type, mask] : masks) {
      body.u8((uint32_t)type);
      body.u32(mask.first);
      body.u32(mask.second);
    }
    Record(f, 18, body, layers[l].unitBits);
  }
  const size_t endOfLayers = EndLink(f);
  f.put32(skipPatch, (uint32_t)endOfLayers);
  // The header.
  Bytes h;
  h.u16(100 + (uint32_t)m);
  h.u16(1);
  h.s32(MercatorX(m, 0));
  h.s32(MercatorY(m, 0));
  h.s32(MercatorX(m, WIDTH));
  h.s32(MercatorY(m, HEIGHT));
  h.u16(title);
  h.u16(0);
  h.s32(WIDTH);
  h.s32(HEIGHT);
  h.u16(0);
  h.u16(0);
  h.s32(0);
  h.s32(0);
  h.u32(0);
  h.u32((uint32_t)layerChain);
  return Record(f, 17, h);
}

size_t WriteTexts(Bytes& f, const std::vector<std::pair<uint16_t, const char*>>& texts) {
  const size_t at = f.size();
  Bytes body;
  body.u16(texts.front().first);
  body.u16(texts.back().first);
  for (const auto& [id, s] : texts) {
    body.u16(id);
    body.u16((uint32_t)strlen(s));
    body.text(s);
  }
  Record(f, 48, body);
  EndLink(f);
  return at;
}

}  // namespace

namespace {

std::vector<uint8_t> BluePages() { return PortServicesFile(Sites()); }

// A companion file (port-services guide or panoramic photos): one map with
// one point layer, its feature carrying the unique id 1, the map title and
// the attributes given; with texts, an English language holding them.
std::vector<uint8_t> CompanionFile(uint8_t layerCode, int s57, std::vector<Attr> extra = {},
                                   const std::vector<std::pair<uint16_t, const char*>>& texts = {}) {
  Bytes f;
  Bytes head;
  head.u32(MAGIC_VECTOR);
  head.u32(0);
  Record(f, 16, head);
  const size_t langAt = texts.empty() ? 0 : EnglishOnly(f);
  Bytes dir;
  dir.u32(0);
  const size_t dirAt = BodyOf(f, Record(f, 4, dir));
  EndLink(f);
  const size_t features = f.size();
  uint32_t mask = 0;
  extra.insert(extra.begin(), {P32(191, 1), T16(109, TEXT_MAP_TITLE)});
  const std::vector<uint8_t> attrs = AttributeData(s57, extra, &mask);
  Bytes pt;
  pt.u8((uint32_t)s57);
  pt.u8(0x0F);
  pt.u16((uint32_t)attrs.size());
  pt.add(attrs);
  pt.s32(LEFT + ISLE_X + 1300);
  pt.s32(BOTTOM + ISLE_Y);
  Record(f, 40, pt);
  EndLink(f);
  const size_t layerAt = f.size();
  Bytes layer;
  layer.u8(layerCode);
  layer.u16(0);
  layer.u32((uint32_t)features);
  layer.u32(0);
  layer.s32(0);
  layer.s32(0);
  layer.u8((uint32_t)s57);
  layer.u32(mask);
  layer.u32(0);
  Record(f, 18, layer);
  EndLink(f);
  Bytes h;
  h.u16(1);
  h.u16(1);
  h.s32(LEFT);
  h.s32(BOTTOM);
  h.s32(LEFT + WIDTH);
  h.s32(BOTTOM + HEIGHT);
  h.u16(TEXT_MAP_TITLE);
  h.u16(0);
  h.s32(WIDTH);
  h.s32(HEIGHT);
  for (int i = 0; i < 2; i++) h.u16(0);
  for (int i = 0; i < 3; i++) h.u32(0);
  h.u32((uint32_t)layerAt);
  f.put32(dirAt, (uint32_t)Record(f, 17, h));
  if (!texts.empty()) f.put32(langAt + 3, (uint32_t)WriteTexts(f, texts));
  return f.b;
}

// The panoramic photos' file: the photo of the card's port (image number
// and folder), at the port.
std::vector<uint8_t> PanoramicFile() {
  return CompanionFile(184, 215, {P32(213, ALPHA_PHOTO_NUMBER), T16(214, TEXT_PHOTO_FOLDER)},
                       {{TEXT_MAP_TITLE, MAP_TITLE_EN}, {TEXT_PHOTO_FOLDER, PHOTO_FOLDER}});
}

}  // namespace

std::vector<uint8_t> PhotoChartFile(const std::vector<Photo>& photos) {
  Bytes f;
  Bytes info;
  info.u32(MAGIC_PHOTO);
  for (int i = 0; i < 126; i++) info.u8(0);
  Record(f, 16, info);
  Bytes dir;
  dir.u32(0);
  const size_t dirAt = Record(f, 4, dir) + 4;
  f.put32(dirAt, (uint32_t)f.size());
  Bytes block;
  block.s32(LEFT);
  block.s32(BOTTOM);
  block.s32(LEFT + WIDTH);
  block.s32(BOTTOM + HEIGHT);
  block.u32(0);
  const size_t blockSkip = Record(f, 19, block, 1) + 4 + 16;
  for (const Photo& p : photos) {
    Bytes h;
    h.u32(0);
    h.s32(p.left);
    h.s32(p.bottom);
    h.s32(p.right);
    h.s32(p.top);
    h.u32(0);
    h.u32((uint32_t)p.pixelsWide);
    h.u32((uint32_t)p.pixelsHigh);
    h.u32(0);
    h.s32(p.highest);
    h.s32(p.lowest);
    h.u32(0);
    h.u32(0);
    h.u8(1);
    for (int i = 0; i < 16; i++) h.u8((uint32_t)i);
    h.u8((uint32_t)strlen(p.name));
    h.text(p.name);
    Record(f, 17, h);
  }
  f.put32(blockSkip, (uint32_t)f.size());
  EndLink(f);
  return f.b;
}

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* pError) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  if (!out) {
    if (pError != nullptr) *pError = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool WriteJpeg(const std::string& path, int w, int h, int quality,
               const std::function<void(int x, int y, int w, int h, uint8_t* rgb)>& pixel, std::string* pError) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) {
    if (pError != nullptr) *pError = "cannot write " + path;
    return false;
  }
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row((size_t)w * 3);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) pixel(x, y, w, h, &row[(size_t)x * 3]);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
  return true;
}

void HarbourPixel(int x, int y, int w, int h, uint8_t* rgb) {
  const double u = (double)x / w, v = (double)y / h;
  const double shore = 0.45 + 0.05 * std::sin(u * 9.0);
  double r, g, b;
  if (v < shore) {
    r = 120 + 80 * v;
    g = 160 + 60 * v;
    b = 235 - 20 * v;
  } else {
    const double ripple = 25 * std::sin(x * 0.21 + 7 * std::sin(y * 0.05)) * std::sin(y * 0.33);
    r = 30 + 40 * u + ripple;
    g = 80 + 50 * (v - shore) + ripple;
    b = 110 + 60 * (1 - u) + ripple;
  }
  // A mast, a few pixels wide.
  const double mast = std::fabs(u - 0.62) < 0.004 && v > 0.2 && v < 0.5 ? 1.0 : 0.0;
  rgb[0] = (uint8_t)std::clamp(r * (1 - mast) + 240 * mast, 0.0, 255.0);
  rgb[1] = (uint8_t)std::clamp(g * (1 - mast) + 240 * mast, 0.0, 255.0);
  rgb[2] = (uint8_t)std::clamp(b * (1 - mast) + 240 * mast, 0.0, 255.0);
}

void TopdownPixel(int x, int y, int w, int h, uint8_t* rgb) {
  const double u = (double)x / w, v = (double)y / h;
  // Fields in broad bands, a winding track and a pond: nothing finer than
  // a twentieth of the picture.
  const double track = std::fabs(v - 0.5 - 0.15 * std::sin(u * 6.0)) < 0.025 ? 1.0 : 0.0;
  const double pond = (u - 0.3) * (u - 0.3) + (v - 0.7) * (v - 0.7) < 0.01 ? 1.0 : 0.0;
  double r = 70 + 90 * u + 30 * std::sin(v * 7.0), g = 120 + 60 * std::cos(u * 4.0 + v * 3.0), b = 50 + 40 * v;
  r = r * (1 - track) + 200 * track;
  g = g * (1 - track) + 180 * track;
  b = b * (1 - track) + 140 * track;
  r = r * (1 - pond) + 40 * pond;
  g = g * (1 - pond) + 90 * pond;
  b = b * (1 - pond) + 190 * pond;
  rgb[0] = (uint8_t)std::clamp(r, 0.0, 255.0);
  rgb[1] = (uint8_t)std::clamp(g, 0.0, 255.0);
  rgb[2] = (uint8_t)std::clamp(b, 0.0, 255.0);
}

std::vector<Pt> Ring(int32_t radius, int seed) {
  std::vector<Pt> v;
  const int n = 48;
  for (int i = 0; i < n; i++) {
    const double a = 2 * M_PI * i / n;
    // A fixed wobble of at most RING_WOBBLE, different for each ring.
    const double r = radius + RING_WOBBLE * std::sin(3 * a + seed) * std::cos(5 * a - seed);
    v.push_back({ISLE_X + (int32_t)std::lround(r * std::cos(a)), ISLE_Y + (int32_t)std::lround(r * std::sin(a))});
  }
  return v;
}

std::vector<Pt> CoastLine() {
  std::vector<Pt> v;
  for (int32_t x = 0; x <= WIDTH; x += 500)
    v.push_back({x, COAST_Y + (int32_t)std::lround(COAST_WOBBLE * std::sin(x / 900.0))});
  return v;
}

const std::vector<Sounding>& Soundings() {
  static const std::vector<Sounding> s = {
      {ISLE_X - 2500, ISLE_Y - 300, 12.5}, {ISLE_X - 2400, ISLE_Y + 500, 9.0}, {ISLE_X + 1600, ISLE_Y + 500, 3.2},
      {ISLE_X, ISLE_Y - 2600, 8.0},         {ISLE_X + 2700, ISLE_Y - 900, 18.4}, {ISLE_X - 1700, ISLE_Y - 700, -0.5},
      {ISLE_X + 4000, ISLE_Y + 1500, 25.0}};
  return s;
}

const std::vector<Navaid>& Navaids() {
  static const std::vector<Navaid> n = {
      {ISLE_X + 1600, ISLE_Y + 100, 71, {{35, {1}}, {72, {3, 1}}, {102, {1}}, {103, {1}}, {122, {0xFF, 0xFF}}, {123, {0xFF, 0xFF}}}},
      {ISLE_X + 2200, ISLE_Y + 1500, 14, {{2, {2}}, {72, {4}}, {103, {2}}}},
      {ISLE_X - 2200, ISLE_Y - 1500, 5, {{1, {1}}, {11, {2}}, {72, {2, 6}}}},
      {ISLE_X - 2200, ISLE_Y - 1480, 143, {{72, {2}}, {135, {13}}, {103, {1}}}},
      {ISLE_X - 900, ISLE_Y + 700, 112, {{51, {3}}}},
      // South-east of the island: a red can buoy with a red light seen from
      // 0 to 90 degrees (sector limits in hundredths, 16 bits), a north
      // cardinal pillar buoy and a green lateral stake beacon.
      {SECTOR_LIGHT_X, SECTOR_LIGHT_Y, 14, {{2, {2}}, {72, {3}}, {103, {1}}}},
      {SECTOR_LIGHT_X, SECTOR_LIGHT_Y, 71,
       {{35, {1}}, {72, {3}}, {102, {1}}, {103, {1}}, {122, {0x00, 0x00}}, {123, {0x28, 0x23}}}},
      {ISLE_X + 2000, ISLE_Y - 2500, 11, {{2, {4}}, {11, {1}}, {72, {2, 6}}}},
      {ISLE_X + 3800, ISLE_Y - 1500, 7, {{1, {1}}, {72, {4}}}}};
  return n;
}

const std::vector<Site>& Sites() {
  static const std::vector<Site> s = [] {
    std::vector<Site> v = {{"ALPHA HARBOUR",
                            0,
                            LEFT + ISLE_X + 1300,
                            BOTTOM + ISLE_Y,
                            {ITEM_DIESEL, ITEM_PETROL, ITEM_FRESH_WATER, ITEM_SLIPWAY},
                            {ALPHA_PILOT_BOOK},
                            {{215, ALPHA_PHOTO_NAME, ALPHA_PHOTO_ID}},
                            PortValues{ALPHA_TELEPHONE}},
                           {"BETA MARINA", 0, LEFT + 3000, BOTTOM + 7300},
                           {"ISLE TIDE", 17, LEFT + ISLE_X, BOTTOM + ISLE_Y - 1300},
                           {"ISLE CURRENT", 25, LEFT + 8500, BOTTOM + ISLE_Y},
                           {"BAY TABULAR", 17, LEFT + 10500, BOTTOM + 1500}};
    v[2].tide = CardTideStation();
    v[3].current = CardCurrentStation();
    v[4].tide = CardTabularPort();
    return v;
  }();
  return s;
}

const std::vector<Photo>& Photos() {
  static const std::vector<Photo> p = {
      {"ISLE1.jpg", LEFT + ISLE_X - 1500, BOTTOM + ISLE_Y - 1500, LEFT + ISLE_X + 1500, BOTTOM + ISLE_Y + 1500, 0, 15},
      {"ISLE2.jpg", LEFT + 9000, BOTTOM + 6000, LEFT + 11000, BOTTOM + 8000, 0, 9},
      {TOPDOWN_TPG_NAME, LEFT + TOPDOWN_TPG_X - TOPDOWN_TPG_HALF, BOTTOM + TOPDOWN_TPG_Y - TOPDOWN_TPG_HALF,
       LEFT + TOPDOWN_TPG_X + TOPDOWN_TPG_HALF, BOTTOM + TOPDOWN_TPG_Y + TOPDOWN_TPG_HALF, 0, 15, TOPDOWN_TPG_SIDE,
       TOPDOWN_TPG_SIDE}};
  return p;
}

namespace {

std::vector<uint8_t> VectorFile(std::vector<Layer> (*pLayersOf)(int)) {
  // The head of the chain: chart information, a deleted map directory, the
  // languages, a deleted link over a stale directory, the map directory,
  // the port-services directory and the end. Every size of length field
  // occurs; the addresses are listed in the header.
  Bytes f;
  Bytes head;
  head.u32(MAGIC_VECTOR);
  for (int i = 0; i < 16; i++) head.u8(0);
  Record(f, 16, head);
  Bytes stale;
  stale.u32(0xFFFFFFF0u);
  Record(f, 4, stale, 0, false, LEN4_ALT);
  Bytes langs;
  Language(langs, "EN");
  Language(langs, "DE");
  const size_t langAt = BodyOf(f, Record(f, 5, langs, 0, true, LEN1));
  const size_t skipAt = BodyOf(f, Link(f, 0, false, LEN1));
  Record(f, 4, stale);
  f.put32(skipAt, (uint32_t)f.size());
  Bytes dir;
  for (int m = 0; m < MAP_COUNT; m++) dir.u32(0);
  const size_t dirAt = BodyOf(f, Record(f, 4, dir, 0, true, LEN4));
  Bytes bp;
  bp.u32(0);
  const size_t bpAt = BodyOf(f, Record(f, 6, bp));
  EndLink(f);
  for (int m = 0; m < MAP_COUNT; m++) {
    const std::vector<Layer> layers = pLayersOf(m);
    f.put32(dirAt + 4 * m, (uint32_t)WriteMap(f, m, TEXT_MAP_TITLE, &layers));
  }
  f.put32(langAt + 3, (uint32_t)WriteTexts(f, {{TEXT_MAP_TITLE, MAP_TITLE_EN},
                                               {TEXT_ISLE_NAME, ISLE_NAME_EN},
                                               {TEXT_LIGHT_NAME, LIGHT_NAME_EN},
                                               {TEXT_BRIDGE_NAME, BRIDGE_NAME},
                                               {TEXT_BUOY_A1_NAME, BUOY_A1_NAME}}));
  f.put32(langAt + 10, (uint32_t)WriteTexts(f, {{TEXT_MAP_TITLE, MAP_TITLE_DE}, {TEXT_LIGHT_NAME, LIGHT_NAME_DE}}));
  f.put32(bpAt, (uint32_t)f.size());
  f.add(BluePages());
  return f.b;
}

// The island with a lake: one land area and one coastline, each of the
// island's shore in two strings (the second going on with the first's
// contour) and the lake's shore as a second contour.
std::vector<Layer> LakeIsleLayers(int m) {
  const std::vector<Pt> shore = Closed(Ring(R_LAND, 1));
  const size_t half = shore.size() / 2;
  const std::vector<Pt> first = ToMap(std::vector<Pt>(shore.begin(), shore.begin() + (std::ptrdiff_t)half + 1), m);
  const std::vector<Pt> second = ToMap(std::vector<Pt>(shore.begin() + (std::ptrdiff_t)half, shore.end()), m);
  const std::vector<Pt> lake = ToMap(Closed(Ring(R_ISLE_LAKE, 4)), m);
  const std::vector<bool> goesOn = {false, true, false};
  std::vector<Layer> layers;
  Layer landArea = {62, 12, 0, 0, {}};
  landArea.features.push_back({24, 74, {P32(191, 3)}, {first, second, lake}, {}, 0});
  landArea.features.back().goesOn = goesOn;
  layers.push_back(landArea);
  Layer coastLines = {61, 13, 0, 0, {}};
  coastLines.features.push_back({32, 29, {P32(191, 5)}, {first, second, lake}, {}, 0});
  coastLines.features.back().goesOn = goesOn;
  layers.push_back(coastLines);
  return layers;
}

}  // namespace

std::vector<uint8_t> VectorChartFile() { return VectorFile(MapLayers); }

std::vector<uint8_t> LakeIsleChartFile() { return VectorFile(LakeIsleLayers); }

namespace {

Attr A8(uint16_t code, const char* text) {
  Bytes b;
  b.u8((uint32_t)strlen(text));
  b.text(text);
  return {code, b.b};
}
Attr Marker8(uint16_t code, uint8_t marker) { return {code, {marker}}; }
Attr U16(uint16_t code, uint16_t v) { return T16(code, v); }

// Type-48 records of one language: (id, text bytes) in ascending ids, so
// many to a record.
void KitTexts(Bytes& f, const std::vector<std::pair<uint16_t, std::string>>& texts, size_t perRecord,
              bool bEnd = true) {
  for (size_t i = 0; i < texts.size(); i += perRecord) {
    const size_t end = std::min(texts.size(), i + perRecord);
    Bytes body;
    body.u16(texts[i].first);
    body.u16(texts[end - 1].first);
    for (size_t k = i; k < end; k++) {
      body.u16(texts[k].first);
      body.u16((uint32_t)texts[k].second.size());
      body.add(std::vector<uint8_t>(texts[k].second.begin(), texts[k].second.end()));
    }
    Record(f, 48, body);
  }
  if (bEnd) EndLink(f);
}

std::string Utf16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    out += (char)(c & 0xFF);
    out += (char)(c >> 8);
  }
  return out;
}

}  // namespace

const std::vector<KitFeature>& KitFeatures() {
  static const std::vector<KitFeature> k = {
      {71, 0x0F, "LIGHTS: lists, enumeration, resource ids with the unknown marker, words, numbers"},
      {41, 0x0F, "DEPARE: signed depths, one not available, DUNITS not available"},
      {75, 0x0F, "LNDELV: unsigned 32-bit elevation, a name of resource id 1 (unknown)"},
      {91, 0x0F, "MAGVAR: 16-bit numbers with the unknown marker, a text not available"},
      {201, 0x25, "annota: display control over zoom 2-5 with repeats"},
      {215, 0x0F, "panpho: signed integers, one unknown"},
      {208, 0x0F, "roaedg: N, P, S, T and an unsupported F before rdunit"},
      {201, 0x52, "annota: lowest zoom above the highest, no display entries"},
  };
  return k;
}

std::vector<uint8_t> KitChartFile() {
  Bytes f;
  Bytes head;
  head.u32(MAGIC_VECTOR);
  for (int i = 0; i < 16; i++) head.u8(0);
  Record(f, 16, head);
  Bytes langs;
  Language(langs, "EN");
  Language(langs, "FR", true);
  const size_t langAt = BodyOf(f, Record(f, 5, langs));
  Bytes dir;
  dir.u32(0);
  const size_t dirAt = BodyOf(f, Record(f, 4, dir));
  EndLink(f);
  // Every storage kind; the class lists' other attributes are left out by
  // the masks.
  std::vector<Layer> layers;
  Layer a = {88, 15, 0, 0, {}};
  const Pt at = {ISLE_X, ISLE_Y};
  a.features.push_back({40, 71,
                        {P32(191, 1), L(35, {1, 2}), L(72, {3}), E8(101, 2), T16(109, KIT_TEXT_LIGHT), U16(127, 1),
                         U16(128, 25), U16(90, 0xFFFE), A8(80, "20260101"), Marker8(111, 255), U16(142, 100),
                         U16(188, 0xFFFF), U16(193, 7)},
                        {}, at, 0});
  a.features.push_back({40, 41, {P32(191, 2), M32(82, -30), M32(83, 0x7FFFFFFE), Marker8(84, 254)}, {}, at, 0});
  a.features.push_back({40, 75, {P32(191, 3), P32(85, 1234), T16(109, 1)}, {}, at, 0});
  a.features.push_back({40, 91, {P32(191, 4), U16(140, 0x7FFF), U16(137, 25), Marker8(121, 254)}, {}, at, 0});
  {
    Bytes d;
    d.u8(0xB5);
    d.u16((3u << 9) | 90);
    d.u8((uint8_t)-4);
    d.u8(7);
    d.u8(255);
    d.u8(0x21);
    d.u16((5u << 9) | 270);
    d.u8(2);
    d.u8((uint8_t)-2);
    d.u8(255);
    Feature ann = {40, 201, {P32(191, 5), U16(110, 4500), Attr{164, d.b}}, {}, at, 0};
    ann.zoom = 0x25;
    a.features.push_back(ann);
  }
  a.features.push_back({40, 215, {P32(191, 6), P32(215, (uint32_t)-1000), P32(216, 0x7FFFFFFF)}, {}, at, 0});
  a.features.push_back({40, 208,
                        {P32(191, 7), E8(158, 3), T16(223, 2), A8(172, "12A"), P32(175, 0xFFFFFFFE), U16(170, 12),
                         P32(182, 5), E8(181, 1)},
                        {}, at, 0});
  layers.push_back(a);
  Layer b = {16, 16, 0, 0, {}};
  Feature none = {40, 201, {P32(191, 8), Attr{164, {}}}, {}, at, 0};
  none.zoom = 0x52;
  b.features.push_back(none);
  layers.push_back(b);
  f.put32(dirAt, (uint32_t)WriteMap(f, 0, KIT_TEXT_LIGHT, &layers));
  // English (8-bit): the kit's texts, then one record per id beyond the
  // index's 5000 records.
  std::vector<std::pair<uint16_t, std::string>> en = {
      {KIT_TEXT_LIGHT, "Kit Light"}, {KIT_TEXT_30, KIT_TEXT_30_EN}, {KIT_TEXT_FIRST_ONLY, "Caf\xe9"}};
  for (uint32_t i = 0; i < KIT_RECORDS; i++) en.push_back({(uint16_t)(KIT_FIRST_MANY + i), "Text " + std::to_string(KIT_FIRST_MANY + i)});
  f.put32(langAt + 3, (uint32_t)f.size());
  KitTexts(f, {en.begin(), en.begin() + 3}, 3, false);
  KitTexts(f, {en.begin() + 3, en.end()}, 1);
  // French (16-bit): the light, the 30-byte text and one beyond Latin-1.
  f.put32(langAt + 10, (uint32_t)f.size());
  KitTexts(f,
           {{KIT_TEXT_LIGHT, Utf16(u"Feu du kit")},
            {KIT_TEXT_30, Utf16(u"ABCDEFGHIJKLMNO")},
            {KIT_TEXT_SYMBOLS, Utf16(u"\u20ac \u03b1 \u00e9")}},
           3);
  return f.b;
}

bool WriteCard(const std::string& root, std::string* pError, bool bTerrain, int nTerrainTiles) {
  const std::string charts = root + "/MAROVIA/CHARTS/";
  std::error_code ec;
  std::filesystem::create_directories(charts + "TOPDOWN", ec);
  const std::string stem = charts + CHART_STEM;
  if (!WriteFile(stem + ".NV2", VectorChartFile(), pError)) return false;
  if (!WriteFile(stem + ".BP2", BluePages(), pError)) return false;
  if (!WriteFile(stem + ".PSG", CompanionFile(188, 214), pError)) return false;
  if (!WriteFile(stem + ".PP", PanoramicFile(), pError)) return false;
  std::filesystem::create_directories(root + "/" + PHOTO_FOLDER, ec);
  if (!WriteJpeg(root + "/" + ALPHA_PHOTO_FILE, ALPHA_PHOTO_WIDTH, ALPHA_PHOTO_HEIGHT, 92, HarbourPixel, pError))
    return false;
  if (!WriteFile(stem + ".AP", PhotoChartFile(Photos()), pError)) return false;
  // The aerial photos: 32 x 32 gradients, each of its own shade, and the
  // tiled picture of the island's middle.
  int shade = 40;
  for (const Photo& p : Photos()) {
    if (std::string(p.name) == TOPDOWN_TPG_NAME) {
      const std::vector<uint8_t> tpg =
          TpgFile(TOPDOWN_TPG_SIDE, TOPDOWN_TPG_SIDE, TOPDOWN_TPG_TILE, TopdownPixel, {}, nullptr);
      if (!WriteFile(charts + "TOPDOWN/" + p.name, tpg, pError)) return false;
      continue;
    }
    const auto gradient = [shade](int x, int y, int, int, uint8_t* rgb) {
      rgb[0] = (uint8_t)(shade + x * 2);
      rgb[1] = (uint8_t)(120 + y * 3);
      rgb[2] = (uint8_t)(60 + (x ^ y));
    };
    if (!WriteJpeg(charts + "TOPDOWN/" + p.name, 32, 32, 75, gradient, pError)) return false;
    shade += 80;
  }
  if (bTerrain && !WriteTerrain(charts, pError, nTerrainTiles)) return false;
  // The volume label: an empty file at the card's root.
  return WriteFile(root + "/" + CARD_LABEL, {}, pError);
}

std::vector<uint8_t> LayerChartFile(const std::vector<TestLayer>& given,
                                    const std::vector<std::pair<uint16_t, std::string>>& texts) {
  std::vector<Layer> layers;
  uint16_t desc = 40;
  for (const TestLayer& t : given) {
    Layer l = {t.code, desc++, t.lower, t.upper, {}};
    l.unitBits = t.unitBits;
    const int type = t.code & 3;
    for (const TestFeature& tf : t.features) {
      std::vector<Attr> attrs;
      for (const TestAttr& a : tf.attrs) {
        if (a.storage == 'E') attrs.push_back(E8(a.code, a.values.empty() ? 0 : a.values[0]));
        else if (a.storage == 'L') attrs.push_back(L(a.code, a.values));
        else if (a.storage == 'J' || a.storage == 'W') attrs.push_back(T16(a.code, (uint16_t)a.raw));
        else if (a.storage == 'R') attrs.push_back(Attr{a.code, a.values});
        else attrs.push_back(M32(a.code, a.raw));
      }
      Feature f = {type == 2 ? 24 : type == 1 ? 32 : 40, tf.s57, attrs, {}, tf.point, 0};
      f.zoom = tf.zoom;
      if (t.code == 140) f.recordType = 44, f.depthCode = DepthCode(tf.depth);
      for (const auto& c : tf.contours) f.contours.push_back(type == 2 ? Closed(c) : c);
      l.features.push_back(f);
    }
    layers.push_back(l);
  }
  Bytes f;
  Bytes head;
  head.u32(MAGIC_VECTOR);
  for (int i = 0; i < 16; i++) head.u8(0);
  Record(f, 16, head);
  const size_t langAt = texts.empty() ? 0 : EnglishOnly(f);
  Bytes dir;
  dir.u32(0);
  const size_t dirAt = BodyOf(f, Record(f, 4, dir, 0, true, LEN4));
  EndLink(f);
  f.put32(dirAt, (uint32_t)WriteMap(f, 0, TEXT_MAP_TITLE, &layers));
  if (!texts.empty()) {
    std::vector<std::pair<uint16_t, std::string>> sorted = texts;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<uint16_t, const char*>> list;
    for (const auto& t : sorted) list.push_back({t.first, t.second.c_str()});
    f.put32(langAt + 3, (uint32_t)WriteTexts(f, list));
  }
  return f.b;
}

bool WriteLakeIsleCard(const std::string& root, std::string* pError) {
  const std::string charts = root + "/MAROVIA/CHARTS/";
  std::error_code ec;
  std::filesystem::create_directories(charts, ec);
  if (!WriteFile(charts + LAKE_ISLE_STEM + ".NV2", LakeIsleChartFile(), pError)) return false;
  return WriteFile(root + "/" + CARD_LABEL, {}, pError);
}

}  // namespace chartgen
