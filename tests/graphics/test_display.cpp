// Screen output: the four display buffers, presenting, the key merge of the
// 3D picture, the screen dump, the framebuffer stand-in and the reaping of
// child processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <linux/omapfb.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "pelvar_test.h"
#include "platform/dd_lcd.h"
#include "platform/dd_lcd_gl.h"
#include "platform/h_child.h"
#include "system/h_database.h"
#include "graphics/h_display.h"

namespace {

constexpr U16 kKey = 0x8401;

void Fill(U32* p, U16 c) {
  U16* q = reinterpret_cast<U16*>(p);
  for (U32 i = 0; i < DD_LCD_SCREEN_PIXELS; i++) q[i] = c;
}
U16 Pixel(const void* p, U32 x, U32 row) { return static_cast<const U16*>(p)[row * DD_LCD_WIDTH + x]; }
// A key-colour rectangle: columns 100..199 of rows 50..149.
void KeyRect(U32* p) {
  U16* q = reinterpret_cast<U16*>(p);
  for (U32 r = 50; r < 150; r++)
    for (U32 x = 100; x < 200; x++) q[r * DD_LCD_WIDTH + x] = kKey;
}
BITMAP Header(U32* p) {
  BITMAP b;
  memset(&b, 0, sizeof b);
  b.pBuffer = p;
  return b;
}

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    setenv("PELVAR_HEADLESS", "1", 1);
    H_DATABASE_vInit();
  }
  void Start() {
    H_DISPLAY_vInitScreen(0);
    ASSERT_TRUE(DD_LCD_bStarted());
  }
  void Show(U32* p) {
    BITMAP b = Header(p);
    H_DISPLAY_vDisplayBitmap(&b);
  }
  std::string m_base;
};

}  // namespace

TEST_F(Display, FourBuffersThenNone) {
  Start();
  std::set<U32*> lent;
  for (int i = 0; i < 4; i++) {
    U32* p = H_DISPLAY_pu32GetDisplayBuffer();
    ASSERT_NE(p, nullptr);
    lent.insert(p);
  }
  EXPECT_EQ(lent.size(), 4u);
  EXPECT_EQ(H_DISPLAY_pu32GetDisplayBuffer(), nullptr);
  EXPECT_EQ(H_DISPLAY_psbGetFrameBufferPointer(), nullptr);

  // Show one, then another: the first is idle again, the second on display.
  U32* a = *lent.begin();
  U32* b = *std::next(lent.begin());
  Show(a);
  EXPECT_EQ(reinterpret_cast<U32*>(H_DISPLAY_psbGetFrameBufferPointer()), a);
  EXPECT_EQ(H_DISPLAY_pu32GetDisplayBuffer(), nullptr);
  Show(b);
  EXPECT_EQ(reinterpret_cast<U32*>(H_DISPLAY_psbGetFrameBufferPointer()), b);
  EXPECT_EQ(H_DISPLAY_pu32GetDisplayBuffer(), a);
  // A freed buffer is lent again.
  H_DISPLAY_vFreeDisplayBuffer(a);
  EXPECT_EQ(H_DISPLAY_pu32GetDisplayBuffer(), a);
}

TEST_F(Display, PresentingPansOnlyToANewBuffer) {
  Start();
  U32* a = H_DISPLAY_pu32GetDisplayBuffer();
  Fill(a, 0x1111);
  Show(a);
  U32 pans = DD_LCD_u32PanCount();
  EXPECT_EQ(pans, 1u);
  // The buffer already on display: no pan.
  Show(a);
  EXPECT_EQ(DD_LCD_u32PanCount(), pans);

  // An address that is no display buffer: copied into the shown buffer, no pan.
  std::vector<U32> other(DD_LCD_SCREEN_BYTES / 4);
  Fill(other.data(), 0x2222);
  Show(other.data());
  EXPECT_EQ(DD_LCD_u32PanCount(), pans);
  EXPECT_EQ(reinterpret_cast<U32*>(H_DISPLAY_psbGetFrameBufferPointer()), a);
  EXPECT_EQ(Pixel(a, 0, 0), 0x2222);
  EXPECT_EQ(Pixel(a, 799, 599), 0x2222);

  // The pan state names the shown screen for tools.
  U32* b = H_DISPLAY_pu32GetDisplayBuffer();
  Show(b);
  int index = static_cast<int>((reinterpret_cast<U8*>(b) - reinterpret_cast<U8*>(a)) / (int)DD_LCD_SCREEN_BYTES);
  std::string pan = pelvar_test_read(m_base + "/board/sys/class/graphics/fb0/pan");
  unsigned x = 99, y = 99;
  ASSERT_EQ(sscanf(pan.c_str(), "%u,%u", &x, &y), 2) << pan;
  EXPECT_EQ(x, 0u);
  // a is screen 0 (lent first), so b's screen is its distance from a.
  EXPECT_EQ(y, 600u * index);
}

TEST_F(Display, KeyColourShowsThe3DPictureOnlyWhenEnabledInBirdsEye) {
  Start();
  ASSERT_TRUE(DD_LCD_bAllocatePixmapMemory());
  U16* picture = DD_LCD_pu16PixmapMemory(0);
  for (U32 i = 0; i < DD_LCD_SCREEN_PIXELS; i++) picture[i] = 0x07E0;

  struct {
    BOOLEAN b3D;
    LAYER_ID view;
    U16 inRect;
  } cases[] = {
      {TRUE, BIRDS_EYE_VIEW_PRIORITY, 0x07E0},
      {TRUE, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 0x07E0},
      {FALSE, BIRDS_EYE_VIEW_PRIORITY, kKey},
      {TRUE, CHART_VIEW_PRIORITY, kKey},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.view);
    H_DATABASE_bUpdateValueBoolean(FCID("SP3E"), c.b3D, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.view, P_NORMAL);
    U32* f = H_DISPLAY_pu32GetDisplayBuffer();
    ASSERT_NE(f, nullptr);
    Fill(f, 0x001F);
    KeyRect(f);
    Show(f);
    EXPECT_EQ(Pixel(f, 100, 50), c.inRect);
    EXPECT_EQ(Pixel(f, 199, 149), c.inRect);
    EXPECT_EQ(Pixel(f, 99, 50), 0x001F);
    EXPECT_EQ(Pixel(f, 200, 149), 0x001F);
    EXPECT_EQ(Pixel(f, 100, 150), 0x001F);
  }
}

TEST_F(Display, KeyMergeWithout3DSurfacesLeavesTheKeyColour) {
  // The 3D chart never set up its surfaces: there is no picture to key in.
  Start();
  H_DATABASE_bUpdateValueBoolean(FCID("SP3E"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), BIRDS_EYE_VIEW_PRIORITY, P_NORMAL);
  U32* f = H_DISPLAY_pu32GetDisplayBuffer();
  Fill(f, 0x001F);
  KeyRect(f);
  Show(f);
  EXPECT_EQ(Pixel(f, 150, 100), kKey);
  EXPECT_EQ(DD_LCD_u32PanCount(), 1u);
}

TEST_F(Display, ScreenDumpKeepsThe3DChartPixelsUnderTheKeyColour) {
  Start();
  // The 3D chart's dump is its picture in pixmap 0.
  ASSERT_TRUE(DD_LCD_bAllocatePixmapMemory());
  U16* picture = DD_LCD_pu16PixmapMemory(0);
  ASSERT_NE(picture, nullptr);
  std::fill(picture, picture + 800 * 600, (U16)0x07E0);
  U32* f = H_DISPLAY_pu32GetDisplayBuffer();
  Fill(f, 0x001F);
  KeyRect(f);
  Show(f);
  std::vector<U32> dump(DD_LCD_SCREEN_BYTES / 4);
  H_DISPLAY_vScreenDump(reinterpret_cast<SCREEN_BUFFER*>(dump.data()));
  EXPECT_EQ(Pixel(dump.data(), 150, 100), 0x07E0);
  EXPECT_EQ(Pixel(dump.data(), 0, 0), 0x001F);
  EXPECT_EQ(Pixel(dump.data(), 799, 599), 0x001F);
}

TEST_F(Display, PowerDownClearsAndShowsTheFirstBuffer) {
  Start();
  U32* first = H_DISPLAY_pu32GetDisplayBuffer();
  U32* f = H_DISPLAY_pu32GetDisplayBuffer();
  Fill(first, 0xFFFF);
  Fill(f, 0xFFFF);
  Show(f);
  H_DISPLAY_vPowerDown();
  EXPECT_EQ(reinterpret_cast<U32*>(H_DISPLAY_psbGetFrameBufferPointer()), first);
  EXPECT_EQ(Pixel(first, 400, 300), 0x0000);
  EXPECT_EQ(Pixel(f, 400, 300), 0x0000);
}

TEST_F(Display, NoFramebufferLeavesTheScreenDark) {
  // Something at the device path that cannot be opened as a framebuffer.
  mkdir((m_base + "/board/dev").c_str(), 0755);
  mkdir((m_base + "/board/dev/fb0").c_str(), 0755);
  H_DISPLAY_vInitScreen(0);
  EXPECT_FALSE(DD_LCD_bStarted());
  EXPECT_EQ(H_DISPLAY_pu32GetDisplayBuffer(), nullptr);
  std::vector<U32> frame(DD_LCD_SCREEN_BYTES / 4);
  Show(frame.data());
  EXPECT_EQ(H_DISPLAY_psbGetFrameBufferPointer(), nullptr);
  EXPECT_EQ(DD_LCD_u32PanCount(), 0u);
}

TEST_F(Display, ShortenedStandInFileKeepsTheScreenRunning) {
  Start();
  const std::string fb = m_base + "/board/dev/fb0";
  // Someone cuts the frame memory file short while the unit runs.
  ASSERT_EQ(truncate(fb.c_str(), 1000), 0);
  U32* first = H_DISPLAY_pu32GetDisplayBuffer();
  U32* f = H_DISPLAY_pu32GetDisplayBuffer();
  ASSERT_NE(f, nullptr);
  Fill(f, 0x1234);
  Show(f);
  // The shown screen is in the file again, where the pan state says.
  const int index = static_cast<int>((reinterpret_cast<U8*>(f) - reinterpret_cast<U8*>(first)) / (int)DD_LCD_SCREEN_BYTES);
  std::string text = pelvar_test_read(fb);
  ASSERT_GE(text.size(), (size_t)(index + 1) * DD_LCD_SCREEN_BYTES);
  EXPECT_EQ(Pixel(text.data() + (size_t)index * DD_LCD_SCREEN_BYTES, 0, 0), 0x1234);
  EXPECT_EQ(Pixel(text.data() + (size_t)index * DD_LCD_SCREEN_BYTES, 799, 599), 0x1234);
}

TEST_F(Display, FullDiskRunsWithoutADisplay) {
  // The board root on a 1 MB file system: no room for the 3,840,000 bytes of
  // frame memory. The child gets a mount of its own.
  const std::string board = m_base + "/board";
  const std::string log = m_base + "/child.log";
  mkdir(board.c_str(), 0755);
  fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", board.c_str(), "tmpfs", 0, "size=1m") != 0)
      _exit(77);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    H_DISPLAY_vInitScreen(0);
    if (DD_LCD_bStarted()) {
      U32* p = H_DISPLAY_pu32GetDisplayBuffer();
      if (p) Fill(p, 0x1234);
      _exit(1);
    }
    std::vector<U32> frame(DD_LCD_SCREEN_BYTES / 4);
    Show(frame.data());
    _exit(H_DISPLAY_pu32GetDisplayBuffer() == nullptr ? 0 : 2);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a small file system here";
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string text = pelvar_test_read(log);
  EXPECT_NE(text.find("display: cannot reserve the frame memory stand-in"), std::string::npos) << text;
}

TEST_F(Display, BufferTableHoldsUnderConcurrentTasks) {
  Start();
  // Every lent buffer is held by one borrower at a time.
  std::atomic<int> owners[4] = {};
  std::atomic<int> doubleLent{0};
  U32* base = H_DISPLAY_pu32GetDisplayBuffer();
  H_DISPLAY_vFreeDisplayBuffer(base);
  auto worker = [&] {
    for (int i = 0; i < 100000; i++) {
      U32* p = H_DISPLAY_pu32GetDisplayBuffer();
      if (!p) continue;
      int k = static_cast<int>((reinterpret_cast<U8*>(p) - reinterpret_cast<U8*>(base)) / (int)DD_LCD_SCREEN_BYTES);
      if (owners[k].exchange(1) != 0) doubleLent++;
      owners[k] = 0;
      H_DISPLAY_vFreeDisplayBuffer(p);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; t++) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  EXPECT_EQ(doubleLent.load(), 0);
}

TEST_F(Display, PresentingReapsOnlyAdoptedChildren) {
  Start();
  pid_t adopted = fork();
  if (adopted == 0) _exit(3);
  pid_t foreign = fork();
  if (foreign == 0) _exit(7);
  ASSERT_GT(adopted, 0);
  ASSERT_GT(foreign, 0);
  H_CHILD_vAdopt(adopted);
  // Both have ended once the adopted one can be seen finished.
  for (int i = 0; i < 200 && H_CHILD_u32Pending() != 0; i++) {
    U32* f = H_DISPLAY_pu32GetDisplayBuffer();
    if (f) Show(f);
    usleep(10000);
  }
  EXPECT_EQ(H_CHILD_u32Pending(), 0u);
  int status = 0;
  errno = 0;
  EXPECT_EQ(waitpid(adopted, &status, 0), -1);
  EXPECT_EQ(errno, ECHILD);
  // The other child's exit status is still its starter's.
  ASSERT_EQ(waitpid(foreign, &status, 0), foreign);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(DisplayBlit, ChromaBlitTouchesExactlyCountPixels) {
  std::vector<U16> dest(40, kKey), src(40, 0x1234);
  dest[3] = 0x5555;
  Neon_ChromaBlit16(dest.data(), src.data(), 17, kKey);
  for (int i = 0; i < 17; i++) EXPECT_EQ(dest[i], i == 3 ? 0x5555 : 0x1234) << i;
  for (int i = 17; i < 40; i++) EXPECT_EQ(dest[i], kKey) << i;
}

TEST(DisplayStandIn, ColourKeyAndPanRequests) {
  std::string base = pelvar_test_base();
  H_DATABASE_vInit();
  setenv("PELVAR_HEADLESS", "1", 1);
  // The stand-in file comes from the display's own set-up.
  H_DISPLAY_vInitScreen(0);
  omapfb_osal_surface_t s;
  memset(&s, 0, sizeof s);
  ASSERT_EQ(omapfb_open(&s), 0);
  EXPECT_EQ(s.varInfo.yres_virtual, 2400u);
  EXPECT_EQ(s.base.displaySize, 960000u);
  ASSERT_EQ(omapfb_set_chromakey(&s, 0x8401), 0);
  struct omapfb_color_key key;
  ASSERT_EQ(xioctl_trace(s.base.fd, OMAPFB_GET_COLOR_KEY, "OMAPFB_GET_COLOR_KEY", &key), 0);
  EXPECT_EQ(key.trans_key, 0x8401u);
  EXPECT_EQ(key.key_type, OMAPFB_COLOR_KEY_VID_SRC);
  ASSERT_EQ(omapfb_set_chromakey(&s, -1), 0);
  ASSERT_EQ(xioctl_trace(s.base.fd, OMAPFB_GET_COLOR_KEY, "OMAPFB_GET_COLOR_KEY", &key), 0);
  EXPECT_EQ(key.key_type, OMAPFB_COLOR_KEY_DISABLED);
  // A pan beyond the four screens is refused; an unknown request too.
  s.varInfo.yoffset = 2400;
  EXPECT_EQ(xioctl_trace(s.base.fd, FBIOPAN_DISPLAY, "FBIOPAN_DISPLAY", &s.varInfo), -1);
  EXPECT_EQ(xioctl_trace(s.base.fd, FBIOBLANK, "FBIOBLANK", nullptr), -1);
  omapfb_close(&s);
}

TEST(DisplayGraphicsLib, OffScreenSurfacesAndShader) {
  pelvar_test_base();
  DD_LCD_vInitGraphicsLib();
  if (!DD_LCD_bGraphicsLibReady()) GTEST_SKIP() << "no EGL / OpenGL ES on this machine";
  EXPECT_NE(gEglSurface, EGL_NO_SURFACE);
  EXPECT_NE(g_texturedShader.program, 0u);
  GLint location = glGetAttribLocation(g_texturedShader.program, "inTexCoord");
  EXPECT_EQ(location, 1);
  // A second call changes nothing.
  GLuint program = g_texturedShader.program;
  DD_LCD_vInitGraphicsLib();
  EXPECT_EQ(g_texturedShader.program, program);
  // The picture drawn reaches pixmap 0's memory.
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  DD_LCD_vReadSurfaceToPixmap();
  U16* picture = DD_LCD_pu16PixmapMemory(0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture[0], 0x07E0);
  EXPECT_EQ(picture[DD_LCD_SCREEN_PIXELS - 1], 0x07E0);
}
