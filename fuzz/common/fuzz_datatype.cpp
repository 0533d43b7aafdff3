// Random bytes to the standard deserialiser. The first byte chooses one of a
// set of descriptors covering every kind (scalars, texts, buffers, arrays,
// pointers, nested and versioned structs, a self-nesting list); the rest is
// the stream. A value that reads must stream again to exactly its length,
// and that stream must read back whole; every value is released.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common/datatype.h"
#include "common/gmsg.h"
#include "kernel/l_options.h"
#include "kernel/h_memory.h"

namespace {

// One element of the nested arrays and pointers below. The descriptor list that follows names one
// type per member in declaration order and ends with a null pointer, so a member added, dropped or
// moved here needs the same change there.
struct ENTRY {
  U8 u8Kind;
  U32 u32Value;
  char* pcName;
  U16* pu16Extra;
};
const G_DATA_TYPE* const ENTRY_LIST[] = {&DT_UNSIGNED8, &DT_UNSIGNED32, &DT_PTR_TO_STRING, &DT_PTR_TO_UNSIGNED16,
                                         nullptr};
const G_DATA_TYPE DT_ENTRY = DATATYPE_STRUCT("DT_ENTRY", ENTRY, ENTRY_LIST);
const G_DATA_TYPE* const ENTRY_ELEMENT[] = {&DT_ENTRY, nullptr};
const G_DATA_TYPE DT_ENTRIES = DATATYPE_OF_ELEMENT("DT_ENTRIES", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), ENTRY_ELEMENT);
const G_DATA_TYPE DT_PTR_TO_ENTRY = DATATYPE_OF_ELEMENT("DT_PTR_TO_ENTRY", G_DF_POINTER_TO_TYPE, sizeof(void*), ENTRY_ELEMENT);
const G_DATA_TYPE* const PTR_ENTRY_ELEMENT[] = {&DT_PTR_TO_ENTRY, nullptr};
// The elements here are pointers to ENTRY, unlike DT_ENTRIES, which holds the structs themselves
// in a DYNAMIC_ARRAY.
const G_DATA_TYPE DT_ENTRY_PTRS =
    DATATYPE_OF_ELEMENT("DT_ENTRY_PTRS", G_DF_NULL_TERM_PTR_ARRAY, sizeof(void*), PTR_ENTRY_ELEMENT);
const G_DATA_TYPE* const U8_ELEMENT[] = {&DT_UNSIGNED8, nullptr};
const G_DATA_TYPE DT_NAME8 = DATATYPE_OF_ELEMENT("DT_NAME8", G_DF_FIXED_ARRAY, 8, U8_ELEMENT);
const G_DATA_TYPE* const U32_ELEMENT[] = {&DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_U32S = DATATYPE_OF_ELEMENT("DT_U32S", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), U32_ELEMENT);
const G_DATA_TYPE* const TEXT_ELEMENT[] = {&DT_PTR_TO_STRING, nullptr};
const G_DATA_TYPE DT_TEXTS = DATATYPE_OF_ELEMENT("DT_TEXTS", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), TEXT_ELEMENT);
// The sizes 8, 6 and 4 of this block and the next two must equal those of u64Skipped, au8Opaque
// and eKind in RECORD, or the members after them would be described at wrong offsets.
const G_DATA_TYPE DT_SKIPPED = DATATYPE_BLOCK("DT_SKIPPED", G_DF_EXCLUDED, 8, 8);
const G_DATA_TYPE DT_BLOB = DATATYPE_BLOCK("DT_BLOB", G_DF_OPAQUE, 6, 4);
const G_DATA_TYPE DT_KIND = DATATYPE_BLOCK("DT_KIND", G_DF_ENUM, 4, 0);

// Mixes the kinds in one struct, so that a fault in placing one member shows in those after it.
// Its 13 members pair one to one with RECORD_LIST.
struct RECORD {
  U32 u32Id;
  DYNAMIC_ARRAY Entries;
  U8 au8Name[8];
  double dWhen;
  C_BUFFER Blob;
  ENTRY* pBest;
  void** ppOthers;
  U64 u64Skipped;
  U8 au8Opaque[6];
  S32 eKind;
  U32* pwcTitle;
  DYNAMIC_ARRAY Texts;
  void* pvHandle;
};
const G_DATA_TYPE* const RECORD_LIST[] = {&DT_UNSIGNED32, &DT_ENTRIES,   &DT_NAME8,   &DT_DOUBLE,
                                          &DT_BUFFER,     &DT_PTR_TO_ENTRY, &DT_ENTRY_PTRS, &DT_SKIPPED,
                                          &DT_BLOB,       &DT_KIND,      &DT_PTR_TO_WSTRING, &DT_TEXTS,
                                          &DT_POINTER,    nullptr};
const G_DATA_TYPE DT_RECORD = DATATYPE_STRUCT("DT_RECORD", RECORD, RECORD_LIST);

// An older layout converted into the newest.
struct OLD_RECORD {
  U16 u16Id;
  char* pcName;
};
// Carries over only the id, widened from 16 to 32 bits, and leaves the other fields of the new
// record as they came. Clearing pcName after the free keeps a later release of the old struct from
// freeing the name twice.
int Convert(void* pNew, void* pOld, const G_DATA_TYPE*, const G_DATA_TYPE*) {
  RECORD* r = static_cast<RECORD*>(pNew);
  OLD_RECORD* o = static_cast<OLD_RECORD*>(pOld);
  r->u32Id = o->u16Id;
  H_MEMORY_vFree(o->pcName);  // the converter owns what it does not keep
  o->pcName = nullptr;
  return 0;
}
const G_DATA_TYPE* const OLD_LIST[] = {&DT_UNSIGNED16, &DT_PTR_TO_STRING, nullptr};
// The converter sits on the older descriptor, while version 2 below links back to it and has none
// of its own.
const G_DATA_TYPE DT_OLD_RECORD = DATATYPE_STRUCT_VERSION("DT_OLD_RECORD", 1, sizeof(OLD_RECORD), OLD_LIST, nullptr, Convert);
const G_DATA_TYPE DT_RECORD_V2 =
    DATATYPE_STRUCT_VERSION("DT_RECORD_V2", 2, sizeof(RECORD), RECORD_LIST, &DT_OLD_RECORD, nullptr);

// A list that nests through its own descriptor.
struct LINK {
  U32 u32Value;
  LINK* pNext;
};
// Declared ahead of its definition because the descriptors form a cycle: DT_LINK lists
// DT_PTR_TO_LINK, whose element is DT_LINK again.
extern const G_DATA_TYPE DT_LINK;
const G_DATA_TYPE* const LINK_ELEMENT[] = {&DT_LINK, nullptr};
const G_DATA_TYPE DT_PTR_TO_LINK = DATATYPE_OF_ELEMENT("DT_PTR_TO_LINK", G_DF_POINTER_TO_TYPE, sizeof(void*), LINK_ELEMENT);
const G_DATA_TYPE* const LINK_LIST[] = {&DT_UNSIGNED32, &DT_PTR_TO_LINK, nullptr};
const G_DATA_TYPE DT_LINK = DATATYPE_STRUCT("DT_LINK", LINK, LINK_LIST);

// The position decides which input byte selects a type: with 22 entries, bytes 0 and 22 both give
// DT_RECORD. Adding or reordering entries changes what saved inputs exercise.
const G_DATA_TYPE* const s_types[] = {
    &DT_RECORD,        &DT_RECORD_V2,    &DT_LINK,          &DT_ENTRIES,     &DT_ENTRY_PTRS, &DT_U32S,
    &DT_TEXTS,         &DT_BUFFER,       &DT_PTR_TO_STRING, &DT_PTR_TO_WSTRING, &DT_STRING,  &DT_WSTRING,
    &DT_GMSG_STATUS,   &DT_GMSG_ADDRESS, &DT_UNSIGNED64,    &DT_DOUBLE,      &DT_POINTER,    &DT_BOOLEAN,
    &DT_NAME8,         &DT_SKIPPED,      &DT_BLOB,          &DT_PTR_TO_BUFFER,
};
constexpr size_t TYPE_COUNT = sizeof s_types / sizeof s_types[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  // The descriptors describe their structs as the compiler lays them out.
  static const bool s_bLayout = DATATYPE_nStructEnd(&DT_RECORD) == static_cast<int>(sizeof(RECORD)) &&
                                DATATYPE_nStructEnd(&DT_ENTRY) == static_cast<int>(sizeof(ENTRY)) &&
                                DATATYPE_nStructEnd(&DT_LINK) == static_cast<int>(sizeof(LINK));
  if (!s_bLayout) abort();
  // The first byte is needed for the choice, and the upper bound keeps the stream length well
  // inside an int.
  if (size < 1 || size > 0x100000) return 0;
  const G_DATA_TYPE* t = s_types[data[0] % TYPE_COUNT];
  const int streamSize = static_cast<int>(size - 1);
  void* value = nullptr;
  int remaining = streamSize, consumed = 0;
  const int rc = t->pfDeserialize(&value, const_cast<uint8_t*>(data + 1), &remaining, &consumed, t);
  if (rc >= 0) {
    // The three counts must agree: 4 bytes read from a stream of 10 means rc and consumed are 4
    // and remaining is 6. Unread bytes at the end are allowed.
    if (rc > streamSize || rc != consumed || remaining != streamSize - rc) abort();
    const int length = t->pfLength(value, t);
    void* out = nullptr;
    int outRemaining = 0, written = 0;
    // A negative length passes into n, which skips both the writing and the second read. The new
    // length is checked against pfLength, not against rc.
    const int n = length >= 0 ? t->pfSerialize(value, &out, &outRemaining, &written, t) : length;
    if (length >= 0 && n != length) abort();
    if (n > 0) {
      void* again = nullptr;
      int againRemaining = n, againSize = 0;
      if (t->pfDeserialize(&again, out, &againRemaining, &againSize, t) != n) abort();
      t->pfDeallocate(again, TRUE, t);
    }
    H_MEMORY_vFree(out);
  }
  // Also runs after a failed read, since a partly built value may have been left behind.
  if (value) t->pfDeallocate(value, TRUE, t);
  return 0;
}
