// The settings database: the write rule, time-outs and the sweep, notices,
// walks, subscriptions and the maintenance calls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/db_msg.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

// Drives the settings database through its public calls and checks what readers, walkers and
// subscribed mailboxes see. A test writes items under four-character ids with a rank, then fetches
// them back or drains the notices the writes caused. Update calls return TRUE when a differing
// value was refused, so EXPECT_FALSE around a write means that it was taken or changed nothing.
// Draining empties a mailbox, so a later count covers only what arrived since, and the order of
// writes and drains matters. Time-outs are tested with real sleeps, and fatal paths in child
// processes.
const char* const kName[22] = {"Depth", "Depth", "Depth", "Depth", "Depth", "Depth", "Depth", "Depth",
                               "Depth", "Depth", "Depth", "Depth", "Depth", "Depth", "Depth", "Depth",
                               "Depth", "Depth", "Depth", "Depth", "Depth", "Depth"};

// Holds the fields copied out of a notice, so that the message can be given back before the test
// looks at them.
struct Notice {
  FOURCHARID id;
  U32 value;
  BOOLEAN bValid;
};

class Database : public PelvarDatabaseTest {
 protected:
  // Takes every notice waiting in a mailbox.
  static std::vector<Notice> Drain(MBOX mbox) {
    // Receives until the mailbox yields null, checks the fixed header fields of each message,
    // copies the payload and only then releases the mail. Calling it without using the result
    // simply discards what earlier steps sent.
    std::vector<Notice> out;
    while (RTXCMSG* m = L_MBOX_Receive(mbox)) {
      auto* n = reinterpret_cast<MESSAGE_NEW_DATA*>(m);
      EXPECT_EQ(n->Header.Cmd, CMD_ID_NEW_DATA);
      EXPECT_EQ(n->Header.msghdr.sema, 0);
      EXPECT_EQ(n->Header.msghdr.MsgPriority, 3);
      out.push_back({n->FourCharId, n->dbValue.u32Val, n->bValid});
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
};

using DatabaseDeathTest = Database;

// Log lines go to standard output; a dying child shows them on standard error.
void LogToStderr() { dup2(2, 1); }

constexpr FOURCHARID kDepth = FCID("IDPT");
constexpr FOURCHARID kPos = FCID("IPOS");

TEST_F(Database, IdsSpellTheirCodeInMemoryOrder) {
  // The first letter sits in the lowest byte, so "SSS2" is 0x32535353. Tests further down build
  // ids by shifting letters into place and depend on this layout.
  const FOURCHARID id = FCID("SSS2");
  const char* bytes = reinterpret_cast<const char*>(&id);
  EXPECT_EQ(std::string(bytes, 4), "SSS2");
  EXPECT_EQ(FCID_cFirst(id), 'S');
}

TEST_F(Database, DefaultsThenSavedSettingsThenRefusedDefault) {
  const FOURCHARID id = FCID("SSS2");
  // The first write creates the item, so even the low default rank is accepted.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(id, 5, P_DEFAULT_SETTING));
  // The saved-setting rank stands above the default rank, so 7 replaces 5 although the item is
  // fresh.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(id, 7, P_NVR));
  // A default of lower rank is refused while the saved value is fresh.
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(id, 9, P_DEFAULT_SETTING));
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchU32(id, &v, &bValid, nullptr));
  EXPECT_EQ(v, 7u);
  EXPECT_TRUE(bValid);
  // A refused write of the value already held reports FALSE.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(id, 7, P_DEFAULT_SETTING));
  // The same rank always overrides.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(id, 11, P_NVR));
  // The element shows that the refused writes left no trace: the rank is still that of the saved
  // setting and the value is the last accepted one.
  DATABASE_ELEMENT e;
  ASSERT_TRUE(H_DATABASE_bFetchElement(id, &e));
  EXPECT_EQ(e.u32Priority, (U32)P_NVR);
  EXPECT_EQ(e.dbValue.u32Val, 11u);
}

TEST_F(Database, LowerRankedGpsTakesOverOnlyAfterTimeOut) {
  // The last argument is the time-out in seconds. The plain value writes that follow do not carry
  // one, so the item keeps 1 second.
  EXPECT_FALSE(H_DATABASE_bUpdateEverythingFloat(kPos, 1.0f, P_INTERNAL_GPS, D_POSITION_LAT, nullptr, 1));
  EXPECT_FALSE(H_DATABASE_bUpdateValueFloat(kPos, 2.0f, P_EXTERNAL_GPS));
  // The external receiver outranks the internal one and its value is still fresh, so 3.0 is
  // refused and 2.0 stays.
  EXPECT_TRUE(H_DATABASE_bUpdateValueFloat(kPos, 3.0f, P_INTERNAL_GPS));
  float f = 0;
  BOOLEAN bValid = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(kPos, &f, &bValid, nullptr));
  EXPECT_EQ(f, 2.0f);
  EXPECT_TRUE(bValid);
  // 1300 ms is past the 1-second time-out with some margin. The value then reads as invalid, and
  // its rank no longer keeps the internal receiver out.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  ASSERT_TRUE(H_DATABASE_bFetchFloat(kPos, &f, &bValid, nullptr));
  EXPECT_FALSE(bValid);
  EXPECT_FALSE(H_DATABASE_bUpdateValueFloat(kPos, 4.0f, P_INTERNAL_GPS));
  ASSERT_TRUE(H_DATABASE_bFetchFloat(kPos, &f, &bValid, nullptr));
  EXPECT_EQ(f, 4.0f);
  EXPECT_TRUE(bValid);
}

TEST_F(Database, AgesRunOnTheMonotonicKernelClock) {
  // Two readings bracket the write, so the stamp can be checked without knowing the exact
  // millisecond.
  const U64 before = L_CLOCK_qwGetTimeInMillis();
  H_DATABASE_bUpdateEverythingU32(kDepth, 1, P_NORMAL, D_DEPTH, nullptr, 5);
  const U64 after = L_CLOCK_qwGetTimeInMillis();
  DATABASE_ELEMENT e;
  ASSERT_TRUE(H_DATABASE_bFetchElement(kDepth, &e));
  // Stamped in milliseconds of the kernel's monotonic clock, not calendar
  // seconds: setting the date cannot age an item.
  EXPECT_GE(e.TimeStamp, before);
  EXPECT_LE(e.TimeStamp, after);
}

TEST_F(Database, ChangedSubscriberHearsOnceUpdatedSubscriberTwice) {
  // The three flags select notices on change, on becoming invalid and on update, in that order. An
  // update is an accepted write, even of the same value.
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_INFO, FALSE, FALSE, TRUE);
  // The first write is both a change and an update. The second repeats 42, so it is only an
  // update, which gives one notice against two.
  H_DATABASE_bUpdateValueU32(kDepth, 42, P_NORMAL);
  H_DATABASE_bUpdateValueU32(kDepth, 42, P_NORMAL);
  auto changed = Drain(M_VIEW);
  auto updated = Drain(M_INFO);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].id, kDepth);
  EXPECT_EQ(changed[0].value, 42u);
  EXPECT_TRUE(changed[0].bValid);
  EXPECT_EQ(updated.size(), 2u);
  // A new value reaches both.
  H_DATABASE_bUpdateValueU32(kDepth, 43, P_NORMAL);
  EXPECT_EQ(Drain(M_VIEW).size(), 1u);
  EXPECT_EQ(Drain(M_INFO).size(), 1u);
  // A refused write notifies nobody.
  H_DATABASE_bUpdateValueU32(kDepth, 44, P_DEFAULT_SETTING);
  EXPECT_TRUE(Drain(M_VIEW).empty());
  EXPECT_TRUE(Drain(M_INFO).empty());
}

TEST_F(Database, ReRegistrationReplacesConditionsAndExceptSkipsTheWriter) {
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_VIEW, TRUE, FALSE, FALSE);
  // The second registration of the same mailbox replaces the flags. Were both kept, the two writes
  // below would bring M_VIEW three notices, one for the change and two for the updates.
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_VIEW, FALSE, FALSE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_INFO, TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateValueU32(kDepth, 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(kDepth, 1, P_NORMAL);
  EXPECT_EQ(Drain(M_VIEW).size(), 2u);  // updates only now, and only one subscription
  EXPECT_EQ(Drain(M_INFO).size(), 1u);
  // The named mailbox is left out although it subscribes to updates, so a task can write an item
  // without hearing its own write back.
  H_DATABASE_bUpdateValueU32Except(kDepth, 2, P_NORMAL, M_VIEW);
  EXPECT_TRUE(Drain(M_VIEW).empty());
  EXPECT_EQ(Drain(M_INFO).size(), 1u);
}

TEST_F(Database, RegisteredButNeverWrittenItemIsNotFetched) {
  // Registering makes an entry that holds subscribers but no value, and fetches must treat it as
  // absent.
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_VIEW, TRUE, TRUE, TRUE);
  // 77, and 3 further down, are marker values: a failed fetch clears the validity flag but must
  // leave the caller's value untouched, so callers can preset a fallback.
  U32 v = 77;
  BOOLEAN bValid = TRUE;
  EXPECT_FALSE(H_DATABASE_bFetchU32(kDepth, &v, &bValid, nullptr));
  EXPECT_FALSE(bValid);
  EXPECT_EQ(v, 77u);
  BOOLEAN b = 3;
  EXPECT_FALSE(H_DATABASE_bFetchBoolean(kDepth, &b, nullptr, nullptr));
  EXPECT_EQ(b, 3);
  // An id that was never mentioned fails the same way, and the output pointers may all be null.
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("NONE"), nullptr, nullptr, nullptr));
}

TEST_F(Database, DeletedEntryReadsAbsentAndAnyWriterTakesIt) {
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateValueU32(kDepth, 10, P_HIGHEST);
  // Throws away the notice of the first write, so the single one counted below can only come from
  // the write after the deletion.
  Drain(M_VIEW);
  H_DATABASE_vDeleteEntry(kDepth);
  EXPECT_FALSE(H_DATABASE_bFetch(kDepth, nullptr, nullptr, nullptr));
  // The item had the highest rank, yet the lowest writer is accepted: deletion drops the rank
  // along with the value. The subscription outlives it, as the notice with 11 shows.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(kDepth, 11, P_UNOWNED));
  auto n = Drain(M_VIEW);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].value, 11u);
}

TEST_F(Database, SweepInvalidatesOnceAndLetsAnyWriterIn) {
  // Only the invalid flag is set, so the writes themselves stay silent and whatever arrives comes
  // from the sweep.
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_VIEW, FALSE, TRUE, FALSE);
  H_DATABASE_bUpdateEverythingU32(kDepth, 5, P_EXTERNAL_GPS, D_DEPTH, kName, 1);
  H_DATABASE_bUpdateEverythingU32(FCID("SKEP"), 6, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_TRUE(Drain(M_VIEW).empty());
  H_DATABASE_vSendAllInvalidData();
  EXPECT_TRUE(Drain(M_VIEW).empty());  // still fresh
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  // The item is now older than its 1-second time-out. The sweep marks it invalid and sends the
  // last value, 5, with the validity flag off.
  H_DATABASE_vSendAllInvalidData();
  auto n = Drain(M_VIEW);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].id, kDepth);
  EXPECT_EQ(n[0].value, 5u);
  EXPECT_FALSE(n[0].bValid);
  // An item already marked invalid is passed over, so repeated sweeps do not flood subscribers.
  H_DATABASE_vSendAllInvalidData();
  EXPECT_TRUE(Drain(M_VIEW).empty());
  DATABASE_ELEMENT e;
  ASSERT_TRUE(H_DATABASE_bFetchElement(kDepth, &e));
  // The sweep keeps the old rank on record. It is the invalid mark, not a lowered rank, that lets
  // the next writer in.
  EXPECT_EQ(e.u32Priority, (U32)P_EXTERNAL_GPS);
  EXPECT_TRUE(e.Condition.bInvalid);
  EXPECT_FALSE(e.Condition.bChanged);
  EXPECT_FALSE(e.Condition.bUpdated);
  // A lower-ranked writer now takes it; the value becomes valid again.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(kDepth, 6, P_INTERNAL_GPS));
  ASSERT_TRUE(H_DATABASE_bFetchElement(kDepth, &e));
  EXPECT_FALSE(e.Condition.bInvalid);
}

TEST_F(Database, AttributesFollowTheWriteRule) {
  // Time-out 0 on an existing item keeps its time-out.
  H_DATABASE_bUpdateEverythingU32(kDepth, 1, P_NORMAL, D_DEPTH, kName, 30);
  // An accepted write of equal rank replaces the kind and the text table, here with null, while 0
  // for the time-out means keep the 30 seconds.
  H_DATABASE_bUpdateEverythingU32(kDepth, 2, P_NORMAL, D_FLOAT, nullptr, 0);
  DB_ATTRIBUTES a;
  ASSERT_TRUE(H_DATABASE_bFetch(kDepth, nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_FLOAT);
  EXPECT_EQ(a.ppcText, nullptr);
  EXPECT_EQ(a.u32TimeOut, 30u);
  // A refused write gives its attributes to an item that has none ...
  H_DATABASE_bUpdateValueU32(FCID("SBAR"), 1, P_HIGHEST);
  // TRUE says the value 2 was refused against the highest rank, yet the kind, text table and
  // time-out of this same call are adopted.
  EXPECT_TRUE(H_DATABASE_bUpdateEverythingU32(FCID("SBAR"), 2, P_NORMAL, D_DEPTH, kName, 60));
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("SBAR"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_DEPTH);
  EXPECT_EQ(a.ppcText, kName);
  EXPECT_EQ(a.u32TimeOut, 60u);
  // ... but not to an item that has some.
  EXPECT_TRUE(H_DATABASE_bUpdateEverythingU32(FCID("SBAR"), 3, P_NORMAL, D_SPEED, nullptr, 9));
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("SBAR"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_DEPTH);
  EXPECT_EQ(a.u32TimeOut, 60u);
  // An adopted time-out of 0 is taken as it is: the value is stale at once.
  H_DATABASE_bUpdateValueU32(FCID("SZER"), 1, P_HIGHEST);
  EXPECT_TRUE(H_DATABASE_bUpdateEverythingU32(FCID("SZER"), 2, P_NORMAL, D_DEPTH, nullptr, 0));
  BOOLEAN bValid = TRUE;
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("SZER"), nullptr, &bValid, &a));
  EXPECT_EQ(a.u32TimeOut, 0u);
  EXPECT_FALSE(bValid);
  // With a time-out of 0 the item is stale immediately, so a normal writer displaces one of the
  // highest rank.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(FCID("SZER"), 3, P_NORMAL));
}

TEST_F(Database, TaskDirectoryItemsAreCreatedOnce) {
  // Mailbox items with ids in 'T' form a directory of tasks, where the first registration must win
  // or mail would go to the wrong task. The rule depends on the mailbox kind as well as the
  // letter.
  EXPECT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TTON"), M_TONE, P_NORMAL, D_MAILBOX, nullptr,
                                               DB_TIMEOUT_NEVER));
  // A second task registering the same id does not stick, at any rank ...
  EXPECT_TRUE(H_DATABASE_bUpdateEverythingU32(FCID("TTON"), M_INFO, P_NORMAL, D_MAILBOX, nullptr,
                                              DB_TIMEOUT_NEVER));
  EXPECT_TRUE(H_DATABASE_bUpdateEverythingU32(FCID("TTON"), M_INFO, P_HIGHEST, D_MAILBOX, nullptr,
                                              DB_TIMEOUT_NEVER));
  // ... while the same registration again is harmless.
  EXPECT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TTON"), M_TONE, P_NORMAL, D_MAILBOX, nullptr,
                                               DB_TIMEOUT_NEVER));
  U32 v = 0;
  // Reads back the first mailbox, which proves that both later attempts, even the one at the
  // highest rank, left the entry alone.
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TTON"), &v, nullptr, nullptr));
  EXPECT_EQ(v, (U32)M_TONE);
  // Other items whose id begins with 'T' take every write: the desired
  // track "TRKQ" of the navigation engine, the version item "TVER".
  for (float track : {10.0f, 20.0f, 30.0f})
    EXPECT_FALSE(H_DATABASE_bUpdateEverythingFloat(FCID("TRKQ"), track, P_NORMAL, D_HEADING, nullptr,
                                                   DB_TIMEOUT_NEVER));
  EXPECT_FALSE(H_DATABASE_bUpdateValueFloat(FCID("TRKQ"), 40.0f, P_NORMAL));
  float f = 0;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("TRKQ"), &f, nullptr, nullptr));
  EXPECT_EQ(f, 40.0f);
  for (U32 version : {3u, 4u}) EXPECT_FALSE(H_DATABASE_bUpdateValueU32(FCID("TVER"), version, P_NORMAL));
  // A mailbox registration over such an item does not stick.
  EXPECT_TRUE(H_DATABASE_bUpdateEverythingU32(FCID("TVER"), M_INFO, P_NORMAL, D_MAILBOX, nullptr,
                                              DB_TIMEOUT_NEVER));
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TVER"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 4u);
}

TEST_F(Database, WalkReturnsEveryMatchingItemOnce) {
  std::set<FOURCHARID> want;
  char id[5] = "T000";
  for (int i = 0; i < 300; i++) {
    // The second and third letters count i in base 26, so the 300 ids are distinct; i = 27 gives
    // "TBB7".
    id[1] = (char)('A' + i % 26);
    id[2] = (char)('A' + (i / 26) % 26);
    id[3] = (char)('0' + i % 10);
    FOURCHARID f = (U32)(U8)id[0] | ((U32)(U8)id[1] << 8) | ((U32)(U8)id[2] << 16) | ((U32)(U8)id[3] << 24);
    if (want.insert(f).second) H_DATABASE_bUpdateValueU32(f, (U32)i, P_NORMAL);
  }
  H_DATABASE_bUpdateValueU32(FCID("SABC"), 1, P_NORMAL);
  H_DATABASE_bRegisterForDataWithConditions(FCID("TXYZ"), M_VIEW, TRUE, TRUE, TRUE);  // never written
  std::set<FOURCHARID> got;
  // A zeroed structure starts a walk from the beginning. The same structure must be passed to each
  // step, because it carries the cursor as well as the result.
  MULTI_FETCH_CONTROL_STRUCTURE w = {};
  w.cMatch = 'T';
  while (H_DATABASE_bFetchNextBeginningWith(&w)) {
    // The insertion fails on an id seen before, so this catches an item returned twice.
    EXPECT_TRUE(got.insert(w.id).second);
    EXPECT_TRUE(w.bValid);
  }
  EXPECT_EQ(got, want);
  EXPECT_FALSE(H_DATABASE_bFetchNextBeginningWith(&w));  // stays finished

  MULTI_FETCH_CONTROL_STRUCTURE lower = {};
  // Matching is by exact letter: the item written under 'S' is not found under 's'.
  lower.cMatch = 's';
  EXPECT_FALSE(H_DATABASE_bFetchNextBeginningWith(&lower));
}

TEST_F(Database, WalkCursorSurvivesItemsAddedDuringTheWalk) {
  H_DATABASE_bUpdateValueU32(FCID("SAAA"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SBBB"), 2, P_NORMAL);
  MULTI_FETCH_CONTROL_STRUCTURE w = {};
  w.cMatch = 'S';
  int n = 0;
  while (H_DATABASE_bFetchNextBeginningWith(&w)) {
    // The new items are added after the first step, while the cursor is in use. Adding up to 99 to
    // the last letter 'X' (88) gives at most 187, so the byte does not overflow into another id.
    if (n++ == 0)
      for (int i = 0; i < 100; i++) H_DATABASE_bUpdateValueU32(FCID("CXXX") + ((U32)i << 24), 1, P_NORMAL);
    // Stops the test if the cursor falls back and the walk goes round again.
    ASSERT_LT(n, 10);
  }
  EXPECT_EQ(n, 2);
}

// A walk meets the items bucket by bucket (bucket = (id ^ id >> 10 ^ id >> 5)
// & 511), each bucket's items in the order they were made; of the items made
// during a walk it meets those that come after its cursor in that order. A
// batch of steps meets the same items as single steps.
TEST_F(Database, WalkOrderIsBucketOrderAlsoForItemsMadeDuringTheWalk) {
  // A copy of the database's own hash, which must change together with it. For "SAA0", 0x30414153,
  // the three low nine-bit parts are 0x153, 0x00A and 0x050, and their exclusive or is 0x109,
  // bucket 265.
  auto bucket = [](FOURCHARID id) { return (id ^ (id >> 10) ^ (id >> 5)) & 511u; };
  // Spells i in base 26 in the two middle letters and puts the overflow in the last digit: 30
  // gives "SEB0" and 700 gives "SYA1".
  auto idOf = [](char letter, int i) {
    return (U32)(U8)letter | ((U32)(U8)('A' + i % 26) << 8) | ((U32)(U8)('A' + i / 26 % 26) << 16) |
           ((U32)(U8)('0' + i / 676 % 10) << 24);
  };
  // Pairs compare by bucket first and by creation number second, which is exactly the order in
  // which a walk should meet the items.
  std::vector<std::pair<U32, U32>> order;  // (bucket, creation number) of each 'S' item
  std::vector<FOURCHARID> ids;
  auto make = [&](FOURCHARID id) {
    H_DATABASE_bUpdateValueU32(id, 1, P_NORMAL);
    order.push_back({bucket(id), (U32)ids.size()});
    ids.push_back(id);
  };
  for (int i = 0; i < 400; i++) {
    make(idOf('S', i));
    H_DATABASE_bUpdateValueU32(idOf('T', i), 2, P_NORMAL);  // other letters share the buckets
  }
  // Takes indices into ids, sorts its own copy by the pairs in order, and returns the ids in the
  // expected walk order.
  auto sorted = [&](std::vector<U32> picks) {
    std::sort(picks.begin(), picks.end(), [&](U32 a, U32 b) { return order[a] < order[b]; });
    std::vector<FOURCHARID> out;
    for (U32 k : picks) out.push_back(ids[k]);
    return out;
  };
  std::vector<U32> all(ids.size());
  for (U32 k = 0; k < all.size(); k++) all[k] = k;
  const std::vector<FOURCHARID> first = sorted(all);

  // Single steps, then 150 new items after the 100th step.
  MULTI_FETCH_CONTROL_STRUCTURE w = {};
  w.cMatch = 'S';
  std::vector<FOURCHARID> got;
  std::pair<U32, U32> cursor;
  while (H_DATABASE_bFetchNextBeginningWith(&w)) {
    got.push_back(w.id);
    if (got.size() == 100) {
      // Remembers the position of the 100th item before more are made, since the expectation below
      // is split at this point.
      cursor = order[std::find(ids.begin(), ids.end(), w.id) - ids.begin()];
      for (int i = 400; i < 550; i++) make(idOf('S', i));
    }
  }
  // The first 100 results were fixed before the insertion. After them come the items beyond the
  // cursor, old and new merged in walk order; new ones at or before the cursor are missed.
  std::vector<FOURCHARID> want(first.begin(), first.begin() + 100);
  std::vector<U32> rest;
  for (U32 k = 0; k < ids.size(); k++)
    if (order[k] > cursor) rest.push_back(k);
  for (FOURCHARID id : sorted(rest)) want.push_back(id);
  // The 400 old items are all met, so more than 400 means some new item landed beyond the cursor,
  // and fewer than 550 means some landed behind it. Both cases are thus really exercised.
  EXPECT_GT(want.size(), 400u);
  EXPECT_LT(want.size(), 550u);
  EXPECT_EQ(got, want);

  // Batches of 7 and single steps on one cursor meet every item once, in order.
  all.resize(ids.size());
  for (U32 k = 0; k < all.size(); k++) all[k] = k;
  const std::vector<FOURCHARID> everything = sorted(all);
  MULTI_FETCH_CONTROL_STRUCTURE b = {};
  b.cMatch = 'S';
  std::vector<FOURCHARID> batched;
  DB_WALK_ITEM items[7];
  // Alternates a batch of up to 7 with one single step. The 550 items make 68 rounds of 8, then a
  // batch of 6, and the next single step finds nothing and ends the loop.
  for (bool single = false;; single = !single) {
    if (single) {
      if (!H_DATABASE_bFetchNextBeginningWith(&b)) break;
      batched.push_back(b.id);
      continue;
    }
    const U32 n = H_DATABASE_u32FetchNextBatchBeginningWith(&b, items, 7);
    for (U32 i = 0; i < n; i++) {
      EXPECT_EQ(items[i].data.u32Val, 1u);
      EXPECT_TRUE(items[i].bValid);
      batched.push_back(items[i].id);
    }
    // This must come before the cursor check, which reads items[n - 1].
    if (n == 0) break;
    EXPECT_EQ(b.id, items[n - 1].id);  // the cursor stands at the last item of the batch
  }
  EXPECT_EQ(batched, everything);
  EXPECT_EQ(H_DATABASE_u32FetchNextBatchBeginningWith(&b, items, 7), 0u);
}

TEST_F(Database, UnregisterStopsNoticesEvenBeforeTheFirstWrite) {
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_VIEW, TRUE, TRUE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_INFO, TRUE, TRUE, TRUE);
  // The entry holds no value yet, so this removes a subscriber from an item that exists only
  // through its registrations.
  H_DATABASE_vUnregisterMailbox(kDepth, M_VIEW);
  H_DATABASE_bUpdateValueU32(kDepth, 1, P_NORMAL);
  EXPECT_TRUE(Drain(M_VIEW).empty());
  EXPECT_EQ(Drain(M_INFO).size(), 1u);
  H_DATABASE_vUnregisterMailbox(kDepth, M_INFO);
  H_DATABASE_bUpdateValueU32(kDepth, 2, P_NORMAL);
  EXPECT_TRUE(Drain(M_INFO).empty());
  H_DATABASE_vUnregisterMailbox(FCID("NONE"), M_INFO);  // unknown item: nothing happens
}

TEST_F(Database, SendAllCallsReportPresentValues) {
  H_DATABASE_bUpdateValueU32(FCID("SAAA"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SBBB"), 2, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CCCC"), 3, P_NORMAL);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SAAA"), M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SZZZ"), M_VIEW, TRUE, FALSE, FALSE);  // never written
  // Only items that are both registered for this mailbox and written are sent, so "SZZZ" is left
  // out. The registrations came after the writes, so nothing was waiting before this call.
  H_DATABASE_vSendMailboxAllRegisteredItems(M_VIEW);
  auto n = Drain(M_VIEW);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].id, FCID("SAAA"));
  EXPECT_EQ(n[0].value, 1u);
  EXPECT_TRUE(n[0].bValid);
  // Needs no registration: M_INFO gets "SAAA" and "SBBB" by first letter, and the unwritten "SZZZ"
  // is left out again.
  H_DATABASE_vSendMailboxAllItemsBeginningWith('S', M_INFO);
  EXPECT_EQ(Drain(M_INFO).size(), 2u);
  // A letter of 0 matches any id, which adds "CCCC".
  H_DATABASE_vSendMailboxAllItemsBeginningWith(0, M_INFO);
  EXPECT_EQ(Drain(M_INFO).size(), 3u);
}

TEST_F(Database, RelinquishMakesTheItemInvalidAndUnowned) {
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_VIEW, FALSE, TRUE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_INFO, TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateValueU32(kDepth, 9, P_HIGHEST);
  // Only M_INFO needs emptying, because M_VIEW does not listen for changes or updates.
  Drain(M_INFO);
  H_DATABASE_vRelinquishOwnership(kDepth);
  auto inv = Drain(M_VIEW);
  ASSERT_EQ(inv.size(), 1u);
  EXPECT_FALSE(inv[0].bValid);
  // Becoming invalid also counts as a change, so the other subscriber hears of it too.
  EXPECT_EQ(Drain(M_INFO).size(), 1u);
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(kDepth, 9, P_UNOWNED));
  auto ch = Drain(M_INFO);
  ASSERT_EQ(ch.size(), 1u);  // the same value is a change after invalid
  EXPECT_TRUE(ch[0].bValid);
}

TEST_F(DatabaseDeathTest, RelinquishingAnUnwrittenItemIsFatal) {
  H_DATABASE_bRegisterForDataWithConditions(kDepth, M_VIEW, TRUE, TRUE, TRUE);
  // The statement runs in a child process, so neither the redirected output nor the exit reaches
  // this test. Exit code and message are both matched, so that an unrelated crash does not pass.
  EXPECT_EXIT((LogToStderr(), H_DATABASE_vRelinquishOwnership(kDepth)), ::testing::ExitedWithCode(10), "Requested ID not found");
  EXPECT_EXIT((LogToStderr(), H_DATABASE_vRelinquishOwnership(FCID("NONE"))), ::testing::ExitedWithCode(10),
              "Requested ID not found");
}

TEST_F(Database, ReadOrSetDefault) {
  // Subscribes to every kind of notice first, so that the silence after the call means something.
  H_DATABASE_bRegisterForDataWithConditions(FCID("SNEW"), M_VIEW, TRUE, TRUE, TRUE);
  DB_ATTRIBUTES a = {D_SPEED, kName, 20};
  DB_DATA_TYPE v = DB_VALUE_U32(5);
  H_DATABASE_vReadOrSetDefault(FCID("SNEW"), &v, P_DEFAULT_SETTING, &a);
  EXPECT_TRUE(Drain(M_VIEW).empty());  // no notices
  DATABASE_ELEMENT e;
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("SNEW"), &e));
  EXPECT_TRUE(e.bCreated);
  EXPECT_EQ(e.dbValue.u32Val, 5u);
  EXPECT_EQ(e.u32Priority, (U32)P_DEFAULT_SETTING);
  EXPECT_EQ(e.ExtraData.DataType, D_SPEED);
  EXPECT_EQ(e.ExtraData.u32TimeOut, 20u);
  // Written already: the value comes back, the attributes are replaced.
  DB_ATTRIBUTES b = {D_DEPTH, nullptr, DB_TIMEOUT_NEVER};
  DB_DATA_TYPE w = DB_VALUE_U32(99);
  // The 99 offered is overwritten with the stored 5. Value and rank in the database stay as they
  // were, and only the attributes come from this call.
  H_DATABASE_vReadOrSetDefault(FCID("SNEW"), &w, P_NORMAL, &b);
  EXPECT_EQ(w.u32Val, 5u);
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("SNEW"), &e));
  EXPECT_EQ(e.dbValue.u32Val, 5u);
  EXPECT_EQ(e.u32Priority, (U32)P_DEFAULT_SETTING);
  EXPECT_EQ(e.ExtraData.DataType, D_DEPTH);
  EXPECT_EQ(e.ExtraData.u32TimeOut, DB_TIMEOUT_NEVER);
}

TEST_F(Database, TypedAccessors) {
  H_DATABASE_bUpdateValueS32(FCID("SNEG"), -5, P_NORMAL);
  S32 s = 0;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SNEG"), &s, nullptr, nullptr));
  EXPECT_EQ(s, -5);
  int x = 0;
  H_DATABASE_bUpdateEverythingVoidPointer(FCID("BPTR"), &x, P_NORMAL, D_POINTER, nullptr, DB_TIMEOUT_NEVER);
  void* p = nullptr;
  ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(FCID("BPTR"), &p, nullptr, nullptr));
  EXPECT_EQ(p, &x);
  // Any nonzero input is reduced to 1 on the way in, which the U32 fetch shows without the help of
  // the boolean reader.
  H_DATABASE_bUpdateValueBoolean(FCID("SBOO"), 7, P_NORMAL);  // stored as 1
  U32 u = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SBOO"), &u, nullptr, nullptr));
  EXPECT_EQ(u, 1u);
  BOOLEAN b = 0;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("SBOO"), &b, nullptr, nullptr));
  EXPECT_EQ(b, TRUE);
}

// The value makers: the member holds exactly the value given and every
// other byte of the union is zero, as a zeroed union filled member-wise
// has it; the database tells a change by comparing the whole union.
TEST(DatabaseValues, MakersFillTheMemberAndZeroTheRest) {
  // Builds the reference by zeroing the whole union first. Assigning one member alone would leave
  // the remaining bytes undefined, and an equal value could then look like a change.
  const auto zeroed = [](auto fill) {
    DB_DATA_TYPE d;
    std::memset(&d, 0, sizeof d);
    fill(d);
    return d;
  };
  struct Case {
    const char* what;
    DB_DATA_TYPE made, expected;
  } const cases[] = {
      {"U32 0", DB_VALUE_U32(0), zeroed([](DB_DATA_TYPE& d) { d.u32Val = 0; })},
      {"U32 all ones", DB_VALUE_U32(0xFFFFFFFFu), zeroed([](DB_DATA_TYPE& d) { d.u32Val = 0xFFFFFFFFu; })},
      {"U32 bytes apart", DB_VALUE_U32(0x01020304u), zeroed([](DB_DATA_TYPE& d) { d.u32Val = 0x01020304u; })},
      {"S32 -1", DB_VALUE_S32(-1), zeroed([](DB_DATA_TYPE& d) { d.s32Val = -1; })},
      {"S32 lowest", DB_VALUE_S32(INT32_MIN), zeroed([](DB_DATA_TYPE& d) { d.s32Val = INT32_MIN; })},
      {"float -0", DB_VALUE_FLOAT(-0.0f), zeroed([](DB_DATA_TYPE& d) { d.fVal = -0.0f; })},
      {"float 2.5", DB_VALUE_FLOAT(2.5f), zeroed([](DB_DATA_TYPE& d) { d.fVal = 2.5f; })},
      {"float NaN", DB_VALUE_FLOAT(std::nanf("")), zeroed([](DB_DATA_TYPE& d) { d.fVal = std::nanf(""); })},
  };
  for (const Case& c : cases) {
    // Bytes are compared because float comparison would mislead here: NaN is unequal to itself,
    // and -0.0 equals 0.0.
    EXPECT_EQ(std::memcmp(&c.made, &c.expected, sizeof c.made), 0) << c.what;
    EXPECT_EQ(c.made.RawData, c.expected.RawData) << c.what;
  }
  EXPECT_EQ(DB_VALUE_S32(-7).s32Val, -7);
  EXPECT_EQ(DB_VALUE_FLOAT(1.25f).fVal, 1.25f);
}

TEST_F(Database, DataFormatsUnitsAndLanguage) {
  const std::pair<DATA_TYPE, DATA_FORMAT> formats[] = {
      {D_TEMPERATURE, DF_FLOAT},          {D_TEMPERATURE_OFFSET, DF_FLOAT}, {D_POSITION_LON, DF_FLOAT},
      {D_UNKNOWN, DF_UNSIGNED32},         {D_MAILBOX, DF_UNSIGNED32},       {D_UNSIGNED32, DF_UNSIGNED32},
      {D_POSITION_LAT_MM, DF_SIGNED32},   {D_ELEVATION_ANGLE, DF_SIGNED32}, {D_POINTER, DF_VOID_POINTER},
      {D_UNITS, DF_ENUMERATED},
  };
  for (auto [t, f] : formats) EXPECT_EQ(H_DATABASE_DataType(t), f) << t;

  // Before any unit setting is stored, the answer is U_NONE rather than a failure.
  EXPECT_EQ(H_DATABASE_CurrentUnits(D_DEPTH), U_NONE);
  H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_FEET, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_FAHRENHEIT, P_NORMAL);
  EXPECT_EQ(H_DATABASE_CurrentUnits(D_DEPTH), U_FEET);
  // The temperature offset shares the unit setting of temperature, "SUTE".
  EXPECT_EQ(H_DATABASE_CurrentUnits(D_TEMPERATURE_OFFSET), U_FAHRENHEIT);
  EXPECT_EQ(H_DATABASE_CurrentUnits(D_VOLTAGE), U_NONE);

  EXPECT_STREQ(H_DATABASE_pcUnitsString(U_KNOTS, 0), "kts");
  EXPECT_STREQ(H_DATABASE_pcUnitsString(U_INCHESHG, 0), "In.Hg");
  EXPECT_STREQ(H_DATABASE_pcUnitsString(U_INCHESHG, LANGUAGE_FINNISH), "inHg");
  EXPECT_STREQ(H_DATABASE_pcUnitsString(U_METRES, LANGUAGE_RUSSIAN), "\xB8");  // Cyrillic em
  EXPECT_STREQ(H_DATABASE_pcUnitsString(U_UKGALLONS, 0), "U.S. Gallons");
  // The literal is split because a hex escape takes in every hex digit that follows, and C is one.
  EXPECT_STREQ(H_DATABASE_pcUnitsString(U_CELSIUS, 0), "\xBA" "C");
  EXPECT_STREQ(H_DATABASE_pcUnitsString(U_NAUT_MILES, 0), "");
  EXPECT_STREQ(H_DATABASE_pcUnitsString(U_HECTOPASCALS, 0), "hPa");

  EXPECT_EQ(nCurrentLanguage(), 0);
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 5, P_NORMAL);
  EXPECT_EQ(nCurrentLanguage(), 5);
  // 22 is one past the last usable index of a text table with 22 entries, such as kName, and falls
  // back to language 0.
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 22, P_NORMAL);
  EXPECT_EQ(nCurrentLanguage(), 0);
}

// PELVAR_WATCH is read at the first write: set before the database's start.
class DatabaseWatch : public Database {
 protected:
  void SetUp() override {
    // Must stand before the base set-up, whose start of the database may already write and so fix
    // the list.
    setenv("PELVAR_WATCH", "IDWP,ITWP,IPOS,IFXP,IDEP,IODD", 1);
    Database::SetUp();
  }
  void TearDown() override {
    // Cleared so that tests which run later in this process do not log these ids.
    unsetenv("PELVAR_WATCH");
    Database::TearDown();
  }
};

TEST_F(DatabaseWatch, EveryKindIsLoggedAndNoneResetsTheUnit) {
  // A waypoint id, a packed position and a fixed-point number have no
  // storage form (the readouts read them as whole numbers): the watch logs
  // them so too, and a kind outside the list as well, instead of taking the
  // unit down with "Invalid data type".
  struct Case {
    FOURCHARID id;
    DATA_TYPE kind;
    DB_DATA_TYPE value;
    const char* line;
  } const cases[] = {
      {FCID("IDWP"), D_WAYPOINT, DB_VALUE_U32(3), "watch IDWP = 3 valid"},
      {FCID("ITWP"), D_WAYPOINT, DB_VALUE_U32(0xFFFF), "watch ITWP = 65535 valid"},
      {FCID("IPOS"), D_POSITION, DB_VALUE_U32(0x12345678), "watch IPOS = 305419896 valid"},
      {FCID("IFXP"), D_FIXED_POINT, DB_VALUE_S32(-250), "watch IFXP = -250 valid"},
      {FCID("IDEP"), D_DEPTH, DB_VALUE_FLOAT(2.5f), "watch IDEP = 2.5 valid"},
      {FCID("IODD"), static_cast<DATA_TYPE>(NUMBER_OF_DATA_TYPES + 6), DB_VALUE_U32(7), "watch IODD = 7 valid"},
  };
  for (const Case& c : cases) {
    // Captures around one write at a time, so a line logged for one case cannot satisfy another.
    testing::internal::CaptureStdout();
    H_DATABASE_bUpdateEverything(c.id, c.value, P_NORMAL, c.kind, nullptr, DB_TIMEOUT_NEVER);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.line), std::string::npos) << c.line << ": " << out;
  }
}

TEST_F(DatabaseDeathTest, KindsWithoutFormatAndUnknownUnitsAreFatal) {
  // The watch logs this kind as a whole number, but asking for its format directly remains fatal.
  EXPECT_EXIT((LogToStderr(), H_DATABASE_DataType(D_POSITION)), ::testing::ExitedWithCode(10), "Invalid data type");
  EXPECT_EXIT((LogToStderr(), H_DATABASE_DataType((DATA_TYPE)34)), ::testing::ExitedWithCode(10), "Invalid data type");
  EXPECT_EXIT((LogToStderr(), H_DATABASE_pcUnitsString(U_MINUTES, 0)), ::testing::ExitedWithCode(10), "Unknown units");
  EXPECT_EXIT((LogToStderr(), H_DATABASE_pcUnitsString((UNIT_TYPE)37, 0)), ::testing::ExitedWithCode(10), "Unknown units");
}

TEST_F(Database, UnitCheckOnlyOnDomesticModels) {
  const UNIT_TYPE valid[] = {U_FEET, U_FATHOMS};
  H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_METRES, P_NORMAL);
  H_DATABASE_vCheckForValidUnits(FCID("YUDP"), valid, 2, U_FEET);  // "SMDL" absent: international
  U32 u = 0;
  H_DATABASE_bFetchU32(FCID("YUDP"), &u, nullptr, nullptr);
  EXPECT_EQ(u, (U32)U_METRES);
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 413, P_NORMAL);
  H_DATABASE_bRegisterForDataWithConditions(FCID("YUDP"), M_VIEW, TRUE, FALSE, FALSE);
  // With a model number stored, metres is not in the list and is replaced by the fallback, feet.
  // The correction is an ordinary write that notifies subscribers.
  H_DATABASE_vCheckForValidUnits(FCID("YUDP"), valid, 2, U_FEET);
  H_DATABASE_bFetchU32(FCID("YUDP"), &u, nullptr, nullptr);
  EXPECT_EQ(u, (U32)U_FEET);
  EXPECT_EQ(Drain(M_VIEW).size(), 1u);
  // Feet is in the list, so the different fallback given here must not be applied.
  H_DATABASE_vCheckForValidUnits(FCID("YUDP"), valid, 2, U_FATHOMS);  // valid already
  H_DATABASE_bFetchU32(FCID("YUDP"), &u, nullptr, nullptr);
  EXPECT_EQ(u, (U32)U_FEET);
}

// A batch: its writes keep the write rule and their notices, share one
// time stamp however long the batch takes, and hold off every other
// thread's operations until its end; after it each write reads the clock
// again.
TEST_F(Database, ABatchStampsItsWritesAlikeAndHoldsOffOtherThreads) {
  const MBOX mbox = 40;
  ASSERT_TRUE(H_DATABASE_bRegisterForDataWithConditions(kDepth, mbox, TRUE, TRUE, TRUE));
  // Yields until the clock is at least 3 ms past the given reading, so that a stamp read afresh
  // would be visibly different.
  const auto waitForTheClock = [](U64 from) {
    const U64 end = from + 5000;
    while (L_CLOCK_qwGetTimeInMillis() <= from + 2 && L_CLOCK_qwGetTimeInMillis() < end) std::this_thread::yield();
  };
  std::atomic<bool> bOtherDone{false};
  // Declared outside the batch's block because it may be joined only after the batch has ended.
  // Joining it inside would wait for a thread that is itself waiting for the batch.
  std::thread other;
  {
    H_DATABASE_Batch batch;
    EXPECT_FALSE(H_DATABASE_bUpdateEverythingU32(kDepth, 1, P_NVR, D_DEPTH, nullptr, 5));
    const U64 first = L_CLOCK_qwGetTimeInMillis();
    other = std::thread([&] {
      H_DATABASE_bUpdateValueU32(FCID("IBAT"), 1, P_NORMAL);
      bOtherDone = true;
    });
    waitForTheClock(first);
    {
      // Ending this inner batch must not let the database go; the check on the other thread below
      // still expects it to be held.
      H_DATABASE_Batch nested;
      // The better writer's fresh value still refuses a worse one.
      EXPECT_TRUE(H_DATABASE_bUpdateValueU32(kDepth, 2, P_DEFAULT_SETTING));
      EXPECT_FALSE(H_DATABASE_bUpdateEverythingU32(kPos, 3, P_NORMAL, D_UNSIGNED32, nullptr, 5));
    }
    // Gives the other thread more time to run, so that finding it unfinished says more.
    waitForTheClock(L_CLOCK_qwGetTimeInMillis());
    EXPECT_FALSE(bOtherDone.load());
    DATABASE_ELEMENT a, b;
    ASSERT_TRUE(H_DATABASE_bFetchElement(kDepth, &a));
    ASSERT_TRUE(H_DATABASE_bFetchElement(kPos, &b));
    // The two writes lie at least 3 ms apart, so equal stamps show that the second used the
    // reading of the first.
    EXPECT_EQ(a.TimeStamp, b.TimeStamp);
  }
  other.join();
  EXPECT_TRUE(bOtherDone.load());
  const std::vector<Notice> notices = Drain(mbox);
  ASSERT_EQ(notices.size(), 1u);  // the refused write sends none
  EXPECT_EQ(notices[0].value, 1u);
  const U64 before = L_CLOCK_qwGetTimeInMillis();
  waitForTheClock(before);
  H_DATABASE_bUpdateEverythingU32(kPos, 4, P_NORMAL, D_UNSIGNED32, nullptr, 5);
  DATABASE_ELEMENT b;
  ASSERT_TRUE(H_DATABASE_bFetchElement(kPos, &b));
  EXPECT_GT(b.TimeStamp, before);
}

// Batches begun on one shared clock: the first that needs the time reads
// it, a later one (the database let go between them) stamps with that
// reading however much later it runs, and a batch without it reads the
// clock again.
TEST_F(Database, BatchesOnASharedClockStampAlike) {
  const auto waitForTheClock = [](U64 from) {
    const U64 end = from + 5000;
    while (L_CLOCK_qwGetTimeInMillis() <= from + 2 && L_CLOCK_qwGetTimeInMillis() < end) std::this_thread::yield();
  };
  // The caller owns the clock and keeps it across batches. The flag tells whether a reading has
  // been taken yet, as 0 alone could not.
  H_DATABASE_CLOCK clock{0, FALSE};
  H_DATABASE_vBeginBatchOn(&clock);
  EXPECT_FALSE(clock.bRead);  // nothing needed the time yet
  H_DATABASE_bUpdateEverythingU32(kDepth, 1, P_NORMAL, D_DEPTH, nullptr, 5);
  H_DATABASE_vEndBatch();
  ASSERT_TRUE(clock.bRead);
  // Lets real time move on between the batches, so that equal stamps cannot be a coincidence.
  waitForTheClock(L_CLOCK_qwGetTimeInMillis());
  H_DATABASE_vBeginBatchOn(&clock);
  H_DATABASE_bUpdateEverythingU32(kPos, 2, P_NORMAL, D_UNSIGNED32, nullptr, 5);
  H_DATABASE_vEndBatch();
  DATABASE_ELEMENT a, b;
  ASSERT_TRUE(H_DATABASE_bFetchElement(kDepth, &a));
  ASSERT_TRUE(H_DATABASE_bFetchElement(kPos, &b));
  EXPECT_EQ(a.TimeStamp, clock.u64Millis);
  EXPECT_EQ(b.TimeStamp, clock.u64Millis);
  // An ordinary batch has a clock of its own, so its stamp must lie beyond the shared reading.
  H_DATABASE_vBeginBatch();
  H_DATABASE_bUpdateEverythingU32(kPos, 3, P_NORMAL, D_UNSIGNED32, nullptr, 5);
  H_DATABASE_vEndBatch();
  ASSERT_TRUE(H_DATABASE_bFetchElement(kPos, &b));
  EXPECT_GT(b.TimeStamp, clock.u64Millis);
}

TEST_F(Database, ConcurrentWritersAndWalkersStayConsistent) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([t] {
      for (int i = 0; i < 2000; i++) {
        // The thread number goes into the second byte and one of 200 values into the last, which
        // reaches at most 48 + 199 = 247 without overflow. Four threads thus make 800 distinct ids
        // and write each ten times.
        const FOURCHARID id = FCID("S000") + ((U32)('A' + t) << 8) + ((U32)(i % 200) << 24);
        H_DATABASE_bUpdateValueU32(id, (U32)i, P_NORMAL);
      }
    });
  }
  threads.emplace_back([] {
    for (int k = 0; k < 50; k++) {
      MULTI_FETCH_CONTROL_STRUCTURE w = {};
      w.cMatch = 'S';
      int n = 0;
      while (H_DATABASE_bFetchNextBeginningWith(&w)) n++;
      // Writers may still be creating items, so only the upper limit is certain. More than 800
      // would mean that an item was met twice.
      EXPECT_LE(n, 800);
    }
  });
  for (auto& t : threads) t.join();
  MULTI_FETCH_CONTROL_STRUCTURE w = {};
  w.cMatch = 'S';
  int n = 0;
  while (H_DATABASE_bFetchNextBeginningWith(&w)) n++;
  // With the writers joined, the walk must find exactly 4 x 200 items.
  EXPECT_EQ(n, 800);
}

}  // namespace

// PELVAR_SEED: the pairs that parse are written at the normal rank, the
// others logged and skipped.
TEST_F(Database, SeedsOfTheEnvironmentAreWrittenAtStart) {
  // Covers a decimal, a negative and a hexadecimal number, ids of three and nine letters, a value
  // that is no number and an empty value.
  setenv("PELVAR_SEED", "GLNE=1,IXYZ=-5,SABC=0x10,BAD=1,GLPL=x,GLMS=,TOOLONGID=3", 1);
  // Called directly because the fixture has already started the database by the time the variable
  // is set.
  H_DATABASE_vSeedFromEnvironment();
  unsetenv("PELVAR_SEED");
  struct Case {
    FOURCHARID id;
    bool written;
    S32 value;
  } cases[] = {{FCID("GLNE"), true, 1},
               {FCID("IXYZ"), true, -5},
               {FCID("SABC"), true, 16},
               {FCID("GLPL"), false, 0},
               {FCID("GLMS"), false, 0}};
  for (const Case& c : cases) {
    S32 v = 0;
    BOOLEAN bValid = FALSE;
    // A skipped pair leaves no item, so the fetch itself fails; the two conditions together tell
    // written from skipped.
    EXPECT_EQ(H_DATABASE_bFetchS32(c.id, &v, &bValid, nullptr) && bValid, c.written) << c.id;
    if (c.written) EXPECT_EQ(v, c.value) << c.id;
  }
  BOOLEAN bOn = FALSE;
  // A seed is stored as a plain number, and 1 must also read as true for switches.
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("GLNE"), &bOn, nullptr, nullptr));
  EXPECT_TRUE(bOn);
}
