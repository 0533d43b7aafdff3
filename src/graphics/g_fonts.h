// Bitmap fonts: one bit per pixel glyphs compiled into the program, drawn as
// single characters (G_FONTS_) and measured.
//
// Text is a string of bytes; each byte value selects one of the 256 glyph
// slots of a font, so each language's texts are kept in the single-byte code
// of the font set that language uses (the Latin set or the
// Croatian/Russian/Bulgarian set, see graphics/u_fonts.h).
//
// Glyph bitmap: u32Height rows from the top row down; each row takes
// ceil(u32Width / 8) bytes, the most significant bit of a byte being the
// leftmost pixel; a 1 bit is drawn in the text colour, a 0 bit leaves the
// background. A character drawn at anchor (x, y) has its baseline on row y:
// glyph row i (0 = top) lands on y + (u32Height - u32Descender - 1) - i and
// its left column is x.
//
// The glyph data of every font is generated at build time by tools/fontgen
// (fonts.txt lists the fonts and their metrics).
#pragma once

#include "graphics/g_bitmap.h"

typedef struct tag_CHAR_DESC {
  const U8* pBuffer;  // the glyph's rows
  U32 u32Width;       // advance in pixels, the glyph's blank columns included
} CHAR_DESC;

typedef struct tag_FONT_DEF {
  union {
    // 256 pointers indexed by byte value, null where the font has no glyph
    const CHAR_DESC* const* ppCharDesc;
    // font data of another form (no font uses it)
    const U8* pu8TTFdata;
  };
  U32 u32Height;            // pixel rows of every glyph
  U32 u32Ascender;          // blank rows reserved above the letters
  U32 u32Descender;         // rows below the baseline
  U32 u32MaxWidth;          // width of the widest glyph
  U32 u32InterCharSpacing;  // spacing designed into the glyphs (widths include it)
} FONT_DEF;

// ---- Drawing and measuring one character ----------------------------------
// Draws one character: only the set pixels, each through G_PIXEL_vPut (the
// clip applies). A font without a glyph table draws a filled 6 x 6 box, a
// byte without a glyph a filled (u32Height - 1) square, both with their
// lower-left corner on the anchor. A null anchor or font is fatal.
void G_FONTS_vPut(BITMAP* pDest, COLOR colorFont, const POINT* pAnchor, const FONT_DEF* pFont, BYTE ucCharacter);
// The glyph's u32Width; u32Height when the font has no glyph for the byte;
// 6 when the font has no glyph table; 0 for a null font.
U32 G_FONTS_u32GetWidth(const FONT_DEF* pFont, BYTE ucCharacter);
// The metrics of the record (0 for a null font).
U32 G_FONTS_u32GetHeight(const FONT_DEF* pFont);
U32 G_FONTS_u32GetAscenderHeight(const FONT_DEF* pFont);
U32 G_FONTS_u32GetDescenderHeight(const FONT_DEF* pFont);
// u32Height - u32Ascender - u32Descender.
U32 G_FONTS_u32GetCoreHeight(const FONT_DEF* pFont);
U32 G_FONTS_u32GetMaxWidth(const FONT_DEF* pFont);
U32 G_FONTS_u32GetInterCharSpacing(const FONT_DEF* pFont);

// ---- The font catalogue ----------------------------------------------------
// Readout and label fonts. Those of about 18 glyphs are digit fonts: space,
// the double and single quote, hyphen, full stop, slash, the digits, colon
// and the degree sign (byte 186), some with one to six of the letters
// N S E W F C; the others carry full alphabets.
extern const FONT_DEF* const f7x10_font_def_ptr;
extern const FONT_DEF* const f9x14_font_def_ptr;
extern const FONT_DEF* const f13x19_font_def_ptr;
extern const FONT_DEF* const f15x21_font_def_ptr;
extern const FONT_DEF* const f16x26_font_def_ptr;
extern const FONT_DEF* const f18x32_font_def_ptr;
extern const FONT_DEF* const f21x33_font_def_ptr;
extern const FONT_DEF* const f22x32_font_def_ptr;
extern const FONT_DEF* const f34x62_font_def_ptr;
extern const FONT_DEF* const f29x44_font_def_ptr;
extern const FONT_DEF* const f25x44_font_def_ptr;
extern const FONT_DEF* const f32x48_font_def_ptr;
extern const FONT_DEF* const f40x60_font_def_ptr;
extern const FONT_DEF* const f40x71_font_def_ptr;
extern const FONT_DEF* const f44x76_font_def_ptr;
extern const FONT_DEF* const f18x27_font_def_ptr;
extern const FONT_DEF* const a24x37_font_def_ptr;
extern const FONT_DEF* const a42x66_font_def_ptr;
extern const FONT_DEF* const f58x88_font_def_ptr;
extern const FONT_DEF* const a58x88_font_def_ptr;
extern const FONT_DEF* const a87x133_font_def_ptr;
extern const FONT_DEF* const myriad_9x14_font_def_ptr;
extern const FONT_DEF* const myriad_15x21_font_def_ptr;
extern const FONT_DEF* const myriad_21x33_font_def_ptr;
extern const FONT_DEF* const myriad_22x32_font_def_ptr;
extern const FONT_DEF* const myriad_29x44_font_def_ptr;
extern const FONT_DEF* const myriad_42x66_font_def_ptr;
extern const FONT_DEF* const a14x21_font_def_ptr;
extern const FONT_DEF* const myr33x44_font_def_ptr;
extern const FONT_DEF* const a34x53_font_def_ptr;
extern const FONT_DEF* const a38x60_font_def_ptr;
extern const FONT_DEF* const f17x21_font_def_ptr;
extern const FONT_DEF* const f21x38_font_def_ptr;
extern const FONT_DEF* const f31x57_font_def_ptr;
extern const FONT_DEF* const a29x44_font_def_ptr;
extern const FONT_DEF* const f13x19a_font_def_ptr;
extern const FONT_DEF* const f19x30_font_def_ptr;
extern const FONT_DEF* const pelvar_6x11short_font_def_ptr;
extern const FONT_DEF* const f65x133_font_def_ptr;
extern const FONT_DEF* const a15x25_font_def_ptr;
extern const FONT_DEF* const atwentfourfourthreegreek_font_def_ptr;
extern const FONT_DEF* const atwentfourfourthreeRUS_font_def_ptr;
extern const FONT_DEF* const aonehunsixteenonehunsixnine_font_def_ptr;
extern const FONT_DEF* const aonehuntwentfiveonehuneightone_font_def_ptr;

// The two sets of the three standard text fonts (equal metrics in both).
extern const FONT_DEF pelvar_9x13_font_def;
extern const FONT_DEF pelvar_9x13_Cro_Rus_font_def;
extern const FONT_DEF pelvar_11x14_font_def;
extern const FONT_DEF pelvar_11x14_Cro_Rus_font_def;
extern const FONT_DEF pelvar_16x17_font_def;
extern const FONT_DEF pelvar_16x17_Cro_Rus_font_def;

// The standard text fonts of the current language (U_FONTS_vSelectFontSet
// repoints them; the Latin set until then). Code that draws standard text
// reads them afresh each time.
extern const FONT_DEF* std_9x13_font_def_ptr;
extern const FONT_DEF* std_11x14_font_def_ptr;
extern const FONT_DEF* std_16x17_font_def_ptr;

// Every font record by name, in the order of tools/fontgen/fonts.txt (for
// tests and developer tools).
typedef struct tag_G_FONTS_ENTRY {
  const char* pcName;
  const FONT_DEF* pFont;
} G_FONTS_ENTRY;
extern const G_FONTS_ENTRY G_FONTS_atCatalogue[];
extern const U32 G_FONTS_u32CatalogueCount;
