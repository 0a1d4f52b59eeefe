// Reset entry on the simulated board: zero the firmware's variables, as the chip's start-up code
// does with its RAM, and call main (built as firmware_main on the host), which never returns.
#include <cstdint>
#include <cstring>

#include "firmware/startup/startup.hpp"
#include "hal/platform.hpp"

int firmware_main();

// Bounds of the section that holds every firmware variable (see firmware_ram.hpp).
extern "C" char __start_firmware_ram[];
extern "C" char __stop_firmware_ram[];

void zero_firmware_ram() {
    // The two bounds are symbols of one section: compare them as addresses.
    const auto start = reinterpret_cast<std::uintptr_t>(__start_firmware_ram);
    const auto stop = reinterpret_cast<std::uintptr_t>(__stop_firmware_ram);
    std::memset(__start_firmware_ram, 0, stop - start);
}

void ResetISR() {
    zero_firmware_ram();
    firmware_main();
    hal::park_processor();
}
