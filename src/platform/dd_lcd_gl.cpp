// EGL and the OpenGL ES 2 textured shader of the 3D chart.
#include "platform/dd_lcd_gl.h"

#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <vector>

#include <EGL/eglext.h>

#include "kernel/l_log.h"
#include "platform/dd_lcd.h"

EGLDisplay gEglDisplay = EGL_NO_DISPLAY;
EGLConfig gEglConfNum = nullptr;
EGLint gEglConfigs = 0;
EGLSurface gEglSurface = EGL_NO_SURFACE;
EGLContext gEglContext = EGL_NO_CONTEXT;
native_pixmap_context_t g_pixmaps[DD_LCD_NUM_PIXMAPS];
shader_t g_texturedShader;
CMEM_AllocParams g_cmemParams = {0, 0x80000, 4096};

namespace {

std::mutex s_glLock;
bool s_bDisplay = false;
bool s_bConfig = false;
bool s_bSurfaces = false;
bool s_bContext = false;
bool s_bReady = false;
bool s_bReported = false;
// Set on the thread that made the context current (the 3D chart's), so
// that it can ask every draw call without a lock or a library call.
thread_local bool t_bCurrent = false;

const char* const s_fragmentShader =
    "uniform sampler2D sTexture;\n"
    "varying mediump vec2 TexCoord;\n"
    "void main(void)\n"
    "{\n"
    "  gl_FragColor = texture2D(sTexture, TexCoord);\n"
    "}\n";

const char* const s_vertexShader =
    "attribute highp vec4 inVertex;\n"
    "attribute mediump vec2 inTexCoord;\n"
    "uniform mediump mat4 MVPMatrix;\n"
    "varying mediump vec2 TexCoord;\n"
    "void main(void)\n"
    "{\n"
    "  gl_Position = MVPMatrix * inVertex;\n"
    "  TexCoord = inTexCoord;\n"
    "}\n";

// The contiguous-memory allocator's part on a PC: page-aligned memory whose
// "physical" address is its own.
void* pvCmemAlloc(size_t bytes, const CMEM_AllocParams& params) {
  size_t align = params.alignment ? params.alignment : 4096;
  size_t rounded = (bytes + align - 1) / align * align;
  void* p = aligned_alloc(align, rounded);
  if (p) memset(p, 0, rounded);
  return p;
}

// Takes the memory of one pixmap of width x height RGB565 pixels.
bool bPixmapMemory(native_pixmap_t& pm, int width, int height) {
  if (pm.lAddress != 0) return true;
  pm.ePixelFormat = 0;
  pm.eRotation = 0;
  pm.lWidth = width;
  pm.lHeight = height;
  pm.lStride = 2L * width;
  pm.lSizeInBytes = (long)height * pm.lStride;
  void* p = pvCmemAlloc((size_t)pm.lSizeInBytes, g_cmemParams);
  if (p == nullptr) return false;
  pm.lAddress = reinterpret_cast<long>(p);
  pm.pvAddress = pm.lAddress;
  return true;
}

void vReport(const char* pcStep) {
  if (s_bReported) return;
  s_bReported = true;
  log_me("3D graphics unavailable: %s failed (EGL error 0x%x)", pcStep, (unsigned)eglGetError());
}

// The display: Mesa's surfaceless platform where it is offered (off-screen,
// needs no window system), else the default display.
EGLDisplay displayOpen(void) {
  const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (ext && strstr(ext, "EGL_MESA_platform_surfaceless")) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
      EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (d != EGL_NO_DISPLAY) return d;
    }
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

GLuint uCompile(GLenum kind, const char* pcSource) {
  GLuint s = glCreateShader(kind);
  if (s == 0) return 0;
  glShaderSource(s, 1, &pcSource, nullptr);
  glCompileShader(s);
  GLint ok = GL_FALSE;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char text[1024] = "";
    glGetShaderInfoLog(s, sizeof text, nullptr, text);
    log_me("%s shader error \"%s\"", "compile", text);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

U16* DD_LCD_pu16PixmapMemory(U32 u32Index) {
  if (u32Index >= (U32)DD_LCD_NUM_PIXMAPS) return nullptr;
  std::lock_guard<std::mutex> hold(s_glLock);
  return reinterpret_cast<U16*>(g_pixmaps[u32Index].pixmap.lAddress);
}

BOOLEAN DD_LCD_bAllocatePixmapMemory(void) {
  std::lock_guard<std::mutex> hold(s_glLock);
  for (native_pixmap_context_t& c : g_pixmaps)
    if (!bPixmapMemory(c.pixmap, DD_LCD_WIDTH, DD_LCD_HEIGHT)) return FALSE;
  return TRUE;
}

BOOLEAN create_pixmap_surfaces(EGLDisplay display, EGLConfig config, native_pixmap_context_t* pixmaps,
                               int num_pixmaps, int width, int height) {
  BOOLEAN bAll = TRUE;
  for (int i = 0; i < num_pixmaps; i++) {
    native_pixmap_context_t& c = pixmaps[i];
    if (!bPixmapMemory(c.pixmap, width, height)) {
      bAll = FALSE;
      continue;
    }
    if (c.eglSurface != EGL_NO_SURFACE && c.eglSurface != nullptr) continue;
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    c.eglSurface = eglCreatePbufferSurface(display, config, attributes);
    if (eglGetError() != EGL_SUCCESS || c.eglSurface == EGL_NO_SURFACE) bAll = FALSE;
  }
  return bAll;
}

void destroy_pixmap_surfaces(EGLDisplay display, native_pixmap_context_t* pixmaps, int num_pixmaps) {
  for (int i = 0; i < num_pixmaps; i++) {
    native_pixmap_context_t& c = pixmaps[i];
    if (c.eglSurface != EGL_NO_SURFACE && c.eglSurface != nullptr) eglDestroySurface(display, c.eglSurface);
    c.eglSurface = EGL_NO_SURFACE;
    free(reinterpret_cast<void*>(c.pixmap.lAddress));
    c.pixmap.lAddress = c.pixmap.pvAddress = 0;
  }
}

BOOLEAN createTexturedShader(void) {
  shader_t& s = g_texturedShader;
  s.fragShader = uCompile(GL_FRAGMENT_SHADER, s_fragmentShader);
  if (s.fragShader == 0) return FALSE;
  s.vertexShader = uCompile(GL_VERTEX_SHADER, s_vertexShader);
  if (s.vertexShader == 0) {
    destroyShader(&s);
    return FALSE;
  }
  s.program = glCreateProgram();
  glAttachShader(s.program, s.fragShader);
  glAttachShader(s.program, s.vertexShader);
  // Bound before linking, so that the locations hold.
  glBindAttribLocation(s.program, 0, "inVertex");
  glBindAttribLocation(s.program, 1, "inTexCoord");
  glLinkProgram(s.program);
  GLint ok = GL_FALSE;
  glGetProgramiv(s.program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char text[1024] = "";
    glGetProgramInfoLog(s.program, sizeof text, nullptr, text);
    log_me("%s program error \"%s\"", "link", text);
    destroyShader(&s);
    return FALSE;
  }
  glUseProgram(s.program);
  return TRUE;
}

void destroyShader(shader_t* pShader) {
  if (pShader == nullptr) return;
  if (pShader->program) glDeleteProgram(pShader->program);
  if (pShader->vertexShader) glDeleteShader(pShader->vertexShader);
  if (pShader->fragShader) glDeleteShader(pShader->fragShader);
  pShader->program = pShader->vertexShader = pShader->fragShader = 0;
}

BOOLEAN testEGLError(const char* pszLocation) {
  (void)pszLocation;
  return eglGetError() == EGL_SUCCESS ? TRUE : FALSE;
}

void DD_LCD_vPrepareGraphicsLib(void) {
  // Mesa's software renderer would start a rasteriser thread per processor
  // and hand each frame's 64-pixel squares around them. The 3D chart's
  // frames are small (800 x 600, a few thousand triangles): handing them
  // round costs more than drawing them, and on a busy machine the threads
  // wait behind the sonar. Frames are drawn on the 3D chart's own thread,
  // as on the board, unless the environment asks otherwise.
  setenv("LP_NUM_THREADS", "0", 0);
}

void DD_LCD_vInitGraphicsLib(void) {
  std::lock_guard<std::mutex> hold(s_glLock);
  if (!s_bDisplay) {
    gEglDisplay = displayOpen();
    EGLint major = 0, minor = 0;
    if (gEglDisplay == EGL_NO_DISPLAY || !eglInitialize(gEglDisplay, &major, &minor)) return vReport("eglInitialize");
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return vReport("eglBindAPI");
    s_bDisplay = true;
  }
  if (!s_bConfig) {
    // Off-screen surfaces on a PC; the board asks for pixmap and window surfaces.
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                 EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5, EGL_NONE};
    // EGL lists deeper colour first; the board's screen is RGB565, and a
    // surface of exactly that is drawn and read back without conversion.
    EGLConfig aConfigs[64];
    EGLint nConfigs = 0;
    if (!eglChooseConfig(gEglDisplay, attributes, aConfigs, 64, &nConfigs) || nConfigs < 1)
      return vReport("eglChooseConfig");
    gEglConfNum = aConfigs[0];
    for (EGLint i = 0; i < nConfigs; i++) {
      EGLint r = 0, g = 0, b = 0, a = 0;
      eglGetConfigAttrib(gEglDisplay, aConfigs[i], EGL_RED_SIZE, &r);
      eglGetConfigAttrib(gEglDisplay, aConfigs[i], EGL_GREEN_SIZE, &g);
      eglGetConfigAttrib(gEglDisplay, aConfigs[i], EGL_BLUE_SIZE, &b);
      eglGetConfigAttrib(gEglDisplay, aConfigs[i], EGL_ALPHA_SIZE, &a);
      if (r == 5 && g == 6 && b == 5 && a == 0) {
        gEglConfNum = aConfigs[i];
        break;
      }
    }
    gEglConfigs = 1;
    s_bConfig = true;
  }
  if (!s_bSurfaces) {
    if (!create_pixmap_surfaces(gEglDisplay, gEglConfNum, g_pixmaps, DD_LCD_NUM_PIXMAPS, DD_LCD_WIDTH,
                                DD_LCD_HEIGHT))
      return vReport("create_pixmap_surfaces");
    gEglSurface = g_pixmaps[0].eglSurface;
    s_bSurfaces = true;
  }
  if (!s_bContext) {
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    gEglContext = eglCreateContext(gEglDisplay, gEglConfNum, EGL_NO_CONTEXT, attributes);
    if (gEglContext == EGL_NO_CONTEXT) return vReport("eglCreateContext");
    s_bContext = true;
  }
  if (!s_bReady) {
    if (!eglMakeCurrent(gEglDisplay, gEglSurface, gEglSurface, gEglContext)) return vReport("eglMakeCurrent");
    if (!createTexturedShader()) return;
    s_bReady = true;
    t_bCurrent = true;
  }
}

BOOLEAN DD_LCD_bGraphicsLibReady(void) {
  std::lock_guard<std::mutex> hold(s_glLock);
  return s_bReady ? TRUE : FALSE;
}

BOOLEAN DD_LCD_bGraphicsLibCurrent(void) {
  // The context is made current once and never released, and s_bReady
  // follows on the same thread, so the thread's own flag answers.
  return t_bCurrent ? TRUE : FALSE;
}

void DD_LCD_vReadSurfaceToPixmap(void) {
  U16* pDest = DD_LCD_pu16PixmapMemory(0);
  if (pDest == nullptr || !t_bCurrent) return;
  // Read by the 3D chart's thread alone, every frame: the buffer is kept.
  static std::vector<U8> s_read;
  s_read.resize((size_t)DD_LCD_SCREEN_PIXELS * 4);
  // The surface is RGB565: read as such where the implementation offers
  // it, the rows only turned over (GL rows run from the bottom up, the
  // pixmap's from the top down).
  GLint format = 0, type = 0;
  glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
  glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
  if (format == GL_RGB && type == GL_UNSIGNED_SHORT_5_6_5) {
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glReadPixels(0, 0, DD_LCD_WIDTH, DD_LCD_HEIGHT, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, s_read.data());
    if (glGetError() != GL_NO_ERROR) return;
    const U16* pRead = reinterpret_cast<const U16*>(s_read.data());
    for (U32 y = 0; y < DD_LCD_HEIGHT; y++)
      memcpy(pDest + (size_t)y * DD_LCD_WIDTH, pRead + (size_t)(DD_LCD_HEIGHT - 1 - y) * DD_LCD_WIDTH,
             DD_LCD_WIDTH * sizeof(U16));
    return;
  }
  glReadPixels(0, 0, DD_LCD_WIDTH, DD_LCD_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, s_read.data());
  if (glGetError() != GL_NO_ERROR) return;
  // Each pixel as one little-endian word R | G << 8 | B << 16 (a form the
  // compiler turns into vector code).
  for (U32 y = 0; y < DD_LCD_HEIGHT; y++) {
    const U8* src = s_read.data() + (size_t)(DD_LCD_HEIGHT - 1 - y) * DD_LCD_WIDTH * 4;
    U16* __restrict dst = pDest + (size_t)y * DD_LCD_WIDTH;
    for (U32 x = 0; x < DD_LCD_WIDTH; x++) {
      U32 p;
      memcpy(&p, src + 4 * x, 4);
      dst[x] = (U16)(((p & 0xF8u) << 8) | ((p >> 5) & 0x7E0u) | ((p >> 19) & 0x1Fu));
    }
  }
}
