// The start-up and the endless display loop.
#include "firmware/app/start_up.hpp"
#include "firmware/display/fills.hpp"

int main() {
    start_up();
    for (;;) {
        background_colour();
    }
}
