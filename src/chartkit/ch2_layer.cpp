// Layer and feature walks. Every count and length inside a record is
// checked against the record's end before it is used; a layer or feature
// chain ends at a link, at a record past the file's end, or after as many
// records as the file could hold.
#include "chartkit/ch2_layer.h"

#include <math.h>

#include <algorithm>

#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"

namespace {

// Each range is one layer id with its four types, since the id is the code without its low two
// bits: 36 to 39 share id 36. Layers of these codes carry a depth unit in their record type, which
// ch2_GetLayer decodes.
bool bDepthLike(U8 code) {
  return (code >= 36 && code <= 39) || (code >= 112 && code <= 115) || (code >= 140 && code <= 143) ||
         (code >= 180 && code <= 183);
}

// A size other than 1 or 2 reads a four-byte length. The caller checks beforehand that the length
// field itself fits.
U32 u32ReadLength(CHARTCONTEXT2* c, U8 size) {
  switch (size) {
    case 1: return (U32)ch2_ReadByte(c);
    case 2: return (U32)ch2_ReadWord(c);
    default: return ch2_ReadLong(c);
  }
}

// Box16 corner to view pixels by the chart view's scaling.
SINT nBoxToView(U32 value, U32 origin, SINT s) {
  // The difference is taken in signed 64 bits because a corner may lie before the origin: value
  // 100, origin 300 and s 2 give -200 >> 2 = -50, where unsigned arithmetic would wrap to a huge
  // number.
  const S64 d = (S64)value - (S64)origin;
  // A zoom beyond the chart's levels can give any scaling: the shift stays
  // inside what 64 bits hold.
  s = std::clamp<SINT>(s, -31, 62);
  // A negative s magnifies. It multiplies instead of shifting left so that a negative distance
  // scales properly: d -5 with s -3 gives -40. With s held at -31 or above, a 32-bit distance
  // still fits the 64-bit product.
  return (SINT)(s >= 0 ? d >> s : d * ((S64)1 << -s));
}

// Gives 2 for a box wholly in the view, 0 for one wholly off one side, and 1 for one that overlaps
// in part. A box spanning the view from left to right has corner codes 8 and 4, which share no
// bit, so it gives 1.
SINT nBoxFilterPixels(const MAPCONTEXT2* m, SINT l, SINT b, SINT r, SINT t) {
  const SINT W = m->sVideoSize.iWidth - 1, H = m->sVideoSize.iHeight - 1;
  const SINT k0 = ch2_CheckPointAgainstRect(l, b, 0, 0, W, H), k1 = ch2_CheckPointAgainstRect(r, t, 0, 0, W, H);
  if ((k0 | k1) == 0) return 2;
  return (k0 & k1) ? 0 : 1;
}

SINT nBoxFilterMetres(const MAPCONTEXT2* m, SLONG l, SLONG b, SLONG r, SLONG t) {
  const MAPVIEW2& v = m->sMapView;
  const SINT k0 = ch2_CheckPointAgainstRect(l, b, v.sLeftBottomInMM.x, v.sLeftBottomInMM.y, v.sRightTopInMM.x,
                                            v.sRightTopInMM.y);
  const SINT k1 = ch2_CheckPointAgainstRect(r, t, v.sLeftBottomInMM.x, v.sLeftBottomInMM.y, v.sRightTopInMM.x,
                                            v.sRightTopInMM.y);
  if ((k0 | k1) == 0) return 2;
  // A right edge smaller than the left means the box wraps round the 180th meridian, so two
  // corners on the same side don't prove it is outside. With a view of 0 to 100, a box from 900
  // round to 200 has code 4 at both corners and still covers the view.
  if (k0 & k1) return r < l ? 1 : 0;
  return 1;
}

// Both ends of the range count as visible. The range must already be in f, so callers decode the
// zoom byte first; without the zoom flag the range is ignored.
bool bZoomOk(const MAPCONTEXT2* m, const FEATUREINFO2& f, SINT nFlags) {
  if (!(nFlags & CH2_FILTER_ZOOM)) return true;
  const SINT z = m->sChartView.iZoomLevel;
  return f.cMinZoomLevel <= z && z <= f.cMaxZoomLevel;
}

// The view pixel of a point; with the view filter, 0 when it lies outside.
SINT nPointFilter(const MAPCONTEXT2* m, FEATUREINFO2& f, SINT nFlags) {
  if (nFlags & CH2_FILTER_VIEW) {
    const MAPVIEW2& v = m->sMapView;
    if (ch2_CheckPointAgainstRect(f.lLongitudeCoordinates, f.lLatitudeCoordinates, v.sLeftBottomInMM.x,
                                  v.sLeftBottomInMM.y, v.sRightTopInMM.x, v.sRightTopInMM.y) != 0)
      return 0;
  }
  // The pixel position is written only for an accepted point; after a rejection the fields still
  // hold the values of an earlier one.
  POINT mm = {f.lLongitudeCoordinates, f.lLatitudeCoordinates}, abs = {0, 0}, rel = {0, 0};
  ch2_MeterToPixel(m, &mm, &abs);
  ch2_RelativePixels(m, &abs, &rel);
  f.lxViewCoordinates = rel.x;
  f.lyViewCoordinates = rel.y;
  return 2;
}

// Reads the attribute length and notes where the attributes start; FALSE
// when they would run past the record.
bool bReadAttributes(CHARTCONTEXT2* c, FEATURECONTEXT2* f) {
  if (!ch2_bFits(c->ChartId, c->Address, f->ucLengthSize)) return false;
  const U32 n = u32ReadLength(c, f->ucLengthSize);
  // The sum is taken in 64 bits so that an address near the top of the 32-bit range can't wrap
  // round and pass. Lengths above 0xFFFF are refused because the field that keeps them has 16
  // bits.
  if ((U64)c->Address + n > f->ulEndOfFeatureRecord || n > 0xFFFF) return false;
  f->usLengthOfAttributeData = (U16)n;
  f->ulAddressOfStartOfAttributes = c->Address;
  f->ulAddressOfNextAttribute = c->Address;
  // Position -1 together with the rewound next address marks that no attribute of this feature has
  // been read yet. The attribute bytes are stepped over here, not decoded, leaving the read
  // position on whatever follows them.
  f->slCurrentAttributePosition = -1;
  c->Address += n;
  return true;
}

// Tests without reading or moving. ulEndOfFeatureRecord must be set for the current record first;
// n = 0 asks whether reading has already gone past the end.
bool bRoom(const CHARTCONTEXT2* c, const FEATURECONTEXT2* f, U32 n) {
  return (U64)c->Address + n <= f->ulEndOfFeatureRecord;
}

}  // namespace

// Points on an edge count as inside. The bits are made for combining two corners: an OR of 0 means
// both are inside, and a nonzero AND means both lie beyond the same edge, so an ordered box misses
// the rectangle.
SINT ch2_CheckPointAgainstRect(SLONG x, SLONG y, SLONG left, SLONG bottom, SLONG right, SLONG top) {
  return (y > top ? 1 : 0) | (y < bottom ? 2 : 0) | (x > right ? 4 : 0) | (x < left ? 8 : 0);
}

// The low two bits are the type and the rest is the id, which stays unshifted: code 38 is type 2
// of id 36.
SINT ch2_GetLayerTypeFromLayerCode(SINT nLayerCode) { return nLayerCode & 3; }

SINT ch2_GetLayerIDFromLayerCode(SINT nLayerCode) { return nLayerCode & 0xFC; }

double ch2_dDecodeDepth(U16 code) {
  S32 v = code & 0x3FFF;
  // Bit 13 is the sign of the 14-bit value, giving -8192 to 8191. Code 0x3FFF is -1 at scale 0, so
  // -0.1; 0x407B is 123 at scale 1, so 123; 0x8005 is 5 at scale 2, so 50.
  if (v & 0x2000) v -= 0x4000;
  switch (code >> 14) {
    case 0: return v * 0.1;
    case 1: return v;
    case 2: return v * 10.0;
    default: return v * 100.0;
  }
}

// Hands out the next type 18 record as a layer. The place in the chain is kept in pMap, not in
// pLayer, so a map supports one layer walk at a time, and a walk must begin with bFirst set.
ERRORCODE ch2_GetLayer(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, BOOLEAN bFirst) {
  RECORDCONTEXT2& r = pMap->sRecordContext;
  const SINT id = pMap->sMapHeader.iChartDeviceId;
  if (bFirst) {
    pMap->ulAddrOfTheNextMapLayerRec = pMap->sMapHeader.ulAddrOfTheFirstMapLayerRec;
    // Numbers start at 1 and grow by one per call, so layers skipped with a block outside the view
    // aren't counted.
    pMap->usCurrentLayerNumber = 1;
    pLayer->iCurrentDepthLayerNumber = 0;
  } else {
    pMap->usCurrentLayerNumber++;
  }
  const U32 limit = ch2_u32MaxRecords(id);
  for (U32 walked = 0; walked < limit; walked++) {
    SetRecordContext(&r, id, pMap->ulAddrOfTheNextMapLayerRec);
    SetRecordReadingType(&r, 2);
    const SINT t = GetRecordTypeAndLength(&r);
    CHARTCONTEXT2* c = &r.sChartContext;
    if (t == 0) return ERR_CH2_NO_MORE_LAYERS;
    if (t == 19) {
      // A type 19 record needs five 4-byte fields: the four box edges and the skip address. A
      // shorter one is passed over and the layers after it are walked as usual.
      if (r.ulRecordLength < 20) {
        pMap->ulAddrOfTheNextMapLayerRec = r.ulNextRecordAddress;
        continue;
      }
      const SLONG l = (SLONG)ch2_ReadLong(c), b = (SLONG)ch2_ReadLong(c), rt = (SLONG)ch2_ReadLong(c),
                  tp = (SLONG)ch2_ReadLong(c);
      const U32 skip = ch2_ReadLong(c);
      const MAPVIEW2& v = pMap->sMapView;
      const SINT k0 = ch2_CheckPointAgainstRect(l, b, v.sLeftBottomInMM.x, v.sLeftBottomInMM.y, v.sRightTopInMM.x,
                                                v.sRightTopInMM.y);
      const SINT k1 = ch2_CheckPointAgainstRect(rt, tp, v.sLeftBottomInMM.x, v.sLeftBottomInMM.y, v.sRightTopInMM.x,
                                                v.sRightTopInMM.y);
      // When both corners lie beyond the same edge of the view, the walk jumps over the block's
      // layers by the skip address. Otherwise it goes on with the next record, the first one in
      // the block.
      pMap->ulAddrOfTheNextMapLayerRec = (k0 != 0 && k1 != 0 && (k0 & k1)) ? skip : r.ulNextRecordAddress;
      continue;
    }
    MAPLAYER2& L = pLayer->sLayerInformation;
    // Set before the length test below, so that a record too short to read still moves the walk
    // forward.
    pMap->ulAddrOfTheNextMapLayerRec = r.ulNextRecordAddress;
    // The fixed part is 19 bytes: the code (1), the description (2), two addresses (8) and two
    // limits (8).
    if (r.ulRecordLength < 19) continue;
    pLayer->ucUnitOfMeasure = 0;
    L.ucLayerCode = (U8)ch2_ReadByte(c);
    if (bDepthLike(L.ucLayerCode)) {
      const U32 bits = (r.usRecordType >> 8) & 7;
      // Bits 8 to 10 of the record type give the unit: 0 metres, 1 feet, 2 fathoms. Other values,
      // and layers that are not depth-like, leave unit 0.
      pLayer->ucUnitOfMeasure = bits == 0 ? 2 : bits == 1 ? 3 : bits == 2 ? 4 : 0;
    }
    // Counts the layers of code 38 that follow one another; a layer of another code sets the count
    // back to 0.
    pLayer->iCurrentDepthLayerNumber = L.ucLayerCode == 38 ? pLayer->iCurrentDepthLayerNumber + 1 : 0;
    L.usLayerDescription = (U16)ch2_ReadWord(c);
    L.ulAddressOfFirstFeatureRecord = ch2_ReadLong(c);
    L.ulAddressOfSpatialDataRecordOrCategoryOfAnnotation = ch2_ReadLong(c);
    L.slLimitLower = (SLONG)ch2_ReadLong(c);
    L.slLimitUpper = (SLONG)ch2_ReadLong(c);
    // The stored limits are in tenths, so 125 becomes 12.5.
    L.dLimitLower = L.slLimitLower * 0.1;
    L.dLimitUpper = L.slLimitUpper * 0.1;
    // The table is reused from layer to layer, so old masks must go first; a class without an
    // entry in this record then has no attribute bits.
    for (ATTRIBUTESPRESENT2& a : L.sAttributesPresentMask) a = {0, 0};
    // An entry is 9 bytes: a class byte and two 4-byte masks. A shorter remainder is ignored, and
    // if a class comes twice the later entry stands. ch2_GetFeature copies the masks from here by
    // the feature's class.
    while ((U64)c->Address + 9 <= r.ulNextRecordAddress) {
      const U8 type = (U8)ch2_ReadByte(c);
      L.sAttributesPresentMask[type].ulAttributeBitMask1 = ch2_ReadLong(c);
      L.sAttributesPresentMask[type].ulAttributeBitMask2 = ch2_ReadLong(c);
    }
    // This state makes the next ch2_GetFeature call start at the layer's first feature record.
    pLayer->usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
    if (t == 18) return ERR_SUCCESS;
  }
  ch2_vChainLoops(id);
  return ERR_CH2_NO_MORE_LAYERS;
}

// Counts the unbroken run of type 18 records from the first layer record, and gathers up to four
// lower limits of the code 38 layers for the depth list. It also resets the current layer number
// and reuses the map's record context.
ERRORCODE ch2_CountLayers(MAPCONTEXT2* pMap) {
  pMap->usNumberOfLayers = pMap->usCurrentLayerNumber = 0;
  // 0x7FFFFFFE marks a slot with no depth in it.
  for (SLONG& d : pMap->slDepthValuesList) d = 0x7FFFFFFE;
  RECORDCONTEXT2& r = pMap->sRecordContext;
  const SINT id = pMap->sMapHeader.iChartDeviceId;
  SetRecordContext(&r, id, pMap->sMapHeader.ulAddrOfTheFirstMapLayerRec);
  SetRecordReadingType(&r, 2);
  SINT t = GetRecordTypeAndLength(&r);
  if (t == 0) return ERR_CH2_NO_MORE_LAYERS;
  const U32 limit = ch2_u32MaxRecords(id);
  for (U32 walked = 0; t == 18 && walked < limit && pMap->usNumberOfLayers < 0xFFFF; walked++) {
    pMap->usNumberOfLayers++;
    if (r.ulRecordLength >= 19) {
      CHARTCONTEXT2* c = &r.sChartContext;
      const U8 code = (U8)ch2_ReadByte(c);
      // Steps over the description (2 bytes) and the two addresses (8 bytes) to reach the limits.
      c->Address += 10;
      SLONG lower = (SLONG)ch2_ReadLong(c);
      const SLONG upper = (SLONG)ch2_ReadLong(c);
      if (code == 38 && !(lower == 0 && upper == 0)) {
        // The unsigned comparison catches negative limits as well as the marker value 0x7FFFFFFE,
        // and turns both into 0, so that a stored depth can't look like an empty slot.
        if ((U32)lower > 0x7FFFFFFDu) lower = 0;
        const U32 bits = (r.usRecordType >> 8) & 7;
        // Feet and fathoms are converted before the comparison, so that the list holds one unit
        // whatever the layer uses.
        if (bits == 1) lower = (SLONG)nv_FeetMeters(lower, TRUE);
        if (bits == 2) lower = (SLONG)nv_FathomsMeters(lower, TRUE);
        // The list is newest first, and a limit equal to the newest is not repeated: limits 0, 50,
        // 50, 100 give 100, 50, 0 and one empty slot. A fifth different limit pushes out the
        // oldest.
        if (lower != pMap->slDepthValuesList[0]) {
          for (int i = 3; i > 0; i--) pMap->slDepthValuesList[i] = pMap->slDepthValuesList[i - 1];
          pMap->slDepthValuesList[0] = lower;
        }
      }
    }
    t = GetNextRecordTypeAndLength(&r);
  }
  return ERR_SUCCESS;
}

namespace {

SLONG lClamp(S64 v) { return (SLONG)std::clamp<S64>(v, INT32_MIN, INT32_MAX); }

// Skips a vector block (a count of the record's length-field size, then
// the entries); FALSE when it would run past the record.
bool bSkipVectorBlock(CHARTCONTEXT2* c, const FEATURECONTEXT2* f) {
  if (!bRoom(c, f, f->ucLengthSize)) return false;
  const U32 n = u32ReadLength(c, f->ucLengthSize);
  // The room is tested again after the count is read, because the length read may take more bytes
  // than ucLengthSize states. The entries are 4 bytes each, and the size is worked out in 64 bits
  // so that a huge count can't wrap.
  if (!bRoom(c, f, 0) || (U64)c->Address + (U64)n * 4 > f->ulEndOfFeatureRecord) return false;
  c->Address += n * 4;
  return true;
}

// The next line or area member of a packed record that passes the zoom
// test (members of 25 and 33 carry their own zoom byte). TRUE with the
// member handed out; FALSE when the record is used up or broken.
bool bNextPathMember(MAPCONTEXT2* pMap, CHARTCONTEXT2* c, FEATURECONTEXT2* pFeature, SINT nFlags) {
  FEATUREINFO2& f = pFeature->sFeatureRecordInfo;
  const U16 t = pFeature->usRecordTypeOfFeature;
  // Types 25 and 26 are areas, whose members have two vector blocks; the line types 33 and 34 have
  // one.
  const bool ownZoom = t == 25 || t == 33, area = t == 25 || t == 26;
  while (c->Address < pFeature->ulEndOfFeatureRecord) {
    if (ownZoom) {
      const U8 zoom = (U8)ch2_ReadByte(c);
      f.cMinZoomLevel = (S8)(zoom >> 4);
      f.cMaxZoomLevel = (S8)(zoom & 15);
    }
    if (!bReadAttributes(c, pFeature)) return false;
    // Noted before the block is skipped, so it points at the count in front of the entries.
    pFeature->ulVectorOrRelationDataAddress = c->Address;
    if (!bSkipVectorBlock(c, pFeature)) return false;
    if (area && !bSkipVectorBlock(c, pFeature)) return false;
    // By now the member has been read to its end, so a rejected one leaves the position on the
    // next. Types 26 and 34 had their shared zoom tested at the record's head.
    if (ownZoom && !bZoomOk(pMap, f, nFlags)) continue;
    return true;
  }
  return false;
}

// The view's right edge, and an easting brought into the view's frame when
// the view crosses the 180th meridian.
bool bEastOfView(const MAPCONTEXT2* m, SLONG x) {
  const MAPVIEW2& v = m->sMapView;
  SLONG right = v.sRightTopInMM.x;
  if (v.sLeftBottomInMM.x > right) {
    x = nv_AllAround(x);
    right = nv_AllAround(right);
  }
  return x > right;
}

// The next point member of a packed point record that the point filter
// accepts. A member east of the view ends the record's scan: the members
// come in ascending easting.
bool bNextPointMember(MAPCONTEXT2* pMap, CHARTCONTEXT2* c, FEATURECONTEXT2* pFeature, SINT nFlags) {
  FEATUREINFO2& f = pFeature->sFeatureRecordInfo;
  const U16 t = pFeature->usRecordTypeOfFeature;
  // When the record's whole box is inside the view, bCheckWithinView is off and the members skip
  // the view test, but nPointFilter still works out their pixels.
  const SINT filter = pFeature->bCheckWithinView ? (nFlags & CH2_FILTER_VIEW) : 0;
  while (c->Address < pFeature->ulEndOfFeatureRecord) {
    // Members of type 41 carry their own class byte; for types 42 and 45 the class comes from the
    // record's head.
    if (t == 41) f.ucS57Type = (U8)ch2_ReadByte(c);
    if (t == 45) {
      if (!bRoom(c, pFeature, 2)) return false;
      f.fValue = ch2_dDecodeDepth((U16)ch2_ReadWord(c));
      // The soundings of a type 45 record share one set of attributes, so attribute reading is
      // rewound for each member; otherwise a second sounding would continue where the first one's
      // reading stopped.
      pFeature->ulAddressOfNextAttribute = pFeature->ulAddressOfStartOfAttributes;
      pFeature->slCurrentAttributePosition = -1;
    } else if (!bReadAttributes(c, pFeature)) {
      return false;
    }
    if (!bRoom(c, pFeature, 4)) return false;
    // Members store unsigned 16-bit offsets in metres from the record's lower left corner, so they
    // lie up to 65535 m east and north of it.
    const U32 east = (U32)ch2_ReadWord(c), north = (U32)ch2_ReadWord(c);
    f.lLongitudeCoordinates = lClamp((S64)pFeature->slLowerLeftLonInMercatorMeters + east);
    f.lLatitudeCoordinates = lClamp((S64)pFeature->slLowerLeftLatInMercatorMeters + north);
    if (nPointFilter(pMap, f, filter) == 2) return true;
    if (bEastOfView(pMap, f.lLongitudeCoordinates)) return false;
  }
  return false;
}

}  // namespace

// Hands out one feature per call. The caller must pass the same pLayer and pFeature throughout a
// layer: pLayer holds the next address, while pFeature holds the type, end and corner of a packed
// record that is only partly handed out. bIsFeatureRecord tells whether that address is the start
// of a record or a member inside one.
ERRORCODE ch2_GetFeature(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature, SINT nFlags) {
  if (pLayer->usCurrentState == LAYERSTATE_NONESPECIFIED2) return ERR_CH2_LAYER_NOT_SET;
  if (pLayer->usCurrentState == LAYERSTATE_ENDOF_LAYER2) return ERR_CH2_NO_MORE_FEATURES;
  if (pLayer->usCurrentState == LAYERSTATE_LAYERSPECIFIED2) {
    pLayer->ulAddressOfNextFeature = pLayer->sLayerInformation.ulAddressOfFirstFeatureRecord;
    // Drops a half-read packed record left over from an earlier layer, so the first address is
    // taken as a record start.
    pFeature->bIsFeatureRecord = TRUE;
  }
  pLayer->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  RECORDCONTEXT2& r = pMap->sRecordContext;
  const SINT id = pMap->sMapHeader.iChartDeviceId;
  const CHARTVIEW2& cv = pMap->sChartView;
  const U32 limit = ch2_u32MaxRecords(id);
  FEATUREINFO2& f = pFeature->sFeatureRecordInfo;
  CHARTCONTEXT2* c = &r.sChartContext;
  for (U32 walked = 0; walked < limit; walked++) {
    SINT t;
    if (!pFeature->bIsFeatureRecord) {
      // Members of the current record remain: continue inside it.
      SetRecordContext(&r, id, pLayer->ulAddressOfNextFeature);
      SetRecordReadingType(&r, 3);
      t = pFeature->usRecordTypeOfFeature;
      pFeature->bIsFeatureRecord = TRUE;
      const bool points = t == 41 || t == 42 || t == 45;
      const bool got = points ? bNextPointMember(pMap, c, pFeature, nFlags) : bNextPathMember(pMap, c, pFeature, nFlags);
      if (!got) {
        // The end of a record is the address of the next one, so the following turn reads a fresh
        // record there.
        pLayer->ulAddressOfNextFeature = pFeature->ulEndOfFeatureRecord;
        continue;
      }
      pLayer->ulAddressOfNextFeature = c->Address;
      pFeature->bIsFeatureRecord = c->Address >= pFeature->ulEndOfFeatureRecord;
      // Looked up for each member because a type 41 member may have a different class from the one
      // before.
      pFeature->sAttributesPresentMask = pLayer->sLayerInformation.sAttributesPresentMask[f.ucS57Type];
      pFeature->ucUnitOfMeasure = pLayer->ucUnitOfMeasure;
      return ERR_SUCCESS;
    }
    SetRecordContext(&r, id, pLayer->ulAddressOfNextFeature);
    SetRecordReadingType(&r, 3);
    t = GetRecordTypeAndLength(&r);
    for (U32 k = 0; t != 0 && IsRecordDeleted(&r) && k < limit; k++) t = GetNextRecordTypeAndLength(&r);
    // If the bounded skip ends on a record that is still deleted, the layer is treated as
    // finished.
    if (t != 0 && IsRecordDeleted(&r)) t = 0;
    // Set before the switch, so that each case that gives up on a record with continue moves on to
    // the next one.
    pLayer->ulAddressOfNextFeature = r.ulNextRecordAddress;
    pFeature->usRecordTypeOfFeature = (U16)t;
    pFeature->ulEndOfFeatureRecord = r.ulNextRecordAddress;
    pFeature->ucLengthSize = r.ucNoOfBytesForLengthsWithinRecord;
    f.bGroupFlag = (r.usRecordType >> 14) & 1;
    switch (t) {
      case 0:
        pLayer->usCurrentState = LAYERSTATE_ENDOF_LAYER2;
        return ERR_CH2_NO_MORE_FEATURES;
      case 19: {
        const bool metres = (r.usRecordType & 0x300) != 0;
        // With edges in metres the head is five 4-byte fields, 20 bytes; otherwise it is four
        // 2-byte edges in chart units and the 4-byte skip address, 12 bytes.
        if (r.ulRecordLength < (metres ? 20u : 12u)) continue;
        SINT keep;
        if (metres) {
          const SLONG l = (SLONG)ch2_ReadLong(c), b = (SLONG)ch2_ReadLong(c), rt = (SLONG)ch2_ReadLong(c),
                      tp = (SLONG)ch2_ReadLong(c);
          keep = (nFlags & CH2_FILTER_VIEW) ? nBoxFilterMetres(pMap, l, b, rt, tp) : 2;
        } else {
          const U32 l = (U32)ch2_ReadWord(c), b = (U32)ch2_ReadWord(c), rt = (U32)ch2_ReadWord(c),
                    tp = (U32)ch2_ReadWord(c);
          keep = (nFlags & CH2_FILTER_VIEW)
                     ? nBoxFilterPixels(pMap, nBoxToView(l, cv.ulViewOrigX, cv.iScaling),
                                        nBoxToView(b, cv.ulViewOrigY, cv.iScaling),
                                        nBoxToView(rt, cv.ulViewOrigX, cv.iScaling),
                                        nBoxToView(tp, cv.ulViewOrigY, cv.iScaling))
                     : 2;
        }
        const U32 skip = ch2_ReadLong(c);
        // The records inside the block follow it; a block wholly outside
        // is left by its skip address.
        pLayer->ulAddressOfNextFeature = keep == 0 ? skip : r.ulNextRecordAddress;
        continue;
      }
      case 24:
      case 25:
      case 26:
      case 32:
      case 33:
      case 34: {
        const bool sharedZoom = t != 25 && t != 33;
        // The box takes 8 bytes and the class one; the shared zoom byte makes it 10. Types 25 and
        // 33 have zoom in their members instead.
        if (r.ulRecordLength < (sharedZoom ? 10u : 9u)) continue;
        const U32 l = (U32)ch2_ReadWord(c), b = (U32)ch2_ReadWord(c), rt = (U32)ch2_ReadWord(c),
                  tp = (U32)ch2_ReadWord(c);
        pFeature->iLowerLeftLonInPixels = nBoxToView(l, cv.ulViewOrigX, cv.iScaling);
        pFeature->iLowerLeftLatInPixels = nBoxToView(b, cv.ulViewOrigY, cv.iScaling);
        pFeature->iUpperRightLonInPixels = nBoxToView(rt, cv.ulViewOrigX, cv.iScaling);
        pFeature->iUpperRightLatInPixels = nBoxToView(tp, cv.ulViewOrigY, cv.iScaling);
        f.ucS57Type = (U8)ch2_ReadByte(c);
        if (sharedZoom) {
          const U8 zoom = (U8)ch2_ReadByte(c);
          // The high half of the byte is the lowest zoom level and the low half the highest: 0x3A
          // means levels 3 to 10.
          f.cMinZoomLevel = (S8)(zoom >> 4);
          f.cMaxZoomLevel = (S8)(zoom & 15);
        }
        if ((nFlags & CH2_FILTER_VIEW) &&
            nBoxFilterPixels(pMap, pFeature->iLowerLeftLonInPixels, pFeature->iLowerLeftLatInPixels,
                             pFeature->iUpperRightLonInPixels, pFeature->iUpperRightLatInPixels) == 0)
          continue;
        if (sharedZoom && !bZoomOk(pMap, f, nFlags)) continue;
        // Types 24 and 32 hold a single feature, so the next call goes on with the following
        // record.
        if (t == 24 || t == 32) {
          if (!bReadAttributes(c, pFeature)) continue;
          pFeature->ulVectorOrRelationDataAddress = c->Address;
          pFeature->bIsFeatureRecord = TRUE;
          break;
        }
        if (!bNextPathMember(pMap, c, pFeature, nFlags)) continue;
        pLayer->ulAddressOfNextFeature = c->Address;
        // Bytes left in the record mean more members: the flag turns FALSE and the next call
        // resumes at the address saved above.
        pFeature->bIsFeatureRecord = c->Address >= pFeature->ulEndOfFeatureRecord;
        break;
      }
      case 40:
      case 44: {
        if (!bRoom(c, pFeature, 2)) continue;
        f.ucS57Type = (U8)ch2_ReadByte(c);
        const U8 zoom = (U8)ch2_ReadByte(c);
        f.cMinZoomLevel = (S8)(zoom >> 4);
        f.cMaxZoomLevel = (S8)(zoom & 15);
        if (!bZoomOk(pMap, f, nFlags)) continue;
        if (!bReadAttributes(c, pFeature)) continue;
        pFeature->ulVectorOrRelationDataAddress = c->Address;
        f.fValue = 0;
        if (t == 44) {
          if (!bRoom(c, pFeature, 2)) continue;
          f.fValue = ch2_dDecodeDepth((U16)ch2_ReadWord(c));
        }
        if (!bRoom(c, pFeature, 8)) continue;
        f.lLongitudeCoordinates = (SLONG)ch2_ReadLong(c);
        f.lLatitudeCoordinates = (SLONG)ch2_ReadLong(c);
        if (nPointFilter(pMap, f, nFlags) != 2) continue;
        pFeature->bIsFeatureRecord = TRUE;
        break;
      }
      case 41:
      case 42:
      case 45: {
        // Two 4-byte corner coordinates, a 2-byte width and height and the zoom byte make 13;
        // types 42 and 45 add a class byte.
        const U32 head = t == 41 ? 13 : 14;
        if (!bRoom(c, pFeature, head)) continue;
        const SLONG x = (SLONG)ch2_ReadLong(c), y = (SLONG)ch2_ReadLong(c);
        const U32 w = (U32)ch2_ReadWord(c), h = (U32)ch2_ReadWord(c);
        pFeature->slLowerLeftLonInMercatorMeters = x;
        pFeature->slLowerLeftLatInMercatorMeters = y;
        // For packed point records these four box fields hold Mercator metres despite their names;
        // for line and area records they hold view pixels.
        pFeature->iLowerLeftLonInPixels = x;
        pFeature->iLowerLeftLatInPixels = y;
        pFeature->iUpperRightLonInPixels = lClamp((S64)x + w);
        pFeature->iUpperRightLatInPixels = lClamp((S64)y + h);
        if (t != 41) f.ucS57Type = (U8)ch2_ReadByte(c);
        const U8 zoom = (U8)ch2_ReadByte(c);
        f.cMinZoomLevel = (S8)(zoom >> 4);
        f.cMaxZoomLevel = (S8)(zoom & 15);
        f.fValue = 0;
        if (t == 45) {
          // The shared attributes stand before the first sounding, so they must be read here to
          // bring the position to the members.
          if (!bReadAttributes(c, pFeature)) continue;
          pFeature->ulVectorOrRelationDataAddress = c->Address;
        }
        if (!bZoomOk(pMap, f, nFlags)) continue;
        const SINT keep = (nFlags & CH2_FILTER_VIEW)
                              ? nBoxFilterMetres(pMap, pFeature->iLowerLeftLonInPixels, pFeature->iLowerLeftLatInPixels,
                                                 pFeature->iUpperRightLonInPixels, pFeature->iUpperRightLatInPixels)
                              : 2;
        if (keep == 0) continue;
        pFeature->bCheckWithinView = keep != 2;
        if (!bNextPointMember(pMap, c, pFeature, nFlags)) continue;
        pLayer->ulAddressOfNextFeature = c->Address;
        pFeature->bIsFeatureRecord = c->Address >= pFeature->ulEndOfFeatureRecord;
        break;
      }
      case 54: {
        if (!bRoom(c, pFeature, 1)) continue;
        f.ucS57Type = (U8)ch2_ReadByte(c);
        if (!bReadAttributes(c, pFeature)) continue;
        pFeature->ulVectorOrRelationDataAddress = c->Address;
        // The rest of the record is relation data for ch2_GetRelationData; the length is capped at
        // what its 16-bit field holds.
        pFeature->usLengthOfRelationData = (U16)std::min<U32>(pFeature->ulEndOfFeatureRecord - c->Address, 0xFFFF);
        pFeature->bIsFeatureRecord = TRUE;
        break;
      }
      default:
        continue;  // a type no feature is read from: passed over
    }
    pFeature->sAttributesPresentMask = pLayer->sLayerInformation.sAttributesPresentMask[f.ucS57Type];
    pFeature->ucUnitOfMeasure = pLayer->ucUnitOfMeasure;
    return ERR_SUCCESS;
  }
  // Marks the layer as ended, so that further calls return at once instead of walking the loop
  // again.
  pLayer->usCurrentState = LAYERSTATE_ENDOF_LAYER2;
  ch2_vChainLoops(id);
  return ERR_CH2_NO_MORE_FEATURES;
}

// Fills the table with entries and keeps the place to continue in pTable, so the same table must
// be passed to follow-up calls.
ERRORCODE ch2_GetRelationData(SINT nChartId, FEATURECONTEXT2* pFeature, RELATIONDATA2* pTable, BOOLEAN bFirst) {
  if (pFeature->usRecordTypeOfFeature != 54) return ERR_CH2_NOT_RELATION;
  const U32 end = std::min<U64>((U64)pFeature->ulVectorOrRelationDataAddress + pFeature->usLengthOfRelationData,
                                pFeature->ulEndOfFeatureRecord);
  if (bFirst) pTable->ulReadPosition = pFeature->ulVectorOrRelationDataAddress;
  pTable->usCount = 0;
  CHARTCONTEXT2 c = {nChartId, pTable->ulReadPosition};
  // An entry is 5 bytes, a kind and a 4-byte value; a shorter remainder is ignored.
  while ((U64)c.Address + 5 <= end) {
    // Tested only when another whole entry remains, so exactly 128 entries end with success. With
    // 130, the first call gives 128 and reports a full buffer, and the second gives the last 2.
    if (pTable->usCount == CH2_RELATION_ENTRIES) {
      pTable->ulReadPosition = c.Address;
      return ERR_CH2_BUFFER_FULL;
    }
    RELATIONENTRY2& e = pTable->sEntries[pTable->usCount++];
    e.ucKind = (U8)ch2_ReadByte(&c);
    e.slValue = (SLONG)ch2_ReadLong(&c);
  }
  // A further call with bFirst 0 then finds nothing left and returns success with a count of 0.
  pTable->ulReadPosition = end;
  return ERR_SUCCESS;
}
