// A non-maskable interrupt, a fault or an interrupt without a handler of its own leaves the
// processor parked until the next reset.
#include "firmware/startup/startup.hpp"
#include "hal/platform.hpp"

void NmiSR() {
    hal::park_processor();
}

void FaultISR() {
    hal::park_processor();
}

void IntDefaultHandler() {
    hal::park_processor();
}
