// Screen output: forwards to the LCD driver.
#include "graphics/h_display.h"

#include "platform/dd_lcd.h"

// Passes calls straight on to the LCD driver and keeps no state of its own. A null bitmap or dump
// buffer is ignored before the driver is reached. Start-up initialises the driver before switching
// the power on.
void H_DISPLAY_vInitScreen(MBOX mailbox) {
  (void)mailbox;
  DD_LCD_vInit();
  DD_LCD_vDisplayPowerOn();
}

U32* H_DISPLAY_pu32GetDisplayBuffer(void) { return DD_LCD_pu32GetDisplayBuffer(); }

void H_DISPLAY_vDisplayBitmap(BITMAP* pBitmap) {
  if (pBitmap != nullptr) DD_LCD_vDisplayScreen(pBitmap->pBuffer);
}

void H_DISPLAY_vFreeDisplayBuffer(U32* pu32Buffer) { DD_LCD_vFreeDisplayBuffer(pu32Buffer); }

SCREEN_BUFFER* H_DISPLAY_psbGetFrameBufferPointer(void) {
  // The driver's pointer is only retyped, so null stays null.
  return reinterpret_cast<SCREEN_BUFFER*>(DD_LCD_pu32GetFrameBufferPointer());
}

void H_DISPLAY_vScreenDump(SCREEN_BUFFER* psbBuffer) {
  if (psbBuffer != nullptr) DD_LCD_vScreenDump(*psbBuffer);
}

void H_DISPLAY_vPowerDown(void) {
  DD_LCD_vCLS();
  DD_LCD_vDisplayOff();
  DD_LCD_vDisplayPowerOff();
  DD_LCD_vLCDPowerOff();
}
