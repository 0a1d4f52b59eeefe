// A deliberately broken image: the terminal's normal start-up, so that the display is up and shows
// its cleared screen, then one word stored through a null pointer. Address 0 is flash (the vector
// table), which a store cannot change: the emulator must stop the image at that store and name it.
// Should the store ever pass, main returns and the reset entry parks the processor: the run then
// ends at its deadline without a fault, and the tests that expect the fault fail.
#include <cstdint>

#include "firmware/app/start_up.hpp"

// The pointer is read back from a volatile at run time: a null pointer the compiler can see would
// be turned into a trap instruction instead of the store. The store itself is volatile too: the
// compiler knows that the only value the pointer ever held is null and would drop a plain store
// through it as a store to nothing.
[[gnu::noinline]] void store_through_null_pointer() {
    volatile std::uint32_t* volatile pointer = nullptr;
    // cppcheck-suppress nullPointer ; the store this image exists for
    *pointer = 0x5A5A5A5Au;
}

int main() {
    start_up();
    store_through_null_pointer();
    return 0;
}
