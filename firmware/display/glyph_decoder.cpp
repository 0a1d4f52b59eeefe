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

// Appends up to `pixels` pixels of `colour`, never past the end of the cell.
void emit_run(std::uint32_t pixels, const TextColour& colour, std::uint32_t cell_bytes) {
    for (cnt = 0; cnt < pixels && no_of_data_bytes < cell_bytes; ++cnt) {
        pixel_data[no_of_data_bytes] = colour.red;
        pixel_data[no_of_data_bytes + 1] = colour.green;
        pixel_data[no_of_data_bytes + 2] = colour.blue;
        no_of_data_bytes += kBytesPerGlyphPixel;
    }
}

}  // namespace

void draw_glyph(const GlyphFont& font, unsigned char character) {
    if (character < kFirstCharacter || character > kLastCharacter) {
        return;
    }
    no_of_data_bytes = 0;
    cnt = 0;
    data = 0;
    character_height = static_cast<std::uint8_t>(font.table[kCellHeightWord] & 0xFF);
    offset = static_cast<std::uint32_t>(font.table[character - kTableWordOfCharacterZero]);
    no_of_bytes = font.records[offset++];
    pixel_width = font.records[offset++];
    bytes_cnt = 2;  // the length and width bytes

    const TextColour background{var1, var2, var3};
    const TextColour foreground = foreground_of(font, temp_var_1);
    const std::uint32_t cell_bytes =
        std::uint32_t{pixel_width} * character_height * kBytesPerGlyphPixel;

    while (bytes_cnt < no_of_bytes) {
        data = font.records[offset++];
        ++bytes_cnt;
        if (data == 0) {
            const std::uint32_t eights = font.records[offset++];
            ++bytes_cnt;
            emit_run(8 * eights, background, cell_bytes);
        } else {
            emit_run(data >> 4u, background, cell_bytes);
            emit_run(data & 0x0Fu, foreground, cell_bytes);
        }
    }
    // Whatever the runs left out is background, never what an earlier glyph left in the buffer.
    emit_run((cell_bytes - no_of_data_bytes) / kBytesPerGlyphPixel, background, cell_bytes);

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
