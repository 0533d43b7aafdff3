// Icon sources and their conversion into the icon and image records of the
// drawing library. Shared by the iconconv tool and its tests.
//
// 16-colour icon text (name.txt):
//   # a comment
//   icon <name>        optional; the file name without ".txt" otherwise
//   form <kind>        optional: rle (3), rle-transparent (4, the default),
//                      unpadded (1), transparent (2) or padded (0)
//   ..0000..           pixel rows, top row first: 0-9 and A-F (or a-f) are
//   .044440.           indices into the 16-colour icon palette, '.' is a
//   ..0000..           transparent pixel; all rows are equally long
// The icon palette (colour table entries 80 to 95):
//   0 black  1 dark grey  2 grey  3 light grey  4 white  5 red  6 orange
//   7 amber  8 pale yellow  9 dark green  A green  B navy  C slate blue
//   D blue  E light blue  F pale blue
//
// Full-colour pictures (PNG, any colour type):
//   name.png           an ICON of the kind ICON_PNG_IMAGE32: a 16-bit
//                      run-length image when both sides are 60 or more,
//                      else an uncompressed 32-bit picture
//   name.rot.png       an ICON of the kind ICON_PNG_IMAGE32 that is drawn
//                      turned: always an uncompressed 32-bit picture
//   name.image.png     an IMAGE (16-bit run-length)
//   name.image32.png   an IMAGE32 (32-bit run-length)
// A 16-bit image has no transparency: a picture that becomes one and has
// transparent or translucent pixels must name the backdrop it is shown on
// in the backdrop list (backdrops.list), and is laid over it:
//   # picture   backdrop   x   y
//   name        backdrop   x   y   the picture's lower-left corner on the
//                                  backdrop, y counted up from its bottom row
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/u_rle_nibble.h"

namespace iconconv {

constexpr int TRANSPARENT_PIXEL = -1;

// A 16-colour icon as drawn: indices 0..15 or TRANSPARENT_PIXEL, top row first.
struct ICON_PICTURE {
  std::string name;
  int width = 0;
  int height = 0;
  int forcedForm = -1;  // -1: the converter chooses
  std::vector<int> pixels;
};

inline std::string sTrim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

inline int nPixelValue(char c) {
  if (c == '.') return TRANSPARENT_PIXEL;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -2;
}

inline bool bIsPixelRow(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return nPixelValue(c) != -2; });
}

// Parses icon text; FALSE with a message naming the line on any fault.
inline bool bParseIconText(const std::string& sText, const std::string& sDefaultName, ICON_PICTURE* pPicture,
                           std::string* psError) {
  *pPicture = ICON_PICTURE();
  pPicture->name = sDefaultName;
  std::istringstream in(sText);
  std::string sLine;
  int nLine = 0;
  auto fail = [&](const std::string& sWhat) {
    *psError = "line " + std::to_string(nLine) + ": " + sWhat;
    return false;
  };
  while (std::getline(in, sLine)) {
    nLine++;
    std::string s = sTrim(sLine);
    if (s.empty() || s[0] == '#') continue;
    if (bIsPixelRow(s)) {
      if (pPicture->height == 0) pPicture->width = (int)s.size();
      if ((int)s.size() != pPicture->width) return fail("row of " + std::to_string(s.size()) + " pixels, expected " +
                                                        std::to_string(pPicture->width));
      for (char c : s) pPicture->pixels.push_back(nPixelValue(c));
      pPicture->height++;
      continue;
    }
    std::istringstream words(s);
    std::string sKey, sValue, sExtra;
    words >> sKey >> sValue;
    if (sValue.empty() || (words >> sExtra)) return fail("cannot read \"" + s + "\"");
    if (pPicture->height > 0) return fail("\"" + sKey + "\" after the pixel rows");
    if (sKey == "icon") {
      bool bIdentifier = (std::isalpha((unsigned char)sValue[0]) || sValue[0] == '_') &&
                         std::all_of(sValue.begin(), sValue.end(),
                                     [](char c) { return std::isalnum((unsigned char)c) || c == '_'; });
      if (!bIdentifier) return fail("\"" + sValue + "\" is no C++ name");
      pPicture->name = sValue;
    } else if (sKey == "form") {
      static const char* const apcForms[] = {"padded", "unpadded", "transparent", "rle", "rle-transparent"};
      pPicture->forcedForm = -1;
      for (int k = 0; k < 5; k++) {
        if (sValue == apcForms[k]) pPicture->forcedForm = k;
      }
      if (pPicture->forcedForm < 0) return fail("unknown form \"" + sValue + "\"");
    } else {
      return fail("unknown keyword \"" + sKey + "\"");
    }
  }
  if (pPicture->height == 0) return fail("no pixel rows");
  return true;
}

// The data of one 16-colour icon record.
struct ICON_DATA {
  int form = 4;
  // forms 1 to 4: the (coded) pixel bytes; form 0: 32-bit words in wordsPixels
  std::vector<U8> pixels;
  std::vector<U8> mask;  // forms 0, 1, 3: mask data (empty: no mask)
  std::vector<U32> wordsPixels, wordsMask;
  U32 strideNibbles = 0;  // form 0
  int transparentIndex = -1;  // forms 2 and 4
};

// Two nibbles per byte, high first; an odd count is padded with the last nibble.
inline std::vector<U8> vPackNibbles(const std::vector<int>& nibbles) {
  std::vector<U8> out((nibbles.size() + 1) / 2, 0);
  for (size_t k = 0; k < nibbles.size(); k++) out[k / 2] |= (U8)((nibbles[k] & 0xF) << ((k & 1) ? 0 : 4));
  if ((nibbles.size() & 1) && !nibbles.empty()) out.back() |= (U8)(nibbles.back() & 0xF);
  return out;
}

// The coded stream of packed nibbles, or empty when coding gains nothing.
// Every stream is read back with the decoder before it is accepted.
inline std::vector<U8> vCode(const std::vector<U8>& packed, std::string* psError) {
  std::vector<U8> out(std::max<size_t>(packed.size(), 1));
  int n = U_RLE_NIBBLE_nCompress(packed.data(), out.data(), (int)packed.size());
  if (n < 0) return {};
  out.resize((size_t)n);
  if (!U_RLE_NIBBLE_bVerify(packed.data(), out.data(), (int)packed.size())) {
    *psError = "the coded stream does not read back";
    return {};
  }
  return out;
}

// Chooses the form and builds the data of an icon. Transparency is carried by
// an unused colour index where there is one (forms 4 and 2), else by a mask
// (forms 3 and 1); the coded forms fall back to their plain forms when coding
// gains nothing.
inline bool bEncodeIcon(const ICON_PICTURE& pic, ICON_DATA* pData, std::string* psError) {
  *pData = ICON_DATA();
  bool abUsed[16] = {false};
  bool bTransparent = false;
  for (int v : pic.pixels) {
    if (v == TRANSPARENT_PIXEL)
      bTransparent = true;
    else
      abUsed[v] = true;
  }
  int nFree = -1;
  for (int v = 0; v < 16 && nFree < 0; v++) {
    if (!abUsed[v]) nFree = v;
  }
  int form = pic.forcedForm;
  if (form < 0) form = nFree >= 0 ? 4 : 3;
  if ((form == 2 || form == 4) && nFree < 0) {
    *psError = "all 16 colours are used: no index is left for transparency";
    return false;
  }
  std::vector<int> vPixels = pic.pixels, vMask(pic.pixels.size(), 0);
  for (size_t k = 0; k < vPixels.size(); k++) {
    if (vPixels[k] != TRANSPARENT_PIXEL) continue;
    vMask[k] = 0xF;
    // Under a mask the colour does not matter: repeat the previous one, which codes best.
    vPixels[k] = (form == 2 || form == 4) ? nFree : (k > 0 ? vPixels[k - 1] : 0);
  }
  pData->form = form;
  if (form == 2 || form == 4) pData->transparentIndex = nFree;

  if (form == 0) {
    const U32 stride = ((U32)pic.width + 7) & ~7u;
    pData->strideNibbles = stride;
    pData->wordsPixels.assign(stride / 8 * (size_t)pic.height, 0);
    if (bTransparent) pData->wordsMask.assign(pData->wordsPixels.size(), 0);
    for (int row = 0; row < pic.height; row++) {
      for (int x = 0; x < pic.width; x++) {
        size_t k = (size_t)row * stride + x, src = (size_t)row * pic.width + x;
        U32 shift = 28 - 4 * (U32)(k & 7);
        pData->wordsPixels[k / 8] |= (U32)vPixels[src] << shift;
        if (bTransparent) pData->wordsMask[k / 8] |= (U32)vMask[src] << shift;
      }
    }
    return true;
  }
  std::vector<U8> packed = vPackNibbles(vPixels);
  std::vector<U8> packedMask = bTransparent ? vPackNibbles(vMask) : std::vector<U8>();
  if (form == 3 || form == 4) {
    std::string sError;
    std::vector<U8> coded = vCode(packed, &sError);
    std::vector<U8> codedMask = bTransparent && form == 3 ? vCode(packedMask, &sError) : std::vector<U8>();
    if (!sError.empty()) {
      *psError = sError;
      return false;
    }
    bool bGain = !coded.empty() && (form == 4 || !bTransparent || !codedMask.empty());
    if (bGain) {
      pData->pixels = coded;
      pData->mask = codedMask;
      return true;
    }
    if (pic.forcedForm >= 0) {
      *psError = "run-length coding gains nothing for this icon";
      return false;
    }
    form = form == 4 ? 2 : 1;  // plain forms
    pData->form = form;
  }
  pData->pixels = packed;
  if (form == 1 && bTransparent) pData->mask = packedMask;
  return true;
}

// The 16-colour icon as the drawing code sees it, decoded from its data:
// indices or TRANSPARENT_PIXEL, top row first. Used to check the conversion.
inline std::vector<int> vDecodeIcon(const ICON_DATA& d, int width, int height) {
  std::vector<int> out;
  NIBBLE_RLE_STATE sp, sm;
  if (d.form >= 3) U_RLE_NIBBLE_vInit(&sp, d.pixels.data());
  if (d.form == 3 && !d.mask.empty()) U_RLE_NIBBLE_vInit(&sm, d.mask.data());
  size_t k = 0;
  for (int row = 0; row < height; row++) {
    for (int x = 0; x < width; x++, k++) {
      int v, m = 0;
      if (d.form == 0) {
        size_t n = (size_t)row * d.strideNibbles + x;
        v = (int)((d.wordsPixels[n / 8] >> (28 - 4 * (n & 7))) & 0xF);
        if (!d.wordsMask.empty()) m = (int)((d.wordsMask[n / 8] >> (28 - 4 * (n & 7))) & 0xF);
      } else if (d.form <= 2) {
        v = (k & 1) ? (d.pixels[k / 2] & 0xF) : (d.pixels[k / 2] >> 4);
        if (!d.mask.empty()) m = (k & 1) ? (d.mask[k / 2] & 0xF) : (d.mask[k / 2] >> 4);
      } else {
        v = U_RLE_NIBBLE_u8GetNext(&sp);
        if (d.form == 3 && !d.mask.empty()) m = U_RLE_NIBBLE_u8GetNext(&sm);
      }
      bool bHidden = (d.form == 2 || d.form == 4) ? v == d.transparentIndex : m == 0xF;
      out.push_back(bHidden ? TRANSPARENT_PIXEL : v);
    }
  }
  return out;
}

// A full-colour picture: width x height entries R, G, B, A, top row first.
struct RGBA_PICTURE {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<U8> rgba;
};

inline const U8* pu8At(const RGBA_PICTURE& p, int x, int rowFromTop) {
  return &p.rgba[((size_t)rowFromTop * p.width + x) * 4];
}

// Uncompressed 32-bit entries, bottom row first; entries that would read as
// a run mark (R = 90, A = 0) are written as (0, 0, 0, 0): transparent either way.
inline std::vector<U8> vRaw32(const RGBA_PICTURE& p) {
  std::vector<U8> out;
  for (int r = 0; r < p.height; r++) {
    for (int x = 0; x < p.width; x++) {
      const U8* e = pu8At(p, x, p.height - 1 - r);
      if (e[3] == 0) {
        out.insert(out.end(), {0, 0, 0, 0});
      } else {
        out.insert(out.end(), e, e + 4);
      }
    }
  }
  return out;
}

// 32-bit run-length data, bottom row first; runs end at row ends. Fully
// transparent pixels are all written as (0, 0, 0, 0) so that they run.
inline std::vector<U8> vRle32(const RGBA_PICTURE& p) {
  std::vector<U8> out;
  for (int r = 0; r < p.height; r++) {
    int x = 0;
    while (x < p.width) {
      const U8* e = pu8At(p, x, p.height - 1 - r);
      U8 a[4] = {e[0], e[1], e[2], e[3]};
      if (a[3] == 0) a[0] = a[1] = a[2] = 0;
      int n = 1;
      while (x + n < p.width && n < 65536) {
        const U8* f = pu8At(p, x + n, p.height - 1 - r);
        bool bSame = (a[3] == 0 && f[3] == 0) || std::equal(a, a + 4, f);
        if (!bSame) break;
        n++;
      }
      out.insert(out.end(), a, a + 4);
      if (n > 1) {
        U32 c = (U32)n - 1;
        out.insert(out.end(), {90, (U8)(c & 0xFF), (U8)(c >> 8), 0});
      }
      x += n;
    }
  }
  return out;
}

// TRUE when every pixel of the picture is opaque.
inline bool bOpaque(const RGBA_PICTURE& p) {
  for (size_t k = 3; k < p.rgba.size(); k += 4)
    if (p.rgba[k] != 255) return false;
  return true;
}

// Lays the picture over the backdrop it is shown on, its lower-left corner
// at (x, y) of the backdrop (y up from the backdrop's bottom row): each pixel
// becomes (A x picture + (255 - A) x backdrop) / 255, rounded, and opaque.
// FALSE with a message when the picture does not lie inside the backdrop or
// the backdrop is not opaque under it.
inline bool bLayOver(RGBA_PICTURE* pPic, const RGBA_PICTURE& backdrop, int x, int y, std::string* psError) {
  const int top = backdrop.height - y - pPic->height;  // the picture's top row in the backdrop's rows
  if (x < 0 || y < 0 || x + pPic->width > backdrop.width || top < 0) {
    *psError = pPic->name + " at " + std::to_string(x) + "," + std::to_string(y) + " does not lie inside " +
               backdrop.name;
    return false;
  }
  for (int r = 0; r < pPic->height; r++) {
    for (int c = 0; c < pPic->width; c++) {
      U8* e = &pPic->rgba[((size_t)r * pPic->width + c) * 4];
      const U8* b = pu8At(backdrop, x + c, top + r);
      if (b[3] != 255) {
        *psError = backdrop.name + " is not opaque under " + pPic->name;
        return false;
      }
      for (int k = 0; k < 3; k++) e[k] = (U8)((e[k] * e[3] + b[k] * (255 - e[3]) + 127) / 255);
      e[3] = 255;
    }
  }
  return true;
}

// One line of the backdrop list.
struct BACKDROP {
  std::string picture, backdrop;
  int x = 0, y = 0;
};

// Parses the backdrop list; FALSE with a message naming the line on a fault.
inline bool bParseBackdrops(const std::string& sText, std::vector<BACKDROP>* pList, std::string* psError) {
  pList->clear();
  std::istringstream in(sText);
  std::string sLine;
  for (int nLine = 1; std::getline(in, sLine); nLine++) {
    std::string s = sTrim(sLine);
    if (s.empty() || s[0] == '#') continue;
    std::istringstream words(s);
    BACKDROP b;
    std::string sExtra;
    if (!(words >> b.picture >> b.backdrop >> b.x >> b.y) || (words >> sExtra)) {
      *psError = "line " + std::to_string(nLine) + ": cannot read \"" + s + "\"";
      return false;
    }
    pList->push_back(b);
  }
  return true;
}

// The RGB565 value a 16-bit image can store for an entry: pure white
// (the run mark) becomes the nearest other colour.
inline U16 u16Storable(const U8* e) {
  U16 c = (U16)(((e[0] >> 3) << 11) | ((e[1] >> 2) << 5) | (e[2] >> 3));
  return c == 0xFFFF ? (U16)0xFFDF : c;
}

// 16-bit run-length words, bottom row first. Translucent pixels are laid
// over black: the tool lays such pictures over their backdrop first.
inline std::vector<U16> vRle16(const RGBA_PICTURE& p) {
  std::vector<U16> out;
  for (int r = 0; r < p.height; r++) {
    U16 last = 0x0000;
    int x = 0;
    bool bFirst = true;
    while (x < p.width) {
      U8 e[4];
      const U8* s = pu8At(p, x, p.height - 1 - r);
      for (int k = 0; k < 3; k++) e[k] = (U8)(s[k] * s[3] / 255);
      e[3] = 255;
      U16 c = u16Storable(e);
      int n = 1;
      while (x + n < p.width && n < 65535) {
        const U8* f = pu8At(p, x + n, p.height - 1 - r);
        U8 g[3];
        for (int k = 0; k < 3; k++) g[k] = (U8)(f[k] * f[3] / 255);
        if (u16Storable(g) != c) break;
        n++;
      }
      int nRun = n;
      if (!(bFirst && c == 0x0000 && last == 0x0000)) {
        out.push_back(c);  // the row's last colour starts as black: a black run needs no pixel
        nRun = n - 1;
      }
      if (nRun >= 2) {
        out.push_back(0xFFFF);
        out.push_back((U16)nRun);
      } else if (nRun == 1) {
        out.push_back(c);
      }
      last = c;
      bFirst = false;
      x += n;
    }
  }
  return out;
}

}  // namespace iconconv
