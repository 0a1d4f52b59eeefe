// I2C master: enable, bit rate, clock-low time-out and the byte-level transfer registers.
#include "hal/i2c.hpp"

#include "hal/platform.hpp"
#include "hal/regs/access.hpp"
#include "hal/regs/i2c.hpp"

namespace {

using namespace hal::reg;

constexpr std::uint32_t kStandardHz = 100000;
constexpr std::uint32_t kFastHz = 400000;

// TPR for the fastest SCL not above `scl_hz`: SCL = clock / (2 x (LP + HP) x (1 + TPR)). The
// division rounds up so that a clock that does not divide evenly gives a slower bus, never one
// faster than the mode allows.
constexpr std::uint32_t timer_period(std::uint32_t source_clock_hz, std::uint32_t scl_hz) {
    const std::uint64_t clocks_per_step = 2ull * (I2C_SCL_LP + I2C_SCL_HP) * scl_hz;
    const std::uint64_t steps = (source_clock_hz + clocks_per_step - 1) / clocks_per_step;
    const std::uint64_t tpr = steps == 0 ? 0 : steps - 1;
    const std::uint64_t largest = I2C_MTPR_TPR.mask() >> I2C_MTPR_TPR.shift;
    return static_cast<std::uint32_t>(tpr < largest ? tpr : largest);
}

static_assert(timer_period(16000000, kFastHz) == 1);
static_assert(timer_period(16000000, kStandardHz) == 7);

}  // namespace

void I2CMasterInitExpClk(std::uint32_t base, std::uint32_t source_clock_hz, bool fast) {
    set_bits(base + I2C_MCR, I2C_MCR_MFE);
    // HS stays clear: standard and fast mode share the one timer.
    mmio::write32(base + I2C_MTPR, timer_period(source_clock_hz, fast ? kFastHz : kStandardHz));
}

// The count has eight bits; a larger request gets the longest time-out.
void I2CMasterTimeoutSet(std::uint32_t base, std::uint32_t value) {
    const std::uint32_t largest = I2C_MCLKOCNT_CNTL.mask();
    mmio::write32(base + I2C_MCLKOCNT, value < largest ? value : largest);
}

void I2CMasterSlaveAddrSet(std::uint32_t base, std::uint8_t address, bool receive) {
    mmio::write32(base + I2C_MSA, I2C_MSA_SA.put(0, address) | (receive ? I2C_MSA_RS : 0));
}

void I2CMasterDataPut(std::uint32_t base, std::uint8_t data) {
    mmio::write32(base + I2C_MDR, data);
}

std::uint32_t I2CMasterDataGet(std::uint32_t base) {
    return I2C_MDR_DATA.get(mmio::read32(base + I2C_MDR));
}

void I2CMasterControl(std::uint32_t base, std::uint32_t command) {
    mmio::write32(base + I2C_MCS, command);
}

bool I2CMasterBusy(std::uint32_t base) {
    return (mmio::read32(base + I2C_MCS) & I2C_MCS_BUSY) != 0;
}
