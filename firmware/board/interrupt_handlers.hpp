// Handlers of the three peripheral interrupts the board set-ups enable: UART0 receive (vector 21),
// timer 0A (vector 35) and timer 1A (vector 37).
#pragma once

// Plain C names, as the vector table's other entries.
extern "C" {
void ISR_UART0();
void ISR_Timer0();
void ISR_Timer1();
}
