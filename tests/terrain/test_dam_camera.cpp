// The terrain camera: the angle tables, the view direction and its side
// vector, the half-angles of a field of view, the four planes and the box
// test, and the interface's fixed-point setters.
#include <gtest/gtest.h>

#include "terrain/dam_camera.h"
#include "terrain/dam_lib.h"

TEST(DamCamera, DirectionSideAndHalfAngles) {
  DamCamera c;
  DamCamera_DamCamera(&c);
  EXPECT_EQ(c.hAngle, 43);
  EXPECT_EQ(cosTable[43], 55);
  EXPECT_EQ(sinTable[43], 32);
  EXPECT_EQ(cosTable[128], 0);
  EXPECT_EQ(sinTable[384], -64);
  // Before a direction every plane is zero: everything passes.
  const DF_Point3d far = {1 << 28, -(1 << 28), 0};
  EXPECT_TRUE(DamCamera_BoxIsInViewFrustum(&c, &far, 100, 100, 0, 0));
  DamCamera_SetViewDirection(&c, 0, 0, -1.0f);
  EXPECT_EQ(c.dx, 0);
  EXPECT_EQ(c.dy, 0);
  EXPECT_EQ(c.dz, -64);
  // Straight down the side vector is (-64, 0): plane 0 is
  // ((-S dx - C sx) >> 8, (-S dy - C sy) >> 8, (-S dz) >> 8) = (13, 0, 8).
  EXPECT_EQ(c.planes[0].a, 13);
  EXPECT_EQ(c.planes[0].b, 0);
  EXPECT_EQ(c.planes[0].c, 8);
  EXPECT_EQ(c.planes[1].a, -14);
  struct Fov {
    float h, v;
    S32 hAngle, vAngle;
  };
  const Fov fovs[] = {{60, 60, 43, 43}, {170, 60, 43, 43}, {60, 0, 43, 43}, {90, 30, 64, 21}};
  for (const Fov& f : fovs) {
    DamCamera_SetFieldOfView(&c, 60, 60, 800);
    DamCamera_SetFieldOfView(&c, f.h, f.v, 800);
    EXPECT_EQ(c.hAngle, f.hAngle) << f.h << " x " << f.v;
    EXPECT_EQ(c.vAngle, f.vAngle) << f.h << " x " << f.v;
  }
  // 800 / tan(30 degrees) = 1385.6 pixels.
  DamCamera_SetFieldOfView(&c, 60, 60, 800);
  EXPECT_EQ(c.focal, 11085);
}

TEST(DamCamera, BoxesAgainstThePlanesAndTheDistance) {
  DamCamera c;
  DamCamera_DamCamera(&c);
  c.x = 0, c.y = 0, c.z = 8000;
  DamCamera_SetFieldOfView(&c, 60, 60, 800);
  DamCamera_SetViewDirection(&c, 0, 0, -1.0f);
  const DF_Point3d below = {0, 0, 0}, aside = {80000, 0, 0}, farBelow = {0, 0, -4000000};
  EXPECT_TRUE(DamCamera_BoxIsInViewFrustum(&c, &below, 800, 800, 0, 0));
  EXPECT_FALSE(DamCamera_BoxIsInViewFrustum(&c, &aside, 800, 800, 0, 0));
  // A box of no width is never inside.
  EXPECT_FALSE(DamCamera_BoxIsInViewFrustum(&c, &below, 0, 800, 0, 0));
  // Far below but inside the planes: listed without a distance, not with one.
  EXPECT_TRUE(DamCamera_BoxIsInViewFrustum(&c, &farBelow, 800, 800, 0, 0));
  EXPECT_FALSE(DamCamera_BoxIsInViewFrustum(&c, &farBelow, 800, 800, 0, 100000));
}

TEST(DamCamera, InterfaceSettersInFixedPoint) {
  struct Ex {
    float in;
    damFixed out;
  };
  for (const Ex& e : {Ex{0.1f, 8}, Ex{0.0f, 8}, Ex{-3.0f, 8}, Ex{2.5f, 20}, Ex{1.0f, 8}}) {
    SetVerticalExageration(e.in);
    EXPECT_EQ(gDamCamera.exaggeration, e.out) << e.in;
  }
  SetCameraPos(0, 0, 0);
  EXPECT_EQ(gDamCamera.x, 0);
  EXPECT_EQ(gDamCamera.z, 0);
  SetCameraPos(1.0f, -1.0f, 250.0f);
  EXPECT_EQ(gDamCamera.x, 8);
  EXPECT_EQ(gDamCamera.y, -8);
  EXPECT_EQ(gDamCamera.z, 2000);
  SetScreenError(22.0f);
  EXPECT_EQ(gDamCamera.screenError, 176);
  SetScreenError(3.0f);
}
