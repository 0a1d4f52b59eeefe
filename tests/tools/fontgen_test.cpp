// fontgen and the font tables it made: the committed tables are what the generator makes today, the
// glyphs the terminal's design fixes byte by byte and pixel by pixel are there, and the generator
// refuses bad input without touching its output.
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "firmware/display/fonts.hpp"
#include "tests/support/file_contents.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = OPTERM_SOURCE_DIR;
const fs::path kFontgen = fs::path(OPTERM_BIN_DIR) / "fontgen";

const char* const kGeneratedFiles[] = {"font_withoutbold14.hpp", "font_foobar118b.hpp",
                                       "font_foobar140b.hpp"};

struct Font {
    const char* name;
    const std::int32_t* table;
    std::span<const std::uint8_t> data;
    int baseline;  // rows from the top of the cell to the baseline
    int cap_top;   // first row of capitals and digits where the design shows it, else -1
};

// Font 1's "A" starts in row 1; font 3's "1" in row 4.
const Font kWithoutbold14{"font 1", g_sFontWithoutbold14, g_pucWithoutbold14Data, 11, 1};
const Font kFoobar118b{"font 2", g_sFontFoobar118b, g_pucFoobar118bData, 14, -1};
const Font kFoobar140b{"font 3", g_sFontFoobar140b, g_pucFoobar140bData, 34, 4};
const Font kAllFonts[] = {kWithoutbold14, kFoobar118b, kFoobar140b};

std::span<const std::uint8_t> record_of(const Font& font, char character) {
    const auto offset = static_cast<std::size_t>(font.table[character - 28]);
    return font.data.subspan(offset, font.data[offset]);
}

// A glyph picture, one string per row, '#' for ink and '.' for background, decoded by the rules
// of the record format: a non-zero byte is (background << 4) | ink, 00 n is 8 n background pixels.
std::vector<std::string> decode(std::span<const std::uint8_t> record, int height) {
    std::string pixels;
    for (std::size_t at = 2; at < record.size(); ++at) {
        if (record[at] == 0) {
            pixels.append(8u * record[++at], '.');
        } else {
            pixels.append(record[at] >> 4, '.');
            pixels.append(record[at] & 0x0F, '#');
        }
    }
    const std::size_t width = record[1];
    std::vector<std::string> rows;
    for (int row = 0; row < height; ++row) {
        rows.push_back(pixels.substr(static_cast<std::size_t>(row) * width, width));
    }
    return rows;
}

std::vector<std::string> picture_of(const Font& font, char character) {
    return decode(record_of(font, character), font.table[2]);
}

struct RunResult {
    int exit_code;
    std::string error_text;
};

class FontgenRun : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fontgen_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    RunResult run(const std::string& arguments) const {
        const fs::path errors = dir_ / "stderr.txt";
        const std::string command =
            "'" + kFontgen.string() + "' " + arguments + " >/dev/null 2>'" + errors.string() + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test_support::file_text(errors)};
    }

    fs::path dir_;
};

TEST_F(FontgenRun, RegeneratesTheCommittedTablesByteForByte) {
    ASSERT_TRUE(fs::exists(kFontgen)) << kFontgen << " is not built";
    const fs::path out = dir_ / "out";
    fs::create_directory(out);
    const RunResult result = run("--out '" + out.string() + "'");
    ASSERT_EQ(result.exit_code, 0) << result.error_text;
    for (const char* file : kGeneratedFiles) {
        const std::string committed =
            test_support::file_text(kSourceDir / "firmware/display" / file);
        ASSERT_FALSE(committed.empty()) << file;
        EXPECT_TRUE(test_support::file_text(out / file) == committed)
            << file << " differs from what fontgen makes now; run "
            << "build/host/bin/fontgen --out firmware/display from the source root";
    }
}

TEST_F(FontgenRun, RefusesBadInputWithAMessageAndWritesNothing) {
    const std::string out = "'" + (dir_ / "out").string() + "'";
    fs::create_directory(dir_ / "out");
    const struct {
        const char* what;
        std::string arguments;
        int status;  // 2 bad arguments, 1 a file that cannot be read or written
        const char* message;
    } cases[] = {
        {"unknown option", "--out " + out + " --bold", 2, "unknown option '--bold'"},
        {"nothing asked", "", 2, "nothing to do"},
        {"option without value", "--out", 2, "--out needs a value"},
        {"option as a value", "--out --specimen x.png", 2, "not the option '--specimen'"},
        {"missing output folder", "--out '" + (dir_ / "absent").string() + "'", 1,
         "no such folder"},
        {"missing font file", "--out " + out + " --font-dir '" + (dir_ / "nofonts").string() + "'",
         1, "font file not found"},
        {"specimen into a folder", "--specimen " + out, 1, "cannot write the specimen"},
        {"zoom out of range", "--specimen x.png --zoom 17", 2, "--zoom wants a whole number"},
        {"zoom not a number", "--specimen x.png --zoom 2x", 2, "--zoom wants a whole number"},
    };
    for (const auto& c : cases) {
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.exit_code, c.status) << c.what;
        EXPECT_EQ(result.error_text.rfind("fontgen: ", 0), 0u) << c.what;
        EXPECT_NE(result.error_text.find(c.message), std::string::npos)
            << c.what << ": stderr was: " << result.error_text;
        EXPECT_EQ(std::count(result.error_text.begin(), result.error_text.end(), '\n'), 1)
            << c.what << ": one line, without the usage: " << result.error_text;
        EXPECT_TRUE(fs::is_empty(dir_ / "out")) << c.what << " left files behind";
    }
}

TEST_F(FontgenRun, WritesAPngSpecimen) {
    const fs::path specimen = dir_ / "specimen.png";
    const RunResult result = run("--specimen '" + specimen.string() + "' --zoom 2");
    ASSERT_EQ(result.exit_code, 0) << result.error_text;
    EXPECT_EQ(test_support::file_text(specimen).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// Records the terminal's design gives byte by byte.
TEST(FontTables, FixedRecordsHaveTheirExactBytes) {
    const struct {
        const Font& font;
        char character;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {kWithoutbold14, ' ', {0x05, 0x06, 0x00, 0x0A, 0x40}},
        {kWithoutbold14, '!', {0x0B, 0x03, 0x32, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x72, 0xA0}},
        {kWithoutbold14, 'A', {0x14, 0x0A, 0xD3, 0x74, 0x64, 0x55, 0x52, 0x13, 0x33, 0x22,
                               0x37, 0x32, 0x33, 0x13, 0x42, 0x13, 0x42, 0xF0, 0xF0, 0x10}},
        {kFoobar140b, ' ', {0x05, 0x11, 0x00, 0x59, 0x20}},
    };
    for (const auto& c : cases) {
        const std::span<const std::uint8_t> record = record_of(c.font, c.character);
        EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.end()), c.bytes)
            << c.font.name << " '" << c.character << "'";
    }
    // The space comes first, so "!" follows its five bytes.
    EXPECT_EQ(g_sFontWithoutbold14[4], 0);
    EXPECT_EQ(g_sFontWithoutbold14[5], 5);
}

TEST(FontTables, FixedGlyphsDecodeToTheirPictures) {
    const std::vector<std::string> exclamation{
        "...", "##.", "##.", "##.", "##.", "##.", "##.",
        "##.", "...", "...", "##.", "...", "...", "...",
    };
    const std::vector<std::string> capital_a{
        "..........", "...###....", "...####...", "...####...", "..#####...",
        "..##.###..", ".###..##..", ".#######..", ".##...###.", "###....##.",
        "###....##.", "..........", "..........", "..........",
    };
    EXPECT_EQ(picture_of(kWithoutbold14, '!'), exclamation);
    EXPECT_EQ(picture_of(kWithoutbold14, 'A'), capital_a);
    EXPECT_EQ(picture_of(kWithoutbold14, ' '), std::vector<std::string>(14, std::string(6, '.')));
    EXPECT_EQ(picture_of(kFoobar140b, ' '), std::vector<std::string>(42, std::string(17, '.')));
}

TEST(FontTables, LargeOneStartsWithFourEmptyRows) {
    const std::span<const std::uint8_t> record = record_of(kFoobar140b, '1');
    ASSERT_GE(record.size(), 4u);
    EXPECT_EQ(record[1], 23);
    EXPECT_EQ(record[2], 0x00);
    EXPECT_EQ(record[3], 0x0C);  // 96 background pixels
    const std::vector<std::string> rows = picture_of(kFoobar140b, '1');
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(rows[static_cast<std::size_t>(row)], std::string(23, '.')) << "row " << row;
    }
    EXPECT_EQ(rows[4].substr(0, 4), "....");
    EXPECT_NE(rows[4].find('#'), std::string::npos) << "the digit starts in row 4";
}

TEST(FontTables, GlyphWidthsAreTheTerminals) {
    const struct {
        const Font& font;
        const char* text;
        int width;
    } cases[] = {
        {kWithoutbold14, "MIX", 11 + 6 + 10},
        {kWithoutbold14, " ", 6},
        {kWithoutbold14, "W", 15},
        {kWithoutbold14, "~", 11},
        {kFoobar118b, "%", 21},
        {kFoobar118b, "0", 11},
        {kFoobar118b, "1", 10},
        {kFoobar118b, "|", 4},
        {kFoobar140b, "100", 23 + 26 + 26},
        {kFoobar140b, "%", 48},
        {kFoobar140b, "W", 43},
        {kFoobar140b, "|", 9},
    };
    for (const auto& c : cases) {
        int width = 0;
        for (const char* p = c.text; *p != '\0'; ++p) {
            width += record_of(c.font, *p)[1];
        }
        EXPECT_EQ(width, c.width) << c.font.name << " \"" << c.text << "\"";
    }
}

// Flat-bottomed capitals and digits end on the row just above the baseline, and all start in the
// row where the design's own capital or digit starts.
TEST(FontTables, CapitalsAndDigitsStandOnTheBaseline) {
    for (const Font& font : kAllFonts) {
        for (const char character : {'E', 'H', 'L', 'T', '1', '4'}) {
            const std::vector<std::string> rows = picture_of(font, character);
            int top = -1;
            int bottom = -1;
            for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
                if (rows[static_cast<std::size_t>(row)].find('#') != std::string::npos) {
                    top = top < 0 ? row : top;
                    bottom = row;
                }
            }
            EXPECT_EQ(bottom, font.baseline - 1) << font.name << " '" << character << "'";
            if (font.cap_top >= 0) {
                EXPECT_EQ(top, font.cap_top) << font.name << " '" << character << "'";
            }
        }
    }
}

TEST(FontTables, EveryPrintableGlyphButTheSpaceHasInk) {
    for (const Font& font : kAllFonts) {
        for (char character = '!'; character <= '~'; ++character) {
            std::ostringstream all;
            for (const std::string& row : picture_of(font, character)) {
                all << row;
            }
            EXPECT_NE(all.str().find('#'), std::string::npos)
                << font.name << " '" << character << "' is blank";
        }
    }
}

}  // namespace
