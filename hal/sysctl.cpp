// System clock set-up and read-back, module clock gates, and the calibrated busy wait.
#include "hal/sysctl.hpp"

#include <array>

#include "hal/platform.hpp"
#include "hal/regs/access.hpp"
#include "hal/regs/sysctl.hpp"

namespace {

using namespace hal::reg;

constexpr std::uint32_t kRis = SYSCTL_BASE + SYSCTL_RIS;
constexpr std::uint32_t kMisc = SYSCTL_BASE + SYSCTL_MISC;
constexpr std::uint32_t kRcc = SYSCTL_BASE + SYSCTL_RCC;
constexpr std::uint32_t kRcc2 = SYSCTL_BASE + SYSCTL_RCC2;

constexpr std::uint32_t kPioscHz = 16000000;
constexpr std::uint32_t kLfioscHz = 30000;  // nominal; the low-frequency oscillator is imprecise
constexpr std::uint32_t kHibernationOscHz = 32768;
constexpr std::uint32_t kPllHz =
    400000000;  // the PLL output; the divider sees it halved unless DIV400

// Main-oscillator frequency by RCC.XTAL; 0 where the code is reserved.
constexpr std::array<std::uint32_t, 32> kCrystalHz = {
    0,        0,        0,        0,        0,        0,        4000000,  4096000,
    4915200,  5000000,  5120000,  6000000,  6144000,  7372800,  8000000,  8192000,
    10000000, 12000000, 12288000, 13560000, 14318180, 16000000, 16384000, 18000000,
    20000000, 24000000, 25000000, 0,        0,        0,        0,        0,
};
static_assert(kCrystalHz[0x15] == 16000000 && kCrystalHz[0x1A] == 25000000);

// How often a raw status bit is polled before the clock set-up stops waiting for an oscillator or
// the PLL. Both come up well within this on a sound board; the limit only keeps a dead crystal from
// hanging the start-up.
constexpr std::uint32_t kSettlePolls = 0x8000;

// The configuration word uses RCC's layout; these are the fields taken from it.
constexpr std::uint32_t kSourceFields =
    SYSCTL_RCC_MOSCDIS | SYSCTL_RCC_OSCSRC.mask() | SYSCTL_RCC_PWRDN;
constexpr std::uint32_t kDividerFields = SYSCTL_RCC_SYSDIV.mask() | SYSCTL_RCC_USESYSDIV;
constexpr std::uint32_t kFirstValidXtal = 0x06;

bool wait_for_raw_status(std::uint32_t bit) {
    for (std::uint32_t poll = 0; poll < kSettlePolls; ++poll) {
        if ((mmio::read32(kRis) & bit) != 0) {
            return true;
        }
    }
    return false;
}

std::uint32_t oscillator_hz(std::uint32_t source, std::uint32_t xtal) {
    switch (source) {
        case OSCSRC_MOSC:
            return kCrystalHz[xtal & 0x1F];
        case OSCSRC_PIOSC:
            return kPioscHz;
        case OSCSRC_PIOSC_DIV4:
            return kPioscHz / 4;
        case OSCSRC_LFIOSC:
            return kLfioscHz;
        case OSCSRC2_32768HZ:
            return kHibernationOscHz;
        default:
            return 0;
    }
}

// Module clock gates: bits 15:8 of a peripheral identifier are its register's offset inside the
// RCGC and PR blocks, bits 7:0 its bit there.
constexpr std::uint32_t gate_register(std::uint32_t peripheral) {
    return (peripheral >> 8) & 0xFF;
}
constexpr std::uint32_t gate_bit(std::uint32_t peripheral) {
    return peripheral & 0xFF;
}
constexpr bool valid_gate(std::uint32_t peripheral) {
    return gate_bit(peripheral) < 32;
}

}  // namespace

void SysCtlClockSet(std::uint32_t config) {
    std::uint32_t rcc = mmio::read32(kRcc);
    const bool mosc_was_off = (rcc & SYSCTL_RCC_MOSCDIS) != 0;

    // Run from the raw oscillator, undivided, while sources and divider change; RCC governs from
    // here on (RCC is written before RCC2).
    rcc = (rcc | SYSCTL_RCC_BYPASS) & ~SYSCTL_RCC_USESYSDIV;
    mmio::write32(kRcc, rcc);
    mmio::write32(kRcc2, (mmio::read32(kRcc2) | SYSCTL_RCC2_BYPASS2) & ~SYSCTL_RCC2_USERCC2);

    const bool use_pll = (config & SYSCTL_RCC_BYPASS) == 0;
    if (use_pll) {
        mmio::write32(kMisc, SYSCTL_RIS_PLLLRIS);  // forget a lock from an earlier set-up
    }

    // A main oscillator that is to clock the system is started, and given time to power up, before
    // it is selected.
    const bool mosc_wanted =
        SYSCTL_RCC_OSCSRC.get(config) == OSCSRC_MOSC && (config & SYSCTL_RCC_MOSCDIS) == 0;
    if (mosc_wanted && mosc_was_off) {
        rcc &= ~SYSCTL_RCC_MOSCDIS;
        mmio::write32(kRcc, rcc);
        wait_for_raw_status(SYSCTL_RIS_MOSCPUPRIS);
    }

    // Oscillator source, main-oscillator enable and PLL power. A word that names no valid crystal
    // (XTAL below 4 MHz is reserved) keeps the crystal setting the chip already has.
    rcc = (rcc & ~kSourceFields) | (config & kSourceFields);
    if (SYSCTL_RCC_XTAL.get(config) >= kFirstValidXtal) {
        rcc = SYSCTL_RCC_XTAL.put(rcc, SYSCTL_RCC_XTAL.get(config));
    }
    mmio::write32(kRcc, rcc);

    rcc = (rcc & ~kDividerFields) | (config & kDividerFields);
    mmio::write32(kRcc, rcc);

    // The PLL enters the clock path only once it has locked; otherwise the system keeps running
    // from the oscillator (SysCtlClockGet then reports that frequency).
    if (use_pll && wait_for_raw_status(SYSCTL_RIS_PLLLRIS)) {
        mmio::write32(kRcc, rcc & ~SYSCTL_RCC_BYPASS);
    }
}

std::uint32_t SysCtlClockGet() {
    const std::uint32_t rcc = mmio::read32(kRcc);
    const std::uint32_t rcc2 = mmio::read32(kRcc2);
    const bool rcc2_rules = (rcc2 & SYSCTL_RCC2_USERCC2) != 0;

    const std::uint32_t source =
        rcc2_rules ? SYSCTL_RCC2_OSCSRC2.get(rcc2) : SYSCTL_RCC_OSCSRC.get(rcc);
    const bool bypass =
        rcc2_rules ? (rcc2 & SYSCTL_RCC2_BYPASS2) != 0 : (rcc & SYSCTL_RCC_BYPASS) != 0;
    const std::uint32_t sysdiv =
        rcc2_rules ? SYSCTL_RCC2_SYSDIV2.get(rcc2) : SYSCTL_RCC_SYSDIV.get(rcc);

    if (!bypass) {
        // Through the PLL the divider always applies: to 400 MHz with DIV400 (one more divider
        // bit), else to 200 MHz.
        if (rcc2_rules && (rcc2 & SYSCTL_RCC2_DIV400) != 0) {
            const std::uint32_t lsb = (rcc2 & SYSCTL_RCC2_SYSDIV2LSB) != 0 ? 1 : 0;
            return kPllHz / (((sysdiv << 1) | lsb) + 1);
        }
        return kPllHz / 2 / (sysdiv + 1);
    }
    const std::uint32_t input = oscillator_hz(source, SYSCTL_RCC_XTAL.get(rcc));
    return (rcc & SYSCTL_RCC_USESYSDIV) != 0 ? input / (sysdiv + 1) : input;
}

#if defined(OPTERM_TARGET)

// Three cycles per count on the Cortex-M4: SUBS (1) and a taken BNE (2). The function is aligned so
// that the two-instruction loop sits in one fetch word wherever the linker puts it, which keeps the
// count per cycle the same from build to build. A count of 0 wraps and spins 2^32 times.
__attribute__((naked, aligned(8))) void SysCtlDelay(std::uint32_t /*count*/) {
    __asm__ volatile(
        "1:  subs r0, #1\n"
        "    bne 1b\n"
        "    bx lr\n");
}

#else

// The same cost as the loop on the chip, including the wrap of a count of 0.
void SysCtlDelay(std::uint32_t count) {
    constexpr std::uint64_t kCyclesPerCount = 3;
    constexpr std::uint64_t kWrappedCount = 1ull << 32;
    hal::spend_cycles(kCyclesPerCount * (count == 0 ? kWrappedCount : count));
}

#endif

void SysCtlPeripheralEnable(std::uint32_t peripheral) {
    if (!valid_gate(peripheral)) {
        return;
    }
    set_bits(SYSCTL_BASE + SYSCTL_RCGC_BLOCK + gate_register(peripheral),
             1u << gate_bit(peripheral));
}

bool SysCtlPeripheralReady(std::uint32_t peripheral) {
    if (!valid_gate(peripheral)) {
        return false;
    }
    const std::uint32_t ready =
        mmio::read32(SYSCTL_BASE + SYSCTL_PR_BLOCK + gate_register(peripheral));
    return ((ready >> gate_bit(peripheral)) & 1u) != 0;
}
