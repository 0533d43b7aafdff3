// Board driver of the LCD: the framebuffer's frame memory split into four
// display buffers of one 800 x 600 RGB565 screen each, lent for composing,
// shown by panning the framebuffer and waiting for the vertical sync, the
// overlay colour key whose pixels let the 3D chart's picture show through,
// screen dumps, and the EGL / OpenGL ES 2 set-up of the 3D chart.
//
// On a PC the framebuffer is a stand-in: a regular file at the board path
// "/dev/fb0" of the four screens' size (3,840,000 bytes, reserved on the
// disk at start; without room for it the unit runs without a display),
// whose device requests are played by this module. The frame memory is the
// program's own; every present writes the shown screen into its place in
// the file and every pan then writes "xoffset,yoffset" into the board path
// "/sys/class/graphics/fb0/pan", so a tool can read the shown screen
// (yoffset / 600). The file holds each screen as it was last shown; cut
// short or removed while the unit runs, it only misses pictures. Anything
// that is not a regular file at "/dev/fb0" is driven as a real framebuffer
// device, its frame memory mapped.
//
// The display buffer table is guarded by a lock: buffers may be got, shown
// and freed from any task.
#pragma once

#include <linux/fb.h>

#include "kernel/l_types.h"

constexpr U32 DD_LCD_WIDTH = 800;
constexpr U32 DD_LCD_HEIGHT = 600;
constexpr U32 DD_LCD_SCREEN_BYTES = DD_LCD_WIDTH * DD_LCD_HEIGHT * 2;  // 960,000
constexpr U32 DD_LCD_SCREEN_PIXELS = DD_LCD_WIDTH * DD_LCD_HEIGHT;    // 480,000
constexpr U32 DD_LCD_NUM_DISPLAYS = 4;
// Pixels of this colour in a shown frame let the 3D chart's picture show.
constexpr U16 DD_LCD_KEY_COLOR = 0x8401;

// ---- Records ----------------------------------------------------------------

typedef struct {
  void* virtDisplays[DD_LCD_NUM_DISPLAYS];  // the screens in the mapped frame memory
  U32 displaySize;                          // bytes of one screen
  int fd;                                   // the open device
} osal_surface_t;

typedef struct {
  osal_surface_t base;
  U32 displayIdx;  // the next buffer omapfb_getpbuff hands out, 0..3
  struct fb_var_screeninfo varInfo;
  struct fb_fix_screeninfo fixInfo;
} omapfb_osal_surface_t;

typedef struct {
  void* buffer;    // one screen
  U32 displayIdx;  // its index 0..3
} osal_buf_t;

typedef enum : S32 {
  BUFFER_IS_ON_DISPLAY = 1,
  BUFFER_IS_IDLE = 2,
  BUFFER_IS_ALLOCATED = 3,
  BUFFER_IS_WAITING_TO_BE_DISPLAYED = 4  // never set
} DISPLAY_BUFFER_STATUS;

typedef struct tag_DISPLAY_BUF {
  osal_buf_t buf;
  DISPLAY_BUFFER_STATUS bufferStatus;
} DISPLAY_BUF;

// Pixel layouts of omapfb_setformat.
typedef enum : S32 {
  OSAL_VIDEO_RGB24 = 0,
  OSAL_VIDEO_ARGB32 = 1,
  OSAL_VIDEO_RGBA32 = 2,
  OSAL_VIDEO_RGB565 = 3,
  OSAL_VIDEO_YCBCR = 4
} osalcolorspaceenum_t;

// ---- Driver layer -----------------------------------------------------------

// Opens and starts the framebuffer, sets the colour key 0x8401 and takes the
// four display buffers (all idle). On a failed open or start, or a stand-in
// without room on the disk, the screen stays dark: presents then only reap
// finished children. On success the stand-in's
// window is opened where a display is available (platform/dd_window.h).
void DD_LCD_vInit(void);
// Lends the first idle buffer in index order (now allocated); null when none is idle.
U32* DD_LCD_pu32GetDisplayBuffer(void);
// Shows a buffer. An address that is none of the four buffers has its
// 960,000 bytes copied into the buffer on display (no pan); the buffer
// already on display is not panned again. Otherwise the buffer on display
// becomes idle, this one is shown (with the 3D picture keyed in while the
// 3D chart's key-in test says so), panned to and the vertical sync awaited.
// Every call ends by reaping the finished child processes the program
// started (platform/h_child.h), and only those.
void DD_LCD_vDisplayScreen(U32* pu32ScreenBuffer);
// Marks the buffer at that address idle, whatever its state.
void DD_LCD_vFreeDisplayBuffer(U32* pu32Buffer);
// The buffer on display, null when none.
U32* DD_LCD_pu32GetFrameBufferPointer(void);
// Copies the screen as seen into a caller's 960,000-byte buffer: first the
// 3D chart's dump, then every pixel of the shown buffer that is not 0x8401.
void DD_LCD_vScreenDump(U32* pu32Buffer);
// The 3D chart's part in the screen, wired at start by the program (the
// chart lives floors above): whether its picture is keyed in now ("SP3E" on
// in a bird's-eye view) and the copy of its picture into a dump. Until they
// are set no picture is keyed in and a dump starts from the caller's buffer.
typedef BOOLEAN (*DD_LCD_KEY_IN_TEST)(void);
typedef void (*DD_LCD_DUMP_3D)(U32* pu32Buffer);
void DD_LCD_vSetThreeDChart(DD_LCD_KEY_IN_TEST pfnKeyIn, DD_LCD_DUMP_3D pfnDump);
// Fills all four buffers with black and shows buffer 0.
void DD_LCD_vCLS(void);
// Sets up EGL, the three pixmap surfaces, the OpenGL ES 2 context and the
// textured shader (called by the 3D chart); each step is done once, and the
// set-up stops at the first failure, leaving the 3D chart without a surface.
void DD_LCD_vInitGraphicsLib(void);

// Nothing to do on this board.
void DD_LCD_vSetupPins(void);
void DD_LCD_vDisplayPowerOn(void);
void DD_LCD_vDisplayPowerOff(void);
void DD_LCD_vLCDPowerOn(void);
void DD_LCD_vLCDPowerOff(void);
void DD_LCD_vEnable(void);
void DD_LCD_vDisable(void);
void DD_LCD_vDisplayOn(void);
void DD_LCD_vDisplayOff(void);
void DD_LCD_vSetVCom(float fDutyCycle);

// For every 16-bit pixel i below count: dest[i] = src[i] where dest[i] == key.
void Neon_ChromaBlit16(U16* dest, const U16* src, U32 count, U16 key);

// ---- Framebuffer wrapper (every request repeats while interrupted) ----------

int omapfb_open(omapfb_osal_surface_t* surface);
int omapfb_start(omapfb_osal_surface_t* surface);
int omapfb_getpbuff(omapfb_osal_surface_t* surface, osal_buf_t* buf);
int omapfb_putpbuff(omapfb_osal_surface_t* surface, osal_buf_t* buf);
int omapfb_set_chromakey(omapfb_osal_surface_t* surface, int chroma_val);
int omapfb_close(omapfb_osal_surface_t* surface);
int omapfb_pan(omapfb_osal_surface_t* surface, U32 xoffset, U32 yoffset);
int omapfb_fillrgb(omapfb_osal_surface_t* surface, U32 rgbValue);
int omapfb_setformat(omapfb_osal_surface_t* surface, U32 w, U32 h, osalcolorspaceenum_t pixfmt);
int omapfb_stop(omapfb_osal_surface_t* surface);
void omapfb_dump(omapfb_osal_surface_t* surface);
// Issues a device request, repeating it while interrupted; any other failure
// is logged ("errno %d %s") and reported with perror. Returns its result.
int xioctl_trace(int fd, unsigned long req, const char* reqstr, void* arg);

// ---- Pixmap memory (3D chart) ------------------------------------------------

// The memory of pixmap 0 (the 3D chart's picture), 1 (scratch of the key
// merge) or 2; null until it is taken.
U16* DD_LCD_pu16PixmapMemory(U32 u32Index);
// Takes the pixmaps' memory from the contiguous-memory allocator (the
// graphics-library set-up does this before creating its surfaces; on a PC
// without EGL it can be called alone so that the key merge runs). TRUE when
// all three are there.
BOOLEAN DD_LCD_bAllocatePixmapMemory(void);
// On a PC the 3D chart's surface is not shared memory: after drawing, the 3D
// chart copies its current surface into pixmap 0's memory with this call
// (RGB565, top row first). Does nothing off the thread that made the surface current.
void DD_LCD_vReadSurfaceToPixmap(void);
// Called by main before any thread starts (it sets the environment): on a
// PC, the software renderer draws on the calling thread.
void DD_LCD_vPrepareGraphicsLib(void);
// TRUE once the graphics-library set-up has come through (context current
// and textured shader made).
BOOLEAN DD_LCD_bGraphicsLibReady(void);
// TRUE on the thread whose set-up made the context current: the only
// thread that may draw (no lock, no library call: asked on every draw).
BOOLEAN DD_LCD_bGraphicsLibCurrent(void);

// ---- Stand-in --------------------------------------------------------------

// Frames panned to so far (tests, the window).
U32 DD_LCD_u32PanCount(void);
// TRUE while the framebuffer is open and started.
BOOLEAN DD_LCD_bStarted(void);
