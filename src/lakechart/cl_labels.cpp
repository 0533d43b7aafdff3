// Label placement after rotation (see cl_labels.h).
//
// Least form until the names, points and chart texts are read: nothing is
// placed.
#include "lakechart/cl_labels.h"

int TARQPostRotationProcessing(ClRenderContext*, int, int, int, int, double, ClInstanceHandle, ClAbortCallback,
                               int) {
  return 1;
}

void ClLabelsEnd(ClRenderContext* c) {
  BmDestroy(&c->symbol);
  c->acSymbolPath[0] = 0;
}
