// Keeps every callable operation in the image: the address of each sits in a section that the
// linker script keeps, so the garbage collection of unreferenced sections keeps the function too,
// and a debugger or the emulator can enter it by its symbol.
#include "firmware/app/callable_operations.hpp"

namespace {

#define OPTERM_KEEP_OPERATION(function) \
    [[gnu::used, gnu::section(".kept_operations")]] constexpr auto keep_##function = &function;
OPTERM_CALLABLE_OPERATIONS(OPTERM_KEEP_OPERATION)
#undef OPTERM_KEEP_OPERATION

}  // namespace
