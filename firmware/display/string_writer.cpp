#include <array>

#include "firmware/base/firmware_ram.hpp"
#include "firmware/display/glyph_decoder.hpp"
#include "firmware/display/text.hpp"

FIRMWARE_RAM const unsigned char* string;
FIRMWARE_RAM std::uint32_t start_x;
FIRMWARE_RAM std::uint32_t start_y;
FIRMWARE_RAM std::uint8_t temp_var_1;
FIRMWARE_RAM std::uint8_t var1;
FIRMWARE_RAM std::uint8_t var2;
FIRMWARE_RAM std::uint8_t var3;

namespace {

// Background of the glyph cells by text colour index 1..5: black, blue, the screen grey (so black
// text sits seamlessly on the grey screen), near-black and light grey.
constexpr std::array<TextColour, 5> kTextBackground = {{
    {0, 0, 0},
    {0, 0, 255},
    {144, 144, 144},
    {2, 2, 2},
    {148, 148, 148},
}};

using Decoder = void (*)(unsigned char character);

Decoder decoder_of(unsigned char select) {
    switch (select) {
        case 1:
            return font_display;
        case 2:
            return font_display_1;
        case 3:
            return font_display_2;
        default:
            return nullptr;
    }
}

}  // namespace

void TFT_STRING_WRITE(std::uint32_t X_START, std::uint32_t Y_START, unsigned char temp_var,
                      unsigned char select) {
    start_x = X_START;
    start_y = Y_START;
    temp_var_1 = temp_var;
    // An index outside 1..5 keeps the background of the last call with a valid one.
    if (temp_var >= 1 && temp_var <= kTextBackground.size()) {
        const TextColour& background = kTextBackground[temp_var - 1u];
        var1 = background.red;
        var2 = background.green;
        var3 = background.blue;
    }
    const Decoder decoder = decoder_of(select);
    if (decoder == nullptr) {
        return;
    }
    while (*string != 0) {
        decoder(*string);
        ++string;
    }
}
