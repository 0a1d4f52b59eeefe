// The seventeen operator screens and the presentation that shows them all in turn.
#pragma once

extern unsigned int rows;           // the mix screen's step counter
extern unsigned int highlight_row;  // the mix screen's highlighted row, 1..6
extern unsigned int count;          // the mix screen's pass counter

void screen_1_display();
void screen_2_display();
void screen_3_display();
void screen_4_display();
void screen_5_display();
void screen_6_display();
void screen_7_display();
void screen_8_display();
void screen_9_display();
void screen_10_display();
void screen_11_display();
void screen_12_display();
void screen_13_display();
void screen_14_display();
void screen_15_display();
void screen_16_display();
void screen_17_display();

void TFT_screen_display_func();
