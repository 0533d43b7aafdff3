// The JPEG modules' shared glue over libjpeg. Streams come from cards: a
// decode works out its output size (only the ratios 1/1, 1/2, 1/4, 1/8 are
// asked for, so the library's own finer scales never apply) and checks it
// against the caller's buffer before the library allocates or writes
// anything; the library's working memory is bounded; a corrupt stream's
// fatal error comes back here by a long jump and becomes the result 0.
//
// Between each setjmp and the library calls that may jump back lives
// nothing with a destructor.
#include "terrain/jpeg_glue.h"

#include <setjmp.h>
#include <string.h>

#include <jpeglib.h>

namespace {

// The library's working memory for one stream (progressive streams keep
// every coefficient of the picture).
constexpr long kMaxLibraryMemory = 256L << 20;

struct GlueError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void vErrorExit(j_common_ptr c) { longjmp(reinterpret_cast<GlueError*>(c->err)->jump, 1); }
void vQuiet(j_common_ptr, int) {}
void vNoOutput(j_common_ptr) {}

jpeg_error_mgr* pErrors(GlueError* e) {
  jpeg_std_error(&e->mgr);
  e->mgr.error_exit = vErrorExit;
  e->mgr.emit_message = vQuiet;
  e->mgr.output_message = vNoOutput;
  return &e->mgr;
}

// The memory source: the library's manager followed by the data, a two-byte
// end-of-image marker and the data's length.
struct MemSource {
  jpeg_source_mgr pub;
  const U8* data;
  U8 eoi[2];
  U32 length;
};

void vSrcNothing(j_decompress_ptr) {}

// The data is exhausted: an end-of-image marker ends a cut stream cleanly.
boolean bSrcFill(j_decompress_ptr c) {
  MemSource* s = reinterpret_cast<MemSource*>(c->src);
  s->eoi[0] = 0xFF;
  s->eoi[1] = JPEG_EOI;
  s->pub.next_input_byte = s->eoi;
  s->pub.bytes_in_buffer = 2;
  return TRUE;
}

// A skip past the end consumes what is left; the next fill gives the marker.
void vSrcSkip(j_decompress_ptr c, long n) {
  if (n <= 0) return;
  jpeg_source_mgr* s = c->src;
  const size_t k = (size_t)n < s->bytes_in_buffer ? (size_t)n : s->bytes_in_buffer;
  s->next_input_byte += k;
  s->bytes_in_buffer -= k;
}

void vMemSource(j_decompress_ptr c, MemSource* s, const U8* data, U32 length) {
  memset(s, 0, sizeof *s);
  s->pub.init_source = vSrcNothing;
  s->pub.fill_input_buffer = bSrcFill;
  s->pub.skip_input_data = vSrcSkip;
  s->pub.resync_to_restart = jpeg_resync_to_restart;
  s->pub.term_source = vSrcNothing;
  s->data = data;
  s->length = length;
  s->pub.next_input_byte = data;
  s->pub.bytes_in_buffer = data != nullptr ? length : 0;
  c->src = &s->pub;
}

// The stream from the file, or from memory when there is none.
void vSource(j_decompress_ptr c, MemSource* s, FILE* f, const U8* data, U32 length) {
  if (f != nullptr)
    jpeg_stdio_src(c, f);
  else
    vMemSource(c, s, data, length);
}

// The memory destination: never extended; a stream that does not fit
// suspends the library, which the encoder treats as a failure.
struct MemDest {
  jpeg_destination_mgr pub;
  U8* buffer;
  U32 capacity;
  U32 written;
};

void vDestNothing(j_compress_ptr) {}
boolean bDestEmpty(j_compress_ptr) { return FALSE; }
void vDestTerm(j_compress_ptr c) {
  MemDest* d = reinterpret_cast<MemDest*>(c->dest);
  d->written = d->capacity - (U32)d->pub.free_in_buffer;
}

void vMemDest(j_compress_ptr c, MemDest* d, U8* buffer, U32 capacity) {
  memset(d, 0, sizeof *d);
  d->pub.init_destination = vDestNothing;
  d->pub.empty_output_buffer = bDestEmpty;
  d->pub.term_destination = vDestTerm;
  d->buffer = buffer;
  d->capacity = capacity;
  d->pub.next_output_byte = buffer;
  d->pub.free_in_buffer = capacity;
  c->dest = &d->pub;
}

// The checks of a job against the stream's header; true to go on.
bool bJobFits(const JpegGlueDecode* j, const jpeg_decompress_struct& c, U32* pDen) {
  if (j->components != 1 && j->components != 3) return false;
  if (c.num_components != j->components) return false;
  if ((j->checks & JPEG_CHECK_SIZE) && ((S64)c.image_width != j->width || (S64)c.image_height != j->height))
    return false;
  const U64 comps = (U64)j->components;
  if ((j->checks & JPEG_CHECK_RECORD_BYTES) &&
      (j->width < 0 || j->height < 0 || (U64)j->width * (U64)j->height * comps > j->outputSize))
    return false;
  if ((j->checks & JPEG_CHECK_STREAM_BYTES) && (U64)c.image_width * c.image_height * comps > j->outputSize)
    return false;
  const U32 den = j->scaleDen == 0 ? JpegGlue_u32ScaleDenominator(j->width, c.image_width)
                                   : JpegGlue_u32ScaleDenominator(j->scaleNum, j->scaleDen);
  if (den == 0) return false;
  // What the decode will write must fit, whatever the record said.
  const U64 w = JpegGlue_u32Scaled(c.image_width, den), h = JpegGlue_u32Scaled(c.image_height, den);
  if (w * h * comps > j->outputSize) return false;
  *pDen = den;
  return true;
}

}  // namespace

U32 JpegGlue_u32ScaleDenominator(S64 num, S64 den) {
  if (num <= 0 || den <= 0) return 0;
  if (num * 2 > den) return 1;
  if (num * 4 > den) return 2;
  if (num * 8 > den) return 4;
  return 8;
}

JpegGlueDecode JpegGlue_Job(const JpegBufferDesc* r, S64 num, S64 den, U32 checks, bool bBlockSmoothing) {
  JpegGlueDecode j = {};
  j.data = r->input;
  j.length = r->inputLength;
  j.width = r->width;
  j.height = r->height;
  j.components = r->components;
  j.output = r->output;
  j.outputSize = r->outputSize;
  j.scaleNum = num;
  j.scaleDen = den;
  j.checks = checks;
  j.bFancyUpsampling = true;
  j.bBlockSmoothing = bBlockSmoothing;
  return j;
}

S32 JpegGlue_nDecode(const JpegGlueDecode* j) {
  if (j == nullptr || j->output == nullptr || (j->file == nullptr && j->data == nullptr)) return 0;
  jpeg_decompress_struct c;
  GlueError err;
  MemSource src;
  c.err = pErrors(&err);
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&c);
    return 0;
  }
  jpeg_create_decompress(&c);
  c.mem->max_memory_to_use = kMaxLibraryMemory;
  vSource(&c, &src, j->file, j->data, j->length);
  U32 den = 0;
  if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK || !bJobFits(j, c, &den)) {
    jpeg_destroy_decompress(&c);
    return 0;
  }
  c.scale_num = 1;
  c.scale_denom = den;
  c.dct_method = JDCT_IFAST;
  c.do_fancy_upsampling = j->bFancyUpsampling ? TRUE : FALSE;
  c.do_block_smoothing = j->bBlockSmoothing ? TRUE : FALSE;
  c.quantize_colors = FALSE;
  jpeg_calc_output_dimensions(&c);
  const U64 stride = (U64)c.output_width * (U64)c.output_components;
  if (c.output_width != JpegGlue_u32Scaled(c.image_width, den) ||
      c.output_height != JpegGlue_u32Scaled(c.image_height, den) || c.output_components != j->components ||
      stride * c.output_height > j->outputSize) {
    jpeg_destroy_decompress(&c);
    return 0;
  }
  jpeg_start_decompress(&c);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = j->output + (size_t)(stride * c.output_scanline);
    if (jpeg_read_scanlines(&c, &row, 1) != 1) {
      jpeg_destroy_decompress(&c);
      return 0;
    }
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return 1;
}

bool JpegGlue_bHeader(FILE* f, const U8* data, U32 length, S32* pnWidth, S32* pnHeight, S32* pnComponents) {
  if (f == nullptr && data == nullptr) return false;
  jpeg_decompress_struct c;
  GlueError err;
  MemSource src;
  c.err = pErrors(&err);
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&c);
    return false;
  }
  jpeg_create_decompress(&c);
  vSource(&c, &src, f, data, length);
  const bool ok = jpeg_read_header(&c, TRUE) == JPEG_HEADER_OK;
  if (ok) {
    *pnWidth = (S32)c.image_width;
    *pnHeight = (S32)c.image_height;
    *pnComponents = c.num_components;
  }
  jpeg_destroy_decompress(&c);
  return ok;
}

S32 JpegGlue_nMemInfo(JpegBufferDesc* r) {
  if (r == nullptr || r->input == nullptr) return 0;
  S32 w = 0, h = 0, c = 0;
  if (!JpegGlue_bHeader(nullptr, r->input, r->inputLength, &w, &h, &c)) return 0;
  r->width = w;
  r->height = h;
  r->components = c;
  return 1;
}

S32 JpegGlue_nEncode(JpegBufferDesc* r) {
  if (r == nullptr || r->width <= 0 || r->height <= 0 || r->input == nullptr || r->output == nullptr) return 0;
  if (r->components != 1 && r->components != 3) return 0;
  jpeg_compress_struct c;
  GlueError err;
  MemDest dest;
  c.err = pErrors(&err);
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_compress(&c);
    return 0;
  }
  jpeg_create_compress(&c);
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  c.data_precision = 8;
  c.image_width = (JDIMENSION)r->width;
  c.image_height = (JDIMENSION)r->height;
  c.optimize_coding = TRUE;
  c.dct_method = JDCT_FLOAT;
  c.input_components = r->components;
  c.in_color_space = r->components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_default_colorspace(&c);
  jpeg_set_quality(&c, r->quality < 0 ? 0 : r->quality > 100 ? 100 : r->quality, TRUE);
  vMemDest(&c, &dest, r->output, r->outputSize);
  jpeg_start_compress(&c, TRUE);
  const size_t stride = (size_t)r->width * (size_t)r->components;
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<U8*>(r->input) + stride * c.next_scanline;
    if (jpeg_write_scanlines(&c, &row, 1) != 1) {
      // The destination is full: the stream does not fit.
      jpeg_destroy_compress(&c);
      return 0;
    }
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  r->outputLength = dest.written;
  return 1;
}
