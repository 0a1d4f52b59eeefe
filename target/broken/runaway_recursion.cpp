// A deliberately broken image: a function with a 64-byte local buffer calls itself far deeper than
// the 512-byte stack holds. The emulator must stop the image at the first store below the stack's
// lowest address, inside that function. Should the stack ever hold, main returns and the reset
// entry parks the processor: the run ends at its deadline without a fault, and the tests that
// expect the fault fail.
#include <cstdint>

namespace {
constexpr std::uint32_t kBufferWords = 16;
}  // namespace

// Each level fills its buffer before the call and sums it after, so every level keeps a frame of
// its own (no tail call, no folding: the buffer is volatile).
[[gnu::noinline]] std::uint32_t recurse_with_buffer(std::uint32_t depth) {
    volatile std::uint32_t buffer[kBufferWords];
    for (std::uint32_t i = 0; i < kBufferWords; ++i) {
        buffer[i] = depth + i;
    }
    std::uint32_t sum = depth == 0 ? 0 : recurse_with_buffer(depth - 1);
    for (std::uint32_t i = 0; i < kBufferWords; ++i) {
        sum += buffer[i];
    }
    return sum;
}

int main() {
    // Read at run time, so that the compiler cannot bound the recursion.
    volatile std::uint32_t depth = 1000;
    return static_cast<int>(recurse_with_buffer(depth));
}
