// The window of the PC stand-in (SDL2) and its key bridge to the keypad.
//
// The window library is loaded at run time, and only when a display is
// there: a headless unit never loads it (nor the sound, X11 and Wayland
// libraries it brings along). Its header gives the types and constants.
#include "platform/dd_window.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "kernel/l_log.h"
#include "kernel/l_task.h"
#include "platform/dd_board.h"
#include "platform/dd_keyboard.h"
#include "platform/dd_lcd.h"

#ifdef PELVAR_HAVE_SDL2
#include <SDL.h>
#endif

namespace {

// Set by the first start and never cleared, so a start that ended headless is not tried again.
std::atomic<bool> s_bStarted{false};
// TRUE from the moment the window can be drawn until it is asked to close; the window thread
// writes it, any thread may read it.
std::atomic<bool> s_bOpen{false};
// Guards s_keyFd and keeps a key record and its sync record together when several threads send
// keys.
std::mutex s_keyLock;
int s_keyFd = -1;

// A short write counts as a failure, since the reader needs whole records.
bool bWrite(int fd, const struct input_event& ev) {
  return write(fd, &ev, sizeof ev) == (ssize_t)sizeof ev;
}

#ifdef PELVAR_HAVE_SDL2

// The longest wait between two redraws, about 30 frames a second; an event ends the wait sooner.
constexpr U32 DD_WINDOW_FRAME_MS = 33;
constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";

// The library's functions this window uses, looked up by name.
struct SDL_API {
  // decltype takes the exact pointer type from the header without calling or linking the function.
  decltype(&::SDL_SetHint) SetHint;
  decltype(&::SDL_Init) Init;
  decltype(&::SDL_Quit) Quit;
  decltype(&::SDL_GetError) GetError;
  decltype(&::SDL_GetDisplayUsableBounds) GetDisplayUsableBounds;
  decltype(&::SDL_CreateWindow) CreateWindow;
  decltype(&::SDL_DestroyWindow) DestroyWindow;
  decltype(&::SDL_CreateRenderer) CreateRenderer;
  decltype(&::SDL_DestroyRenderer) DestroyRenderer;
  decltype(&::SDL_CreateTexture) CreateTexture;
  decltype(&::SDL_RenderSetLogicalSize) RenderSetLogicalSize;
  decltype(&::SDL_WaitEventTimeout) WaitEventTimeout;
  decltype(&::SDL_PollEvent) PollEvent;
  decltype(&::SDL_UpdateTexture) UpdateTexture;
  decltype(&::SDL_RenderClear) RenderClear;
  decltype(&::SDL_RenderCopy) RenderCopy;
  decltype(&::SDL_RenderPresent) RenderPresent;
};

// Filled by bLoadSdl before any other use, and touched by the window thread alone, so it needs no
// lock.
SDL_API s_sdl;

template <typename F>
bool bLookUp(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  if (!fn) log_me("display: headless (no %s in %s)", name, SDL_LIBRARY);
  return fn != nullptr;
}

// Loads the window library and its functions; logs why not.
bool bLoadSdl(void) {
  // RTLD_NOW makes an unresolved symbol fail here, where it can still be reported, and not at a
  // later call.
  void* lib = dlopen(SDL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    log_me("display: headless (no window: %s)", why ? why : SDL_LIBRARY);
    return false;
  }
  SDL_API& a = s_sdl;
  // The chain stops at the first name not found, so one missing function gives one log line.
  if (bLookUp(lib, "SDL_SetHint", a.SetHint) && bLookUp(lib, "SDL_Init", a.Init) && bLookUp(lib, "SDL_Quit", a.Quit) &&
      bLookUp(lib, "SDL_GetError", a.GetError) &&
      bLookUp(lib, "SDL_GetDisplayUsableBounds", a.GetDisplayUsableBounds) &&
      bLookUp(lib, "SDL_CreateWindow", a.CreateWindow) && bLookUp(lib, "SDL_DestroyWindow", a.DestroyWindow) &&
      bLookUp(lib, "SDL_CreateRenderer", a.CreateRenderer) &&
      bLookUp(lib, "SDL_DestroyRenderer", a.DestroyRenderer) && bLookUp(lib, "SDL_CreateTexture", a.CreateTexture) &&
      bLookUp(lib, "SDL_RenderSetLogicalSize", a.RenderSetLogicalSize) &&
      bLookUp(lib, "SDL_WaitEventTimeout", a.WaitEventTimeout) && bLookUp(lib, "SDL_PollEvent", a.PollEvent) &&
      bLookUp(lib, "SDL_UpdateTexture", a.UpdateTexture) && bLookUp(lib, "SDL_RenderClear", a.RenderClear) &&
      bLookUp(lib, "SDL_RenderCopy", a.RenderCopy) && bLookUp(lib, "SDL_RenderPresent", a.RenderPresent))
    return true;
  // The pointers found so far die with the library; the window thread ends on false without using
  // them. After a success the library stays loaded.
  dlclose(lib);
  return false;
}

// The keypad key of a PC key, -1 for none.
int nDeviceKey(SDL_Keycode key) {
  // The result is an index into dev_key_codes, not yet the code that is sent.
  switch (key) {
    case SDLK_p: return DKEY_POWER;
    case SDLK_m: return DKEY_MENU;
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE: return DKEY_EXIT;
    case SDLK_v: return DKEY_VIEW;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
    case SDLK_PAGEUP: return DKEY_ZOOM_IN;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
    case SDLK_PAGEDOWN: return DKEY_ZOOM_OUT;
    case SDLK_SPACE: return DKEY_MARK;
    case SDLK_g: return DKEY_GOTO;
    case SDLK_i: return DKEY_INFO;
    case SDLK_UP: return DKEY_CURSOR_UP;
    case SDLK_DOWN: return DKEY_CURSOR_DOWN;
    case SDLK_LEFT: return DKEY_CURSOR_LEFT;
    case SDLK_RIGHT: return DKEY_CURSOR_RIGHT;
    case SDLK_F1: return DKEY_SOFT_KEY_1;
    case SDLK_F2: return DKEY_SOFT_KEY_2;
    case SDLK_F3: return DKEY_SOFT_KEY_3;
    default: return -1;
  }
}

// The largest of 2, 1.5 and 1 at which the window fits the desktop.
float fScale(void) {
  SDL_Rect r;
  if (s_sdl.GetDisplayUsableBounds(0, &r) != 0) return 1.0f;
  // Tried from the largest down; 40 rows beyond the scaled picture's height must also be free.
  for (float s : {2.0f, 1.5f})
    if (DD_LCD_WIDTH * s <= r.w && DD_LCD_HEIGHT * s + 40 <= r.h) return s;
  // Also the answer when the desktop is smaller than the picture.
  return 1.0f;
}

// Loads, creates, draws and handles events all on this one thread, as SDL expects of a window and
// its renderer. It returns only when no window can be made; once the loop starts it runs until the
// process ends.
void* pvWindowThread(void*) {
  if (!bLoadSdl()) return nullptr;
  // Must come before Init, which would otherwise catch SIGTERM and turn it into SDL_QUIT; the
  // SIGTERM raised below on SDL_QUIT would then come back as another SDL_QUIT and never end the
  // program.
  s_sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (s_sdl.Init(SDL_INIT_VIDEO) != 0) {
    log_me("display: headless (no window: %s)", s_sdl.GetError());
    return nullptr;
  }
  float scale = fScale();
  SDL_Window* window = s_sdl.CreateWindow("pelvar", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          (int)(DD_LCD_WIDTH * scale), (int)(DD_LCD_HEIGHT * scale),
                                          SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? s_sdl.CreateRenderer(window, -1, 0) : nullptr;
  // The software renderer is the fallback where the default choice fails.
  if (window && !renderer) renderer = s_sdl.CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = renderer ? s_sdl.CreateTexture(renderer, SDL_PIXELFORMAT_RGB565,
                                                        SDL_TEXTUREACCESS_STREAMING, DD_LCD_WIDTH, DD_LCD_HEIGHT)
                                  : nullptr;
  // A null texture stands for a failure at any of the three steps. The error is logged before the
  // clean-up calls can replace it, then what exists is released in reverse order.
  if (!texture) {
    log_me("display: headless (no window: %s)", s_sdl.GetError());
    if (renderer) s_sdl.DestroyRenderer(renderer);
    if (window) s_sdl.DestroyWindow(window);
    s_sdl.Quit();
    return nullptr;
  }
  // Drawing stays in LCD coordinates; SDL scales it to the window and keeps its proportions when
  // the user resizes it.
  s_sdl.RenderSetLogicalSize(renderer, DD_LCD_WIDTH, DD_LCD_HEIGHT);
  s_bOpen = true;
  log_me("display: window %ux%u", (unsigned)(DD_LCD_WIDTH * scale), (unsigned)(DD_LCD_HEIGHT * scale));
  for (;;) {
    SDL_Event ev;
    // After the first event the inner loop empties the queue, so a burst of events costs one
    // redraw.
    if (s_sdl.WaitEventTimeout(&ev, DD_WINDOW_FRAME_MS)) {
      do {
        if (ev.type == SDL_QUIT) {
          s_bOpen = false;
          // Closing the window asks the whole process to end by signal; this loop goes on drawing
          // meanwhile.
          kill(getpid(), SIGTERM);
        } else if ((ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) && !ev.key.repeat) {
          int k = nDeviceKey(ev.key.keysym.sym);
          // Auto-repeats were dropped above, so a held key gives one press and one release. A key
          // that cannot be delivered is lost.
          if (k >= 0) DD_WINDOW_bSendKey(dev_key_codes[k], ev.type == SDL_KEYDOWN);
        }
      } while (s_sdl.PollEvent(&ev));
    }
    // Asked for again at each frame, so a changed buffer is followed; while it is null the window
    // is just cleared.
    const U32* pShown = DD_LCD_pu32GetFrameBufferPointer();
    // The pitch is in bytes: RGB565 takes two per pixel, whatever the pointer's type.
    if (pShown) s_sdl.UpdateTexture(texture, nullptr, pShown, DD_LCD_WIDTH * 2);
    s_sdl.RenderClear(renderer);
    if (pShown) s_sdl.RenderCopy(renderer, texture, nullptr, nullptr);
    s_sdl.RenderPresent(renderer);
  }
}

#endif  // PELVAR_HAVE_SDL2

}  // namespace

void DD_WINDOW_vStart(void) {
  // The exchange lets exactly one of several simultaneous callers through.
  if (s_bStarted.exchange(true)) return;
  const char* headless = getenv("PELVAR_HEADLESS");
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  if (headless && strcmp(headless, "1") == 0) {
    log_me("display: headless (PELVAR_HEADLESS=1)");
    return;
  }
  // A variable that is set but empty counts as absent.
  if ((!x11 || !*x11) && (!wayland || !*wayland)) {
    log_me("display: headless (no DISPLAY or WAYLAND_DISPLAY)");
    return;
  }
#ifdef PELVAR_HAVE_SDL2
  // The call does not wait for the window: DD_WINDOW_bOpen turns TRUE later, or stays FALSE if the
  // thread gives up.
  L_UTILS_threadCreateSimpleThread("window", pvWindowThread, nullptr);
#else
  log_me("display: headless (built without SDL2)");
#endif
}

BOOLEAN DD_WINDOW_bOpen(void) { return s_bOpen.load() ? TRUE : FALSE; }

// Opens the keypad path at the first key and keeps it open for later ones; FALSE means the key was
// not fully delivered, and it is not sent again.
BOOLEAN DD_WINDOW_bSendKey(U16 u16Code, BOOLEAN bPressed) {
  std::lock_guard<std::mutex> hold(s_keyLock);
  if (s_keyFd < 0) {
    std::string path = DD_BOARD_sPath("/dev/input/event6");
    // Non-blocking: a FIFO that nobody reads refuses the open instead of waiting.
    if (!path.empty()) s_keyFd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (s_keyFd < 0) return FALSE;
  }
  struct input_event ev;
  memset(&ev, 0, sizeof ev);
  gettimeofday(&ev.time, nullptr);
  ev.type = EV_KEY;
  ev.code = u16Code;
  ev.value = bPressed ? 1 : 0;
  // Copied from the key record so that both carry the same time; the sync record closes the event
  // for the reader.
  struct input_event syn = ev;
  syn.type = EV_SYN;
  syn.code = SYN_REPORT;
  syn.value = 0;
  if (bWrite(s_keyFd, ev) && bWrite(s_keyFd, syn)) return TRUE;
  // The reader went away: open afresh next time.
  close(s_keyFd);
  // Any failed write ends here, a full FIFO included; the next key then opens the path again.
  s_keyFd = -1;
  return FALSE;
}
