// A screen function of the firmware with the number the terminal's design gives it.
#pragma once

struct NumberedScreen {
    int number;
    void (*draw)();
};
