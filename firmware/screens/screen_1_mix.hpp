// The mix screen's highlight cycle, one row of its component table at a time (screen_1_display
// itself and its globals are declared in screens.hpp).
#pragma once

// Make row N (1..6) the highlighted row, taking the highlight from the row before it (row 6 for
// row 1), and redraw the screen's texts.
void select_string_1();
void select_string_2();
void select_string_3();
void select_string_4();
void select_string_5();
void select_string_6();

// Calls the restore function of row `highlight_row` (1..6); does nothing for any other value.
void select_rows();

// Each draws the raised edges of the five rows other than its own (TOTAL MIX, WATER, CEMENT,
// GRAVEL, SAND, ADDITIVE) and nothing else.
void select_total_mix();
void select_water();
void select_cement();
void select_gravel();
void select_sand();
void select_additive();
