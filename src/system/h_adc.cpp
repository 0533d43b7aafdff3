// On-chip analogue converter: no conversions on this board.
#include "system/h_adc.h"

#include "platform/dd_adc.h"

U16 H_ADC_u16Read(U8 u8Channel) {
  DD_ADC_vStartConversion();
  DD_ADC_vWaitForConversionReady();
  return DD_ADC_u16Read();
}
