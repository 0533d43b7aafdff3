// Track geometry of contour following: plane geometry on UTM metres
// (rounding, angles counter-clockwise from east, distances, points along a
// bearing, segment crossings), the resampling of a polyline, and the steps
// that turn a traced depth line into a track beside it: the parallel offset
// with its corner points, the removal of the loops (knots) an offset makes
// inside bends, and smoothing. Point arrays come from the library heap; a
// function that replaces an array frees the old one and stores the new one
// through the pointer it was given.
#pragma once

#include "kernel/l_types.h"
#include "lakechart/cl_types.h"

struct tag_TARQ_CONTOUR;

constexpr double CL_TWO_PI = 6.283185307179586;
constexpr double CL_PI = 3.141592653589793;
constexpr double CL_HALF_PI = 1.570796326794896;
constexpr double CL_DEG_PER_RAD = 57.29577951308232;

int ININT(double x);
int iSign(const double* p);
double BTWNTWOPI(double a);
double LTWOPI(double a);
double distpd(const DPOINT* a, const DPOINT* b);
double distp(int x1, int y1, int x2, int y2);
double LDIST(double x1, double y1, double x2, double y2);
double LGETAZ(double x1, double y1, double x2, double y2);
double getazm(int x1, int y1, int x2, int y2);
double getazmd(const DPOINT* a, const DPOINT* b);
int GetAZMInDegrees(const DPOINT* a, const DPOINT* b);
double DeltaAZ(const double* a, const double* b);
DPOINT* dnewpt(DPOINT* out, const DPOINT* from, double angle, double dist);
CL_POINT* inewpt(CL_POINT* out, int x, int y, double angle, double dist);
DPOINT* CL_POINTtoDPOINT(DPOINT* out, int x, int y);
CL_POINT* DPOINTtoCL_POINT(CL_POINT* out, const DPOINT* p);
void AddNewTrackPoint(double x, double y, DPOINT* points, int* pnCount);
int IntersectLines(const DPOINT* p1, const DPOINT* p2, const double* angle1, const DPOINT* q1, const DPOINT* q2,
                   const double* angle2, DPOINT* out);
// At most n points spaced by the polyline's length / n. A polyline of no
// length gives its first point n times (never a division by nothing).
int ReSampleToOriginalSpacing(int count, DPOINT** ppPoints, int n);
int SmoothTrackLine(int count, DPOINT** ppPoints, int level);
int RemoveKnots(int count, DPOINT** ppPoints, double offset, int window);
void OffsetTrackPoints(struct tag_TARQ_CONTOUR* o);
