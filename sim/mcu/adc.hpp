// Register model of an ADC module's sample sequencers, as far as the firmware uses them: the
// trigger source and priority of each sequencer, the input and control nibble of each step, and the
// sequencer enables. Conversions themselves are not modelled: a processor trigger (PSSI) is counted
// and no sample is produced, so every result FIFO stays empty. The comparators, the sequencers'
// operation and digital-comparator selects, averaging, reference and clock registers are declared
// but not modelled.
#pragma once

#include <array>
#include <cstdint>

#include "sim/core/registers.hpp"

namespace sim {

namespace adc_reg {
inline constexpr std::uint32_t ACTSS = 0x000;
inline constexpr std::uint32_t RIS = 0x004;
inline constexpr std::uint32_t IM = 0x008;
inline constexpr std::uint32_t ISC = 0x00C;
inline constexpr std::uint32_t OSTAT = 0x010;
inline constexpr std::uint32_t EMUX = 0x014;
inline constexpr std::uint32_t SSPRI = 0x020;
inline constexpr std::uint32_t PSSI = 0x028;
// Sequencer n's registers start at SS_BASE + n x SS_STRIDE.
inline constexpr std::uint32_t SS_BASE = 0x040;
inline constexpr std::uint32_t SS_STRIDE = 0x020;
inline constexpr std::uint32_t SSMUX = 0x00;
inline constexpr std::uint32_t SSCTL = 0x04;
inline constexpr std::uint32_t SSFIFO = 0x08;
inline constexpr std::uint32_t SSFSTAT = 0x0C;

inline constexpr std::uint32_t SSPRI_RESET = 0x3210;
inline constexpr std::uint32_t SSFSTAT_EMPTY = 1u << 8;

inline constexpr std::array<unsigned, 4> kSteps = {8, 4, 4, 1};
// The bits of sequencer n's SSMUX and SSCTL that its steps use: four bits per step.
constexpr std::uint32_t step_mask(unsigned sequencer) {
    return kSteps[sequencer] >= 8 ? 0xFFFFFFFFu : (1u << (4 * kSteps[sequencer])) - 1u;
}
constexpr std::uint32_t ss(unsigned sequencer, std::uint32_t reg) {
    return SS_BASE + sequencer * SS_STRIDE + reg;
}

// No conversion ever runs: the result FIFOs stay empty and no status flag is raised.
inline constexpr auto kRegisters = declare_registers({
    rw(ACTSS, "ADCACTSS", 0, 0xF),
    ro(RIS, "ADCRIS"),
    rw(IM, "ADCIM", 0, 0x000F000F),
    w1c(ISC, "ADCISC", 0, 0x000F000F),
    w1c(OSTAT, "ADCOSTAT", 0, 0xF),
    rw(EMUX, "ADCEMUX", 0, 0xFFFF),
    unmodelled(0x018, "ADCUSTAT"),
    rw(SSPRI, "ADCSSPRI", SSPRI_RESET, 0x3333),
    unmodelled(0x024, "ADCSPC"),
    wo(PSSI, "ADCPSSI", 0x8800000F).hooked(kWriteHook),
    unmodelled(0x030, "ADCSAC"),
    unmodelled(0x034, "ADCDCISC"),
    unmodelled(0x038, "ADCCTL"),
    rw(ss(0, SSMUX), "ADCSSMUX0", 0, step_mask(0)),
    rw(ss(0, SSCTL), "ADCSSCTL0", 0, step_mask(0)),
    ro(ss(0, SSFIFO), "ADCSSFIFO0").read_changes(),
    ro(ss(0, SSFSTAT), "ADCSSFSTAT0", SSFSTAT_EMPTY),
    unmodelled(0x050, "ADCSSOP0"),
    unmodelled(0x054, "ADCSSDC0"),
    rw(ss(1, SSMUX), "ADCSSMUX1", 0, step_mask(1)),
    rw(ss(1, SSCTL), "ADCSSCTL1", 0, step_mask(1)),
    ro(ss(1, SSFIFO), "ADCSSFIFO1").read_changes(),
    ro(ss(1, SSFSTAT), "ADCSSFSTAT1", SSFSTAT_EMPTY),
    unmodelled(0x070, "ADCSSOP1"),
    unmodelled(0x074, "ADCSSDC1"),
    rw(ss(2, SSMUX), "ADCSSMUX2", 0, step_mask(2)),
    rw(ss(2, SSCTL), "ADCSSCTL2", 0, step_mask(2)),
    ro(ss(2, SSFIFO), "ADCSSFIFO2").read_changes(),
    ro(ss(2, SSFSTAT), "ADCSSFSTAT2", SSFSTAT_EMPTY),
    unmodelled(0x090, "ADCSSOP2"),
    unmodelled(0x094, "ADCSSDC2"),
    rw(ss(3, SSMUX), "ADCSSMUX3", 0, step_mask(3)),
    rw(ss(3, SSCTL), "ADCSSCTL3", 0, step_mask(3)),
    ro(ss(3, SSFIFO), "ADCSSFIFO3").read_changes(),
    ro(ss(3, SSFSTAT), "ADCSSFSTAT3", SSFSTAT_EMPTY),
    unmodelled(0x0B0, "ADCSSOP3"),
    unmodelled(0x0B4, "ADCSSDC3"),
    unmodelled(0xFC0, "ADCPP"),
    unmodelled(0xFC4, "ADCPC"),
    unmodelled(0xFC8, "ADCCC"),
});
}  // namespace adc_reg

class Adc final : public RegisterModel<Adc, adc_reg::kRegisters> {
  public:
    static constexpr unsigned kSequencers = 4;
    static constexpr std::array<unsigned, kSequencers> kSteps = adc_reg::kSteps;

    void visit_state(StateArchive& archive) {
        visit_registers(archive);
        archive.value(triggers_);
    }

    bool enabled(unsigned sequencer) const { return ((reg(kActss) >> sequencer) & 1u) != 0; }
    // EMUX nibble: 0 = processor trigger.
    std::uint32_t trigger(unsigned sequencer) const {
        return (reg(kEmux) >> (4 * sequencer)) & 0xFu;
    }
    std::uint32_t priority(unsigned sequencer) const {
        return (reg(kSspri) >> (4 * sequencer)) & 0x3u;
    }
    // Analog input of a step (SSMUX nibble) and its control bits (SSCTL nibble: D, END, IE, TS).
    std::uint32_t step_input(unsigned sequencer, unsigned step) const;
    std::uint32_t step_control(unsigned sequencer, unsigned step) const;
    // Processor triggers written to PSSI for a sequencer since power-up.
    std::uint64_t processor_triggers(unsigned sequencer) const { return triggers_[sequencer]; }

  private:
    friend class RegisterModel<Adc, adc_reg::kRegisters>;
    static constexpr std::uint8_t kActss = slot(adc_reg::ACTSS);
    static constexpr std::uint8_t kEmux = slot(adc_reg::EMUX);
    static constexpr std::uint8_t kSspri = slot(adc_reg::SSPRI);

    void write_hook(std::uint8_t slot, std::uint32_t offset, std::uint32_t value);

    std::array<std::uint64_t, kSequencers> triggers_{};
};

}  // namespace sim
