// Interrupt controller operations: which enable register bit a vector position sets, that the write
// touches no other input, and the processor's interrupt mask.
#include <cstdint>
#include <vector>

#include "hal/interrupts.hpp"
#include "tests/hal/hal_fixture.hpp"

namespace {

using hal_test::HalTest;

constexpr std::uint32_t kSystemControlSpace = 0xE000E000;
constexpr std::uint32_t kEn0 = 0x100;  // EN0..EN4 at 0x100, 0x104, .. 0x110

class InterruptTest : public HalTest {
  protected:
    // Records every access the code makes to the system control space, in order.
    void SetUp() override {
        board.bus.set_observer([this](const sim::Bus::Access& a) {
            if (a.address - kSystemControlSpace < 0x1000) {
                nvic_accesses.push_back(a);
            }
        });
    }

    std::vector<sim::Bus::Access> nvic_accesses;
};

// Position n is interrupt controller input n - 16; input i is bit i % 32 of EN(i / 32).
TEST_F(InterruptTest, EnableSetsOneBitOfTheInputsEnableRegister) {
    struct Case {
        const char* name;
        std::uint32_t position;
        std::uint32_t en_offset;
        std::uint32_t bit;
    };
    const Case cases[] = {
        {"UART0", 21, kEn0, 1u << 5},
        {"timer 0A", 35, kEn0, 1u << 19},
        {"timer 1A", 37, kEn0, 1u << 21},
        {"first peripheral (GPIO A)", 16, kEn0, 1u << 0},
        {"input 31 (GPIO G)", 47, kEn0, 1u << 31},
        {"input 32 (GPIO H)", 48, kEn0 + 4, 1u << 0},
        {"input 68 (I2C2)", 84, kEn0 + 8, 1u << 4},
        {"last input 138 (PWM1 fault)", 154, kEn0 + 16, 1u << 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvic_accesses.clear();
        IntEnable(c.position);
        ASSERT_EQ(nvic_accesses.size(), 1u) << "one write, no read-modify-write";
        EXPECT_TRUE(nvic_accesses[0].write);
        EXPECT_EQ(nvic_accesses[0].address, kSystemControlSpace + c.en_offset);
        EXPECT_EQ(nvic_accesses[0].value, c.bit);
    }
}

TEST_F(InterruptTest, PositionsOutsideThePeripheralRangeTouchNothing) {
    for (std::uint32_t position : {0u, 1u, 11u, 15u, 155u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(position);
        IntEnable(position);
    }
    EXPECT_EQ(accesses(), 0u);
}

TEST_F(InterruptTest, EnablesAccumulateInTheController) {
    IntEnable(21);
    IntEnable(35);
    IntEnable(37);
    EXPECT_TRUE(board.nvic.enabled(5));
    EXPECT_TRUE(board.nvic.enabled(19));
    EXPECT_TRUE(board.nvic.enabled(21));
    EXPECT_EQ(board.nvic.read(kEn0), (1u << 5) | (1u << 19) | (1u << 21));
}

TEST_F(InterruptTest, MasterEnableAndDisableSetTheProcessorMask) {
    IntMasterDisable();
    EXPECT_TRUE(board.nvic.masked());
    IntMasterEnable();
    EXPECT_FALSE(board.nvic.masked());
    EXPECT_EQ(accesses(), 0u) << "the mask is a processor register, not memory-mapped";
}

}  // namespace
