// The LCD driver: framebuffer, display buffers, presenting, key merge and
// screen dump. The EGL / OpenGL ES side is in dd_lcd_gl.cpp.
#include "platform/dd_lcd.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/omapfb.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "kernel/l_log.h"
#include "platform/dd_board.h"
#include "platform/dd_util.h"
#include "platform/dd_window.h"
#include "platform/h_child.h"

namespace {

constexpr const char* DD_LCD_DEVICE = "/dev/fb0";
constexpr const char* DD_LCD_PAN_FILE = "/sys/class/graphics/fb0/pan";
constexpr U32 DD_LCD_MEMORY_BYTES = DD_LCD_SCREEN_BYTES * DD_LCD_NUM_DISPLAYS;

omapfb_osal_surface_t g_lcdSurface;
DISPLAY_BUF g_displayBuffers[DD_LCD_NUM_DISPLAYS];
// 1 once the framebuffer is open and started; presents do nothing before.
std::atomic<int> frame_buffer_fd{0};
// The state of the four display buffers.
std::mutex s_bufferLock;
// One present at a time: a present changes the shown buffer and then works
// on it (key merge, pan) without the table lock.
std::mutex s_presentLock;
std::mutex s_initLock;
U32 s_panX = 0;  // the pan x offset
void* s_pMemory = nullptr;
size_t s_memoryBytes = 0;
// The 3D chart's key-in test and dump, null until the program wires them.
std::atomic<DD_LCD_KEY_IN_TEST> s_pfnKeyIn{nullptr};
std::atomic<DD_LCD_DUMP_3D> s_pfnDump3D{nullptr};

// ---- The stand-in framebuffer ------------------------------------------------

struct FB_STANDIN {
  int fd = -1;  // the descriptor the stand-in plays, -1 when none
  struct fb_var_screeninfo var;
  struct fb_fix_screeninfo fix;
  struct omapfb_color_key key;
  int panFd = -1;
};
FB_STANDIN s_standIn;
std::mutex s_standInLock;
std::atomic<U32> s_panCount{0};

void vInitialScreenInfo(FB_STANDIN& d) {
  memset(&d.var, 0, sizeof d.var);
  memset(&d.fix, 0, sizeof d.fix);
  memset(&d.key, 0, sizeof d.key);
  d.var.xres = d.var.xres_virtual = DD_LCD_WIDTH;
  d.var.yres = DD_LCD_HEIGHT;
  d.var.yres_virtual = DD_LCD_HEIGHT * DD_LCD_NUM_DISPLAYS;
  d.var.bits_per_pixel = 16;
  d.var.red = {11, 5, 0};
  d.var.green = {5, 6, 0};
  d.var.blue = {0, 5, 0};
  snprintf(d.fix.id, sizeof d.fix.id, "pelvar fb0");
  d.fix.smem_len = DD_LCD_MEMORY_BYTES;
  d.fix.type = FB_TYPE_PACKED_PIXELS;
  d.fix.visual = FB_VISUAL_TRUECOLOR;
  d.fix.line_length = DD_LCD_WIDTH * 2;
}

// Creates the stand-in file when the board has none and reserves its full
// size on the disk, so that the screens written into it never run out of
// room. FALSE (logged) when the disk has no room for it: the unit then runs
// without a display, as without a framebuffer.
bool bPrepareStandIn(void) {
  std::string path = DD_BOARD_sPath(DD_LCD_DEVICE);
  if (path.empty()) return true;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return true;  // a device, a link: used as it is
  std::string dir = path.substr(0, path.rfind('/'));
  mkdir(dir.c_str(), 0755);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return true;  // the open of the framebuffer reports it
  int e = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? posix_fallocate(fd, 0, DD_LCD_MEMORY_BYTES) : 0;
  close(fd);
  if (e == 0) return true;
  log_me("display: cannot reserve the frame memory stand-in (%s): no display", strerror(e));
  return false;
}

// The stand-in file holds every screen as it was last shown: the screen is
// written into it before the pan state names it, for tools that read the
// shown screen (fbshot). A failed write loses that picture only.
void vWriteStandInScreen(const osal_buf_t& shown) {
  int fd;
  {
    std::lock_guard<std::mutex> hold(s_standInLock);
    fd = s_standIn.fd;
  }
  if (fd < 0 || fd != g_lcdSurface.base.fd || s_pMemory == nullptr) return;
  static bool s_bFailed = false;
  const U8* p = static_cast<const U8*>(shown.buffer);
  const off_t offset = p - static_cast<const U8*>(s_pMemory);
  size_t done = 0;
  while (done < g_lcdSurface.base.displaySize) {
    ssize_t n = pwrite(fd, p + done, g_lcdSurface.base.displaySize - done, offset + (off_t)done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!s_bFailed)
        log_me("fb0 stand-in: cannot write screen %u: %s", shown.displayIdx, n < 0 ? strerror(errno) : "no room");
      s_bFailed = true;
      return;
    }
    done += (size_t)n;
  }
  s_bFailed = false;
}

// mkdir -p of the folders above a host path.
void vMakeParents(const std::string& path) {
  for (size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; pos++) mkdir(path.substr(0, pos).c_str(), 0755);
}

void vWritePan(FB_STANDIN& d) {
  if (d.panFd < 0) {
    std::string path = DD_BOARD_sPath(DD_LCD_PAN_FILE);
    if (path.empty()) return;
    vMakeParents(path);
    d.panFd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (d.panFd < 0) return;
  }
  // Fixed width, so that a rewrite always covers the previous text.
  char text[32];
  int n = snprintf(text, sizeof text, "%4u,%4u\n", d.var.xoffset, d.var.yoffset);
  if (pwrite(d.panFd, text, (size_t)n, 0) != n) log_me("fb0 stand-in: cannot write the pan state");
}

// Sleeps until the next 60 Hz frame boundary of the monotonic clock.
void vWaitVerticalSync(void) {
  constexpr U64 FRAME_NS = 1000000000ull / 60;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  U64 ns = (U64)now.tv_sec * 1000000000ull + (U64)now.tv_nsec;
  U64 next = (ns / FRAME_NS + 1) * FRAME_NS;
  struct timespec until = {(time_t)(next / 1000000000ull), (long)(next % 1000000000ull)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// The device requests of the stand-in; -1 with errno set on failure.
int nStandInRequest(unsigned long req, void* arg) {
  std::lock_guard<std::mutex> hold(s_standInLock);
  FB_STANDIN& d = s_standIn;
  switch (req) {
    case FBIOGET_FSCREENINFO:
      memcpy(arg, &d.fix, sizeof d.fix);
      return 0;
    case FBIOGET_VSCREENINFO:
      memcpy(arg, &d.var, sizeof d.var);
      return 0;
    case FBIOPUT_VSCREENINFO: {
      struct fb_var_screeninfo v;
      memcpy(&v, arg, sizeof v);
      U32 bpp = v.bits_per_pixel;
      if (v.xres == 0 || v.yres == 0 || v.xres_virtual < v.xres || v.yres_virtual < v.yres ||
          (bpp != 16 && bpp != 24 && bpp != 32) ||
          (U64)v.xres_virtual * (bpp / 8) * v.yres_virtual > DD_LCD_MEMORY_BYTES) {
        errno = EINVAL;
        return -1;
      }
      d.var = v;
      d.fix.line_length = v.xres_virtual * (bpp / 8);
      return 0;
    }
    case FBIOPAN_DISPLAY: {
      struct fb_var_screeninfo v;
      memcpy(&v, arg, sizeof v);
      if ((U64)v.xoffset + d.var.xres > d.var.xres_virtual || (U64)v.yoffset + d.var.yres > d.var.yres_virtual) {
        errno = EINVAL;
        return -1;
      }
      d.var.xoffset = v.xoffset;
      d.var.yoffset = v.yoffset;
      vWritePan(d);
      s_panCount++;
      return 0;
    }
    case FBIO_WAITFORVSYNC:
      break;  // below, without the lock
    case OMAPFB_GET_COLOR_KEY:
      memcpy(arg, &d.key, sizeof d.key);
      return 0;
    case OMAPFB_SET_COLOR_KEY:
      memcpy(&d.key, arg, sizeof d.key);
      return 0;
    default:
      errno = ENOTTY;
      return -1;
  }
  return 1;
}

int nRequest(int fd, unsigned long req, void* arg) {
  bool bStandIn;
  {
    std::lock_guard<std::mutex> hold(s_standInLock);
    bStandIn = fd >= 0 && fd == s_standIn.fd;
  }
  if (!bStandIn) return ioctl(fd, req, arg);
  int r = nStandInRequest(req, arg);
  if (r == 1) {  // the vertical sync
    vWaitVerticalSync();
    r = 0;
  }
  return r;
}

// Index of a display buffer, -1 for any other address. Caller holds the lock.
int nBufferIndex(const void* p) {
  for (U32 k = 0; k < DD_LCD_NUM_DISPLAYS; k++)
    if (p != nullptr && g_displayBuffers[k].buf.buffer == p) return (int)k;
  return -1;
}

// The buffer on display, -1 when none. Caller holds the lock.
int nShownIndex(void) {
  for (U32 k = 0; k < DD_LCD_NUM_DISPLAYS; k++)
    if (g_displayBuffers[k].bufferStatus == BUFFER_IS_ON_DISPLAY) return (int)k;
  return -1;
}

// Lets the 3D chart's picture show wherever the frame has the key colour,
// while the 3D chart is enabled and a bird's-eye view is current.
void vKeyMerge(U16* pShown) {
  const DD_LCD_KEY_IN_TEST pfnKeyIn = s_pfnKeyIn.load();
  if (pfnKeyIn == nullptr || !pfnKeyIn()) return;
  U16* pPicture = DD_LCD_pu16PixmapMemory(0);
  U16* pScratch = DD_LCD_pu16PixmapMemory(1);
  // Without the 3D chart's surfaces there is no picture to key in.
  if (pPicture == nullptr || pScratch == nullptr) return;
  DD_UTIL_FastMemcpyProxy(pScratch, pShown, DD_LCD_SCREEN_BYTES);
  Neon_ChromaBlit16(pScratch, pPicture, DD_LCD_SCREEN_PIXELS, DD_LCD_KEY_COLOR);
  DD_UTIL_FastMemcpyProxy(pShown, pScratch, DD_LCD_SCREEN_BYTES);
}

void vPresent(U32* pu32ScreenBuffer) {
  if (frame_buffer_fd.load() != 1) return;
  std::lock_guard<std::mutex> present(s_presentLock);
  osal_buf_t shown;
  bool bPan = false;
  {
    std::lock_guard<std::mutex> hold(s_bufferLock);
    int k = nBufferIndex(pu32ScreenBuffer);
    if (k < 0) {
      // Not a display buffer: its picture goes into the buffer on display.
      int s = nShownIndex();
      if (s < 0 || pu32ScreenBuffer == nullptr) return;
      DD_UTIL_MemcpyProxy(g_displayBuffers[s].buf.buffer, pu32ScreenBuffer, DD_LCD_SCREEN_BYTES, __FILE__, __LINE__);
      shown = g_displayBuffers[s].buf;
    } else if (g_displayBuffers[k].bufferStatus == BUFFER_IS_ON_DISPLAY) {
      shown = g_displayBuffers[k].buf;  // no pan; its picture may have changed
    } else {
      int s = nShownIndex();
      if (s >= 0) g_displayBuffers[s].bufferStatus = BUFFER_IS_IDLE;
      g_displayBuffers[k].bufferStatus = BUFFER_IS_ON_DISPLAY;
      shown = g_displayBuffers[k].buf;
      bPan = true;
    }
  }
  if (bPan) vKeyMerge(static_cast<U16*>(shown.buffer));
  vWriteStandInScreen(shown);
  if (bPan) omapfb_putpbuff(&g_lcdSurface, &shown);
}

}  // namespace

// ---- Framebuffer wrapper ------------------------------------------------------

int xioctl_trace(int fd, unsigned long req, const char* reqstr, void* arg) {
  int r;
  do {
    r = nRequest(fd, req, arg);
  } while (r == -1 && errno == EINTR);
  if (r == -1) {
    int e = errno;
    log_me("errno %d %s\n", e, reqstr);
    errno = e;
    perror(reqstr);
  }
  return r;
}

int omapfb_open(omapfb_osal_surface_t* surface) {
  surface->base.fd = -1;
  std::string path = DD_BOARD_sPath(DD_LCD_DEVICE);
  int fd = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    perror("omapfb_open");
    return -errno;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::lock_guard<std::mutex> hold(s_standInLock);
    if (s_standIn.panFd >= 0) close(s_standIn.panFd);
    vInitialScreenInfo(s_standIn);
    s_standIn.panFd = -1;
    s_standIn.fd = fd;
  }
  surface->base.fd = fd;
  if (xioctl_trace(fd, FBIOGET_FSCREENINFO, "FBIOGET_FSCREENINFO", &surface->fixInfo) == -1) return -1;
  if (xioctl_trace(fd, FBIOGET_VSCREENINFO, "FBIOGET_VSCREENINFO", &surface->varInfo) == -1) return -1;
  surface->displayIdx = 0;
  surface->base.displaySize = surface->varInfo.yres * surface->fixInfo.line_length;
  if (xioctl_trace(fd, FBIOGET_VSCREENINFO, "FBIOGET_VSCREENINFO", &surface->varInfo) == -1) return -1;
  surface->varInfo.xres = DD_LCD_WIDTH;
  surface->varInfo.yres = DD_LCD_HEIGHT;
  surface->varInfo.xres_virtual = DD_LCD_WIDTH;
  surface->varInfo.yres_virtual = DD_LCD_HEIGHT * DD_LCD_NUM_DISPLAYS;
  surface->varInfo.xoffset = 0;
  surface->varInfo.yoffset = 0;
  if (xioctl_trace(fd, FBIOPUT_VSCREENINFO, "FBIOPUT_VSCREENINFO", &surface->varInfo) == -1) return -1;
  s_panX = 0;
  return 0;
}

int omapfb_start(omapfb_osal_surface_t* surface) {
  size_t bytes = (size_t)surface->varInfo.yres_virtual * surface->fixInfo.line_length;
  bool bStandIn;
  {
    std::lock_guard<std::mutex> hold(s_standInLock);
    bStandIn = surface->base.fd >= 0 && surface->base.fd == s_standIn.fd;
  }
  // The stand-in's frame memory is the program's own, never a mapping of
  // the file: a file cut short or a full disk cannot fault the drawing.
  // Presents write the shown screen into the file.
  void* p = bStandIn ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                     : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, surface->base.fd, 0);
  if (p == MAP_FAILED) {
    int e = errno;
    perror("omapfb_start");
    return -e;
  }
  // It starts with the screens the file holds.
  for (size_t done = 0; bStandIn && done < bytes;) {
    ssize_t n = pread(surface->base.fd, static_cast<U8*>(p) + done, bytes - done, (off_t)done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += (size_t)n;
  }
  s_pMemory = p;
  s_memoryBytes = bytes;
  for (U32 k = 0; k < DD_LCD_NUM_DISPLAYS; k++)
    surface->base.virtDisplays[k] = static_cast<U8*>(p) + (size_t)k * surface->base.displaySize;
  return 0;
}

int omapfb_getpbuff(omapfb_osal_surface_t* surface, osal_buf_t* buf) {
  buf->buffer = surface->base.virtDisplays[surface->displayIdx];
  buf->displayIdx = surface->displayIdx;
  surface->displayIdx = (surface->displayIdx + 1) % DD_LCD_NUM_DISPLAYS;
  return 0;
}

int omapfb_putpbuff(omapfb_osal_surface_t* surface, osal_buf_t* buf) {
  surface->varInfo.xoffset = s_panX;
  surface->varInfo.yoffset = surface->varInfo.yres * buf->displayIdx;
  int r = xioctl_trace(surface->base.fd, FBIOPAN_DISPLAY, "FBIOPAN_DISPLAY", &surface->varInfo);
  usleep(200);
  int v = xioctl_trace(surface->base.fd, FBIO_WAITFORVSYNC, "FBIO_WAITFORVSYNC", nullptr);
  return r == -1 ? r : v;
}

int omapfb_set_chromakey(omapfb_osal_surface_t* surface, int chroma_val) {
  struct omapfb_color_key key;
  memset(&key, 0, sizeof key);
  if (xioctl_trace(surface->base.fd, OMAPFB_GET_COLOR_KEY, "OMAPFB_GET_COLOR_KEY", &key) == -1) return -1;
  key.trans_key = (U32)chroma_val;
  key.key_type = chroma_val == -1 ? OMAPFB_COLOR_KEY_DISABLED : OMAPFB_COLOR_KEY_VID_SRC;
  return xioctl_trace(surface->base.fd, OMAPFB_SET_COLOR_KEY, "OMAPFB_SET_COLOR_KEY", &key);
}

int omapfb_close(omapfb_osal_surface_t* surface) {
  {
    std::lock_guard<std::mutex> hold(s_standInLock);
    if (s_standIn.fd == surface->base.fd) s_standIn.fd = -1;
  }
  int r = close(surface->base.fd);
  surface->base.fd = -1;
  return r;
}

int omapfb_pan(omapfb_osal_surface_t* surface, U32 xoffset, U32 yoffset) {
  (void)yoffset;
  s_panX = xoffset;
  surface->varInfo.xoffset = xoffset;
  return xioctl_trace(surface->base.fd, FBIOPAN_DISPLAY, "FBIOPAN_DISPLAY", &surface->varInfo);
}

int omapfb_fillrgb(omapfb_osal_surface_t* surface, U32 rgbValue) {
  osal_buf_t buf;
  omapfb_getpbuff(surface, &buf);
  U32* p = static_cast<U32*>(buf.buffer);
  for (U32 i = 0; i < surface->base.displaySize / 4; i++) p[i] = rgbValue;
  return omapfb_putpbuff(surface, &buf);
}

int omapfb_setformat(omapfb_osal_surface_t* surface, U32 w, U32 h, osalcolorspaceenum_t pixfmt) {
  struct fb_var_screeninfo& v = surface->varInfo;
  v.xres = v.xres_virtual = w;
  v.yres = h;
  v.yres_virtual = 4 * h;
  switch (pixfmt) {
    case OSAL_VIDEO_RGB24:
      v.bits_per_pixel = 24;
      v.red = {16, 8, 0};
      v.green = {8, 8, 0};
      v.blue = {0, 8, 0};
      v.transp = {0, 0, 0};
      break;
    case OSAL_VIDEO_ARGB32:
      v.bits_per_pixel = 32;
      v.transp = {24, 8, 0};
      v.red = {16, 8, 0};
      v.green = {8, 8, 0};
      v.blue = {0, 8, 0};
      break;
    case OSAL_VIDEO_RGBA32:
      v.bits_per_pixel = 32;
      v.red = {24, 8, 0};
      v.green = {16, 8, 0};
      v.blue = {8, 8, 0};
      v.transp = {0, 8, 0};
      break;
    case OSAL_VIDEO_RGB565:
      v.bits_per_pixel = 16;
      v.red = {11, 5, 0};
      v.green = {5, 6, 0};
      v.blue = {0, 5, 0};
      v.transp = {0, 0, 0};
      break;
    case OSAL_VIDEO_YCBCR:
      v.bits_per_pixel = 16;
      break;
    default:
      return -1;
  }
  if (xioctl_trace(surface->base.fd, FBIOPUT_VSCREENINFO, "FBIOPUT_VSCREENINFO", &v) == -1) return -1;
  struct fb_var_screeninfo got;
  if (xioctl_trace(surface->base.fd, FBIOGET_VSCREENINFO, "FBIOGET_VSCREENINFO", &got) == -1) return -1;
  if (got.xres != w || got.yres != h || got.bits_per_pixel != v.bits_per_pixel)
    printf("%d, %d, %d\n", got.xres, got.yres, got.bits_per_pixel);
  if (xioctl_trace(surface->base.fd, FBIOGET_FSCREENINFO, "FBIOGET_FSCREENINFO", &surface->fixInfo) == -1) return -1;
  surface->base.displaySize = got.yres * surface->fixInfo.line_length;
  return 0;
}

int omapfb_stop(omapfb_osal_surface_t* surface) {
  (void)surface;
  if (s_pMemory == nullptr) return 0;
  if (munmap(s_pMemory, s_memoryBytes) != 0) {
    perror("omapfb_stop");
    return -1;
  }
  s_pMemory = nullptr;
  return 0;
}

void omapfb_dump(omapfb_osal_surface_t* surface) {
  const struct fb_var_screeninfo& v = surface->varInfo;
  const struct {
    const char* name;
    U32 value;
  } fields[] = {{"xres", v.xres},           {"yres", v.yres},
                {"xres_virtual", v.xres_virtual}, {"yres_virtual", v.yres_virtual},
                {"xoffset", v.xoffset},     {"yoffset", v.yoffset},
                {"bits_per_pixel", v.bits_per_pixel}, {"grayscale", v.grayscale},
                {"nonstd", v.nonstd},       {"activate", v.activate},
                {"height", v.height},       {"width", v.width},
                {"pixclock", v.pixclock},   {"left_margin", v.left_margin},
                {"right_margin", v.right_margin}, {"upper_margin", v.upper_margin},
                {"lower_margin", v.lower_margin}, {"hsync_len", v.hsync_len},
                {"vsync_len", v.vsync_len}, {"sync", v.sync},
                {"vmode", v.vmode},         {"rotate", v.rotate}};
  for (const auto& f : fields) printf("%s = %d\n", f.name, (int)f.value);
}

// ---- Driver layer -----------------------------------------------------------

void DD_LCD_vInit(void) {
  std::lock_guard<std::mutex> init(s_initLock);
  if (frame_buffer_fd.load() == 1) return;
  if (!bPrepareStandIn()) return;
  if (omapfb_open(&g_lcdSurface) != 0) {
    if (g_lcdSurface.base.fd >= 0) omapfb_close(&g_lcdSurface);
    log_me("display: no framebuffer");
    return;
  }
  if (omapfb_start(&g_lcdSurface) != 0) {
    omapfb_close(&g_lcdSurface);
    log_me("display: framebuffer not started");
    return;
  }
  omapfb_set_chromakey(&g_lcdSurface, DD_LCD_KEY_COLOR);
  {
    std::lock_guard<std::mutex> hold(s_bufferLock);
    for (DISPLAY_BUF& b : g_displayBuffers) {
      omapfb_getpbuff(&g_lcdSurface, &b.buf);
      b.bufferStatus = BUFFER_IS_IDLE;
    }
  }
  frame_buffer_fd = 1;
  DD_WINDOW_vStart();
}

U32* DD_LCD_pu32GetDisplayBuffer(void) {
  if (frame_buffer_fd.load() != 1) return nullptr;
  std::lock_guard<std::mutex> hold(s_bufferLock);
  for (DISPLAY_BUF& b : g_displayBuffers) {
    if (b.bufferStatus == BUFFER_IS_IDLE) {
      b.bufferStatus = BUFFER_IS_ALLOCATED;
      return static_cast<U32*>(b.buf.buffer);
    }
  }
  return nullptr;
}

void DD_LCD_vDisplayScreen(U32* pu32ScreenBuffer) {
  vPresent(pu32ScreenBuffer);
  H_CHILD_vReapFinished();
}

void DD_LCD_vFreeDisplayBuffer(U32* pu32Buffer) {
  std::lock_guard<std::mutex> hold(s_bufferLock);
  int k = nBufferIndex(pu32Buffer);
  if (k >= 0) g_displayBuffers[k].bufferStatus = BUFFER_IS_IDLE;
}

U32* DD_LCD_pu32GetFrameBufferPointer(void) {
  std::lock_guard<std::mutex> hold(s_bufferLock);
  int s = nShownIndex();
  return s < 0 ? nullptr : static_cast<U32*>(g_displayBuffers[s].buf.buffer);
}

void DD_LCD_vSetThreeDChart(DD_LCD_KEY_IN_TEST pfnKeyIn, DD_LCD_DUMP_3D pfnDump) {
  s_pfnKeyIn.store(pfnKeyIn);
  s_pfnDump3D.store(pfnDump);
}

void DD_LCD_vScreenDump(U32* pu32Buffer) {
  if (pu32Buffer == nullptr) return;
  if (const DD_LCD_DUMP_3D pfnDump = s_pfnDump3D.load()) pfnDump(pu32Buffer);
  std::lock_guard<std::mutex> hold(s_bufferLock);
  int s = nShownIndex();
  if (s < 0) return;
  const U16* pShown = static_cast<const U16*>(g_displayBuffers[s].buf.buffer);
  U16* pDump = reinterpret_cast<U16*>(pu32Buffer);
  for (U32 i = 0; i < DD_LCD_SCREEN_PIXELS; i++)
    if (pShown[i] != DD_LCD_KEY_COLOR) pDump[i] = pShown[i];
}

void DD_LCD_vCLS(void) {
  if (frame_buffer_fd.load() != 1) return;
  U32* pFirst;
  {
    std::lock_guard<std::mutex> hold(s_bufferLock);
    for (DISPLAY_BUF& b : g_displayBuffers)
      DD_UTIL_MemsetProxy(b.buf.buffer, 0x00, DD_LCD_SCREEN_BYTES, __FILE__, __LINE__);
    pFirst = static_cast<U32*>(g_displayBuffers[0].buf.buffer);
  }
  DD_LCD_vDisplayScreen(pFirst);
}

void DD_LCD_vSetupPins(void) {}
void DD_LCD_vDisplayPowerOn(void) {}
void DD_LCD_vDisplayPowerOff(void) {}
void DD_LCD_vLCDPowerOn(void) {}
void DD_LCD_vLCDPowerOff(void) {}
void DD_LCD_vEnable(void) {}
void DD_LCD_vDisable(void) {}
void DD_LCD_vDisplayOn(void) {}
void DD_LCD_vDisplayOff(void) {}
void DD_LCD_vSetVCom(float fDutyCycle) { (void)fDutyCycle; }

void Neon_ChromaBlit16(U16* dest, const U16* src, U32 count, U16 key) {
  // Exactly count pixels: the board's vector routine worked in steps of 16
  // and would have run past the end of a count that is no multiple of 16.
  for (U32 i = 0; i < count; i++) dest[i] = dest[i] == key ? src[i] : dest[i];
}

U32 DD_LCD_u32PanCount(void) { return s_panCount.load(); }

BOOLEAN DD_LCD_bStarted(void) { return frame_buffer_fd.load() == 1 ? TRUE : FALSE; }
