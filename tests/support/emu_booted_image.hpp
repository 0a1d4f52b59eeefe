// A fresh board and an emulator booted from a test image's reset vector, for the emulator's tests
// that run hand-written code. Its time runs one cycle per instruction (the cycle model off), so
// that those tests count instructions; the cycle model's own tests switch the model on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "sim/board/board.hpp"
#include "tests/support/emu_test_image.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/emulator/emulator.hpp"

namespace emu_test {

struct Booted {
    // A failure says why when the image does not load or boot; `emulator` is then empty.
    explicit Booted(const TestImage& image) {
        std::string error;
        const auto elf = elf::parse_elf(image.elf(), error);
        EXPECT_TRUE(elf) << error;
        if (!elf) {
            return;
        }
        emulator = emulator::Emulator::create(*board, *elf, error);
        EXPECT_TRUE(emulator) << error;
        if (emulator) {
            EXPECT_TRUE(emulator->set_cycle_model(false, error)) << error;
            emulator->reset();
        }
    }
    // The word at `address`, 0xDEADDEAD where nothing can be read.
    std::uint32_t word(std::uint32_t address) const {
        return emulator->cpu().read_word(address).value_or(0xDEADDEAD);
    }
    std::unique_ptr<sim::Board> board = std::make_unique<sim::Board>();
    std::unique_ptr<emulator::Emulator> emulator;
};

}  // namespace emu_test
