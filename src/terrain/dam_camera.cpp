// The camera and its frustum. All arithmetic is integer on the stored
// fixed-point fields; floats appear only in the setters.
#include "terrain/dam_camera.h"

#include <math.h>
#include <stdlib.h>

#include <cmath>

#include "terrain/dam_tile.h"

DamCamera gDamCamera;
S32 cosTable[DAM_ANGLES];
S32 sinTable[DAM_ANGLES];

namespace {

bool s_bTables = false;

S32 nRound(double v) { return (S32)std::lround(v); }

}  // namespace

// A full turn is 512 steps and 1.0 is 64, so step 64 (45 degrees) gives 45 in both tables.
void InitCosSinTables(void) {
  if (s_bTables) return;
  for (S32 k = 0; k < DAM_ANGLES; ++k) {
    cosTable[k] = nRound(64.0 * cos(k * 2.0 * M_PI / DAM_ANGLES));
    sinTable[k] = nRound(64.0 * sin(k * 2.0 * M_PI / DAM_ANGLES));
  }
  s_bTables = true;
}

void DamCamera_DamCamera(DamCamera* c) {
  InitCosSinTables();
  *c = {};
  c->z = 2000;
  c->dx = 0, c->dy = 64, c->dz = 0;
  // Half-angles in table steps: 43 is about 30.2 degrees and 21 about 14.8.
  c->hAngle = 43;
  c->vAngle = 21;
  c->exaggeration = 64;
  c->screenError = 24;
  c->focal = 4800;
  c->light[0] = 0.57735f, c->light[1] = -0.57735f, c->light[2] = 0.57735f;
  c->ambient = 0.25f;
  c->w3dScale = 256;
}

// Builds a side vector s and an up vector u = s x d, each of length 64, and turns them by the
// half-angles into the left, right, top and bottom planes. The planes use the angles stored at the
// time, so the field of view has to be set before the direction.
void DamCamera_SetViewDirection(DamCamera* c, float x, float y, float z) {
  InitCosSinTables();
  double fx = x, fy = y, fz = z;
  const double len = std::sqrt(fx * fx + fy * fy + fz * fz);
  if (len != 0.0 && len != 1.0) fx /= len, fy /= len, fz /= len;
  c->dx = nRound(64 * fx), c->dy = nRound(64 * fy), c->dz = nRound(64 * fz);
  S32 sx, sy;
  // Looking straight up or down leaves no horizontal part to derive the side vector from, so a
  // fixed one is used.
  if (fx == 0.0 && fy == 0.0) {
    sx = -64, sy = 0;
  } else {
    double a = fy, b = fx;
    const double l2 = std::sqrt(a * a + b * b);
    if (l2 != 1.0) a /= l2, b /= l2;
    sx = nRound(64 * a), sy = nRound(-64 * b);
  }
  const S32 Ch = cosTable[c->hAngle & 511], Sh = sinTable[c->hAngle & 511];
  const S32 Cv = cosTable[c->vAngle & 511], Sv = sinTable[c->vAngle & 511];
  const S32 dx = c->dx, dy = c->dy, dz = c->dz;
  const S32 ux = (dz * sy) >> 6, uy = (-(dz * sx)) >> 6, uz = (dy * sx - dx * sy) >> 6;
  // Two factors of 64 shifted right by 8 leave normals of length 16, since 64 x 64 / 256 = 16.
  c->planes[0] = {(-Sh * dx - Ch * sx) >> 8, (-Sh * dy - Ch * sy) >> 8, (-Sh * dz) >> 8};
  c->planes[1] = {(Ch * sx - Sh * dx) >> 8, (Ch * sy - Sh * dy) >> 8, (-Sh * dz) >> 8};
  c->planes[2] = {(Cv * ux - Sv * dx) >> 8, (Cv * uy - Sv * dy) >> 8, (Cv * uz - Sv * dz) >> 8};
  c->planes[3] = {(-Sv * dx - Cv * ux) >> 8, (-Sv * dy - Cv * uy) >> 8, (-Sv * dz - Cv * uz) >> 8};
}

void DamCamera_SetLightDir(DamCamera* c, float x, float y, float z) {
  const float len = std::sqrt(x * x + y * y + z * z);
  if (len != 0.0f && len != 1.0f) x /= len, y /= len, z /= len;
  c->light[0] = x, c->light[1] = y, c->light[2] = z;
}

void DamCamera_SetFieldOfView(DamCamera* c, float h, float v, S32 width) {
  if (!(h > 0 && h < 170 && v > 0 && v < 170)) return;
  // 0.7111111 is 512 / 720, which halves the angle and converts degrees to steps: 60 degrees give
  // 42.67, rounded to 43.
  c->hAngle = nRound(h * 0.7111111) % DAM_ANGLES;
  c->vAngle = nRound(v * 0.7111111) % DAM_ANGLES;
  c->focal = DamTile_nFix((float)width / tanf(h * (float)M_PI / 360.0f));
}

bool DamCamera_BoxIsInViewFrustum(const DamCamera* c, const DF_Point3d* p, damFixed w, damFixed hh, damFixed t,
                                  damFixed m) {
  if (w == 0 || hh == 0) return false;
  // The box is tested as a sphere. 91 is about 64 x 1.414, so R >> 6 is the radius and T is the
  // radius times the normals' length of 16. For w = 800 and t = 0, R is 72800, T 18200 and the
  // radius 1137.
  const S64 R = ((S64)w + 128 * ((S64)t * t / w)) * 91, T = R >> 2;
  const S64 dx = (S64)p->x - c->x, dy = (S64)p->y - c->y, dz = (S64)p->z - c->z;
  for (const DamPlane& q : c->planes)
    if (q.a * dx + q.b * dy + q.c * dz > T) return false;
  // The distance is the sum of the three axis distances, not the straight line, less the radius.
  if (m > 0) return llabs(dx) + llabs(dy) + llabs(dz) - (R >> 6) <= m;
  return true;
}
