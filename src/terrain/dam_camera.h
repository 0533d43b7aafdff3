// The terrain library's camera: eye position, view direction, field of
// view, allowed screen error, focal length, vertical exaggeration, light
// direction and W3D scale in integer fixed point, and the four side planes
// of the view frustum built from the direction and the field of view. The
// angle tables give 64 x cosine and sine of 512 steps a turn.
#pragma once

#include "kernel/l_types.h"
#include "terrain/dam_lib.h"

constexpr S32 DAM_ANGLES = 512;

typedef struct {
  S32 a, b, c;  // outward normal, unit length 16
} DamPlane;

typedef struct {
  damFixed x, y, z;     // eye position (dataset coordinates)
  damFixed rx, ry, rz;  // the eye relative to the tile being refined
  S32 dx, dy, dz;       // view direction x 64
  S32 hAngle, vAngle;   // half-angles, indices into the angle tables
  DamPlane planes[4];
  damFixed exaggeration;
  damFixed screenError;
  damFixed focal;
  float light[3];
  float ambient;
  S32 w3dScale;  // 8 fraction bits
} DamCamera;

extern DamCamera gDamCamera;
extern S32 cosTable[DAM_ANGLES];
extern S32 sinTable[DAM_ANGLES];

// Builds the angle tables on the first call.
void InitCosSinTables(void);
void DamCamera_DamCamera(DamCamera* pCamera);
void DamCamera_SetViewDirection(DamCamera* pCamera, float x, float y, float z);
void DamCamera_SetLightDir(DamCamera* pCamera, float x, float y, float z);
// The half-angles and focal length of a field of view (degrees, both
// between 0 and 170 exclusive, else nothing changes) on a screen of the
// width.
void DamCamera_SetFieldOfView(DamCamera* pCamera, float fHorizontal, float fVertical, S32 nScreenWidth);
// A box (centre, half width, half height, height extent) against the four
// planes and, when m > 0, the distance m.
bool DamCamera_BoxIsInViewFrustum(const DamCamera* pCamera, const DF_Point3d* pCentre, damFixed w, damFixed hh,
                                  damFixed t, damFixed m);
