// Set-up of the board peripherals beside the display, the clock chip and the serial memories: the
// two periodic timers whose handlers drive PD1 and PH4, the ADC sample sequence, interrupt-driven
// UART0 reception and the I2C0 master. Each runs after mcu_clock_init; the timers after Init_SSI1,
// which makes PD1 and PH4 outputs.
#pragma once

// Timer 0: full-width periodic, 5 ms, interrupt on time-out (ISR_Timer0 toggles PD1).
void Init_Timer0();
// Timer 1: full-width periodic, 100 ms, interrupt on time-out (ISR_Timer1 toggles PH4).
void Init_Timer1();
// ADC0 sequencer 1: inputs 3, 2, 1, 0 on a processor trigger; configured and enabled, not started.
void Init_ADC();
// UART0 at 9600 baud 8N1 with its receive time-out interrupt (ISR_UART0 takes the characters).
void Init_UART0();
// I2C0 master at 100 kbit/s on PB2/PB3, addressed to 0x1F for transmitting.
void Init_I2C0();
