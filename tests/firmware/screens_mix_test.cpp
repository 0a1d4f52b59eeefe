// The mix screen and its highlight cycle, watched from outside the firmware: display memory read
// back pixel by pixel, and the busy waits found as silences on the register bus.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "firmware/display/fills.hpp"
#include "firmware/display/images.hpp"
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screen_1_mix.hpp"
#include "firmware/screens/screens.hpp"
#include "tests/support/bus_silences.hpp"
#include "tests/support/display_drawing.hpp"
#include "tests/support/display_memory.hpp"
#include "tests/support/firmware_fixture.hpp"
#include "tests/support/image_pixels.hpp"
#include "tests/support/panel_colours.hpp"

namespace {

using namespace test_support;

using Frame = PanelFrame;
using ColourSet = std::set<sim::Rgb, RgbOrder>;

struct Rect {
    int x, y, w, h;
    bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The component rows of the mix screen: label box, texts and the four lines of each box.
struct Field {
    int x, y;
    const char* text;
};
struct Line {
    int x, y, w, h;
    bool lit;  // top and left lines; bottom and right lines are shaded
};
struct MixRow {
    int box_y;
    Field label, preset, measure;
    std::array<Line, 4> edges;  // in drawing order
};

constexpr MixRow kRows[] = {
    {74,
     {4, 79, "TOTAL MIX"},
     {114, 77, "2304"},
     {180, 77, "2329"},
     {{{2, 95, 90, 1, false}, {91, 74, 1, 22, false}, {2, 74, 90, 1, true}, {2, 74, 1, 22, true}}}},
    {98,
     {4, 103, "WATER"},
     {124, 102, "100"},
     {191, 102, "100"},
     {{{2, 98, 90, 1, true},
       {2, 98, 1, 22, true},
       {2, 120, 90, 1, false},
       {91, 99, 1, 22, false}}}},
    {122,
     {4, 127, "CEMENT"},
     {124, 126, "300"},
     {191, 126, "304"},
     {{{2, 144, 90, 1, false},
       {91, 122, 1, 22, false},
       {2, 122, 90, 1, true},
       {2, 122, 1, 22, true}}}},
    {146,
     {4, 151, "GRAVEL"},
     {114, 149, "1155"},
     {180, 149, "1176"},
     {{{2, 168, 90, 1, false},
       {91, 146, 1, 22, false},
       {2, 146, 90, 1, true},
       {2, 146, 1, 22, true}}}},
    {170,
     {4, 175, "SAND"},
     {122, 173, "715"},
     {186, 172, "-----"},
     {{{2, 192, 90, 1, false},
       {91, 170, 1, 22, false},
       {2, 170, 90, 1, true},
       {2, 170, 1, 22, true}}}},
    {194,
     {4, 199, "ADDITIVE"},
     {130, 197, "3.0"},
     {196, 197, "8.0"},
     {{{2, 215, 90, 1, false},
       {91, 194, 1, 22, false},
       {2, 194, 90, 1, true},
       {2, 194, 1, 22, true}}}},
};
constexpr int kMarkerX = 226;

const MixRow& row_of(int row) {
    return kRows[row - 1];
}

// Raised: lit lines white, shaded lines black; sunken the other way round.
sim::Rgb line_colour(const Line& line, bool sunken) {
    return line.lit != sunken ? kWhite : kBlack;
}

void paint_edges(Frame& frame, int row, bool sunken) {
    for (const Line& line : row_of(row).edges) {
        frame.fill(line.x, line.y, line.w, line.h, line_colour(line, sunken));
    }
}

int text_width(const Field& field, int font) {
    return static_cast<int>(layout::text_width(field.text, static_cast<std::uint8_t>(font)));
}
int cell_height(int font) {
    return font == 1 ? 14 : font == 2 ? 18 : 42;
}

ColourSet colours_in(const Frame& frame, int x, int y, int w, int h) {
    ColourSet seen;
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            seen.insert(frame.at(column, row));
        }
    }
    return seen;
}

enum class Look { Plain, Highlighted, Neither };

const char* name_of(Look look) {
    return look == Look::Plain ? "plain" : look == Look::Highlighted ? "highlighted" : "neither";
}

struct TextColours {
    ColourSet plain, highlighted;
};
const TextColours kLabelColours{{kGrey, kBlack}, {kLightGrey, kYellow}};
const TextColours kValueColours{{kBlack, kGreen}, {kNearBlack, kYellow}};

Look text_look(const Frame& frame, const Field& field, int font, const TextColours& colours) {
    const auto seen =
        colours_in(frame, field.x, field.y, text_width(field, font), cell_height(font));
    return seen == colours.plain         ? Look::Plain
           : seen == colours.highlighted ? Look::Highlighted
                                         : Look::Neither;
}

Look edges_look(const Frame& frame, int row) {
    bool raised = true;
    bool sunken = true;
    for (const Line& line : row_of(row).edges) {
        const sim::Rgb middle = frame.at(line.x + line.w / 2, line.y + line.h / 2);
        raised = raised && middle == line_colour(line, false);
        sunken = sunken && middle == line_colour(line, true);
    }
    return raised ? Look::Plain : sunken ? Look::Highlighted : Look::Neither;
}

enum class Marker { Absent, Present, Neither };

Marker marker_of(const Frame& frame, int row) {
    const bool grey =
        colours_in(frame, kMarkerX, row_of(row).box_y, static_cast<int>(images::kWidth),
                   static_cast<int>(images::kHeight)) == ColourSet{kGrey};
    return shows_image(frame, kMarkerX, row_of(row).box_y, arrow3) ? Marker::Present
           : grey                                                  ? Marker::Absent
                                                                   : Marker::Neither;
}

struct RowState {
    Look edges, label, preset, measure;
    Marker marker;

    bool plain() const {
        return edges == Look::Plain && label == Look::Plain && preset == Look::Plain &&
               measure == Look::Plain && marker == Marker::Absent;
    }
    bool highlighted() const {
        return edges == Look::Highlighted && label == Look::Highlighted &&
               preset == Look::Highlighted && measure == Look::Highlighted &&
               marker == Marker::Present;
    }
    friend std::ostream& operator<<(std::ostream& out, const RowState& s) {
        const char* arrow = s.marker == Marker::Present  ? "arrow"
                            : s.marker == Marker::Absent ? "none"
                                                         : "neither";
        return out << "edges " << name_of(s.edges) << ", label " << name_of(s.label) << ", values "
                   << name_of(s.preset) << "/" << name_of(s.measure) << ", marker " << arrow;
    }
};

RowState state_of(const Frame& frame, int row) {
    const MixRow& r = row_of(row);
    return {edges_look(frame, row), text_look(frame, r.label, 1, kLabelColours),
            text_look(frame, r.preset, 2, kValueColours),
            text_look(frame, r.measure, 2, kValueColours), marker_of(frame, row)};
}

// Every row plain except `highlighted` (0: none).
void expect_highlight(const Frame& frame, int highlighted) {
    for (int row = 1; row <= 6; ++row) {
        const RowState state = state_of(frame, row);
        if (row == highlighted) {
            EXPECT_TRUE(state.highlighted()) << "row " << row << ": " << state;
        } else {
            EXPECT_TRUE(state.plain()) << "row " << row << ": " << state;
        }
    }
}

class MixScreen : public FirmwareTest {
  protected:
    using Recorder = test_support::SilenceRecorder<Frame>;

    void SetUp() override {
        bring_up_display_bus();
        pass_ = test_support::delay_pass_cycles(board);
        background_colour();  // the presentation fills the background before the mix screen
    }

    // Runs screen_1_display and returns its busy waits with the panel during each.
    std::vector<Recorder::Silence> run_screen() {
        Recorder recorder(board, 100 * pass_, [this] { return Frame(board.display); });
        screen_1_display();
        return recorder.finish();
    }

    Frame frame() const { return Frame(board.display); }

    std::uint64_t pass_ = 0;
};

TEST_F(MixScreen, DelayPassIsTheUnitOfEveryWait) {
    ASSERT_GT(pass_, 0u);
    const std::uint64_t before = board.clock.now();
    Delay_ms(9);
    EXPECT_EQ(board.clock.now() - before, 10 * pass_) << "Delay_ms(n) is n + 1 passes";
}

TEST_F(MixScreen, HighlightWalksTheRowsTwiceWithItsWaits) {
    struct Expected {
        std::uint64_t passes;  // Delay_ms(n) is n + 1 passes; waits back to back add up
        int highlighted;       // 0: no row yet
        const char* moment;
    };
    const Expected expected[] = {
        {3001 + 10001, 0, "table drawn: its Delay_ms(3000), then the cycle's Delay_ms(10000)"},
        {10001, 1, "step 1"},
        {10001, 2, "step 2"},
        {10001, 3, "step 3"},
        {10001, 4, "step 4"},
        {10001, 5, "step 5"},
        {1001, 6, "step 6: select_string_6's Delay_ms(1000), before select_rows"},
        {10001, 6, "step 6 done"},
        {10001, 1, "step 7: row 1 again after a single wait"},
        {10001, 2, "step 8"},
        {10001, 3, "step 9"},
        {10001, 4, "step 10"},
        {10001, 5, "step 11"},
        {1001, 6, "step 12: select_string_6's Delay_ms(1000)"},
        {10001, 6, "step 12 done: the last wait, up to the return"},
    };
    const auto silences = run_screen();

    ASSERT_EQ(silences.size(), std::size(expected));
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < silences.size(); ++i) {
        SCOPED_TRACE(expected[i].moment);
        EXPECT_EQ(silences[i].cycles, expected[i].passes * pass_);
        expect_highlight(silences[i].seen, expected[i].highlighted);
        total += silences[i].cycles;
    }
    EXPECT_EQ(total, (1 * 3001 + 13 * 10001 + 2 * 1001) * pass_)
        << "one Delay_ms(3000), thirteen Delay_ms(10000), two Delay_ms(1000)";
    EXPECT_EQ(rows, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(highlight_row, 6u);
}

TEST_F(MixScreen, TableBeforeTheFirstStep) {
    const auto silences = run_screen();
    ASSERT_FALSE(silences.empty());
    const Frame& table = silences.front().seen;

    struct Fact {
        int x, y;
        sim::Rgb colour;
        const char* why;
    };
    const Fact facts[] = {
        {91, 74, kWhite, "TOTAL MIX box: top line drawn after the right line"},
        {47, 95, kBlack, "TOTAL MIX box: bottom line on the box's last row"},
        {47, 96, kGrey, "nothing between the TOTAL MIX and WATER boxes"},
        {91, 98, kWhite, "WATER box: right line starts one row below the top"},
        {91, 99, kBlack, "WATER box: right line"},
        {91, 120, kBlack, "WATER box: right line ends on the bottom line's row"},
        {47, 120, kBlack, "WATER box: bottom line just below the box"},
        {2, 120, kBlack, "WATER box: bottom line drawn after the left line"},
        {91, 122, kWhite, "CEMENT raised box: top-right corner"},
        {47, 144, kBlack, "CEMENT raised box: bottom line below the body"},
        {47, 215, kBlack, "ADDITIVE box: bottom line on the box's last row"},
        {47, 216, kGrey, "below the ADDITIVE box"},
        {225, 30, kBlack, "time box: right line"},
        {158, 30, kBlack, "volume box: right line"},
        {161, 26, kBlack, "time box: top line"},
        {94, 48, kBlack, "volume box: bottom line"},
        {91, 30, kBlack, "recipe box: right line"},
        {5, 46, kGrey, "recipe box body"},
        {160, 60, kGrey, "gap between the PRESET and MEASURE header cells"},
        {2, 218, kBlack, "black strip under the table"},
        {237, 239, kBlack, "black strip, last pixel"},
        {238, 230, kGrey, "right of the black strip"},
        {3, 243, kBlue, "PRESET total header cell"},
        {120, 250, kGrey, "between the total header cells"},
        {237, 263, kBlue, "MEASURE total header cell, last pixel"},
    };
    for (const Fact& fact : facts) {
        EXPECT_EQ(table.at(fact.x, fact.y), fact.colour)
            << fact.why << " at (" << fact.x << ", " << fact.y << ")";
    }
    expect_highlight(table, 0);
    for (const int x : {2, 121}) {
        EXPECT_EQ(colours_in(table, x, 266, 117, 46), ColourSet{kBlack})
            << "the total field at x = " << x << " stays empty until the first step";
    }
}

TEST_F(MixScreen, FirstStepWritesTheTotalsAndTheyStay) {
    const auto silences = run_screen();
    ASSERT_GE(silences.size(), 2u);
    const Field totals[] = {{43, 270, "100"}, {163, 270, "100"}};
    for (std::size_t i = 1; i < silences.size(); ++i) {
        const Frame& frame = silences[i].seen;
        Frame without_totals = frame;
        for (const Field& total : totals) {
            const int w = text_width(total, 3);
            EXPECT_EQ(colours_in(frame, total.x, total.y, w, 42), (ColourSet{kBlack, kYellow}))
                << "silence " << i << ": \"100\" at (" << total.x << ", " << total.y << ")";
            without_totals.fill(total.x, total.y, w, 42, kBlack);
        }
        for (const int x : {2, 121}) {
            EXPECT_EQ(colours_in(without_totals, x, 266, 117, 46), ColourSet{kBlack})
                << "silence " << i << ": nothing else in the total field at x = " << x;
        }
    }
}

// The highlighted row's texts stand on their own cell colours exactly at their start points:
// a value one pixel off would show black field where its cell should be, or its cell outside.
TEST_F(MixScreen, HighlightedTextsSitExactlyOnTheirCells) {
    const auto silences = run_screen();
    ASSERT_GE(silences.size(), 7u);
    for (int row = 1; row <= 6; ++row) {
        const Frame& frame = silences[static_cast<std::size_t>(row)].seen;
        struct Text {
            const Field& field;
            int font;
            ColourSet cell;
            Rect container;  // the inside of the label box, or the value field
            sim::Rgb around;
        };
        const MixRow& r = row_of(row);
        const Text texts[] = {
            {r.label, 1, {kLightGrey, kYellow}, {3, r.box_y + 1, 88, 20}, kGrey},
            {r.preset, 2, {kNearBlack, kYellow}, {94, r.box_y, 65, 22}, kBlack},
            {r.measure, 2, {kNearBlack, kYellow}, {161, r.box_y, 65, 22}, kBlack},
        };
        for (const Text& text : texts) {
            const Rect cell{text.field.x, text.field.y, text_width(text.field, text.font),
                            cell_height(text.font)};
            EXPECT_EQ(colours_in(frame, cell.x, cell.y, cell.w, cell.h), text.cell)
                << "row " << row << " \"" << text.field.text << "\"";
            // The pixels next to the cell that lie in its container keep the container's colour.
            ColourSet around;
            for (int y = cell.y - 1; y <= cell.y + cell.h; ++y) {
                for (int x = cell.x - 1; x <= cell.x + cell.w; ++x) {
                    if (!cell.holds(x, y) && text.container.holds(x, y)) {
                        around.insert(frame.at(x, y));
                    }
                }
            }
            EXPECT_EQ(around, ColourSet{text.around})
                << "row " << row << " \"" << text.field.text << "\": around its cell";
        }
    }
}

// select_rows draws the raised edges of the five other rows, in their fixed positions and order,
// and nothing else; outside 1..6 it draws nothing.
TEST_F(MixScreen, SelectRowsRaisesEveryOtherRowAndNothingElse) {
    for (unsigned highlighted : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
        SCOPED_TRACE("highlight_row " + std::to_string(highlighted));
        TFT_IMAGE_WRITE(0, 60, 100, 170, 2);  // blue under every label box
        Frame expected = frame();
        const bool in_range = highlighted >= 1 && highlighted <= 6;
        for (int row = 1; row <= 6 && in_range; ++row) {
            if (static_cast<unsigned>(row) != highlighted) {
                paint_edges(expected, row, false);
            }
        }
        board.display.clear_cycles();
        board.display.record_cycles(true);
        highlight_row = highlighted;
        select_rows();
        board.display.record_cycles(false);

        const Frame seen = frame();
        int wrong = 0;
        for (int y = 0; y < static_cast<int>(kPanelHeight) && wrong < 5; ++y) {
            for (int x = 0; x < static_cast<int>(kPanelWidth) && wrong < 5; ++x) {
                if (seen.at(x, y) != expected.at(x, y)) {
                    ADD_FAILURE() << "(" << x << ", " << y << ") is " << describe(seen.at(x, y))
                                  << ", expected " << describe(expected.at(x, y));
                    ++wrong;
                }
            }
        }
        if (!in_range) {
            EXPECT_TRUE(board.display.cycles().empty()) << "no bus cycle at all";
        }
    }
}

// After a highlight step for row N alone (select_string_N, then select_rows), every line of every
// label box is exactly in its place and drawing order: row N sunken, the others
// raised.
TEST_F(MixScreen, EachStepLeavesExactlyTheSunkenLinesOfItsRow) {
    void (*const select_string[])() = {select_string_1, select_string_2, select_string_3,
                                       select_string_4, select_string_5, select_string_6};
    for (int row = 1; row <= 6; ++row) {
        SCOPED_TRACE("select_string_" + std::to_string(row));
        background_colour();
        highlight_row = static_cast<unsigned>(row);
        select_string[row - 1]();
        select_rows();
        const Frame seen = frame();
        Frame expected = seen;
        for (int other = 1; other <= 6; ++other) {
            paint_edges(expected, other, other == row);
        }
        for (int other = 1; other <= 6; ++other) {
            for (const Line& line : row_of(other).edges) {
                for (int y = line.y; y < line.y + line.h; ++y) {
                    for (int x = line.x; x < line.x + line.w; ++x) {
                        ASSERT_EQ(seen.at(x, y), expected.at(x, y))
                            << "row " << other << " line pixel (" << x << ", " << y << ")";
                    }
                }
            }
        }
        EXPECT_EQ(marker_of(seen, row), Marker::Present);
    }
}

// Where each drawing operation starts, in the order the bus shows them: every rectangle is a run of
// rows one frame row apart with one length, and a glyph cell that starts where the one before
// ended on the same rows continues the same text.
struct Start {
    int x, y;
    friend bool operator==(const Start&, const Start&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Start& s) {
        return out << '(' << s.x << ", " << s.y << ')';
    }
};

std::vector<Start> operation_starts(const std::vector<DrawingOperation>& operations) {
    std::vector<Start> starts;
    for (const DrawingOperation& op : operations) {
        // cppcheck-suppress useStlAlgorithm ; reads better than transform with a back_inserter
        starts.push_back({static_cast<int>(op.x), static_cast<int>(op.y)});
    }
    return starts;
}

// The order of a highlight step's drawing, for row 3 (after row 2) and for row 1, whose previous
// row is restored before the header texts.
TEST_F(MixScreen, StepsDrawInTheirFixedOrder) {
    const std::vector<Start> header = {{32, 6},   {97, 6}, {175, 6},  {15, 31}, {98, 31},
                                       {175, 31}, {2, 55}, {100, 55}, {161, 55}};
    const std::vector<Start> totals = {{33, 247}, {148, 247}};
    const std::vector<Start> big_totals = {{43, 270}, {163, 270}};
    auto join = [](std::initializer_list<std::vector<Start>> parts) {
        std::vector<Start> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    struct Case {
        const char* what;
        void (*step)();
        std::vector<Start> expected;
    };
    const std::vector<Start> values_1_4_5_6 = {{114, 77},  {180, 77},  {114, 149}, {180, 149},
                                               {122, 173}, {186, 172}, {130, 197}, {196, 197}};
    const std::vector<Start> values_2_to_6 = {{124, 102}, {191, 102}, {124, 126}, {191, 126},
                                              {114, 149}, {180, 149}, {122, 173}, {186, 172},
                                              {130, 197}, {196, 197}};
    const Case cases[] = {
        {"select_string_3", select_string_3,
         join({header,
               {{4, 79}, {4, 103}},                        // labels of rows 1 and 2
               {{2, 98}, {2, 98}, {2, 120}, {91, 99}},     // row 2 raised
               {{124, 102}, {191, 102}, {226, 98}},        // row 2 values, marker removed
               {{4, 127}},                                 // row 3 label
               {{2, 144}, {91, 122}, {2, 122}, {2, 122}},  // row 3 sunken
               {{124, 126}, {191, 126}, {226, 122}},       // row 3 values, marker
               {{4, 151}, {4, 175}, {4, 199}},             // labels after row 3
               totals,
               values_1_4_5_6,
               big_totals})},
        {"select_string_1", select_string_1,
         join({{{4, 199}},                                 // row 6 label
               {{2, 215}, {91, 194}, {2, 194}, {2, 194}},  // row 6 raised
               {{130, 197}, {196, 197}, {226, 194}},       // row 6 values, marker removed
               header,
               {{4, 79}},                                           // row 1 label
               {{2, 95}, {91, 74}, {2, 74}, {2, 74}},               // row 1 sunken
               {{114, 77}, {180, 77}, {226, 74}},                   // row 1 values, marker
               {{4, 103}, {4, 127}, {4, 151}, {4, 175}, {4, 199}},  // labels of rows 2 to 6
               totals,
               values_2_to_6,
               big_totals})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(operation_starts(record_drawing(board.display, c.step)), c.expected) << c.what;
    }
}

}  // namespace
