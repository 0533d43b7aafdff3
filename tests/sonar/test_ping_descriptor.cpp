// The ping descriptor's multicast image byte by byte, the fish list inside
// it, fish list copies and histories, and the descriptor pool.
#include <gtest/gtest.h>

#include <poll.h>
#include <stddef.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "common/datatype.h"
#include "kernel/l_gen.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "pelvar_test.h"
#include "sonar/s_fishmark.h"
#include "sonar/u_ping.h"
#include "kernel/h_memory.h"

namespace {

// A descriptor whose every field holds its own recognisable value.
void Fill(PING_DESCRIPTOR* p, U8* samples, U32 n) {
  // The 0xEE filler stays in the struct's padding and in fish targets 2 to 5, which nothing below
  // sets. The image test expects 0 at those places, so a plain copy of the struct would show up as
  // 0xEE.
  memset(p, 0xEE, sizeof *p);
  p->Beam = 0x02;
  p->u8AdcChannel = 0x11;
  p->u8TransmitCycles = 0x12;
  p->u8TransmitPower = 0x13;
  p->u32NumberOfSamples = n;
  p->pu8RawSonarData = samples;
  // The gap of 100 is only a marker that can be recognised later: the round trip test checks for
  // pool + 100 to show that a copy left this pointer alone.
  p->pu8TvgdData = samples + 100;
  p->bSimulated = 1;
  p->u32SamplePeriodMicroSeconds = 0x14151617;
  p->u16MilliSecondsBetweenPings = 0x1819;
  p->u16MilliSecondsBeforeNextPing = 0x1A1B;
  FISH_TARGET_LIST& l = p->SimulatedFishList;
  l.u8NumberOfTargets = 2;
  l.bSimulatedFishList = 1;
  for (U32 k = 0; k < 2; k++) {
    // Only depth and size vary with k, so the two targets can be told apart: target 1 has depth
    // 0x21222325 and size 0x26. The other values repeat.
    FISH_TARGET& t = l.target[k];
    t.u32DepthInSamples = 0x21222324 + k;
    t.u8Size = static_cast<U8>(0x25 + k);
    t.u8Peak = 0x26;
    t.beam = 0x03;
    t.bIgnoreThisFish = 1;
    t.bIdPlusThisFish = 1;
    t.criteria.u8MinPeakAmplitude = 0x27;
    t.criteria.u8MaxPeakAmplitude = 0x28;
    t.criteria.bRemovedFish = 1;
    t.criteria.u32MinElongationUs = 0x292A2B2C;
    t.criteria.u32MaxElongationUs = 0x2D2E2F30;
    t.criteria.u32ElongationUs = 0x31323334;
    // A non-null link, so that the zero link word expected in the image shows that no memory
    // address goes out.
    t.pPreviousInstance = &t;
  }
  p->Location.bPositionValid = 1;
  // A negative value checks the sign bytes: -2 must come out as FE FF FF FF.
  p->Location.s32LongitudeMM = -2;
  p->Location.s32LatitudeMM = 0x41424344;
  p->fDepthMetres = 1.5f;      // 0x3FC00000
  p->fDepthOffsetFeet = -2.0f;  // 0xC0000000
  p->u8NoiseLevel = 0x51;
  p->u8PeakNoiseLevel = 0x52;
  p->u8Transducer = 0x0A;
  p->u32TransmitFrequencyHertz = 200000;  // 0x00030D40
  p->u32TimeStampMilliSeconds = 0x61626364;
  p->u8BandwidthControl = 0x65;
  p->u32PingIndex = 0x71727374;
  p->bReversePing = 1;
  p->u32PPIPositionInfo = 0x81828384;
  // Set to 1 on purpose: the image must carry 0 here, the typed form must leave it out, and a
  // received ping must clear it.
  p->bIsLocal = 1;
}

// One expected run of bytes. The offset counts from the start of the image or stream, and the name
// only appears in the failure message.
struct Field {
  U32 offset;
  std::vector<U8> bytes;
  const char* name;
};

}  // namespace

// The image is a fixed header of 276 bytes followed by the raw samples, so 5 samples give 281
// bytes. Values are little-endian, whatever the padding or pointers of the struct in memory hold.
TEST(PingDescriptor, MulticastImageAtItsOffsets) {
  U8 samples[300];
  // Multiples of 7 modulo 256 do not repeat within 256 entries, so a shifted or swapped sample is
  // noticed; sample 37, for instance, is 259 - 256 = 3.
  for (U32 i = 0; i < sizeof samples; i++) samples[i] = static_cast<U8>(i * 7);
  PING_DESCRIPTOR d;
  Fill(&d, samples, 5);
  // Five bytes more than the 281 that are written; the 0xCC fill in them reveals a write past the
  // end.
  U8 image[PING_IMAGE_HEADER_BYTES + 10];
  memset(image, 0xCC, sizeof image);
  ASSERT_EQ(U_PING_u32MakeMulticastImage(&d, image, sizeof image), 281u);

  // The offsets are literal numbers, not offsetof, because they are the wire layout and must not
  // move when the struct does. The entries join without a gap except for bytes 69 to 95, the rest
  // of target 1, which has the same layout as target 0. Targets 2 to 5 take 4 x 32 = 128 bytes
  // from 96 up to 224.
  const Field fields[] = {
      {0, {0x02}, "Beam"},
      {1, {0x11}, "u8AdcChannel"},
      {2, {0x12}, "u8TransmitCycles"},
      {3, {0x13}, "u8TransmitPower"},
      {4, {5, 0, 0, 0}, "u32NumberOfSamples"},
      {8, {0, 0, 0, 0, 0, 0, 0, 0}, "buffer addresses"},
      {16, {1, 0, 0, 0}, "bSimulated and padding"},
      {20, {0x17, 0x16, 0x15, 0x14}, "u32SamplePeriodMicroSeconds"},
      {24, {0x19, 0x18}, "u16MilliSecondsBetweenPings"},
      {26, {0x1B, 0x1A}, "u16MilliSecondsBeforeNextPing"},
      // The fish list: head, then target k at 28 + 4 + 32 k.
      {28, {2, 1, 0, 0}, "fish count, simulated flag, padding"},
      {32, {0x24, 0x23, 0x22, 0x21, 0x25, 0x26, 0x03, 1, 1, 0, 0, 0}, "target 0 depth .. flags, padding"},
      {44, {0x27, 0x28, 1, 0}, "target 0 criteria bytes"},
      {48, {0x2C, 0x2B, 0x2A, 0x29, 0x30, 0x2F, 0x2E, 0x2D, 0x34, 0x33, 0x32, 0x31}, "target 0 elongations"},
      {60, {0, 0, 0, 0}, "target 0 link word"},
      {64, {0x25, 0x23, 0x22, 0x21, 0x26}, "target 1 depth and size"},
      {96, std::vector<U8>(128, 0), "targets 2 to 5 beyond the count"},
      {224, {1, 0, 0, 0}, "Location.bPositionValid and padding"},
      {228, {0xFE, 0xFF, 0xFF, 0xFF}, "Location.s32LongitudeMM"},
      {232, {0x44, 0x43, 0x42, 0x41}, "Location.s32LatitudeMM"},
      {236, {0x00, 0x00, 0xC0, 0x3F}, "fDepthMetres"},
      {240, {0x00, 0x00, 0x00, 0xC0}, "fDepthOffsetFeet"},
      {244, {0x51}, "u8NoiseLevel"},
      {245, {0x52}, "u8PeakNoiseLevel"},
      {246, {0x0A, 0}, "u8Transducer and padding"},
      {248, {0x40, 0x0D, 0x03, 0x00}, "u32TransmitFrequencyHertz"},
      {252, {0x64, 0x63, 0x62, 0x61}, "u32TimeStampMilliSeconds"},
      {256, {0x65, 0, 0, 0}, "u8BandwidthControl and padding"},
      {260, {0x74, 0x73, 0x72, 0x71}, "u32PingIndex"},
      {264, {1, 0, 0, 0}, "bReversePing and padding"},
      {268, {0x84, 0x83, 0x82, 0x81}, "u32PPIPositionInfo"},
      {272, {0, 0, 0, 0}, "bIsLocal (0 on the wire) and padding"},
      {276, {0, 7, 14, 21, 28}, "the raw samples"},
  };
  for (const Field& f : fields)
    for (size_t i = 0; i < f.bytes.size(); i++)
      EXPECT_EQ(image[f.offset + i], f.bytes[i]) << f.name << " byte " << i << " at " << f.offset + i;
  EXPECT_EQ(image[281], 0xCC) << "nothing written past the samples";
}

// The function returns the image's length, or 0 when it refuses. Refusal has two separate causes
// tested here: a buffer too small for header plus samples, and a sample count above
// PING_MAX_SAMPLES.
TEST(PingDescriptor, MulticastImageRoomAndSampleLimit) {
  static U8 samples[PING_MAX_SAMPLES + 1];
  // There is room for one sample more than the limit, so the refusal of PING_MAX_SAMPLES + 1 below
  // can only come from the count and not from a lack of space.
  static U8 image[PING_IMAGE_HEADER_BYTES + PING_MAX_SAMPLES + 1];
  PING_DESCRIPTOR d;
  Fill(&d, samples, PING_MAX_SAMPLES);
  EXPECT_EQ(U_PING_u32MakeMulticastImage(&d, image, sizeof image), PING_IMAGE_HEADER_BYTES + PING_MAX_SAMPLES);
  // One byte short of what the largest ping needs; the image is refused whole and not cut.
  EXPECT_EQ(U_PING_u32MakeMulticastImage(&d, image, PING_IMAGE_HEADER_BYTES + PING_MAX_SAMPLES - 1), 0u);
  d.u32NumberOfSamples = PING_MAX_SAMPLES + 1;  // more than a descriptor holds
  EXPECT_EQ(U_PING_u32MakeMulticastImage(&d, image, sizeof image), 0u);
  // A ping without samples is valid: it gives the bare header and needs exactly that much room.
  d.u32NumberOfSamples = 0;
  EXPECT_EQ(U_PING_u32MakeMulticastImage(&d, image, PING_IMAGE_HEADER_BYTES), PING_IMAGE_HEADER_BYTES);
  EXPECT_EQ(U_PING_u32MakeMulticastImage(&d, image, PING_IMAGE_HEADER_BYTES - 1), 0u);
}

// The typed form streams the struct's version, then the fields in order,
// the samples as a counted byte array, and nothing of the gain-corrected
// buffer, the fish list or bIsLocal.
TEST(PingDescriptor, TypedFormByteForByte) {
  U8 samples[300];
  for (U32 i = 0; i < sizeof samples; i++) samples[i] = static_cast<U8>(i * 7);
  PING_DESCRIPTOR d;
  Fill(&d, samples, 5);
  // The length is asked for first and must agree with what serialising really writes: 63 bytes of
  // fixed fields plus 5 samples.
  ASSERT_EQ(DT_PING_DESCRIPTOR.pfLength(&d, &DT_PING_DESCRIPTOR), 68);
  // Starting from a null pointer with nothing remaining makes the serialiser provide the buffer.
  // It then belongs to the caller, who frees it at the end of the test.
  void* pv = nullptr;
  int remaining = 0, size = 0;
  ASSERT_EQ(DT_PING_DESCRIPTOR.pfSerialize(&d, &pv, &remaining, &size, &DT_PING_DESCRIPTOR), 68);
  ASSERT_EQ(size, 68);
  const U8* stream = static_cast<const U8*>(pv);

  // The typed form has no padding, unlike the image: each entry starts where the one before ends.
  // The fields after the samples therefore move with the count; bSimulated is at 12 + 5 = 17 here
  // and would be at 212 with 200 samples.
  const Field fields[] = {
      {0, {1, 0, 0, 0}, "version"},
      {4, {0x02, 0x11, 0x12, 0x13}, "Beam, u8AdcChannel, u8TransmitCycles, u8TransmitPower"},
      {8, {5, 0, 0, 0}, "sample count"},
      {12, {0, 7, 14, 21, 28}, "the raw samples"},
      {17, {1}, "bSimulated"},
      {18, {0x17, 0x16, 0x15, 0x14}, "u32SamplePeriodMicroSeconds"},
      {22, {0x19, 0x18, 0x1B, 0x1A}, "the two recorded intervals"},
      {26, {1, 0, 0, 0}, "Location version"},
      {30, {1, 0xFE, 0xFF, 0xFF, 0xFF, 0x44, 0x43, 0x42, 0x41}, "Location fields"},
      {39, {0x00, 0x00, 0xC0, 0x3F}, "fDepthMetres"},
      {43, {0x00, 0x00, 0x00, 0xC0}, "fDepthOffsetFeet"},
      {47, {0x51, 0x52, 0x0A}, "noise levels and transducer"},
      {50, {0x40, 0x0D, 0x03, 0x00}, "u32TransmitFrequencyHertz"},
      {54, {0x64, 0x63, 0x62, 0x61}, "u32TimeStampMilliSeconds"},
      {58, {0x65}, "u8BandwidthControl"},
      {59, {0x74, 0x73, 0x72, 0x71}, "u32PingIndex"},
      {63, {1}, "bReversePing"},
      {64, {0x84, 0x83, 0x82, 0x81}, "u32PPIPositionInfo, the last member"},
  };
  for (const Field& f : fields)
    for (size_t i = 0; i < f.bytes.size(); i++)
      EXPECT_EQ(stream[f.offset + i], f.bytes[i]) << f.name << " byte " << i << " at " << f.offset + i;
  H_MEMORY_vFree(pv);
}

// Each member of the typed form lies where the compiler put its field.
TEST(PingDescriptor, TypedFormDescribesTheRecordInMemory) {
  // The order is the member index order of DT_PING_DESCRIPTOR, so a member added or moved there
  // needs the same change here. pu8RawSonarData has no entry of its own, as the counted array is
  // listed by its count. pu8TvgdData and SimulatedFishList are members although they add nothing
  // to the stream.
  const size_t offsets[] = {
      offsetof(PING_DESCRIPTOR, Beam),
      offsetof(PING_DESCRIPTOR, u8AdcChannel),
      offsetof(PING_DESCRIPTOR, u8TransmitCycles),
      offsetof(PING_DESCRIPTOR, u8TransmitPower),
      offsetof(PING_DESCRIPTOR, u32NumberOfSamples),
      offsetof(PING_DESCRIPTOR, pu8TvgdData),
      offsetof(PING_DESCRIPTOR, bSimulated),
      offsetof(PING_DESCRIPTOR, u32SamplePeriodMicroSeconds),
      offsetof(PING_DESCRIPTOR, u16MilliSecondsBetweenPings),
      offsetof(PING_DESCRIPTOR, u16MilliSecondsBeforeNextPing),
      offsetof(PING_DESCRIPTOR, SimulatedFishList),
      offsetof(PING_DESCRIPTOR, Location),
      offsetof(PING_DESCRIPTOR, fDepthMetres),
      offsetof(PING_DESCRIPTOR, fDepthOffsetFeet),
      offsetof(PING_DESCRIPTOR, u8NoiseLevel),
      offsetof(PING_DESCRIPTOR, u8PeakNoiseLevel),
      offsetof(PING_DESCRIPTOR, u8Transducer),
      offsetof(PING_DESCRIPTOR, u32TransmitFrequencyHertz),
      offsetof(PING_DESCRIPTOR, u32TimeStampMilliSeconds),
      offsetof(PING_DESCRIPTOR, u8BandwidthControl),
      offsetof(PING_DESCRIPTOR, u32PingIndex),
      offsetof(PING_DESCRIPTOR, bReversePing),
      offsetof(PING_DESCRIPTOR, u32PPIPositionInfo),
  };
  for (int i = 0; i < static_cast<int>(std::size(offsets)); i++)
    EXPECT_EQ(DATATYPE_nMemberOffset(&DT_PING_DESCRIPTOR, i), static_cast<int>(offsets[i])) << "member " << i;
  // The list has 23 entries, indexes 0 to 22, so index 23 is the first one past the end and must
  // give -1.
  EXPECT_EQ(DATATYPE_nMemberOffset(&DT_PING_DESCRIPTOR, static_cast<int>(std::size(offsets))), -1)
      << "bIsLocal is no member";
  // The description may end before the struct does, because bIsLocal is left out of it.
  // SONAR_PING_LOCATION is described completely, so its end must match the size exactly.
  EXPECT_LE(DATATYPE_nStructEnd(&DT_PING_DESCRIPTOR), static_cast<int>(sizeof(PING_DESCRIPTOR)));
  const size_t location[] = {offsetof(SONAR_PING_LOCATION, bPositionValid), offsetof(SONAR_PING_LOCATION, s32LongitudeMM),
                             offsetof(SONAR_PING_LOCATION, s32LatitudeMM)};
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(DATATYPE_nMemberOffset(&DT_SONAR_PING_LOCATION, i), static_cast<int>(location[i])) << "member " << i;
  EXPECT_EQ(DATATYPE_nStructEnd(&DT_SONAR_PING_LOCATION), static_cast<int>(sizeof(SONAR_PING_LOCATION)));
}

// A descriptor streamed, read back into a block of its own and brought
// into a pool descriptor keeps every travelling field and its samples; the
// pool descriptor keeps its own buffers and gets no fish and no bIsLocal.
// A short stream fails, and a received sample count the pool cannot hold
// is refused.
TEST(PingDescriptor, TypedFormRoundTripIntoThePool) {
  pelvar_test_base();
  U8 samples[300];
  for (U32 i = 0; i < sizeof samples; i++) samples[i] = static_cast<U8>(i * 7);
  PING_DESCRIPTOR d;
  // 200 samples make a stream of 63 + 200 = 263 bytes.
  Fill(&d, samples, 200);
  void* pv = nullptr;
  int remaining = 0, size = 0;
  const int n = DT_PING_DESCRIPTOR.pfSerialize(&d, &pv, &remaining, &size, &DT_PING_DESCRIPTOR);
  ASSERT_EQ(n, 263);

  // The cuts fall at different places: no data at all, just after the version, inside the sample
  // count (bytes 8 to 11), inside the samples (bytes 12 to 211), and one byte before the end.
  for (int cut : {0, 4, 11, 100, n - 1}) {
    void* partial = nullptr;
    int left = cut, used = 0;
    EXPECT_LT(DT_PING_DESCRIPTOR.pfDeserialize(&partial, pv, &left, &used, &DT_PING_DESCRIPTOR), 0) << cut;
    // A failed read can still leave a partly built block behind, and the caller has to release it.
    if (partial) DT_PING_DESCRIPTOR.pfDeallocate(partial, TRUE, &DT_PING_DESCRIPTOR);
  }

  // A null pointer asks the reader for a new block, which comes with its own sample buffer; both
  // are released together by pfDeallocate.
  void* pvBack = nullptr;
  int left = n, used = 0;
  ASSERT_EQ(DT_PING_DESCRIPTOR.pfDeserialize(&pvBack, pv, &left, &used, &DT_PING_DESCRIPTOR), n);
  EXPECT_EQ(left, 0);
  auto* r = static_cast<PING_DESCRIPTOR*>(pvBack);
  EXPECT_EQ(r->u32NumberOfSamples, 200u);
  ASSERT_NE(r->pu8RawSonarData, nullptr);
  // The samples must be a copy. If the block pointed into the sender's buffer, deallocating it
  // would free memory it does not own.
  EXPECT_NE(r->pu8RawSonarData, samples);
  EXPECT_EQ(memcmp(r->pu8RawSonarData, samples, 200), 0);
  // The gain-corrected buffer does not travel, so the block read back has none. That is why the
  // pool descriptor's own pointer must survive the copy below.
  EXPECT_EQ(r->pu8TvgdData, nullptr);
  EXPECT_EQ(r->SimulatedFishList.u8NumberOfTargets, 0);
  EXPECT_FALSE(r->bIsLocal);

  static U8 pool[PING_BUFFER_STRIDE];
  PING_DESCRIPTOR p;
  // The stale count of 9, the two fish and bIsLocal = 1 all have to be replaced or cleared by the
  // copy, which a zeroed descriptor could not show.
  Fill(&p, pool, 9);  // a previous use: its own buffers, two simulated fish
  ASSERT_TRUE(U_PING_bCopyReceivedPing(&p, r));
  EXPECT_EQ(p.pu8RawSonarData, pool);
  EXPECT_EQ(p.pu8TvgdData, pool + 100);
  EXPECT_EQ(memcmp(pool, samples, 200), 0);
  EXPECT_EQ(p.SimulatedFishList.u8NumberOfTargets, 0);
  EXPECT_FALSE(p.SimulatedFishList.bSimulatedFishList);
  EXPECT_FALSE(p.bIsLocal);
  // Every field that travels is the sender's: the two streams are equal.
  void* pvAgain = nullptr;
  // Comparing streams covers all travelling fields at once and ignores pointers and padding, which
  // differ between the two records by design.
  int remainingAgain = 0, sizeAgain = 0;
  ASSERT_EQ(DT_PING_DESCRIPTOR.pfSerialize(&p, &pvAgain, &remainingAgain, &sizeAgain, &DT_PING_DESCRIPTOR), n);
  EXPECT_EQ(memcmp(pvAgain, pv, static_cast<size_t>(n)), 0);
  H_MEMORY_vFree(pvAgain);

  // Counts the pool cannot take leave the pool descriptor as it was.
  testing::internal::CaptureStdout();
  // 55001 is the first count over the limit. 0xFFFFFFFF would be -1 in a signed comparison and
  // slip under it.
  for (U32 bad : {PING_MAX_SAMPLES + 1, 0xFFFFFFFFu}) {
    r->u32NumberOfSamples = bad;
    EXPECT_FALSE(U_PING_bCopyReceivedPing(&p, r)) << bad;
  }
  // An acceptable count with no samples behind it must be refused too, before anything is read
  // through the null pointer.
  r->u32NumberOfSamples = 10;
  U8* data = r->pu8RawSonarData;
  r->pu8RawSonarData = nullptr;
  EXPECT_FALSE(U_PING_bCopyReceivedPing(&p, r));
  // The pointer goes back so that the deallocation below can release the buffer.
  r->pu8RawSonarData = data;
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("received ping of 55001 samples refused"), std::string::npos) << log;
  // After three refusals the descriptor still holds the 200 samples of the accepted ping.
  EXPECT_EQ(p.u32NumberOfSamples, 200u);
  EXPECT_EQ(p.pu8RawSonarData, pool);

  // The count is restored as well, so that the block is released in the state in which the reader
  // made it.
  r->u32NumberOfSamples = 200;
  DT_PING_DESCRIPTOR.pfDeallocate(pvBack, TRUE, &DT_PING_DESCRIPTOR);
  H_MEMORY_vFree(pv);
}

// The copy takes min(count, 6) entries and leaves the destination's others untouched, so entries
// beyond the count may hold old data and must not be read.
TEST(FishRecords, CopyTakesTheCountFlagAndValidEntriesOnly) {
  FISH_TARGET_LIST from{}, to{};
  from.u8NumberOfTargets = 1;
  from.bSimulatedFishList = TRUE;
  from.target[0].u32DepthInSamples = 77;
  from.target[1].u32DepthInSamples = 88;  // beyond the count
  // A marker in the destination: it has to stay 5, neither overwritten with 88 nor cleared.
  to.target[1].u32DepthInSamples = 5;
  S_FISHMARK_vCopyFishTargetList(&to, &from);
  EXPECT_EQ(to.u8NumberOfTargets, 1);
  EXPECT_TRUE(to.bSimulatedFishList);
  EXPECT_EQ(to.target[0].u32DepthInSamples, 77u);
  EXPECT_EQ(to.target[1].u32DepthInSamples, 5u);

  // An empty list keeps its flag; a count above six copies six.
  from.u8NumberOfTargets = 0;
  from.bSimulatedFishList = FALSE;
  S_FISHMARK_vCopyFishTargetList(&to, &from);
  EXPECT_EQ(to.u8NumberOfTargets, 0);
  EXPECT_FALSE(to.bSimulatedFishList);
  // A count of 200 would run far past the six entries of the array. Both the copy and the encoder
  // limit it, and both also store the limited count, so a reader of the result never sees 200.
  from.u8NumberOfTargets = 200;
  S_FISHMARK_vCopyFishTargetList(&to, &from);
  EXPECT_EQ(to.u8NumberOfTargets, FISH_MAX_TARGETS);
  U8 wire[FISH_TARGET_LIST_BYTES];
  S_FISHMARK_vEncodeFishTargetList(&from, wire);
  EXPECT_EQ(wire[0], FISH_MAX_TARGETS);
}

TEST(FishRecords, NewHistoryAndWaterTypes) {
  static FISH_TARGET_HISTORY h;
  // Filled with 0x5A first, so that the zeros checked below must come from the initialiser and not
  // from static storage.
  memset(&h, 0x5A, sizeof h);
  S_FISHMARK_vInitialiseHistory(&h);
  EXPECT_EQ(h.u16IndexToMostRecentTargets, 0);
  // Count and flag are checked in each list; with a count of 0 the entries themselves have no
  // meaning.
  for (const FISH_TARGET_LIST& l : h.Items) {
    EXPECT_EQ(l.u8NumberOfTargets, 0);
    EXPECT_FALSE(l.bSimulatedFishList);
  }
  EXPECT_FALSE(S_FISHMARK_bSaltWater(WATER_FRESH));
  EXPECT_TRUE(S_FISHMARK_bSaltWater(WATER_SALT_DEEP));
  EXPECT_EQ(S_FISHMARK_bSaltWater(WATER_SALT_SHALLOW), S_FISHMARK_bSaltWater(WATER_SALT_DEEP));
}

// Descriptors of one block share a single run of memory, cut into strides. Each stride holds the
// raw samples and, PING_MAX_SAMPLES further on, the gain-corrected ones.
TEST(PingPool, TwentyFourDescriptorsInThreeBlocks) {
  pelvar_test_base();
  U_PING_vCreateDescriptorPool();
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_PING_QNE), -lsSEMA_DONE) << "the puts signal the free semaphore";
  for (U32 i = 0; i < PING_POOL_SIZE; i++) {
    const PING_DESCRIPTOR& d = PingDescriptor[i];
    EXPECT_EQ(d.pu8TvgdData, d.pu8RawSonarData + PING_MAX_SAMPLES) << i;
    // The first descriptor of a block is left out, since its buffer lies in another block than its
    // predecessor's and their distance is not defined.
    if (i % PING_DESCRIPTORS_PER_BLOCK) {
      EXPECT_EQ(d.pu8RawSonarData, PingDescriptor[i - 1].pu8RawSonarData + PING_BUFFER_STRIDE) << i;
    }
  }
  // Every buffer can be filled whole.
  for (PING_DESCRIPTOR& d : PingDescriptor) memset(d.pu8RawSonarData, 1, 2 * PING_MAX_SAMPLES);
  // The queue hands them out oldest first.
  EXPECT_EQ(U_PING_pGetDescriptorNoWait(), &PingDescriptor[0]);
  // Handed back so that the pool is full again.
  U_PING_vReturnDescriptor(&PingDescriptor[0]);
}

// Taking all 24 descriptors succeeds at once. After that the call without waiting gives null,
// while the waiting call blocks until some other thread returns a descriptor.
TEST(PingPool, TheTwentyFifthWaitsForAReturn) {
  pelvar_test_base();
  U_PING_vCreateDescriptorPool();
  std::vector<PING_DESCRIPTOR*> taken;
  for (U32 i = 0; i < PING_POOL_SIZE; i++) taken.push_back(U_PING_pGetDescriptorWait());
  EXPECT_EQ(U_PING_pGetDescriptorNoWait(), nullptr);
  std::atomic<PING_DESCRIPTOR*> late{nullptr};
  std::thread waiter([&] { late = U_PING_pGetDescriptorWait(); });
  // Gives the thread time to start and block; a call that returned without a descriptor being free
  // would have stored its result by then.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(late.load(), nullptr);
  U_PING_vReturnDescriptor(taken[5]);
  // The join must come before the value is read: only then is the waiter certain to have stored
  // it.
  waiter.join();
  EXPECT_EQ(late.load(), taken[5]);
  // taken[5] has already gone back once and now belongs to the waiter, so it is returned through
  // late alone. Returning it twice would put one descriptor too many into the queue, which is
  // fatal.
  for (PING_DESCRIPTOR* p : taken)
    if (p != taken[5]) U_PING_vReturnDescriptor(p);
  U_PING_vReturnDescriptor(late.load());
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
}

// EXPECT_EXIT runs its statement in a child process, so the exit with code 10 does not end the
// test, and the parent's queue stays as it was.
TEST(PingPoolDeathTest, ReturningIntoAFullQueueIsFatal) {
  const std::string base = pelvar_test_base();
  U_PING_vCreateDescriptorPool();
  EXPECT_EXIT(U_PING_vReturnDescriptor(&PingDescriptor[3]), ::testing::ExitedWithCode(10), "");
  PING_DESCRIPTOR stranger;
  // One descriptor is taken out first so that the queue has room. The fatal exit for the stranger
  // then comes from its not being in the pool, and not from a full queue.
  PING_DESCRIPTOR* p = U_PING_pGetDescriptorNoWait();
  EXPECT_EXIT(U_PING_vReturnDescriptor(&stranger), ::testing::ExitedWithCode(10), "");
  U_PING_vReturnDescriptor(p);
  // The children write to a file, so their messages outlive them. The second search starts one
  // character after the first hit, to prove that both exits logged the error.
  const std::string fatal = pelvar_test_read(base + "/FATAL.LOG");
  size_t first = fatal.find("error: Couldn't return descriptor to queue");
  ASSERT_NE(first, std::string::npos) << fatal;
  EXPECT_NE(fatal.find("error: Couldn't return descriptor to queue", first + 1), std::string::npos) << fatal;
}

// New clients go to the end of the list, and an address already in it is only logged. The
// functions take the address of the head pointer because adding to an empty list and deleting the
// first node both change it.
TEST(PingState, ClientListsKeepOneNodePerAddress) {
  pelvar_test_base();
  SONAR_CLIENT_NODE* list = nullptr;
  testing::internal::CaptureStdout();
  U_PING_vDeleteClientNode(&list, 0x0A000001);
  U_PING_vAddClientNode(&list, 0x0A000001);
  U_PING_vAddClientNode(&list, 0x0A000002);
  U_PING_vAddClientNode(&list, 0x0A000002);  // the last node again
  U_PING_vAddClientNode(&list, 0x0A000001);  // the head again
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("empty list for sonar source, cannot delete address 0A000001"), std::string::npos) << log;
  EXPECT_NE(log.find("client at 0A000002 already registered"), std::string::npos) << log;
  std::vector<U32> addresses;
  // The order is compared too: the repeated adds neither created a node nor moved one.
  for (SONAR_CLIENT_NODE* n = list; n; n = n->next) addresses.push_back(n->u32ClientAddress);
  EXPECT_EQ(addresses, (std::vector<U32>{0x0A000001, 0x0A000002}));
  U_PING_vDeleteClientNode(&list, 0x0A000009);  // not there: nothing changes
  // Removing the head must make the second node the new head, and that node must end the list.
  U_PING_vDeleteClientNode(&list, 0x0A000001);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->u32ClientAddress, 0x0A000002u);
  EXPECT_EQ(list->next, nullptr);
  // Two nodes again, so that deleting all has to follow the links and then reset the caller's
  // pointer to null.
  U_PING_vAddClientNode(&list, 0x0A000003);
  U_PING_vAllDeleteClientNodes(&list);
  EXPECT_EQ(list, nullptr);
}

TEST(PingState, SourcesServerMonitorsAndIndexesOutOfRange) {
  // Beams 2 and 3 belong to the FK source; every other value tried, BEAM_NONE included, falls back
  // to 2D.
  EXPECT_EQ(U_PING_u32SourceOfBeam(0), static_cast<U32>(SONAR_SOURCE_2D));
  EXPECT_EQ(U_PING_u32SourceOfBeam(1), static_cast<U32>(SONAR_SOURCE_2D));
  EXPECT_EQ(U_PING_u32SourceOfBeam(2), static_cast<U32>(SONAR_SOURCE_FK));
  EXPECT_EQ(U_PING_u32SourceOfBeam(3), static_cast<U32>(SONAR_SOURCE_FK));
  EXPECT_EQ(U_PING_u32SourceOfBeam(4), static_cast<U32>(SONAR_SOURCE_2D));
  EXPECT_EQ(U_PING_u32SourceOfBeam(BEAM_NONE), static_cast<U32>(SONAR_SOURCE_2D));
  for (U16 i = 0; i < 4; i++) U_PING_vSetServerMonitorHandle(100 + i, i);
  // Sources 2 and 3 now share handle 103, and the lookup must give 2.
  U_PING_vSetServerMonitorHandle(103, 2);  // first match in source order wins
  EXPECT_EQ(U_PING_s32GetSonarIndexFromServerMonitorHandle(103), 2);
  // An unknown handle gives -1, as 0 is a valid index.
  EXPECT_EQ(U_PING_s32GetSonarIndexFromServerMonitorHandle(7), -1);
  // Valid sources are 0 to 3. A store to index 4 or 900 is dropped, and a read from there gives
  // the INIT state.
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, 4);  // "no source" stays INIT
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, 900);
  EXPECT_EQ(U_PING_eGetNetworkClientState(4), NETWORK_CLIENT_STATE_INIT);
  EXPECT_EQ(U_PING_eGetNetworkClientState(900), NETWORK_CLIENT_STATE_INIT);
  EXPECT_EQ(U_PING_beamGetBeamSelected(), 1);

  // Server addresses: four, cleared at start and by the init; others read cleared.
  GMSG_ADDRESS a, out;
  GMSG_vMakeSocketAddress(&a, 0x0100007F, 50688);
  const GMSG_ADDRESS cleared = {};
  U_PING_vGetServerAddress(&out, 3);
  EXPECT_EQ(memcmp(&out, &cleared, sizeof out), 0);
  // The multicast receiver sleeps on this descriptor: every store wakes it.
  const int fd = U_PING_nServerChangeFd();
  ASSERT_GE(fd, 0);
  // A timeout of 0 makes poll report the present state at once, so the test cannot hang on a quiet
  // descriptor.
  auto readable = [fd] {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  };
  // Signals left by earlier stores are drained first; otherwise the descriptor could be readable
  // already and the check after the next store would prove nothing.
  uint64_t changes = 0;
  while (readable()) ASSERT_EQ(read(fd, &changes, sizeof changes), (ssize_t)sizeof changes);
  U_PING_vSetServerAddress(a, 3);
  EXPECT_TRUE(readable());
  // A single read takes up the signal, so the receiver does not wake again for the same change.
  ASSERT_EQ(read(fd, &changes, sizeof changes), (ssize_t)sizeof changes);
  EXPECT_FALSE(readable());
  // Index 4 is out of range: the store must change none of the four addresses, so source 3 keeps
  // its own and source 2 stays cleared.
  U_PING_vSetServerAddress(a, 4);
  U_PING_vGetServerAddress(&out, 3);
  EXPECT_TRUE(GMSG_bAddressEqual(&out, &a));
  U_PING_vGetServerAddress(&out, 2);
  EXPECT_EQ(memcmp(&out, &cleared, sizeof out), 0);
  // With 0x55 in the output, the cleared result must have been written by the call; an
  // out-of-range read may not leave the caller's old bytes in place.
  memset(&out, 0x55, sizeof out);
  U_PING_vGetServerAddress(&out, 4);
  EXPECT_EQ(memcmp(&out, &cleared, sizeof out), 0);
  // The initialiser has to clear the address stored for source 3 above.
  U_PING_vInitServerAddress();
  U_PING_vGetServerAddress(&out, 3);
  EXPECT_EQ(memcmp(&out, &cleared, sizeof out), 0);
  EXPECT_EQ(U_PING_layeridGetCurrentView(), -2);
}
