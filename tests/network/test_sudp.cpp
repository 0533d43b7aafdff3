// Segmented multicast: the datagrams the sender cuts a message into, and the
// receive slot's reassembly of them, with the headers another unit may send
// at odds with themselves or with their message's first part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "network/t_sudp_in.h"
#include "network/t_sudp_out.h"
#include "pelvar_test.h"
#include "system/h_memory.h"

namespace {

using Datagram = std::vector<U8>;

std::vector<U8> Message(U32 u32Length, U8 u8Seed) {
  std::vector<U8> m(u32Length);
  for (U32 i = 0; i < u32Length; i++) m[i] = static_cast<U8>(u8Seed + i * 7 + (i >> 10));
  return m;
}

// Every datagram of a message as the sender makes them.
std::vector<Datagram> Cut(const std::vector<U8>& m, U32 u32Sequence) {
  std::vector<Datagram> parts;
  for (U32 i = 0;; i++) {
    Datagram d(SUDP_DATAGRAM_BYTES);
    if (!T_SUDP_OUT_bMakeDatagram(m.data(), static_cast<U32>(m.size()), u32Sequence, i, d.data())) break;
    parts.push_back(d);
  }
  return parts;
}

void Put(Datagram* d, int nWord, U32 v) {
  for (int b = 0; b < 4; b++) (*d)[4 * nWord + b] = static_cast<U8>(v >> (8 * b));
}

// Feeds datagrams to one slot; the messages it delivers, in order.
struct Slot {
  SUDP_IN_REASSEMBLY r{};
  std::vector<std::vector<U8>> delivered;
  ~Slot() { T_SUDP_IN_vResetReassembly(&r); }
  void Feed(const Datagram& d) { Feed(d.data(), static_cast<U32>(d.size())); }
  void Feed(const U8* p, U32 n) {
    U8* m = nullptr;
    U32 len = 0;
    if (!T_SUDP_IN_bReassemble(&r, p, n, &m, &len)) return;
    delivered.emplace_back(m, m + len);
    H_MEMORY_vFree(m);
  }
};

}  // namespace

TEST(Sudp, TheSenderCutsMessagesIntoWholeDatagrams) {
  struct Case {
    U32 length;
    size_t datagrams;
  } cases[] = {{1024, 1}, {1025, 2}, {0, 0}, {1, 1}, {2500, 3}, {55070, 54}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::vector<U8> m = Message(c.length, 3);
    const std::vector<Datagram> parts = Cut(m, 77);
    ASSERT_EQ(parts.size(), c.datagrams);
    for (size_t i = 0; i < parts.size(); i++) {
      Datagram expect(SUDP_DATAGRAM_BYTES, 0);
      Put(&expect, 0, 77);
      Put(&expect, 1, static_cast<U32>(i));
      Put(&expect, 2, static_cast<U32>(c.datagrams));
      Put(&expect, 3, c.length);
      const size_t at = i * SUDP_PAYLOAD_BYTES;
      const size_t bytes = std::min<size_t>(SUDP_PAYLOAD_BYTES, c.length - at);
      std::memcpy(expect.data() + SUDP_HEADER_BYTES, m.data() + at, bytes);
      EXPECT_EQ(parts[i], expect) << "datagram " << i << ": header, payload and a zero tail";
    }
  }
}

TEST(Sudp, PartsInAnyOrderAreDeliveredOnceWhole) {
  const std::vector<U8> m = Message(2500, 9);
  const std::vector<Datagram> parts = Cut(m, 5);
  struct Case {
    const char* what;
    std::vector<int> order;  // indexes into parts; -1: a datagram of the next message's part 1
    size_t delivered;
  } cases[] = {
      {"in order", {0, 1, 2}, 1},
      {"0, 2, 1", {0, 2, 1}, 1},
      {"heard from part 1: dropped until a part 0", {1, 2, 0, 1, 2}, 1},
      {"a duplicate never stands in for a lost part", {0, 1, 1}, 0},
      {"the duplicate refused, the lost part still taken", {0, 1, 1, 2}, 1},
      {"a part of the next message gives the first up", {0, 1, -1, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slot s;
    for (int i : c.order) {
      if (i >= 0) {
        s.Feed(parts[static_cast<size_t>(i)]);
      } else {
        Datagram next = parts[1];
        Put(&next, 0, 6);
        s.Feed(next);
      }
    }
    ASSERT_EQ(s.delivered.size(), c.delivered);
    if (c.delivered) {
      EXPECT_EQ(s.delivered[0], m);
    }
  }

  // A one-datagram message is whole at once; the next message's part 0,
  // arriving in the middle of one, starts it.
  Slot s;
  const std::vector<U8> small = Message(1024, 1);
  s.Feed(Cut(small, 8)[0]);
  ASSERT_EQ(s.delivered.size(), 1u);
  EXPECT_EQ(s.delivered[0], small);
  s.Feed(parts[0]);
  const std::vector<U8> other = Message(1500, 4);
  const std::vector<Datagram> otherParts = Cut(other, 9);
  s.Feed(otherParts[0]);
  s.Feed(otherParts[1]);
  s.Feed(parts[1]);
  s.Feed(parts[2]);
  ASSERT_EQ(s.delivered.size(), 2u);
  EXPECT_EQ(s.delivered[1], other);
}

// Headers another unit may send: none of them writes outside the buffer,
// asks the heap for more than a message can need, or has a message
// delivered with a length it was not made for.
TEST(Sudp, HeadersAtOddsWithThemselvesOrTheirFirstPartAreRefused) {
  const std::vector<U8> m = Message(3000, 2);
  const std::vector<Datagram> parts = Cut(m, 40);
  struct Case {
    const char* what;
    int part;  // which datagram is altered
    int word;  // which header word
    U32 value;
    bool bFirst;  // sent alone as a first part (else: 0, the altered one, then the rest)
  } cases[] = {
      {"part count 0", 0, 2, 0, true},
      {"part count above 64", 0, 2, 65, true},
      {"a huge part count", 0, 2, 0xFFFFFFFF, true},
      {"total above count x 1024", 0, 3, 3 * 1024 + 1, true},
      {"a count unlike the first part's", 1, 2, 4, false},
      {"a total unlike the first part's", 2, 3, 2100, false},
      {"a part index past the count", 1, 1, 3, false},
      {"a huge part index", 1, 1, 0x40000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slot s;
    Datagram bad = parts[static_cast<size_t>(c.part)];
    Put(&bad, c.word, c.value);
    if (c.bFirst) {
      s.Feed(bad);
      EXPECT_EQ(s.r.pu8Message, nullptr) << "no buffer for a refused first part";
      for (const Datagram& d : parts) s.Feed(d);
    } else {
      s.Feed(parts[0]);
      s.Feed(bad);
      for (size_t i = 1; i < parts.size(); i++)
        if (static_cast<int>(i) != c.part || c.word != 1) s.Feed(parts[i]);
    }
    // Refused, the message still comes whole when its own datagrams do;
    // a bad index gives the message up, as the sender cannot mean it.
    if (c.word == 1) {
      EXPECT_TRUE(s.delivered.empty());
    } else {
      ASSERT_EQ(s.delivered.size(), 1u);
      EXPECT_EQ(s.delivered[0], m);
    }
  }

  // Datagrams of another size are no part of a message on a multi-packet
  // slot; the slot is unchanged by them.
  Slot s;
  s.Feed(parts[0]);
  for (U32 n : {0u, 16u, 1039u, 1041u}) {
    Datagram d = parts[1];
    d.resize(n);
    s.Feed(d.data(), n);
  }
  EXPECT_TRUE(s.delivered.empty());
  s.Feed(parts[1]);
  s.Feed(parts[2]);
  ASSERT_EQ(s.delivered.size(), 1u);
  EXPECT_EQ(s.delivered[0], m);
}
