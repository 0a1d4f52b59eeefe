// ADC sample sequencer operations.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t ADC0_BASE = 0x40038000;

inline constexpr std::uint32_t ADC_TRIGGER_PROCESSOR = 0x00000000;

// Step configuration: the analog input in bits 3:0, then the step's control bits.
inline constexpr std::uint32_t ADC_CTL_CH0 = 0x00000000;
inline constexpr std::uint32_t ADC_CTL_CH1 = 0x00000001;
inline constexpr std::uint32_t ADC_CTL_CH2 = 0x00000002;
inline constexpr std::uint32_t ADC_CTL_CH3 = 0x00000003;
inline constexpr std::uint32_t ADC_CTL_D = 0x00000010;    // differential sample
inline constexpr std::uint32_t ADC_CTL_END = 0x00000020;  // last step of the sequence
inline constexpr std::uint32_t ADC_CTL_IE = 0x00000040;   // raise the interrupt flag
inline constexpr std::uint32_t ADC_CTL_TS = 0x00000080;   // temperature sensor

// Sets a sequencer's trigger source and its priority (0 = highest) among the sequencers.
void ADCSequenceConfigure(std::uint32_t base, std::uint32_t sequencer, std::uint32_t trigger,
                          std::uint32_t priority);
// Sets one step of a sequencer: its input and its control bits.
void ADCSequenceStepConfigure(std::uint32_t base, std::uint32_t sequencer, std::uint32_t step,
                              std::uint32_t config);
void ADCSequenceEnable(std::uint32_t base, std::uint32_t sequencer);
