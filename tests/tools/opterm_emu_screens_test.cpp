// opterm-emu's `screens` and `screen N` on hand-made images whose functions check how they are
// entered: the presentation's order and arguments, the outputs, a fault, an image that lacks a
// function, and the argument errors. (The real image's pictures: opterm_emu_parity_screens_test.)
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/emu_test_image.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/text_lines.hpp"
#include "tests/support/vcd_reader.hpp"
#include "tools/opterm-emu/commands.hpp"

namespace {

namespace fs = std::filesystem;
using emu_test::TestImage;
using enum emu_test::Reg;

// The hand-made image's variables, in SRAM below its stack.
constexpr std::uint32_t kVariables = 0x20000100;
constexpr unsigned kRows = 0;    // `rows`, the mix screen's step counter
constexpr unsigned kWaits = 4;   // Delay_ms(10000) calls so far
constexpr unsigned kFilled = 8;  // 1 once background_colour ran

struct Shape {
    int faulting_screen = 0;    // this screen's function is an undefined instruction
    int missing_screen = 0;     // this screen's function is left out
    bool shows_number = false;  // start_up makes port G outputs; screen n puts n on them
};

// Port G as the display bus's data lines: its clock, direction and digital enable, and the data
// register at the offset that writes all eight lines.
constexpr std::uint32_t kRcgcGpio = 0x400FE608;
constexpr std::uint32_t kPortG = 0x40026000;
constexpr std::uint32_t kPortGClock = 0x40;
constexpr std::uint32_t kGpioDir = 0x400;
constexpr std::uint32_t kGpioDen = 0x51C;
constexpr std::uint32_t kGpioAllLines = 0x3FC;

void store_word(TestImage& image, std::uint32_t address, std::uint32_t value) {
    image.mov32(r0, address);
    image.mov32(r1, value);
    image.str(r1, r0);
}

// skip the next instruction (an udf) when the last comparison found equality: beq to pc + 4
void unless_equal_fault(TestImage& image) {
    image.half(0xD000);  // beq .+4
    image.udf();
}

void fault_unless_word_is(TestImage& image, unsigned offset, std::uint8_t value) {
    image.ldr(r1, r0, offset);
    image.half(static_cast<std::uint16_t>(0x2900 | value));  // cmp r1, #value
    unless_equal_fault(image);
}

// An image with the functions and the variable that the commands enter by name. Each function that
// is entered at the wrong moment or with the wrong argument executes an undefined instruction.
std::string write_image(const std::string& file_name, const Shape& shape) {
    TestImage image;
    // Reset: the variables zeroed as a start-up would, then main, which run_to stops at.
    image.set_vector(1, image.name("reset"));
    image.mov32(r0, kVariables);
    image.movs(r1, 0);
    image.str(r1, r0, kWaits);
    image.str(r1, r0, kFilled);
    image.name("main");
    image.b_self();

    image.name("start_up");
    if (shape.shows_number) {
        store_word(image, kRcgcGpio, kPortGClock);
        store_word(image, kPortG + kGpioDir, 0xFF);
        store_word(image, kPortG + kGpioDen, 0xFF);
    }
    image.bx(lr);

    // Marks the panel filled and leaves `rows` stale, as if an earlier mix screen had run: only a
    // reset of `rows` after the fill gives screen 1 the 0 it checks.
    image.name("background_colour");
    image.mov32(r0, kVariables);
    image.movs(r1, 1);
    image.str(r1, r0, kFilled);
    image.movs(r1, 7);
    image.str(r1, r0, kRows);
    image.bx(lr);

    // Accepts the presentation's count only, and counts its calls.
    image.name("Delay_ms");
    image.mov32(r1, 10000);
    image.half(0x4288);  // cmp r0, r1
    unless_equal_fault(image);
    image.mov32(r0, kVariables);
    image.ldr(r1, r0, kWaits);
    image.adds(r1, 1);
    image.str(r1, r0, kWaits);
    image.bx(lr);

    // Screen n expects the n - 1 waits of the screens before it; screen 1 also the fill and `rows`
    // at 0.
    for (int n = 1; n <= 17; ++n) {
        if (n == shape.missing_screen) {
            continue;
        }
        image.name("screen_" + std::to_string(n) + "_display");
        if (n == shape.faulting_screen) {
            image.udf();
            continue;
        }
        image.mov32(r0, kVariables);
        fault_unless_word_is(image, kWaits, static_cast<std::uint8_t>(n - 1));
        if (n == 1) {
            fault_unless_word_is(image, kFilled, 1);
            fault_unless_word_is(image, kRows, 0);
        }
        if (shape.shows_number) {
            store_word(image, kPortG + kGpioAllLines, static_cast<std::uint32_t>(n));
        }
        image.bx(lr);
    }

    // TestImage names code only: "rows" is named on a placeholder word, then its symbol is turned
    // into a 4-byte variable at kVariables + kRows. The symbol table follows the code in the file,
    // 16 bytes per symbol: name, value, size, info.
    const std::uint32_t placeholder = image.name("rows");
    image.half(0);
    image.half(0);
    std::vector<std::uint8_t> elf = image.elf();
    const std::size_t symbols_at = 52 + 32 + image.bytes().size();
    for (std::size_t at = symbols_at; at + 16 <= elf.size(); at += 16) {
        const std::uint32_t value = elf[at + 4] | elf[at + 5] << 8 | elf[at + 6] << 16 |
                                    static_cast<std::uint32_t>(elf[at + 7]) << 24;
        if (value == (placeholder | 1u)) {
            for (unsigned i = 0; i < 4; ++i) {
                elf[at + 4 + i] = static_cast<std::uint8_t>((kVariables + kRows) >> (8 * i));
            }
            elf[at + 12] = 0x11;  // global object
            break;
        }
    }
    const fs::path path = test_support::scratch_path(file_name).replace_extension(".elf");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(elf.data()), static_cast<std::streamsize>(elf.size()));
    return path.string();
}

using Outcome = test_support::CommandOutcome;

Outcome run(const std::vector<std::string>& args) {
    return test_support::run_command(opterm_emu::run_main, args);
}

fs::path scratch_dir(const std::string& name) {
    const fs::path dir = test_support::scratch_path(name);
    fs::remove_all(dir);
    return dir;
}

TEST(EmuScreensCommand, EntersThePresentationsStepsInOrderAndWritesEveryPicture) {
    const std::string elf = write_image("screens_in_order", {});
    const fs::path dir = scratch_dir("emu_screens_in_order");
    fs::create_directories(dir);
    const Outcome outcome = run({"screens", elf, "--out", dir.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");

    const std::vector<std::string> lines = test_support::text_lines(outcome.out);
    ASSERT_EQ(lines.size(), 17u + 3u) << outcome.out;
    for (int n = 1; n <= 17; ++n) {
        const std::string& line = lines[static_cast<std::size_t>(n - 1)];
        const std::string number = (n < 10 ? " " : "") + std::to_string(n);
        EXPECT_EQ(line.rfind("screen " + number + ":     0 rectangles", 0), 0u) << line;
        EXPECT_NE(line.find(" 0 pixels written"), std::string::npos) << line;
        const std::string picture = (n < 10 ? "screen-0" : "screen-") + std::to_string(n) + ".png";
        EXPECT_TRUE(fs::exists(dir / picture)) << picture;
    }
    EXPECT_EQ(lines[17].rfind("17 screens drawn in ", 0), 0u) << lines[17];
    EXPECT_EQ(lines[18], "pictures: " + dir.string() + "/screen-01.png .. screen-17.png, " +
                             dir.string() + "/contact-sheet.png");
    EXPECT_TRUE(fs::exists(dir / "contact-sheet.png"));
    EXPECT_EQ(lines[19].rfind("image: ", 0), 0u) << lines[19];
    EXPECT_NE(lines[19].find(" instructions executed, stack high-water mark "), std::string::npos);
    EXPECT_NE(lines[19].find(" of 512 bytes"), std::string::npos) << lines[19];
    fs::remove_all(dir);
}

TEST(EmuScreensCommand, DrawsScreenOneAloneOnTheFill) {
    const std::string elf = write_image("screen_alone", {});
    const fs::path dir = scratch_dir("emu_screen_alone");
    fs::create_directories(dir);
    const std::string png = (dir / "one.png").string();
    const Outcome outcome = run({"screen", elf, "1", "--png", png});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = test_support::text_lines(outcome.out);
    ASSERT_EQ(lines.size(), 3u) << outcome.out;
    EXPECT_EQ(lines[0].rfind("screen  1: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "panel picture: " + png);
    EXPECT_EQ(lines[2].rfind("image: ", 0), 0u) << lines[2];
    EXPECT_TRUE(fs::exists(png));
    fs::remove_all(dir);
}

// --vcd traces the board's wires over the presentation: the data lines carry each screen's number
// in the order the presentation calls them, and the save file opens the trace.
TEST(EmuScreensCommand, TracesTheBoardsWiresOverThePresentation) {
    const std::string elf = write_image("screens_traced", {.shows_number = true});
    const fs::path dir = scratch_dir("emu_screens_traced");
    fs::create_directories(dir);
    const fs::path vcd = dir / "bus.vcd";
    const fs::path gtkw = dir / "bus.gtkw";
    const Outcome outcome = run({"screens", elf, "--out", dir.string(), "--vcd", vcd.string(),
                                 "--trace", "display", "--gtkw", gtkw.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("bus trace: " + vcd.string() + "\n"), std::string::npos);
    EXPECT_NE(outcome.out.find("GTKWave save file: " + gtkw.string() + "\n"), std::string::npos);

    const test_support::VcdTrace trace = test_support::read_vcd(test_support::file_text(vcd));
    ASSERT_TRUE(trace.has("PG0") && trace.has("PG7") && trace.has("PK0"));
    EXPECT_FALSE(trace.has("PE4_I2C2_SCL"));
    std::vector<unsigned> shown;
    for (const std::uint64_t time :
         trace.times_of({"PG0", "PG1", "PG2", "PG3", "PG4", "PG5", "PG6", "PG7"})) {
        unsigned byte = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            byte |= (trace.level_at("PG" + std::to_string(bit), time) ? 1u : 0u) << bit;
        }
        shown.push_back(byte);
    }
    std::vector<unsigned> expected = {0};  // the lines low from power-up, then each screen's number
    for (unsigned n = 1; n <= 17; ++n) {
        expected.push_back(n);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_NE(test_support::file_text(gtkw).find("[dumpfile] \"" + fs::absolute(vcd).string()),
              std::string::npos);
    fs::remove_all(dir);
}

// A fault inside a screen stops the run: the report names the screen function, exit status 3, the
// image's line still printed, no pictures written.
TEST(EmuScreensCommand, StopsAtAFaultWithItsReport) {
    const std::string elf = write_image("screens_fault", {.faulting_screen = 7});
    const fs::path dir = scratch_dir("emu_screens_fault");
    fs::create_directories(dir);
    const Outcome outcome = run({"screens", elf, "--out", dir.string()});
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.err.rfind("opterm-emu: fault: undefined instruction\n", 0), 0u)
        << outcome.err;
    EXPECT_NE(outcome.err.find("screen_7_display"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out.find("screen "), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.rfind("image: ", 0), 0u) << outcome.out;
    EXPECT_TRUE(fs::is_empty(dir));

    const Outcome alone = run({"screen", elf, "7", "--png", (dir / "seven.png").string()});
    EXPECT_EQ(alone.status, 3);
    EXPECT_NE(alone.err.find("screen_7_display"), std::string::npos) << alone.err;
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

TEST(EmuScreensCommand, RefusesAnImageWithoutAScreenFunction) {
    const std::string elf = write_image("screens_missing", {.missing_screen = 12});
    const Outcome outcome = run({"screens", elf, "--out", scratch_dir("emu_missing").string()});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("opterm-emu screens: the image has no symbol 'screen_12_display'"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.out, "");
}

TEST(EmuScreensCommand, RefusesAFolderItCannotWriteIntoBeforeTheRun) {
    const std::string elf = write_image("screens_unwritable", {});
    const fs::path blocker = scratch_dir("emu_screens_blocker");
    std::ofstream(blocker) << "a file where a folder would have to be";
    const Outcome outcome = run({"screens", elf, "--out", (blocker / "pictures").string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "opterm-emu screens: --out: " + blocker.string() + " is not a folder\n");
    EXPECT_EQ(outcome.out, "");  // refused before the image ran
    fs::remove_all(blocker);
}

TEST(EmuScreensCommand, RefusesWhatItCannotDraw) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"screens"}, "opterm-emu screens: name the image first"},
        {{"screens", "--out", "pictures"}, "opterm-emu screens: name the image first"},
        {{"screens", "image.elf", "--out"}, "opterm-emu screens: option --out needs a value"},
        {{"screens", "image.elf", "--out", ""}, "opterm-emu screens: option --out needs a value"},
        {{"screens", "image.elf", "extra"}, "opterm-emu screens: unknown argument 'extra'"},
        {{"screens", "no-such-image.elf"}, "opterm-emu screens: cannot load the image: "},
        {{"screen"}, "opterm-emu screen: name the image first"},
        {{"screen", "image.elf"}, "opterm-emu screen: which screen?"},
        {{"screen", "image.elf", "0"}, "opterm-emu screen: the screen number is 1 to 17, not '0'"},
        {{"screen", "image.elf", "18"}, "opterm-emu screen: the screen number is 1 to 17"},
        {{"screen", "image.elf", "2", "3"}, "opterm-emu screen: unknown argument '3'"},
        {{"screen", "image.elf", "2", "--png"}, "opterm-emu screen: option --png needs a value"},
        {{"screen", "no-such-image.elf", "2"}, "opterm-emu screen: cannot load the image: "},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) {
            joined += " '" + arg + "'";
        }
        const Outcome outcome = run(c.args);
        // An image that cannot be read is a file error, the rest bad arguments.
        const bool unreadable = std::string_view(c.message).ends_with("cannot load the image: ");
        EXPECT_EQ(outcome.status, unreadable ? 1 : 2) << joined;
        EXPECT_EQ(outcome.err.rfind(c.message, 0), 0u) << joined << "\n" << outcome.err;
        EXPECT_EQ(outcome.out, "") << joined;
    }
}

}  // namespace
