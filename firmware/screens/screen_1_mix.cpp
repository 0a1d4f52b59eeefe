// Screen 1, the mix screen: header cells over the recipe, the component table with its six rows and
// the two large total fields; then a highlight that walks down the six rows twice by itself.
#include "firmware/screens/screen_1_mix.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "firmware/base/firmware_ram.hpp"
#include "firmware/display/bitmaps.hpp"
#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/display/images.hpp"
#include "firmware/display/text.hpp"
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

FIRMWARE_RAM unsigned int rows;
FIRMWARE_RAM unsigned int highlight_row;
FIRMWARE_RAM unsigned int count;

namespace {

using layout::fill;
using layout::raised_box;
using layout::text;
using layout::wait;

// Drawn from the bottom of the screen upwards: total fields, component table, header cells, then
// every text. The totals stay empty until the first highlight step writes them.
constexpr layout::Step kScreen1[] = {
    fill(121, 266, 117, 46, 1),  // 1: large total fields
    fill(2, 266, 117, 46, 1),
    fill(121, 242, 117, 22, 2),  // 3: their header cells
    fill(2, 242, 117, 22, 2),
    fill(2, 218, 236, 22, 1),   // 5: black strip under the table
    fill(161, 194, 65, 22, 1),  // 6: ADDITIVE row, label box as five rectangles
    fill(94, 194, 65, 22, 1),
    fill(2, 194, 90, 22, 5),
    fill(2, 215, 90, 1, 1),
    fill(91, 194, 1, 22, 1),
    fill(2, 194, 90, 1, 3),
    fill(2, 194, 1, 22, 3),
    fill(161, 170, 65, 22, 1),  // 13: SAND row
    fill(94, 170, 65, 22, 1),
    raised_box(2, 170, 90, 22),
    fill(161, 146, 65, 22, 1),  // 16: GRAVEL row
    fill(94, 146, 65, 22, 1),
    raised_box(2, 146, 90, 22),
    fill(161, 122, 65, 22, 1),  // 19: CEMENT row
    fill(94, 122, 65, 22, 1),
    raised_box(2, 122, 90, 22),
    fill(161, 98, 65, 22, 1),  // 22: WATER row, label box as five rectangles
    fill(94, 98, 65, 22, 1),
    fill(2, 98, 90, 22, 5),
    fill(2, 98, 90, 1, 3),
    fill(2, 98, 1, 22, 3),
    fill(2, 120, 90, 1, 1),
    fill(91, 99, 1, 22, 1),
    fill(161, 74, 65, 22, 1),  // 29: TOTAL MIX row, label box as five rectangles
    fill(94, 74, 65, 22, 1),
    fill(2, 74, 90, 22, 5),
    fill(2, 95, 90, 1, 1),
    fill(91, 74, 1, 22, 1),
    fill(2, 74, 90, 1, 3),
    fill(2, 74, 1, 22, 3),
    fill(161, 50, 65, 22, 2),  // 36: column header cells
    fill(94, 50, 65, 22, 2),
    fill(2, 50, 90, 22, 2),
    fill(161, 26, 65, 22, 5),  // 39: three grey boxes framed in black: time, volume, recipe
    fill(161, 48, 65, 1, 1),
    fill(161, 26, 1, 22, 1),
    fill(161, 26, 65, 1, 1),
    fill(225, 26, 1, 22, 1),
    fill(94, 26, 65, 22, 5),
    fill(94, 48, 65, 1, 1),
    fill(94, 26, 1, 22, 1),
    fill(94, 26, 65, 1, 1),
    fill(158, 26, 1, 22, 1),
    fill(2, 26, 90, 22, 5),
    fill(2, 48, 90, 1, 1),
    fill(91, 26, 1, 22, 1),
    fill(2, 26, 90, 1, 1),
    fill(2, 26, 1, 22, 1),
    fill(161, 2, 65, 22, 2),  // 54: top header cells
    fill(94, 2, 65, 22, 2),
    fill(2, 2, 90, 22, 2),
    text(32, 6, 2, 1, "MIX"),  // 57: header texts, redrawn by every highlight step
    text(97, 6, 2, 1, "VOLUME"),
    text(175, 6, 2, 1, "TIME"),
    text(15, 31, 3, 1, "RECIPE 1"),
    text(98, 31, 3, 1, "CU.M 1.0"),
    text(175, 31, 3, 1, "00:00"),
    text(2, 55, 2, 1, "COMPONENT"),
    text(100, 55, 2, 1, "PRESET"),
    text(161, 55, 2, 1, "MEASURE"),
    text(4, 79, 3, 1, "TOTAL MIX"),  // 66: row labels
    text(4, 103, 3, 1, "WATER"),
    text(4, 127, 3, 1, "CEMENT"),
    text(4, 151, 3, 1, "GRAVEL"),
    text(4, 175, 3, 1, "SAND"),
    text(4, 199, 3, 1, "ADDITIVE"),
    text(33, 247, 2, 1, "PRESET"),  // 72: headings of the total fields
    text(148, 247, 2, 1, "MEASURE"),
    text(114, 77, 1, 2, "2304"),  // 74: PRESET and MEASURE values, row by row
    text(180, 77, 1, 2, "2329"),
    text(124, 102, 1, 2, "100"),
    text(191, 102, 1, 2, "100"),
    text(124, 126, 1, 2, "300"),
    text(191, 126, 1, 2, "304"),
    text(114, 149, 1, 2, "1155"),
    text(180, 149, 1, 2, "1176"),
    text(122, 173, 1, 2, "715"),
    text(186, 172, 1, 2, "-----"),  // one pixel higher than the row's other value
    text(130, 197, 1, 2, "3.0"),
    text(196, 197, 1, 2, "8.0"),
    wait(3000),  // 86
};

// Table positions (from 0) of the texts that the highlight steps draw again.
constexpr std::size_t kHeaderTexts = 56;  // rows 57..65
constexpr std::size_t kHeaderTextCount = 9;
constexpr std::size_t kLabelTexts = 65;     // rows 66..71
constexpr std::size_t kTotalHeadings = 71;  // rows 72..73
constexpr std::size_t kTotalHeadingCount = 2;
constexpr std::size_t kValueTexts = 73;  // rows 74..85, PRESET then MEASURE per row

// The totals, first written by the first highlight step.
constexpr layout::Step kTotals[] = {
    text(43, 270, 1, 3, "100"),
    text(163, 270, 1, 3, "100"),
};

// The lines of a label box: top and left lit, bottom and right shaded.
enum class Side : std::uint8_t { Lit, Shaded };

struct Line {
    std::uint16_t x, y, w, h;
    Side side;
};

struct Field {
    std::uint16_t x, y;
    const char* text;
};

struct MixRow {
    std::uint16_t box_y;  // top of the label box, the value fields and the marker place
    Field label;          // font selector 1
    Field preset;         // font selector 2
    Field measure;        // font selector 2
    Line edges[4];        // in drawing order; not every row's box has the same recipe
};

constexpr Side kLit = Side::Lit;
constexpr Side kShaded = Side::Shaded;

constexpr MixRow kRows[] = {
    {74,
     {4, 79, "TOTAL MIX"},
     {114, 77, "2304"},
     {180, 77, "2329"},
     {{2, 95, 90, 1, kShaded},
      {91, 74, 1, 22, kShaded},
      {2, 74, 90, 1, kLit},
      {2, 74, 1, 22, kLit}}},
    {98,
     {4, 103, "WATER"},
     {124, 102, "100"},
     {191, 102, "100"},
     {{2, 98, 90, 1, kLit},
      {2, 98, 1, 22, kLit},
      {2, 120, 90, 1, kShaded},
      {91, 99, 1, 22, kShaded}}},
    {122,
     {4, 127, "CEMENT"},
     {124, 126, "300"},
     {191, 126, "304"},
     {{2, 144, 90, 1, kShaded},
      {91, 122, 1, 22, kShaded},
      {2, 122, 90, 1, kLit},
      {2, 122, 1, 22, kLit}}},
    {146,
     {4, 151, "GRAVEL"},
     {114, 149, "1155"},
     {180, 149, "1176"},
     {{2, 168, 90, 1, kShaded},
      {91, 146, 1, 22, kShaded},
      {2, 146, 90, 1, kLit},
      {2, 146, 1, 22, kLit}}},
    {170,
     {4, 175, "SAND"},
     {122, 173, "715"},
     {186, 172, "-----"},
     {{2, 192, 90, 1, kShaded},
      {91, 170, 1, 22, kShaded},
      {2, 170, 90, 1, kLit},
      {2, 170, 1, 22, kLit}}},
    {194,
     {4, 199, "ADDITIVE"},
     {130, 197, "3.0"},
     {196, 197, "8.0"},
     {{2, 215, 90, 1, kShaded},
      {91, 194, 1, 22, kShaded},
      {2, 194, 90, 1, kLit},
      {2, 194, 1, 22, kLit}}},
};
constexpr unsigned kRowCount = std::size(kRows);

// How a row looks: text colour indexes of its label and values, fill indexes of its edges.
struct Look {
    unsigned char label, values, lit, shaded;
};
constexpr Look kPlain{3, 1, 3, 1};        // raised box
constexpr Look kHighlighted{5, 4, 1, 3};  // sunken box

constexpr std::uint16_t kMarkerX = 226;
constexpr unsigned char kMarkerRemoval = 5;  // grey

// One member of the select_string family.
struct Move {
    unsigned previous;            // the row that loses the highlight
    bool previous_first;          // restore it before the header texts instead of after them
    bool redraw_previous_values;  // draw its values again with the other rows' values
    std::uint16_t settle;         // Delay_ms count at the end, 0 = none
};
constexpr Move kMoves[kRowCount] = {
    {6, true, true, 0},       // select_string_1: row 6 restored first, then the texts
    {1, false, false, 0},     // select_string_2
    {2, false, false, 0},     // select_string_3
    {3, false, false, 0},     // select_string_4
    {4, false, false, 0},     // select_string_5
    {5, false, false, 1000},  // select_string_6
};

// Compile-time checks: the table stays on the panel, and the rows that the highlight steps redraw
// are the table's own rows.
constexpr bool same_text(const char* a, const char* b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr bool is_text(std::size_t index, std::uint8_t colour, std::uint8_t font) {
    const layout::Step& step = kScreen1[index];
    return step.op == layout::Op::Text && step.colour == colour && step.font == font;
}

constexpr bool text_is(std::size_t index, const Field& field, std::uint8_t colour,
                       std::uint8_t font) {
    const layout::Step& step = kScreen1[index];
    return is_text(index, colour, font) && step.x == field.x && step.y == field.y &&
           same_text(step.text, field.text);
}

constexpr bool rows_are_the_tables_texts() {
    for (unsigned row = 0; row < kRowCount; ++row) {
        if (!text_is(kLabelTexts + row, kRows[row].label, kPlain.label, 1) ||
            !text_is(kValueTexts + 2 * row, kRows[row].preset, kPlain.values, 2) ||
            !text_is(kValueTexts + 2 * row + 1, kRows[row].measure, kPlain.values, 2)) {
            return false;
        }
    }
    return true;
}

// The table draws a row's label box as body then its four raised edges.
constexpr bool box_is_the_rows_edges(std::size_t body, unsigned row) {
    const MixRow& mix_row = kRows[row - 1];
    const layout::Step& box = kScreen1[body];
    if (box.op != layout::Op::Fill || box.y != mix_row.box_y || box.colour != 5) {
        return false;
    }
    for (std::size_t n = 0; n < 4; ++n) {
        const layout::Step& step = kScreen1[body + 1 + n];
        const Line& line = mix_row.edges[n];
        const auto colour = line.side == Side::Lit ? kPlain.lit : kPlain.shaded;
        if (step.op != layout::Op::Fill || step.x != line.x || step.y != line.y ||
            step.w != line.w || step.h != line.h || step.colour != colour) {
            return false;
        }
    }
    return true;
}

constexpr bool texts_between(std::size_t first, std::size_t n) {
    for (std::size_t index = first; index < first + n; ++index) {
        if (kScreen1[index].op != layout::Op::Text) {
            return false;
        }
    }
    return true;
}

static_assert(layout::fits_panel(kScreen1));
static_assert(layout::fits_panel(kTotals));
static_assert(std::size(kScreen1) == 86);
static_assert(layout::count_of(kScreen1, layout::Op::Fill) == 53);
static_assert(layout::count_of(kScreen1, layout::Op::RaisedBox) == 3);
static_assert(layout::count_of(kScreen1, layout::Op::Text) == 29);
static_assert(layout::count_of(kScreen1, layout::Op::Wait) == 1);
static_assert(texts_between(kHeaderTexts, kHeaderTextCount));
static_assert(is_text(kTotalHeadings, 2, 1) && is_text(kTotalHeadings + 1, 2, 1));
static_assert(rows_are_the_tables_texts());
static_assert(box_is_the_rows_edges(7, 6) && box_is_the_rows_edges(23, 2) &&
              box_is_the_rows_edges(30, 1));
static_assert(kMarkerX + images::kWidth <= 240);

const MixRow& row_of(unsigned row) {
    return kRows[row - 1];
}

void write_text(const Field& field, unsigned char colour, unsigned char font) {
    string = reinterpret_cast<const unsigned char*>(field.text);
    TFT_STRING_WRITE(field.x, field.y, colour, font);
}

void draw_label(unsigned row, const Look& look) {
    write_text(row_of(row).label, look.label, 1);
}

void draw_values(unsigned row, const Look& look) {
    write_text(row_of(row).preset, look.values, 2);
    write_text(row_of(row).measure, look.values, 2);
}

void draw_edges(unsigned row, const Look& look) {
    for (const Line& line : row_of(row).edges) {
        TFT_IMAGE_WRITE(line.x, line.y, line.w, line.h,
                        line.side == Side::Lit ? look.lit : look.shaded);
    }
}

// Raised edges, plain values and no marker; the label is drawn by the caller.
void take_highlight_from(unsigned row) {
    draw_edges(row, kPlain);
    draw_values(row, kPlain);
    TFT_IMAGE_WRITE(kMarkerX, row_of(row).box_y, images::kWidth, images::kHeight, kMarkerRemoval);
}

void give_highlight_to(unsigned row) {
    draw_label(row, kHighlighted);
    draw_edges(row, kHighlighted);
    draw_values(row, kHighlighted);
    TFT_IMAGE_DISPLAY(kMarkerX, row_of(row).box_y, images::kWidth, images::kHeight, arrow3.data());
}

void move_highlight_to(unsigned row) {
    const Move& move = kMoves[row - 1];
    if (move.previous_first) {
        draw_label(move.previous, kPlain);
        take_highlight_from(move.previous);
        layout::perform(&kScreen1[kHeaderTexts], kHeaderTextCount);
    } else {
        layout::perform(&kScreen1[kHeaderTexts], kHeaderTextCount);
        for (unsigned other = 1; other <= move.previous; ++other) {
            draw_label(other, kPlain);
        }
        take_highlight_from(move.previous);
    }
    give_highlight_to(row);
    for (unsigned other = row + 1; other <= kRowCount; ++other) {
        draw_label(other, kPlain);
    }
    layout::perform(&kScreen1[kTotalHeadings], kTotalHeadingCount);
    for (unsigned other = 1; other <= kRowCount; ++other) {
        if (other != row && (other != move.previous || move.redraw_previous_values)) {
            draw_values(other, kPlain);
        }
    }
    layout::perform(kTotals);
    if (move.settle != 0) {
        Delay_ms(move.settle);
    }
}

// The raised edges of every row but `row`, in row order.
void raise_all_rows_but(unsigned row) {
    for (unsigned other = 1; other <= kRowCount; ++other) {
        if (other != row) {
            draw_edges(other, kPlain);
        }
    }
}

constexpr void (*kSelectString[kRowCount])() = {select_string_1, select_string_2, select_string_3,
                                                select_string_4, select_string_5, select_string_6};

constexpr void (*kRestoreOthers[kRowCount])() = {select_total_mix, select_water, select_cement,
                                                 select_gravel,    select_sand,  select_additive};

constexpr unsigned kPasses = 2;  // the highlight walks through the table twice

}  // namespace

void select_string_1() {
    move_highlight_to(1);
}
void select_string_2() {
    move_highlight_to(2);
}
void select_string_3() {
    move_highlight_to(3);
}
void select_string_4() {
    move_highlight_to(4);
}
void select_string_5() {
    move_highlight_to(5);
}
void select_string_6() {
    move_highlight_to(6);
}

void select_total_mix() {
    raise_all_rows_but(1);
}
void select_water() {
    raise_all_rows_but(2);
}
void select_cement() {
    raise_all_rows_but(3);
}
void select_gravel() {
    raise_all_rows_but(4);
}
void select_sand() {
    raise_all_rows_but(5);
}
void select_additive() {
    raise_all_rows_but(6);
}

void select_rows() {
    if (highlight_row >= 1 && highlight_row <= kRowCount) {
        kRestoreOthers[highlight_row - 1]();
    }
}

void screen_1_display() {
    layout::perform(kScreen1);
    for (;;) {
        rows = rows + 1;
        Delay_ms(10000);
        if (rows > kRowCount && count < kPasses) {
            rows = 1;
            count = count + 1;
            if (count >= kPasses) {
                rows = 0;
                count = 0;
                return;
            }
        }
        if (rows >= 1 && rows <= kRowCount) {
            highlight_row = rows;
            kSelectString[rows - 1]();
            select_rows();
        }
    }
}
