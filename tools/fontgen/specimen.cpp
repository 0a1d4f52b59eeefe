#include "tools/fontgen/specimen.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/replacement_file.hpp"

namespace fontgen {

namespace {

struct Colour {
    std::uint8_t red, green, blue;
};

// Text colours of the terminal: the pairs its screens draw with.
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kGrey{144, 144, 144};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kGreen{0, 255, 0};
constexpr Colour kYellow{255, 255, 0};
constexpr Colour kCellA{40, 40, 40};  // alternate cell backgrounds show where each cell ends
constexpr Colour kCellB{70, 70, 90};
constexpr Colour kPage{20, 20, 20};

constexpr int kMargin = 8;
constexpr int kRowGap = 4;
constexpr int kGlyphsPerRow = 16;

constexpr std::array<std::string_view, 4> kSampleLines{
    "MIX  RECIPE 12  Water 350 L  Cement 100 kg",
    "The quick brown fox jumps over the lazy dog.",
    "0123456789 +-*/ = % (a) [b] {c} <d> @#$&_|~^`'\"\\!?;:,.",
    "12:34:56  27/09/2024  CAN-bus OK  ID 0x1F",
};

class Canvas {
  public:
    Canvas(int width, int height)
        : width_(width), height_(height), rgb_(static_cast<std::size_t>(width * height) * 3) {
        fill(0, 0, width, height, kPage);
    }

    void fill(int x, int y, int w, int h, Colour colour) {
        for (int row = y; row < y + h; ++row) {
            for (int column = x; column < x + w; ++column) {
                put(column, row, colour);
            }
        }
    }

    void draw(const GlyphCell& cell, int x, int y, Colour ink, Colour background) {
        for (int row = 0; row < cell.height; ++row) {
            for (int column = 0; column < cell.width; ++column) {
                put(x + column, y + row, cell.at(column, row) ? ink : background);
            }
        }
    }

    void write_png(const std::filesystem::path& file, int zoom) const;

  private:
    void put(int x, int y, Colour colour) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) {
            return;
        }
        const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                         static_cast<std::size_t>(x)) *
                        3;
        rgb_[at] = colour.red;
        rgb_[at + 1] = colour.green;
        rgb_[at + 2] = colour.blue;
    }

    int width_;
    int height_;
    std::vector<std::uint8_t> rgb_;
};

void Canvas::write_png(const std::filesystem::path& file, int zoom) const {
    // Whole or not at all: written beside its name, renamed into place at the end.
    sim::ReplacementFile replacement;
    if (!replacement.open(file.string()).empty() || replacement.stream() == nullptr) {
        throw std::runtime_error(file.string() + ": cannot write the specimen");
    }
    std::FILE* out = replacement.stream();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng could not start");
    }
    const int width = width_ * zoom;
    std::vector<png_byte> line(static_cast<std::size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error(file.string() + ": libpng failed to write the specimen");
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height_ * zoom), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height_ * zoom; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto from =
                (static_cast<std::size_t>(y / zoom) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x / zoom)) *
                3;
            std::copy_n(rgb_.begin() + static_cast<std::ptrdiff_t>(from), 3,
                        line.begin() + static_cast<std::ptrdiff_t>(x) * 3);
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (const std::string failed = replacement.commit(); !failed.empty()) {
        throw std::runtime_error(file.string() + ": cannot write the specimen: " + failed);
    }
}

const GlyphCell& glyph_of(const EncodedFont& font, char character) {
    const char shown =
        character >= kFirstCharacter && character <= kLastCharacter ? character : '?';
    return font.cells[static_cast<std::size_t>(shown - kFirstCharacter)];
}

int text_width(const EncodedFont& font, std::string_view text) {
    return std::accumulate(text.begin(), text.end(), 0, [&](int width, char character) {
        return width + glyph_of(font, character).width;
    });
}

int grid_row_width(const EncodedFont& font, int first) {
    int width = 0;
    for (int i = first; i < std::min(first + kGlyphsPerRow, kCharacterCount); ++i) {
        width += font.cells[static_cast<std::size_t>(i)].width;
    }
    return width;
}

// The colours each font is drawn in on the terminal's screens.
std::array<std::pair<Colour, Colour>, 2> text_colours(std::size_t selector_index) {
    switch (selector_index) {
        case 0:
            return {{{kWhite, kBlue}, {kBlack, kGrey}}};
        case 1:
            return {{{kGreen, kBlack}, {kBlack, kGrey}}};
        default:
            return {{{kYellow, kBlack}, {kWhite, kBlack}}};
    }
}

}  // namespace

void write_specimen(const std::filesystem::path& file, std::span<const EncodedFont> fonts,
                    int zoom) {
    int width = 0;
    int height = kMargin;
    for (const EncodedFont& font : fonts) {
        const int cell_height = font.table[2];
        for (int first = 0; first < kCharacterCount; first += kGlyphsPerRow) {
            width = std::max(width, grid_row_width(font, first));
            height += cell_height + kRowGap;
        }
        for (const std::string_view line : kSampleLines) {
            width = std::max(width, text_width(font, line));
            height += 2 * (cell_height + kRowGap);
        }
        height += kMargin;
    }
    Canvas canvas(width + 2 * kMargin, height);
    int y = kMargin;
    for (std::size_t index = 0; index < fonts.size(); ++index) {
        const EncodedFont& font = fonts[index];
        const int cell_height = font.table[2];
        for (int first = 0; first < kCharacterCount; first += kGlyphsPerRow) {
            int x = kMargin;
            for (int i = first; i < std::min(first + kGlyphsPerRow, kCharacterCount); ++i) {
                const GlyphCell& cell = font.cells[static_cast<std::size_t>(i)];
                canvas.draw(cell, x, y, kWhite, i % 2 == 0 ? kCellA : kCellB);
                x += cell.width;
            }
            y += cell_height + kRowGap;
        }
        for (const auto& [ink, background] : text_colours(index)) {
            for (const std::string_view line : kSampleLines) {
                int x = kMargin;
                for (const char character : line) {
                    const GlyphCell& cell = glyph_of(font, character);
                    canvas.draw(cell, x, y, ink, background);
                    x += cell.width;
                }
                y += cell_height + kRowGap;
            }
        }
        y += kMargin;
    }
    canvas.write_png(file, zoom);
}

}  // namespace fontgen
