#include "tools/lib/panel_text/text_reader.hpp"

#include <algorithm>
#include <cctype>

#include "tools/lib/panel_text/glyph_masks.hpp"

namespace panel_text {

namespace {

// A glyph with the first pixel of each colour, looked at before the whole cell.
struct Glyph {
    const GlyphMask* mask;
    std::size_t first_foreground;
    std::size_t first_background;
    bool bar;  // its painted pixels are one filled rectangle ('l', 'I', '-'): any bar reads so
};

bool is_bar(const GlyphMask& mask) {
    int left = mask.width, right = -1, top = mask.height, bottom = -1;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            if (mask.foreground[static_cast<std::size_t>(y * mask.width + x)] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return (right - left + 1) * (bottom - top + 1) == mask.painted;
}

struct Font {
    int number;
    int height;
    std::vector<Glyph> glyphs;  // those that paint something
    const GlyphMask* space;
    int narrowest;
};

const std::vector<Font>& fonts() {
    static const std::vector<Font> all = [] {
        std::vector<Font> made;
        for (const FontMasks& masks : font_masks()) {
            Font font{masks.number, masks.height, {}, nullptr, 1 << 30};
            for (const GlyphMask& mask : masks.glyphs) {
                font.narrowest = std::min(font.narrowest, mask.width);
                if (mask.painted == 0) {
                    if (mask.character == ' ') {
                        font.space = &mask;
                    }
                    continue;
                }
                const auto& fg = mask.foreground;
                const auto first_fg =
                    static_cast<std::size_t>(std::find(fg.begin(), fg.end(), 1) - fg.begin());
                const auto first_bg =
                    static_cast<std::size_t>(std::find(fg.begin(), fg.end(), 0) - fg.begin());
                if (first_bg == fg.size()) {
                    continue;  // a glyph of foreground only tells no colours apart
                }
                font.glyphs.push_back({&mask, first_fg, first_bg, is_bar(mask)});
            }
            made.push_back(std::move(font));
        }
        return made;
    }();
    return all;
}

struct Colours {
    Colour foreground;
    Colour background;
};

Colour pixel_of_cell(const Picture& p, int x, int y, int width, std::size_t index) {
    return p.at(x + static_cast<int>(index) % width, y + static_cast<int>(index) / width);
}

// Whether the cell at (x, y) shows `glyph` exactly; in a run the colours must be the run's.
bool shows(const Picture& p, int x, int y, const Glyph& glyph, const std::optional<Colours>& run,
           Colours& seen) {
    const GlyphMask& mask = *glyph.mask;
    const Colour fg = pixel_of_cell(p, x, y, mask.width, glyph.first_foreground);
    const Colour bg = pixel_of_cell(p, x, y, mask.width, glyph.first_background);
    if (fg == bg || (run && (fg != run->foreground || bg != run->background))) {
        return false;
    }
    std::size_t i = 0;
    for (int row = 0; row < mask.height; ++row) {
        for (int column = 0; column < mask.width; ++column, ++i) {
            if (p.at(x + column, y + row) != (mask.foreground[i] != 0 ? fg : bg)) {
                return false;
            }
        }
    }
    seen = {fg, bg};
    return true;
}

bool all_of_colour(const Picture& p, int x, int y, int width, int height, Colour colour) {
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            if (p.at(x + column, y + row) != colour) {
                return false;
            }
        }
    }
    return true;
}

struct Cell {
    char character;
    int x;      // cppcheck-suppress unusedStructMember ; the run's place and width come from these
    int width;  // cppcheck-suppress unusedStructMember
    bool bar;
};

struct Scored {
    TextRun run;  // its text and width follow the cells
    std::vector<Cell> cells;
    int painted = 0;
};

void finish(Scored& scored) {
    scored.run.text.clear();
    for (const Cell& cell : scored.cells) {
        scored.run.text += cell.character;
    }
    scored.run.x = scored.cells.front().x;
    scored.run.width = scored.cells.back().x + scored.cells.back().width - scored.run.x;
}

// The runs of `font` whose cells' top row is `y`, within columns [left, right).
void scan_row(const Picture& p, const Font& font, int y, int left, int right,
              std::vector<Scored>& runs) {
    for (int start = left; start + font.narrowest <= right; ++start) {
        Scored scored;
        std::optional<Colours> colours;
        std::vector<Cell> pending_spaces;
        int x = start;
        for (;;) {
            const Glyph* best = nullptr;
            Colours seen{};
            for (const Glyph& glyph : font.glyphs) {
                Colours here{};
                if (x + glyph.mask->width <= right &&
                    (best == nullptr || glyph.mask->width > best->mask->width) &&
                    shows(p, x, y, glyph, colours, here)) {
                    best = &glyph;
                    seen = here;
                }
            }
            if (best != nullptr) {
                if (!colours) {
                    scored.run = {
                        "", font.number, x, y, 0, font.height, seen.foreground, seen.background};
                }
                colours = seen;
                scored.cells.insert(scored.cells.end(), pending_spaces.begin(),
                                    pending_spaces.end());
                pending_spaces.clear();
                scored.cells.push_back({best->mask->character, x, best->mask->width, best->bar});
                scored.painted += best->mask->painted;
                x += best->mask->width;
                continue;
            }
            if (colours && font.space != nullptr && x + font.space->width <= right &&
                all_of_colour(p, x, y, font.space->width, font.height, colours->background)) {
                pending_spaces.push_back({' ', x, font.space->width, false});
                x += font.space->width;
                continue;
            }
            break;
        }
        if (colours) {
            finish(scored);
            runs.push_back(std::move(scored));
        }
    }
}

// The run without bars and spaces at either end (a box's border beside a label reads as 'l' or
// '|'); false when no letter or digit other than a bar is left.
bool trimmed_of_bars(Scored& scored) {
    auto& cells = scored.cells;
    while (!cells.empty() && (cells.back().bar || cells.back().character == ' ')) {
        cells.pop_back();
    }
    while (!cells.empty() && (cells.front().bar || cells.front().character == ' ')) {
        cells.erase(cells.begin());
    }
    const bool readable = std::any_of(cells.begin(), cells.end(), [](const Cell& c) {
        return !c.bar && std::isalnum(static_cast<unsigned char>(c.character)) != 0;
    });
    if (readable) {
        finish(scored);
    }
    return readable;
}

bool overlap(const TextRun& a, const TextRun& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

std::vector<Scored> runs_in(const Picture& p, const Region& r) {
    std::vector<Scored> runs;
    for (const Font& font : fonts()) {
        for (int y = r.y; y + font.height <= r.y + r.height; ++y) {
            scan_row(p, font, y, r.x, r.x + r.width, runs);
        }
    }
    return runs;
}

}  // namespace

std::optional<TextRun> read_text(const Picture& picture, const Region& region) {
    const std::vector<Scored> runs = runs_in(picture, region);
    const auto best =
        std::max_element(runs.begin(), runs.end(),
                         [](const Scored& a, const Scored& b) { return a.painted < b.painted; });
    if (best == runs.end()) {
        return std::nullopt;
    }
    return best->run;
}

std::vector<TextRun> read_all_text(const Picture& picture) {
    std::vector<Scored> runs = runs_in(picture, {0, 0, picture.width, picture.height});
    std::stable_sort(runs.begin(), runs.end(),
                     [](const Scored& a, const Scored& b) { return a.painted > b.painted; });
    std::vector<TextRun> kept;
    for (Scored& s : runs) {
        if (!trimmed_of_bars(s)) {
            continue;
        }
        if (std::none_of(kept.begin(), kept.end(),
                         [&s](const TextRun& k) { return overlap(k, s.run); })) {
            kept.push_back(s.run);
        }
    }
    std::sort(kept.begin(), kept.end(), [](const TextRun& a, const TextRun& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return kept;
}

}  // namespace panel_text
