// `opterm-sim call`: firmware operations called by name on a freshly reset board, their results in
// hex, the memory images that outlive an invocation, and command lines refused before anything
// runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/chips/display_controller.hpp"
#include "tests/support/call_session.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/panel_colours.hpp"
#include "tests/support/png_picture.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;

class OptermSimCall : public test_support::CallCommandTest {
  protected:
    OptermSimCall() : CallCommandTest(opterm_sim::run_main, "opterm_sim_call") {}
};

TEST_F(OptermSimCall, PrintsEachResultInHex) {
    struct Case {
        const char* name;
        command_line::Args words;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"BCD 59 is 59 decimal", {"bcd2bin", "0x59"}, {"bcd2bin(0x59) = 0x3B"}},
        {"decimal argument echoed as given", {"bcd2bin", "89"}, {"bcd2bin(89) = 0x3B"}},
        {"largest two-digit BCD", {"bcd2bin", "0X99"}, {"bcd2bin(0X99) = 0x63"}},
        {"commas as words of their own",
         {"bcd2bin", "0x10", ",", "bcd2bin", "0x07"},
         {"bcd2bin(0x10) = 0x0A", "bcd2bin(0x07) = 0x07"}},
        {"commas stuck to the words",
         {"bcd2bin", "0x21,bcd2bin", "0x42,", "bcd2bin", "0"},
         {"bcd2bin(0x21) = 0x15", "bcd2bin(0x42) = 0x2A", "bcd2bin(0) = 0x00"}},
        {"an operation without a result",
         {"Init_SSI1", ",", "write_memory_fram", "0x0010", "0xA5", ",", "read_memory_fram",
          "0x0010"},
         {"Init_SSI1()", "write_memory_fram(0x0010, 0xA5)", "read_memory_fram(0x0010) = 0xA5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(call(c.words), 0) << err;
        EXPECT_EQ(results(), c.expected);
        EXPECT_NE(out.find(" cycles)\n"), std::string::npos) << out;
    }
}

TEST_F(OptermSimCall, MemoryImagesKeepWrittenBytesAcrossInvocations) {
    struct Case {
        const char* name;
        const char* option;
        const char* write;
        const char* read;
        std::uintmax_t chip_bytes;
        std::uint8_t blank;  // a fresh chip: FRAM zeroed, flash erased
        const char* blank_text;
    };
    const Case cases[] = {
        {"FRAM", "--fram-image", "write_memory_fram", "read_memory_fram", 32 * 1024, 0x00, "0x00"},
        {"flash", "--flash-image", "write_memory_winbond", "read_memory_winbond", 4 * 1024 * 1024,
         0xFF, "0xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path image = dir / (std::string(c.name) + ".img");
        const std::string read = c.read;
        ASSERT_EQ(call({c.option, image.string(), "Init_SSI1", ",", c.write, "0x1234", "0xA5", ",",
                        c.write, "0x0010", "0x5A"}),
                  0)
            << err;

        // The image holds the chip byte for byte: file offset A is chip address A.
        const std::vector<std::uint8_t> bytes = test_support::file_bytes(image);
        ASSERT_EQ(bytes.size(), c.chip_bytes);
        EXPECT_EQ(bytes[0x1234], 0xA5);
        EXPECT_EQ(bytes[0x0010], 0x5A);
        EXPECT_EQ(bytes[0x1235], c.blank);

        // A second invocation starts from the image, not from a blank chip.
        ASSERT_EQ(call({"Init_SSI1", ",", c.read, "0x1234", ",", c.read, "16", ",", c.read,
                        "0x1235", c.option, image.string()}),
                  0)
            << err;
        EXPECT_EQ(results(), (std::vector<std::string>{"Init_SSI1()", read + "(0x1234) = 0xA5",
                                                       read + "(16) = 0x5A",
                                                       read + "(0x1235) = " + c.blank_text}));
    }
}

TEST_F(OptermSimCall, RefusesABadCommandLineBeforeRunningAnything) {
    struct Case {
        const char* name;
        command_line::Args words;  // after a valid FRAM write, so that running anything would show
        const char* says;
    };
    const Case cases[] = {
        {"unknown operation",
         {"read_memory_eeprom", "0"},
         "unknown operation 'read_memory_eeprom'"},
        {"operation names are exact", {"BCD2BIN", "0x59"}, "unknown operation"},
        {"too few arguments", {"write_memory_fram", "0x10"}, "takes 2 arguments, not 1"},
        {"too many arguments", {"bcd2bin", "1", "2"}, "takes 1 argument, not 2"},
        {"argument to an operation without parameters", {"TFT_Init", "1"}, "not 1"},
        {"hex prefix without digits", {"bcd2bin", "0x"}, "not a number"},
        {"letters in a decimal number", {"bcd2bin", "12a"}, "not a number"},
        {"negative number", {"bcd2bin", "-1"}, "not a number"},
        {"wider than 32 bits", {"bcd2bin", "0x100000000"}, "not a number"},
        {"decimal wider than 32 bits", {"bcd2bin", "4294967296"}, "not a number"},
        {"byte parameter above 0xFF", {"write_memory_fram", "0x10", "0x1FF"}, "out of range"},
        {"byte parameter 256 in decimal", {"data_write", "256"}, "out of range"},
        {"16-bit parameter above 0xFFFF", {"Delay_ms", "0x10000"}, "out of range"},
        {"empty call between commas", {"bcd2bin", "1", ",", ",", "bcd2bin", "2"}, "empty call"},
        {"comma at the end", {"bcd2bin", "1,"}, "empty call"},
        {"option without its file", {"bcd2bin", "1", "--vcd"}, "needs a file name"},
    };
    const fs::path fram = dir / "fram.img";
    const fs::path png = dir / "panel.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        command_line::Args words = {
            "--fram-image",      fram.string(), "--png", png.string(), "Init_SSI1", ",",
            "write_memory_fram", "0",           "0xA5",  ","};
        words.insert(words.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(call(words), 2);
        EXPECT_EQ(out, "");
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(fram));
        EXPECT_FALSE(fs::exists(png));
    }

    const command_line::Args empty_lines[] = {
        {}, {","}, {", bcd2bin", "1"}, {"--png", png.string()}};
    for (const command_line::Args& words : empty_lines) {
        EXPECT_EQ(call(words), 2) << out;
        EXPECT_EQ(out, "");
        EXPECT_FALSE(fs::exists(png));
    }
}

TEST_F(OptermSimCall, ACallThatDoesNotReturnEndsTheRunWithStatus3) {
    // 2^32 - 1 ms is about 50 days: far past the time a call may take.
    const fs::path fram = dir / "fram.img";
    EXPECT_EQ(call({"--fram-image", fram.string(), "Init_SSI1", ",", "write_memory_fram", "7",
                    "0x3C", ",", "delay_ms", "0xFFFFFFFF", ",", "bcd2bin", "0x12"}),
              3);
    EXPECT_EQ(results(), (std::vector<std::string>{"Init_SSI1()", "write_memory_fram(7, 0x3C)"}));
    EXPECT_NE(err.find("delay_ms(0xFFFFFFFF): did not return"), std::string::npos) << err;
    // What was written before the hang is kept.
    const std::vector<std::uint8_t> bytes = test_support::file_bytes(fram);
    ASSERT_EQ(bytes.size(), 32u * 1024u);
    EXPECT_EQ(bytes[7], 0x3C);
}

TEST_F(OptermSimCall, RefusesAnImageOfTheWrongSizeAndLeavesIt) {
    const fs::path fram = dir / "fram.img";
    std::ofstream(fram, std::ios::binary) << "short";
    EXPECT_EQ(call({"--fram-image", fram.string(), "bcd2bin", "1"}), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(test_support::file_bytes(fram), (std::vector<std::uint8_t>{'s', 'h', 'o', 'r', 't'}));
}

TEST_F(OptermSimCall, WritesThePanelOnlyWhenAsked) {
    struct Case {
        const char* name;
        command_line::Args words;
        sim::Rgb centre;  // the panel's colour at its centre
    };
    const Case cases[] = {
        {"dark without the controller set up", {"bcd2bin", "1"}, test_support::kBlack},
        {"grey screen after the start-up",
         {"start_up", ",", "background_colour"},
         test_support::kGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path png = dir / "panel.png";
        fs::remove(png);
        ASSERT_EQ(call(c.words), 0) << err;
        EXPECT_FALSE(fs::exists(png));

        command_line::Args words = c.words;
        words.insert(words.end(), {"--png", png.string()});
        ASSERT_EQ(call(words), 0) << err;
        const test_support::PngPicture picture = test_support::read_png(png);
        ASSERT_TRUE(picture.ok) << picture.error;
        ASSERT_EQ(picture.width, 240u);
        ASSERT_EQ(picture.height, 320u);
        EXPECT_EQ(picture.at(120, 160), c.centre);
    }
}

}  // namespace
