// Data type descriptors and the standard serialiser: the exact stream of
// every descriptor kind, a nested record carried there and back, the failure
// codes, reading malformed streams, and unit conversions.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "common/datatype.h"
#include "kernel/l_mem.h"
#include "pelvar_test.h"
#include "kernel/h_memory.h"

namespace {

using Bytes = std::vector<U8>;

// Turns bytes into text such as "01 AB " so that a failed comparison prints both streams in
// readable form.
std::string Hex(const Bytes& b) {
  std::string s;
  // Room for two hex digits, the space and the terminator.
  char t[4];
  for (U8 c : b) {
    snprintf(t, sizeof t, "%02X ", c);
    s += t;
  }
  return s;
}

// Serialises into a fresh block; the code (or the byte count) in *pRc.
Bytes Serialize(void* value, const G_DATA_TYPE* t, int* pRc = nullptr) {
  // A null target with nothing remaining makes the serialiser take a block of its own size. That
  // block belongs to this function, which copies it into the vector and frees it. On a negative
  // code the result is an empty vector.
  void* out = nullptr;
  int remaining = 0, size = 0;
  const int rc = t->pfSerialize(value, &out, &remaining, &size, t);
  if (pRc) *pRc = rc;
  Bytes b;
  if (rc >= 0) {
    // The count is reported twice, as return value and through size, and the new block must be
    // filled exactly, with nothing remaining.
    EXPECT_EQ(size, rc);
    EXPECT_EQ(remaining, 0);
    b.assign(static_cast<U8*>(out), static_cast<U8*>(out) + rc);
    H_MEMORY_vFree(out);
  }
  return b;
}

// Deserialises into a fresh value; *pRc the code or the bytes consumed.
void* Deserialize(const Bytes& b, const G_DATA_TYPE* t, int* pRc) {
  // A null value makes the deserialiser allocate the result. The pointer is returned after a
  // failure too, because a value may be partly built by then; the caller passes it to pfDeallocate
  // whatever the code says.
  void* value = nullptr;
  int remaining = static_cast<int>(b.size()), size = 0;
  *pRc = t->pfDeserialize(&value, const_cast<U8*>(b.data()), &remaining, &size, t);
  if (*pRc >= 0) {
    EXPECT_EQ(size, *pRc);
    // Bytes behind the value stay unread: remaining drops by exactly the count consumed.
    EXPECT_EQ(remaining, static_cast<int>(b.size()) - *pRc);
  }
  return value;
}

// Free blocks of every heap partition: equal before and after a test when
// everything taken was given back.
int FreeHeapBlocks() {
  H_MEMORY_vFree(H_MEMORY_pvMalloc(1));  // the heap is set up at its first use
  int total = 0;
  for (MAP m = 1; m <= 8; ++m) {
    const ERC n = L_MEM_Available(m);
    // L_MEM_Available answers with an ERC, so only positive results are added and an error code
    // cannot lower the total.
    if (n > 0) total += n;
  }
  return total;
}

// ---- descriptors of the tests --------------------------------------------------

const G_DATA_TYPE DT_ENUM16 = DATATYPE_BLOCK("DT_ENUM16", G_DF_ENUM, 2, 0);
// Three bytes travel; the test gives it a block of four to show that the last one stays behind.
const G_DATA_TYPE DT_OPAQUE3 = DATATYPE_BLOCK("DT_OPAQUE3", G_DF_OPAQUE, 3, 4);
const G_DATA_TYPE DT_EXCLUDED4 = DATATYPE_BLOCK("DT_EXCLUDED4", G_DF_EXCLUDED, 4, 4);

// Descriptor lists end with a null entry. A list for an array or a pointer names one element type;
// a list for a struct names its members in order.
const G_DATA_TYPE* const U16_LIST[] = {&DT_UNSIGNED16, nullptr};
const G_DATA_TYPE DT_U16X3 = DATATYPE_OF_ELEMENT("DT_U16X3", G_DF_FIXED_ARRAY, 6, U16_LIST);
const G_DATA_TYPE* const U32_LIST[] = {&DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_U32_ARRAY = DATATYPE_OF_ELEMENT("DT_U32_ARRAY", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), U32_LIST);
const G_DATA_TYPE* const PTR_STRING_LIST[] = {&DT_PTR_TO_STRING, nullptr};
const G_DATA_TYPE DT_TEXT_ARRAY =
    DATATYPE_OF_ELEMENT("DT_TEXT_ARRAY", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), PTR_STRING_LIST);
const G_DATA_TYPE* const PTR_U32_LIST[] = {&DT_PTR_TO_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_U32_PTRS = DATATYPE_OF_ELEMENT("DT_U32_PTRS", G_DF_NULL_TERM_PTR_ARRAY, sizeof(void*), PTR_U32_LIST);
// Wrong on purpose: a pointer array whose element is a plain U32 instead of a pointer type.
// FailuresHaveTheirCodes expects DATATYPE_ERR_FORMAT for it.
const G_DATA_TYPE DT_BAD_PTRS = DATATYPE_OF_ELEMENT("DT_BAD_PTRS", G_DF_NULL_TERM_PTR_ARRAY, sizeof(void*), U32_LIST);

// Where a U64 is aligned to 8 bytes, the compiler leaves four bytes between the members. The
// stream has no such gap: 4 bytes of version, 4 and 8 make 16.
struct PAIR {
  U32 u32First;
  U64 u64Second;
};
const G_DATA_TYPE* const PAIR_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED64, nullptr};
const G_DATA_TYPE DT_PAIR = DATATYPE_STRUCT("DT_PAIR", PAIR, PAIR_LIST);
// Shares the member list of DT_PAIR and differs in its version number. Its streams have the right
// length for DT_PAIR but must be refused because of the version.
const G_DATA_TYPE DT_PAIR_V2 = DATATYPE_STRUCT_VERSION("DT_PAIR_V2", 2, sizeof(PAIR), PAIR_LIST, nullptr, nullptr);

// Mixes member sizes so that offsets need padding, with an excluded member in the middle. The
// excluded one still takes up its place in memory, or u16Value would be looked for at the wrong
// offset.
struct WITH_GAP {
  U8 u8Flag;
  U32 u32Secret;  // does not travel
  U16 u16Value;
};
// The order has to be that of the struct, since member offsets are worked out from this list.
const G_DATA_TYPE* const WITH_GAP_LIST[] = {&DT_UNSIGNED8, &DT_EXCLUDED4, &DT_UNSIGNED16, nullptr};
const G_DATA_TYPE DT_WITH_GAP = DATATYPE_STRUCT("DT_WITH_GAP", WITH_GAP, WITH_GAP_LIST);

// A catch record: nested structs, arrays, texts, a buffer and a pointer.
struct FISH {
  // One byte in front of a U32 forces padding inside each array element as well.
  U8 u8Kind;
  U32 u32DepthCm;
  char* pcName;
};
const G_DATA_TYPE* const FISH_LIST[] = {&DT_UNSIGNED8, &DT_UNSIGNED32, &DT_PTR_TO_STRING, nullptr};
const G_DATA_TYPE DT_FISH = DATATYPE_STRUCT("DT_FISH", FISH, FISH_LIST);
const G_DATA_TYPE* const FISH_ELEMENT[] = {&DT_FISH, nullptr};
const G_DATA_TYPE DT_FISH_ARRAY = DATATYPE_OF_ELEMENT("DT_FISH_ARRAY", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), FISH_ELEMENT);
const G_DATA_TYPE DT_PTR_TO_FISH = DATATYPE_OF_ELEMENT("DT_PTR_TO_FISH", G_DF_POINTER_TO_TYPE, sizeof(void*), FISH_ELEMENT);
const G_DATA_TYPE* const U8_LIST[] = {&DT_UNSIGNED8, nullptr};
// A char array described as six single bytes: it travels in full length, whatever terminator it
// holds.
const G_DATA_TYPE DT_SPOT = DATATYPE_OF_ELEMENT("DT_SPOT", G_DF_FIXED_ARRAY, 6, U8_LIST);

// Combines the kinds tested singly above. Adding or moving a member means changing CATCH_LIST and
// the offsets table in the nested record test in the same way.
struct CATCH {
  U32 u32Id;
  DYNAMIC_ARRAY Fish;
  char acSpot[6];
  U64 u64Time;
  C_BUFFER Photo;
  FISH* pBest;
  U16 u16Crew;
};
const G_DATA_TYPE* const CATCH_LIST[] = {&DT_UNSIGNED32, &DT_FISH_ARRAY, &DT_SPOT,        &DT_UNSIGNED64,
                                         &DT_BUFFER,     &DT_PTR_TO_FISH, &DT_UNSIGNED16, nullptr};
const G_DATA_TYPE DT_CATCH = DATATYPE_STRUCT("DT_CATCH", CATCH, CATCH_LIST);

// A linked list through its own descriptor: a stream can nest it at will.
struct LINK {
  U32 u32Value;
  LINK* pNext;
};
// The descriptor refers to itself through LINK_ELEMENT and DT_PTR_TO_LINK, so its address is
// needed before its definition. Without extern this line would itself be a definition.
extern const G_DATA_TYPE DT_LINK;
const G_DATA_TYPE* const LINK_ELEMENT[] = {&DT_LINK, nullptr};
const G_DATA_TYPE DT_PTR_TO_LINK = DATATYPE_OF_ELEMENT("DT_PTR_TO_LINK", G_DF_POINTER_TO_TYPE, sizeof(void*), LINK_ELEMENT);
const G_DATA_TYPE* const LINK_LIST[] = {&DT_UNSIGNED32, &DT_PTR_TO_LINK, nullptr};
const G_DATA_TYPE DT_LINK = DATATYPE_STRUCT("DT_LINK", LINK, LINK_LIST);

class DataType : public ::testing::Test {
 protected:
  void SetUp() override { pelvar_test_base(); }
};

// ---- the stream of each kind ---------------------------------------------------

struct StreamCase {
  // One value with its expected stream. The value field points at the object described: for a
  // string that is the first character, for a pointer kind it is the address of the pointer
  // variable.
  const char* name;
  const G_DATA_TYPE* type;
  void* value;
  Bytes bytes;
};

// Takes each case through the whole cycle: serialise, ask for the length, deserialise, serialise
// the copy again, release it. The trace names the case in a failure message.
void CheckStreams(const std::vector<StreamCase>& cases) {
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    int rc = 0;
    EXPECT_EQ(Hex(Serialize(c.value, c.type, &rc)), Hex(c.bytes));
    // pfLength must foretell the size without writing anything, and agree with the bytes produced.
    EXPECT_EQ(c.type->pfLength(c.value, c.type), static_cast<int>(c.bytes.size()));
    // Read back, the value streams to the same bytes again.
    void* back = Deserialize(c.bytes, c.type, &rc);
    // Stops at the first stream that is not read completely, since the steps below need a complete
    // value.
    ASSERT_EQ(rc, static_cast<int>(c.bytes.size()));
    // The stream of an excluded field is empty, so the copy has no content to compare.
    if (c.type->eDataFormat != G_DF_EXCLUDED) {
      EXPECT_EQ(Hex(Serialize(back, c.type)), Hex(c.bytes));
    }
    // With TRUE the value's own block goes too, together with what it points to; the block counts
    // in later tests rely on this.
    c.type->pfDeallocate(back, TRUE, c.type);
  }
}

// Expected bytes run from the lowest to the highest. Negative numbers are in two's complement, so
// -2 as S64 gives FE and then seven times FF, and -128 as S8 gives 80.
TEST_F(DataType, ScalarsStreamTheirLittleEndianBytes) {
  static U64 u64 = 0x0102030405060708ull;
  static S64 s64 = -2;
  // The bits of 1.0 are 3FF0000000000000, hence six zero bytes, then F0 3F.
  static double d = 1.0;
  static U32 u32 = 0xDEADBEEF;
  static S32 s32 = -1;
  // The bits of 1.5f are 3FC00000, streamed as 00 00 C0 3F.
  static float f = 1.5f;
  static U16 e16 = 0x1234;
  // The stream holds four bytes for a pointer whatever its width in memory, so the test value is
  // chosen to fit into 32 bits.
  static void* ptr = reinterpret_cast<void*>(0x12345678);
  static BOOLEAN b = 1;
  static U16 u16 = 0xBEEF;
  static S16 s16 = -2;
  static U8 u8 = 0xAB;
  static S8 s8 = -128;
  static float depth = 2.0f;
  static U32 when = 1;
  CheckStreams({
      {"U64", &DT_UNSIGNED64, &u64, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
      {"S64", &DT_SIGNED64, &s64, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"double", &DT_DOUBLE, &d, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"U32", &DT_UNSIGNED32, &u32, {0xEF, 0xBE, 0xAD, 0xDE}},
      {"S32", &DT_SIGNED32, &s32, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"float", &DT_FLOAT, &f, {0, 0, 0xC0, 0x3F}},
      {"enum of 2 bytes", &DT_ENUM16, &e16, {0x34, 0x12}},
      {"pointer as a 32-bit number", &DT_POINTER, &ptr, {0x78, 0x56, 0x34, 0x12}},
      {"boolean", &DT_BOOLEAN, &b, {0x01}},
      {"U16", &DT_UNSIGNED16, &u16, {0xEF, 0xBE}},
      {"S16", &DT_SIGNED16, &s16, {0xFE, 0xFF}},
      {"U8", &DT_UNSIGNED8, &u8, {0xAB}},
      {"S8", &DT_SIGNED8, &s8, {0x80}},
      {"depth in metres", &DT_DEPTH, &depth, {0, 0, 0, 0x40}},
      {"date and time", &DT_DATETIME, &when, {1, 0, 0, 0}},
  });
}

TEST_F(DataType, TextsBuffersAndBlocksStreamAsTheyLie) {
  static char abc[] = "abc";
  static char empty[] = "";
  // Each wide character takes four bytes and so does the terminator: 0x20AC becomes AC 20 00 00,
  // and the three entries make 12 bytes.
  static U32 wide[] = {0x41, 0x20AC, 0};
  static U8 three[] = {1, 2, 3};
  // A buffer streams its size as four bytes and then the data, so three data bytes become seven.
  static C_BUFFER buffer = {3, three};
  static C_BUFFER none = {0, nullptr};
  // The fourth byte lies outside the three that DT_OPAQUE3 covers and must not appear in the
  // stream.
  static U8 opaque[4] = {0xA1, 0xB2, 0xC3, 0};
  static U32 excluded = 0x55555555;
  CheckStreams({
      {"string", &DT_STRING, abc, {0x61, 0x62, 0x63, 0x00}},
      {"empty string", &DT_STRING, empty, {0x00}},
      {"wide string", &DT_WSTRING, wide, {0x41, 0, 0, 0, 0xAC, 0x20, 0, 0, 0, 0, 0, 0}},
      {"buffer", &DT_BUFFER, &buffer, {3, 0, 0, 0, 1, 2, 3}},
      {"empty buffer", &DT_BUFFER, &none, {0, 0, 0, 0}},
      {"opaque block", &DT_OPAQUE3, opaque, {0xA1, 0xB2, 0xC3}},
      {"excluded field", &DT_EXCLUDED4, &excluded, {}},
  });
}

// Counts take four bytes. A pointer that is not null streams as 21 43 65 87 followed by what it
// points to; a null pointer streams as four zero bytes with nothing behind them.
TEST_F(DataType, ArraysAndPointersStreamCountsAndMarkers) {
  // The last element has two different bytes, 03 and 04, so a swapped byte order would show.
  static U16 three[3] = {1, 2, 0x0403};
  static U32 two[2] = {5, 6};
  static DYNAMIC_ARRAY dyn = {2, two};
  static DYNAMIC_ARRAY emptyDyn = {0, nullptr};
  static char a[] = "a";
  // A null entry in a counted array keeps its place: 4 bytes of count, 4 of marker, 2 of text and
  // 4 zero bytes make 14.
  static char* texts[2] = {a, nullptr};
  static DYNAMIC_ARRAY textArray = {2, texts};
  static U32 seven = 7, eight = 8;
  // The closing null ends the array and is not counted, so the stream begins with 2 and not 3.
  static void* ptrs[3] = {&seven, &eight, nullptr};
  // A value of this kind is a variable holding the address of the array, so the case passes the
  // address of that variable.
  static void** ptrArray = ptrs;
  static void** noArray = nullptr;
  static char abc[] = "abc";
  static char* toAbc = abc;
  static char* toNothing = nullptr;
  CheckStreams({
      {"fixed array", &DT_U16X3, three, {1, 0, 2, 0, 3, 4}},
      {"dynamic array", &DT_U32_ARRAY, &dyn, {2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}},
      {"empty dynamic array", &DT_U32_ARRAY, &emptyDyn, {0, 0, 0, 0}},
      {"array of texts", &DT_TEXT_ARRAY, &textArray, {2, 0, 0, 0, 0x21, 0x43, 0x65, 0x87, 0x61, 0, 0, 0, 0, 0}},
      {"null-ended pointers", &DT_U32_PTRS, &ptrArray,
       {2, 0, 0, 0, 0x21, 0x43, 0x65, 0x87, 7, 0, 0, 0, 0x21, 0x43, 0x65, 0x87, 8, 0, 0, 0}},
      {"no pointer array", &DT_U32_PTRS, &noArray, {0, 0, 0, 0}},
      {"pointer to a string", &DT_PTR_TO_STRING, &toAbc, {0x21, 0x43, 0x65, 0x87, 0x61, 0x62, 0x63, 0x00}},
      {"null pointer", &DT_PTR_TO_STRING, &toNothing, {0, 0, 0, 0}},
  });
}

TEST_F(DataType, StructsStreamVersionThenMembersWithoutGaps) {
  static PAIR pair = {0x11223344, 0x0102030405060708ull};
  // The stream is 7 bytes long: 4 of version, 1 for the flag, none for the excluded member, 2 for
  // the value.
  static WITH_GAP gap = {0x7F, 0xCAFEF00D, 0x0102};
  CheckStreams({
      {"U32 then U64", &DT_PAIR, &pair,
       {1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
      {"excluded member", &DT_WITH_GAP, &gap, {1, 0, 0, 0, 0x7F, 0x02, 0x01}},
  });
  // The excluded member reads back as zero bytes, the others as sent.
  Bytes b = Serialize(&gap, &DT_WITH_GAP);
  int rc = 0;
  WITH_GAP* back = static_cast<WITH_GAP*>(Deserialize(b, &DT_WITH_GAP, &rc));
  EXPECT_EQ(back->u8Flag, 0x7F);
  EXPECT_EQ(back->u32Secret, 0u);
  EXPECT_EQ(back->u16Value, 0x0102);
  // The struct holds no pointers, so it is a single block and a plain free releases it.
  H_MEMORY_vFree(back);
  // The member places are the compiler's.
  EXPECT_EQ(DATATYPE_nMemberOffset(&DT_PAIR, 1), static_cast<int>(offsetof(PAIR, u64Second)));
  EXPECT_EQ(DATATYPE_nStructEnd(&DT_PAIR), static_cast<int>(sizeof(PAIR)));
}

// ---- a nested record there and back ---------------------------------------------

TEST_F(DataType, NestedRecordWithArraysAndTextsComesBackWhole) {
  // Counted before the value exists; the last count in this test must come back to the same
  // number.
  const int before = FreeHeapBlocks();
  // Proves that the count reacts to a single block. Otherwise the comparison at the end could pass
  // without showing anything.
  void* probe = H_MEMORY_pvMalloc(100);
  ASSERT_EQ(FreeHeapBlocks(), before - 1) << "the count sees a block taken";
  H_MEMORY_vFree(probe);
  char pike[] = "pike", perch[] = "perch", best[] = "zander";
  FISH fish[2] = {{1, 350, pike}, {2, 1200, perch}};
  FISH bestFish = {3, 820, best};
  U8 photo[5] = {9, 8, 7, 6, 5};
  CATCH c = {};
  c.u32Id = 42;
  c.Fish = {2, fish};
  // Five letters and the terminator fill the six bytes exactly, which is why the copy can be
  // compared as a string.
  memcpy(c.acSpot, "Reef1", 6);
  c.u64Time = 0x1122334455667788ull;
  c.Photo = {5, photo};
  c.pBest = &bestFish;
  c.u16Crew = 3;

  const Bytes stream = Serialize(&c, &DT_CATCH);
  EXPECT_EQ(static_cast<int>(stream.size()), DT_CATCH.pfLength(&c, &DT_CATCH));
  int rc = 0;
  CATCH* back = static_cast<CATCH*>(Deserialize(stream, &DT_CATCH, &rc));
  ASSERT_EQ(rc, static_cast<int>(stream.size()));
  EXPECT_EQ(back->u32Id, 42u);
  // Has to stop the test on a mismatch, because two elements are read right below.
  ASSERT_EQ(back->Fish.nMembers, 2);
  const FISH* f = static_cast<const FISH*>(back->Fish.pData);
  EXPECT_EQ(f[0].u8Kind, 1);
  EXPECT_EQ(f[0].u32DepthCm, 350u);
  EXPECT_STREQ(f[0].pcName, "pike");
  EXPECT_EQ(f[1].u32DepthCm, 1200u);
  EXPECT_STREQ(f[1].pcName, "perch");
  EXPECT_STREQ(back->acSpot, "Reef1");
  EXPECT_EQ(back->u64Time, 0x1122334455667788ull);
  ASSERT_EQ(back->Photo.nSize, 5);
  EXPECT_EQ(memcmp(back->Photo.pData, photo, 5), 0);
  ASSERT_NE(back->pBest, nullptr);
  EXPECT_STREQ(back->pBest->pcName, "zander");
  EXPECT_EQ(back->pBest->u32DepthCm, 820u);
  EXPECT_EQ(back->u16Crew, 3);
  // Catches differences in fields that were not compared one by one, such as the kind of the
  // second fish.
  EXPECT_EQ(Hex(Serialize(back, &DT_CATCH)), Hex(stream));

  // One call walks the descriptor and releases the names, the fish array, the photo, the best fish
  // and the record itself.
  EXPECT_EQ(DATATYPE_nStandardDeallocator(back, TRUE, &DT_CATCH), 0);
  EXPECT_EQ(FreeHeapBlocks(), before) << "every block of the value was released";

  // The descriptor places every member where the compiler does.
  const size_t offsets[] = {offsetof(CATCH, u32Id),  offsetof(CATCH, Fish),  offsetof(CATCH, acSpot),
                            offsetof(CATCH, u64Time), offsetof(CATCH, Photo), offsetof(CATCH, pBest),
                            offsetof(CATCH, u16Crew)};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(DATATYPE_nMemberOffset(&DT_CATCH, i), static_cast<int>(offsets[i])) << i;
  // The end includes the padding behind the last member. Elements of an array lie sizeof apart, so
  // a smaller end would misplace the second one.
  EXPECT_EQ(DATATYPE_nStructEnd(&DT_CATCH), static_cast<int>(sizeof(CATCH)));
  EXPECT_EQ(DATATYPE_nStructEnd(&DT_FISH), static_cast<int>(sizeof(FISH)));
}

// ---- failure codes -----------------------------------------------------------------

TEST_F(DataType, FailuresHaveTheirCodes) {
  // DT_PAIR needs 16 bytes in the stream, one more than the block below has.
  PAIR pair = {1, 2};
  // One byte short: nothing is written.
  U8 out[15];
  // A known pattern makes a stray write visible.
  memset(out, 0xEE, sizeof out);
  // Here the cursor points to the caller's block, so the serialiser has to work within the given
  // 15 bytes instead of allocating.
  void* cursor = out;
  int remaining = 15, size = 0;
  EXPECT_EQ(DT_PAIR.pfSerialize(&pair, &cursor, &remaining, &size, &DT_PAIR), DATATYPE_ERR_SHORT);
  for (U8 b : out) EXPECT_EQ(b, 0xEE);
  // After the refusal the counters stand as before the call, so a caller can go on with them.
  EXPECT_EQ(remaining, 15);
  EXPECT_EQ(size, 0);

  // Version 2 where 1 is expected, and no older layout either.
  int rc = 0;
  // The stream differs from one of DT_PAIR in its first byte alone, so the refusal can only come
  // from the version.
  const Bytes v2 = Serialize(&pair, &DT_PAIR_V2);
  EXPECT_EQ(v2[0], 2);
  void* back = Deserialize(v2, &DT_PAIR, &rc);
  EXPECT_EQ(rc, DATATYPE_ERR_VERSION);
  DT_PAIR.pfDeallocate(back, TRUE, &DT_PAIR);

  // The undefined format is not handled.
  U32 x = 0;
  EXPECT_EQ(DT_DEFAULT.pfLength(&x, &DT_DEFAULT), DATATYPE_ERR_FORMAT);
  Serialize(&x, &DT_DEFAULT, &rc);
  EXPECT_EQ(rc, DATATYPE_ERR_FORMAT);
  Deserialize({1, 2, 3, 4}, &DT_DEFAULT, &rc);
  EXPECT_EQ(rc, DATATYPE_ERR_FORMAT);
  EXPECT_EQ(DATATYPE_nStandardXmlWriter(&x, nullptr, "x", &DT_UNSIGNED32), DATATYPE_ERR_XML_WRITE);
  EXPECT_EQ(DATATYPE_nStandardXmlReader(nullptr, nullptr, &DT_UNSIGNED32), DATATYPE_ERR_XML_READ);

  // A value off its alignment.
  alignas(8) U8 raw[16] = {};
  // The block starts at a multiple of 8, so one byte further is surely wrong for a U32, and two
  // bytes further is wrong for a PAIR, which begins with one.
  Serialize(raw + 1, &DT_UNSIGNED32, &rc);
  EXPECT_EQ(rc, DATATYPE_ERR_ALIGNMENT);
  EXPECT_EQ(DT_PAIR.pfLength(raw + 2, &DT_PAIR), DATATYPE_ERR_ALIGNMENT);

  // Pointers are only allowed where pointers are required.
  void* arr[1] = {nullptr};
  // The array ends at once and has no element to look at, so the refusal comes from the
  // descriptor.
  void** parr = arr;
  EXPECT_EQ(DT_BAD_PTRS.pfLength(&parr, &DT_BAD_PTRS), DATATYPE_ERR_FORMAT);
}

// An older layout of a record: {U32 depth in feet}, converted to the newest
// {U32 depth in cm, U32 kind}.
struct DEPTH_V1 {
  U32 u32Feet;
};
struct DEPTH_V2 {
  U32 u32Cm;
  U32 u32Kind;
};
// Fills the new layout from the old one and returns 0 for success. Multiplying before dividing
// keeps the fraction until the end: 1 foot gives 3048 / 100 = 30 cm, cut off, and 100 feet give
// 3048 cm.
int ConvertDepth(void* pNew, void* pOld, const G_DATA_TYPE*, const G_DATA_TYPE*) {
  static_cast<DEPTH_V2*>(pNew)->u32Cm = static_cast<DEPTH_V1*>(pOld)->u32Feet * 3048 / 100;
  // The old layout has no kind, so a fixed value is set; the test recognises by it that the
  // conversion has run.
  static_cast<DEPTH_V2*>(pNew)->u32Kind = 7;
  return 0;
}
const G_DATA_TYPE* const DEPTH_V1_LIST[] = {&DT_UNSIGNED32, nullptr};
// The converter sits in the older descriptor, the one it converts from.
const G_DATA_TYPE DT_DEPTH_V1 = DATATYPE_STRUCT_VERSION("DT_DEPTH_V1", 1, sizeof(DEPTH_V1), DEPTH_V1_LIST, nullptr, ConvertDepth);
const G_DATA_TYPE* const DEPTH_V2_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
// Names DT_DEPTH_V1 as its older layout. The deserialiser follows this link when the version in
// the stream is not 2.
const G_DATA_TYPE DT_DEPTH_V2 =
    DATATYPE_STRUCT_VERSION("DT_DEPTH_V2", 2, sizeof(DEPTH_V2), DEPTH_V2_LIST, &DT_DEPTH_V1, nullptr);

TEST_F(DataType, OlderVersionsAreReadAndConverted) {
  int rc = 0;
  DEPTH_V2* d = static_cast<DEPTH_V2*>(Deserialize({1, 0, 0, 0, 100, 0, 0, 0}, &DT_DEPTH_V2, &rc));
  // The count is that of the old layout in the stream, 4 bytes of version and 4 of feet, not the
  // size of the converted value.
  EXPECT_EQ(rc, 8);
  EXPECT_EQ(d->u32Cm, 3048u);
  EXPECT_EQ(d->u32Kind, 7u);
  H_MEMORY_vFree(d);
  // Version 2 matches at once, so 5 stays 5 without conversion, and 4 + 4 + 4 = 12 bytes are
  // consumed.
  d = static_cast<DEPTH_V2*>(Deserialize({2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}, &DT_DEPTH_V2, &rc));
  EXPECT_EQ(rc, 12);
  EXPECT_EQ(d->u32Cm, 5u);
  H_MEMORY_vFree(d);
  // Version 3 is neither the newest nor an older known layout. The bytes would fit, yet they are
  // refused.
  Deserialize({3, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}, &DT_DEPTH_V2, &rc);
  EXPECT_EQ(rc, DATATYPE_ERR_VERSION);
}

// ---- streams from outside --------------------------------------------------------

TEST_F(DataType, EveryShortenedStreamFailsAndReleasesCleanly) {
  char pike[] = "pike";
  FISH fish[1] = {{1, 350, pike}};
  U8 photo[2] = {1, 2};
  CATCH c = {};
  c.Fish = {1, fish};
  c.Photo = {2, photo};
  // The same fish is in the array and behind the pointer. It is streamed at both places, so the
  // copy owns two separate ones.
  c.pBest = &fish[0];
  const Bytes whole = Serialize(&c, &DT_CATCH);
  // Taken after serialising, so the comparison covers just reading and releasing.
  const int before = FreeHeapBlocks();
  // Cuts the stream at each possible length, from empty to one byte short, and so inside every
  // count, marker and text.
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    Bytes part(whole.begin(), whole.begin() + static_cast<long>(n));
    int rc = 0;
    void* back = Deserialize(part, &DT_CATCH, &rc);
    EXPECT_EQ(rc, DATATYPE_ERR_SHORT);
    // The failed read leaves a partly built value. The deallocator must cope with members not
    // reached yet and release the blocks already taken.
    DT_CATCH.pfDeallocate(back, TRUE, &DT_CATCH);
  }
  EXPECT_EQ(FreeHeapBlocks(), before);
}

TEST_F(DataType, MalformedStreamsAreRefusedBeforeAnythingIsTaken) {
  const int before = FreeHeapBlocks();
  // The counts promise more than the stream can hold: FF FF FF 7F is 2147483647 elements with four
  // bytes left, and 00 00 10 00 is 1048576 structs. With 00 00 00 40 the size, 0x40000000 times
  // the size of a pointer, becomes 0 in 32 bits, so the count has to be checked against the
  // remaining bytes and not against that product.
  struct Case {
    const char* name;
    const G_DATA_TYPE* type;
    Bytes bytes;
    int rc;
  } cases[] = {
      {"array counting more elements than bytes", &DT_U32_ARRAY, {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}, DATATYPE_ERR_SHORT},
      {"array of structs counting too many", &DT_FISH_ARRAY, {0x00, 0x00, 0x10, 0x00, 1, 0, 0, 0}, DATATYPE_ERR_SHORT},
      {"pointer array counting too many", &DT_U32_PTRS, {0x00, 0x00, 0x00, 0x40}, DATATYPE_ERR_SHORT},
      {"buffer larger than the stream", &DT_BUFFER, {0x10, 0, 0, 0, 1, 2}, DATATYPE_ERR_SHORT},
      {"buffer of negative size", &DT_BUFFER, {0xFF, 0xFF, 0xFF, 0xFF}, DATATYPE_ERR_SHORT},
      {"text without its end", &DT_PTR_TO_STRING, {0x21, 0x43, 0x65, 0x87, 'a', 'b'}, DATATYPE_ERR_SHORT},
      {"wide text without its end", &DT_PTR_TO_WSTRING, {0x21, 0x43, 0x65, 0x87, 'a', 0, 0, 0, 0, 0}, DATATYPE_ERR_SHORT},
      {"struct without its version", &DT_PAIR, {1, 0}, DATATYPE_ERR_SHORT},
      {"scalar cut short", &DT_UNSIGNED64, {1, 2, 3}, DATATYPE_ERR_SHORT},
      {"array counting elements with no bytes left", &DT_U32_ARRAY, {0, 0, 0, 0x01}, DATATYPE_ERR_SHORT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int rc = 0;
    void* back = Deserialize(c.bytes, c.type, &rc);
    EXPECT_EQ(rc, c.rc);
    c.type->pfDeallocate(back, TRUE, c.type);
  }
  EXPECT_EQ(FreeHeapBlocks(), before);
}

TEST_F(DataType, NestingIsBoundedAndPointersStayNumbers) {
  // A chain of links one deeper than allowed, then one within bounds.
  auto chain = [](int links) {
    // Builds links + 1 records of 12 bytes: version 1, a value, and a pointer. The marker in each
    // of the first ones announces the next record, and the last has a null pointer. chain(5)
    // therefore gives 6 records, 72 bytes.
    Bytes b;
    for (int i = 0; i < links; ++i) b.insert(b.end(), {1, 0, 0, 0, U8(i), 0, 0, 0, 0x21, 0x43, 0x65, 0x87});
    b.insert(b.end(), {1, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0});
    return b;
  };
  const int before = FreeHeapBlocks();
  int rc = 0;
  void* back = Deserialize(chain(DATATYPE_MAX_NESTING), &DT_LINK, &rc);
  EXPECT_EQ(rc, DATATYPE_ERR_NESTING);
  // The links read before the limit was met are released here, as the count at the end confirms.
  DT_LINK.pfDeallocate(back, TRUE, &DT_LINK);
  back = Deserialize(chain(5), &DT_LINK, &rc);
  EXPECT_GT(rc, 0);
  DT_LINK.pfDeallocate(back, TRUE, &DT_LINK);
  EXPECT_EQ(FreeHeapBlocks(), before);

  // An address from another unit is a number, never followed.
  void** p = static_cast<void**>(Deserialize({0x10, 0, 0, 0}, &DT_POINTER, &rc));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(*p), 0x10u);
  // One free is enough: the block holds the number, and nothing was allocated behind it.
  H_MEMORY_vFree(p);

  // A text read into a place of fixed size must fit it.
  alignas(8) char place[4] = {};
  // A non-null target makes the deserialiser write into the caller's place instead of allocating.
  // The stream itself is complete, five letters and a terminator, so DATATYPE_ERR_SHORT here
  // speaks about the target.
  void* pv = place;
  Bytes longText = {'a', 'b', 'c', 'd', 'e', 0};
  int remaining = 6, size = 0;
  EXPECT_EQ(DT_STRING.pfDeserialize(&pv, longText.data(), &remaining, &size, &DT_STRING), DATATYPE_ERR_SHORT);
}

TEST_F(DataType, NullEntriesOfAPointerArrayAreDropped) {
  const int before = FreeHeapBlocks();
  int rc = 0;
  // Three entries: 7, null and 9, in 4 + 8 + 4 + 8 = 24 bytes. A null kept in the middle would end
  // the array for its readers and hide the 9.
  const Bytes b = {3, 0, 0, 0, 0x21, 0x43, 0x65, 0x87, 7, 0, 0, 0, 0, 0, 0, 0, 0x21, 0x43, 0x65, 0x87, 9, 0, 0, 0};
  // The value is a block holding the address of the pointer array, hence the extra level.
  void*** arr = static_cast<void***>(Deserialize(b, &DT_U32_PTRS, &rc));
  ASSERT_EQ(rc, static_cast<int>(b.size()));
  ASSERT_NE(*arr, nullptr);
  EXPECT_EQ(*static_cast<U32*>((*arr)[0]), 7u);
  EXPECT_EQ(*static_cast<U32*>((*arr)[1]), 9u);
  // The closing null moves up behind the two entries that remain.
  EXPECT_EQ((*arr)[2], nullptr);
  DT_U32_PTRS.pfDeallocate(arr, TRUE, &DT_U32_PTRS);
  EXPECT_EQ(FreeHeapBlocks(), before);
}

// ---- units and compatibility -----------------------------------------------------

TEST_F(DataType, UnitsConvertWithTheStoredFactors) {
  // The expected numbers follow the factors in the program, not exact ones: 10 knots are 5.144444
  // m/s, and 212 degrees Fahrenheit exactly 100 Celsius. The tolerance is tight enough that a more
  // exact factor fails here.
  EXPECT_NEAR(DATATYPE_dConvertUnitToUnit(10, G_DU_KNOTS, G_DU_MPS), 5.144456, 1e-6);
  EXPECT_NEAR(DATATYPE_dConvertUnitToUnit(212, G_DU_FAHRENHEIT, G_DU_CELSIUS), 100.000005, 1e-6);
  EXPECT_DOUBLE_EQ(DATATYPE_dConvertUnitToUnit(1, G_DU_STAT_MILES, G_DU_METERS), 1609.34716796875);
  // The data type brings its own unit, metres for DT_DEPTH, so just the other unit is passed.
  EXPECT_NEAR(DATATYPE_dConvertDataToUnit(1, &DT_DEPTH, G_DU_FEET), 3.28084, 1e-5);
  EXPECT_NEAR(DATATYPE_dConvertUnitToData(2, G_DU_FATHOMS, &DT_DEPTH), 3.6576074, 1e-6);
  // Units of different quantities give 0.0, and so does a unit number outside the known ones.
  EXPECT_EQ(DATATYPE_dConvertUnitToUnit(1, G_DU_METERS, G_DU_SECONDS), 0.0);
  EXPECT_EQ(DATATYPE_dConvertUnitToUnit(1, static_cast<G_DATA_UNIT>(99), G_DU_SECONDS), 0.0);

  // The unit does not count, the format does: a distance goes with a float, while a float and a
  // U32 do not match although both take four bytes.
  EXPECT_TRUE(DATATYPE_bCompatibleTypes(&DT_DISTANCE, &DT_FLOAT));
  EXPECT_FALSE(DATATYPE_bCompatibleTypes(&DT_FLOAT, &DT_UNSIGNED32));
  // Equal members are enough even when the versions differ.
  EXPECT_TRUE(DATATYPE_bCompatibleTypes(&DT_PAIR, &DT_PAIR_V2));
  EXPECT_FALSE(DATATYPE_bCompatibleTypes(&DT_PAIR, &DT_WITH_GAP));
  // The descriptor contains itself, so an answer here also shows that the comparison does not run
  // round the cycle for ever.
  EXPECT_TRUE(DATATYPE_bCompatibleTypes(&DT_LINK, &DT_LINK));
}

}  // namespace
