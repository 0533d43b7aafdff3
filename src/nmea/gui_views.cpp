// Least forms of the four instrument gauge views (background only).
#include "nmea/gui_views.h"

#include "graphics/g_box.h"

namespace {

// The shared static bitmap holds one view's static part at a time.
const CGaugeViewBase* s_pStaticOwner = nullptr;
t_TEXT s_noLabels[1];

}  // namespace

CGaugeViewBase::CGaugeViewBase(U32 u32ViewID) : CView(u32ViewID), m_bRedrawStatic(TRUE) {
  m_DigitalWnd.Initiaze(nullptr, 0, s_noLabels, 0);
}

void CGaugeViewBase::Draw(BITMAP* pBitmap, int x, int y) {
  (void)x;
  (void)y;
  if (pBitmap == nullptr) return;
  BITMAP* pStatic = CDigitalWnd::pScreenBitmap;
  if (pStatic == nullptr || pStatic->pBuffer == nullptr) {
    const POINT origin{0, 0};
    G_BOX_vDrawFilled(pBitmap, GAUGE_BACKGROUND, &origin, 800, 600);
    return;
  }
  if (m_bRedrawStatic || s_pStaticOwner != this) {
    const POINT origin{0, 0};
    G_BOX_vDrawFilled(pStatic, GAUGE_BACKGROUND, &origin, 800, 600);
    m_bRedrawStatic = FALSE;
    s_pStaticOwner = this;
  }
  m_DigitalWnd.CopyBitmap(pBitmap, 800, 600);
}

void CGaugeViewBase::UpdateDataSource(void) {
  m_DigitalWnd.RecalcTUVFontSizeEnable();
  m_bRedrawStatic = TRUE;
}

void CGaugeViewBase::vSetRedrawStaticPart(void) {
  m_DigitalWnd.RecalcTUVFontSizeEnable();
  m_bRedrawStatic = TRUE;
}

void CGaugeViewBase::vAdjustDIRange(void) {}
