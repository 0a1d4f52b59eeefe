// ADC sequencer operations: each step's input and control nibble, the trigger and priority of a
// sequencer, its enable, and that nothing spills into a neighbour's field.
#include <cstdint>

#include "hal/adc.hpp"
#include "tests/hal/hal_fixture.hpp"
#include "tests/support/register_offsets.hpp"

namespace {

using hal_test::HalTest;
using test_support::sysctl_reg::kRcgcAdc;

namespace adc_reg = test_support::adc_reg;

// Opens the clock gate of ADC module 0 first, since a register access to an unclocked module would
// fault.
class AdcTest : public HalTest {
  protected:
    void SetUp() override { open_gate(kRcgcAdc, 0); }
};

// SSCTL nibble per step, low bit first: D, END, IE, TS.
TEST_F(AdcTest, StepConfigurationFillsTheStepsNibbles) {
    struct Case {
        const char* name;
        std::uint32_t sequencer, step, config;
        std::uint32_t mux_offset, ctl_offset;
        std::uint32_t mux, ctl;
    };
    // A step's nibble lies at bit 4 * step in both registers. For step 3 that is bit 12: input 5
    // gives 0x5000, and IE with END (4 + 2) gives 0x6000. Step 7 reaches the top nibble.
    const Case cases[] = {
        {"SS1 step 0, input 3", 1, 0, ADC_CTL_CH3, adc_reg::kSsmux1, adc_reg::kSsctl1, 0x3, 0x0},
        {"SS1 step 3, input 5, IE and END", 1, 3, 5 | ADC_CTL_IE | ADC_CTL_END, adc_reg::kSsmux1,
         adc_reg::kSsctl1, 0x5000, 0x6000},
        {"SS0 step 7, input 9, differential", 0, 7, 9 | ADC_CTL_D, adc_reg::kSsmux0,
         adc_reg::kSsctl0, 0x90000000, 0x10000000},
        {"SS3 step 0, temperature sensor", 3, 0, ADC_CTL_TS | ADC_CTL_END, adc_reg::kSsmux3,
         adc_reg::kSsctl3, 0x0, 0xA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own board, so whole registers can be compared without leftovers from
        // earlier steps.
        sim::Board fresh;
        sim::Attach attach_fresh{fresh};
        // The fixture opened the gate of its own board only, so this one needs it too before the
        // first ADC access.
        fresh.sysctl.write(kRcgcAdc, 1);
        ADCSequenceStepConfigure(ADC0_BASE, c.sequencer, c.step, c.config);
        EXPECT_EQ(fresh.adc0.read(c.mux_offset), c.mux);
        EXPECT_EQ(fresh.adc0.read(c.ctl_offset), c.ctl);
    }
}

TEST_F(AdcTest, StepsOfASequencerKeepEachOthersFields) {
    ADCSequenceStepConfigure(ADC0_BASE, 1, 0, ADC_CTL_CH3);
    ADCSequenceStepConfigure(ADC0_BASE, 1, 1, ADC_CTL_CH2);
    ADCSequenceStepConfigure(ADC0_BASE, 1, 2, ADC_CTL_CH1 | ADC_CTL_IE);
    // A repeated call must leave its own field as it was and not disturb the steps on either side.
    ADCSequenceStepConfigure(ADC0_BASE, 1, 1, ADC_CTL_CH2);  // again: the same value
    // Step 0 is the lowest nibble, so inputs 3, 2, 1 read as 0x123. The single IE bit belongs to
    // step 2: 4 << 8 = 0x400.
    EXPECT_EQ(board.adc0.read(adc_reg::kSsmux1), 0x123u);
    EXPECT_EQ(board.adc0.read(adc_reg::kSsctl1), 0x400u);
}

TEST_F(AdcTest, StepsASequencerDoesNotHaveAreIgnored) {
    // The access count shows that the rejected calls do not even read a register, which comparing
    // register values could not.
    const std::uint64_t before = accesses();
    ADCSequenceStepConfigure(ADC0_BASE, 1, 4, ADC_CTL_CH1);  // sequencer 1 has steps 0..3
    ADCSequenceStepConfigure(ADC0_BASE, 3, 1, ADC_CTL_CH1);  // sequencer 3 has step 0 only
    ADCSequenceStepConfigure(ADC0_BASE, 4, 0, ADC_CTL_CH1);  // there is no sequencer 4
    ADCSequenceConfigure(ADC0_BASE, 4, ADC_TRIGGER_PROCESSOR, 0);
    ADCSequenceEnable(ADC0_BASE, 4);
    EXPECT_EQ(accesses(), before);
}

TEST_F(AdcTest, ConfigureSetsTriggerAndPriorityOfOneSequencer) {
    board.adc0.write(adc_reg::kEmux, 0x5555);  // every sequencer on the timer trigger
    ADCSequenceConfigure(ADC0_BASE, 1, ADC_TRIGGER_PROCESSOR, 0);
    // Only the second nibble from the right, that of sequencer 1, changes from 5 to 0.
    EXPECT_EQ(board.adc0.read(adc_reg::kEmux), 0x5505u);
    EXPECT_EQ(board.adc0.read(adc_reg::kSspri), 0x3200u)
        << "reset priorities 0x3210, sequencer 1 now 0";

    // Trigger 0xF sets all four bits of the field, which would show a spill into the neighbours;
    // 0x3200 becomes 0x3300 by priority 3 in the third nibble.
    ADCSequenceConfigure(ADC0_BASE, 2, 0xF, 3);
    EXPECT_EQ(board.adc0.read(adc_reg::kEmux), 0x5F05u);
    EXPECT_EQ(board.adc0.read(adc_reg::kSspri), 0x3300u);
}

TEST_F(AdcTest, EnableSetsOnlyTheSequencersBit) {
    // Sequencer 3 is already on, so enabling sequencer 1 must give 0x8 | 0x2 = 0xA.
    board.adc0.write(adc_reg::kActss, 0x8);
    ADCSequenceEnable(ADC0_BASE, 1);
    EXPECT_EQ(board.adc0.read(adc_reg::kActss), 0xAu);
}

}  // namespace
