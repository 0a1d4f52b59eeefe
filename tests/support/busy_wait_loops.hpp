// The firmware's two busy waits, hand-assembled into a TestImage as the compiler lays them out in
// the image (the emulator's fast-forward and its coverage both recognise them by these shapes).
#pragma once

#include <cstdint>

#include "tests/support/emu_test_image.hpp"

namespace emu_test {

// Where the count-down routine's pieces stand.
struct CountDownLoop {
    std::uint32_t head;    // subs r0, #1 (the routine's entry, named "count_down")
    std::uint32_t branch;  // bne head
    std::uint32_t back;    // bx lr
};

// `count_down: subs r0, #1 ; bne count_down ; bx lr`: r0 passes, called with bl.
inline CountDownLoop emit_count_down(TestImage& image) {
    CountDownLoop loop{};
    loop.head = image.name("count_down");
    image.half(0x3801);  // subs r0, #1
    loop.branch = image.here();
    image.half(0xD1FD);  // bne count_down
    loop.back = image.here();
    image.bx(lr);
    return loop;
}

// Where the count-up's pieces stand.
struct CountUpLoop {
    std::uint32_t head;         // ldrh r3, [r4] of the test
    std::uint32_t exit;         // b . where the loop ends
    std::uint32_t body;         // ldrh r3, [r4] of the increment
    std::uint32_t back_branch;  // b head
};

// A halfword at `counter` counted up from 0 while it is at most `limit` (the display's pacing
// loop): r4 = counter, r1 = limit, the halfword cleared, then the head `ldrh ; uxth ; cmp r3, r1 ;
// bls body` (a jump over the 2-byte exit), the exit `b .`, and the body `ldrh ; adds #1 ; uxth ;
// strh ; b head`.
inline CountUpLoop emit_count_up(TestImage& image, std::uint32_t counter, std::uint32_t limit) {
    CountUpLoop loop{};
    image.mov32(r4, counter);
    image.mov32(r1, limit);
    image.movs(r2, 0);
    image.half(0x8022);  // strh r2, [r4]
    loop.head = image.here();
    image.half(0x8823);  // ldrh r3, [r4]
    image.half(0xB29B);  // uxth r3, r3
    image.half(0x428B);  // cmp r3, r1
    image.half(0xD900);  // bls body
    loop.exit = image.here();
    image.b_self();
    loop.body = image.here();
    image.half(0x8823);  // ldrh r3, [r4]
    image.half(0x3301);  // adds r3, #1
    image.half(0xB29B);  // uxth r3, r3
    image.half(0x8023);  // strh r3, [r4]
    loop.back_branch = image.here();
    image.b(loop.head);
    return loop;
}

}  // namespace emu_test
