// Card slots: the mount tries over a board whose sysfs and "/dev" a test
// makes (the mount itself recorded), the CID and type readers, the hot-plug
// event walk over real inotify records, and the board's folder-card mount.
#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/inotify.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cardslot/cardslot_lib.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "storage/dd_sd.h"

namespace fs = std::filesystem;

namespace {

// The strings are copies, so a record outlives the caller's buffers; none of the text arguments
// may be null. The data text stands before the flags here, the other way round from mount()'s own
// argument order.
struct MountCall {
  std::string source, target, type, data;
  unsigned long flags;
};

// The number of records doubles as the index of the next answer, so clearing a list also starts
// its answers again from the first.
std::vector<MountCall> g_mounts;
std::vector<std::string> g_umounts;
// What each mount call answers (0, or an errno), in turn; past the end: ENOENT.
std::vector<int> g_mountAnswers, g_umountAnswers;

// Stands in for mount(): it records the call, then answers by the call's position. With
// g_mountAnswers = {EROFS, 0} the first call returns -1 with errno EROFS, the second 0, and a
// third -1 with ENOENT.
int RecordMount(const char* s, const char* t, const char* type, unsigned long flags, const char* data) {
  g_mounts.push_back({s, t, type, data, flags});
  const size_t i = g_mounts.size() - 1;
  const int answer = i < g_mountAnswers.size() ? g_mountAnswers[i] : ENOENT;
  if (answer == 0) return 0;
  errno = answer;
  return -1;
}

// Works as RecordMount does, but past the end of its answers it gives EINVAL, the errno umount()
// sets for a target that is no mount point.
int RecordUmount(const char* t) {
  g_umounts.push_back(t);
  const size_t i = g_umounts.size() - 1;
  const int answer = i < g_umountAnswers.size() ? g_umountAnswers[i] : EINVAL;
  if (answer == 0) return 0;
  errno = answer;
  return -1;
}

// Starts each test with both slots empty and the recorders in place of the mount functions. A test
// that wants the board's own mount passes null functions itself.
class CardSlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board = DD_BOARD_sRoot();
    fs::create_directories(board + "/dev");
    DD_BOARD_vPrepare();
    DD_SD_vSetPauses(0, 0);
    DD_SD_vInit();
    DD_SD_vSetMountFunctions(RecordMount, RecordUmount);
    for (int slot : {0, 1}) cardslot::Remove(board, slot, nullptr);
    // Cleared last, so that a call recorded while the slots were being emptied cannot shift the
    // answers a test sets up.
    g_mounts.clear();
    g_umounts.clear();
    g_mountAnswers.clear();
    g_umountAnswers.clear();
  }
  void TearDown() override {
    // Null brings back the built-in mount functions; the recorders would otherwise stay in force
    // for tests outside this fixture.
    DD_SD_vSetMountFunctions(nullptr, nullptr);
    for (int slot : {0, 1}) cardslot::Remove(board, slot, nullptr);
  }
  std::string board;
};

}  // namespace

// The partition is tried up to three times, then the whole device up to three times. EROFS is
// answered at once by a read-only try of the same source, without using up the remaining tries.
// Slot 0 is expected at mmcblk0 and slot 1 at mmcblk2. The last case has a seventh answer, 0,
// which a seventh try would turn into a mounted card.
TEST_F(CardSlotTest, MountTriesPartitionThenWholeDeviceAndFallsBackToReadOnly) {
  struct Case {
    const char* what;
    int slot;
    std::vector<int> answers;
    BOOLEAN mounted;
    BOOLEAN writable;
    std::vector<std::string> sources;  // "ro:" before a read-only try
  } cases[] = {
      {"writable card", 0, {0}, TRUE, TRUE, {"/dev/mmcblk0p1"}},
      {"protect switch at the first try", 0, {EROFS, 0}, TRUE, FALSE, {"/dev/mmcblk0p1", "ro:/dev/mmcblk0p1"}},
      {"no partition: the whole device at the fourth try",
       1,
       {ENOENT, ENOENT, ENOENT, 0},
       TRUE,
       TRUE,
       {"/dev/mmcblk2p1", "/dev/mmcblk2p1", "/dev/mmcblk2p1", "/dev/mmcblk2"}},
      {"protected, no partition",
       0,
       {ENOENT, ENOENT, ENOENT, EROFS, 0},
       TRUE,
       FALSE,
       {"/dev/mmcblk0p1", "/dev/mmcblk0p1", "/dev/mmcblk0p1", "/dev/mmcblk0", "ro:/dev/mmcblk0"}},
      {"nothing mounts: six tries",
       0,
       {EIO, EIO, EIO, EIO, EIO, EIO, 0},
       FALSE,
       FALSE,
       {"/dev/mmcblk0p1", "/dev/mmcblk0p1", "/dev/mmcblk0p1", "/dev/mmcblk0", "/dev/mmcblk0", "/dev/mmcblk0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(cardslot::Insert(board, c.slot, {}, nullptr));
    // Restarts the answer index for this case; without it the second case would begin at the
    // answer after the first case's calls.
    g_mounts.clear();
    g_mountAnswers = c.answers;
    EXPECT_EQ(DD_SD_bInitCard((U32)c.slot), c.mounted);
    EXPECT_EQ(DD_SD_bIsHardwareWriteEnabled((U32)c.slot), c.writable);
    // A card that is in the slot but did not mount reads as no card, so the type follows the mount
    // and not the slot's contents.
    EXPECT_EQ(DD_SD_eReadCardType((U32)c.slot), c.mounted ? SD_CARD_PRESENT : NO_CARD_PRESENT);
    std::vector<std::string> sources;
    for (const MountCall& m : g_mounts) {
      // The prefix puts the read-only flag into the compared text, so a single list checks the
      // order, the source and the mode of the tries.
      sources.push_back(((m.flags & MS_RDONLY) ? "ro:" : "") + m.source);
      EXPECT_EQ(m.target, c.slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1");
      EXPECT_EQ(m.type, "msdos");
      EXPECT_EQ(m.data, "check=r");
      // Masked to the three flags that each try must carry, because MS_RDONLY differs between the
      // tries.
      EXPECT_EQ(m.flags & (MS_NOSUID | MS_NODEV | MS_NOEXEC), (unsigned long)(MS_NOSUID | MS_NODEV | MS_NOEXEC));
    }
    EXPECT_EQ(sources, c.sources);
    // No unmount answers are set, so the recorder gives EINVAL here. The slot must read as empty
    // and not writable all the same.
    DD_SD_vUmount((U32)c.slot);
    EXPECT_EQ(DD_SD_eReadCardType((U32)c.slot), NO_CARD_PRESENT);
    EXPECT_FALSE(DD_SD_bIsHardwareWriteEnabled((U32)c.slot));
    cardslot::Remove(board, c.slot, nullptr);
  }
}

// A card counts as present when its host folder holds a block entry whose number can be read and
// is 0 to 2. Slot 2 is past the two slots and never has a card.
TEST_F(CardSlotTest, FindingTheDeviceNeedsHostEntryAndABlockDeviceOfZeroToTwo) {
  EXPECT_FALSE(DD_SD_bIsCardPresent(0)) << "no host folder";
  EXPECT_FALSE(DD_SD_bInitCard(0));
  EXPECT_TRUE(g_mounts.empty()) << "nothing is mounted without a device";
  ASSERT_TRUE(cardslot::Insert(board, 0, {}, nullptr));
  EXPECT_TRUE(DD_SD_bIsCardPresent(0));
  EXPECT_FALSE(DD_SD_bIsCardPresent(1));
  EXPECT_FALSE(DD_SD_bIsCardPresent(2));
  // A block entry that does not parse, or names a fourth device, is no card.
  const std::string block = board + "/sys/class/mmc_host/mmc0/mmc0:0001/block/";
  // Each name replaces the whole block folder, so the valid entry made by Insert cannot answer for
  // it. "mmcblk3" has a number out of range, "mmcblkx" has no digit, and "mmcblk" ends before one.
  for (const char* bad : {"mmcblk3", "mmcblkx", "mmcblk"}) {
    fs::remove_all(block);
    fs::create_directories(block + bad);
    EXPECT_FALSE(DD_SD_bIsCardPresent(0)) << bad;
  }
  // The host and card folders still stand here; without the block folder they are not enough.
  fs::remove_all(block);
  EXPECT_FALSE(DD_SD_bIsCardPresent(0));
}

// EINVAL ends the tries at once, while EBUSY is tried again up to five calls in all. Answers
// {EBUSY, EBUSY, 0} therefore make three calls, and the 0 after five EBUSY is never reached.
TEST_F(CardSlotTest, UnmountingAnEmptySlotTriesOnceAndABusyOneUntilFree) {
  g_umountAnswers = {EINVAL};
  DD_SD_vUmount(0);
  EXPECT_EQ(g_umounts, std::vector<std::string>{"/mnt/mmc0"}) << "one logged try, then empty";
  g_umounts.clear();
  g_umountAnswers = {EBUSY, EBUSY, 0};
  DD_SD_vUmount(1);
  EXPECT_EQ(g_umounts.size(), 3u);
  g_umounts.clear();
  g_umountAnswers = {EBUSY, EBUSY, EBUSY, EBUSY, EBUSY, 0};
  DD_SD_vUmount(1);
  EXPECT_EQ(g_umounts.size(), 5u) << "five tries at most";
  // Even when every try was refused as busy, the slot is given up: it reads as empty and not
  // writable.
  EXPECT_EQ(DD_SD_eReadCardType(1), NO_CARD_PRESENT);
  EXPECT_FALSE(DD_SD_bIsHardwareWriteEnabled(1));
}

// The text with a blank is 17 + 1 + 14 = 32 characters long, so it is refused for the blank and
// not for its length.
TEST(CardIdentity, CidIsExactly32HexDigitsInEitherCase) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"035344534430324780ffffffff00c201", true},
      {"035344534430324780FFFFFFFF00C201", true},
      {"035344534430324780ffffffff00c20", false},    // 31
      {"035344534430324780ffffffff00c2011", false},  // 33
      {"035344534430324780ffffffff00c2g1", false},   // not hexadecimal
      {"03534453443032478 ffffffff00c201", false},
      {"", false},
  };
  for (const Case& c : cases) {
    U8 cid[16];
    // A fill that none of the valid texts has as its first byte shows whether a refused text was
    // partly written to the output.
    memset(cid, 0xAA, sizeof cid);
    EXPECT_EQ(DD_SD_bParseCID(c.text, strlen(c.text), cid), c.ok ? TRUE : FALSE) << c.text;
    if (c.ok) {
      EXPECT_EQ(cid[0], 0x03);
      // Digits 18 and 19, counted from 0, make byte 9: "ff" in one text and "FF" in the other must
      // give the same value.
      EXPECT_EQ(cid[9], 0xFF);
      EXPECT_EQ(cid[15], 0x01);
    } else {
      // In the "g" text the first 14 bytes are valid, so a parser that stored bytes as it went
      // would have left 0x03 here.
      EXPECT_EQ(cid[0], 0xAA) << "unchanged: " << c.text;
    }
  }
  EXPECT_FALSE(DD_SD_bParseCID(nullptr, 32, nullptr));
}

TEST_F(CardSlotTest, CidAndTypeAreReadFromTheCardEntry) {
  cardslot::Card card;
  card.cid = "0123456789ABCDEFfedcba9876543210";
  card.type = "MMC";
  ASSERT_TRUE(cardslot::Insert(board, 1, card, nullptr));
  // One successful answer is enough, as the first partition try then mounts the card.
  g_mountAnswers = {0};
  ASSERT_TRUE(DD_SD_bInitCard(1));
  U8 cid[16];
  DD_SD_vGetCID(1, cid);
  EXPECT_EQ(cid[0], 0x01);
  EXPECT_EQ(cid[7], 0xEF);
  // Bytes 7 and 8 lie on either side of the change from upper to lower case in the CID text.
  EXPECT_EQ(cid[8], 0xFE);
  EXPECT_EQ(cid[15], 0x10);
  // A short CID leaves the last one.
  std::ofstream(board + "/sys/class/mmc_host/mmc2/mmc2:0001/cid") << "0123456789abcdef0123456789abcde\n";
  // The file holds 31 digits and a line end, 32 characters together, so the line end must not pass
  // for the missing digit.
  EXPECT_FALSE(DD_SD_bFetchCID(1));
  DD_SD_vGetCID(1, cid);
  EXPECT_EQ(cid[0], 0x01);
  struct Case {
    const char* type;
    CARD_PRESENT e;
  } types[] = {{"SD", SD_CARD_PRESENT}, {"SDIO", SD_CARD_PRESENT}, {"MMC", MMC_CARD_PRESENT},
               {"sd", MMC_CARD_PRESENT}, {"", NO_CARD_PRESENT}};
  // A text that starts with capital "SD" is an SD card, other text that is not empty is an MMC
  // card, and an empty text is no card. The match is case-sensitive, so "sd" lands with MMC.
  for (const Case& c : types) EXPECT_EQ(DD_SD_eParseType(c.type, strlen(c.type)), c.e) << c.type;
}

// Device numbers 0 and 1 belong to slot 0 and number 2 to slot 1; a partition ending changes
// nothing. The prefix must stand at the very start, and a number of many digits gives -1 like any
// other out of range.
TEST(CardHotPlug, DeviceNamesMapToSlots) {
  struct Case {
    const char* name;
    int slot;
  } cases[] = {{"mmcblk0", 0}, {"mmcblk1", 0}, {"mmcblk2", 1},  {"mmcblk0p1", 0}, {"mmcblk2p1", 1},
               {"mmcblk3", -1}, {"mmcblkx", -1}, {"mmcblk", -1}, {"xmmcblk0", -1}, {"mmcblk99999999", -1},
               {"sda1", -1},   {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(DD_SD_nSlotOfDeviceName(c.name, strlen(c.name)), c.slot) << c.name;
}

TEST(CardHotPlug, EventsAreWalkedOnlyWhileHeaderAndNameFit) {
  // Aligned as the kernel's record type, so the buffer may be read as one.
  alignas(struct inotify_event) U8 buf[64];
  memset(buf, 0, sizeof buf);
  struct inotify_event ev;
  memset(&ev, 0, sizeof ev);
  ev.mask = IN_CREATE;
  // The length counts the zero padding after the name: 7 characters and 9 zeros here.
  ev.len = 16;
  memcpy(buf, &ev, sizeof ev);
  memcpy(buf + sizeof ev, "mmcblk0", 7);
  U32 masks[2] = {0, 0};
  EXPECT_EQ(DD_SD_u32WalkEvents(buf, sizeof ev + 15, masks), 0u) << "name cut short";
  EXPECT_EQ(DD_SD_u32WalkEvents(buf, sizeof ev - 1, masks), 0u) << "header cut short";
  // Bit 0 stands for slot 0. This also shows that the two cut records above left masks alone, or
  // the mask would already be known and the result 0.
  EXPECT_EQ(DD_SD_u32WalkEvents(buf, sizeof ev + 16, masks), 1u);
  EXPECT_EQ(DD_SD_u32WalkEvents(buf, sizeof ev + 16, masks), 0u) << "the same mask again";
  ev.len = 0xFFFFFFF0u;  // a length that would wrap
  memcpy(buf, &ev, sizeof ev);
  // Forgets the remembered mask, so that the 0 below comes from the length check. In 32 bits the
  // 16 header bytes plus 0xFFFFFFF0 come to 0, which would seem to fit any buffer.
  masks[0] = 0;
  EXPECT_EQ(DD_SD_u32WalkEvents(buf, sizeof buf, masks), 0u);
  EXPECT_EQ(DD_SD_u32WalkEvents(nullptr, 100, masks), 0u);
}

// Real inotify records of a folder standing in for "/dev".
TEST(CardHotPlug, RealEventsWakeOncePerChangedMask) {
  const std::string dev = pelvar_test_base() + "/hotplug_dev";
  fs::create_directories(dev);
  // Non-blocking, so a read with nothing queued returns instead of hanging the test.
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(fd, 0);
  // Only creating and deleting are watched, so opening, writing and closing the files queue no
  // records.
  ASSERT_GE(inotify_add_watch(fd, dev.c_str(), IN_CREATE | IN_DELETE), 0);
  // Kept across all steps, because each step's expected wake depends on the mask the step before
  // it left for that slot.
  U32 masks[2] = {0, 0};
  // Gathers the wake bits of a step, reading until no record has come for 200 ms.
  auto Wakes = [&] {
    U32 wake = 0;
    alignas(struct inotify_event) U8 buf[512];
    pollfd p{fd, POLLIN, 0};
    // everything the step made is queued by the time its call returned
    while (poll(&p, 1, 200) > 0) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      wake |= DD_SD_u32WalkEvents(buf, (size_t)n, masks);
    }
    return wake;
  };
  auto Make = [&](const char* n) { std::ofstream(dev + "/" + n) << ""; };
  auto Drop = [&](const char* n) { fs::remove(dev + "/" + n); };
  // The wake values are slot bits: 1 for slot 0, 2 for slot 1. The partition is a folder, so its
  // records also carry IN_ISDIR; the walk has to leave that bit out for "same mask" to hold. The
  // last step wakes again because slot 0's remembered mask is by then a delete.
  struct Step {
    const char* what;
    std::function<void()> act;
    U32 wake;
  } steps[] = {
      {"mmcblk0 made", [&] { Make("mmcblk0"); }, 1},
      {"its partition made: same mask", [&] { fs::create_directory(dev + "/mmcblk0p1"); }, 0},
      {"mmcblk2 made", [&] { Make("mmcblk2"); }, 2},
      {"mmcblk0 deleted", [&] { Drop("mmcblk0"); }, 1},
      {"a second delete", [&] { fs::remove(dev + "/mmcblk0p1"); }, 0},
      {"mmcblk2 deleted", [&] { Drop("mmcblk2"); }, 2},
      {"mmcblk3", [&] { Make("mmcblk3"); }, 0},
      {"mmcblkx", [&] { Make("mmcblkx"); }, 0},
      {"mmcblk0 again", [&] { Make("mmcblk0"); }, 1},
  };
  // Each step is drained before the next, so a wake is counted for the step that caused it.
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(Wakes(), s.wake) << s.what;
  }
  close(fd);
  fs::remove_all(dev);
}

// The board's own mount: a folder card becomes the mount point's files, a
// folder with its owner write bit clear is a protected card.
TEST_F(CardSlotTest, BoardMountOfFolderCards) {
  // Drops the recorders that SetUp installed, so the files really appear at the mount point.
  DD_SD_vSetMountFunctions(nullptr, nullptr);
  const std::string files = pelvar_test_base() + "/card_files";
  fs::create_directories(files);
  std::ofstream(files + "/S00001.PNG") << "x";
  cardslot::Card card;
  card.folder = files;
  ASSERT_TRUE(cardslot::Insert(board, 0, card, nullptr));
  ASSERT_TRUE(DD_SD_bInitCard(0));
  EXPECT_TRUE(DD_SD_bIsHardwareWriteEnabled(0));
  EXPECT_TRUE(fs::exists(board + "/mnt/mmc0/S00001.PNG"));
  DD_SD_vUmount(0);
  EXPECT_FALSE(fs::exists(board + "/mnt/mmc0/S00001.PNG"));
  EXPECT_TRUE(fs::is_directory(board + "/mnt/mmc0")) << "an empty mount point again";
  EXPECT_TRUE(fs::exists(files + "/S00001.PNG")) << "the card keeps its files";
  // The slot is emptied before the same folder goes in again as a protected card.
  ASSERT_TRUE(cardslot::Remove(board, 0, nullptr));
  card.readOnly = true;
  ASSERT_TRUE(cardslot::Insert(board, 0, card, nullptr));
  ASSERT_TRUE(DD_SD_bInitCard(0));
  EXPECT_FALSE(DD_SD_bIsHardwareWriteEnabled(0)) << "protect switch";
  EXPECT_TRUE(fs::exists(board + "/mnt/mmc0/S00001.PNG"));
  // A mount point that holds files of its own is busy: no card.
  DD_SD_vUmount(0);
  std::ofstream(board + "/mnt/mmc0/stray") << "x";
  EXPECT_FALSE(DD_SD_bMount(0, 0));
  fs::remove(board + "/mnt/mmc0/stray");
  // The protected card left the folder without its owner write bit; it is given back so that the
  // folder can be changed and removed later.
  fs::permissions(files, fs::perms::owner_write, fs::perm_options::add);
}

// A FAT image card, mounted for real through the board's loop mount in a
// mount namespace of the test's own (root only; skipped elsewhere): a file
// written on it is read back by mtools after the unmount, and fsck.fat finds
// the file system clean.
TEST_F(CardSlotTest, FatImageCardIsLoopMountedInAPrivateNamespace) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  if (system("command -v mkfs.fat >/dev/null && command -v fsck.fat >/dev/null && command -v mdir >/dev/null") != 0)
    GTEST_SKIP() << "dosfstools and mtools are not installed";
  const std::string image = pelvar_test_base() + "/card.img";
  // mkfs.fat -C makes the file itself and refuses one that exists, hence the rm before it. The
  // size is in blocks of 1024 bytes: 8192 of them are 8 MiB.
  ASSERT_EQ(system(("rm -f '" + image + "' && mkfs.fat -C '" + image + "' 8192 >/dev/null").c_str()), 0);
  cardslot::Card card;
  card.image = image;
  ASSERT_TRUE(cardslot::Insert(board, 0, card, nullptr));
  DD_SD_vSetMountFunctions(nullptr, nullptr);
  // The namespace is changed in a child process, so the test program keeps its own mounts. Marking
  // "/" private there keeps the card's mount from spreading back to the parent.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // 3: no private namespace here; 4: no loop device; 0 done
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(3);
    if (!DD_SD_bInitCard(0)) _exit(4);
    // Exit code 5: the image mounted, but read-only.
    if (!DD_SD_bIsHardwareWriteEnabled(0)) _exit(5);
    std::ofstream(board + "/mnt/mmc0/S00001.DAT") << "thumbnail";
    DD_SD_vUmount(0);
    // Code 6 means the file is still visible after the unmount, so it was written into the folder
    // and not onto the card. _exit leaves out the exit handlers and buffered output inherited from
    // the parent.
    _exit(fs::exists(board + "/mnt/mmc0/S00001.DAT") ? 6 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // Codes 3 and 4 tell of the machine and skip the test; 5 and 6 go on to fail the check below.
  if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4)
    GTEST_SKIP() << "no mount namespace, loop device or FAT file system here (" << WEXITSTATUS(status) << ")";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // With -n the check changes nothing in the image, so the tools after it read what the unmount
  // left.
  EXPECT_EQ(system(("fsck.fat -n '" + image + "' >/dev/null").c_str()), 0);
  EXPECT_EQ(system(("mdir -i '" + image + "' ::/S00001.DAT >/dev/null").c_str()), 0);
  // mtools reads the image file directly, without a mount, so the text must have reached the
  // image. The status is grep's, the last command of the pipe.
  EXPECT_EQ(system(("mtype -i '" + image + "' ::/S00001.DAT | grep -q thumbnail").c_str()), 0);
}
