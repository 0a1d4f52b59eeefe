// The board losing power at every step of a FRAM write, a flash page program and a sector erase:
// the image file afterwards is a whole image of the chip's size holding exactly what the chip keeps
// at that instant - every FRAM byte whose frame was complete, every completed flash operation, and
// of an interrupted one the part done by then (a page program: the first floor(f x n) of its n
// bytes in page order, old AND new; an erase: the first floor(f x length) bytes 0xFF, f being the
// fraction of the operation's time that had passed). Whatever the master still sends after the
// cut changes nothing. The chips are driven through their SPI side, one frame at a time; the
// flash is one of 64 KB with the W25Q32's times, so that the sweep's image files stay small (the
// board's own flash is cut in the runners' tests, tests/tools/faults_runners_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/chips/fram.hpp"
#include "sim/chips/memory_image.hpp"
#include "sim/chips/nor_flash.hpp"
#include "sim/core/clock.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spi_memory_commands.hpp"

namespace {

namespace fs = std::filesystem;
namespace spi_memory = test_support::spi_memory;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kCutFramBytes = 32 * 1024;
constexpr std::size_t kCutFlashBytes = 64 * 1024;
// One 8-bit frame at the firmware's 5 Mbit/s: 1.6 us.
constexpr std::uint64_t kCutFrameCycles = 26;
// The W25Q32-class times the flash model takes (0.7 ms page program, 45 ms sector erase).
constexpr std::uint64_t kCutPageProgramCycles = 11200;
constexpr std::uint64_t kCutSectorEraseCycles = 720000;
constexpr sim::NorFlashDescription kCutFlash{kCutFlashBytes,
                                             sim::kW25Q32.page_program_cycles,
                                             sim::kW25Q32.sector_erase_cycles,
                                             sim::kW25Q32.block32_erase_cycles,
                                             sim::kW25Q32.block64_erase_cycles,
                                             sim::kW25Q32.chip_erase_cycles};

// One step of the master's side: chip select falling or rising, a frame, or time passing. Each
// is a point at which the power may go.
struct PowerCutStep {
    enum class Kind { Select, Frame, Deselect, Wait } kind;
    std::uint8_t byte = 0;
    std::uint64_t cycles = 0;
};

void perform_cut_step(sim::Clock& clock, sim::SpiDevice& chip, const PowerCutStep& step) {
    switch (step.kind) {
        case PowerCutStep::Kind::Select:
            chip.select();
            return;
        case PowerCutStep::Kind::Frame:
            clock.advance(kCutFrameCycles);
            chip.exchange(step.byte);
            return;
        case PowerCutStep::Kind::Deselect:
            chip.deselect();
            return;
        case PowerCutStep::Kind::Wait:
            clock.advance(step.cycles);
            return;
    }
}

void add_cut_command(std::vector<PowerCutStep>& steps, const Bytes& bytes) {
    steps.push_back({PowerCutStep::Kind::Select});
    for (const std::uint8_t byte : bytes) {
        // cppcheck-suppress useStlAlgorithm ; reads better than transform with a back_inserter
        steps.push_back({PowerCutStep::Kind::Frame, byte});
    }
    steps.push_back({PowerCutStep::Kind::Deselect});
}

void add_cut_waits(std::vector<PowerCutStep>& steps, std::uint64_t total, unsigned parts) {
    for (unsigned part = 0; part < parts; ++part) {
        steps.push_back({PowerCutStep::Kind::Wait, 0, total / parts});
    }
    steps.push_back({PowerCutStep::Kind::Wait, 0, total});  // well past the end
}

// What the steps before the cut did, as the test counts it: data frames of the write sent, and
// the time since the program or erase began (nullopt: it never began).
struct BeforeTheCut {
    std::size_t data_frames = 0;
    std::optional<std::uint64_t> operation_elapsed;
};

// Frames of the write or program command that carry data come after `header` frames of it (the
// opcode and the address), in the `command`-th selection of the steps (0 first).
BeforeTheCut count_before_cut(const std::vector<PowerCutStep>& steps, std::size_t cut,
                              std::size_t command, std::size_t header) {
    BeforeTheCut seen;
    std::size_t selections = 0;
    std::size_t frames_in_command = 0;
    for (std::size_t i = 0; i < cut; ++i) {
        const PowerCutStep& step = steps[i];
        if (step.kind == PowerCutStep::Kind::Select) {
            ++selections;
            frames_in_command = 0;
        } else if (step.kind == PowerCutStep::Kind::Frame) {
            if (selections == command + 1 && ++frames_in_command > header) {
                ++seen.data_frames;
            }
        } else if (step.kind == PowerCutStep::Kind::Deselect && selections == command + 1) {
            seen.operation_elapsed = 0;
        } else if (step.kind == PowerCutStep::Kind::Wait && seen.operation_elapsed) {
            *seen.operation_elapsed += step.cycles;
        }
    }
    return seen;
}

// The flash's contents before the operation: no byte erased, every bit pattern varied.
std::uint8_t flash_before_cut(std::size_t address) {
    return static_cast<std::uint8_t>((address * 37 + 11) & 0x7F);
}

class PowerCutSweep : public ::testing::Test {
  protected:
    PowerCutSweep() {
        Bytes flash(kCutFlashBytes);
        for (std::size_t a = 0; a < flash.size(); ++a) {
            flash[a] = flash_before_cut(a);
        }
        test_support::write_file_bytes(flash_original_, flash);
        test_support::write_file_bytes(fram_original_, Bytes(kCutFramBytes, 0x00));
    }

    // Runs the steps on a fresh FRAM or flash bound to an image file, the power cut before step
    // `cut` (the steps after it are still sent), and returns the image file once saved.
    Bytes image_after_cut(const std::vector<PowerCutStep>& steps, std::size_t cut, bool flash) {
        const fs::path path = scratch_ / "image.bin";
        fs::copy_file(flash ? flash_original_ : fram_original_, path,
                      fs::copy_options::overwrite_existing);
        sim::Clock clock;
        sim::Fram fram;
        sim::NorFlash flash_chip{clock, kCutFlash};
        sim::SpiMemory& chip =
            flash ? static_cast<sim::SpiMemory&>(flash_chip) : static_cast<sim::SpiMemory&>(fram);
        sim::ImageBinding image_file(chip, flash ? "flash" : "FRAM");
        EXPECT_EQ(image_file.attach(path.string()), "");
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (i == cut) {
                chip.power_off();
            }
            perform_cut_step(clock, chip, steps[i]);
        }
        EXPECT_EQ(chip.powered(), cut >= steps.size());
        EXPECT_EQ(image_file.save(), "");
        const Bytes image = test_support::file_bytes(path);
        EXPECT_EQ(image.size(), flash ? kCutFlashBytes : kCutFramBytes);
        return image;
    }

    test_support::ScratchFolder scratch_{"opterm-power-cut"};
    const fs::path fram_original_ = scratch_ / "fram-before.bin";
    const fs::path flash_original_ = scratch_ / "flash-before.bin";
};

TEST_F(PowerCutSweep, FramKeepsEveryByteWhoseFrameWasComplete) {
    constexpr std::uint16_t kAddress = 0x7FFE;  // the write wraps to address 0
    const Bytes data = {0xA5, 0x3C, 0x01, 0xFE};
    std::vector<PowerCutStep> steps;
    add_cut_command(steps, {spi_memory::kWren});
    Bytes write = {spi_memory::kWrite, kAddress >> 8, kAddress & 0xFF};
    write.insert(write.end(), data.begin(), data.end());
    add_cut_command(steps, write);
    add_cut_command(steps, {spi_memory::kWrdi});

    for (std::size_t cut = 0; cut <= steps.size(); ++cut) {
        SCOPED_TRACE("power cut before step " + std::to_string(cut));
        const Bytes image = image_after_cut(steps, cut, false);
        const std::size_t kept = count_before_cut(steps, cut, 1, 3).data_frames;
        Bytes expected(kCutFramBytes, 0x00);
        for (std::size_t i = 0; i < kept; ++i) {
            expected[(kAddress + i) % kCutFramBytes] = data[i];
        }
        EXPECT_EQ(image, expected);
    }
}

TEST_F(PowerCutSweep, FlashPageProgramKeepsThePartDone) {
    constexpr std::uint32_t kAddress = 0x002310;  // page 0x2300, from place 0x10 on
    const Bytes data = {0xC3, 0x5A, 0x0F, 0xF0, 0x81, 0x7E, 0x00, 0x66};
    std::vector<PowerCutStep> steps;
    add_cut_command(steps, {spi_memory::kWren});
    Bytes program = {spi_memory::kWrite, kAddress >> 16, (kAddress >> 8) & 0xFF, kAddress & 0xFF};
    program.insert(program.end(), data.begin(), data.end());
    add_cut_command(steps, program);
    add_cut_waits(steps, kCutPageProgramCycles, 5);

    for (std::size_t cut = 0; cut <= steps.size(); ++cut) {
        SCOPED_TRACE("power cut before step " + std::to_string(cut));
        const Bytes image = image_after_cut(steps, cut, true);
        const BeforeTheCut seen = count_before_cut(steps, cut, 1, 4);
        std::size_t programmed = 0;
        if (seen.operation_elapsed) {
            programmed = static_cast<std::size_t>(std::min<std::uint64_t>(
                data.size() * *seen.operation_elapsed / kCutPageProgramCycles, data.size()));
        }
        std::size_t differing = 0;
        for (std::size_t a = 0; a < kCutFlashBytes; ++a) {
            const bool in_programmed = a >= kAddress && a - kAddress < programmed;
            const std::uint8_t expected =
                in_programmed ? static_cast<std::uint8_t>(flash_before_cut(a) & data[a - kAddress])
                              : flash_before_cut(a);
            differing += image[a] != expected ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u) << programmed << " bytes programmed expected";
    }
}

TEST_F(PowerCutSweep, SectorEraseErasesThePartDone) {
    constexpr std::uint32_t kSector = 0x4000;
    std::vector<PowerCutStep> steps;
    add_cut_command(steps, {spi_memory::kWren});
    add_cut_command(steps, {spi_memory::kSectorErase, 0x00, 0x40, 0x34});  // inside the sector
    add_cut_waits(steps, kCutSectorEraseCycles, 7);

    for (std::size_t cut = 0; cut <= steps.size(); ++cut) {
        SCOPED_TRACE("power cut before step " + std::to_string(cut));
        const Bytes image = image_after_cut(steps, cut, true);
        const BeforeTheCut seen = count_before_cut(steps, cut, 1, 4);
        constexpr std::uint64_t kSectorBytes = 4096;
        std::size_t erased = 0;
        if (seen.operation_elapsed) {
            erased = static_cast<std::size_t>(std::min<std::uint64_t>(
                kSectorBytes * *seen.operation_elapsed / kCutSectorEraseCycles, kSectorBytes));
        }
        std::size_t differing = 0;
        for (std::size_t a = 0; a < kCutFlashBytes; ++a) {
            const bool is_erased = a >= kSector && a - kSector < erased;
            differing += image[a] != (is_erased ? 0xFF : flash_before_cut(a)) ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u) << erased << " bytes erased expected";
    }
}

}  // namespace
