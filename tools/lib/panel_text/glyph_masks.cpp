#include "tools/lib/panel_text/glyph_masks.hpp"

#include <cstddef>

#include "firmware/display/font_foobar118b.hpp"
#include "firmware/display/font_foobar140b.hpp"
#include "firmware/display/font_withoutbold14.hpp"

namespace panel_text {

namespace {

constexpr std::size_t kFirstOffsetWord = 4;
constexpr std::size_t kHeightWord = 2;
constexpr int kCharacters = 95;

template <std::size_t Bytes>
FontMasks decode(int number, const std::int32_t (&table)[99], const std::uint8_t (&data)[Bytes]) {
    FontMasks font;
    font.number = number;
    font.height = table[kHeightWord];
    for (int index = 0; index < kCharacters; ++index) {
        const auto record = static_cast<std::size_t>(table[kFirstOffsetWord + index]);
        const std::size_t length = data[record];
        GlyphMask glyph;
        glyph.character = static_cast<char>(0x20 + index);
        glyph.width = data[record + 1];
        glyph.height = font.height;
        const auto cell = static_cast<std::size_t>(glyph.width * glyph.height);
        glyph.foreground.reserve(cell);
        const auto put = [&glyph, cell](std::size_t pixels, std::uint8_t painted) {
            for (std::size_t i = 0; i < pixels && glyph.foreground.size() < cell; ++i) {
                glyph.foreground.push_back(painted);
            }
        };
        for (std::size_t at = record + 2; at < record + length; ++at) {
            if (data[at] == 0) {
                ++at;
                put(8u * (at < record + length ? data[at] : 0u), 0);
            } else {
                put(data[at] >> 4u, 0);
                put(data[at] & 0x0Fu, 1);
            }
        }
        put(cell, 0);
        for (const std::uint8_t p : glyph.foreground) {
            glyph.painted += p;
        }
        font.glyphs.push_back(std::move(glyph));
    }
    return font;
}

}  // namespace

std::span<const FontMasks> font_masks() {
    static const std::vector<FontMasks> fonts = {
        decode(1, g_sFontWithoutbold14, g_pucWithoutbold14Data),
        decode(2, g_sFontFoobar118b, g_pucFoobar118bData),
        decode(3, g_sFontFoobar140b, g_pucFoobar140bData),
    };
    return fonts;
}

}  // namespace panel_text
