// SSI set-up and FIFO access. Every wait polls the status register without a limit: on a sound
// port each ends after at most a few frame times.
#include "hal/ssi.hpp"

#include "hal/platform.hpp"
#include "hal/regs/access.hpp"
#include "hal/regs/ssi.hpp"

namespace {

using namespace hal::reg;

constexpr std::uint32_t kMinWidth = 4;
constexpr std::uint32_t kMaxWidth = 16;
constexpr std::uint32_t kPolarityBit = 0x1;
constexpr std::uint32_t kPhaseBit = 0x2;
constexpr std::uint32_t kFormatBits = 0x30;

struct ClockDivider {
    std::uint32_t prescaler;  // CPSDVSR
    std::uint32_t scr;        // serial clock rate: the clock is divided by scr + 1 more
};

// The smallest even prescaler for which the rest of clock / bit_rate (truncated at each step) fits
// the serial clock rate. A rate above half the clock gets the fastest setting, one below the
// slowest the port can make gets the slowest.
constexpr ClockDivider clock_divider(std::uint32_t ssi_clock_hz, std::uint32_t bit_rate) {
    const std::uint32_t divisor = ssi_clock_hz / bit_rate;
    for (std::uint32_t prescaler = SSI_MIN_PRESCALER; prescaler <= SSI_MAX_PRESCALER;
         prescaler += 2) {
        const std::uint32_t rest = divisor / prescaler;
        if (rest <= SSI_MAX_SCR + 1) {
            return {prescaler, rest == 0 ? 0 : rest - 1};
        }
    }
    return {SSI_MAX_PRESCALER, SSI_MAX_SCR};
}

static_assert(clock_divider(16000000, 5000000).prescaler == 2 &&
              clock_divider(16000000, 5000000).scr == 0);
static_assert(clock_divider(16000000, 1000000).prescaler == 2 &&
              clock_divider(16000000, 1000000).scr == 7);
static_assert(clock_divider(16000000, 20000000).scr == 0);
static_assert(clock_divider(16000000, 100).prescaler == SSI_MAX_PRESCALER &&
              clock_divider(16000000, 100).scr == SSI_MAX_SCR);

constexpr std::uint32_t control1_for(std::uint32_t mode) {
    switch (mode) {
        case SSI_MODE_SLAVE:
            return SSI_CR1_MS;
        case SSI_MODE_SLAVE_OD:
            return SSI_CR1_MS | SSI_CR1_SOD;
        default:
            return 0;
    }
}

std::uint32_t status(std::uint32_t base) {
    return mmio::read32(base + SSI_SR);
}

}  // namespace

void SSIConfigSetExpClk(std::uint32_t base, std::uint32_t ssi_clock_hz, std::uint32_t protocol,
                        std::uint32_t mode, std::uint32_t bit_rate, std::uint32_t data_width) {
    if (ssi_clock_hz == 0 || bit_rate == 0 || data_width < kMinWidth || data_width > kMaxWidth) {
        return;
    }
    const ClockDivider divider = clock_divider(ssi_clock_hz, bit_rate);
    // Writing CR1 whole clears the enable bit (and loopback) before the format changes.
    mmio::write32(base + SSI_CR1, control1_for(mode));
    mmio::write32(base + SSI_CPSR, SSI_CPSR_CPSDVSR.put(0, divider.prescaler));
    std::uint32_t control0 = SSI_CR0_SCR.put(0, divider.scr) | (protocol & kFormatBits) |
                             SSI_CR0_DSS.put(0, data_width - 1);
    control0 |= (protocol & kPolarityBit) != 0 ? SSI_CR0_SPO : 0u;
    control0 |= (protocol & kPhaseBit) != 0 ? SSI_CR0_SPH : 0u;
    mmio::write32(base + SSI_CR0, control0);
}

void SSIEnable(std::uint32_t base) {
    set_bits(base + SSI_CR1, SSI_CR1_SSE);
}

void SSIDisable(std::uint32_t base) {
    clear_bits(base + SSI_CR1, SSI_CR1_SSE);
}

void SSIDataPut(std::uint32_t base, std::uint32_t data) {
    while ((status(base) & SSI_SR_TNF) == 0) {
    }
    mmio::write32(base + SSI_DR, SSI_DR_DATA.get(data));
}

void SSIDataGet(std::uint32_t base, std::uint32_t* data) {
    while ((status(base) & SSI_SR_RNE) == 0) {
    }
    *data = SSI_DR_DATA.get(mmio::read32(base + SSI_DR));
}

std::int32_t SSIDataGetNonBlocking(std::uint32_t base, std::uint32_t* data) {
    if ((status(base) & SSI_SR_RNE) == 0) {
        return 0;
    }
    *data = SSI_DR_DATA.get(mmio::read32(base + SSI_DR));
    return 1;
}

bool SSIBusy(std::uint32_t base) {
    return (status(base) & SSI_SR_BSY) != 0;
}
