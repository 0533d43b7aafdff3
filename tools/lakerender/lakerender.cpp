// lakerender: draws one view of a card's lake chart set with the lake
// chart library and writes it as a PNG file, each pixel's palette colour
// turned into RGB565 and back as the chart image holds it:
//
//   lakerender CARD_PATH OUT.png WIDTH HEIGHT LAT LON SCALE [NORTHUP HEADING
//              OFFSET COLOURS CONTOURS HIGHLIGHT RANGE SHOWSAFETY SAFETY]
//
// CARD_PATH is the folder holding "Tarnwright/" (ending in "/"); SCALE is
// true metres per pixel; the numbers are those of a render request
// (ClRenderChartParams, in its order after the scale; defaults north up, no
// offset, depth colours 4, contours 1, no highlight, no safety depth) and
// may be written as C hexadecimal floating-point numbers (the adaptor's
// "lake chart: render ..." log line gives them so). Exits 0 when the
// picture was written, 1 with a message otherwise.
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "lakechart/cl_chart.h"

int main(int argc, char** argv) {
  if (argc != 8 && argc != 17) {
    fprintf(stderr,
            "usage: lakerender CARD_PATH OUT.png WIDTH HEIGHT LAT LON SCALE [NORTHUP HEADING OFFSET COLOURS CONTOURS "
            "HIGHLIGHT RANGE SHOWSAFETY SAFETY]\n");
    return 2;
  }
  const int W = atoi(argv[3]), H = atoi(argv[4]);
  if (W <= 0 || H <= 0 || W > 4095 || H > 4095) {
    fprintf(stderr, "lakerender: a view of %d x %d pixels\n", W, H);
    return 1;
  }
  ClRenderChartParams r{};
  r.dblLatitude = strtod(argv[5], nullptr);
  r.dblLongitude = strtod(argv[6], nullptr);
  r.dblScale = strtod(argv[7], nullptr);
  r.bIsNorthUp = 1;
  r.iWantDepthColors = 4;
  r.iWantContourLines = 1;
  if (argc == 17) {
    int* fields[] = {&r.bIsNorthUp,       &r.iHeadingRotation,     &r.iLakeLevelOffset,  &r.iWantDepthColors,
                     &r.iWantContourLines, &r.iHighlightDepth,     &r.iHighlightDepthRange, &r.bShowSafetyDepths,
                     &r.iSafetyDepth};
    for (int i = 0; i < 9; i++) *fields[i] = atoi(argv[8 + i]);
  }
  // The adaptor's region for the view: width x height x 4 + x 3.
  std::vector<unsigned char> heap((size_t)W * H * 7 + 4096);
  if (!ClSetHeap(heap.data(), (U32)heap.size())) return 1;
  ClInstanceHandle h = ClCreateInstance(argv[1]);
  if (h == nullptr) {
    fprintf(stderr, "lakerender: no lake chart set in %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> px((size_t)W * H, 0);
  ClBitmap b{W, H, px.data()};
  const ClError e = ClRenderChart(h, &r, &b, nullptr, 0);
  if (e != clError_Success) {
    fprintf(stderr, "lakerender: the render failed (%d)\n", (int)e);
    return 1;
  }
  ClPalette* pal = nullptr;
  ClGetChartPalette(h, &pal);
  std::vector<unsigned char> rgb((size_t)W * H * 3);
  for (size_t i = 0; i < px.size(); i++) {
    const ClColor& k = pal->colors[px[i]];
    const unsigned r5 = k.ucRed >> 3, g6 = k.ucGreen >> 2, b5 = k.ucBlue >> 3;
    rgb[3 * i] = (unsigned char)((r5 << 3) | (r5 >> 2));
    rgb[3 * i + 1] = (unsigned char)((g6 << 2) | (g6 >> 4));
    rgb[3 * i + 2] = (unsigned char)((b5 << 3) | (b5 >> 2));
  }
  ClDestroyInstance(h);
  void* region = nullptr;
  ClReleaseHeap(&region);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)W;
  image.height = (png_uint_32)H;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, argv[2], 0, rgb.data(), 0, nullptr)) {
    fprintf(stderr, "lakerender: cannot write %s\n", argv[2]);
    return 1;
  }
  printf("lakerender: %d x %d written to %s\n", W, H, argv[2]);
  return 0;
}
