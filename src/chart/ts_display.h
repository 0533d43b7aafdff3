// The 3D chart's fixed-point rendering context: matrix stacks, view-volume
// tests, projection and ground solving in fixed point; the OpenGL ES tile
// cache and tile textures; and (ts_raster.cpp) a software rasteriser into
// its 16-bit render surface. Coordinates of the tests and projections carry
// 8 fraction bits and form the row vector (east, -altitude, north, 1).
#pragma once

#include <GLES2/gl2.h>

#include "chart/ts_matrix.h"
#include "kernel/l_types.h"

typedef struct {
  S32 x, y, w, iw, u, v, color;
} tsVertex;

typedef struct {
  S32 x, y, z, w, u, v, color, clip;
} tsTVertex;

// One row of the scan table: ends in 16.16 pixels, the row's 1/w and both
// ends' u/w and v/w.
typedef struct _tsScan {
  S32 points;
  S32 x1, x2;
  double z1;
  double u1, v1, u2, v2;
} tsScanInfo;

// Outcode bits of the view-volume test.
constexpr U32 TS_CLIP_TOP = 1, TS_CLIP_BOTTOM = 2, TS_CLIP_LEFT = 4, TS_CLIP_RIGHT = 8, TS_CLIP_NEAR = 16,
              TS_CLIP_FAR = 32, TS_CLIP_W0 = 64;

// Matrix stack errors.
constexpr S32 TS_ERROR_MV_OVERFLOW = (S32)0x80000001, TS_ERROR_PROJ_OVERFLOW = (S32)0x80000002,
              TS_ERROR_MV_UNDERFLOW = (S32)0x80000003, TS_ERROR_PROJ_UNDERFLOW = (S32)0x80000004;

constexpr S32 TS_STACK_LEVELS = 15;
// The scan table covers the tallest context (the screen); a taller size
// is refused by Init and Resize.
constexpr S32 TS_MAX_HEIGHT = 600;
constexpr S32 TS_MAX_WIDTH = 800;
constexpr S32 TS_CLIP_VERTS = 72;
// The chroma key the display shows the OpenGL picture through.
constexpr U16 TS_COLOR_KEY = 0x8401;
constexpr S32 TS_TILE_SIZE = 512;
constexpr S32 TS_TILE_CACHE_ENTRIES = 64;

typedef struct _tsDisplay {
  S32 Width, Height;
  S32 DispSize;
  S32 RenderPitch;
  U32 ClientState, GeneralState;
  S32 Error;
  S32 RenderMode;
  U32 CurColor, ClearColor;
  const void* VertexArray;
  S32 VertexSize, VertexStride, VertexType;
  const void* ColorArray;
  S32 ColorSize, ColorStride, ColorType;
  const void* TexCoordArray;
  S32 TexCoordSize, TexCoordStride, TexCoordType;
  tsTVertex* TVerts;
  S32 TVertCount;
  tsVertex* SVerts;
  S32 SVertCount;
  // TRUE for arrays vertex processing allocated itself (and may free).
  BOOLEAN bOwnTVerts, bOwnSVerts;
  tsTVertex ClipTVerts[TS_CLIP_VERTS];
  tsVertex ClipVerts[TS_CLIP_VERTS];
  S32 ClipIndices[TS_CLIP_VERTS];
  S32 MatrixMode;
  S32 MVStackPtr, ProjStackPtr;
  BOOLEAN UpdateOpenGlMatrix;
  tsMatrix OpenGlMatrix;
  S32 vertOffsetX, vertOffsetY;
  tsMatrix Combine;
  tsMatrix ModelView[16];
  tsMatrix Projection[16];
  S32 CameraX, CameraY, CameraZ;
  U32* BackBuffer;
  U32* FrontBuffer;
  U32* RenderSurface;
  S32 ViewScaleX, ViewScaleY;
  S32 ViewTransX, ViewTransY;
  U16* Texture[128];
  const U16* CurTexturePtr;
  S32 WireFrame, NoClipping;
  tsScanInfo Scans[TS_MAX_HEIGHT];
  S32 MinScan, MaxScan;
} tsDisplay;

typedef struct tile_cache {
  S32 tile;
  S32 active;
  TICKS tix;
  S32 vcount;
  S32 vertOffsetX, vertOffsetY;
  GLuint vbos[2];
  GLuint TexBuffTag;
  // The mesh's distinct vertices drawn by index (icount indices in ibo);
  // 0 when drawn as the plain triangle list of vcount vertices.
  GLuint ibo;
  S32 icount;
} tsTileCache;

extern tsTileCache g_TileCache[TS_TILE_CACHE_ENTRIES];

// Set-up and scene. Init sets up the fixed-point side; the display's
// graphics library starts with StartGl, on the thread that draws, before
// its first frame (a unit that never shows a 3D view never loads it). The
// fixed-point side works whether or not that succeeds.
void tsDisplay_Init(tsDisplay* m, S32 width, S32 height, void* front, void* back, void* param);
void tsDisplay_vStartGl(tsDisplay* m);
void tsDisplay_Resize(tsDisplay* m, S32 width, S32 height);
void tsDisplay_SetClearColor(tsDisplay* m, U32 color);
void tsDisplay_SetColor(tsDisplay* m, U32 color);
void tsDisplay_ClearColorx(tsDisplay* m, U32 color, U32 alpha);
void tsDisplay_Rotatex(tsDisplay* m, S32 amount, S32 x, S32 y, S32 z);
// TRUE when the OpenGL matrix equals the previous frame's.
BOOLEAN tsDisplay_BeginScene(tsDisplay* m);
void tsDisplay_ClearScene(tsDisplay* m);
void tsDisplay_EndScene(tsDisplay* display);
void tsDisplay_SwapBuffers(tsDisplay* m);
void tsDisplay_DrawColorKey(tsDisplay* m);
// Makes m the caller's own copy of src: its vertex arrays are m's own.
void tsDisplay_vCopy(tsDisplay* m, const tsDisplay* src);
// Frees the vertex arrays vertex processing allocated.
void tsDisplay_vRelease(tsDisplay* m);

// Arrays and state of the software path.
void tsDisplay_VertexPointer(tsDisplay* m, S32 size, S32 type, S32 stride, const void* ptr);
void tsDisplay_ColorPointer(tsDisplay* m, S32 size, S32 type, S32 stride, const void* ptr);
void tsDisplay_TexCoordPointer(tsDisplay* m, S32 size, S32 type, S32 stride, const void* ptr);
void tsDisplay_SetVertexBuffers(tsDisplay* m, tsTVertex* trans, tsVertex* screen, S32 count);
void tsDisplay_Enable(tsDisplay* m, U32 state);
void tsDisplay_Disable(tsDisplay* m, U32 state);

// Matrices.
void tsDisplay_MatrixMode(tsDisplay* m, S32 mode);
void tsDisplay_LoadIdentity(tsDisplay* m);
void tsDisplay_LoadMatrixx(tsDisplay* m, const tsMatrix* matrix);
void tsDisplay_Translatex(tsDisplay* m, S32 x, S32 y, S32 z);
void tsDisplay_Perspective(tsDisplay* m, float fov, float aspect, float znear, float zfar);
void tsDisplay_PushMatrix(tsDisplay* m);
void tsDisplay_PopMatrix(tsDisplay* m);
void tsDisplay_CombineMatrices(tsDisplay* m);

// Geometry through Combine.
// The outcode of a point (bits TS_CLIP_*; TS_CLIP_W0 when w is 0).
U32 tsDisplay_u32Outcode(const tsDisplay* m, S32 x, S32 y, S32 z);
S32 tsDisplay_ClipCheck(const tsDisplay* m, S32 x, S32 y, S32 z, U32 clipCheck);
// 1 with the pixel written, 0 (nothing written) when w is 0.
S32 tsDisplay_ProjectPoint(const tsDisplay* m, S32 x, S32 y, S32 z, S32* sx, S32* sy);
// The northing (x given) or easting (z given) seen at a screen row or
// column; 0 with *z or *x unchanged when the row or column runs parallel
// to the ground and has no solution, else 1.
S32 tsDisplay_CalcZ(const tsDisplay* m, S32 screenY, S32 x, S32 y, S32* z);
S32 tsDisplay_CalcX(const tsDisplay* m, S32 screenX, S32* x, S32 y, S32 z);

// Tiles and textures (OpenGL calls only from the thread that started it).
tsTileCache* tsDisplay_CheckCache(S32 tile);
void tsDisplay_KickTiles(tsDisplay* m, const S32* kickList, S32 kickCount);
void tsDisplay_DrawTile(tsDisplay* m, S32 tile, void* vertices, S32 vCount, const void* texture, const void* tcoptr,
                        S32 reload);
// Empties the cache (entries inactive, names deleted) without releasing tiles.
void tsDisplay_vResetTileCache(void);
void tsDisplay_FuseShadeHeight(U16* dst, const U8* shadeMap, const U8* heightMap, const U16* colorMap);
// A terrain colour map by its channels: entry [h * 256 + s] is the RGB565
// of ((255 + s * red[h]) >> 11, (255 + s * green[h]) >> 10,
// (255 + s * blue[h]) >> 11), each channel's colour of a height darkened
// by the shade.
typedef struct {
  U8 red[256], green[256], blue[256];
} tsColorChannels;
void tsDisplay_BuildColorMap(U16* colorMap, const tsColorChannels* pChannels);
// The fuse of tsDisplay_FuseShadeHeight over colorMap, the map built from
// these channels: where the processor permutes bytes in vector registers,
// the colours are computed from the channels rather than looked up pixel
// by pixel in the 128 KB map.
void tsDisplay_FuseShadeHeightChannels(U16* dst, const U8* shadeMap, const U8* heightMap, const U16* colorMap,
                                       const tsColorChannels* pChannels);
void tsDisplay_FusePhotoShadeHeight(U16* dst, const U16* photoMap, const U8* shadeMap, const U8* heightMap,
                                    const U16* colorMap, S32 enlarge);

// The software rasteriser (ts_raster.cpp).
S32 tsDisplay_ProcessVertices(tsDisplay* m, S32 startVertex, S32 endVertex);
S32 tsDisplay_DrawTextureQuad(tsDisplay* m, S32 count, const S32* indices);
S32 tsDisplay_DrawLineStrip(tsDisplay* m, S32 count, const S32* indices);
void tsDisplay_CalcScans(tsDisplay* m, const tsVertex* vtx0, const tsVertex* vtx1);
S32 tsDisplay_DrawScans(tsDisplay* m);
void tsDisplay_DrawLine(tsDisplay* m, const tsVertex* v0, const tsVertex* v1, U32 color);
