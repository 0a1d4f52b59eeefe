// The firmware's variables that hold an address. On the host an address is the process's own: a
// firmware text in the read-only data of the program (or of the Python extension) moves with
// every build and, the module being placed anywhere in memory, with every process. A host state
// keeps each of these relative to the module, so that another process of the same build reads it
// back. Every FIRMWARE_RAM variable of pointer type belongs here (firmware_pointers_test reads the
// firmware's sources for them).
#pragma once

#include <array>
#include <string_view>

#include "firmware/display/text.hpp"

namespace opterm_sim {

struct FirmwarePointer {
    std::string_view name;
    const void* slot;  // the variable itself, which holds the address
};

inline const std::array<FirmwarePointer, 1> kFirmwarePointers{{
    {"string", &string},
}};

}  // namespace opterm_sim
