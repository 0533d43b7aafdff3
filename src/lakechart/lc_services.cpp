// The least lake chart library: no database is opened, so there is no
// contour to follow, select or highlight and no depth to report.
#include "lakechart/lc_services.h"

S32* GetFTCTrackDepths(TARQ_CONTOUR*, int* pnCount) {
  if (pnCount != nullptr) *pnCount = 0;
  return nullptr;
}

BOOLEAN TARQGlidraEnableSelectionImage(TARQ_CONTOUR*, const U32*, U32, U32) { return FALSE; }

TARQ_CONTOUR* TARQGlidraEnableSelectedContourHighlight(TARQ_CONTOUR* pObject, U32, U32) { return pObject; }

TARQ_CONTOUR* TARQGlidraRequestTrack(TARQ_CONTOUR*, U32, double, double, double, double, double, int, int, int) {
  return nullptr;
}

TARQ_CONTOUR* TARQGlidraClear(TARQ_CONTOUR*) { return nullptr; }

POINT* GetFTCTrack(TARQ_CONTOUR*, int* pnCount) {
  if (pnCount != nullptr) *pnCount = 0;
  return nullptr;
}
