// A deliberately slowed image: the terminal's firmware with screen 9 drawn twice over, the kind of
// change that makes a screen twice as slow and still looks right. The cycle budgets must catch it:
// opterm-budget --cycle-budgets fails on this image, naming screen_9_display. The screen's own code
// is compiled here a second time under another name, and the image's screen 9 calls that copy
// twice; the linker takes screen_9_display from this object before it looks in the library.
#define screen_9_display screen_9_display_as_built
#include "firmware/screens/screen_9_parameters.cpp"
#undef screen_9_display

void screen_9_display();

void screen_9_display() {
    screen_9_display_as_built();
    screen_9_display_as_built();
}
