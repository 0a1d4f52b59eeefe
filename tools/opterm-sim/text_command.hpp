// `opterm-sim text`: a label previewed on the simulated panel before it goes on a screen, drawn by
// the firmware's own string writer after its start-up. Also the pieces the fonts specimen shares.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "sim/board.hpp"
#include "tools/lib/cli/command_table.hpp"

namespace cli {

int run_text(const Args& args, std::ostream& out, std::ostream& err);

// Pixels across `text` in font selector 1..3: the sum of its glyph widths. Every character must lie
// in 0x20 .. 0x7E.
std::uint32_t text_width(std::string_view text, int font);

// Rows of a glyph cell of font selector 1..3.
std::uint32_t cell_height(int font);

// Position of the first character outside 0x20 .. 0x7E in `text`, or npos.
std::size_t first_unprintable(std::string_view text);

// Runs the firmware's start-up, up to its second screen clear, on `board` from zeroed firmware RAM.
// Returns false with a message on `err` if the firmware parked the processor or did not finish.
bool start_up_firmware(sim::Board& board, std::ostream& err);

// Draws `text` with `board` attached: points `string` at it and calls TFT_STRING_WRITE.
void write_string(sim::Board& board, const std::string& text, std::uint32_t x, std::uint32_t y,
                  int colour, int font);

}  // namespace cli
