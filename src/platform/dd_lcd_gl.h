// The EGL / OpenGL ES 2 side of the LCD driver: the state the 3D chart
// renders with. On the board the three pixmap surfaces live in physically
// contiguous memory shared with the display; on a PC they are off-screen
// pbuffers of Mesa and pixmap memory is plain page-aligned memory (the 3D
// chart copies its picture into pixmap 0 with DD_LCD_vReadSurfaceToPixmap).
#pragma once

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "kernel/l_types.h"

typedef struct {
  long ePixelFormat;
  long eRotation;
  long lWidth;
  long lHeight;
  long lStride;        // bytes of a row
  long lSizeInBytes;
  long pvAddress;      // the physical address of the memory
  long lAddress;       // the process's address of the memory
} native_pixmap_t;

typedef struct {
  EGLSurface eglSurface;
  native_pixmap_t pixmap;
} native_pixmap_context_t;

typedef struct shader {
  GLuint program;
  GLuint fragShader;
  GLuint vertexShader;
} shader_t;

// Parameters of the contiguous-memory allocator.
typedef struct {
  int type;
  int flags;
  size_t alignment;
} CMEM_AllocParams;

constexpr int DD_LCD_NUM_PIXMAPS = 3;

extern EGLDisplay gEglDisplay;
extern EGLConfig gEglConfNum;   // the chosen config
extern EGLint gEglConfigs;      // number of configs found
extern EGLSurface gEglSurface;  // pixmap 0's surface: the 3D chart draws here
extern EGLContext gEglContext;
extern native_pixmap_context_t g_pixmaps[DD_LCD_NUM_PIXMAPS];
extern shader_t g_texturedShader;
extern CMEM_AllocParams g_cmemParams;

// Takes each pixmap's memory (pixel format 0, rotation 0, stride 2 x width,
// height x stride bytes) and makes an EGL surface of it; TRUE when every
// surface was made.
BOOLEAN create_pixmap_surfaces(EGLDisplay display, EGLConfig config, native_pixmap_context_t* pixmaps,
                               int num_pixmaps, int width, int height);
// Destroys each surface and frees each pixmap's memory.
void destroy_pixmap_surfaces(EGLDisplay display, native_pixmap_context_t* pixmaps, int num_pixmaps);
// Compiles and links the textured shader into g_texturedShader and makes it
// current; FALSE (logged) when a shader does not compile or link.
BOOLEAN createTexturedShader(void);
// Deletes program and shaders where present and zeroes the handles.
void destroyShader(shader_t* pShader);
// TRUE when the last EGL error is EGL_SUCCESS.
BOOLEAN testEGLError(const char* pszLocation);
