// The kept effect of the gauge views' drawing steps: a dial's marks and
// scale, a turned compass card, a level bar, the frame picture, one text.
// A step is named by a key holding every input of its drawing; its effect
// is kept as the pixels it may touch, with their values before and after.
// When the same key comes again over the same pixels (every kept "before"
// value equal to the buffer's), the "after" values are copied in instead of
// drawing: the result is the drawing's, pixel for pixel. Otherwise the step
// is drawn and its new before and after values are kept.
//
// A key met for the first time is only drawn (a value changing every frame
// costs nothing more); the second time, the pixels it may touch are found,
// by drawing it on two probe buffers, one all 0x0000 and one all 0xFFFF,
// and taking every pixel either changed: a step's pixel depends only on its
// key and on that pixel's old value (every primitive the views use blends
// pixel by pixel), so no old value beyond them is read.
//
// Keys are forgotten when the views' static part is drawn again (layout,
// palette, units or size changed). Runs on the view task's thread only.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"

// Which drawing a key is for: keys of different steps never meet.
enum GAUGE_MEMO_SITE : U32 {
  GAUGE_MEMO_TEXT = 1,
  GAUGE_MEMO_TEXT_AT,
  GAUGE_MEMO_PICTURE,
  GAUGE_MEMO_ARC_DIAL,
  GAUGE_MEMO_COMPASS,
  GAUGE_MEMO_LEVEL_BAR,
  GAUGE_MEMO_ENGINE_TACH,
  GAUGE_MEMO_ENGINE_LEVEL,
};

// The inputs of one step as bytes. A key too long for its room is unusable
// and its step is always drawn.
class CGaugeKey {
 public:
  static constexpr std::size_t ROOM = 320;
  explicit CGaugeKey(GAUGE_MEMO_SITE eSite);
  template <class T>
  CGaugeKey& Add(const T& v) {
    vAddBytes(&v, sizeof v);
    return *this;
  }
  // A text with its end, so that "1" "23" and "12" "3" differ.
  CGaugeKey& AddText(const char* pText);
  BOOLEAN bUsable(void) const { return m_bUsable; }
  const U8* pBytes(void) const { return m_au8Bytes; }
  std::size_t nLength(void) const { return m_nLength; }

 private:
  void vAddBytes(const void* p, std::size_t n);
  U8 m_au8Bytes[ROOM];
  std::size_t m_nLength = 0;
  BOOLEAN m_bUsable = TRUE;
};

typedef void (*GAUGE_MEMO_DRAW)(BITMAP* pBitmap, void* pvContext);

// Draws the step through pfnDraw, or copies in its kept effect (see above).
void GAUGE_MEMO_vDraw(BITMAP* pBitmap, const CGaugeKey& key, GAUGE_MEMO_DRAW pfnDraw, void* pvContext);

template <class F>
void GAUGE_MEMO_vDraw(BITMAP* pBitmap, const CGaugeKey& key, F&& fnDraw) {
  using FN = std::remove_reference_t<F>;
  GAUGE_MEMO_vDraw(
      pBitmap, key, [](BITMAP* p, void* pv) { (*static_cast<FN*>(pv))(p); },
      const_cast<void*>(static_cast<const void*>(std::addressof(fnDraw))));
}

// Forgets every kept step (the static part is drawn again).
void GAUGE_MEMO_vForgetAll(void);
// FALSE: every step is drawn (tests compare the two ways); TRUE at start.
void GAUGE_MEMO_vEnable(BOOLEAN bEnable);
// Steps copied in and steps drawn since the start, for tests.
U32 GAUGE_MEMO_u32Replays(void);
U32 GAUGE_MEMO_u32Draws(void);
