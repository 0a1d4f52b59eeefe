// Synchronous serial interface (SSI) operations: port set-up and the word-level FIFO exchange.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t SSI1_BASE = 0x40009000;

// Frame formats: the Freescale SPI modes carry clock polarity in bit 0 and clock phase in bit 1;
// bits 5:4 select the other frame formats.
inline constexpr std::uint32_t SSI_FRF_MOTO_MODE_0 = 0x00000000;  // clock idles low, rising edge
inline constexpr std::uint32_t SSI_FRF_MOTO_MODE_1 = 0x00000002;
inline constexpr std::uint32_t SSI_FRF_MOTO_MODE_2 = 0x00000001;
inline constexpr std::uint32_t SSI_FRF_MOTO_MODE_3 = 0x00000003;
inline constexpr std::uint32_t SSI_FRF_TI = 0x00000010;
inline constexpr std::uint32_t SSI_FRF_NMW = 0x00000020;

inline constexpr std::uint32_t SSI_MODE_MASTER = 0x00000000;
inline constexpr std::uint32_t SSI_MODE_SLAVE = 0x00000001;
inline constexpr std::uint32_t SSI_MODE_SLAVE_OD = 0x00000002;  // slave with its output off

// Frame format, master or slave, bit rate and data width (4..16 bits). Leaves the port disabled, as
// its registers may only change then. The bit rate is the clock divided by an even prescaler of at
// least 2 and a serial clock rate of 1..256, both taken from clock / bit_rate truncated, so a rate
// that does not divide the clock evenly comes out faster than asked (5 MHz from 16 MHz gives 8
// MHz). A bit rate or clock of 0, or a width outside 4..16, leaves the port as it was.
void SSIConfigSetExpClk(std::uint32_t base, std::uint32_t ssi_clock_hz, std::uint32_t protocol,
                        std::uint32_t mode, std::uint32_t bit_rate, std::uint32_t data_width);
void SSIEnable(std::uint32_t base);
void SSIDisable(std::uint32_t base);
// Queues one frame; waits while the transmit FIFO is full.
void SSIDataPut(std::uint32_t base, std::uint32_t data);
// Takes one received frame; waits until the receive FIFO holds one.
void SSIDataGet(std::uint32_t base, std::uint32_t* data);
// Takes one received frame if there is one: returns 1 and stores it, else returns 0.
std::int32_t SSIDataGetNonBlocking(std::uint32_t base, std::uint32_t* data);
// True while a frame is on the wire or frames wait in the transmit FIFO.
bool SSIBusy(std::uint32_t base);
