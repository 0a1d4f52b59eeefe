// The row loop of every drawing operation: rows top to bottom, one address per row, then the row's
// pixels. It runs on locals, so that the address, the counters and the pixels' values stay in
// registers between the bus stores; the shared drawing state (start_add, height_loop, width_loop,
// add0..add2) is left once at the end as a loop over those globals leaves it.
#pragma once

#include <cstdint>

#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/frame.hpp"

// `send_row(width)` sends the pixels of one row.
template <typename SendRow>
[[gnu::always_inline]] inline void draw_rows(std::uint32_t first_row, std::uint32_t width,
                                             std::uint32_t height, SendRow send_row) {
    std::uint32_t row_address = first_row;
    // Loops test at their end (do-while), one compare and branch per pass.
    if (height != 0) {
        std::uint32_t rows_left = height;
        do {
            send_address(row_address);
            send_row(width);
            row_address += kRowPitch;
        } while (--rows_left != 0);
    }
    start_add = row_address;
    height_loop = height;
    if (height != 0) {
        width_loop = width;
        keep_address_bytes(row_address - kRowPitch);
    }
}
