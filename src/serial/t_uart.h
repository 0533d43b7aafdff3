// Task body of UARTTASK.
#pragma once

void T_UART_vMain(void);
