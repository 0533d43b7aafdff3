// Writer of the port-services database. Every table is a 12-byte header
// (length, id, 0, record size, record count), its records, then the data
// its records point to; offsets inside a table are relative to its begin,
// offsets in the directory, the language table and the graphics-mode
// table relative to the database's start. Little-endian, field by field.
#include "chartgen/chartgen_ports.h"
#include "chartgen/chartgen_bytes.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <strings.h>

namespace chartgen {

namespace {

constexpr uint32_t MAGIC_VECTOR = 0x081273ABu;

// A table: header, then its body (records and data).
struct Table {
  uint16_t id;
  uint16_t recordSize;
  uint16_t records;
  Bytes body;
  // The length includes the 12 header bytes: a body of 33 bytes gives 45. The record count is
  // taken as set, so whoever fills the body must keep the two in step.
  std::vector<uint8_t> Serialise() const {
    Bytes t;
    t.u32(12 + body.size());
    t.u16(id);
    t.u16(0);
    t.u16(recordSize);
    t.u16(records);
    t.add(body);
    return t.b;
  }
};

// The tokens (1-based codes) in English and French: the groups, the items,
// then the named values' names, the enumerants and the master's name.
struct Token {
  const char* en;
  const char* fr;
};
// A token's code is its position here plus one: groups take 1 to 5, items 6 to 15, the rest 16 to
// 25. The accents are single Latin-1 bytes. "Mar\xe9" is split from "es" because the e would
// otherwise be read as another hex digit of the escape.
const Token kTokens[] = {
    {"Fuel", "Carburant"},
    {"Water", "Eau"},
    {"Repairs", "R\xe9parations"},
    {"Engine", "Moteur"},
    {"Information", "Informations"},
    {"Diesel", "Gazole"},
    {"Petrol", "Essence"},
    {"Fresh water", "Eau douce"},
    {"Engine repairs", "R\xe9paration moteur"},
    {"Slipway", "Cale de mise \xe0 l'eau"},
    {"Pilot book", "Guide nautique"},
    {"Photos", "Photos"},
    {"Port details", "D\xe9tails du port"},
    {"Tides", "Mar\xe9" "es"},
    {"Currents", "Courants"},
    {DEPTH_NAME_EN, "Profondeur"},
    {BERTHS_NAME_EN, "Places"},
    {FUEL_DOCK_NAME_EN, "Poste carburant"},
    {"Yes", "Oui"},
    {"No", "Non"},
    {IDS_NAME_EN, "Identifiants"},
    {TEL_NAME_EN, TEL_NAME_FR},
    {MASTER_NAME_EN, "Capitaine de port"},
    {NUMBER_NAME_EN, "Num\xe9ro"},
    {HARBOUR_MASTER, HARBOUR_MASTER},
};
// These codes repeat positions in kTokens, so an entry inserted there shifts them.
constexpr uint16_t TOKEN_DEPTH = 16, TOKEN_BERTHS = 17, TOKEN_FUEL_DOCK = 18, TOKEN_YES = 19, TOKEN_NO = 20,
                   TOKEN_IDS = 21, TOKEN_TEL = 22, TOKEN_MASTER = 23, TOKEN_NUMBER = 24, TOKEN_MASTER_NAME = 25;

// Items follow the groups in kTokens: item 6 becomes token 11, "Pilot book".
uint16_t TokenOf(int type, uint16_t code) { return type == 0 ? code : (uint16_t)(SERVICE_GROUPS + code); }

// Parents: groups (Engine under Repairs) and items.
const uint16_t kGroupParent[SERVICE_GROUPS] = {0, 0, 0, GROUP_REPAIRS, 0};
// Indexed by item code minus one; a parent of 0 puts the item at the top level, as for the
// slipway.
const uint16_t kItemParent[SERVICE_ITEMS] = {GROUP_FUEL,        GROUP_FUEL,        GROUP_WATER,       GROUP_ENGINE,
                                             0,                 GROUP_INFORMATION, GROUP_INFORMATION, GROUP_INFORMATION,
                                             GROUP_INFORMATION, GROUP_INFORMATION};
// Items whose data live in a table: (table id, item).
const std::pair<uint16_t, uint16_t> kItemMap[] = {
    {16, ITEM_PILOT_BOOK}, {15, ITEM_PHOTOS}, {256, ITEM_PORT_DETAILS}, {13, ITEM_TIDES}, {14, ITEM_CURRENTS}};

Table TokenTable(bool french) {
  Table t = {3, 2, (uint16_t)(sizeof kTokens / sizeof kTokens[0]), {}};
  // The texts start behind the 2-byte offsets: with 25 tokens the first lies at 12 + 50 = 62, and
  // after "Fuel" and its NUL the second at 67.
  uint32_t at = 12 + 2 * t.records;
  for (const Token& k : kTokens) {
    t.body.u16(at);
    at += (uint32_t)strlen(french ? k.fr : k.en) + 1;
  }
  // The texts must go out in the same order as the offsets above, which were summed from their
  // lengths.
  for (const Token& k : kTokens) t.body.text(french ? k.fr : k.en, true);
  return t;
}

// Three icons of 8 bytes each.
Table IconData() {
  Table t = {5, 10, 3, {}};
  for (uint32_t i = 0; i < 3; i++) {
    t.body.u16(100 + i);
    // The bytes tell icon and position apart: the second icon holds 16 to 23.
    for (uint32_t k = 0; k < 8; k++) t.body.u8(i * 16 + k);
  }
  return t;
}

Table ServiceRecords(uint16_t id, int count, const uint16_t* parents, int type, uint16_t untexted) {
  Table t = {id, 6, (uint16_t)count, {}};
  for (int c = 1; c <= count; c++) {
    // Kind 1 is a group, 2 a plain item, 3 an item with data in a table. The test relies on the
    // catalogue listing all items with data from ITEM_PILOT_BOOK on.
    t.body.u16(type == 0 ? 1 : c >= ITEM_PILOT_BOOK ? 3 : 2);
    // Codes start at 1, so an untexted value of 0 matches no group.
    t.body.u16(type == 0 && c == untexted ? 0 : TokenOf(type, (uint16_t)c));
    t.body.u16(parents[c - 1]);
  }
  return t;
}

// Named values: the descriptor section (table 17) and one value section
// per port.
Table FieldDescriptors() {
  Table t = {17, 8, 1, {}};
  t.body.u32(256);
  // The descriptors begin right behind the single 8-byte record, at offset 20.
  t.body.u32(12 + 8);
  t.body.u16(0);  // not read
  // The order here is the contract with Values(), which writes the same seven fields in a row with
  // no tags; a field added or moved in one must change in the other.
  const struct {
    uint8_t type, kind;
    uint16_t token;
  } kFields[] = {{2, 0x21, TOKEN_DEPTH}, {2, 3, TOKEN_BERTHS}, {0, 0, TOKEN_FUEL_DOCK}, {2, 130, TOKEN_IDS},
                 {1, 0, TOKEN_TEL},      {1, 1, TOKEN_MASTER}, {4, 2, TOKEN_NUMBER}};
  for (const auto& f : kFields) {
    t.body.u8(f.type);
    t.body.u8(f.kind);
    t.body.u16(f.token);
    // An enumerated field is followed by its number of names and their tokens, so its descriptor
    // takes 9 bytes where the others take 5. The names count from 1: value 1 is "Yes".
    if (f.type == 0) {
      t.body.u8(2);
      t.body.u16(TOKEN_YES);
      t.body.u16(TOKEN_NO);
    } else {
      t.body.u8(0);
    }
  }
  return t;
}

void Values(Bytes& b, const PortValues& v) {
  b.u16(v.depth32);
  b.u16(v.berths);
  b.u8(v.fuelDock);
  b.u8((uint32_t)v.ids.size());
  for (uint32_t id : v.ids) b.u32(id);
  // The length has to fit the single byte in front of the text, so a longer number is cut at 255;
  // no NUL follows it.
  const size_t n = std::min<size_t>(strlen(v.telephone), 255);
  b.u8((uint32_t)n);
  for (size_t i = 0; i < n; i++) b.u8((uint8_t)v.telephone[i]);
  // The master is stored as a token, so the name itself comes from the token table of the language
  // in use.
  b.u16(TOKEN_MASTER_NAME);
  b.u32(v.number);
}

// A station table: a (format, block offset) record per station, then the
// blocks (reference table id, reference offset, length, bytes); the
// references resolved once every table's records are placed.
struct StationTable {
  Table t;
  // Zero can stand for none because the first record lies behind the 12-byte header.
  std::vector<uint32_t> recordOf;  // per site: the record's offset, 0 none
};

// Copies the bit pattern unchanged, so the not-given marker keeps all its bits.
void vReal(Bytes& b, float v) {
  uint32_t u;
  memcpy(&u, &v, 4);
  b.u32(u);
}

// Starts a station block: a zero word, the meridian, zeros up to offset at, then the reals. With
// at = 4 the reals follow the two words directly.
std::vector<uint8_t> Block(std::initializer_list<float> head, int16_t meridian, size_t at) {
  Bytes b;
  b.u16(0);
  // The cast keeps the two's complement bits: -60 is written as 0xFFC4.
  b.u16((uint16_t)meridian);
  while (b.size() < at) b.u8(0);
  for (float v : head) vReal(b, v);
  return b.b;
}

}  // namespace

float NotGiven() {
  const uint32_t all = 0xFFFFFFFFu;
  float f;
  // With all bits set the float is a NaN, which is unequal even to itself, so the marker has to be
  // recognised by its bits.
  memcpy(&f, &all, 4);
  return f;
}

std::vector<uint8_t> HarmonicTideRecord(int16_t meridian, const float levels[4], float datum, const Pairs& constituents) {
  Bytes b;
  // The levels take offsets 16 to 31 and the datum 32 to 35, which puts the first pair at 36.
  b.b = Block({levels[0], levels[1], levels[2], levels[3], datum}, meridian, 16);
  for (const auto& [a, p] : constituents) {
    vReal(b, a);
    vReal(b, p);
  }
  return b.b;
}

std::vector<uint8_t> SecondaryTideRecord(int16_t meridian, float hwTime, float hwRatio, float hwHeight, float lwTime,
                                         float lwRatio, float lwHeight) {
  return Block({hwTime, hwRatio, hwHeight, lwTime, lwRatio, lwHeight}, meridian, 4);
}

std::vector<uint8_t> HarmonicCurrentRecord(int16_t meridian, float flood, float ebb, float datum, const Pairs& major,
                                           const Pairs* minor, float datum2) {
  Bytes b;
  // The flood direction lies at 20 and zeros fill 24 to 35. The ebb follows at 36, the datum at 40
  // and the pairs from 44.
  b.b = Block({flood}, meridian, 20);
  while (b.size() < 36) b.u8(0);
  vReal(b, ebb);
  vReal(b, datum);
  for (const auto& [a, p] : major) {
    vReal(b, a);
    vReal(b, p);
  }
  // No pair count is written, so the second axis starts wherever the first ends: after one major
  // pair its datum is at 52 and its pairs from 56.
  if (minor != nullptr) {
    vReal(b, datum2);
    for (const auto& [a, p] : *minor) {
      vReal(b, a);
      vReal(b, p);
    }
  }
  return b.b;
}

std::vector<uint8_t> SecondaryCurrentRecord(int16_t meridian, const float times[4], float floodRatio, float ebbRatio,
                                            const float* directions) {
  Bytes b;
  b.b = Block({times[0], times[1], times[2], times[3], floodRatio, ebbRatio}, meridian, 4);
  // The directions are not adjacent: the first lies at 44, the second at 60, with zeros between.
  // Without them the block ends at 28.
  if (directions != nullptr) {
    while (b.size() < 44) b.u8(0);
    vReal(b, directions[0]);
    while (b.size() < 60) b.u8(0);
    vReal(b, directions[1]);
  }
  return b.b;
}

std::vector<uint8_t> TabularTideRecord(int16_t meridian, const float levels[4], const float singles[13],
                                       const float* monthly) {
  Bytes b;
  b.b = Block({levels[0], levels[1], levels[2], levels[3]}, meridian, 16);
  for (int k = 0; k < 13; k++) vReal(b, singles[k]);
  while (b.size() < 88) b.u8(0);
  if (monthly != nullptr) {
    // The single values end at 84 and were padded to 88 for the short form. The long form drops
    // that padding, so the twelve values run from 84 to 132.
    b.b.resize(84);
    for (int k = 0; k < 12; k++) vReal(b, monthly[k]);
  }
  return b.b;
}

std::vector<uint8_t> TabularTideListsRecord(int16_t meridian, const float levels[4],
                                            const std::vector<std::vector<float>>& lists) {
  Bytes b;
  b.b = Block({levels[0], levels[1], levels[2], levels[3]}, meridian, 16);
  for (size_t k = 0; k < 14; k++) {
    const std::vector<float> none;
    // A series missing from lists still gets its count byte of 0, since position alone tells the
    // series apart. Lists beyond the fourteenth are not written.
    const std::vector<float>& l = k < lists.size() ? lists[k] : none;
    b.u8((uint32_t)l.size());
    for (float v : l) vReal(b, v);
  }
  return b.b;
}

std::vector<uint8_t> TabularSecondaryRecord(const float times[8], const float heights[4], const float* further) {
  Bytes b;
  b.b = Block({times[0], times[1], times[2], times[3], times[4], times[5], times[6], times[7], heights[0], heights[1],
               heights[2], heights[3]},
              0, 16);
  if (further != nullptr)
    for (int k = 0; k < 12; k++) vReal(b, further[k]);
  return b.b;
}

StationRecord CardTideStation() {
  const float none[4] = {NotGiven(), NotGiven(), NotGiven(), NotGiven()};
  // Four pairs make a block of 36 + 32 = 68 bytes.
  return {0x00, HarmonicTideRecord(0, none, 0.5f, {{1.0f, 0.0f}, {0.3f, 30.0f}, {0.15f, 90.0f}, {0.1f, 120.0f}})};
}

StationRecord CardTabularPort() {
  const float levels[4] = {2.0f, 1.5f, -0.5f, -1.0f};
  // One value in each of the 14 lists gives 32 + 14 * 5 = 102 bytes.
  std::vector<std::vector<float>> lists(14, std::vector<float>{0.0f});
  lists[0] = {0.5f};
  lists[2] = {1.0f};
  return {0x90, TabularTideListsRecord(0, levels, lists)};
}

StationRecord CardCurrentStation() { return {0x00, HarmonicCurrentRecord(0, 5.0f, 185.0f, 0.0f, {{2.0f, 0.0f}})}; }

std::vector<uint8_t> TabularCurrentRecord(int16_t value, const TabularCurrentRow rows[13]) {
  Bytes b;
  b.u16(0);
  b.u16((uint16_t)value);
  b.u32(0);
  for (int k = 0; k < 13; k++) {
    // Written field by field because the struct has padding in memory; a row takes 13 bytes, and 8
    // + 13 * 13 makes 177.
    b.u8(rows[k].a);
    b.u16(rows[k].b);
    vReal(b, rows[k].c);
    b.u16(rows[k].d);
    vReal(b, rows[k].e);
  }
  return b.b;
}

const char* ServiceText(int type, uint16_t code, bool french) {
  const int n = type == 0 ? SERVICE_GROUPS : SERVICE_ITEMS;
  // Codes outside the catalogue give an empty text, which also keeps the index below inside the
  // token array.
  if (code < 1 || code > n) return "";
  const Token& k = kTokens[TokenOf(type, code) - 1];
  return french ? k.fr : k.en;
}

// Works in passes, because tables point at each other. Sort orders and record offsets come first,
// then the bodies that use them, then the tables' places in the file, and last the two tables that
// hold such places.
std::vector<uint8_t> PortServicesFile(const std::vector<Site>& sites, const PortServicesOptions& options) {
  const uint32_t n = (uint32_t)sites.size();
  std::vector<uint32_t> byX(n), byName(n);
  for (uint32_t i = 0; i < n; i++) byX[i] = byName[i] = i;
  // Sorts indices so that the sites stay in the caller's order, and is stable so that sites with
  // equal x keep that order.
  std::stable_sort(byX.begin(), byX.end(), [&](uint32_t a, uint32_t b) { return sites[a].x < sites[b].x; });
  std::stable_sort(byName.begin(), byName.end(),
                   [&](uint32_t a, uint32_t b) { return strcasecmp(sites[a].name, sites[b].name) < 0; });
  std::vector<uint32_t> rankX(n), rankName(n);
  for (uint32_t k = 0; k < n; k++) {
    // Turns the orders round, from site to place: with byX = {2, 0, 1}, site 0 has rankX 1. Table
    // 10 needs this to point into tables 8 and 9.
    rankX[byX[k]] = k;
    rankName[byName[k]] = k;
  }
  // The offset of a site's record in table 10 from its 1-based number: site 1 gives 12, site 3
  // gives 36, and 0 stays 0 for none.
  auto header = [](int site) { return site <= 0 ? 0u : 12 + 12 * (uint32_t)(site - 1); };

  // Table 16: the pilot-book files of every site, then the photo files.
  Table t16 = {16, 4, 0, {}};
  std::vector<const char*> files;
  std::vector<std::vector<uint32_t>> bookRecord(n);
  for (uint32_t i = 0; i < n; i++)
    for (const char* f : sites[i].pilotBooks) {
      // Taken before the push, so it is the offset of the record about to be added. A book named
      // by two sites gets two records, while photos share one per file name.
      bookRecord[i].push_back(12 + 4 * (uint32_t)files.size());
      files.push_back(f);
    }
  std::map<std::string, uint32_t> fileIndex;
  for (const Site& s : sites)
    for (const SitePhoto& p : s.photos)
      if (!fileIndex.count(p.file)) {
        files.push_back(p.file);
        // Read after the push, so the index is 1-based.
        fileIndex[p.file] = (uint32_t)files.size();
      }
  t16.records = (uint16_t)files.size();
  {
    uint32_t at = 12 + 4 * (uint32_t)files.size();
    for (const char* f : files) {
      t16.body.u32(at);
      at += (uint32_t)strlen(f) + 1;
    }
    for (const char* f : files) t16.body.text(f, true);
  }

  // Table 15: a record per site with photos, its section of groups (one
  // group per run of one S-57 code), and 4 bytes closing the table.
  Table t15 = {15, 4, 0, {}};
  std::vector<uint32_t> photoRecord(n, 0);
  {
    std::vector<Bytes> sections;
    for (uint32_t i = 0; i < n; i++) {
      if (sites[i].photos.empty()) continue;
      // Uses the count before raising it: the first site with photos gets 12, the second 16.
      photoRecord[i] = 12 + 4 * t15.records++;
      Bytes s;
      const auto& ph = sites[i].photos;
      for (size_t k = 0; k < ph.size();) {
        // Only neighbours are joined, so photos with codes 1, 1, 2, 1 make three groups.
        size_t e = k;
        while (e < ph.size() && ph[e].s57 == ph[k].s57) e++;
        s.u32((uint32_t)(e - k));
        s.u16(ph[k].s57);
        for (size_t j = k; j < e; j++) {
          s.u16(fileIndex[ph[j].file]);
          s.u32(ph[j].uniqueId);
        }
        k = e;
      }
      sections.push_back(s);
    }
    uint32_t at = 12 + 4 * t15.records;
    for (const Bytes& s : sections) {
      t15.body.u32(at);
      at += s.size();
    }
    for (const Bytes& s : sections) t15.body.add(s);
    t15.body.u32(0);
  }

  // Table 256: a (first, end) record per port with values, then the value
  // sections.
  Table t256 = {256, 8, 0, {}};
  std::vector<uint32_t> valueRecord(n, 0);
  {
    std::vector<Bytes> sections;
    for (uint32_t i = 0; i < n; i++) {
      if (!sites[i].values) continue;
      valueRecord[i] = 12 + 8 * t256.records++;
      Bytes s;
      Values(s, *sites[i].values);
      sections.push_back(s);
    }
    uint32_t at = 12 + 8 * t256.records;
    for (const Bytes& s : sections) {
      t256.body.u32(at);
      // The end is one past the section, the same offset as the next section's start.
      t256.body.u32(at + s.size());
      at += s.size();
    }
    for (const Bytes& s : sections) t256.body.add(s);
  }

  // Tables 13 and 14: the stations' records, then their blocks.
  StationTable stations[2] = {{{13, 6, 0, {}}, std::vector<uint32_t>(n, 0)}, {{14, 6, 0, {}}, std::vector<uint32_t>(n, 0)}};
  // Record offsets of both tables are fixed before any block is written, because a reference may
  // name a later station or one in the other table.
  for (int k = 0; k < 2; k++) {
    StationTable& st = stations[k];
    std::vector<uint32_t> owners;
    for (uint32_t i = 0; i < n; i++)
      if (k == 0 ? sites[i].tide.has_value() : sites[i].current.has_value()) owners.push_back(i);
    st.t.records = (uint16_t)owners.size();
    for (size_t r = 0; r < owners.size(); r++) st.recordOf[owners[r]] = 12 + 6 * (uint32_t)r;
  }
  for (int k = 0; k < 2; k++) {
    StationTable& st = stations[k];
    Bytes records, blocks;
    uint32_t at = 12 + 6 * st.t.records;
    for (uint32_t i = 0; i < n; i++) {
      const std::optional<StationRecord>& rec = k == 0 ? sites[i].tide : sites[i].current;
      if (!rec) continue;
      // The result indexes stations below, so a table given by the caller must be 13 or 14.
      const int refTable = rec->referenceTable != 0 ? rec->referenceTable : 13 + k;
      uint32_t refOffset = 0;
      if (rec->referenceSite < 0)
        refOffset = 0x00FFFF00u;
      else if (rec->referenceSite > 0 && (uint32_t)rec->referenceSite <= n)
        refOffset = stations[refTable - 13].recordOf[(uint32_t)rec->referenceSite - 1];
      records.u16(rec->format);
      records.u32(at);
      blocks.u16((uint32_t)refTable);
      blocks.u32(refOffset);
      blocks.u16((uint32_t)rec->bytes.size());
      blocks.b.insert(blocks.b.end(), rec->bytes.begin(), rec->bytes.end());
      // A block has 8 bytes before its data. With two stations the first starts at 24, and if it
      // holds 68 bytes the second starts at 100.
      at = 12 + 6 * st.t.records + blocks.size();
    }
    st.t.body.add(records);
    st.t.body.add(blocks);
  }
  Table& t13 = stations[0].t;
  Table& t14 = stations[1].t;

  // Table 10: headers, then each site's data: flags, icon offsets, its
  // service entries.
  Table t10 = {10, 12, (uint16_t)n, {}};
  {
    std::vector<Bytes> data(n);
    for (uint32_t i = 0; i < n; i++) {
      const Site& s = sites[i];
      Bytes& d = data[i];
      // The exponent takes the low five bits and the code the bits above: code 17 with exponent 6
      // gives 550.
      d.u16(s.qualifierCode << 5 | (s.rangeExponent & 0x1F));
      d.u16((uint16_t)s.iconDx);
      d.u16((uint16_t)s.iconDy);
      std::vector<std::pair<uint16_t, uint32_t>> entries;
      for (uint16_t item : s.services) entries.push_back({item, 0});
      // Each book has its own entry, so the same item can occur several times in a site's list.
      for (uint32_t r : bookRecord[i]) entries.push_back({ITEM_PILOT_BOOK, r});
      if (photoRecord[i] != 0) entries.push_back({ITEM_PHOTOS, photoRecord[i]});
      if (valueRecord[i] != 0) entries.push_back({ITEM_PORT_DETAILS, valueRecord[i]});
      if (stations[0].recordOf[i] != 0) entries.push_back({ITEM_TIDES, stations[0].recordOf[i]});
      if (stations[1].recordOf[i] != 0) entries.push_back({ITEM_CURRENTS, stations[1].recordOf[i]});
      // The excess goes into the count alone; the entries written below stay the true ones.
      d.u16((uint32_t)entries.size() + (i + 1 == n ? options.listPastEnd : 0));
      for (const auto& [item, offset] : entries) {
        d.u16(item);
        d.u32(offset);
      }
    }
    uint32_t at = 12 + 12 * n;
    for (uint32_t i = 0; i < n; i++) {
      t10.body.u32(at);
      // The rank works as a record number because tables 8 and 9 also have 12-byte records.
      t10.body.u32(12 + 12 * rankX[i]);
      t10.body.u32(12 + 12 * rankName[i]);
      at += data[i].size();
    }
    for (const Bytes& d : data) t10.body.add(d);
  }
  Table t8 = {8, 12, (uint16_t)n, {}};
  // Records go out by rising x, and each points back to its site's record in table 10.
  for (uint32_t i : byX) {
    t8.body.s32(sites[i].x);
    t8.body.s32(sites[i].y);
    t8.body.u32(header((int)i + 1));
  }
  Table t9 = {9, 12, (uint16_t)n, {}};
  {
    uint32_t at = 12 + 12 * n;
    for (uint32_t i : byName) {
      t9.body.u32(at);
      // A site without a main site gets 0 here.
      t9.body.u32(header(sites[i].mainSite));
      t9.body.u32(header((int)i + 1));
      at += (uint32_t)strlen(sites[i].name) + 1;
    }
    for (uint32_t i : byName) t9.body.text(sites[i].name, true);
  }
  Table t11 = {11, 4, (uint16_t)(sizeof kItemMap / sizeof kItemMap[0]), {}};
  for (const auto& [id, item] : kItemMap) {
    t11.body.u16(id);
    t11.body.u16(item);
  }
  // Common data: key 0, the constituent set (first year, epochs,
  // constituents).
  Table t12 = {12, 8, 1, {}};
  t12.body.u16(0);
  t12.body.u16(12);
  t12.body.u32(12 + 8);
  t12.body.u32(2000);
  t12.body.u32(51);
  t12.body.u32(133);

  // The tables whose records point at other tables (languages, graphics
  // modes) are laid out once all sizes are known.
  const Table tokensEn = TokenTable(false), tokensFr = TokenTable(true), icons = IconData();
  std::vector<Table> tables;
  // Tables 2 and 4 hold places in the file, so they enter with an empty body to keep their
  // position in the directory.
  tables.push_back({2, 8, 2, {}});  // filled below
  tables.push_back(tokensEn);
  tables.push_back(tokensFr);
  tables.push_back({4, 6, 1, {}});  // filled below
  tables.push_back(icons);
  tables.push_back(ServiceRecords(6, SERVICE_GROUPS, kGroupParent, 0, options.untextedGroup));
  tables.push_back(ServiceRecords(7, SERVICE_ITEMS, kItemParent, 1, 0));
  for (Table* t : {&t8, &t9, &t10, &t11, &t12, &t13, &t14, &t15, &t16})
    tables.push_back(*t);
  tables.push_back(FieldDescriptors());
  tables.push_back(t256);
  // Done before any place is computed, so the directory and the offsets cover just the tables that
  // remain.
  tables.erase(std::remove_if(tables.begin(), tables.end(),
                              [&](const Table& t) {
                                return std::find(options.omitTables.begin(), options.omitTables.end(), t.id) !=
                                       options.omitTables.end();
                              }),
               tables.end());
  // Language names: "English" and "Francais" (the last one, on request,
  // without its NUL at the table's end).
  const uint32_t langBody =
      2 * 8 + (uint32_t)strlen("English") + 1 + (uint32_t)strlen("Francais") + (options.languageNameUnended ? 0 : 1);
  const uint32_t dirSize = 12 + 4 * (uint32_t)tables.size();
  const uint32_t base0 = options.headerBytes;
  std::vector<uint32_t> at(tables.size());
  {
    // With all 18 tables the directory takes 12 + 72 = 84 bytes, so without a file header the
    // first table lies at 84.
    uint32_t a = base0 + dirSize;
    for (size_t k = 0; k < tables.size(); k++) {
      at[k] = a;
      // The bodies of tables 2 and 4 are still empty here, so their lengths are stated in advance.
      const uint32_t body = tables[k].id == 2 ? langBody : tables[k].id == 4 ? 6 : tables[k].body.size();
      a += 12 + body;
    }
  }
  for (size_t k = 0; k < tables.size(); k++) {
    Table& t = tables[k];
    if (t.id == 2) {
      uint32_t en = 0, fr = 0;
      // Both token tables have id 3, and the English one was pushed first. A place is never 0
      // since the directory comes before the tables, so a non-zero en sends the next match to fr.
      for (size_t j = 0; j < tables.size(); j++)
        if (tables[j].id == 3) (en == 0 ? en : fr) = at[j];
      t.body.u16(BP_LANGUAGE_ENGLISH);
      t.body.u32(en);
      // Names follow the two 8-byte records: "English" at 28 with its NUL, "Francais" at 36.
      t.body.u16(12 + 16);
      t.body.u16(BP_LANGUAGE_FRENCH);
      t.body.u32(fr);
      t.body.u16(12 + 16 + 8);
      t.body.text("English", true);
      t.body.text("Francais", !options.languageNameUnended);
    } else if (t.id == 4) {
      t.body.u16(0);
      for (size_t j = 0; j < tables.size(); j++)
        if (tables[j].id == 5) t.body.u32(at[j]);
    }
  }
  Bytes db;
  // Eight bytes are written before the padding, while the tables' places count from headerBytes,
  // so a header needs at least 8.
  if (options.headerBytes > 0) {
    db.u16(options.headerBytes);
    db.u16(0);
    db.u32(MAGIC_VECTOR);
    while (db.size() < options.headerBytes) db.u8(0);
  }
  // The directory has the shape of a table itself, with id 1 and 4-byte records.
  db.u32(dirSize);
  db.u16(1);
  db.u16(0);
  db.u16(4);
  // An override changes this field alone; the directory's length and its entries still follow the
  // real number of tables.
  db.u16(options.directoryCount >= 0 ? (uint32_t)options.directoryCount : (uint32_t)tables.size());
  for (size_t k = 0; k < tables.size(); k++) db.u32(at[k]);
  // The order must match the places computed above, since nothing is sought or padded between
  // tables.
  for (const Table& t : tables) {
    const std::vector<uint8_t> bytes = t.Serialise();
    db.b.insert(db.b.end(), bytes.begin(), bytes.end());
  }
  return db.b;
}

}  // namespace chartgen
