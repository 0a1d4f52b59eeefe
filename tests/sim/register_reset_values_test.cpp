// Each module's registers as the data sheet fixes them: the value a register reads after a reset,
// and which bits a write reaches (all ones written, then all zeros, read back through the bus).
// The values are the data sheet's register descriptions; a value not confirmed there says so.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>

#include "sim/board/board.hpp"

namespace {

// Bases and clock gates from the data sheet.
constexpr std::uint32_t kSysCtl = 0x400FE000;
constexpr std::uint32_t kPortA = 0x40004000;
constexpr std::uint32_t kPortD = 0x40007000;
constexpr std::uint32_t kSsi1 = 0x40009000;
constexpr std::uint32_t kUart0 = 0x4000C000;
constexpr std::uint32_t kI2c2 = 0x40022000;
constexpr std::uint32_t kTimer0 = 0x40030000;
constexpr std::uint32_t kAdc0 = 0x40038000;
constexpr std::uint32_t kScs = 0xE000E000;
constexpr std::uint32_t kDwt = 0xE0001000;

struct RegisterCase {
    const char* name;
    std::uint32_t offset;
    std::optional<std::uint32_t> reset;     // nullopt: no documented reset value
    std::optional<std::uint32_t> writable;  // nullopt: not checked (see the case)
};

// A fresh board with every module's clock on; reads each register's reset value, then writes all
// ones and all zeros and reads back what the writable bits let through.
void check(std::uint32_t base, std::span<const RegisterCase> cases) {
    for (const RegisterCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Board board;
        for (const std::uint32_t gate : {0x604u, 0x608u, 0x618u, 0x61Cu, 0x620u, 0x638u}) {
            board.bus.write(kSysCtl + gate, 0xFFFFFFFF);
        }
        const std::uint32_t address = base + c.offset;
        const std::uint32_t before = board.bus.read(address);
        if (c.reset) {
            EXPECT_EQ(before, *c.reset) << "reset value";
        }
        if (c.writable) {
            const std::uint32_t fixed = before & ~*c.writable;
            board.bus.write(address, 0xFFFFFFFF);
            EXPECT_EQ(board.bus.read(address), fixed | *c.writable) << "after all ones";
            board.bus.write(address, 0);
            EXPECT_EQ(board.bus.read(address), fixed) << "after all zeros";
        }
        EXPECT_EQ(board.bus.counters().unmodelled, 0u) << "not modelled";
    }
}

TEST(RegisterResetValues, SystemControl) {
    const RegisterCase cases[] = {
        // RCC and RCC2 keep every bit written (the clock set-up changes fields in place): their
        // writable bits are not checked. Both reset values are unconfirmed.
        {"RCC", 0x060, 0x078E3AD1, std::nullopt},
        {"RCC2", 0x070, 0x07C06810, std::nullopt},
        {"GPIOHBCTL: ports A..J", 0x06C, std::nullopt, 0x1FF},  // reset unconfirmed
        {"RCGCTIMER: timers 0..5", 0x604, std::nullopt, 0x3F},
        {"RCGCGPIO: ports A..K", 0x608, std::nullopt, 0x3FF},
        {"RCGCUART: UART0..7", 0x618, std::nullopt, 0xFF},
        {"RCGCSSI: SSI0..3", 0x61C, std::nullopt, 0xF},
        {"RCGCI2C: I2C0..5", 0x620, std::nullopt, 0x3F},
        {"RCGCADC: ADC0..1", 0x638, std::nullopt, 0x3},
        {"RCGCWTIMER: wide timers 0..5", 0x65C, std::nullopt, 0x3F},
    };
    check(kSysCtl, cases);
}

// PRx reads as ready the modules whose gate is open.
TEST(RegisterResetValues, SystemControlReadyFollowsTheGates) {
    sim::Board board;
    board.bus.write(kSysCtl + 0x608, 0x249);  // RCGCGPIO: ports A, D, G, K
    EXPECT_EQ(board.bus.read(kSysCtl + 0xA08), 0x249u);
    EXPECT_EQ(board.bus.read(kSysCtl + 0xA1C), 0u);  // PRSSI: no SSI clocked
}

TEST(RegisterResetValues, GpioPort) {
    const RegisterCase cases[] = {
        {"GPIODIR", 0x400, 0, 0xFF},
        {"GPIOIS", 0x404, 0, 0xFF},
        {"GPIOIBE", 0x408, 0, 0xFF},
        {"GPIOIEV", 0x40C, 0, 0xFF},
        {"GPIOIM", 0x410, 0, 0xFF},
        {"GPIORIS", 0x414, 0, 0},
        {"GPIOMIS", 0x418, 0, 0},
        {"GPIOAFSEL", 0x420, 0, 0xFF},
        {"GPIODR2R", 0x500, 0xFF, 0xFF},  // reset unconfirmed
        {"GPIODR4R", 0x504, 0, 0xFF},
        {"GPIODR8R", 0x508, 0, 0xFF},
        {"GPIOODR", 0x50C, 0, 0xFF},
        {"GPIOPUR", 0x510, 0, 0xFF},
        {"GPIOPDR", 0x514, 0, 0xFF},
        {"GPIOSLR", 0x518, 0, 0xFF},
        {"GPIODEN", 0x51C, 0, 0xFF},
        {"GPIOLOCK: locked", 0x520, 1, std::nullopt},
        {"GPIOCR: nothing locked on A", 0x524, 0xFF, std::nullopt},
        {"GPIOAMSEL", 0x528, 0, 0xFF},
        {"GPIOPCTL: 4 bits per pin", 0x52C, 0, 0xFFFFFFFF},
        {"GPIOADCCTL", 0x530, 0, 0xFF},
        {"GPIODMACTL", 0x534, 0, 0xFF},
    };
    check(kPortA, cases);
    const RegisterCase locked[] = {
        // PD7 (NMI) comes out of reset locked (unconfirmed): its CR bit is 0, and so DEN bit 7
        // does not take a write.
        {"GPIOCR of port D", 0x524, 0x7F, std::nullopt},
        {"GPIODEN of port D", 0x51C, 0, 0x7F},
    };
    check(kPortD, locked);
}

TEST(RegisterResetValues, Ssi) {
    const RegisterCase cases[] = {
        {"SSICR0: DSS, FRF, SPO, SPH, SCR", 0x000, std::nullopt, 0xFFFF},
        {"SSICR1: LBM, SSE, MS, SOD, EOT", 0x004, std::nullopt, 0x1F},
        {"SSISR: TFE and TNF", 0x00C, 0x3, 0},  // reset unconfirmed
        // CPSDVSR is even: its bit 0 reads 0.
        {"SSICPSR", 0x010, std::nullopt, 0xFE},
        {"SSIIM: RORIM, RTIM, RXIM, TXIM", 0x014, std::nullopt, 0xF},
        {"SSIDMACTL: RXDMAE, TXDMAE", 0x024, std::nullopt, 0x3},
        {"SSICC: CS", 0xFC8, std::nullopt, 0xF},
    };
    check(kSsi1, cases);
}

TEST(RegisterResetValues, I2cMaster) {
    const RegisterCase cases[] = {
        {"I2CMSA: RS, SA", 0x000, std::nullopt, 0xFF},
        {"I2CMDR: DATA", 0x008, std::nullopt, 0xFF},
        {"I2CMTPR: TPR, HS", 0x00C, std::nullopt, 0xFF},
        {"I2CMIMR: IM, CLKIM", 0x010, std::nullopt, 0x3},
        {"I2CMCR: LPBK, MFE, SFE, GFE", 0x020, std::nullopt, 0x71},
        {"I2CMCLKOCNT: CNTL", 0x024, std::nullopt, 0xFF},
        // Live line state: both lines held high by the board's pull-ups on an idle bus.
        {"I2CMBMON: SCL, SDA", 0x02C, 0x3, 0},
    };
    check(kI2c2, cases);
}

TEST(RegisterResetValues, Timer) {
    const RegisterCase cases[] = {
        {"GPTMCFG", 0x000, std::nullopt, 0x7},
        {"GPTMTAMR: TAMR .. TAPLO", 0x004, std::nullopt, 0xFFF},
        {"GPTMTBMR", 0x008, std::nullopt, 0xFFF},
        {"GPTMCTL", 0x00C, std::nullopt, 0x6F7F},
        {"GPTMIMR", 0x018, std::nullopt, 0x10F1F},
        {"GPTMTAILR", 0x028, 0xFFFFFFFF, 0xFFFFFFFF},  // reset unconfirmed
        {"GPTMTAR", 0x048, 0xFFFFFFFF, std::nullopt},  // unconfirmed
        {"GPTMTAV", 0x050, 0xFFFFFFFF, std::nullopt},  // unconfirmed
    };
    check(kTimer0, cases);
}

TEST(RegisterResetValues, Uart) {
    const RegisterCase cases[] = {
        {"UARTFR: TXFE, RXFE", 0x018, 0x90, 0},  // reset unconfirmed
        {"UARTIBRD: DIVINT", 0x024, std::nullopt, 0xFFFF},
        {"UARTFBRD: DIVFRAC", 0x028, std::nullopt, 0x3F},
        {"UARTLCRH: BRK .. SPS", 0x02C, std::nullopt, 0xFF},
        // TXE and RXE set, UARTEN clear (unconfirmed).
        {"UARTCTL", 0x030, 0x300, 0xCFBF},
        {"UARTIFLS: TXIFLSEL, RXIFLSEL", 0x034, std::nullopt, 0x3F},
        {"UARTIM", 0x038, std::nullopt, 0x17FF},
        {"UARTCC: CS", 0xFC8, std::nullopt, 0xF},
    };
    check(kUart0, cases);
}

TEST(RegisterResetValues, Adc) {
    const RegisterCase cases[] = {
        {"ADCACTSS: ASEN0..3", 0x000, std::nullopt, 0xF},
        {"ADCIM: MASK0..3, DCONSS0..3", 0x008, std::nullopt, 0x000F000F},
        {"ADCEMUX: EM0..3", 0x014, std::nullopt, 0xFFFF},
        {"ADCSSPRI: SS0..3", 0x020, std::nullopt, 0x3333},
        {"ADCSSMUX0: 8 steps", 0x040, std::nullopt, 0xFFFFFFFF},
        {"ADCSSMUX1: 4 steps", 0x060, std::nullopt, 0xFFFF},
        {"ADCSSCTL1: 4 steps", 0x064, std::nullopt, 0xFFFF},
        {"ADCSSMUX3: 1 step", 0x0A0, std::nullopt, 0xF},
        // Nothing converted: the FIFO is empty.
        {"ADCSSFSTAT1: EMPTY", 0x06C, 0x100, 0},
    };
    check(kAdc0, cases);
}

TEST(RegisterResetValues, SystemControlSpace) {
    const RegisterCase cases[] = {
        {"PRI0: 3 bits per input", 0x400, std::nullopt, 0xE0E0E0E0},
        {"VTABLE: OFFSET", 0xD08, 0, 0xFFFFFC00},
        {"CPAC: CP10, CP11", 0xD88, std::nullopt, 0x00F00000},
        // SysTick: the control bits below COUNT (read-only); a 24-bit reload value, unknown after
        // reset. STCTRL's reset value is unconfirmed for this chip.
        {"STCTRL: ENABLE, INTEN, CLK_SRC", 0x010, std::nullopt, 0x7},
        {"STRELOAD: RELOAD", 0x014, std::nullopt, 0x00FFFFFF},
        // DEMCR: the board keeps TRCENA alone (the vector catch and monitor bits concern a
        // debugger); clear after power-up.
        {"DEMCR: TRCENA", 0xDFC, 0, 0x01000000},
    };
    check(kScs, cases);
}

// The data watchpoint and trace unit: DWT_CTRL's NUMCOMP reads 4 (the Cortex-M4's comparators) and
// its feature bits 0 (all present); the cycle counter takes any value and holds it while disabled.
TEST(RegisterResetValues, DataWatchpointAndTrace) {
    const RegisterCase cases[] = {
        {"DWT_CTRL: NUMCOMP 4, CYCCNTENA", 0x000, 0x40000000, 0x1},
        {"DWT_CYCCNT", 0x004, std::nullopt, 0xFFFFFFFF},
    };
    check(kDwt, cases);
}

}  // namespace
