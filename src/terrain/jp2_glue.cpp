// The JPEG 2000 glue over OpenJPEG. The decoder interface this system is
// written against (start, get and set properties, decode a region, end)
// maps onto OpenJPEG's header read, codestream information, resolution
// factor and decode area. OpenJPEG's codec may not decode twice, so each
// region decode reads the header again from the held input; the input
// itself (the caller's memory or file) is never copied.
//
// Pictures come from cards: a region is checked against the reduced
// picture before the decode, OpenJPEG's own limits stay on, and every
// sample handed on is bounded by the target's width, height and
// components. OpenJPEG's working memory is the C heap.
#include "terrain/jp2_glue.h"

#include "kernel/l_log.h"

#include <string.h>

#include <vector>

#include <openjpeg.h>

namespace {

void vQuiet(const char*, void*) {}

struct StreamCtx {
  const Jp2Decoder* d;
  U64 pos;
  U64 length;
};

OPJ_SIZE_T uRead(void* buffer, OPJ_SIZE_T n, void* user) {
  StreamCtx* c = static_cast<StreamCtx*>(user);
  if (c->pos >= c->length || n == 0) return (OPJ_SIZE_T)-1;
  const U32 count = n > 0x40000000u ? 0x40000000u : (U32)n;
  const U32 got = c->d->mem != nullptr ? Jp2Glue_u32MemRead(buffer, (U32)c->pos, count, c->d->mem)
                                       : Jp2Glue_u32FileRead(buffer, (U32)c->pos, count, c->d->file);
  if (got == 0) return (OPJ_SIZE_T)-1;
  c->pos += got;
  return got;
}

OPJ_OFF_T nSkip(OPJ_OFF_T n, void* user) {
  StreamCtx* c = static_cast<StreamCtx*>(user);
  S64 to = (S64)c->pos + n;
  if (to < 0) to = 0;
  if ((U64)to > c->length) to = (S64)c->length;
  const S64 moved = to - (S64)c->pos;
  if (n > 0 && moved == 0) return (OPJ_OFF_T)-1;
  c->pos = (U64)to;
  return moved;
}

OPJ_BOOL bSeek(OPJ_OFF_T n, void* user) {
  StreamCtx* c = static_cast<StreamCtx*>(user);
  if (n < 0 || (U64)n > c->length) return OPJ_FALSE;
  c->pos = (U64)n;
  return OPJ_TRUE;
}

// One opened codec with its header read.
struct Open {
  StreamCtx ctx;
  opj_stream_t* stream;
  opj_codec_t* codec;
  opj_image_t* image;
};

void vClose(Open* o) {
  if (o->image != nullptr) opj_image_destroy(o->image);
  if (o->codec != nullptr) opj_destroy_codec(o->codec);
  if (o->stream != nullptr) opj_stream_destroy(o->stream);
  o->image = nullptr;
  o->codec = nullptr;
  o->stream = nullptr;
}

U64 u64InputLength(const Jp2Decoder* d) {
  if (d->mem != nullptr) return d->mem->data != nullptr ? d->mem->length : 0;
  if (d->file == nullptr || fseek(d->file, 0, SEEK_END) != 0) return 0;
  const long n = ftell(d->file);
  if (n <= 0 || n > 0x7FFFFFFFL) return 0;
  return (U64)n;
}

U32 u32Be(const U8* p) { return (U32)p[0] << 24 | (U32)p[1] << 16 | (U32)p[2] << 8 | p[3]; }

// Pictures of more tiles than this are refused before OpenJPEG reads the
// header: it sets up every tile's coding parameters as it reads the size
// marker, and a card's picture claiming tens of thousands of tiny tiles
// had it clear hundreds of megabytes (seconds of work) for a picture that
// then fails. The unit's own textures are a few tiles each.
constexpr U64 MAX_TILES = 4096;

// The codestream's size marker checked: its tiles at most MAX_TILES, their
// sizes not 0. The codestream starts the input (a bare codestream) or the
// "jp2c" box of a JP2 file, found by a bounded walk of the top-level boxes.
bool bTilesWithinLimit(const Jp2Decoder* d, U64 length, bool bJp2) {
  auto read = [&](U64 at, U8* buf, U32 n) {
    if (at + n > length || at + n > 0xFFFFFFFFull) return false;
    return (d->mem != nullptr ? Jp2Glue_u32MemRead(buf, (U32)at, n, d->mem)
                              : Jp2Glue_u32FileRead(buf, (U32)at, n, d->file)) == n;
  };
  U64 start = 0;
  if (bJp2) {
    bool bFound = false;
    U64 at = 0;
    for (int boxes = 0; boxes < 64 && !bFound && at + 8 <= length; boxes++) {
      U8 h[16];
      if (!read(at, h, 8)) return false;
      U64 size = u32Be(h), header = 8;
      if (size == 1) {
        if (!read(at + 8, h + 8, 8)) return false;
        size = (U64)u32Be(h + 8) << 32 | u32Be(h + 12);
        header = 16;
      } else if (size == 0) {
        size = length - at;
      }
      if (size < header || size > length - at) return false;
      if (memcmp(h + 4, "jp2c", 4) == 0) {
        start = at + header;
        bFound = true;
      } else {
        at += size;
      }
    }
    if (!bFound) return false;
  }
  // SOC, SIZ, Lsiz, Rsiz, then the grid and tile sizes and offsets.
  U8 m[40];
  if (!read(start, m, sizeof m) || m[0] != 0xFF || m[1] != 0x4F || m[2] != 0xFF || m[3] != 0x51) return false;
  const U64 xsiz = u32Be(m + 8), ysiz = u32Be(m + 12), xtsiz = u32Be(m + 24), ytsiz = u32Be(m + 28);
  const U64 xtosiz = u32Be(m + 32), ytosiz = u32Be(m + 36);
  if (xtsiz == 0 || ytsiz == 0 || xtosiz >= xsiz || ytosiz >= ysiz) return false;
  const U64 tiles = ((xsiz - xtosiz + xtsiz - 1) / xtsiz) * ((ysiz - ytosiz + ytsiz - 1) / ytsiz);
  if (tiles > MAX_TILES) {
    log_me("jp2: a picture of %llu tiles refused (at most %llu)", (unsigned long long)tiles,
           (unsigned long long)MAX_TILES);
    return false;
  }
  return true;
}

bool bOpen(const Jp2Decoder* d, Open* o) {
  *o = {{d, 0, u64InputLength(d)}, nullptr, nullptr, nullptr};
  U8 magic[12] = {};
  if (o->ctx.length < sizeof magic) return false;
  const U32 got = d->mem != nullptr ? Jp2Glue_u32MemRead(magic, 0, sizeof magic, d->mem)
                                    : Jp2Glue_u32FileRead(magic, 0, sizeof magic, d->file);
  if (got != sizeof magic) return false;
  static const U8 kJp2[12] = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  static const U8 kJ2k[4] = {0xFF, 0x4F, 0xFF, 0x51};
  OPJ_CODEC_FORMAT format;
  if (memcmp(magic, kJp2, sizeof kJp2) == 0)
    format = OPJ_CODEC_JP2;
  else if (memcmp(magic, kJ2k, sizeof kJ2k) == 0)
    format = OPJ_CODEC_J2K;
  else
    return false;
  if (!bTilesWithinLimit(d, o->ctx.length, format == OPJ_CODEC_JP2)) return false;
  o->stream = opj_stream_create(1 << 16, OPJ_TRUE);
  o->codec = opj_create_decompress(format);
  if (o->stream == nullptr || o->codec == nullptr) {
    vClose(o);
    return false;
  }
  opj_stream_set_read_function(o->stream, uRead);
  opj_stream_set_skip_function(o->stream, nSkip);
  opj_stream_set_seek_function(o->stream, bSeek);
  opj_stream_set_user_data(o->stream, &o->ctx, nullptr);
  opj_stream_set_user_data_length(o->stream, o->ctx.length);
  opj_set_info_handler(o->codec, vQuiet, nullptr);
  opj_set_warning_handler(o->codec, vQuiet, nullptr);
  opj_set_error_handler(o->codec, vQuiet, nullptr);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  if (!opj_setup_decoder(o->codec, &params) || !opj_read_header(o->stream, o->codec, &o->image) ||
      o->image == nullptr || o->image->numcomps == 0 || o->image->comps == nullptr) {
    vClose(o);
    return false;
  }
  return true;
}

// The enumerated colour space of a JP2 file's colour box (16 sRGB, 17 grey,
// 18 sYCC, ...): OpenJPEG tells it only once a picture is decoded. -1 for a
// bare codestream or a file without one, 0 for a colour box of another
// method (an ICC profile). A bounded walk of the boxes, each checked
// against the input's length.
S64 s64EnumCs(const Jp2Decoder* d, U64 length) {
  auto read = [&](U64 at, U8* buf, U32 n) {
    if (at + n > length) return false;
    return (d->mem != nullptr ? Jp2Glue_u32MemRead(buf, (U32)at, n, d->mem)
                              : Jp2Glue_u32FileRead(buf, (U32)at, n, d->file)) == n;
  };
  U64 at = 0, end = length;
  for (int boxes = 0; boxes < 64 && at + 8 <= end; boxes++) {
    U8 h[16];
    if (!read(at, h, 8)) return -1;
    U64 size = u32Be(h), header = 8;
    if (size == 1) {
      if (!read(at + 8, h + 8, 8)) return -1;
      size = (U64)u32Be(h + 8) << 32 | u32Be(h + 12);
      header = 16;
    } else if (size == 0) {
      size = end - at;
    }
    if (size < header || at + size > end) return -1;
    if (memcmp(h + 4, "jp2h", 4) == 0) {
      // Into the header box.
      end = at + size;
      at += header;
      continue;
    }
    if (memcmp(h + 4, "colr", 4) == 0) {
      U8 c[7];
      if (size < header + 3 || !read(at + header, c, 3)) return -1;
      if (c[0] != 1) return 0;
      if (size < header + 7 || !read(at + header, c, 7)) return -1;
      return u32Be(c + 3);
    }
    if (memcmp(h + 4, "jp2c", 4) == 0) return -1;
    at += size;
  }
  return -1;
}

S32 nCeilShift(S64 v, S32 shift) { return (S32)((v + ((S64)1 << shift) - 1) >> shift); }

S32 nShift(S32 factor) {
  S32 s = 0;
  while ((1 << s) < factor) s++;
  return s;
}

S32 nClampS32(U64 v) { return v > 0x7FFFFFFFull ? 0x7FFFFFFF : (S32)v; }

}  // namespace

U32 Jp2Glue_u32MemRead(void* buffer, U32 offset, U32 count, const Jp2MemInput* in) {
  if (in == nullptr || in->data == nullptr || in->length == 0 || buffer == nullptr) return 0;
  if (offset >= in->length) return 0;
  if ((U64)offset + count <= in->length) {
    memcpy(buffer, in->data + offset, count);
    return count;
  }
  const U32 left = in->length - offset;
  memset(buffer, 0, count);
  memcpy(buffer, in->data + offset, left);
  return left;
}

U32 Jp2Glue_u32FileRead(void* buffer, U32 offset, U32 count, FILE* f) {
  if (f == nullptr || buffer == nullptr) return 0;
  if (fseek(f, (long)offset, SEEK_SET) != 0) return 0;
  return (U32)fread(buffer, 1, count, f);
}

S32 Jp2Glue_nWrite(const U8* samples, S32 comp, S32 line, S32 column, S32 count, const Jp2Output* out) {
  if (out == nullptr) return -3;
  if (count <= 0 || samples == nullptr || out->pixels == nullptr) return 0;
  if (comp < 0 || comp >= out->components || line < 0 || line >= out->height) return 0;
  S64 first = column, last = (S64)column + count;  // [first, last)
  if (first < 0) first = 0;
  if (last > out->width) last = out->width;
  U8* p = out->pixels + (size_t)out->components * ((size_t)line * (size_t)out->width + (size_t)first) + comp;
  for (S64 x = first; x < last; x++, p += out->components) *p = samples[x - column];
  return 0;
}

bool Jp2Glue_bStart(Jp2Decoder* d) {
  if (d == nullptr || (d->mem == nullptr && d->file == nullptr)) return false;
  memset(d->props, 0, sizeof d->props);
  d->factor = 1;
  Open o;
  if (!bOpen(d, &o)) return false;
  const opj_image_t* im = o.image;
  const opj_image_comp_t& c0 = im->comps[0];
  S32 unusual = 0;
  for (OPJ_UINT32 k = 0; k < im->numcomps; k++) {
    const opj_image_comp_t& c = im->comps[k];
    if (c.sgnd || c.dx != 1 || c.dy != 1 || c.prec != c0.prec || c.w != c0.w || c.h != c0.h) unusual = 1;
  }
  d->props[JP2_PROP_WIDTH] = nClampS32(c0.w);
  d->props[JP2_PROP_HEIGHT] = nClampS32(c0.h);
  d->props[JP2_PROP_COMPONENTS] = nClampS32(im->numcomps);
  d->props[JP2_PROP_BITS] = nClampS32(c0.prec);
  d->props[JP2_PROP_UNUSUAL] = unusual;
  // A bare codestream says nothing of its colours: one component is grey,
  // three are red, green and blue.
  S64 enumCs = s64EnumCs(d, o.ctx.length);
  if (enumCs < 0) enumCs = im->numcomps == 1 ? 17 : im->numcomps == 3 ? 16 : 0;
  const S32 colour = enumCs == 16 ? JP2_COLOUR_SRGB : enumCs == 17 ? JP2_COLOUR_GREY : 0;
  d->props[JP2_PROP_COLOUR_SPACE] = colour;
  d->originX = nClampS32(im->x0);
  d->originY = nClampS32(im->y0);
  d->levels = 0;
  opj_codestream_info_v2_t* info = opj_get_cstr_info(o.codec);
  if (info != nullptr) {
    d->props[JP2_PROP_TILE_WIDTH] = nClampS32(info->tdx);
    d->props[JP2_PROP_TILE_HEIGHT] = nClampS32(info->tdy);
    d->props[JP2_PROP_TILE_COUNT] = nClampS32((U64)info->tw * info->th);
    S32 levels = 33;
    for (OPJ_UINT32 k = 0; k < info->nbcomps && info->m_default_tile_info.tccp_info != nullptr; k++) {
      const S32 n = (S32)info->m_default_tile_info.tccp_info[k].numresolutions;
      if (n < levels) levels = n;
    }
    d->levels = levels == 33 ? 1 : levels;
    opj_destroy_cstr_info(&info);
  }
  vClose(&o);
  // An untiled picture is one tile of its own size.
  if (d->props[JP2_PROP_TILE_COUNT] == 0) {
    d->props[JP2_PROP_TILE_COUNT] = 1;
    d->props[JP2_PROP_TILE_WIDTH] = d->props[JP2_PROP_WIDTH];
    d->props[JP2_PROP_TILE_HEIGHT] = d->props[JP2_PROP_HEIGHT];
  }
  return d->props[JP2_PROP_WIDTH] > 0 && d->props[JP2_PROP_HEIGHT] > 0;
}

bool Jp2Glue_bGet(const Jp2Decoder* d, S32 code, S32* value) {
  if (d == nullptr || value == nullptr) return false;
  switch (code) {
    case JP2_PROP_WIDTH:
    case JP2_PROP_HEIGHT:
    case JP2_PROP_COMPONENTS:
    case JP2_PROP_BITS:
    case JP2_PROP_UNUSUAL:
    case JP2_PROP_TILE_WIDTH:
    case JP2_PROP_TILE_HEIGHT:
    case JP2_PROP_TILE_COUNT:
    case JP2_PROP_COLOUR_SPACE:
      *value = d->props[code];
      return true;
    case JP2_PROP_REDUCTION:
      *value = d->factor;
      return true;
    default:
      return false;
  }
}

bool Jp2Glue_bSetReduction(Jp2Decoder* d, S32 factor) {
  if (d == nullptr || factor < 1 || (factor & (factor - 1)) != 0) return false;
  if (factor > 1 && nShift(factor) >= d->levels) return false;
  d->factor = factor;
  return true;
}

S32 Jp2Glue_nReducedWidth(const Jp2Decoder* d) {
  const S32 s = nShift(d->factor);
  return nCeilShift((S64)d->originX + d->props[JP2_PROP_WIDTH], s) - nCeilShift(d->originX, s);
}

S32 Jp2Glue_nReducedHeight(const Jp2Decoder* d) {
  const S32 s = nShift(d->factor);
  return nCeilShift((S64)d->originY + d->props[JP2_PROP_HEIGHT], s) - nCeilShift(d->originY, s);
}

bool Jp2Glue_bDecodeRegion(Jp2Decoder* d, S32 left, S32 right, S32 top, S32 bottom, const Jp2Output* out) {
  if (d == nullptr || out == nullptr) return false;
  if (left < 0 || top < 0 || right <= left || bottom <= top || right > Jp2Glue_nReducedWidth(d) ||
      bottom > Jp2Glue_nReducedHeight(d))
    return false;
  Open o;
  if (!bOpen(d, &o)) return false;
  const S32 shift = nShift(d->factor);
  const S64 fullW = d->props[JP2_PROP_WIDTH], fullH = d->props[JP2_PROP_HEIGHT];
  // The region on the full-resolution reference grid.
  const S64 x0 = d->originX + ((S64)left << shift), y0 = d->originY + ((S64)top << shift);
  S64 x1 = d->originX + ((S64)right << shift), y1 = d->originY + ((S64)bottom << shift);
  if (x1 > d->originX + fullW) x1 = d->originX + fullW;
  if (y1 > d->originY + fullH) y1 = d->originY + fullH;
  bool ok = opj_set_decoded_resolution_factor(o.codec, (OPJ_UINT32)shift) &&
            opj_set_decode_area(o.codec, o.image, (OPJ_INT32)x0, (OPJ_INT32)y0, (OPJ_INT32)x1, (OPJ_INT32)y1) &&
            opj_decode(o.codec, o.stream, o.image);
  if (ok) {
    const S32 baseX = nCeilShift(d->originX, shift) + left, baseY = nCeilShift(d->originY, shift) + top;
    std::vector<U8> row;
    for (OPJ_UINT32 k = 0; k < o.image->numcomps && ok; k++) {
      const opj_image_comp_t& c = o.image->comps[k];
      if (c.data == nullptr) {
        ok = false;
        break;
      }
      row.resize(c.w);
      const S32 add = c.sgnd ? 1 << (c.prec > 0 && c.prec < 32 ? c.prec - 1 : 0) : 0;
      for (OPJ_UINT32 y = 0; y < c.h; y++) {
        const OPJ_INT32* in = c.data + (size_t)y * c.w;
        for (OPJ_UINT32 x = 0; x < c.w; x++) {
          const S32 v = in[x] + add;
          row[x] = (U8)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        // A component's origin is on the full-resolution grid.
        const S64 cx = nCeilShift(c.x0, (S32)c.factor), cy = nCeilShift(c.y0, (S32)c.factor);
        Jp2Glue_nWrite(row.data(), (S32)k, (S32)(cy - baseY + y), (S32)(cx - baseX), (S32)c.w, out);
      }
    }
  }
  vClose(&o);
  return ok;
}
