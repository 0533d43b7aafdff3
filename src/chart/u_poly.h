// Polygon clipping to an axis-parallel rectangle in integer arithmetic, one
// pass over the vertices through a pipeline of four stages (left, right,
// top, bottom), each keeping only its previous vertex. y grows upwards.
#pragma once

#include "chartkit/gr_polyfill.h"
#include "graphics/g_bitmap.h"

constexpr S32 POLY_CLIP_MAX_VERTICES = 128;

typedef struct {
  S32 count;
  POINT point[POLY_CLIP_MAX_VERTICES];
} VERTEX_LIST;

typedef struct {
  VERTEX_LIST vlResult;
  S32 nLeft, nXPrevLeft, nYPrevLeft;
  S32 nRight, nXPrevRight, nYPrevRight;
  S32 nTop, nXPrevTop, nYPrevTop;
  S32 nBottom, nXPrevBottom, nYPrevBottom;
  BOOLEAN bOverflow;
} POLY_CLIP_CONTEXT;

// Clips the closed polygon of izzNoVertices vertices (the last joins the
// first) and writes the result, which ends where it began, over the
// caller's array; returns its vertex count. 0, with the array unchanged,
// when fewer than 2 vertices remain, or when the result would not fit the
// caller's room of izzRoom vertices or the 128-vertex result list.
S32 U_POLY_nClip(S32 nLeft, S32 nRight, S32 nTop, S32 nBottom, POINT* pzzVertices, S32 izzNoVertices, S32 izzRoom);

// Clips an open chain of vertices (a piece of a ring; no closing edge) to
// the filler's screen box: a segment wholly outside the box is split where
// it crosses the lines of the box's sides and laid onto the border; a
// segment through the box is kept whole (the filler cuts its spans to the
// box). Each piece begins and ends at its end vertices laid onto the
// border, so the pieces of one ring join and fill exactly the pixels the
// whole ring fills. The edges go to gr_PolyFillAddVertices, whose result is
// returned; 0x80000000 when fewer than 2 vertices remain. Any number of
// vertices.
ERRORCODE U_POLY_eClipSegment(GL_POLYFILL* pzzPolyFill, const POINT* pzzVertices, S32 izzNoVertices);
