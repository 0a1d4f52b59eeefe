#include "firmware/display/glyph_decoder.hpp"

#include "firmware/base/firmware_ram.hpp"
#include "firmware/display/bitmaps.hpp"
#include "firmware/display/text.hpp"

FIRMWARE_RAM unsigned char pixel_data[kGlyphBufferBytes];
FIRMWARE_RAM std::uint32_t no_of_data_bytes;
FIRMWARE_RAM std::uint32_t offset;
FIRMWARE_RAM std::uint8_t no_of_bytes;
FIRMWARE_RAM std::uint8_t bytes_cnt;
FIRMWARE_RAM std::uint8_t data;
FIRMWARE_RAM std::uint32_t cnt;
FIRMWARE_RAM std::uint8_t pixel_width;
FIRMWARE_RAM std::uint8_t character_height;

namespace {

constexpr std::uint8_t kFirstCharacter = 0x20;
constexpr std::uint8_t kLastCharacter = 0x7E;
// The table word of character c is word c - 28: four header words come before the offset of 0x20.
constexpr unsigned kTableWordOfCharacterZero = 28;
constexpr std::size_t kCellHeightWord = 2;
constexpr std::uint32_t kBytesPerGlyphPixel = 3;

constexpr TextColour kWhite{255, 255, 255};
constexpr TextColour kBlack{0, 0, 0};
constexpr TextColour kGreen{0, 255, 0};
constexpr TextColour kYellow{255, 255, 0};

// Foreground by text colour index 1..5. Index and font pairs the screens never use take the
// 14-pixel font's colour for that index: in the 18-pixel font 2 and 5, in the 42-pixel font 2 to 5.
// Any index outside 1..5 gives white in every font, as it does in the 14-pixel one.
constexpr TextColour kForegroundOfOtherIndexes = kWhite;

constexpr GlyphFont kWithoutbold14{
    g_sFontWithoutbold14, g_pucWithoutbold14Data, {kWhite, kWhite, kBlack, kGreen, kYellow}};
constexpr GlyphFont kFoobar118b{
    g_sFontFoobar118b, g_pucFoobar118bData, {kGreen, kWhite, kBlack, kYellow, kYellow}};
constexpr GlyphFont kFoobar140b{
    g_sFontFoobar140b, g_pucFoobar140bData, {kYellow, kWhite, kBlack, kGreen, kYellow}};

TextColour foreground_of(const GlyphFont& font, std::uint8_t index) {
    if (index >= 1 && index <= 5) {
        return font.foreground[index - 1u];
    }
    return kForegroundOfOtherIndexes;
}

// The glyph buffer being filled: the next pixel's first byte and the end of the cell.
struct CellWriter {
    std::uint8_t* next;
    std::uint8_t* const end;

    // Pixels left to the end of the cell.
    std::uint32_t room() const {
        return static_cast<std::uint32_t>(end - next) / kBytesPerGlyphPixel;
    }

    // Appends up to `pixels` pixels of `colour`, never past the end of the cell.
    [[gnu::always_inline]] void run(std::uint32_t pixels, const TextColour& colour) {
        const auto left = static_cast<std::uint32_t>(end - next);
        const std::uint32_t bytes = pixels * kBytesPerGlyphPixel;
        std::uint8_t* const stop = next + (bytes < left ? bytes : left);
        if (next == stop) {
            return;
        }
        do {
            next[0] = colour.red;
            next[1] = colour.green;
            next[2] = colour.blue;
            next += kBytesPerGlyphPixel;
        } while (next != stop);
    }
};

}  // namespace

// The image is built for size and this routine for speed. Clang builds only the host's programs,
// optimised throughout, and knows no per-function optimisation level.
#if defined(__clang__)
#define OPTIMISED_FOR_SPEED
#else
#define OPTIMISED_FOR_SPEED [[gnu::optimize("O2")]]
#endif

// The decoding runs on locals, so that the buffer position and the colours stay in registers; the
// decoder's state variables are left once at the end as decoding through them leaves them. Built
// for speed where the image is built for size: a pixel of a run then costs 5 instructions, not 8.
OPTIMISED_FOR_SPEED void draw_glyph(const GlyphFont& font, unsigned char character) {
    if (character < kFirstCharacter || character > kLastCharacter) {
        return;
    }
    const std::uint32_t record =
        static_cast<std::uint32_t>(font.table[character - kTableWordOfCharacterZero]);
    const std::uint8_t length = font.records[record];
    const std::uint8_t width = font.records[record + 1];
    const auto height = static_cast<std::uint8_t>(font.table[kCellHeightWord] & 0xFF);

    const TextColour background{var1, var2, var3};
    const TextColour foreground = foreground_of(font, temp_var_1);
    const std::uint32_t cell_bytes = std::uint32_t{width} * height * kBytesPerGlyphPixel;

    CellWriter cell{pixel_data, pixel_data + cell_bytes};
    const std::uint8_t* token = font.records + record + 2;  // after the length and width bytes
    const std::uint8_t* const tokens_end = font.records + record + length;
    std::uint8_t last_token = 0;
    while (token < tokens_end) {
        last_token = *token++;
        if (last_token == 0) {
            const std::uint32_t eights = *token++;
            cell.run(8 * eights, background);
        } else {
            cell.run(last_token >> 4u, background);
            cell.run(last_token & 0x0Fu, foreground);
        }
    }
    // Whatever the runs left out is background, never what an earlier glyph left in the buffer.
    const std::uint32_t padding = cell.room();
    cell.run(padding, background);

    const auto consumed = static_cast<std::uint32_t>(token - font.records);
    no_of_data_bytes = cell_bytes;
    cnt = padding;
    data = last_token;
    character_height = height;
    offset = consumed;
    no_of_bytes = length;
    bytes_cnt = static_cast<std::uint8_t>(consumed - record);
    pixel_width = width;

    TFT_IMAGE_DISPLAY_CHAR(start_x, start_y, pixel_width, character_height, pixel_data);
    start_x += pixel_width;
}

void font_display(unsigned char character) {
    draw_glyph(kWithoutbold14, character);
}

void font_display_1(unsigned char character) {
    draw_glyph(kFoobar118b, character);
}

void font_display_2(unsigned char character) {
    draw_glyph(kFoobar140b, character);
}
