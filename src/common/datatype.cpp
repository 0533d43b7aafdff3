// Data type descriptors and the standard serialiser.
#include "common/datatype.h"

#include <stdint.h>
#include <string.h>

#include <bit>

#include "kernel/l_log.h"
#include "kernel/h_memory.h"

// Numbers go to the stream as they lie in memory: the stream is little-endian.
static_assert(std::endian::native == std::endian::little, "the stream layout assumes a little-endian host");

// The array is sized by G_DATA_FORMAT_COUNT, so a format added to the enum without a name here
// leaves a null pointer at the end instead of a compile error.
const char* const gDATATYPE_DataFormatString[G_DATA_FORMAT_COUNT] = {
    "Undefined",  "Unsigned64", "Signed64",  "Double",     "Unsigned32",   "Signed32",     "Enum",
    "Float",      "VoidPointer", "Boolean",  "Unsigned16", "Signed16",     "Unsigned8",    "Signed8",
    "String",     "WideString", "Buffer",    "Opaque",     "Excluded",     "FixedArray",   "DynamicArray",
    "NullTermPtrArray", "PointerToType", "Struct", "Custom"};

const char* const gDATATYPE_DataDimensionString[G_DATA_DIMENSION_COUNT] = {
    "Scalar",      "DistanceDepthAltitude", "Speed",   "Time",       "Pressure", "Volume",   "Potential",
    "Current",     "Temperature",           "Heading", "RateOfTurn", "Latitude", "Longitude"};

// One unit for each dimension, in the order of the dimension names above. Each of these units has
// ratio 1 and offset 0 in s_DataConversionTable, so a value in it needs no scaling to serve as the
// common ground of a conversion.
const G_DATA_UNIT gDATATYPE_BaseDataUnit[G_DATA_DIMENSION_COUNT] = {
    G_DU_NONE,    G_DU_METERS,  G_DU_MPS,           G_DU_SECONDS,       G_DU_HECTOPASCALS,
    G_DU_M3,      G_DU_VOLTS,   G_DU_AMPERES,       G_DU_CELSIUS,       G_DU_DEG_TRUE,
    G_DU_DEG_PER_MINUTE, G_DU_DEG_LATITUDE, G_DU_DEG_LONGITUDE};

// Same order as the two unit tables below, which are indexed directly by the unit's enum value. A
// new unit has to take the same position in all three.
const char* const gDATATYPE_DataUnitString[G_DATA_UNIT_COUNT] = {
    "Scalar",          "Meters",          "StatuteMiles",     "NauticalMiles",     "Kilometers",
    "Inches",          "Feet",            "Fathoms",          "MetersPerSecond",   "Knots",
    "MilesPerHour",    "KilometersPerHour", "Seconds",        "Minutes",           "Hours",
    "Days",            "Hectopascals",    "Millibars",        "InchesOfMercury",   "MillimetersOfMercury",
    "Cubic_Meters",    "Liters",          "GallonsUS",        "GallonsUK",         "Volts",
    "Amperes",         "Milliamperes",    "DegreesCelcius",   "DegreesFahrenheit", "DegreesTrue",
    "DegreesPerMinute", "DegreesLatitude", "DegreesLongitude"};

namespace {

// The dimension of each unit.
const G_DATA_DIMENSION s_DataDimensionTable[G_DATA_UNIT_COUNT] = {
    G_DD_SCALAR,
    G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_DISTANCE_DEPTH_ALTITUDE,
    G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_DISTANCE_DEPTH_ALTITUDE,
    G_DD_DISTANCE_DEPTH_ALTITUDE,
    G_DD_SPEED, G_DD_SPEED, G_DD_SPEED, G_DD_SPEED,
    G_DD_TIME, G_DD_TIME, G_DD_TIME, G_DD_TIME,
    G_DD_PRESSURE, G_DD_PRESSURE, G_DD_PRESSURE, G_DD_PRESSURE,
    G_DD_VOLUME, G_DD_VOLUME, G_DD_VOLUME, G_DD_VOLUME,
    G_DD_POTENTIAL,
    G_DD_CURRENT, G_DD_CURRENT,
    G_DD_TEMPERATURE, G_DD_TEMPERATURE,
    G_DD_HEADING,
    G_DD_RATEOFTURN,
    G_DD_LATITUDE,
    G_DD_LONGITUDE};

// Ratios and offsets are the single-precision numbers nearest to the
// decimals, held as doubles (so the knot is 0.5144456, not 1852/3600).
constexpr DATA_UNIT_CONVERSION_INFO F(float ratio, float offset = 0.0f) { return {ratio, offset}; }
const DATA_UNIT_CONVERSION_INFO s_DataConversionTable[G_DATA_UNIT_COUNT] = {
    F(1),          F(1),         F(1609.3472f), F(1852),     F(1000),         F(0.0254f),      F(0.3048f),
    F(1.8288037f), F(1),         F(0.5144456f), F(0.44704f), F(0.2777778f),   F(1),            F(60),
    F(3600),       F(86400),     F(1),          F(1),        F(33.8639f),     F(1.33322f),     F(1),
    F(0.001f),     F(0.0037854118f), F(0.004546092f), F(1), F(1),           F(0.001f),       F(1),
    F(0.5555556f, -17.777779f), F(1), F(1),      F(1),        F(1)};

// ---- small helpers ---------------------------------------------------------

bool IsElementFormat(G_DATA_FORMAT f) { return f >= G_DF_FIXED_ARRAY && f <= G_DF_STRUCT; }
// Both range tests depend on the order of the enum: the plain formats form one unbroken run and
// the element formats another. A format inserted in between changes what the standard functions
// accept.
bool IsPlainFormat(G_DATA_FORMAT f) { return f >= G_DF_UNSIGNED64 && f <= G_DF_EXCLUDED; }

// The format is one the standard functions handle for this descriptor:
// element formats need a member list, the others must have none.
bool Handled(const G_DATA_TYPE* t) {
  if (!t) return false;
  // An array or struct without a member list is refused, and so is a scalar that has one.
  // Undefined and custom formats lie outside both ranges, so they need functions of their own.
  return t->DataTypes ? IsElementFormat(t->eDataFormat) : IsPlainFormat(t->eDataFormat);
}

// For arrays and pointers the first entry of the member list describes the element. The result is
// null without a list and also for an empty list, whose first entry is its terminator.
const G_DATA_TYPE* Element(const G_DATA_TYPE* t) { return t->DataTypes ? t->DataTypes[0] : nullptr; }

// Stream size of the scalar formats whose size does not depend on the value
// (0 for the others).
int FixedStreamSize(const G_DATA_TYPE* t) {
  switch (t->eDataFormat) {
    case G_DF_UNSIGNED64:
    case G_DF_SIGNED64:
    case G_DF_DOUBLE:
      return 8;
    case G_DF_UNSIGNED32:
    case G_DF_SIGNED32:
    case G_DF_FLOAT:
    case G_DF_VOID_POINTER:
      // A void pointer takes 4 bytes in the stream whatever the host's pointer size. Its memory
      // and stream sizes can therefore differ, which keeps it out of the block copy of
      // IsPlainElement.
      return 4;
    case G_DF_UNSIGNED16:
    case G_DF_SIGNED16:
      return 2;
    case G_DF_BOOLEAN:
    case G_DF_UNSIGNED8:
    case G_DF_SIGNED8:
      return 1;
    case G_DF_ENUM:
    case G_DF_OPAQUE:
      // Enums and opaque blocks have no size of their own, so the descriptor supplies it. A zero
      // or negative size counts as 0 bytes, which also makes IsPlainElement refuse the type.
      return t->nSizeofType > 0 ? t->nSizeofType : 0;
    default:
      return 0;
  }
}

// Elements that travel byte for byte as they lie in memory and own nothing:
// a run of them is measured, written, read and released as one block.
bool IsPlainElement(const G_DATA_TYPE* e) {
  switch (e->eDataFormat) {
    case G_DF_UNSIGNED64:
    case G_DF_SIGNED64:
    case G_DF_DOUBLE:
    case G_DF_UNSIGNED32:
    case G_DF_SIGNED32:
    case G_DF_FLOAT:
    case G_DF_BOOLEAN:
    case G_DF_UNSIGNED16:
    case G_DF_SIGNED16:
    case G_DF_UNSIGNED8:
    case G_DF_SIGNED8:
    case G_DF_ENUM:
    case G_DF_OPAQUE:
      break;
    default:
      return false;
  }
  // A block copy bypasses the element's functions, so one replaced function is enough to force the
  // walk element by element. The final comparison makes sure the step in memory equals the size in
  // the stream.
  return e->pfSerialize == DATATYPE_nStandardSerializer && e->pfDeserialize == DATATYPE_nStandardDeserializer &&
         e->pfLength == DATATYPE_nStandardSerializedLength && e->pfDeallocate == DATATYPE_nStandardDeallocator &&
         e->pfAlignment == DATATYPE_nStandardAlignment && e->nSizeofType > 0 && FixedStreamSize(e) == e->nSizeofType;
}

// A value that owns no block (scalars, blocks, and structs and fixed arrays
// of them, all with the standard release): releasing it does nothing, so
// an array of them is released as one block.
bool OwnsNothing(const G_DATA_TYPE* e, int depth = 0) {
  // The depth limit also ends the recursion on a descriptor that contains itself. Answering false
  // costs just the release element by element, while a wrong true would leak what the elements
  // own.
  if (!e || e->pfDeallocate != DATATYPE_nStandardDeallocator || depth > DATATYPE_MAX_NESTING) return false;
  switch (e->eDataFormat) {
    case G_DF_STRUCT:
      if (!e->DataTypes) return false;
      for (const G_DATA_TYPE* const* m = e->DataTypes; *m; ++m)
        if (!OwnsNothing(*m, depth + 1)) return false;
      return true;
    case G_DF_FIXED_ARRAY:
      return e->DataTypes && OwnsNothing(e->DataTypes[0], depth + 1);
    case G_DF_STRING:
    case G_DF_WSTRING:
    case G_DF_BUFFER:
    case G_DF_DYNAMIC_ARRAY:
    case G_DF_NULL_TERM_PTR_ARRAY:
    case G_DF_POINTER_TO_TYPE:
    case G_DF_CUSTOM:
    case G_DF_UNDEFINED:
      return false;
    default:
      // Void pointers and excluded values arrive here too: the standard release does not follow
      // them, so they count as owning nothing.
      return !e->DataTypes;
  }
}

// The position in the stream follows from the lengths of the values before it and may be odd, so
// the number is copied out instead of being read through a U32 pointer.
U32 ReadU32(const U8* p) {
  U32 v;
  memcpy(&v, p, 4);
  return v;
}

// An offset of 5 with alignment 4 gives (5 + 3) / 4 * 4 = 8. Alignments of 0 and 1 leave the
// offset alone, which also avoids a division by zero.
int RoundUp(int offset, int align) { return align > 1 ? (offset + align - 1) / align * align : offset; }

// Walks the members of a struct descriptor in memory order: calls
// fn(member descriptor, offset) for each and stops at its first negative
// result. Returns 0, the negative result, a negative alignment, or
// DATATYPE_ERR_FORMAT when a member would not fit the struct's size.
template <typename Fn>
int ForEachMember(const G_DATA_TYPE* t, Fn fn) {
  int offset = 0;
  for (const G_DATA_TYPE* const* m = t->DataTypes; *m; ++m) {
    // Offsets are not stored in the descriptor but worked out anew on each walk, so the alignments
    // and sizes must reproduce the layout the compiler gave the real struct. A wrong size in one
    // member shifts the members after it.
    const int align = t->pfAlignment(ALIGN_STRUCT, *m);
    if (align < 0) return align;
    offset = RoundUp(offset, align);
    // In a struct of 8 bytes, a U8 at 0 and a U32 at 4 end exactly at 8 and pass. One more U8
    // would end at 9 and is refused before fn can touch memory beyond the struct.
    if ((*m)->nSizeofType < 0 || offset + (*m)->nSizeofType > t->nSizeofType) return DATATYPE_ERR_FORMAT;
    const int rc = fn(*m, offset);
    // Positive results do not stop the walk, so a callback may return a byte count.
    if (rc < 0) return rc;
    offset += (*m)->nSizeofType;
  }
  return 0;
}

// The fewest stream bytes a value of the descriptor can take (0 when it
// cannot be told); bounds the element counts of a stream before anything is
// allocated for them.
int MinStreamLength(const G_DATA_TYPE* t, int depth = 0) {
  // A result of 0 turns the count check in CountFits off, so a type that cannot be handled is left
  // for the actual read to reject.
  if (!Handled(t) || depth > DATATYPE_MAX_NESTING) return 0;
  switch (t->eDataFormat) {
    case G_DF_STRING:
      // An empty string is still its terminating zero byte.
      return 1;
    case G_DF_WSTRING:
    case G_DF_BUFFER:
    case G_DF_DYNAMIC_ARRAY:
    case G_DF_NULL_TERM_PTR_ARRAY:
    case G_DF_POINTER_TO_TYPE:
      // The terminator of an empty wide string, a size, a count or a pointer marker: each is one
      // 32-bit word, and nothing has to follow it.
      return 4;
    case G_DF_EXCLUDED:
      return 0;
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* e = Element(t);
      if (!e || e->nSizeofType <= 0) return 0;
      // The product is formed in 64 bits and capped, since a large array of large elements could
      // pass the int range.
      const long long n = (long long)(t->nSizeofType / e->nSizeofType) * MinStreamLength(e, depth + 1);
      return n > 0x7FFFFFFF ? 0x7FFFFFFF : (int)n;
    }
    case G_DF_STRUCT: {
      long long n = 4;
      // The 4 is the version word. A struct of a U32, a string and a buffer needs at least 4 + 4 +
      // 1 + 4 = 13 bytes, so 100 remaining bytes can hold no more than 7 of them.
      for (const G_DATA_TYPE* const* m = t->DataTypes; *m; ++m) n += MinStreamLength(*m, depth + 1);
      return n > 0x7FFFFFFF ? 0x7FFFFFFF : (int)n;
    }
    default:
      return FixedStreamSize(t);
  }
}

// Entry check of the four operations: the value's address must be a
// multiple of its ALIGN_MEMORY alignment.
int CheckAligned(const void* pv, const G_DATA_TYPE* t) {
  // The descriptor's own alignment function decides, so a type with a replaced function sets its
  // own rule. Its negative codes are passed on as they are.
  const int a = t->pfAlignment(ALIGN_MEMORY, t);
  if (a < 0) return a;
  // Null passes, because the deserialiser makes this check before it has allocated the value.
  if (pv && a > 1 && reinterpret_cast<uintptr_t>(pv) % static_cast<uintptr_t>(a) != 0) return DATATYPE_ERR_ALIGNMENT;
  return 0;
}

// The nesting of the deserialiser on this thread.
thread_local int s_nDepth = 0;
// Counts one level for as long as it is in scope, on early returns too. The counter is per thread
// rather than a parameter, so it keeps counting when a descriptor's own function calls the
// standard deserialiser again.
struct DepthGuard {
  DepthGuard() { ++s_nDepth; }
  ~DepthGuard() { --s_nDepth; }
  // The guard has already counted its own level, so exactly DATATYPE_MAX_NESTING levels are let
  // through and the next one is refused.
  bool TooDeep() const { return s_nDepth > DATATYPE_MAX_NESTING; }
};

// A fresh cleared heap block of outside-chosen size: never waits, never
// resets (null when it cannot be had).
void* NewCleared(U64 u64Bytes) {
  // Sizes arrive in 64 bits so that a product is compared before it is narrowed. 0x40000000
  // elements of 16 bytes would wrap to 0 in 32 bits; here they exceed the limit. Zero bytes also
  // give null, so callers with a possibly empty type ask for at least 1.
  if (u64Bytes == 0 || u64Bytes > H_MEMORY_MAX_BLOCK) return nullptr;
  void* p = H_MEMORY_pvMallocExternal(static_cast<U32>(u64Bytes));
  // The clearing matters to the readers: null pointers and zero counts let the deallocator run
  // over a value that was only partly filled.
  if (p) memset(p, 0, static_cast<size_t>(u64Bytes));
  return p;
}

// ---- length ----------------------------------------------------------------

long long Length(void* pv, const G_DATA_TYPE* t);

// The length of a nested value: a standard descriptor is measured here at
// once (its place inside the outer value is aligned by construction), any
// other through its own function.
long long LengthOf(void* pv, const G_DATA_TYPE* t) {
  if (t->pfLength == DATATYPE_nStandardSerializedLength) return Length(pv, t);
  return t->pfLength(pv, t);
}

// Sum of the lengths of count elements stepping by the element's size.
long long ElementsLength(U8* base, int count, const G_DATA_TYPE* e) {
  // The count is widened before multiplying, so a long run cannot overflow an int.
  if (IsPlainElement(e)) return static_cast<long long>(count) * e->nSizeofType;
  long long total = 0;
  for (int i = 0; i < count; ++i) {
    // The step is the element's size in memory, while the sum collects stream bytes. The two
    // differ for a pointer, for example.
    const long long n = LengthOf(base + static_cast<size_t>(i) * e->nSizeofType, e);
    if (n < 0) return n;
    total += n;
  }
  return total;
}

// Measures without writing, and is also where descriptor and value are checked: Write repeats none
// of these tests. The sum stays in 64 bits through the recursion, and negative values are error
// codes.
long long Length(void* pv, const G_DATA_TYPE* t) {
  if (!Handled(t)) return DATATYPE_ERR_FORMAT;
  switch (t->eDataFormat) {
    case G_DF_STRING:
      return static_cast<long long>(strlen(static_cast<const char*>(pv))) + 1;
    case G_DF_WSTRING: {
      const U32* w = static_cast<const U32*>(pv);
      long long n = 0;
      while (w[n]) ++n;
      // Characters are 4 bytes wide here and the terminator counts, so two characters take (2 + 1)
      // * 4 = 12 bytes.
      return (n + 1) * 4;
    }
    case G_DF_BUFFER: {
      const C_BUFFER* b = static_cast<const C_BUFFER*>(pv);
      // A null pointer is accepted for an empty buffer, but not together with a size, since Write
      // would then copy from null.
      if (b->nSize < 0 || (b->nSize > 0 && !b->pData)) return DATATYPE_ERR_FORMAT;
      return static_cast<long long>(b->nSize) + 4;
    }
    case G_DF_EXCLUDED:
      return 0;
    case G_DF_STRUCT: {
      // Starts with the version word that precedes the members. Padding between members is not
      // counted, because the stream holds none.
      long long total = 4;
      U8* base = static_cast<U8*>(pv);
      const int rc = ForEachMember(t, [&](const G_DATA_TYPE* m, int offset) {
        const long long n = LengthOf(base + offset, m);
        if (n >= 0) total += n;
        return n < 0 ? static_cast<int>(n) : 0;
      });
      return rc < 0 ? rc : total;
    }
    case G_DF_DYNAMIC_ARRAY: {
      const DYNAMIC_ARRAY* a = static_cast<const DYNAMIC_ARRAY*>(pv);
      const G_DATA_TYPE* e = Element(t);
      if (!e || e->nSizeofType <= 0) return DATATYPE_ERR_FORMAT;
      // An empty array, or one with a negative count, is just its count word, and its data pointer
      // is not looked at.
      if (a->nMembers < 1) return 4;
      if (!a->pData) return DATATYPE_ERR_FORMAT;
      // The elements lie in a block of their own, so the alignment of the outer value says nothing
      // about theirs.
      const int aligned = CheckAligned(a->pData, e);
      if (aligned < 0) return aligned;
      const long long n = ElementsLength(static_cast<U8*>(a->pData), a->nMembers, e);
      // The 4 is the count word: three 16-bit elements take 4 + 3 * 2 = 10 bytes.
      return n < 0 ? n : n + 4;
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
      const G_DATA_TYPE* e = Element(t);
      // The entries are pointers, so the element must be a pointer type. Its handling of one slot
      // then covers each entry, marker included.
      if (!e || e->eDataFormat != G_DF_POINTER_TO_TYPE) return DATATYPE_ERR_FORMAT;
      void** arr = *static_cast<void***>(pv);
      long long total = 4;
      // The loop tolerates a null array, which has the same stream as an empty one: a count of 0.
      for (int i = 0; arr && arr[i]; ++i) {
        const long long n = LengthOf(&arr[i], e);
        if (n < 0) return n;
        total += n;
      }
      return total;
    }
    case G_DF_POINTER_TO_TYPE: {
      void* p = *static_cast<void**>(pv);
      const G_DATA_TYPE* e = Element(t);
      if (!e) return DATATYPE_ERR_FORMAT;
      // A null pointer is a zero marker with nothing after it; otherwise the pointee's bytes
      // follow the marker.
      if (!p) return 4;
      const int aligned = CheckAligned(p, e);  // a pointee lies where its owner put it
      if (aligned < 0) return aligned;
      const long long n = LengthOf(p, e);
      return n < 0 ? n : n + 4;
    }
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* e = Element(t);
      if (!e || e->nSizeofType <= 0) return DATATYPE_ERR_FORMAT;
      // Fixed arrays store no count in the stream. Writer and reader both derive it from the
      // sizes: 12 bytes of 4-byte elements are 3 elements.
      const int count = t->nSizeofType / e->nSizeofType;
      return count < 1 ? 0 : ElementsLength(static_cast<U8*>(pv), count, e);
    }
    default:
      return FixedStreamSize(t);
  }
}

// ---- serialise -------------------------------------------------------------

// Writes the stream of a value whose length was checked against the
// remaining space; returns the bytes written or a negative code.
int Write(void* pv, U8* out, int* pnRemaining, int* pnSize, const G_DATA_TYPE* t);

// Writes n bytes and counts them.
int Put(U8* out, const void* src, int n, int* pnRemaining, int* pnSize) {
  // On failure nothing is written and neither counter moves.
  if (n > *pnRemaining) return DATATYPE_ERR_SHORT;
  if (n > 0) memcpy(out, src, static_cast<size_t>(n));
  *pnRemaining -= n;
  *pnSize += n;
  return n;
}

// A nested value at out: a standard descriptor is written here at once (the
// outer value's length, checked before, took in the nested one's), any
// other through its own function.
int PutNested(void* pv, U8* out, int* pnRemaining, int* pnSize, const G_DATA_TYPE* t) {
  if (t->pfSerialize == DATATYPE_nStandardSerializer && t->pfLength == DATATYPE_nStandardSerializedLength)
    return Write(pv, out, pnRemaining, pnSize, t);
  // The function gets a local, non-null cursor, so a standard serialiser writes in place instead
  // of allocating. What it does to the cursor is dropped: the caller advances by the returned byte
  // count, which therefore has to be right.
  void* cursor = out;
  return t->pfSerialize(pv, &cursor, pnRemaining, pnSize, t);
}

int PutElements(U8* base, int count, U8* out, int* pnRemaining, int* pnSize, const G_DATA_TYPE* e) {
  if (IsPlainElement(e)) {
    // A block copy skips the elements' own entry checks, so the alignment is tested once for the
    // whole run.
    if (CheckAligned(base, e) < 0) return DATATYPE_ERR_ALIGNMENT;
    return Put(out, base, count * e->nSizeofType, pnRemaining, pnSize);
  }
  int written = 0;
  for (int i = 0; i < count; ++i) {
    const int n = PutNested(base + static_cast<size_t>(i) * e->nSizeofType, out + written, pnRemaining, pnSize, e);
    if (n < 0) return n;
    written += n;
  }
  return written;
}

// Relies on Length having accepted the same value with the same descriptor: null elements, zero
// sizes and missing data pointers are not tested again. The value must not change between the two
// calls.
int Write(void* pv, U8* out, int* pnRemaining, int* pnSize, const G_DATA_TYPE* t) {
  switch (t->eDataFormat) {
    case G_DF_VOID_POINTER: {
      // The low 32 bits of the address travel. On a 64-bit host the upper half is lost, and the
      // reader fills it with zeros.
      const U32 v = static_cast<U32>(reinterpret_cast<uintptr_t>(*static_cast<void**>(pv)));
      return Put(out, &v, 4, pnRemaining, pnSize);
    }
    case G_DF_STRING:
      return Put(out, pv, static_cast<int>(strlen(static_cast<const char*>(pv))) + 1, pnRemaining, pnSize);
    case G_DF_WSTRING: {
      const U32* w = static_cast<const U32*>(pv);
      int n = 0;
      while (w[n]) ++n;
      return Put(out, pv, (n + 1) * 4, pnRemaining, pnSize);
    }
    case G_DF_BUFFER: {
      const C_BUFFER* b = static_cast<const C_BUFFER*>(pv);
      const U32 size = static_cast<U32>(b->nSize);
      if (Put(out, &size, 4, pnRemaining, pnSize) < 0) return DATATYPE_ERR_SHORT;
      // Put has counted the size word already, but the write position is a plain pointer and has
      // to be moved by hand, hence the 4 here and in the result.
      const int n = Put(out + 4, b->pData, b->nSize, pnRemaining, pnSize);
      return n < 0 ? n : n + 4;
    }
    case G_DF_EXCLUDED:
      return 0;
    case G_DF_STRUCT: {
      // The version goes first so that the reader can pick the matching layout before it touches
      // any member.
      const U32 version = static_cast<U32>(t->nVersion);
      if (Put(out, &version, 4, pnRemaining, pnSize) < 0) return DATATYPE_ERR_SHORT;
      int written = 4;
      U8* base = static_cast<U8*>(pv);
      const int rc = ForEachMember(t, [&](const G_DATA_TYPE* m, int offset) {
        const int n = PutNested(base + offset, out + written, pnRemaining, pnSize, m);
        // The captured total places the next member: each one starts in the stream right after the
        // bytes the previous one reported, whatever its offset in memory.
        if (n >= 0) written += n;
        return n;
      });
      return rc < 0 ? rc : written;
    }
    case G_DF_DYNAMIC_ARRAY: {
      const DYNAMIC_ARRAY* a = static_cast<const DYNAMIC_ARRAY*>(pv);
      // A negative count travels as its bit pattern, and the reader turns it back into the same
      // negative number.
      const U32 count = static_cast<U32>(a->nMembers);
      if (Put(out, &count, 4, pnRemaining, pnSize) < 0) return DATATYPE_ERR_SHORT;
      if (a->nMembers < 1) return 4;
      const int n = PutElements(static_cast<U8*>(a->pData), a->nMembers, out + 4, pnRemaining, pnSize, Element(t));
      return n < 0 ? n : n + 4;
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
      void** arr = *static_cast<void***>(pv);
      // The count precedes the entries in the stream, so the array is walked once to count and a
      // second time to write.
      U32 count = 0;
      while (arr && arr[count]) ++count;
      if (Put(out, &count, 4, pnRemaining, pnSize) < 0) return DATATYPE_ERR_SHORT;
      int written = 4;
      for (U32 i = 0; i < count; ++i) {
        const int n = PutNested(&arr[i], out + written, pnRemaining, pnSize, Element(t));
        if (n < 0) return n;
        written += n;
      }
      return written;
    }
    case G_DF_POINTER_TO_TYPE: {
      void* p = *static_cast<void**>(pv);
      // The marker says whether a pointee follows. The address itself is not sent, and a pointee
      // shared by two pointers is written twice.
      const U32 marker = p ? DATATYPE_POINTER_MARKER : 0;
      if (Put(out, &marker, 4, pnRemaining, pnSize) < 0) return DATATYPE_ERR_SHORT;
      if (!p) return 4;
      const int n = PutNested(p, out + 4, pnRemaining, pnSize, Element(t));
      return n < 0 ? n : n + 4;
    }
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* e = Element(t);
      const int count = t->nSizeofType / e->nSizeofType;
      return count < 1 ? 0 : PutElements(static_cast<U8*>(pv), count, out, pnRemaining, pnSize, e);
    }
    default:
      return Put(out, pv, FixedStreamSize(t), pnRemaining, pnSize);
  }
}

// ---- deserialise -----------------------------------------------------------

// The reading position of one deserialisation call.
struct Reader {
  // The start of this call's input stays fixed, and consumed gives the position within it. The two
  // counters belong to the caller and are shared by the nested reads, so they cover the whole
  // stream rather than this value alone.
  const U8* in;
  int* pnRemaining;
  int* pnSize;
  int consumed = 0;

  const U8* Here() const { return in + consumed; }
  // The test for negative n matters, as sizes come from the stream and a negative one would pass
  // the comparison with the remaining count.
  bool Has(int n) const { return n >= 0 && n <= *pnRemaining; }
  void Skip(int n) {
    consumed += n;
    *pnRemaining -= n;
    *pnSize += n;
  }
  // Copies n bytes out of the stream; DATATYPE_ERR_SHORT when fewer remain.
  int Get(void* dst, int n) {
    if (!Has(n)) return DATATYPE_ERR_SHORT;
    if (n > 0) memcpy(dst, Here(), static_cast<size_t>(n));
    Skip(n);
    return n;
  }
  int GetU32(U32* v) { return Get(v, 4); }
  // A nested value through its own descriptor; *ppv NULL gets a new block.
  int Nested(void** ppv, const G_DATA_TYPE* t) {
    const int before = *pnRemaining;
    // The cast is there for the function's signature, which takes the stream as a non-const
    // pointer.
    const int rc = t->pfDeserialize(ppv, const_cast<U8*>(Here()), pnRemaining, pnSize, t);
    if (rc < 0) return rc;
    // Trust the bytes the remaining count moved by, not the result.
    consumed += before - *pnRemaining;
    return rc;
  }
  // A nested value in place at pv: a standard descriptor is read here at
  // once (the place is aligned by construction), any other through its own
  // function.
  int InPlace(void* pv, const G_DATA_TYPE* t);
};

int Read(Reader& r, void** ppv, bool bAllocated, const G_DATA_TYPE* t);

int Reader::InPlace(void* pv, const G_DATA_TYPE* t) {
  // The address of a local copy of the pointer is passed. Since it is not null, the function is
  // asked to fill the given place and not to allocate.
  if (t->pfDeserialize != DATATYPE_nStandardDeserializer) return Nested(&pv, t);
  if (!Handled(t)) return DATATYPE_ERR_FORMAT;
  // The direct way skips the standard entry function and with it that function's guard, so the
  // level is counted here.
  DepthGuard depth;
  if (depth.TooDeep()) return DATATYPE_ERR_NESTING;
  // Passing false for bAllocated makes a text respect the size of its place, since there is no
  // block of its own to hold more.
  return Read(*this, &pv, false, t);
}

// count elements in place at base.
int ReadElements(Reader& r, U8* base, int count, const G_DATA_TYPE* e) {
  if (IsPlainElement(e)) {
    if (CheckAligned(base, e) < 0) return DATATYPE_ERR_ALIGNMENT;
    const long long bytes = static_cast<long long>(count) * e->nSizeofType;
    // The comparison is made in 64 bits, before the narrowing to int below could turn a huge
    // product into a small number.
    if (bytes > *r.pnRemaining) return DATATYPE_ERR_SHORT;
    return r.Get(base, static_cast<int>(bytes)) < 0 ? DATATYPE_ERR_SHORT : 0;
  }
  for (int i = 0; i < count; ++i) {
    const int rc = r.InPlace(base + static_cast<size_t>(i) * e->nSizeofType, e);
    if (rc < 0) return rc;
  }
  return 0;
}

// A count of elements read from the stream is checked against the bytes
// that remain before anything is allocated for it.
bool CountFits(const Reader& r, long long count, const G_DATA_TYPE* e) {
  const int least = MinStreamLength(e);
  // Dividing the remaining bytes avoids the overflow that multiplying the count could cause. With
  // 10 bytes left and 4 per element at least, 10 / 4 = 2 elements are accepted and 3 are refused.
  return least <= 0 || count <= *r.pnRemaining / least;
}

int ReadStruct(Reader& r, void* pv, const G_DATA_TYPE* t) {
  // The version word has been consumed by the caller. Each member moves the shared reader on, so
  // the members must come in the order in which they were written.
  return ForEachMember(t, [&](const G_DATA_TYPE* m, int offset) { return r.InPlace(static_cast<U8*>(pv) + offset, m); });
}

// A struct stream of an older layout: read into a temporary of that layout
// and converted into the newest one. The converter takes over what the old
// struct owns; the temporary's own block is released.
int ReadOlderStruct(Reader& r, void* pv, const G_DATA_TYPE* newest, U32 version) {
  // The search starts one step back because the caller has already compared the newest version.
  const G_DATA_TYPE* old = newest->pPreviousVersionType;
  for (int guard = 0; old && guard < 64; ++guard, old = old->pPreviousVersionType)
    if (static_cast<U32>(old->nVersion) == version) break;
  // The loop also ends when its limit of 64 steps is used up, which stops a circular chain. In
  // that case old is not null but does not match, so the version is compared once more.
  if (!old || static_cast<U32>(old->nVersion) != version) return DATATYPE_ERR_VERSION;
  if (!old->pfVersionConvert || old->eDataFormat != G_DF_STRUCT || !old->DataTypes) return DATATYPE_ERR_FORMAT;
  void* temp = NewCleared(static_cast<U64>(old->nSizeofType > 0 ? old->nSizeofType : 1));
  if (!temp) return DATATYPE_ERR_MEMORY;
  // Read the version word already, so the members follow at once. They are read with the old
  // descriptor, which gives the offsets of the old layout.
  int rc = ReadStruct(r, temp, old);
  if (rc < 0) {
    // Unlike the success path, nobody has taken over the members here, so the old type's own
    // release frees them together with the temporary block.
    old->pfDeallocate(temp, TRUE, old);
    return rc;
  }
  // One call leads straight from the old layout to the newest. With newest version 3 and a stream
  // of version 1, the converter stored with version 1 runs and the one of version 2 does not.
  rc = old->pfVersionConvert(pv, temp, newest, old);
  H_MEMORY_vFree(temp);
  return rc < 0 ? rc : 0;
}

// Expects a descriptor that passed Handled and, except for texts, a place that exists. Success is
// 0 or more; the bytes used are kept in the reader, not in the result. On failure the value is
// left so that the deallocator can release what was filled.
int Read(Reader& r, void** ppv, bool bAllocated, const G_DATA_TYPE* t) {
  void* pv = *ppv;
  switch (t->eDataFormat) {
    case G_DF_VOID_POINTER: {
      // An address from another unit means nothing here: kept as a number.
      U32 v;
      if (r.GetU32(&v) < 0) return DATATYPE_ERR_SHORT;
      *static_cast<void**>(pv) = reinterpret_cast<void*>(static_cast<uintptr_t>(v));
      return 0;
    }
    case G_DF_STRING: {
      // The search for the terminator is limited to the remaining bytes, so a text without an end
      // is reported as short instead of being read past the stream.
      const void* nul = r.Has(1) ? memchr(r.Here(), 0, static_cast<size_t>(*r.pnRemaining)) : nullptr;
      if (!nul) return DATATYPE_ERR_SHORT;
      const int len = static_cast<int>(static_cast<const U8*>(nul) - r.Here()) + 1;
      if (!pv) {
        // The block is made to the length of the text with its terminator, not to the descriptor's
        // size, which matters just for a text stored in place.
        pv = NewCleared(static_cast<U64>(len));
        if (!pv) return DATATYPE_ERR_MEMORY;
        *ppv = pv;
      } else if (!bAllocated && len > t->nSizeofType) {
        return DATATYPE_ERR_SHORT;  // the text does not fit the value's place
      }
      return r.Get(pv, len) < 0 ? DATATYPE_ERR_SHORT : 0;
    }
    case G_DF_WSTRING: {
      int units = 0;
      // Whole 4-byte units are counted, so one to three stray bytes at the end cannot be taken for
      // part of a terminator.
      const int avail = *r.pnRemaining / 4;
      while (units < avail && ReadU32(r.Here() + static_cast<size_t>(units) * 4) != 0) ++units;
      // Reaching the end of the units means that no terminator was found.
      if (units >= avail) return DATATYPE_ERR_SHORT;
      const int len = (units + 1) * 4;
      if (!pv) {
        pv = NewCleared(static_cast<U64>(len));
        if (!pv) return DATATYPE_ERR_MEMORY;
        *ppv = pv;
      } else if (!bAllocated && len > t->nSizeofType) {
        return DATATYPE_ERR_SHORT;
      }
      return r.Get(pv, len) < 0 ? DATATYPE_ERR_SHORT : 0;
    }
    case G_DF_BUFFER: {
      C_BUFFER* b = static_cast<C_BUFFER*>(pv);
      // The field is emptied before anything can fail, so a later release does not meet an old
      // pointer. What the place held before is overwritten, not freed.
      b->nSize = 0;
      b->pData = nullptr;
      U32 size;
      if (r.GetU32(&size) < 0) return DATATYPE_ERR_SHORT;
      const int n = static_cast<int>(size);
      // A size above 0x7FFFFFFF becomes negative as an int and is refused here, together with one
      // larger than the remaining stream, before any memory is requested.
      if (n < 0 || !r.Has(n)) return DATATYPE_ERR_SHORT;
      if (n == 0) return 0;
      b->pData = NewCleared(static_cast<U64>(n));
      if (!b->pData) return DATATYPE_ERR_MEMORY;
      // The size is set once the block exists, so the value does not claim bytes it does not have.
      b->nSize = n;
      return r.Get(b->pData, n) < 0 ? DATATYPE_ERR_SHORT : 0;
    }
    case G_DF_EXCLUDED:
      // Excluded values have no bytes in the stream. Their place is cleared so that the receiver
      // does not see leftovers.
      memset(pv, 0, static_cast<size_t>(t->nSizeofType > 0 ? t->nSizeofType : 0));
      return 0;
    case G_DF_STRUCT: {
      U32 version;
      if (r.GetU32(&version) < 0) return DATATYPE_ERR_SHORT;
      // Equal versions read straight into the value; any other number is looked up among the
      // previous layouts, and one that is not found ends in a version error.
      if (version == static_cast<U32>(t->nVersion)) return ReadStruct(r, pv, t);
      return ReadOlderStruct(r, pv, t, version);
    }
    case G_DF_DYNAMIC_ARRAY: {
      DYNAMIC_ARRAY* a = static_cast<DYNAMIC_ARRAY*>(pv);
      const G_DATA_TYPE* e = Element(t);
      a->nMembers = 0;
      a->pData = nullptr;
      if (!e || e->nSizeofType <= 0) return DATATYPE_ERR_FORMAT;
      U32 raw;
      if (r.GetU32(&raw) < 0) return DATATYPE_ERR_SHORT;
      const int count = static_cast<int>(raw);
      if (count <= 0) {
        // A count of zero or less has no elements after it. It is kept as it came, so the value
        // serialises to the same count again.
        a->nMembers = count;
        return 0;
      }
      // The check comes before the allocation, so a few bytes announcing millions of elements do
      // not cause a huge request.
      if (!CountFits(r, count, e)) return DATATYPE_ERR_SHORT;
      void* data = NewCleared(static_cast<U64>(count) * static_cast<U64>(e->nSizeofType));
      if (!data) return DATATYPE_ERR_MEMORY;
      // Cleared elements are empty values, so the array can be released
      // whatever number of them gets filled.
      a->pData = data;
      a->nMembers = count;
      return ReadElements(r, static_cast<U8*>(data), count, e);
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
      const G_DATA_TYPE* e = Element(t);
      void*** slot = static_cast<void***>(pv);
      *slot = nullptr;
      if (!e || e->eDataFormat != G_DF_POINTER_TO_TYPE) return DATATYPE_ERR_FORMAT;
      U32 raw;
      if (r.GetU32(&raw) < 0) return DATATYPE_ERR_SHORT;
      const int count = static_cast<int>(raw);
      if (count <= 0) return 0;
      if (!CountFits(r, count, e)) return DATATYPE_ERR_SHORT;
      // One slot more than the count: the cleared last slot is the terminating null even when all
      // the entries are present.
      void** arr = static_cast<void**>(NewCleared((static_cast<U64>(count) + 1) * sizeof(void*)));
      if (!arr) return DATATYPE_ERR_MEMORY;
      *slot = arr;
      // A NULL entry in the stream is dropped, so the array stays NULL-ended
      // right after its last entry and its release finds every entry.
      int filled = 0;
      for (int i = 0; i < count; ++i) {
        const int rc = r.InPlace(&arr[filled], e);
        // The slot is tested before the result, so an entry that failed halfway stays in the array
        // and gets released with it. For the stream entries A, null, B, the null leaves filled at
        // 1 and B lands in slot 1.
        if (arr[filled]) ++filled;
        if (rc < 0) return rc;
      }
      return 0;
    }
    case G_DF_POINTER_TO_TYPE: {
      const G_DATA_TYPE* e = Element(t);
      void** slot = static_cast<void**>(pv);
      *slot = nullptr;
      if (!e) return DATATYPE_ERR_FORMAT;
      U32 marker;
      if (r.GetU32(&marker) < 0) return DATATYPE_ERR_SHORT;
      if (marker == 0) return 0;
      void* pointee = nullptr;
      // Starting from a null pointee makes the element's deserialiser allocate it. A pointed-to
      // text thus gets a block of its full length and is not bound by the size in its descriptor.
      const int rc = r.Nested(&pointee, e);
      *slot = pointee;  // also after a failure, so the caller can release it
      return rc < 0 ? rc : 0;
    }
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* e = Element(t);
      if (!e || e->nSizeofType <= 0) return DATATYPE_ERR_FORMAT;
      const int count = t->nSizeofType / e->nSizeofType;
      return count < 1 ? 0 : ReadElements(r, static_cast<U8*>(pv), count, e);
    }
    default:
      return r.Get(pv, FixedStreamSize(t)) < 0 ? DATATYPE_ERR_SHORT : 0;
  }
}

// ---- compatibility -----------------------------------------------------------

BOOLEAN Compatible(const G_DATA_TYPE* a, const G_DATA_TYPE* b, int depth) {
  // The same descriptor matches itself without a look at its format, so two identical custom
  // descriptors are compatible while two different ones are refused further down.
  if (a == b) return TRUE;
  if (!a || !b) return FALSE;
  if (a->eDataFormat != b->eDataFormat) return FALSE;
  if (a->eDataFormat < G_DF_UNSIGNED64 || a->eDataFormat > G_DF_STRUCT) return FALSE;
  // Types that point back to themselves would recurse forever. Beyond the limit no difference has
  // been found, so the answer stays positive.
  if (depth > DATATYPE_MAX_NESTING) return TRUE;  // as far as can be told
  switch (a->eDataFormat) {
    case G_DF_ENUM:
    case G_DF_OPAQUE:
    case G_DF_EXCLUDED:
      // These formats take their size from the descriptor, so the format alone does not settle the
      // layout.
      return a->nSizeofType == b->nSizeofType;
    case G_DF_FIXED_ARRAY:
    case G_DF_DYNAMIC_ARRAY:
    case G_DF_NULL_TERM_PTR_ARRAY:
    case G_DF_POINTER_TO_TYPE:
      // With at least one list missing, this is true just when both are missing.
      if (!a->DataTypes || !b->DataTypes) return a->DataTypes == b->DataTypes;
      return Compatible(a->DataTypes[0], b->DataTypes[0], depth + 1);
    case G_DF_STRUCT: {
      if (!a->DataTypes || !b->DataTypes) return a->DataTypes == b->DataTypes;
      const G_DATA_TYPE* const* ma = a->DataTypes;
      const G_DATA_TYPE* const* mb = b->DataTypes;
      for (; *ma && *mb; ++ma, ++mb)
        if (!Compatible(*ma, *mb, depth + 1)) return FALSE;
      // Both lists have to end together, so a struct with an extra member at its end is not
      // compatible. Names, units and versions play no part in the comparison.
      return *ma == nullptr && *mb == nullptr;
    }
    default:
      return TRUE;
  }
}

bool ValidUnit(G_DATA_UNIT u) { return u >= 0 && u < G_DATA_UNIT_COUNT; }

}  // namespace

// ---------------------------------------------------------------------------
// The standard functions
// ---------------------------------------------------------------------------

int DATATYPE_nStandardSerializedLength(void* pvStruct, const G_DATA_TYPE* pDataType) {
  if (!pDataType || !pvStruct) return DATATYPE_ERR_FORMAT;
  const int rc = CheckAligned(pvStruct, pDataType);
  if (rc < 0) return rc;
  const long long n = Length(pvStruct, pDataType);
  if (n < 0) return static_cast<int>(n);
  // The sum is kept in 64 bits until here; a stream too long for an int is reported as an error
  // instead of wrapping.
  return n > 0x7FFFFFFF ? DATATYPE_ERR_SHORT : static_cast<int>(n);
}

int DATATYPE_nStandardSerializer(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                                 const G_DATA_TYPE* pDataType) {
  if (!pDataType || !pvStruct || !ppvSerialized || !pnRemaining || !pnSize) return DATATYPE_ERR_FORMAT;
  int rc = CheckAligned(pvStruct, pDataType);
  if (rc < 0) return rc;
  // The length is asked through the descriptor and not from Length directly, so a type with its
  // own length function is measured by that one.
  const int n = pDataType->pfLength(pvStruct, pDataType);
  if (n < 0) return n;
  bool bAllocated = false;
  if (!*ppvSerialized) {
    // At least 1 byte is requested, since a value made of excluded parts alone can have a length
    // of 0.
    void* block = H_MEMORY_pvMallocExternal(static_cast<U32>(n > 0 ? n : 1));
    if (!block) return DATATYPE_ERR_MEMORY;
    *ppvSerialized = block;
    *pnRemaining = n;
    *pnSize = 0;
    bAllocated = true;
  } else if (n > *pnRemaining) {
    return DATATYPE_ERR_SHORT;
  }
  rc = Write(pvStruct, static_cast<U8*>(*ppvSerialized), pnRemaining, pnSize, pDataType);
  // The two passes must agree. They differ when a nested type's own serialiser writes another
  // number of bytes than its length function announced, and the readers after it would then lose
  // their place.
  if (rc >= 0 && rc != n) rc = DATATYPE_ERR_LENGTH;
  if (rc < 0 && bAllocated) {
    // Just a block made in this call is freed; a buffer passed in stays with the caller. The
    // caller's stream pointer is not advanced on success either, so the caller adds the returned
    // byte count itself.
    H_MEMORY_vFree(*ppvSerialized);
    *ppvSerialized = nullptr;
  }
  return rc;
}

int DATATYPE_nStandardDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                   const G_DATA_TYPE* pDataType) {
  if (!pDataType || !ppvStruct || !pnRemaining || !pnSize) return DATATYPE_ERR_FORMAT;
  if (*pnRemaining < 0) return DATATYPE_ERR_SHORT;
  if (!Handled(pDataType)) return DATATYPE_ERR_FORMAT;
  DepthGuard depth;
  if (depth.TooDeep()) return DATATYPE_ERR_NESTING;
  // Checks a place the caller supplied. With a null pointer it passes, and the block is made
  // below.
  const int rc = CheckAligned(*ppvStruct, pDataType);
  if (rc < 0) return rc;
  bool bAllocated = false;
  const bool bText = pDataType->eDataFormat == G_DF_STRING || pDataType->eDataFormat == G_DF_WSTRING;
  if (!*ppvStruct) {
    bAllocated = true;
    if (!bText) {  // a text gets a block of its own length once that is known
      // The cleared block is handed to the caller before reading starts and stays there if reading
      // fails. The caller then releases it through the descriptor's deallocator with
      // bTypeAllocated set, which also frees the members filled so far.
      void* block = NewCleared(static_cast<U64>(pDataType->nSizeofType > 0 ? pDataType->nSizeofType : 1));
      if (!block) return DATATYPE_ERR_MEMORY;
      *ppvStruct = block;
    }
  }
  Reader r{static_cast<const U8*>(pvSerialized), pnRemaining, pnSize};
  const int result = Read(r, ppvStruct, bAllocated, pDataType);
  // Returns the bytes this value took, while the caller's two counters have moved by the same
  // amount during the read.
  return result < 0 ? result : r.consumed;
}

int DATATYPE_nStandardDeallocator(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType) {
  if (!pvStruct || !pDataType) return 0;
  int rc = CheckAligned(pvStruct, pDataType);
  if (rc < 0) return rc;
  const G_DATA_TYPE* e = Element(pDataType);
  switch (pDataType->eDataFormat) {
    case G_DF_BUFFER: {
      C_BUFFER* b = static_cast<C_BUFFER*>(pvStruct);
      H_MEMORY_vFree(b->pData);
      b->pData = nullptr;
      b->nSize = 0;
      break;
    }
    case G_DF_DYNAMIC_ARRAY: {
      DYNAMIC_ARRAY* a = static_cast<DYNAMIC_ARRAY*>(pvStruct);
      if (a->nMembers >= 1 && a->pData) {
        // Elements that own nothing need no call each; freeing the array's block is enough.
        if (e && e->nSizeofType > 0 && !OwnsNothing(e))
          for (int i = 0; i < a->nMembers; ++i)
            e->pfDeallocate(static_cast<U8*>(a->pData) + static_cast<size_t>(i) * e->nSizeofType, FALSE, e);
        // The block goes after its elements, because releasing them reads the pointers stored in
        // it.
        H_MEMORY_vFree(a->pData);
      }
      a->pData = nullptr;
      // Clearing pointer and count turns the field into an empty array, so a second release finds
      // nothing to free.
      a->nMembers = 0;
      break;
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
      if (!e || e->eDataFormat != G_DF_POINTER_TO_TYPE) return DATATYPE_ERR_FORMAT;
      void*** slot = static_cast<void***>(pvStruct);
      if (void** arr = *slot) {
        // FALSE, because the slots are part of the array's block. The pointer type's release frees
        // what each slot points to, then the array itself follows.
        for (int i = 0; arr[i]; ++i) e->pfDeallocate(&arr[i], FALSE, e);
        H_MEMORY_vFree(arr);
      }
      *slot = nullptr;
      break;
    }
    case G_DF_POINTER_TO_TYPE: {
      void** slot = static_cast<void**>(pvStruct);
      // TRUE, because the pointee is a heap block of its own. Values that are pointed to must
      // therefore come from the H_MEMORY heap and have a single owner.
      if (*slot && e) e->pfDeallocate(*slot, TRUE, e);
      *slot = nullptr;
      break;
    }
    case G_DF_STRUCT:
      if (pDataType->DataTypes) {
        rc = ForEachMember(pDataType, [&](const G_DATA_TYPE* m, int offset) {
          // Members lie inside the struct, so FALSE keeps them from being freed as blocks; they
          // give up just what they own.
          return m->pfDeallocate(static_cast<U8*>(pvStruct) + offset, FALSE, m);
        });
        if (rc < 0) return rc;
      }
      break;
    case G_DF_FIXED_ARRAY:
      if (e && e->nSizeofType > 0 && !OwnsNothing(e)) {
        const int count = pDataType->nSizeofType / e->nSizeofType;
        for (int i = 0; i < count; ++i)
          e->pfDeallocate(static_cast<U8*>(pvStruct) + static_cast<size_t>(i) * e->nSizeofType, FALSE, e);
      }
      break;
    default:
      break;
  }
  // The value's own block goes last, after all its members have been visited. Strings have no case
  // above, as their text is this block.
  if (bTypeAllocated) H_MEMORY_vFree(pvStruct);
  return 0;
}

int DATATYPE_nStandardAlignment(ALIGN_TYPE eAlignType, const G_DATA_TYPE* pDataType) {
  if (!pDataType) return DATATYPE_ERR_FORMAT;
  const bool inStruct = eAlignType == ALIGN_STRUCT;
  // Values holding a pointer take the host's pointer alignment.
  constexpr int PTR = static_cast<int>(alignof(void*));
  // Ties the constant to the real types: if either one needed another alignment than a pointer,
  // the offsets worked out from it would no longer match the compiler's.
  static_assert(alignof(C_BUFFER) == alignof(void*) && alignof(DYNAMIC_ARRAY) == alignof(void*));
  switch (pDataType->eDataFormat) {
    case G_DF_UNSIGNED64:
    case G_DF_SIGNED64:
    case G_DF_DOUBLE:
      // As a struct member a 64-bit value sits on a multiple of 8, but a value standing alone is
      // accepted on a multiple of 4.
      return inStruct ? 8 : 4;
    case G_DF_UNSIGNED32:
    case G_DF_SIGNED32:
    case G_DF_FLOAT:
    case G_DF_WSTRING:
      return 4;
    case G_DF_ENUM: {
      const int size = pDataType->nSizeofType;
      const int limit = inStruct ? 8 : 4;
      // An enum aligns to its own size up to the limit: 2 bytes give 2, and 8 bytes give 8 within
      // a struct but 4 standing alone.
      return size < limit ? size : limit;
    }
    case G_DF_VOID_POINTER:
    case G_DF_BUFFER:
    case G_DF_DYNAMIC_ARRAY:
    case G_DF_NULL_TERM_PTR_ARRAY:
    case G_DF_POINTER_TO_TYPE:
      return PTR;
    case G_DF_BOOLEAN:
    case G_DF_UNSIGNED8:
    case G_DF_SIGNED8:
    case G_DF_STRING:
      return 1;
    case G_DF_UNSIGNED16:
    case G_DF_SIGNED16:
      return 2;
    case G_DF_OPAQUE:
    case G_DF_EXCLUDED: {
      const int limit = inStruct ? 8 : 4;
      // The size of such a block says nothing about its contents, so the descriptor states the
      // alignment and the limit just caps it.
      return pDataType->nAlignment < limit ? pDataType->nAlignment : limit;
    }
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* e = Element(pDataType);
      // An array starts where its first element may start, so it takes over the element's
      // alignment.
      return e ? e->pfAlignment(eAlignType, e) : DATATYPE_ERR_FORMAT;
    }
    case G_DF_STRUCT: {
      int largest = 1;
      if (pDataType->DataTypes)
        for (const G_DATA_TYPE* const* m = pDataType->DataTypes; *m; ++m) {
          const int a = (*m)->pfAlignment(eAlignType, *m);
          if (a < 0) return a;
          // A struct is aligned like its strictest member: with a U8, a U32 and a double it is 8
          // for ALIGN_STRUCT and 4 for ALIGN_MEMORY.
          if (a > largest) largest = a;
        }
      return largest;
    }
    default:
      return DATATYPE_ERR_FORMAT;
  }
}

int DATATYPE_nStandardXmlWriter(void*, GXML_WRITER*, const char*, const G_DATA_TYPE*) {
  return DATATYPE_ERR_XML_WRITE;
}

int DATATYPE_nStandardXmlReader(void**, GXML_READER*, const G_DATA_TYPE*) { return DATATYPE_ERR_XML_READ; }

BOOLEAN DATATYPE_bCompatibleTypes(const G_DATA_TYPE* pDataType1, const G_DATA_TYPE* pDataType2) {
  return Compatible(pDataType1, pDataType2, 0);
}

G_DATA_DIMENSION DATATYPE_eDimension(G_DATA_UNIT eUnit) {
  // An invalid unit gives the count, which is no dimension, so the result has to be checked before
  // it is used as an index.
  return ValidUnit(eUnit) ? s_DataDimensionTable[eUnit] : G_DATA_DIMENSION_COUNT;
}

const DATA_UNIT_CONVERSION_INFO* DATATYPE_pConversion(G_DATA_UNIT eUnit) {
  // The pointer leads into the constant table, so it stays valid and must not be freed.
  return ValidUnit(eUnit) ? &s_DataConversionTable[eUnit] : nullptr;
}

double DATATYPE_dConvertUnitToUnit(double dValue, G_DATA_UNIT eUnitFrom, G_DATA_UNIT eUnitTo) {
  if (!ValidUnit(eUnitFrom) || !ValidUnit(eUnitTo) || s_DataDimensionTable[eUnitFrom] != s_DataDimensionTable[eUnitTo]) {
    log_me("DATATYPE_dConvertDataToUnit: Incompatible unit conversion - returning 0.0");
    return 0.0;
  }
  const DATA_UNIT_CONVERSION_INFO& from = s_DataConversionTable[eUnitFrom];
  const DATA_UNIT_CONVERSION_INFO& to = s_DataConversionTable[eUnitTo];
  // The value is taken to the base unit with the first ratio and offset, and the second pair is
  // undone. 100 Celsius to Fahrenheit: (0 + 17.777779 + 100 * 1) / 0.5555556, about 212.
  return (from.dConversionOffset - to.dConversionOffset + dValue * from.dConversionRatio) / to.dConversionRatio;
}

double DATATYPE_dConvertDataToUnit(double dValue, const G_DATA_TYPE* pDataTypeFrom, G_DATA_UNIT eUnitTo) {
  // A missing descriptor is turned into an invalid unit, so it ends in the same log entry and 0.0
  // as an incompatible one.
  return DATATYPE_dConvertUnitToUnit(dValue, pDataTypeFrom ? pDataTypeFrom->eDataUnit : G_DATA_UNIT_COUNT, eUnitTo);
}

double DATATYPE_dConvertUnitToData(double dValue, G_DATA_UNIT eUnitFrom, const G_DATA_TYPE* pDataTypeTo) {
  return DATATYPE_dConvertUnitToUnit(dValue, eUnitFrom, pDataTypeTo ? pDataTypeTo->eDataUnit : G_DATA_UNIT_COUNT);
}

int DATATYPE_nMemberOffset(const G_DATA_TYPE* pDataType, int nMember) {
  if (!pDataType || pDataType->eDataFormat != G_DF_STRUCT || !pDataType->DataTypes) return -1;
  int index = 0, found = -1;
  const int rc = ForEachMember(pDataType, [&](const G_DATA_TYPE*, int offset) {
    // The walk goes on after the member is found, so a layout error further back still gives -1.
    // An index outside the list leaves found at -1 as well.
    if (index++ == nMember) found = offset;
    return 0;
  });
  return rc < 0 ? -1 : found;
}

int DATATYPE_nStructEnd(const G_DATA_TYPE* pDataType) {
  if (!pDataType || pDataType->eDataFormat != G_DF_STRUCT || !pDataType->DataTypes) return -1;
  int end = 0;
  const int rc = ForEachMember(pDataType, [&](const G_DATA_TYPE* m, int offset) {
    // Each member overwrites the end, so the last one remains. A struct without members ends at 0.
    end = offset + m->nSizeofType;
    return 0;
  });
  const int align = pDataType->pfAlignment(ALIGN_STRUCT, pDataType);
  // Adds the padding at the end as a compiler does: a U32 followed by a U8 ends at 5, which rounds
  // up to 8 with alignment 4.
  return rc < 0 || align < 0 ? -1 : RoundUp(end, align);
}

// ---------------------------------------------------------------------------
// Standard descriptors
// ---------------------------------------------------------------------------

#define DT_SCALAR(name, format, unit, size) \
  const G_DATA_TYPE name = {#name, format, unit, 0, nullptr, nullptr, size, 0, DATATYPE_STANDARD_FUNCTIONS, nullptr}

// With the undefined format the standard alignment returns a format error, so the standard
// serialiser and deserialiser refuse this descriptor.
DT_SCALAR(DT_DEFAULT, G_DF_UNDEFINED, G_DU_NONE, 0);
DT_SCALAR(DT_UNSIGNED64, G_DF_UNSIGNED64, G_DU_NONE, 8);
DT_SCALAR(DT_SIGNED64, G_DF_SIGNED64, G_DU_NONE, 8);
DT_SCALAR(DT_DOUBLE, G_DF_DOUBLE, G_DU_NONE, 8);
DT_SCALAR(DT_UNSIGNED32, G_DF_UNSIGNED32, G_DU_NONE, 4);
DT_SCALAR(DT_SIGNED32, G_DF_SIGNED32, G_DU_NONE, 4);
DT_SCALAR(DT_FLOAT, G_DF_FLOAT, G_DU_NONE, 4);
DT_SCALAR(DT_UNSIGNED16, G_DF_UNSIGNED16, G_DU_NONE, 2);
DT_SCALAR(DT_SIGNED16, G_DF_SIGNED16, G_DU_NONE, 2);
DT_SCALAR(DT_UNSIGNED8, G_DF_UNSIGNED8, G_DU_NONE, 1);
DT_SCALAR(DT_SIGNED8, G_DF_SIGNED8, G_DU_NONE, 1);
DT_SCALAR(DT_BOOLEAN, G_DF_BOOLEAN, G_DU_NONE, 1);
// The size is the one in memory, which the struct offsets need; in the stream the value takes 4
// bytes.
DT_SCALAR(DT_POINTER, G_DF_VOID_POINTER, G_DU_NONE, (int)sizeof(void*));
// The size limits a text read in place: "abc" with its terminator fits the 4 bytes, "abcd" does
// not. A text reached through a pointer gets a block of its own length.
DT_SCALAR(DT_STRING, G_DF_STRING, G_DU_NONE, 4);
// Room for one 4-byte character and its terminator when read in place.
DT_SCALAR(DT_WSTRING, G_DF_WSTRING, G_DU_NONE, 8);
DT_SCALAR(DT_BUFFER, G_DF_BUFFER, G_DU_NONE, (int)sizeof(C_BUFFER));

// From here on the descriptors carry a unit, which DATATYPE_dConvertDataToUnit and
// DATATYPE_dConvertUnitToData take as their side of the conversion.
DT_SCALAR(DT_DISTANCE, G_DF_FLOAT, G_DU_METERS, 4);
DT_SCALAR(DT_DEPTH, G_DF_FLOAT, G_DU_METERS, 4);
DT_SCALAR(DT_ALTITUDE, G_DF_FLOAT, G_DU_METERS, 4);
DT_SCALAR(DT_SPEED, G_DF_FLOAT, G_DU_MPS, 4);
DT_SCALAR(DT_TIME, G_DF_FLOAT, G_DU_SECONDS, 4);
// An integer, unlike the durations above: a float holds whole numbers exactly just up to 16777216,
// too few for a large count of seconds.
DT_SCALAR(DT_DATETIME, G_DF_UNSIGNED32, G_DU_SECONDS, 4);
DT_SCALAR(DT_PRESSURE, G_DF_FLOAT, G_DU_HECTOPASCALS, 4);
DT_SCALAR(DT_VOLUME, G_DF_FLOAT, G_DU_M3, 4);
DT_SCALAR(DT_POTENTIAL, G_DF_FLOAT, G_DU_VOLTS, 4);
DT_SCALAR(DT_CURRENT, G_DF_FLOAT, G_DU_AMPERES, 4);
DT_SCALAR(DT_TEMPERATURE, G_DF_FLOAT, G_DU_CELSIUS, 4);
DT_SCALAR(DT_HEADING, G_DF_FLOAT, G_DU_DEG_TRUE, 4);
// Shares the unit of the heading, so the two have the same dimension and convert into each other
// without an error.
DT_SCALAR(DT_MAGVAR, G_DF_FLOAT, G_DU_DEG_TRUE, 4);
DT_SCALAR(DT_RATEOFTURN, G_DF_FLOAT, G_DU_DEG_PER_MINUTE, 4);
DT_SCALAR(DT_LATITUDE, G_DF_FLOAT, G_DU_DEG_LATITUDE, 4);
DT_SCALAR(DT_LONGITUDE, G_DF_FLOAT, G_DU_DEG_LONGITUDE, 4);

#define DT_PTR_TO(target)                                                                           \
  const G_DATA_TYPE* const DT_PTR_TO_##target##_MEMBER_LIST[] = {&DT_##target, nullptr};            \
  const G_DATA_TYPE DT_PTR_TO_##target = DATATYPE_OF_ELEMENT("DT_PTR_TO_" #target, G_DF_POINTER_TO_TYPE, \
                                                             sizeof(void*), DT_PTR_TO_##target##_MEMBER_LIST)

// Each use defines a list of one element type with its null terminator, then the pointer
// descriptor that refers to it. The target's descriptor must be declared before, because the list
// takes its address.
DT_PTR_TO(UNSIGNED64);
DT_PTR_TO(UNSIGNED32);
DT_PTR_TO(UNSIGNED16);
DT_PTR_TO(UNSIGNED8);
DT_PTR_TO(SIGNED64);
DT_PTR_TO(SIGNED32);
DT_PTR_TO(SIGNED16);
DT_PTR_TO(SIGNED8);
DT_PTR_TO(DOUBLE);
DT_PTR_TO(FLOAT);
DT_PTR_TO(POINTER);
DT_PTR_TO(BOOLEAN);
// The pointer form suits texts of any length, since the reader allocates the pointee by the length
// found in the stream.
DT_PTR_TO(STRING);
DT_PTR_TO(WSTRING);
DT_PTR_TO(BUFFER);
