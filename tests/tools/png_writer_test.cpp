#include "tools/lib/pictures/png_writer.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.hpp"

namespace {

namespace fs = std::filesystem;

struct Decoded {
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::vector<std::uint8_t> rgb;
};

// Reads the file back with libpng's own decoder, reporting the stored format as it is.
Decoded decode(const std::string& path) {
    Decoded out;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return out;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        out.ok = false;
        return out;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    out.rgb.resize(stride * out.height);
    for (png_uint_32 y = 0; y < out.height; ++y) {
        png_read_row(png, out.rgb.data() + y * stride, nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    out.ok = true;
    return out;
}

class PngWriterTest : public ::testing::Test {
  protected:
    fs::path dir = fs::path(::testing::TempDir()) /
                   ("png_writer_" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PngWriterTest, PictureReadsBackAsWrittenIntoNewFolders) {
    // 3 x 2: top row red, green, blue; bottom row black, white, grey.
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0,   255, 0,   0,   0,   255,
                                           0,   0, 0, 255, 255, 255, 144, 144, 144};
    const std::string path = (dir / "deeper" / "panel.png").string();
    std::string error = "stale";
    ASSERT_TRUE(pictures::write_png(path, 3, 2, rgb, &error)) << error;
    EXPECT_EQ(error, "");

    const Decoded png = decode(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 3u);
    EXPECT_EQ(png.height, 2u);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.rgb, rgb);
}

TEST_F(PngWriterTest, FailuresReturnFalseWithAMessage) {
    fs::create_directories(dir);
    const fs::path plain_file = dir / "plain_file";
    std::ofstream(plain_file) << "x";
    struct Case {
        const char* name;
        std::string path;
        int width, height;
        std::size_t bytes;
        std::string message_part;
    };
    const Case cases[] = {
        {"folder where a file is", (plain_file / "sub" / "p.png").string(), 2, 2, 12, "plain_file"},
        {"file name is a folder", dir.string(), 2, 2, 12, dir.filename().string()},
        {"too few bytes", (dir / "short.png").string(), 2, 2, 11, "needs 12"},
        {"too many bytes", (dir / "long.png").string(), 2, 2, 13, "needs 12"},
        {"zero width", (dir / "empty.png").string(), 0, 2, 0, "not positive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(pictures::write_png(c.path, c.width, c.height,
                                         std::vector<std::uint8_t>(c.bytes, 0x80), &error));
        EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
        EXPECT_FALSE(pictures::write_png(c.path, c.width, c.height,
                                         std::vector<std::uint8_t>(c.bytes, 0x80), nullptr));
    }
    EXPECT_FALSE(fs::exists(dir / "short.png"));
}

// A picture that cannot be written whole (the disk full: here the process's file size limit, which
// fails the write the same way) leaves the picture that was there as it was, and no file of its
// own behind; the error names the path.
TEST_F(PngWriterTest, APictureThatCannotBeWrittenWholeLeavesTheOldOne) {
    fs::create_directories(dir);
    const fs::path picture = dir / "panel.png";
    ASSERT_TRUE(
        pictures::write_png(picture.string(), 2, 2, std::vector<std::uint8_t>(12, 0x10), nullptr));
    std::ifstream before_file(picture, std::ios::binary);
    const std::vector<char> before{std::istreambuf_iterator<char>(before_file), {}};

    // A picture of noise does not compress below the limit.
    std::vector<std::uint8_t> noise(64 * 64 * 3);
    std::uint32_t state = 1;
    for (auto& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    std::string error;
    bool written = true;
    {
        const test_support::FileSizeLimit full_disk(1024);
        ASSERT_TRUE(full_disk.ok());
        written = pictures::write_png(picture.string(), 64, 64, noise, &error);
    }

    EXPECT_FALSE(written);
    EXPECT_NE(error.find(picture.string()), std::string::npos) << error;
    std::ifstream after_file(picture, std::ios::binary);
    const std::vector<char> after{std::istreambuf_iterator<char>(after_file), {}};
    EXPECT_EQ(after, before) << "the old picture, whole";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1)
        << "no file of the failed write left behind";
}

}  // namespace
