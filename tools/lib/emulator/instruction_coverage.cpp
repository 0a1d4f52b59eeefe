#include "tools/lib/emulator/instruction_coverage.hpp"

namespace emulator {

void InstructionCoverage::executed_passes(std::span<const std::uint32_t> pass,
                                          std::span<const std::uint32_t> sizes,
                                          std::uint64_t passes) {
    for (std::size_t i = 0; i < pass.size(); ++i) {
        const std::uint32_t pc = pass[i];
        const std::uint32_t next = pass[(i + 1) % pass.size()];
        if (pc / 2 >= executed_.size()) {
            continue;
        }
        executed_[pc / 2] += passes;
        (next == pc + sizes[i] ? fell_ : jumped_)[pc / 2] += passes;
    }
}

}  // namespace emulator
