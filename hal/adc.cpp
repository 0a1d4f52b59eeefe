// ADC sequencer set-up: each operation changes only its own sequencer's (or step's) field, with one
// read-modify-write of the register that holds it. A sequencer or step the module does not have is
// ignored rather than written into a neighbour's field.
#include "hal/adc.hpp"

#include "hal/regs/access.hpp"
#include "hal/regs/adc.hpp"

using namespace hal::reg;

namespace {

constexpr std::uint32_t kStepInput = 0x0F;  // config bits 3:0
constexpr unsigned kStepControlShift = 4;   // config bits 7:4, in the order of the SSCTL nibble

void put_nibble(std::uint32_t address, std::uint32_t index, std::uint32_t value) {
    const Field field = adc_nibble(index);
    modify(address, field.mask(), field.put(0, value));
}

}  // namespace

void ADCSequenceConfigure(std::uint32_t base, std::uint32_t sequencer, std::uint32_t trigger,
                          std::uint32_t priority) {
    if (sequencer >= ADC_SEQUENCERS) {
        return;
    }
    put_nibble(base + ADC_EMUX, sequencer, trigger);
    put_nibble(base + ADC_SSPRI, sequencer, priority & ADC_SSPRI_MASK);
}

void ADCSequenceStepConfigure(std::uint32_t base, std::uint32_t sequencer, std::uint32_t step,
                              std::uint32_t config) {
    if (sequencer >= ADC_SEQUENCERS || step >= adc_sequencer_steps(sequencer)) {
        return;
    }
    const std::uint32_t registers = base + ADC_SS_BASE + sequencer * ADC_SS_STRIDE;
    put_nibble(registers + ADC_SSMUX, step, config & kStepInput);
    put_nibble(registers + ADC_SSCTL, step, config >> kStepControlShift);
}

void ADCSequenceEnable(std::uint32_t base, std::uint32_t sequencer) {
    if (sequencer >= ADC_SEQUENCERS) {
        return;
    }
    set_bits(base + ADC_ACTSS, 1u << sequencer);
}
