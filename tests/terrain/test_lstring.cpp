// Path strings: splitting, extensions, copies by positions and the last
// occurrence of a character.
#include <gtest/gtest.h>

#include <string>

#include "pelvar_test.h"
#include "terrain/lstring.h"

namespace {

// A null text reads as (none), so a failed compare tells a null text from an empty one, and no
// std::string is built from a null pointer.
std::string Text(const LString& s) { return s.text != nullptr ? s.text : "(none)"; }

}  // namespace

TEST(LString, SplitExtensionCopyAndFind) {
  struct Split {
    const char* path;
    const char* dir;
    const char* name;
  } splits[] = {{"/mnt/mmc0/3D/dataset.DDS", "/mnt/mmc0/3D/", "dataset.DDS"},
                {"dataset.DDS", "", "dataset.DDS"},
                {"3D/", "3D/", ""},
                {"", "", ""}};
  for (const Split& c : splits) {
    LString s, d, n;
    LString_LString2(&s, c.path);
    LString_LString(&d);
    LString_LString(&n);
    // The directory keeps its trailing slash, so the two parts joined give the path back. Without
    // a slash the directory is empty.
    LString_SplitFilePath(&s, &d, &n);
    EXPECT_EQ(Text(d), c.dir) << c.path;
    EXPECT_EQ(Text(n), c.name) << c.path;
    LString_SplitFilePath(&s, nullptr, &n);  // a part not asked for is skipped
    LString_Destructor(&s);
    LString_Destructor(&d);
    LString_Destructor(&n);
  }
  struct Ext {
    const char* path;
    const char* ext;
  } exts[] = {{"dataset.DDS", "DDS"}, {"archive.tar.gz", "gz"}, {"ends.", ""}, {"nodot", ""}};
  for (const Ext& c : exts) {
    LString s, x;
    LString_LString2(&s, c.path);
    LString_LString2(&x, "old");
    LString_GetExtension(&s, &x);
    EXPECT_EQ(Text(x), c.ext) << c.path;
    LString_Destructor(&s);
    LString_Destructor(&x);
  }
  LString a, t;
  LString_LString2(&a, "abcdef");
  LString_LString(&t);
  // Positions count from 1 and both ends are included. The end 100 is held to the length 6, giving
  // cdef; the start 9 lies past the end 4, giving only the character at 4.
  EXPECT_STREQ(LString_CopyChars(&a, 3, 100, &t), "cdef");
  EXPECT_STREQ(LString_CopyChars(&a, 9, 4, &t), "d");
  EXPECT_STREQ(LString_CopyChars(&a, 1, 6, &t), "abcdef");
  LString_Set(&a, "a/b/c");
  // The result also counts from 1: the last slash has index 3, hence 4, which leaves 0 to mean not
  // found.
  EXPECT_EQ(LString_OffsetCharEnd(&a, '/'), 4);
  EXPECT_EQ(LString_OffsetCharEnd(&a, 'x'), 0);
  EXPECT_EQ(LString_IsEqualString(&a, "A/B/C"), 1);
  EXPECT_EQ(LString_Length(&a), 5u);
  LString_SetNullStr(&a);
  EXPECT_EQ(LString_Length(&a), 0u);
  EXPECT_EQ(LString_OffsetCharEnd(&a, '/'), 0);
  LString_Destructor(&a);
  LString_Destructor(&t);
  // A destroyed string still answers as an empty one.
  EXPECT_EQ(LString_IsEqualString(&a, "x"), 0);
  EXPECT_EQ(LString_Length(&a), 0u);
}
