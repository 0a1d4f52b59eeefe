#include "sim/faults/fault_plan.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "sim/core/stop_request.hpp"
#include "sim/faults/power_cut.hpp"
#include "sim/faults/uart_noise.hpp"

namespace sim {

namespace {

constexpr std::array<FaultDescription, 10> kFaults{{
    {FaultKind::RtcAbsent, "rtc-absent",
     "the ISL1208 clock chip on I2C2 does not answer: its address is not acknowledged", false},
    {FaultKind::FramAbsent, "fram-absent",
     "the FRAM is off SSI1: its chip select selects nothing, reads give the released line 0xFF",
     false},
    {FaultKind::FlashAbsent, "flash-absent",
     "the NOR flash is off SSI1: its chip select selects nothing, reads give the released line "
     "0xFF",
     false},
    {FaultKind::DisplayAbsent, "display-absent",
     "the display controller does not answer: no bus cycle is taken, the data lines float (an "
     "unpulled pad reads 0), the panel is dark",
     false},
    {FaultKind::I2c0Absent, "i2c0-absent",
     "I2C0's lines have no pull-ups: they read low, every master command loses arbitration "
     "(ERROR, ARBLST)",
     false},
    {FaultKind::FlashStuckBusy, "flash-stuck-busy",
     "the NOR flash reports BUSY for good and ignores every command but the status read", false},
    {FaultKind::I2c2StuckLow, "i2c2-stuck-low",
     "a chip holds I2C2's SDA low: every master command loses arbitration (ERROR, ARBLST), the "
     "clock chip hears nothing",
     false},
    {FaultKind::FramWriteProtected, "fram-write-protected",
     "the FRAM's whole array is write-protected (BP1, BP0): writes are taken and ignored", false},
    {FaultKind::PowerCut, "power-cut",
     "the board loses power at @S: the run ends there, the images keep what the chips keep", true},
    {FaultKind::UartNoise, "uart-noise",
     "noise on UART0's receive line PA0: random bytes, half of them with a framing error, every "
     "1 to 20 ms (the same noise each run)",
     false},
}};

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

}  // namespace

std::span<const FaultDescription> fault_catalogue() {
    return kFaults;
}

const FaultDescription& describe(FaultKind kind) {
    return *std::find_if(kFaults.begin(), kFaults.end(),
                         [kind](const FaultDescription& fault) { return fault.kind == kind; });
}

std::optional<FaultKind> fault_named(std::string_view name) {
    for (const FaultDescription& fault : kFaults) {
        // cppcheck-suppress useStlAlgorithm ; returning the match reads better than find_if
        if (fault.name == name) {
            return fault.kind;
        }
    }
    return std::nullopt;
}

std::string fault_plan_text(const FaultPlan& plan) {
    std::string text;
    for (const PlannedFault& fault : plan) {
        text += (text.empty() ? "" : ", ") + std::string(describe(fault.kind).name);
        if (fault.start_seconds) {
            text += "@" + seconds_text(*fault.start_seconds);
        }
    }
    return text;
}

std::optional<double> power_cut_seconds(const FaultPlan& plan) {
    for (const PlannedFault& fault : plan) {
        // cppcheck-suppress useStlAlgorithm ; returning the match reads better than find_if
        if (fault.kind == FaultKind::PowerCut) {
            return fault.start_seconds;
        }
    }
    return std::nullopt;
}

void apply_fault(Board& board, FaultKind kind) {
    switch (kind) {
        case FaultKind::RtcAbsent:
            board.clock_chip.set_present(false);
            return;
        case FaultKind::FramAbsent:
            board.ssi1.detach(board.fram);
            return;
        case FaultKind::FlashAbsent:
            board.ssi1.detach(board.flash);
            return;
        case FaultKind::DisplayAbsent:
            board.display.set_present(false);
            return;
        case FaultKind::I2c0Absent:
            board.i2c0.set_line_fault(I2cMaster::LineFault::NoPullUps);
            return;
        case FaultKind::FlashStuckBusy:
            board.flash.set_stuck_busy(true);
            return;
        case FaultKind::I2c2StuckLow:
            board.i2c2.set_line_fault(I2cMaster::LineFault::DataHeldLow);
            return;
        case FaultKind::FramWriteProtected:
            board.fram.set_write_protected(true);
            return;
        case FaultKind::PowerCut:
            cut_power(board);
            request_stop();
            return;
        case FaultKind::UartNoise:
            start_uart_noise(board.clock, board.uart0);
            return;
    }
}

void arm_faults(Board& board, const FaultPlan& plan) {
    for (const PlannedFault& fault : plan) {
        const std::uint64_t at =
            fault.start_seconds ? Clock::cycles_from_seconds(*fault.start_seconds) : 0;
        if (at <= board.clock.now()) {
            apply_fault(board, fault.kind);
        } else {
            board.clock.schedule_at(at, [&board, kind = fault.kind] { apply_fault(board, kind); });
        }
    }
}

}  // namespace sim
