// The symbol of one navaid member (buoy, beacon, topmark, daymark, fog
// signal, light float or vessel, radar and radio aid) from its class and
// gathered attributes, in international or US presentation.
//
// The buoy icons form groups, one per shape, with their variants at fixed
// offsets from the group's base (small table, slot 60); the large table
// (slot 53) holds the same picture 4 places further on. Beacons have one
// index in both tables. A rule that finds no symbol gives icon 255.
#include <initializer_list>

#include "chartkit/pl_navaid.h"
#include "chartkit/pl_point.h"
#include "chartkit/plt_install.h"

namespace {

// Variant offsets within a buoy or beacon group.
constexpr SINT V_PLAIN = 0;
// Beacons use these offsets as the icon index itself, so a red beacon is icon 1; buoys add them to
// a group base, so a small red can is 33 + 1 = 34.
constexpr SINT V_RED = 1;
constexpr SINT V_GREEN = 2;
constexpr SINT V_YELLOW = 3;
constexpr SINT V_BLACK = 4;
constexpr SINT V_BROWN = 5;
constexpr SINT V_GREY = 6;
constexpr SINT V_RGR = 7;
constexpr SINT V_GRG = 8;
constexpr SINT V_NORTH = 9;
constexpr SINT V_SOUTH = 10;
constexpr SINT V_EAST = 11;
constexpr SINT V_WEST = 12;
constexpr SINT V_ISOLATED = 13;
constexpr SINT V_SAFE = 14;
constexpr SINT V_RG = 15;
constexpr SINT V_GR = 16;
// Test for this before adding it to a base: 33 - 1 = 32 would be the last icon of the group
// before, not a missing symbol.
constexpr SINT V_NONE = -1;

// Group bases (small index); the large icon is 4 further on.
constexpr SINT B_BARREL = 20;
// The B_INST_ bases of barrel, can and super-buoy have no plain picture of their own. Their index
// 0 is the last variant of the group before (20 + V_GREY = 26, 33 + V_GR = 49, 124 + V_GREY =
// 130), so only offsets from V_RED on may be added to them.
constexpr SINT B_INST_BARREL = 26;
constexpr SINT B_CAN = 33;
constexpr SINT B_INST_CAN = 49;
constexpr SINT B_CONICAL = 56;
constexpr SINT B_PILLAR = 73;
constexpr SINT B_SPHERICAL = 90;
constexpr SINT B_SPAR = 107;
constexpr SINT B_SUPER = 124;
constexpr SINT B_INST_SUPER = 130;
// Lies inside the super-buoy group: 130 + V_BLACK is also 134, so a black installation buoy and
// one without a matching rule look the same.
constexpr SINT B_INST_GENERIC = 134;
constexpr SINT LARGE_STEP = 4;

// Colours as the rules read them.
constexpr U32 C_WHITE = 1;
constexpr U32 C_BLACK = 2;
constexpr U32 C_RED = 3;
constexpr U32 C_GREEN = 4;
constexpr U32 C_YELLOW = 6;
constexpr U32 C_GREY = 7;
constexpr U32 C_BROWN = 8;
constexpr U32 C_ORANGE = 11;

// A view of a member's colour list in chart order. It points into the NAVAID_DATA and copies
// nothing, so it must not outlive that record.
struct Colours {
  const U32* c;
  SINT n;
  // Exactly these colours.
  bool Is(std::initializer_list<U32> l) const { return (SINT)l.size() == n && Begins(l); }
  // At least these colours first.
  bool Begins(std::initializer_list<U32> l) const {
    // Checked before the loop so that c is not read past its n values; an empty list therefore
    // matches no rule that names a colour.
    if ((SINT)l.size() > n) return false;
    SINT i = 0;
    for (U32 v : l)
      if (c[i++] != v) return false;
    return true;
  }
};

// Clamps the count to 0 to 15, the size of the colour array, so the rules below can index by n
// without checks of their own.
Colours ColoursOf(const NAVAID_DATA* d) {
  const SINT n = d->iNoInList < 0 ? 0 : d->iNoInList > PL_LIST_VALUES ? PL_LIST_VALUES : d->iNoInList;
  return {d->ulColour, n};
}

// The order of the colours decides: black, yellow is north and yellow, black is south. A fourth
// colour or a repeated pair gives V_NONE, as the whole list has to match.
SINT nCardinalByColours(const Colours& c) {
  if (c.Is({C_BLACK, C_YELLOW})) return V_NORTH;
  if (c.Is({C_YELLOW, C_BLACK})) return V_SOUTH;
  if (c.Is({C_BLACK, C_YELLOW, C_BLACK})) return V_EAST;
  if (c.Is({C_YELLOW, C_BLACK, C_YELLOW})) return V_WEST;
  return V_NONE;
}

// The cardinal variant CATCAM names when the colours agree: exactly, or
// only in how they begin.
SINT nCardinalByCatcam(U32 catcam, const Colours& c, bool bExact) {
  // The looser match accepts further colours after the pattern: with CATCAM 1, black, yellow,
  // black still counts as north, while the exact match rejects it. An unset CATCAM (255) fits none
  // of the four cases.
  auto match = [&](std::initializer_list<U32> l) { return bExact ? c.Is(l) : c.Begins(l); };
  if (catcam == 1 && match({C_BLACK, C_YELLOW})) return V_NORTH;
  if (catcam == 2 && match({C_BLACK, C_YELLOW, C_BLACK})) return V_EAST;
  if (catcam == 3 && match({C_YELLOW, C_BLACK})) return V_SOUTH;
  if (catcam == 4 && match({C_YELLOW, C_BLACK, C_YELLOW})) return V_WEST;
  return V_NONE;
}

// Both orders of a two-colour list have their own variant, so the list must not be sorted or
// stripped of repeats: red, green, red is V_RGR, not V_RG.
SINT nLateral(const Colours& c) {
  if (c.Is({C_RED})) return V_RED;
  if (c.Is({C_GREEN})) return V_GREEN;
  if (c.Is({C_RED, C_GREEN})) return V_RG;
  if (c.Is({C_GREEN, C_RED})) return V_GR;
  if (c.Is({C_RED, C_GREEN, C_RED})) return V_RGR;
  if (c.Is({C_GREEN, C_RED, C_GREEN})) return V_GRG;
  return V_NONE;
}

// White has no variant here and gives V_NONE, just like an empty list or one of several colours;
// callers that treat these differently look at c.n as well.
SINT nSingle(const Colours& c) {
  if (c.n != 1) return V_NONE;
  switch (c.c[0]) {
    case C_BLACK: return V_BLACK;
    case C_RED: return V_RED;
    case C_GREEN: return V_GREEN;
    case C_YELLOW: return V_YELLOW;
    case C_GREY: return V_GREY;
    case C_BROWN:
    case C_ORANGE: return V_BROWN;
    default: return V_NONE;
  }
}

// The group of a buoy shape (8 is drawn as a spar), or -1.
SINT nShapeBase(U32 shape) {
  switch (shape) {
    case 1: return B_CONICAL;
    case 2: return B_CAN;
    case 3: return B_SPHERICAL;
    case 4: return B_PILLAR;
    case 5:
    case 8: return B_SPAR;
    case 6: return B_BARREL;
    case 7: return B_SUPER;
    default: return -1;
  }
}

// Shapes 6, 7 and 8 without colours: the barrel, super-buoy or spar.
SINT nPlainOfOddShape(U32 shape, const Colours& c) {
  // With colours present the answer is -1 even for these shapes, and the caller falls back to its
  // class's default picture.
  if (c.n != 0 || shape < 6 || shape > 8) return -1;
  return nShapeBase(shape);
}

// A small-index buoy choice: the icon in the size's table.
struct Pick {
  U32 slot, icon;
};

// Takes the small-table index, whatever the size: a red pillar is 73 + 1 = 74 in slot 60 and 78 in
// slot 53. A negative index becomes 255 and is not shifted.
Pick Buoy(SINT small, bool bLarge) {
  if (small < 0) return {bLarge ? (U32)PLT_SLOT_NAVAIDS : (U32)PLT_SLOT_SM_NAVAIDS, 255};
  return {bLarge ? (U32)PLT_SLOT_NAVAIDS : (U32)PLT_SLOT_SM_NAVAIDS, (U32)(small + (bLarge ? LARGE_STEP : 0))};
}
// The index is used unshifted in either table, so it suits beacons and icons whose large index the
// caller has already chosen.
Pick Beacon(SINT icon, bool bLarge) {
  return {bLarge ? (U32)PLT_SLOT_NAVAIDS : (U32)PLT_SLOT_SM_NAVAIDS, icon < 0 ? 255u : (U32)icon};
}
// For pictures whose two indexes do not follow the buoys' step of 4, such as the topmarks (163
// large, 140 small). Passing them through Buoy would shift the large one again.
Pick LargeSmall(U32 large, U32 small, bool bLarge) { return Beacon((SINT)(bLarge ? large : small), bLarge); }
// For pictures taken from the large table at every view range.
constexpr Pick Fixed53(U32 icon) { return {(U32)PLT_SLOT_NAVAIDS, icon}; }
constexpr Pick PointIcon(U32 icon) { return {(U32)PLT_SLOT_POINT, icon}; }

// The beacon shape icons used when a beacon has no colours: stake, tower,
// lattice, cairn; -1 for other shapes.
SINT nBeaconShape(U32 shape, bool bLarge) {
  switch (shape) {
    case 1: return 18;
    // The tower cannot keep index 19 in the large table: 19 to 22 there are the pictures
    // UsLateralBeacon picks by buoyage system.
    case 3: return bLarge ? 23 : 19;
    case 4: return 17;
    case 6: return bLarge ? 152 : 137;
    default: return -1;
  }
}

SINT nWithShape(SINT icon, const NAVAID_DATA* d, const Colours& c, bool bLarge) {
  // Colours win over the shape. Without colours the shape's picture replaces the class's icon, and
  // a shape that has none, or an unset one, leaves that icon in place.
  if (c.n != 0) return icon;
  const SINT s = nBeaconShape(d->ulBcnshp, bLarge);
  return s >= 0 ? s : icon;
}

// Red, green, white, several colours and no colours all end as black, so unlike nSingle this gives
// a drawable icon for any input.
SINT nSingleBeacon(const Colours& c) {
  if (c.n != 1) return V_BLACK;
  switch (c.c[0]) {
    case C_YELLOW: return V_YELLOW;
    case C_GREY: return V_GREY;
    case C_BROWN:
    case C_ORANGE: return V_BROWN;
    default: return V_BLACK;
  }
}

Pick Daymark(const NAVAID_DATA* d) {
  if (d->ulTopshp == 24) return Fixed53(154);
  if (d->ulTopshp == 25) return Fixed53(155);
  return Fixed53(153);
}

// Category 2 shares picture 160 with the radio station class; other or missing categories use the
// point table instead.
Pick RadarStation(const NAVAID_DATA* d) {
  if (d->ulCatras == 1) return Fixed53(151);
  if (d->ulCatras == 2) return Fixed53(160);
  return PointIcon(10);
}

SINT nBoycar(const NAVAID_DATA* d, const Colours& c) {
  const SINT card = nCardinalByColours(c);
  // The fallback is a pillar whatever the charted shape, carrying the cardinal variant if the
  // colours alone prove one: black, yellow gives 73 + 9 = 82.
  const SINT start = B_PILLAR + (card != V_NONE ? card : V_PLAIN);
  const U32 shape = d->ulBoyshp;
  if (shape >= 1 && shape <= 5) {
    // Shapes 1 and 2 need the exact colour pattern, shapes 4 and 5 only its beginning, and shape 3
    // is exact except for west. So a pillar with CATCAM 4 and yellow, black, yellow, black is 73 +
    // 12 = 85.
    const bool bExact = shape <= 2 || (shape == 3 && d->ulCatcam != 4);
    const SINT v = nCardinalByCatcam(d->ulCatcam, c, bExact);
    if (v != V_NONE) return nShapeBase(shape) + v;
    // A coloured buoy whose CATCAM is missing or disagrees with its colours loses its shape here
    // and becomes the pillar.
    return c.n == 0 ? nShapeBase(shape) : start;
  }
  const SINT odd = nPlainOfOddShape(shape, c);
  return odd >= 0 ? odd : start;
}

// Picks from the installation groups when there is one known colour, the ordinary plain shape when
// there are no colours, and the generic picture otherwise. A red can is 49 + 1 = 50, an uncoloured
// one 33, a red and white one 134.
SINT nBoyinb(const NAVAID_DATA* d, const Colours& c) {
  const SINT single = nSingle(c);
  const U32 shape = d->ulBoyshp;
  switch (shape) {
    case 6:
      if (c.n == 0) return B_BARREL;
      return single != V_NONE ? B_INST_BARREL + single : B_INST_GENERIC;
    case 7:
      if (c.n == 0) return B_SUPER;
      return single != V_NONE ? B_INST_SUPER + single : B_INST_GENERIC;
    case 2:
      if (c.n == 0) return B_CAN;
      return single != V_NONE ? B_INST_CAN + single : B_INST_GENERIC;
    default:
      // Shapes without an installation group of their own, and an unset shape, borrow the
      // super-buoy's when they have a single known colour.
      if (single != V_NONE) return B_INST_SUPER + single;
      if (c.n == 0 && (shape == 1 || shape == 3 || shape == 4 || shape == 5 || shape == 8)) return nShapeBase(shape);
      return B_INST_GENERIC;
  }
}

SINT nBoyisd(const NAVAID_DATA* d, const Colours& c) {
  const SINT start = B_PILLAR + V_ISOLATED;
  const U32 shape = d->ulBoyshp;
  // Further colours after the three are accepted. A conical buoy so marked is 56 + 13 = 69.
  const bool bMarked = c.Begins({C_BLACK, C_RED, C_BLACK});
  if (shape == 1 || shape == 2 || shape == 3 || shape == 5) {
    if (bMarked) return nShapeBase(shape) + V_ISOLATED;
    // Other colours on these shapes give the isolated-danger pillar, 73 + 13 = 86, so the class
    // still shows when the colours do not fit.
    return c.n == 0 ? nShapeBase(shape) : start;
  }
  if (shape == 4) return c.n == 0 && !bMarked ? B_PILLAR : start;
  const SINT odd = nPlainOfOddShape(shape, c);
  return odd >= 0 ? odd : start;
}

SINT nBoylat(const NAVAID_DATA* d, const Colours& c) {
  const SINT lat = nLateral(c);
  // Unlike the cardinal, isolated-danger and safe-water rules, the fallback here is the conical
  // group.
  const SINT start = B_CONICAL + (lat != V_NONE ? lat : V_PLAIN);
  const U32 shape = d->ulBoyshp;
  if (shape >= 1 && shape <= 5) {
    // For example, a can in red, green, red is 33 + 7 = 40.
    if (lat != V_NONE) return nShapeBase(shape) + lat;
    return c.n == 0 ? nShapeBase(shape) : start;
  }
  const SINT odd = nPlainOfOddShape(shape, c);
  return odd >= 0 ? odd : start;
}

SINT nBoysaw(const NAVAID_DATA* d, const Colours& c) {
  const SINT start = B_PILLAR + V_SAFE;
  const U32 shape = d->ulBoyshp;
  // Either order counts, and more stripes may follow, so red, white, red, white is marked too.
  const bool bMarked = c.Begins({C_WHITE, C_RED}) || c.Begins({C_RED, C_WHITE});
  if (shape == 1 || shape == 2 || shape == 3 || shape == 5) {
    if (bMarked) return nShapeBase(shape) + V_SAFE;
    return c.n == 0 ? nShapeBase(shape) : start;
  }
  if (shape == 4) return c.n == 0 && !bMarked ? B_PILLAR : start;
  const SINT odd = nPlainOfOddShape(shape, c);
  return odd >= 0 ? odd : start;
}

// A colour the single-colour variants do not have leaves the shape plain.
SINT nBoyspp(const NAVAID_DATA* d, const Colours& c) {
  const SINT single = nSingle(c);
  const U32 shape = d->ulBoyshp;
  if (shape == 1 || shape == 2 || shape == 3 || shape == 4 || shape == 6 || shape == 7) {
    if (c.n == 0) return nShapeBase(shape);
    // A yellow can is 33 + 3 = 36 and a white one the plain 33.
    if (c.n == 1) return nShapeBase(shape) + (single != V_NONE ? single : V_PLAIN);
    // Several colours have no variant in any of these groups, so the charted shape gives way to
    // the plain spar: a yellow and black can is 107.
    return B_SPAR;
  }
  return c.n == 1 && single != V_NONE ? B_SPAR + single : B_SPAR;
}

Pick Topmark(const NAVAID_DATA* d, const Colours& c, bool bLarge) {
  // Only the first colour is looked at; 255 stands for none and equals no colour code, so an
  // uncoloured topmark takes the last return of its case.
  const U32 first = c.n > 0 ? c.c[0] : 255;
  switch (d->ulTopshp) {
    case 1:
      if (first == C_RED) return LargeSmall(176, 153, bLarge);
      if (first == C_GREEN) return LargeSmall(177, 154, bLarge);
      return LargeSmall(163, 140, bLarge);
    case 2: return LargeSmall(164, 141, bLarge);
    case 3: return first == C_RED ? LargeSmall(178, 155, bLarge) : LargeSmall(169, 146, bLarge);
    case 4: return LargeSmall(170, 147, bLarge);
    case 5:
      if (first == C_RED) return LargeSmall(174, 151, bLarge);
      if (first == C_GREEN) return LargeSmall(175, 152, bLarge);
      return LargeSmall(171, 148, bLarge);
    case 6: return LargeSmall(172, 149, bLarge);
    case 7: return LargeSmall(173, 150, bLarge);
    case 10: return LargeSmall(168, 145, bLarge);
    case 11: return LargeSmall(167, 144, bLarge);
    case 13: return LargeSmall(165, 142, bLarge);
    case 14: return LargeSmall(166, 143, bLarge);
    default: return Beacon(-1, bLarge);
  }
}

// Colours play no part here, and fewer shapes have a picture than in Topmark; the rest give icon
// 255.
Pick TopmarkUs(const NAVAID_DATA* d, bool bLarge) {
  switch (d->ulTopshp) {
    case 4: return LargeSmall(170, 147, bLarge);
    case 10: return LargeSmall(168, 145, bLarge);
    case 11: return LargeSmall(167, 144, bLarge);
    case 13: return LargeSmall(165, 142, bLarge);
    case 14: return LargeSmall(166, 143, bLarge);
    default: return Beacon(-1, bLarge);
  }
}

// The classes both presentations draw alike; false for the others.
bool bCommon(SINT cls, const NAVAID_DATA* d, bool bLarge, Pick* p) {
  switch (cls) {
    case S57_DAYMAR: *p = Daymark(d); return true;
    case S57_FOGSIG: *p = Fixed53(156); return true;
    case S57_LITFLT: *p = LargeSmall(157, 138, bLarge); return true;
    case S57_LITVES: *p = LargeSmall(158, 139, bLarge); return true;
    // Returning true with icon 255 means deliberately no picture; returning false would let the
    // caller draw its default point icon.
    case S57_RADLNE: *p = Beacon(-1, bLarge); return true;
    case S57_RADRFL: *p = Fixed53(159); return true;
    case S57_RADSTA: *p = RadarStation(d); return true;
    case S57_RDOSTA: *p = Fixed53(160); return true;
    case S57_RETRFL: *p = Fixed53(162); return true;
    case S57_RTPBCN: *p = Fixed53(161); return true;
    default: return false;
  }
}

Pick International(SINT cls, const NAVAID_DATA* d, bool bLarge) {
  const Colours c = ColoursOf(d);
  Pick p;
  // p is uninitialised until bCommon returns true, so it must not be read after a false result.
  if (bCommon(cls, d, bLarge, &p)) return p;
  switch (cls) {
    case S57_BCNCAR: {
      const SINT card = nCardinalByColours(c);
      SINT icon = nWithShape(card != V_NONE ? card : V_BLACK, d, c, bLarge);
      // These shapes have no picture in nBeaconShape, so CATCAM may refine the icon by the first
      // colours. With shape 5, CATCAM 2 and black, yellow, black, yellow, the exact rule finds
      // nothing and gives black (4), then this one gives east (11).
      if (d->ulBcnshp == 5 || d->ulBcnshp == 7) {
        const SINT v = nCardinalByCatcam(d->ulCatcam, c, false);
        if (v != V_NONE) icon = v;
      }
      return Beacon(icon, bLarge);
    }
    // The colours are not compared with the class's pattern: any coloured beacon of this class
    // gets the mark, and only an uncoloured one can take a shape picture.
    case S57_BCNISD: return Beacon(nWithShape(V_ISOLATED, d, c, bLarge), bLarge);
    case S57_BCNLAT: {
      const SINT lat = nLateral(c);
      return Beacon(nWithShape(lat != V_NONE ? lat : V_BLACK, d, c, bLarge), bLarge);
    }
    case S57_BCNSAW: return Beacon(nWithShape(V_SAFE, d, c, bLarge), bLarge);
    case S57_BCNSPP: return Beacon(nWithShape(nSingleBeacon(c), d, c, bLarge), bLarge);
    case S57_BOYCAR: return Buoy(nBoycar(d, c), bLarge);
    case S57_BOYINB: return Buoy(nBoyinb(d, c), bLarge);
    case S57_BOYISD: return Buoy(nBoyisd(d, c), bLarge);
    case S57_BOYLAT: return Buoy(nBoylat(d, c), bLarge);
    case S57_BOYSAW: return Buoy(nBoysaw(d, c), bLarge);
    case S57_BOYSPP: return Buoy(nBoyspp(d, c), bLarge);
    case S57_TOPMAR: return Topmark(d, c, bLarge);
    default: return PointIcon(17);
  }
}

// Sorts the beacon by its first colour, provided the whole list is one of the six lateral
// patterns, then by buoyage system. The two flags cannot both be true.
Pick UsLateralBeacon(const NAVAID_DATA* d, const Colours& c, bool bLarge) {
  const bool bRed = c.Is({C_RED}) || c.Is({C_RED, C_GREEN}) || c.Is({C_RED, C_GREEN, C_RED});
  const bool bGreen = c.Is({C_GREEN}) || c.Is({C_GREEN, C_RED}) || c.Is({C_GREEN, C_RED, C_GREEN});
  const bool bSystem = d->ulMarsys == 1 || d->ulMarsys == 2;
  SINT icon;
  if (bRed || bGreen) {
    if (d->ulMarsys == 1) return Fixed53(bRed ? 19 : 22);
    // The picture numbers are not in step between the systems: red is 19 in system 1 and 21 in
    // system 2, green 22 and 20.
    if (d->ulMarsys == 2) return Fixed53(bRed ? 21 : 20);
    icon = bRed ? V_RED : V_GREEN;
  } else if (c.n == 0 || c.n > 3) {
    icon = V_BLACK;
  } else {
    // One to three colours that form no lateral pattern give icon 255, whereas none, or more than
    // three, gave the black beacon above.
    icon = -1;
  }
  // Only lists without a lateral pattern reach this with system 1 or 2; they stay in the large
  // table at every view range.
  if (bSystem) return {(U32)PLT_SLOT_NAVAIDS, icon < 0 ? 255u : (U32)icon};
  return Beacon(icon, bLarge);
}

Pick UnitedStates(SINT cls, const NAVAID_DATA* d, bool bLarge) {
  const Colours c = ColoursOf(d);
  Pick p;
  if (bCommon(cls, d, bLarge, &p)) return p;
  switch (cls) {
    case S57_BCNCAR: return Beacon(V_BLACK, bLarge);
    case S57_BCNISD: return Beacon(c.Begins({C_BLACK, C_RED, C_BLACK}) ? V_ISOLATED : V_BLACK, bLarge);
    case S57_BCNLAT: return UsLateralBeacon(d, c, bLarge);
    case S57_BCNSAW:
      // The conditional binds more loosely than ||, so either colour order selects V_SAFE.
      return Beacon(c.Begins({C_WHITE, C_RED}) || c.Begins({C_RED, C_WHITE}) ? V_SAFE : V_BLACK, bLarge);
    case S57_BCNSPP: return Beacon(nSingleBeacon(c), bLarge);
    // The same indexes as the black pillar of the international rules: 73 + 4 = 77 small and 81
    // large, whatever the colours.
    case S57_BOYCAR: return LargeSmall(81, 77, bLarge);
    case S57_BOYINB: return Fixed53(c.Is({C_RED}) ? 142 : c.Is({C_GREEN}) ? 143 : 141);
    case S57_BOYISD: return Fixed53(147);
    case S57_BOYLAT: {
      // Stays 141 unless the whole list matches one of the patterns below, so red, white is drawn
      // like an uncoloured buoy.
      U32 icon = 141;
      if (c.Is({C_RED})) icon = 142;
      else if (c.Is({C_GREEN})) icon = 143;
      else if (c.Is({C_RED, C_GREEN})) icon = 149;
      else if (c.Is({C_GREEN, C_RED})) icon = 150;
      else if (c.Is({C_RED, C_GREEN, C_RED})) icon = 145;
      else if (c.Is({C_GREEN, C_RED, C_GREEN})) icon = 146;
      return Fixed53(icon);
    }
    case S57_BOYSAW: return Fixed53(148);
    // Yellow must stand alone, but red, green may be followed by more: red, green, red is 149 here
    // and 145 for a lateral buoy.
    case S57_BOYSPP: return Fixed53(c.Is({C_YELLOW}) ? 144 : c.Begins({C_RED, C_GREEN}) ? 149 : 141);
    case S57_TOPMAR: return TopmarkUs(d, bLarge);
    default: return PointIcon(17);
  }
}

}  // namespace

void pl_IconAnchor(U32 u32Slot, U32 u32Icon, SINT* pAnchor) {
  const S32(*pivot)[2] = nullptr;
  U32 rows = 0;
  switch (u32Slot) {
    // The row counts here bound the lookup below. The highest icons the rules above choose are 178
    // large and 155 small, the last rows of these two tables, so a new picture needs its pivot row
    // and a higher count, or its anchor falls back to (0, 0).
    case PLT_SLOT_NAVAIDS: pivot = Pivot_Table_Navaids, rows = 179; break;
    case PLT_SLOT_SM_NAVAIDS: pivot = Pivot_Table_SMNavaids, rows = 156; break;
    case PLT_SLOT_LIGHTS: pivot = Pivot_Table_Lights, rows = 14; break;
    case PLT_SLOT_SMALL_LIGHTS: pivot = Pivot_Table_Small_Lights, rows = 25; break;
    // The point slot's pivots are those of the table the point drawer
    // chose (drawing or object information).
    case PLT_SLOT_POINT: pivot = pl_CurrentPointPivotTable(), rows = PLT_POINT_ICONS; break;
    case PLT_SLOT_WRO: pivot = Pivot_Table_WRO, rows = 13; break;
    case PLT_SLOT_SMALL_WRO: pivot = Pivot_Table_SmallWRO, rows = 12; break;
    case PLT_SLOT_TRACK_ROUTE: pivot = Pivot_Table_TrackRoute, rows = 26; break;
    case PLT_SLOT_PANORAMIC: pivot = Pivot_Table_Panoromic, rows = 16; break;
    case PLT_SLOT_PSGII: pivot = Pivot_Table_PSGII, rows = 29; break;
    default: break;
  }
  // Catches unknown slots as well as icon 255, which lies beyond both navaid tables.
  if (pivot == nullptr || u32Icon >= rows) {
    pAnchor[0] = pAnchor[1] = 0;
    return;
  }
  pAnchor[0] = pivot[u32Icon][0];
  pAnchor[1] = pivot[u32Icon][1];
}

U32 pl_ProcessNavaidBitmaps(MAPCONTEXT2* pMap, SINT nClass, const NAVAID_DATA* pNavaid, SINT* pAnchor,
                            PL_PRESENTATION ePresentation) {
  // Set first so that the early returns below leave a defined anchor.
  pAnchor[0] = pAnchor[1] = 0;
  double range = 0;
  if (ePresentation != PL_TOGGLE_INT && ePresentation != PL_TOGGLE_US) return PL_NO_SYMBOL;
  if (ctk2r_GetViewRange(pMap, &range) != ERR_SUCCESS) return PL_NO_SYMBOL;
  // A range of exactly 0.5 still takes the large icons, the same limit as for the lights.
  const bool bLarge = range <= 0.5;
  const Pick p = ePresentation == PL_TOGGLE_INT ? International(nClass, pNavaid, bLarge)
                                                : UnitedStates(nClass, pNavaid, bLarge);
  pl_IconAnchor(p.slot, p.icon, pAnchor);
  // A rule without a picture returns icon 255 with its real slot, 53 or 60. That is not
  // PL_NO_SYMBOL, which has 255 for the slot too, so a caller comparing with that constant alone
  // does not catch it.
  return pl_u32PackSymbol(p.slot, p.icon);
}
